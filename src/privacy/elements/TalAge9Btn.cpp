/*
 * Builds an age from keypad presses: digit appends a character, backspace takes the last one off,
 * and both end in update, which reads the text anew.
 */
#include "privacy/elements/TalAge9Btn.h"

#include <string>

namespace privacy {

const rt::PropertyTable& TalAge9Btn::properties() {
    return rt::PropertyTable::define<TalAge9Btn>("TalAge9Btn", TalEf::properties(), fillTable<TalAge9Btn>);
}

TalAge9Btn::TalAge9Btn() : TalAgeBtn("McAge9") { properties(); }

bool TalAge9Btn::wire() {
    // Goes from b9 down, so a missing b5 leaves b4 to b0 and bb without handlers, and the false
    // makes setUp skip its closing update.
    for (int n = 9; n >= 0; --n) {
        auto* b = labelled("b" + std::to_string(n), std::to_string(n));
        if (!b) return false;  // the buttons already wired stay; nothing below is done
        b->on(rt::MouseEvent::MOUSE_DOWN, this, &TalAge9Btn::digit);
    }
    if (auto* bb = labelled("bb", "\u2190")) bb->on(rt::MouseEvent::MOUSE_DOWN, this, &TalAge9Btn::backspace);
    return true;
}

void TalAge9Btn::digit(rt::Event& e) {
    if (disposed() || entered_.size() >= 2) return;
    auto* b = e.currentTargetAs<rt::DisplayObject>();
    if (!b || b->name.size() < 2) return;
    // The digit comes from the button's name, not its label: "b7" adds '7'.
    entered_ += b->name[1];
    update();
}

void TalAge9Btn::backspace(rt::Event&) {
    if (disposed() || entered_.empty()) return;
    entered_.pop_back();
    update();
}

}  // namespace privacy
