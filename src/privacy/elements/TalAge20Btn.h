#pragma once
// The age buttons (prefix "agebtns20"): b0..b19 on McAge20 show 19 down to 0 (18 as "18+"),
// bb clears.
#include "privacy/elements/TalAgeBtn.h"

namespace privacy {

class TalAge20Btn : public TalAgeBtn {
public:
    TalAge20Btn();
    static const rt::PropertyTable& properties();
    // The label of button n: 19 - n, with 18 written "18+".
    static std::string labelOf(int n);

private:
    bool wire() override;
    std::string shownAge() const override;
    void choose(rt::Event& e);
    void clear(rt::Event& e);
};

}  // namespace privacy
