#pragma once
// The two-digit age keypad (prefix "agebtns9"): digits b0..b9 and backspace bb on McAge9.
#include "privacy/elements/TalAgeBtn.h"

namespace privacy {

class TalAge9Btn : public TalAgeBtn {
public:
    TalAge9Btn();
    static const rt::PropertyTable& properties();

private:
    bool wire() override;
    void digit(rt::Event& e);
    void backspace(rt::Event& e);
};

}  // namespace privacy
