/*
 * Decides whether the EU cookie bar goes up and stores the player's agreement. EUzone() notes the
 * container and height and sends a request; its answer reaches onAnswer(), which passes several
 * gates before showing the bar. The facade's show_EUbar flag links the two: hideBar() clears it,
 * so an answer that arrives afterwards shows nothing.
 */
#include "privacy/CookieBarGate.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "privacy/PolicyText.h"
#include "privacy/PrivacyPolicy.h"
#include "runtime/BuildSettings.h"
#include "runtime/Log.h"
#include "runtime/Value.h"
#include "runtime/net/HttpRequest.h"

namespace privacy {

CookieBarGate::CookieBarGate(PrivacyPolicy& facade) : facade_(facade), bar_(rt::create<PrivacyBottomBar>()) {
    bar_->onOk = [this] {
        saveAgree();
        hideBar();
    };
    bar_->onLearnMore = [this](rt::DisplayObject& where) { facade_.show(where); };
}

// The request's listeners and the bar's callbacks hold a bare this, and a container may keep the
// bar alive longer than the gate, so both are cut here.
CookieBarGate::~CookieBarGate() {
    if (request_) request_->close();
    bar_->onOk = nullptr;
    bar_->onLearnMore = nullptr;
}

bool CookieBarGate::agreed() {
    auto text = PolicyText::readCache(PolicyText::AGREE_FILE);
    if (!text || text->empty()) return false;
    rt::Value v(*text);
    return v.toInt32() != 0;
}

void CookieBarGate::EUzone(const std::shared_ptr<rt::DisplayObjectContainer>& root, double barHeight) {
    root_ = root;
    facade_.show_EUbar = true;
    // Zero keeps the height in use: 150 at first, or the last non-zero one given.
    if (barHeight != 0) height_ = barHeight;
    facade_.watchRootFrame(std::dynamic_pointer_cast<rt::MovieClip>(root));
    if (request_) request_->close();
    request_ = std::make_shared<rt::HttpRequest>();
    request_->maxBytes = MAX_ANSWER_BYTES;
    request_->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [this](rt::Event& e) {
        std::string text = static_cast<rt::HttpEvent&>(e).text();
        onAnswer(text);
    });
    request_->addEventListener(rt::ErrorEvent::IO_ERROR, rt::ListenerKey::unique(), [this](rt::Event& e) {
        std::string why = static_cast<rt::ErrorEvent&>(e).text;
        if (request_) request_->close();
        rt::log("[errorPrivacyEUzone]:" + why);
    });
    request_->get(rt::buildSettings().consentUrl + ROUTE);
}

void CookieBarGate::onAnswer(const std::string& text) {
    // Agreement is read when the answer arrives, so an OK pressed during the request counts.
    if (agreed() && facade_.DEBUG == 0) return;
    // With exceptions switched off, malformed text gives a discarded value, which the next line
    // drops.
    nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) return;
    auto textOf = [&](const char* key) {
        auto it = answer.find(key);
        return it != answer.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto ans = answer.find("ans");
    // True, a non-zero number or a non-empty string means show, so even the string "0" does; null,
    // an object or a missing key does not.
    bool show = ans != answer.end() && (ans->is_boolean() ? ans->get<bool>() : ans->is_number() ? ans->get<double>() != 0
                                                                          : ans->is_string() && !ans->get<std::string>().empty());
    if (!show && facade_.DEBUG == 0) return;
    // DEBUG does not override this gate or the need for a living container.
    if (!facade_.show_EUbar) return;
    auto root = root_.lock();
    if (!root) return;
    std::string ok = textOf("okay_button_msg");
    bar_->show(*root, height_, textOf("text_msg"), textOf("learn_more_msg"), textOf("learn_more_link"),
               ok.empty() ? PrivacyBottomBar::DEFAULT_OK : ok);
}

void CookieBarGate::hideBar() {
    facade_.show_EUbar = false;
    if (auto* p = bar_->parent()) p->removeChild(bar_.get());
}

void CookieBarGate::saveAgree() {
    // A failed write is only logged; the OK handler still hides the bar, but agreed() will not see
    // this agreement.
    if (!PolicyText::writeCache("1", PolicyText::AGREE_FILE)) rt::log("[PrivacyPolicy] agree.ptx could not be written");
}

}  // namespace privacy
