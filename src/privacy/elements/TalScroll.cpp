/*
 * Lets the user pick a birth year from a list that ends at the current year. Adding the element to
 * a stage runs setUp, which builds the clip, attaches the listeners and shows the year derived
 * from the adult age. A press then chooses a mode, frame turns that mode into accumulated movement
 * on each ENTER_FRAME, and step changes the year and redraws once the threshold is passed.
 * Releasing anywhere on the stage returns the mode to Idle.
 */
#include "privacy/elements/TalScroll.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <string>

#include "library/PopupElementSymbols.h"
#include "runtime/Registry.h"
#include "runtime/Stage.h"
#include "runtime/TextField.h"

namespace privacy {

const rt::PropertyTable& TalScroll::properties() {
    using S = TalScroll;
    return rt::PropertyTable::define<S>("TalScroll", TalEf::properties(), [](rt::PropertyTable& t) {
        t.whole<S>("userAge", [](const S& s) { return s.userAge(); }, nullptr);
        t.boolean<S>("yearMoved", [](const S& s) { return s.yearMoved; }, nullptr);
        t.whole<S>("yearUser", [](const S& s) { return s.yearUser; }, nullptr);
        t.whole<S>("ageAdult", nullptr, [](S& s, std::int32_t v) { s.setAgeAdult(v); });
        t.clip<S>("mc", [](const S& s) { return s.mc.get(); });
    });
}

int TalScroll::currentYear() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

TalScroll::TalScroll() {
    properties();
    on(rt::Event::ADDED_TO_STAGE, this, &TalScroll::setUp);
}

// An element the engine never disposed leaves no listener on the stage behind.
TalScroll::~TalScroll() {
    if (auto st = stage_.lock()) st->off(rt::MouseEvent::MOUSE_UP, this, &TalScroll::release);
}

void TalScroll::setUp(rt::Event&) {
    // A second ADDED_TO_STAGE, as when the element moves to another parent, must not build a
    // second clip or double the listeners.
    if (setUp_ || disposed()) return;
    setUp_ = true;
    library::definePopupElementSymbols();
    mc = rt::ClassRegistry::createAs<rt::MovieClip>(library::SYMBOL_MC_SCROLL);
    if (!mc) mc = rt::create<rt::MovieClip>();
    mc->name = "mc";
    addChild(mc);
    on(rt::Event::ENTER_FRAME, this, &TalScroll::frame);
    on(rt::MouseEvent::MOUSE_DOWN, this, &TalScroll::pressElement);
    if (rt::Stage* st = stage()) {
        // The release listener sits on the stage so that a finger lifted outside the element still
        // ends the press. The weak reference lets it be removed later without keeping the stage
        // alive.
        stage_ = st->weak_from_this();
        st->on(rt::MouseEvent::MOUSE_UP, this, &TalScroll::release);
    }
    // The buttons listen first, so that their press is handled before the element's.
    if (auto* up = mc->getChildByName("btnUp")) up->on(rt::MouseEvent::MOUSE_DOWN, this, &TalScroll::pressUp);
    if (auto* down = mc->getChildByName("btnDown")) down->on(rt::MouseEvent::MOUSE_DOWN, this, &TalScroll::pressDown);
    latestYear_ = currentYear();
    yearUser = latestYear_ - adultAge_;
    display(true);
}

void TalScroll::display(bool first) {
    auto* txt = mc ? mc->child<rt::TextField>("txt") : nullptr;
    if (!txt) return;
    std::string below = yearUser + 1 > latestYear_ ? "" : std::to_string(yearUser + 1);
    // Before the first step, dashes fill the middle line. With latestYear_ 2024 and an adult age
    // of 18 the lines read 2006, ---, 2007; after one step up they read 2005, 2006, 2007.
    if (first) txt->setText(std::to_string(yearUser) + "\n---\n" + below + "\n");
    else txt->setText(std::to_string(yearUser - 1) + "\n" + std::to_string(yearUser) + "\n" + below + "\n");
}

void TalScroll::step(int dir) {
    // The first step up leaves the year alone and just moves it from the top line to the middle
    // one. A first step down does change it, from 2006 to 2007.
    if (!yearMoved && dir < 0) dir = 0;
    yearMoved = true;
    if (yearUser > INT_MIN / 2) yearUser += dir;  // no earliest year, but no overflow either
    if (yearUser > latestYear_) yearUser = latestYear_;
    display(false);
}

void TalScroll::pressUp(rt::Event&) {
    if (disposed()) return;
    mode_ = Mode::EarlierButton;
    accumulated_ = 0;
    step(-1);
}

void TalScroll::pressDown(rt::Event&) {
    if (disposed()) return;
    mode_ = Mode::LaterButton;
    accumulated_ = 0;
    step(+1);
}

void TalScroll::pressElement(rt::Event&) {
    // A press on a button has already set its mode when the same event reaches the element, so it
    // is not taken for a drag.
    if (disposed() || mode_ != Mode::Idle) return;
    mode_ = Mode::Drag;
    accumulated_ = 0;
    if (rt::Stage* st = stage()) referenceY_ = int(st->mouseY());
}

void TalScroll::release(rt::Event&) { mode_ = Mode::Idle; }

void TalScroll::frame(rt::Event&) {
    if (disposed() || mode_ == Mode::Idle) return;
    rt::Stage* st = stage();
    const int pointerY = st ? int(st->mouseY()) : referenceY_;
    // A pointer 5 above the reference adds up to 5, 10, 15, 20, 25 and steps to an earlier year on
    // the fifth frame. A button adds 3 a frame and steps on the eighth, at 24, since 21 does not
    // exceed the threshold.
    if (mode_ == Mode::Drag) accumulated_ += std::clamp(referenceY_ - pointerY, -100000, 100000);
    else if (mode_ == Mode::LaterButton) accumulated_ -= BUTTON_SPEED;
    else accumulated_ += BUTTON_SPEED;
    if (accumulated_ > STEP_THRESHOLD) {
        accumulated_ = 0;
        referenceY_ = pointerY;
        step(-1);
    } else if (accumulated_ < -STEP_THRESHOLD) {
        accumulated_ = 0;
        referenceY_ = pointerY;
        step(+1);
    }
}

void TalScroll::setAgeAdult(int age) {
    if (disposed()) return;
    adultAge_ = std::clamp(age, 0, MAX_ADULT_AGE);
    yearUser = latestYear_ - adultAge_;
    display(true);
}

void TalScroll::unregister() {
    off(rt::Event::ENTER_FRAME, this, &TalScroll::frame);
    off(rt::MouseEvent::MOUSE_DOWN, this, &TalScroll::pressElement);
    off(rt::Event::ADDED_TO_STAGE, this, &TalScroll::setUp);
    if (auto st = stage_.lock()) st->off(rt::MouseEvent::MOUSE_UP, this, &TalScroll::release);
    if (mc) {
        if (auto* up = mc->getChildByName("btnUp")) up->off(rt::MouseEvent::MOUSE_DOWN, this, &TalScroll::pressUp);
        if (auto* down = mc->getChildByName("btnDown")) down->off(rt::MouseEvent::MOUSE_DOWN, this, &TalScroll::pressDown);
    }
}

void TalScroll::dispose() {
    if (disposed()) return;
    // The button listeners are looked up through mc, so they have to go before the clip is
    // released.
    unregister();
    if (mc && mc->parent() == this) removeChild(mc.get());
    mc.reset();
    mode_ = Mode::Idle;
    TalEf::dispose();
}

}  // namespace privacy
