/*
 * Shows a long text in a clip, scrolled by dragging, and fetches its current version. start puts
 * up the cached text or a please-connect message and sends a request; the answer goes through
 * updText, which also renews the cache. While the message shows, onTick repeats the request a
 * limited number of times. show and hide attach and detach the dragging, which moves the field
 * between start_ (beginning in view) and end_ (end in view). The panel must be held by a shared
 * pointer, as request and show take weak ones from it.
 */
#include "privacy/PolicyPanel.h"

#include <cmath>

#include "extensions/Extensions.h"
#include "extensions/UrlOpener.h"
#include "privacy/PolicyText.h"
#include "runtime/BuildSettings.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/TextField.h"
#include "runtime/net/HttpRequest.h"
#include "runtime/net/Query.h"

namespace privacy {

PolicyPanel::PolicyPanel(rt::MovieClip& clip, std::string applicationId, std::string os)
    : clip_(clip), appId_(std::move(applicationId)), os_(std::move(os)) {}

// The release listener sits on the stage, which may outlive the panel, so it is taken off here in
// case hide was not called.
PolicyPanel::~PolicyPanel() {
    closeRequest();
    if (auto s = stage_.lock()) s->removeEventListener(rt::MouseEvent::MOUSE_UP, rt::ListenerKey{this, "release"});
}

rt::TextField* PolicyPanel::field() const { return clip_.child<rt::TextField>("txt"); }
rt::DisplayObject* PolicyPanel::thumb() const { return clip_.getChildByName("btnScroll"); }

void PolicyPanel::start() {
    if (auto* tf = field()) {
        start_ = tf->y();
        // Kept because the please-connect message overwrites the default size; updText puts it
        // back for a real text.
        if (tf->defaultTextFormat.size) artSize_ = *tf->defaultTextFormat.size;
        if (auto* mask = clip_.getChildByName("txtMask")) {
            mask->mouseEnabled = false;
            tf->setMask(mask->self());
        }
    }
    if (auto* close = clip_.child<rt::DisplayObjectContainer>("btnClose")) close->mouseChildren = false;
    if (auto* t = clip_.child<rt::DisplayObjectContainer>("btnScroll")) t->mouseChildren = false;
    loading_ = true;
    on(rt::Event::ENTER_FRAME, this, &PolicyPanel::onTick);
    // Cached text has been through the clean-up already, hence false. It is on screen at once, and
    // the request's answer replaces it.
    std::optional<std::string> cached = PolicyText::readCache();
    updText(cached, false);
    request();
}

// --- The text ---

bool PolicyPanel::showsPleaseConnect() const {
    auto* tf = field();
    return pleaseConnect_ && tf && tf->text() == PolicyText::PLEASE_CONNECT;
}

void PolicyPanel::placeThumb() {
    auto* tf = field();
    auto* t = thumb();
    if (!tf || !t) return;
    // With start_ 100, end_ -300 and the field at 0, the range is -400 and the fraction -100 /
    // -400 = 0.25, a quarter of the thumb's run.
    double range = end_ - start_;
    // A text that fills no more than the window has no range: its beginning counts as in view.
    double fraction = range != 0 ? (tf->y() - start_) / range : 0;
    if (!std::isfinite(fraction)) fraction = 0;
    t->setY(THUMB_TOP + THUMB_RUN * fraction);
}

void PolicyPanel::updText(const std::optional<std::string>& text, bool fromHtml) {
    auto* tf = field();
    if (!tf) return;
    if (!text || rt::utf16Length(*text) < PolicyText::MIN_LENGTH) {
        tf->setHeight(100);
        tf->defaultTextFormat.size = PLEASE_CONNECT_SIZE;
        tf->defaultTextFormat.align = "center";
        tf->setText(PolicyText::PLEASE_CONNECT);
        tf->setY(end_);
        pleaseConnect_ = true;
        placeThumb();
        return;
    }
    pleaseConnect_ = false;
    tf->setY(start_);
    placeThumb();
    tf->setHeight(15000);
    std::string html = fromHtml ? PolicyText::cutBody(PolicyText::cleanUp(*text)) : *text;
    rt::LinkStyle style;
    style.color = LINK_COLOR;
    style.bold = true;
    style.underline = false;
    tf->setLinkStyle(style);
    tf->defaultTextFormat.size = artSize_;
    tf->defaultTextFormat.align = "left";
    // Cached and fetched texts both pass through safeSubset. The cache then receives the field's
    // own HTML, not the page as it arrived.
    tf->setHtmlText(PolicyText::safeSubset(html));
    if (!PolicyText::writeCache(tf->htmlText()))
        rt::log("[PrivacyPolicy] the privacy text was not kept: " + std::to_string(tf->htmlText().size()) +
                " bytes do not fit the cache file, or it could not be written");
    double h = tf->textHeight();
    tf->setHeight(h + 100);
    // Puts the field's bottom edge at 400 when the end is in view: a text height of 1500 makes the
    // field 1600 high and end_ -1200.
    end_ = int(400 - (h + 100));
}

// --- The request and its retries ---

std::string PolicyPanel::pageAddress() const {
    return rt::buildSettings().consentUrl + PolicyText::PAGE_PATH + "?application_id=" + rt::encodeQueryValue(appId_) +
           "&os=" + rt::encodeQueryValue(os_);
}

void PolicyPanel::closeRequest() {
    if (!request_) return;
    request_->close();
    request_.reset();
}

void PolicyPanel::request() {
    closeRequest();
    request_ = std::make_shared<rt::HttpRequest>();
    request_->maxBytes = PolicyText::MAX_PAGE_BYTES;
    std::weak_ptr<PolicyPanel> weak = std::static_pointer_cast<PolicyPanel>(shared_from_this());
    request_->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [weak](rt::Event& e) {
        auto self = weak.lock();
        if (!self) return;
        std::string text = static_cast<rt::HttpEvent&>(e).text();
        // closeRequest drops the panel's pointer while this request is still calling the listener,
        // so a second one keeps it alive until the listener returns.
        auto keep = self->request_;
        self->disposeLoading();
        self->updText(text, true);
        self->closeRequest();
    });
    // loading_ stays on after an error, so onTick can try again if the message is showing.
    request_->addEventListener(rt::ErrorEvent::IO_ERROR, rt::ListenerKey::unique(), [weak](rt::Event& e) {
        auto self = weak.lock();
        if (!self) return;
        auto keep = self->request_;
        self->closeRequest();
        rt::log("[errorPrivacyLoad]:" + static_cast<rt::ErrorEvent&>(e).text);
    });
    request_->get(pageAddress());
}

void PolicyPanel::disposeLoading() {
    if (!loading_) return;
    loading_ = false;
    off(rt::Event::ENTER_FRAME, this, &PolicyPanel::onTick);
}

// Ties the retries to the root's current frame: once the root is gone or on another frame, onTick
// ends them. A null root ends them at the first tick.
void PolicyPanel::watchRoot(const std::shared_ptr<rt::MovieClip>& root) {
    euRoot_ = root;
    euFrame_ = root ? root->currentFrame() : 0;
    watching_ = true;
}

void PolicyPanel::onTick(rt::Event&) {
    if (watching_) {
        auto root = euRoot_.lock();
        if (!root || root->currentFrame() != euFrame_) {
            disposeLoading();
            return;
        }
    }
    if (!showsPleaseConnect() || retries_ >= MAX_RETRIES) return;
    // Counts down only while the message shows. If RETRY_TICKS were 3, requests would go out on
    // every third such tick until MAX_RETRIES is reached; request closes one still running.
    if (--countdown_ > 0) return;
    countdown_ = RETRY_TICKS;
    ++retries_;
    request();
}

// --- Showing and scrolling ---

bool PolicyPanel::shown() const { return clip_.parent() != nullptr; }

void PolicyPanel::show(rt::DisplayObject& container) {
    rt::Stage* stage = container.stage();
    if (!stage) stage = &rt::stage();
    auto stageShared = std::static_pointer_cast<rt::Stage>(stage->self());
    // A second show without a hide must not register the listeners twice; it just places the clip
    // again.
    if (!attached_) {
        attached_ = true;
        stage_ = stageShared;
        on(rt::Event::ENTER_FRAME, this, &PolicyPanel::onScroll);
        std::weak_ptr<PolicyPanel> weak = std::static_pointer_cast<PolicyPanel>(shared_from_this());
        clip_.addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey{this, "press"}, [weak](rt::Event& e) {
            if (auto self = weak.lock()) self->onPress(e);
        });
        stage->addEventListener(rt::MouseEvent::MOUSE_UP, rt::ListenerKey{this, "release"}, [weak](rt::Event& e) {
            if (auto self = weak.lock()) self->onRelease(e);
        });
    }
    auto self = clip_.self();
    if (auto* p = clip_.parent()) p->removeChild(&clip_);
    stage->addChild(self);
    clip_.setX(stage->stageWidth() / 2.0);
    clip_.setY(stage->stageHeight() / 2.0);
    // Scaled by height alone: a stage 1536 high gives 1536 / 768 = 2.
    double scale = stage->stageHeight() / 768.0;
    clip_.setScaleX(scale);
    clip_.setScaleY(scale);
}

void PolicyPanel::disposeScrolling() {
    if (!attached_) return;
    attached_ = false;
    pressed_ = false;
    off(rt::Event::ENTER_FRAME, this, &PolicyPanel::onScroll);
    clip_.removeEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey{this, "press"});
    if (auto s = stage_.lock()) s->removeEventListener(rt::MouseEvent::MOUSE_UP, rt::ListenerKey{this, "release"});
    stage_.reset();
}

void PolicyPanel::hide() {
    if (!shown()) return;
    disposeScrolling();
    // The parent may hold the last reference to the clip, so it is kept until the removal has
    // finished.
    auto keep = clip_.self();
    clip_.parent()->removeChild(&clip_);
}

void PolicyPanel::onPress(rt::Event& e) {
    e.stopPropagation();
    auto stage = stage_.lock();
    lastY_ = stage ? int(stage->mouseY()) : 0;
    auto* close = clip_.getChildByName("btnClose");
    // Climbs from the pressed object to the clip, so a press on something inside btnClose closes
    // the panel as well.
    for (auto* d = dynamic_cast<rt::DisplayObject*>(e.target); d && d != &clip_; d = d->parent()) {
        if (d == close) {
            hide();
            return;
        }
    }
    pressed_ = true;
    pressY_ = lastY_;
    pressedLink_.clear();
    if (auto* tf = field(); tf && e.target == tf) {
        auto& me = static_cast<rt::MouseEvent&>(e);
        if (auto local = tf->globalToLocal({me.stageX, me.stageY})) {
            std::string address = tf->linkAt(local->x, local->y);
            if (address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0) pressedLink_ = address;
        }
    }
}

// A press that ends where it began on a web link of the text opens it in the browser; a drag
// only scrolls.
void PolicyPanel::onRelease(rt::Event&) {
    bool wasPressed = pressed_;
    pressed_ = false;
    // The press state is cleared before the tests, so one press opens a link at most once. The
    // distance is vertical, and a move of exactly LINK_TAP_SLOP still counts as a tap.
    std::string link = std::move(pressedLink_);
    pressedLink_.clear();
    auto stage = stage_.lock();
    if (!wasPressed || link.empty() || !stage || std::abs(int(stage->mouseY()) - pressY_) > LINK_TAP_SLOP) return;
    if (auto opener = extensions::urlOpener()) opener->open(link);  // the opener refuses what it may not open
}

void PolicyPanel::onScroll(rt::Event&) {
    if (!attached_ || !pressed_) return;
    auto stage = stage_.lock();
    auto* tf = field();
    if (!stage || !tf) return;
    int y = int(stage->mouseY());
    int dy = y - lastY_;
    lastY_ = y;
    // Moves by the mouse's step since the last frame. With end_ -1200 and the field at -1190, a
    // drag of 30 upwards gives -1220 and is held at -1200.
    double ny = tf->y() + dy;
    if (ny > start_) ny = start_;
    if (ny < end_) ny = end_;
    tf->setY(ny);
    placeThumb();
}

}  // namespace privacy
