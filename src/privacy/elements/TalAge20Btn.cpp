/*
 * Fills the buttons with ages and turns a press into the entered text by reading the pressed
 * button's own label. The base class calls wire during set-up; from then on choose and clear
 * change entered_ and call update.
 */
#include "privacy/elements/TalAge20Btn.h"

#include <string>

#include "runtime/TextField.h"

namespace privacy {

const rt::PropertyTable& TalAge20Btn::properties() {
    return rt::PropertyTable::define<TalAge20Btn>("TalAge20Btn", TalEf::properties(), fillTable<TalAge20Btn>);
}

TalAge20Btn::TalAge20Btn() : TalAgeBtn("McAge20") { properties(); }

std::string TalAge20Btn::labelOf(int n) {
    // Button 0 shows 19, button 1 shows "18+" and button 19 shows 0.
    int age = 19 - n;
    return age == 18 ? "18+" : std::to_string(age);
}

bool TalAge20Btn::wire() {
    // A missing button is skipped and the others are still wired.
    for (int n = 19; n >= 0; --n)
        if (auto* b = labelled("b" + std::to_string(n), labelOf(n)))
            b->on(rt::MouseEvent::MOUSE_DOWN, this, &TalAge20Btn::choose);
    if (auto* bb = labelled("bb", "\u2190")) bb->on(rt::MouseEvent::MOUSE_DOWN, this, &TalAge20Btn::clear);
    return true;
}

std::string TalAge20Btn::shownAge() const { return entered_ == "18" ? "18+" : entered_; }

void TalAge20Btn::choose(rt::Event& e) {
    if (disposed()) return;
    auto* b = e.currentTargetAs<rt::DisplayObjectContainer>();
    auto* txt = b ? b->child<rt::TextField>("txt") : nullptr;
    if (!txt) return;
    // Two characters cut "18+" to "18", which reads as a number; shownAge puts the plus back.
    entered_ = txt->text().substr(0, 2);
    update();
}

void TalAge20Btn::clear(rt::Event&) {
    if (disposed() || entered_.empty()) return;
    entered_.clear();
    update();
}

}  // namespace privacy
