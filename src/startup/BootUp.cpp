/*
 * Runs the game's start-up sequence once privacy answers are known: consent step, advertising
 * identifier, then launch. One shared BootUp is made by init(), starts on its first frame tick,
 * and moves from hndFormsClosed to requestIDFA to finishStartApp, through events or through
 * timeouts that stand in for a missing answer. Settings live in the PrivacyPolicy value store,
 * which the getters read afresh, so a changed answer shows at the next call. The waiting_ and
 * rerunPending_ flags keep runs from overlapping, and _startAppStarted keeps the launch part from
 * happening twice. init() has to come before instance().
 */
#include "startup/BootUp.h"

#include <algorithm>
#include <stdexcept>

#include "ads/AdMobAsV3.h"
#include "consent/AdId.h"
#include "consent/AdvertConsent.h"
#include "consent/BootUpGetters.h"
#include "extensions/AppServices.h"
#include "extensions/Extensions.h"
#include "privacy/PlatformPrivacy.h"
#include "privacy/PrivacyPolicy.h"
#include "privacy/ValueStore.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/TextField.h"
#include "startup/GameRoot.h"
#include "startup/NetworkInfoState.h"
#include "talvorn/TalVorn.h"
#include "talvorn/utils/AppGroup.h"
#include "talvorn/utils/StorageInstalledGames.h"

namespace startup {

namespace {
// Only the address matters, not the value. The name is private to this source file, so code
// elsewhere cannot pass the constructor's check and has to go through init().
const char kToken = 0;

// A function-local static is built on first use, so it is ready even if another file's static
// initialiser asks for it. Left empty, it makes finishStartApp build the default watcher.
BootUp::NetworkWatcherMaker& watcherMaker() {
    static BootUp::NetworkWatcherMaker m;
    return m;
}

// The shared instance is empty before init() and again after resetForTests(), and both states
// count as "does not exist" for the functions below.
std::shared_ptr<BootUp>& holder() {
    static std::shared_ptr<BootUp> b;
    return b;
}

rt::Value read(const char* name) { return privacy::PrivacyPolicy::INS().getGlobalValue(name); }

// An unset value reads as false, the same as a stored 0. Any other whole number is true, so 2
// counts as set just as 1 does.
bool flag(const char* name) {
    rt::Value v = read(name);
    return !v.isNone() && privacy::wholeOf(v) != 0;
}

// Keeps "never set" (nullopt) apart from "set but empty", which callers such as maskValue report
// differently.
std::optional<std::string> text(const char* name) {
    rt::Value v = read(name);
    if (v.isNone()) return std::nullopt;
    return privacy::textOf(v);
}

// Builds a fresh snapshot at each call. With no instance it returns the default-built struct, and
// exists is set to true only past that check, so a reader should look at exists before using the
// rest.
consent::BootUpGetters readGetters() {
    consent::BootUpGetters g;
    auto& b = holder();
    if (!b) return g;
    g.exists = true;
    g.isCoppa = b->isCoppa();
    g.isCoppaEU = b->isCoppaEU();
    g.isCoppaWR = b->isCoppaWR();
    g.approximativeRegion = b->approximativeRegion();
    g.isUniqueIdAnalyticsAllowed = b->isUniqueIdAnalyticsAllowed();
    g.contentRating = b->getContentRating();
    g.trackingId = b->trackingId();
    g.advertiserId = b->advertiserId();
    g.isIBA = b->isIBA();
    g.country = text("str_country");
    g.os = b->os().value_or("");
    g.skipFundingChoice = b->isSkipFundingChoice();
    g.skipFundingChoiceIdfaForm = flag("int_skip_fundingchoice_idfa_form");
    g.askIdfa = flag("int_ask_idfa");
    return g;
}
}  // namespace

// Safe to call repeatedly: the creation and the consent hooks happen only while the holder is
// empty, and later calls return the same object.
std::shared_ptr<BootUp> BootUp::init() {
    auto& b = holder();
    if (!b) {
        rt::log("BootUp class");
        b = rt::create<BootUp>(&kToken);
        // The ad network's consent form keeps the IAB TCF keys in the platform's shared defaults.
        extensions::appServices()->useDefaultSharedPreferences();
        // The function itself is handed over rather than its result, so the values are gathered
        // when it is called, not frozen at init().
        consent::setBootUpGetters(readGetters);
        // The lambda captures nothing, so this hook does not tie the BootUp's lifetime to the
        // consent code.
        consent::setConsentValueWriter([](const std::string& key, const std::string& value) {
            privacy::PrivacyPolicy::INS().setGlobalValue(key, rt::Value(value));
        });
    }
    rt::log("BootUp instance already created");
    return b;
}

// Throws both before init() and after resetForTests(). Code that cannot be sure of the order
// should ask exists() first.
BootUp& BootUp::instance() {
    if (!holder()) throw std::logic_error("Call init method first");
    return *holder();
}

bool BootUp::exists() { return holder() != nullptr; }

// Undoes init() and whatever step is in progress. The hooks go first, so the consent code can no
// longer reach an instance that is being taken apart.
void BootUp::resetForTests() {
    consent::setBootUpGetters({});
    consent::setConsentValueWriter({});
    // The listener keys are made from the instance's address, so the listeners have to be removed
    // while the instance is still held. Dropping the holder comes last.
    if (auto& b = holder()) {
        b->stopWait(b->consentTimer_);
        b->stopWait(b->idfaTimer_);
        consent::AdvertConsent::removeEventListener(consent::AdvertConsent::COMPLETED,
                                                    rt::ListenerKey::of(b.get(), &BootUp::requestIDFA));
        consent::AdId::removeEventListener(consent::AdId::IDFA_RECEIVED, rt::ListenerKey::of(b.get(), &BootUp::startApp));
        if (auto* p = b->parent()) p->removeChild(b.get());
    }
    holder().reset();
}

void BootUp::setNetworkWatcherMaker(NetworkWatcherMaker make) { watcherMaker() = std::move(make); }

// Does nothing without an instance. During a run it only queues another one, because
// hndFormsClosed applies its own guard.
void BootUp::rerunConsentSteps() {
    if (auto& b = holder()) b->hndFormsClosed();
}

// Compares addresses, so null or a pointer to some other char is refused with an exception, before
// any listener is added.
BootUp::BootUp(const void* token) {
    if (token != &kToken) throw std::logic_error("Instantiate with init() first");
    // The road starts on the first frame tick.
    on(rt::Event::ENTER_FRAME, this, static_cast<void (BootUp::*)(rt::Event&)>(&BootUp::initRoot));
}

BootUp::~BootUp() {
    stopWait(consentTimer_);
    stopWait(idfaTimer_);
}

bool BootUp::isCoppa() const { return flag("int_coppa"); }
bool BootUp::isCoppaEU() const { return flag("int_coppa_eu"); }
bool BootUp::isCoppaWR() const { return flag("int_coppa_wr"); }
bool BootUp::isFundingChoice() const { return flag("int_fundingchoice"); }
bool BootUp::isSkipFundingChoice() const { return flag("int_skip_fundingchoice"); }
bool BootUp::isUniqueIdAnalyticsAllowed() const { return flag("int_unique_id_analytics_allowed"); }

std::string BootUp::getContentRating() const { return text("str_content_rating").value_or(""); }

std::optional<std::string> BootUp::approximativeRegion() const { return text("str_country"); }

// An unset answer comes back as 0 and cannot be told from a stored 0 here. initRoot therefore
// checks the raw value for isNone() instead of calling this.
int BootUp::agree() const {
    rt::Value v = read("int_agree");
    return v.isNone() ? 0 : privacy::wholeOf(v);
}

std::optional<std::string> BootUp::os() const { return text("str_os"); }

void BootUp::addConfigBtn(rt::DisplayObjectContainer&) {
    // The settings menu clip is not part of this build yet: the slot stays empty.
}

void BootUp::log_trace(const std::string& msg) { rt::log("[BootUp] " + msg); }

}  // namespace startup

// ---- The start-up road ---------------------------------------------------------------------

namespace startup {

namespace {

using consent::AdId;
using consent::AdvertConsent;

// These are the keys tcfDump prints. The first is read as an integer and the others as strings.
constexpr const char* kTcfKeys[] = {"IABTCF_gdprApplies",
                                    "IABTCF_TCString",
                                    "IABTCF_VendorConsents",
                                    "IABTCF_VendorLegitimateInterests",
                                    "IABTCF_PurposeConsents",
                                    "IABTCF_PurposeLegitimateInterests",
                                    "IABTCF_PublisherConsent",
                                    "IABTCF_PublisherLegitimateInterests",
                                    "IABTCF_SpecialFeaturesOptIns"};
constexpr const char* kDumpedValues[] = {"int_iba",         "str_country",     "int_agree",          "int_coppa",
                                         "int_coppa_eu",    "int_coppa_wr",    "int_parental_check", "int_callback",
                                         "int_btn_consent", "str_content_rating", "int_fundingchoice"};

// The count must not be negative: the cast to size_t would turn -1 into an enormous length.
std::string line(int n) { return std::string(std::size_t(n), '='); }
std::string yes(bool b) { return b ? "true" : "false"; }

// A consent value fit for the log: whether it is set, and how long it is, but not what it says.
std::string maskValue(const std::optional<std::string>& text) {
    // The length is held between 1 and 8: an empty string shows one star, three characters show
    // three, and twenty show eight. A set but empty value thus still differs from "null".
    if (!text) return "null";
    return std::string(std::clamp<std::size_t>(text->size(), 1, 8), '*');
}
std::string maskValue(const rt::Value& v) {
    if (v.isNone()) return "null";
    return maskValue(std::optional<std::string>(privacy::textOf(v)));
}
// An identifier fit for the log.
std::string maskIdentifier(const std::optional<std::string>& id) { return id ? rt::maskId(*id) : "null"; }

// Gives null both when the child is missing and when it is not a text field, so callers need a
// single test.
std::shared_ptr<rt::TextField> textChild(rt::MovieClip& clip, std::string_view name) {
    auto* c = clip.getChildByName(name);
    return c ? std::dynamic_pointer_cast<rt::TextField>(c->self()) : nullptr;
}

// The network watcher on the ad wrapper (a wrapper that is not there reloads nothing).
std::shared_ptr<NetworkInfoState> makeNetworkWatcher(const std::shared_ptr<ads::AdMobAsV3>& adMob) {
    // The callbacks below hold the wrapper through a weak pointer, so they do not keep it alive.
    // Once it is gone, deactivateMode answers false and the two load calls do nothing.
    AdWrapperSeam seam;
    std::weak_ptr<ads::AdMobAsV3> weak = adMob;
    seam.events = adMob;
    seam.deactivateMode = [weak] {
        auto a = weak.lock();
        return a && a->deactivateMode;
    };
    seam.loadInterstitialAd = [weak] {
        if (auto a = weak.lock()) a->loadInterstitialAd(false, 0, true);
    };
    seam.rewardVideoLoadNewOne = [weak] {
        if (auto a = weak.lock()) a->rewardVideoLoadNewOne();
    };
    return NetworkInfoState::create(std::move(seam));
}

// The old consent method: the consent data chose no funding-choice form.
bool oldConsentMethod() {
    rt::Value v = read("int_fundingchoice");
    return v.isNone() || privacy::wholeOf(v) == 0;
}

}  // namespace

// Zero means "no timer". Taking the id by reference lets it be zeroed here, so a second stop is
// harmless and a stale id is not cleared twice.
void BootUp::stopWait(unsigned& timer) {
    if (timer) rt::clearTimeout(timer);
    timer = 0;
}

void BootUp::initRoot(rt::Event&) {
    // Without this removal the set-up would run again on every frame.
    off(rt::Event::ENTER_FRAME, this, static_cast<void (BootUp::*)(rt::Event&)>(&BootUp::initRoot));
    log_trace("initRoot");
    // The app group is optional for start-up: a standard exception is logged and the sequence goes
    // on.
    try {
        talvorn::AppGroup::init();
    } catch (const std::exception& e) {
        log_trace(std::string("the app group did not start: ") + e.what());
    }
    auto& privacy = privacy::PrivacyPolicy::INS();
    // The callbacks stored in the policy singleton hold the instance weakly. A strong pointer
    // there would keep BootUp alive after its holder let go.
    std::weak_ptr<BootUp> self = std::static_pointer_cast<BootUp>(shared_from_this());
    // Both callbacks are assigned before privacy.init() is called, so one that fires during that
    // call is not lost.
    privacy.severStringLoaded = [self] {
        if (auto b = self.lock()) b->hndSeverStringLoaded();
    };
    privacy.allFormsClosedFun = [self] {
        if (auto b = self.lock()) b->hndFormsClosed();
    };
    privacy.btnConfigMagnetCorner = true;
    privacy.popupSize = 1.19;
    privacy.btnConfigSize = 0.75;
    privacy.btnConfigBorder = -12;
    // Stays null when BootUp has no parent or the parent is not a container, and is passed on to
    // init() in that state.
    std::shared_ptr<rt::DisplayObjectContainer> container;
    if (auto* p = parent()) container = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(p->self());
    privacy.init(container, STAGE_WIDTH, STAGE_HEIGHT);
    privacy.show_EUbar = false;
    _platform = std::make_shared<privacy::PlatformPrivacy>();
    // os() reads this key back, so before this line it reports whatever the store already held.
    // finishStartApp relies on it to decide about the installed-games scan.
    privacy.setGlobalValue("str_os", rt::Value(_platform->platformOS));
    // A stored answer, even 0, means the forms need not be waited for, so the consent steps start
    // at once. If none is stored, they start when allFormsClosedFun is called.
    if (!read("int_agree").isNone()) hndFormsClosed();
}

// Hides the preloader panel until finishStartApp shows it again for the launch.
void BootUp::hndSeverStringLoaded() {
    if (auto* root = IGameRoot::current())
        if (auto panel = root->preloaderPanel()) panel->setVisible(false);
}

void BootUp::hndFormsClosed() {
    // The request is a flag, not a counter: three calls during one run lead to a single extra run.
    if (waiting_) {
        // The run under way ends first; this one follows it.
        rerunPending_ = true;
        return;
    }
    if (extensions::appServices()->isSupported()) tcfDump("TFC BEFORE");
    // The key pairs this instance with requestIDFA, and requestIDFA removes the listener with the
    // same key. The two must stay identical or the listener would remain.
    AdvertConsent::addEventListener(AdvertConsent::COMPLETED, rt::ListenerKey::of(this, &BootUp::requestIDFA),
                                    [self = weak_from_this()](rt::Event& e) {
                                        if (auto b = std::static_pointer_cast<BootUp>(self.lock())) b->requestIDFA(e);
                                    });
    AdvertConsent::init();
    // Only exactly 1 leads to the consent form. Unset and 0 both go straight to the identifier
    // step.
    if (read("int_fundingchoice").isNone() || privacy::wholeOf(read("int_fundingchoice")) != 1) {
        log_trace("No FundingChoices we use the old method to gather consent");
        requestIDFA();
        return;
    }
    log_trace("Will request consent from funding choice");
    log_trace("skip_fundingchoice : " + maskValue(read("int_skip_fundingchoice")));
    // Released in requestIDFA, which each path from here reaches: the skip branch at once, the
    // others on the answer or the timeout.
    consentHold_ = PreloaderActive::INS().hold("the ad network's consent form");
    if (flag("int_skip_fundingchoice")) {
        log_trace("skip_fundingchoice");
        requestIDFA();
        return;
    }
    // Set before the form is requested, so a second hndFormsClosed call while it is open is
    // queued. The two earlier exits need no flag here because requestIDFA sets it.
    waiting_ = true;
    stopWait(consentTimer_);
    std::weak_ptr<BootUp> self = std::static_pointer_cast<BootUp>(shared_from_this());
    // Whichever comes first, this timer or the COMPLETED event, calls requestIDFA. That removes
    // the listener and stops the timer, so the other cannot start the step a second time.
    consentTimer_ = rt::setTimeout(
        [self] {
            auto b = self.lock();
            if (!b) return;
            // The timer has already fired, so its id is forgotten before requestIDFA would try to
            // clear it.
            b->consentTimer_ = 0;
            log_trace("the ad network's consent form gave no answer within " + std::to_string(int(STEP_WAIT_MS / 1000)) +
                      " s: going on without it");
            b->requestIDFA();
        },
        STEP_WAIT_MS);
    // Comes after the listener and timer are in place, so even an immediate answer finds them to
    // clean up. When there is no AdvertConsent object, the timeout alone moves the sequence on.
    if (AdvertConsent::exists()) AdvertConsent::instance().loadConsent(2);
}

void BootUp::requestIDFA(rt::Event&) { requestIDFA(); }

// Common end of the consent step, reached from the old method, the skip flag, the form's answer or
// its timeout. The clean-up therefore has to work when no listener, timer or hold is present.
void BootUp::requestIDFA() {
    if (AdvertConsent::hasEventListener(AdvertConsent::COMPLETED))
        AdvertConsent::removeEventListener(AdvertConsent::COMPLETED, rt::ListenerKey::of(this, &BootUp::requestIDFA));
    stopWait(consentTimer_);
    // The consent step is over: the full-screen phase it held ends with it.
    consentHold_.release();
    log_trace("requestIDFA from BootUp");
    AdId::addEventListener(AdId::IDFA_RECEIVED, rt::ListenerKey::of(this, &BootUp::startApp),
                           [self = weak_from_this()](rt::Event& e) {
                               if (auto b = std::static_pointer_cast<BootUp>(self.lock())) b->startApp(e);
                           });
    AdId::init();
    // Must precede loadIDFA(): an immediate answer would run through to endRun, which clears the
    // flag, and setting it afterwards would leave BootUp waiting for good and queueing later
    // reruns without starting them.
    waiting_ = true;
    stopWait(idfaTimer_);
    std::weak_ptr<BootUp> self = std::static_pointer_cast<BootUp>(shared_from_this());
    // The timeout passes true, so finishStartApp treats the identifier as absent even though the
    // AdId object exists.
    idfaTimer_ = rt::setTimeout(
        [self] {
            auto b = self.lock();
            if (!b) return;
            b->idfaTimer_ = 0;
            log_trace("the advertising identifier gave no answer within " + std::to_string(int(STEP_WAIT_MS / 1000)) +
                      " s: going on without it");
            b->finishStartApp(true);
        },
        STEP_WAIT_MS);
    AdId::instance().loadIDFA();
}

void BootUp::startApp(rt::Event&) { finishStartApp(false); }
void BootUp::startApp() { finishStartApp(false); }

// Ends a run, whether the identifier arrived or timed out. The first part refreshes identifiers
// and consent on each run, while the part after the _startAppStarted check happens once per
// instance.
void BootUp::finishStartApp(bool identifierTimedOut) {
    auto keep = shared_from_this();  // a listener below may drop the instance
    log_trace("startApp() called");
    if (AdId::hasEventListener(AdId::IDFA_RECEIVED))
        AdId::removeEventListener(AdId::IDFA_RECEIVED, rt::ListenerKey::of(this, &BootUp::startApp));
    stopWait(idfaTimer_);
    // A timeout outweighs an existing AdId object: its id and tracking state are then left unread,
    // and _advertiserId becomes nullopt.
    const bool haveId = AdId::exists() && !identifierTimedOut;
    _advertiserId = haveId ? AdId::instance().id() : std::nullopt;

    auto services = extensions::appServices();
    const bool servicesSupported = services->isSupported();
    std::optional<std::string> uniqueId;
    if (servicesSupported) uniqueId = services->deviceUniqueId();
    log_trace("Application unique id : " + maskIdentifier(uniqueId));
    _trackingId = servicesSupported ? uniqueId : std::nullopt;
    if (AdvertConsent::exists()) AdvertConsent::instance().setTrackingId(_trackingId);

    log_trace("Device OS : " + os().value_or("null"));
    log_trace(line(12) + "-" + line(49) + "-" + line(74) + "-" + line(20));
    log_trace("Advertiser Id : " + maskIdentifier(advertiserId()));
    log_trace("Unique Id / Tracking Id : " + maskIdentifier(trackingId()));
    log_trace("unique_id from consent.php : " + maskValue(read("int_unique_id_analytics_allowed")));

    // No answer counts as no identifier: ad tracking limited.
    const bool trackingLimited = haveId ? AdId::instance().trackingEnabled() : true;
    auto& privacy = privacy::PrivacyPolicy::INS();
    if (trackingLimited) privacy.setGlobalValue("int_iba", rt::Value(0));
    log_trace("Tracking Enabled : " + yes(trackingLimited) + " get int_iba value : " + maskValue(read("int_iba")));
    // Read back from the store so that a 0 written just above is seen. Only the exact text "1"
    // makes _IBA true; an unset value or "0" gives false.
    std::optional<std::string> iba = text("int_iba");
    log_trace("After int_iba value : " + maskValue(iba));
    _IBA = iba && *iba == "1";

    // Has to follow the int_iba update, since forceOldConsentMethod picks its consent strings from
    // that value.
    if (oldConsentMethod()) forceOldConsentMethod();

    // On a rerun the identifiers and consent are already refreshed, so it stops here. Repeating
    // the rest would scan the games again, replace the network watcher and send CONSENT_ACQUIRE
    // twice. endRun is still needed to release the waiting flag.
    if (_startAppStarted) {
        log_trace(" +++[CONSENT_PROBABLY_CHANGED]:!!!!");
        log_trace(line(54));
        storeDump();
        log_trace("startApp() prevent from executing more...");
        endRun();
        return;
    }
    _startAppStarted = true;
    IGameRoot* root = IGameRoot::current();
    if (root) {
        if (auto panel = root->preloaderPanel()) {
            panel->setVisible(true);
            // The frame is chosen before the text fields are looked up, because a movie clip's
            // children can differ between frames. Either field may be missing and is then skipped.
            panel->gotoAndStop(1);
            if (auto loading = textChild(*panel, "loading")) root->fitText(loading, "IDS_TR_LOADING", 1, true, "caseUp", true);
            if (auto wait = textChild(*panel, "wait")) root->fitText(wait, "IDS_TR_PLEASE_WAIT", 1, true, "caseNo", true);
        }
    }
    privacy.makeCallbackToServer();
    log_trace(line(54));
    // An unset OS compares as an empty string, so the scan runs then too; only "IOS" skips it.
    if (os().value_or("") != "IOS") talvorn::TalVorn::scanInstalledGames(text("str_app_ids"), text("str_keys"));
    // A maker set through setNetworkWatcherMaker takes precedence. Without a game root the wrapper
    // is null, which both routes receive as such.
    networkState = watcherMaker() ? watcherMaker()(root ? root->adWrapper() : nullptr)
                                  : makeNetworkWatcher(root ? root->adWrapper() : nullptr);
    // networkState is assigned before the event goes out, so listeners can already use it. _isInit
    // is set only after they have returned. If a listener asks for a rerun, waiting_ is still true
    // and the request is queued.
    rt::Event acquired(CONSENT_ACQUIRE);
    dispatchEvent(acquired);
    _isInit = true;
    log_trace(" +++[CONSENT_ACQUIRE]:!!!!");
    log_trace(line(54));
    storeDump();
    if (servicesSupported) tcfDump("TFC AFTER");
    // Kept last so that a queued rerun starts only after this run's launch and log output are
    // complete.
    endRun();
}

// Both flags are cleared before hndFormsClosed is called. With waiting_ still set, that call would
// merely queue itself again; with rerunPending_ still set, the next run would end in yet another
// one.
void BootUp::endRun() {
    waiting_ = false;
    if (!rerunPending_) return;
    rerunPending_ = false;
    hndFormsClosed();
}

// Writes publisher consent from int_iba when the user is of age to consent and GDPR support is on.
// With int_iba at 1 it stores "1" and ten ones; with 0 or unset it stores "0" for both.
void BootUp::forceOldConsentMethod() {
    if (!AdvertConsent::exists()) return;
    auto& consent = AdvertConsent::instance();
    auto* installed = talvorn::TalVorn::inited() ? talvorn::TalVorn::storageInstalledGames() : nullptr;
    if (consent.ageToConsent() && consent.gdprSupported()) {
        if (flag("int_iba")) {
            log_trace("WE FORCE OLD CONFIG IBA");
            consent.setPublisherConsent("1");
            consent.setPublisherLegitimateInterest("1111111111");
        } else {
            log_trace("WE FORCE OLD CONFIG NPA");
            consent.setPublisherConsent("0");
            consent.setPublisherLegitimateInterest("0");
        }
        // Follows the consent writes, so the storage rights are loaded after the new values are
        // set.
        if (installed) installed->loadStorageRights();
    }
    if (talvorn::TalVorn::inited()) consentSummary();
}

// Callers check isSupported() first; this method does not. Values are masked, so the log shows
// which keys are set without their content.
void BootUp::tcfDump(const char* heading) const {
    auto services = extensions::appServices();
    log_trace(line(33) + " " + heading + " " + line(33) + " ");
    for (const char* key : kTcfKeys) {
        std::optional<std::string> value;
        // Wrapping the key in a string_view compares the text; two plain char pointers would
        // compare addresses. A stored integer 1 becomes "1" and is logged as one star, while a
        // missing one is logged as "null".
        if (std::string_view(key) == "IABTCF_gdprApplies") {
            if (auto v = services->getInt(key)) value = std::to_string(*v);
        } else {
            value = services->getString(key);
        }
        log_trace(std::string("[[[[[[[[[[=========== TFC [") + key + "]= " + maskValue(value));
    }
}

void BootUp::storeDump() const {
    for (const char* name : kDumpedValues) log_trace(std::string(name) + ": " + maskValue(read(name)));
}

// Only reads and logs. It needs AdvertConsent to exist and TalVorn to be initialised, and its
// caller forceOldConsentMethod checks both.
void BootUp::consentSummary() const {
    auto& c = AdvertConsent::instance();
    auto* installed = talvorn::TalVorn::storageInstalledGames();
    auto header = [](const char* word) { log_trace(line(58) + " " + word + " " + line(58)); };
    header("RESUME");
    log_trace("_ageToConsent : " + yes(c.ageToConsent()));
    log_trace("_allEnabled : " + yes(c.allEnabled()));
    log_trace("storageSupported : " + yes(c.storageSupported()));
    log_trace("createPersonalisedAdsSupported : " + yes(c.createPersonalisedAdsSupported()));
    log_trace("selectPersonalisedAdsSupported : " + yes(c.selectPersonalisedAdsSupported()));
    log_trace("measureAdPerformanceSupported : " + yes(c.measureAdPerformanceSupported()));
    header("EXCEL");
    // getContentRating() turns an unset rating into an empty string, so it prints one star here.
    // The country on the next line keeps its unset state and prints "null".
    log_trace("Age : " + maskValue(std::optional<std::string>(getContentRating())));
    log_trace("Country : " + maskValue(approximativeRegion()));
    log_trace("Agree : " + maskValue(read("int_agree")));
    log_trace("Iba : " + yes(isIBA()));
    log_trace("OS : " + os().value_or("null"));
    log_trace("AdvertiserId : " + maskIdentifier(advertiserId()) + " == DeviceId/TrackingId : " + maskIdentifier(trackingId()));
    log_trace("Device Transmis Ad Request : " + yes(c.measureAdPerformanceSupported()));
    // "0" means there is no storage object, while "false" means the object exists and refuses the
    // access.
    log_trace(std::string("StorageInstalledGames Enable Write : ") + (installed ? yes(installed->enabledWrite()) : "0"));
    log_trace(std::string("StorageInstalledGames Enable Read : ") + (installed ? yes(installed->enabledRead()) : "0"));
    log_trace("Coppa EU : " + yes(isCoppaEU()));
    log_trace("Coppa US : " + yes(isCoppa()));
    log_trace("Coppa WR : " + yes(isCoppaWR()));
    log_trace("Admob TagForUnderAgeOfConsent : " + yes(isCoppaEU()));
    log_trace("Admob TagForChildDirectedTreatment : " + yes(isCoppa()));
    log_trace("Admob NonPersonalisedAds : " + yes(isCoppaWR() || !(isIBA() || isFundingChoice() || isCoppaEU() || isCoppa())));
    // True only when GDPR support is on and the user is below the age to consent: supported with
    // ageToConsent false gives true, and unsupported gives false whatever the age.
    log_trace("AdvertConsent setTagForUnderAgeOfConsent : " + yes(c.gdprSupported() && !c.ageToConsent()));
    header("END RESUME");
}

}  // namespace startup
