/*
 * Runs the consent popups through one shared facade. INS builds it together with its panel and
 * cookie bar gate, on which the forwarding methods rely, and init then creates the engine and
 * picks the source of the popup data. Either the stored copy is applied at once, or a server
 * request races a frame counter, and non-empty data already applied makes a later answer count for
 * nothing. Hooks lead from the engine back here, where closed forms are counted and answers are
 * sent out. Values can be read and written once init has made the engine.
 */
#include "privacy/PrivacyPolicy.h"

#include "library/PrivacyPanelSymbols.h"
#include "privacy/BtnConfig.h"
#include "privacy/CookieBarGate.h"
#include "privacy/PolicyPanel.h"

#include "runtime/BuildSettings.h"
#include "runtime/Events.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/net/HttpRequest.h"
#include "runtime/net/Query.h"

namespace privacy {

namespace {
// Returned by reference so that INS can fill the slot and resetForTests can empty it.
std::shared_ptr<PrivacyPolicy>& holder() {
    static std::shared_ptr<PrivacyPolicy> p;
    return p;
}
// One key for the whole process: a facade made after a reset removes its predecessor's listeners
// with it instead of adding a second pair.
const rt::ListenerKey& appKey() {
    static const rt::ListenerKey k = rt::ListenerKey::unique();
    return k;
}
}  // namespace

PrivacyPolicy& PrivacyPolicy::INS() {
    auto& p = holder();
    if (!p) {
        // The slot is filled before startPanel runs, so a call to INS from in there finds this
        // object and does not build another.
        p = rt::create<PrivacyPolicy>();
        p->startPanel();
    }
    return *p;
}

void PrivacyPolicy::resetForTests() {
    if (auto& p = holder()) {
        // Teardown runs while the slot is still filled, so code that calls INS on the way gets the
        // old facade and does not create a new one.
        p->closeRequest();
        if (p->callback_) p->callback_->close();
        if (p->engine_ && p->engine_->parent()) p->engine_->parent()->removeChild(p->engine_.get());
        p->hide();
        p->hideBar();
        p->panel_->disposeLoading();
    }
    holder().reset();
}

PrivacyPolicy::PrivacyPolicy() : rt::MovieClip(library::mcPolicyTimeline()) {
    // The answers given so far are kept when the app goes to the background or closes.
    auto& app = rt::NativeApplication::instance();
    for (const char* type : {rt::Event::DEACTIVATE, rt::Event::EXITING}) {
        app.removeEventListener(type, appKey());
        app.addEventListener(type, appKey(), [](rt::Event&) {
            // Looks the facade up at event time and captures nothing, so the listener may outlive
            // the object that added it.
            auto& p = holder();
            if (p && p->engine_) p->engine_->save();
        });
    }
}

PrivacyPolicy::~PrivacyPolicy() {
    // The handlers on both requests capture a plain this, hence the closing before the members go.
    if (request_) request_->close();
    if (callback_) callback_->close();
}

// --- The privacy text panel and the EU cookie bar ---

void PrivacyPolicy::startPanel() {
    if (panel_) return;
    cookieBar_ = std::make_unique<CookieBarGate>(*this);
    panel_ = std::make_shared<PolicyPanel>(*this, platform_.applicationID, platform_.platformOS);
    panel_->start();
}

void PrivacyPolicy::show(rt::DisplayObject& container) { panel_->show(container); }
void PrivacyPolicy::hide() { panel_->hide(); }
void PrivacyPolicy::disposeScrolling() { panel_->disposeScrolling(); }
void PrivacyPolicy::disposeLoading() { panel_->disposeLoading(); }
void PrivacyPolicy::watchRootFrame(const std::shared_ptr<rt::MovieClip>& root) { panel_->watchRoot(root); }
void PrivacyPolicy::EUzone(const std::shared_ptr<rt::DisplayObjectContainer>& root, double barHeight) {
    cookieBar_->EUzone(root, barHeight);
}
void PrivacyPolicy::hideBar() { cookieBar_->hideBar(); }
void PrivacyPolicy::saveAgree() { cookieBar_->saveAgree(); }

// --- init and the popup data ---

void PrivacyPolicy::init(const std::shared_ptr<rt::DisplayObjectContainer>& root, int stgW, int stgH) {
    root_ = root;
    // The engine and its hooks are made once; a later init reuses them and only renews parent,
    // scale, position and aspect. The debug flag is therefore read at the first init alone.
    if (!engine_) {
        engine_ = CtrlEU::make(DEBUG_POPUP_ALWAYS_ASK_AGE != 1);
        // Reads popupSize at each call, so a change made after init still counts.
        engine_->hooks.popupSize = [this] { return popupSize; };
        engine_->hooks.allFormsClosed = [this] {
            // Counted before the client's callback, so a value set from within that callback is
            // already saved at once.
            ++formsClosed_;
            if (allFormsClosedFun) allFormsClosedFun();
        };
        engine_->hooks.callbackToServer = [this](bool check) { makeCallbackToServer(check); };
        engine_->hooks.showPrivacy = [this] {
            if (engine_) show(*engine_);
        };
        engine_->hooks.consentPressed = [] { BtnConfig::consentPressed(); };
    }
    if (root) root->addChild(engine_);
    // Scale is relative to a height of 768: a stage 1536 high gives 2, and a height of zero or
    // less gives 1.
    double scale = stgH > 0 ? stgH / 768.0 : 1.0;
    engine_->setScaleX(scale);
    engine_->setScaleY(scale);
    engine_->setX(stgW / 2.0);
    engine_->setY(stgH / 2.0);
    if (stgW > 0 && stgH > 0) engine_->aspectStageWH = double(stgW) / stgH;

    // An earlier agreement skips the server request and the frame wait altogether.
    if (!getGlobalValue("int_agree").isNone() && wholeOf(getGlobalValue("int_agree")) == 1) {
        applyStored();
        return;
    }
    requestPopupData();
    wait_ = 0;
    waiting_ = true;
    on(rt::Event::ENTER_FRAME, this, &PrivacyPolicy::onFrame);
}

void PrivacyPolicy::applyStored() {
    rt::log("[ccccccccccccccccccccc LOADPOPUPSETTINGS]:");
    applied_ = engine_->defaultSettingsData;
    engine_->parse(*applied_);
    // Parsing can run the hooks and through them client code, so the engine is checked again
    // before its button is touched.
    if (!engine_) return;
    rt::Value btn = getGlobalValue("int_btn_consent");
    // The stored number is used directly as horizontal scale: 1 shows the button at full width, 0
    // or no value leaves it without width.
    if (engine_->btnMainConsent) engine_->btnMainConsent->setScaleX(btn.isNone() ? 0 : wholeOf(btn));
}

void PrivacyPolicy::applyBuiltIn() {
    rt::log("[PrivacyPolicy] loadDefaultGlobVar()");
    applied_ = std::string(CtrlEU::BUILT_IN_DATA);
    engine_->parse(*applied_);
    if (!engine_) return;
    rt::Value agree = getGlobalValue("int_agree");
    if (engine_->btnMainConsent) engine_->btnMainConsent->setScaleX(agree.isNone() ? 0 : numberOf(agree));
}

std::string PrivacyPolicy::popupDataAddress() const {
    // Both values are encoded, so an "&" or "=" inside them cannot split the query.
    return rt::buildSettings().consentUrl + "consent.php?" + "&application_id=" + rt::encodeQueryValue(platform_.applicationID) +
           "&os=" + rt::encodeQueryValue(platform_.platformOS);
}

void PrivacyPolicy::requestPopupData() {
    // Drops a request still open, so one popup-data request at most is held at a time.
    closeRequest();
    std::string address = popupDataAddress();
    rt::log("url request : " + address);
    request_ = std::make_shared<rt::HttpRequest>();
    request_->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [this](rt::Event& e) {
        onAnswer(static_cast<rt::HttpEvent&>(e).text());
    });
    request_->addEventListener(rt::ErrorEvent::IO_ERROR, rt::ListenerKey::unique(), [this](rt::Event& e) {
        onFailure(static_cast<rt::ErrorEvent&>(e).text);
    });
    request_->get(address);
}

void PrivacyPolicy::closeRequest() {
    if (!request_) return;
    request_->close();
    request_.reset();
}

void PrivacyPolicy::onAnswer(const std::string& text) {
    // Data is in place already, for instance the built-in set, and a late answer must not replace
    // it.
    if (applied_ && !applied_->empty()) return;
    auto self = shared_from_this();  // a callback may drop the facade
    // closeRequest below clears request_ while that request's own handler is running; this copy
    // keeps it alive until the method returns.
    auto keep = request_;
    if (severStringLoaded) severStringLoaded();
    // An empty answer is recorded too, but onFrame does not accept it as data and keeps counting
    // until the built-in data takes over.
    applied_ = text;
    int closedBefore = formsClosed_;
    engine_->parse(text);
    closeRequest();
    // Data that shows no popup and does not end the popups would leave the player behind the
    // shadow: the built-in data ends them instead.
    if (!text.empty() && formsClosed_ == closedBefore && engine_->currentPopup().empty()) {
        rt::log("\t!!!\t[CtrlEU]: the consent server's popup data shows no popup, built-in data applied");
        applyBuiltIn();
    }
}

void PrivacyPolicy::onFailure(const std::string& why) {
    auto self = shared_from_this();
    rt::log("\t!!!!\tERROR [PrivacyPolice] loadPopupData: " + why);
    closeRequest();
    applyBuiltIn();
    // Passing false sends the answers whatever int_callback holds. The timeout in onFrame applies
    // the same data without this callback.
    if (getGlobalValue("int_agree").isNone()) makeCallbackToServer(false);
}

void PrivacyPolicy::onFrame(rt::Event&) {
    if (!waiting_) return;
    if (applied_ && !applied_->empty()) {
        waiting_ = false;
    } else if (++wait_ > POPUP_DATA_WAIT) {
        waiting_ = false;
        // Closed first, so that the slow answer does not arrive on top of the built-in data.
        closeRequest();
        applyBuiltIn();
    }
    if (!waiting_) off(rt::Event::ENTER_FRAME, this, &PrivacyPolicy::onFrame);
}

// --- The store ---

rt::Value PrivacyPolicy::getGlobalValue(std::string_view name) const {
    return engine_ ? engine_->getVal(name) : rt::Value();
}

void PrivacyPolicy::setGlobalValue(std::string_view name, const rt::Value& value) {
    // Before init there is no engine, and the value is dropped.
    if (!engine_) return;
    engine_->setVal(name, value);
    // Once the popups have ended, an answer given later (the ad network's form, the advertising
    // id) is written at once.
    if (formsClosed_ > 0) engine_->save();
}

std::shared_ptr<rt::MovieClip> PrivacyPolicy::btnMainPrivacy() const { return engine_ ? engine_->btnMainPrivacy : nullptr; }
std::shared_ptr<rt::MovieClip> PrivacyPolicy::btnMainConsent() const { return engine_ ? engine_->btnMainConsent : nullptr; }

// --- The callback ---

std::string PrivacyPolicy::callbackAddress() const {
    std::string address = rt::buildSettings().consentUrl + "consent.php?";
    if (engine_) {
        for (const auto& [name, value] : engine_->dicVal.entries()) {
            if (name == "int_from_menu") continue;
            address += rt::encodeQueryValue(name) + "=" + rt::encodeQueryValue(textOf(value)) + "&";
        }
    }
    // Removes the "&" after the last pair, or the "?" when no pair was added.
    address.pop_back();
    return address;
}

void PrivacyPolicy::makeCallbackToServer(bool checkCallBackVar) {
    if (!engine_) return;
    if (checkCallBackVar) {
        rt::Value cb = getGlobalValue("int_callback");
        // A checked call goes ahead only while int_callback is 1, which the success handler below
        // sets to 0, so answers already delivered are not sent again.
        if (cb.isNone() || wholeOf(cb) != 1) return;
    }
    if (callback_ && callback_->busy()) return;  // the answers are on their way already
    callback_ = std::make_shared<rt::HttpRequest>();
    callback_->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [this](rt::Event&) {
        if (!engine_) return;
        engine_->dicVal.setRaw("int_callback", rt::Value(0));
        engine_->save();
    });
    // A failed callback is left as it is: the answers go out again at the next run's callback.
    callback_->addEventListener(rt::ErrorEvent::IO_ERROR, rt::ListenerKey::unique(), [](rt::Event&) {});
    callback_->get(callbackAddress());
}

}  // namespace privacy
