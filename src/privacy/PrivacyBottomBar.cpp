/*
 * Puts a notice with an inline link and a confirm button along the bottom of the stage and passes
 * presses on to its owner's callbacks. A call to show wires the children once, stores the texts,
 * moves the bar onto the container's stage and scales it, then leaves the layout to setBarHeight.
 * That order matters, because the layout places the bar by its scale and by the stage it is on.
 * Notice and button label both go through fit, which shrinks the type until the box holds it.
 */
#include "privacy/PrivacyBottomBar.h"

#include <algorithm>

#include "library/PrivacyPanelSymbols.h"
#include "runtime/Log.h"
#include "runtime/Stage.h"
#include "runtime/TextField.h"
#include "runtime/net/HttpRequest.h"

namespace privacy {

namespace {
// Works character by character on the input, so an ampersand it has just written is not escaped
// again: "a<b & c" becomes "a&lt;b &amp; c".
std::string escapedHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}
}  // namespace

PrivacyBottomBar::PrivacyBottomBar() : rt::MovieClip(library::mcPrivacyBottomBarTimeline()) {}

PrivacyBottomBar::~PrivacyBottomBar() {
    if (learnRequest_) learnRequest_->close();
}

void PrivacyBottomBar::build() {
    if (built_) return;
    built_ = true;
    // The listeners hold the bar weakly; a strong pointer kept by its own children's listeners
    // would keep the bar alive for good.
    std::weak_ptr<PrivacyBottomBar> weak = std::static_pointer_cast<PrivacyBottomBar>(self());
    if (auto* link = getChildByName("link")) {
        if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(link)) c->mouseChildren = false;
        link->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey{this, "learnMore"}, [weak](rt::Event&) {
            if (auto b = weak.lock()) b->learnMoreClicked();
        });
    }
    if (auto* txt = getChildByName("txt")) {
        txt->addEventListener(rt::TextEvent::LINK, rt::ListenerKey{this, "learnMoreText"}, [weak](rt::Event& e) {
            auto b = weak.lock();
            if (b && static_cast<rt::TextEvent&>(e).text == LINK_EVENT) b->learnMoreClicked();
        });
    }
    if (auto* ok = getChildByName("btnOk")) {
        if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(ok)) c->mouseChildren = false;
        ok->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey{this, "ok"}, [weak](rt::Event&) {
            auto b = weak.lock();
            if (b && b->onOk) b->onOk();
        });
    }
}

void PrivacyBottomBar::fit(rt::TextField& tf, const std::string& text, int maxLines, double size, bool html) {
    // The centre and box limits are read before the loop, while the field still has its original
    // place and size.
    double centre = tf.y() + tf.height() / 2;
    double w = tf.boxWidth(), h = tf.boxHeight();
    rt::TextFormat f = tf.getTextFormat();
    // Steps down by 1 and stops at the first size that passes all three tests. If none passes, the
    // text stays at the last size tried.
    for (double s = std::clamp(size, 1.0, 400.0); s >= 1; --s) {
        f.size = s;
        tf.defaultTextFormat = f;
        if (html) tf.setHtmlText(text);
        else tf.setText(text);
        tf.setTextFormat(f);
        if (tf.numLines() <= maxLines && tf.textHeight() + 4 <= h && tf.textWidth() + 4 <= w) break;
    }
    // With a field at y 0, 150 high, and text 60 high, the new y is 75 - 30 - 2 = 43.
    tf.setY(centre - tf.textHeight() / 2 - 2);
}

void PrivacyBottomBar::show(rt::DisplayObject& container, double height, const std::string& message,
                            const std::string& learnMore, const std::string& learnMoreLink, const std::string& btnOkText) {
    build();
    // Replaced even by an empty link, which turns the request off, whereas an empty message or
    // link text keeps the earlier one.
    link_ = learnMoreLink;
    rt::Stage* stage = container.stage();
    if (stage) {
        // Holds the bar while it changes parents, as the old parent may own the last other
        // reference.
        auto keep = self();
        if (auto* p = parent()) p->removeChild(this);
        stage->addChild(keep);
        setX(stage->stageWidth() / 2.0);
        double scale = stage->stageHeight() / 768.0;
        setScaleX(scale);
        setScaleY(scale);
    }
    if (!message.empty()) message_ = message;
    if (!learnMore.empty()) learnMore_ = learnMore;
    setBarHeight(height);
    if (auto* ok = getChildByName("btnOk"))
        if (auto* holder = dynamic_cast<rt::DisplayObjectContainer*>(ok))
            if (auto* label = dynamic_cast<rt::DisplayObjectContainer*>(holder->getChildByName("txt")))
                if (auto* tf = label->child<rt::TextField>("txt")) fit(*tf, btnOkText, 1, 28);
}

void PrivacyBottomBar::setBarHeight(double height) {
    height_ = std::clamp(height, 1.0, 768.0);
    if (auto* bg = getChildByName("bg")) bg->setHeight(height_);
    auto* ok = getChildByName("btnOk");
    if (ok) {
        ok->setY(height_ / 2);
        ok->setScaleX(1.5);
        ok->setScaleY(1.5);
        // A button taller than the bar is set to the bar's height plus 10, then takes the same
        // horizontal scale to keep its proportions.
        if (ok->height() > height_) {
            ok->setHeight(height_ + 10);
            ok->setScaleX(ok->scaleY());
        }
    }
    if (auto* tf = child<rt::TextField>("txt")) {
        // Undoes the shift left by the last fit; otherwise a second layout would centre the notice
        // on the moved field.
        tf->setY(0);
        tf->setHeight(height_);
        rt::LinkStyle style;
        style.color = LINK_COLOR;
        style.bold = true;
        style.underline = false;
        tf->setLinkStyle(style);
        // The notice and its link are fitted as they show: the bold link takes more room.
        std::string html = escapedHtml(message_) + " <a href=\"event:" + LINK_EVENT + "\">" + escapedHtml(learnMore_) + "</a>";
        fit(*tf, html, 3, 48, true);
        // Index of the link's first character, counted on the unescaped message because the field
        // shows decoded text. "Hi & bye" has 8 units and the space is at index 8, so the link
        // starts at 9.
        int first = rt::utf16Length(message_) + 1;
        if (auto* link = getChildByName("link")) {
            if (auto box = tf->getCharBoundaries(first)) {
                link->setX(tf->x() + box->x);
                link->setY(tf->y() + box->y + 5);
            }
        }
    }
    if (rt::Stage* stage = this->stage()) {
        setY(stage->stageHeight() - height_ * scaleY());
        if (ok) {
            // The OK button's lower half stays on the stage.
            double below = ok->localToGlobal({0, 0}).y + ok->height() * scaleY() / 2 - stage->stageHeight();
            // The overshoot is in stage units and the button's y in bar units: 20 too low at scale
            // 2 means moving up by 10.
            if (below > 0) ok->setY(ok->y() - below / (scaleY() != 0 ? scaleY() : 1));
        }
    }
}

void PrivacyBottomBar::learnMoreClicked() {
    if (onLearnMore) {
        rt::DisplayObject* where = parent() ? static_cast<rt::DisplayObject*>(parent()) : this;
        onLearnMore(*where);
    }
    if (link_.empty()) return;
    if (learnRequest_) learnRequest_->close();
    learnRequest_ = std::make_shared<rt::HttpRequest>();
    learnRequest_->maxBytes = 1u << 20;
    // The log line uses this copy, so a later show with another link does not change what is
    // reported.
    std::string address = link_;
    learnRequest_->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [address](rt::Event&) {
        rt::log("[LEAR_MORE_CLICK]:" + address);
    });
    learnRequest_->addEventListener(rt::ErrorEvent::IO_ERROR, rt::ListenerKey::unique(), [](rt::Event& e) {
        rt::log("[errorLEAR_MORE_CLICK]:" + static_cast<rt::ErrorEvent&>(e).text);
    });
    learnRequest_->get(address);
}

}  // namespace privacy
