#pragma once
// What the two age pickers share: an entered text of at most two digits shown in `txt_age`
// of their library clip, the age it makes (`userAge`) and whether it is one (`correctValue`
// 1 for 1 to 99). TalAge9Btn types the digits on a keypad, TalAge20Btn picks an age from
// twenty buttons.
#include <memory>
#include <string>

#include "privacy/elements/TalEf.h"

namespace privacy {

class TalAgeBtn : public TalEf {
public:
    static constexpr unsigned GREY = 0xCBCBCB;
    static constexpr unsigned RED = 0xFF0000;
    static constexpr int MAX_ADULT_AGE = 150;

    int correctValue = 0;
    int yearUser = -1;  // after set-up: the entered age
    std::shared_ptr<rt::MovieClip> mc;

    int userAge() const { return yearUser; }
    void setAgeAdult(int age);
    int ageAdult() const { return adultAge_; }
    const std::string& entered() const { return entered_; }

    void dispose() override;

protected:
    // The pickers' attributes: userAge, correctValue (read), ageAdult (write), mc.
    template <class A> static void fillTable(rt::PropertyTable& t) {
        t.whole<A>("userAge", [](const A& a) { return a.userAge(); }, nullptr);
        t.whole<A>("correctValue", [](const A& a) { return a.correctValue; }, nullptr);
        t.whole<A>("ageAdult", nullptr, [](A& a, std::int32_t v) { a.setAgeAdult(v); });
        t.clip<A>("mc", [](const A& a) { return a.mc.get(); });
    }

    explicit TalAgeBtn(const char* symbol);
    // Wires the clip's buttons (set-up, once the clip is made and added).
    // False when a button is missing and the set-up ends there.
    virtual bool wire() = 0;
    // How txt_age shows the entered text.
    virtual std::string shownAge() const { return entered_; }
    void update();
    // A button of the clip with a text field `txt` labelled `label`.
    rt::DisplayObjectContainer* labelled(const std::string& name, const std::string& label);

    std::string entered_;

private:
    void setUp(rt::Event&);
    const char* symbol_;
    int adultAge_ = 18;
    int latestYear_ = 0;
    bool setUp_ = false;
};

}  // namespace privacy
