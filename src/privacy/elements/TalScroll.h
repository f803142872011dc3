#pragma once
// The birth-year scroller (prefix "scroll"): three years on the McScroll clip, the middle
// one selected; the buttons step one year and repeat while held, a drag steps faster the
// farther the finger stays from where it was. No year later than the current one.
#include <memory>

#include "privacy/elements/TalEf.h"

namespace privacy {

class TalScroll : public TalEf {
public:
    static constexpr int STEP_THRESHOLD = 21;  // accumulated movement per step
    static constexpr int BUTTON_SPEED = 3;     // movement a frame while a button is held
    static constexpr int MAX_ADULT_AGE = 150;

    enum class Mode { Idle, Drag, EarlierButton, LaterButton };

    TalScroll();
    ~TalScroll() override;

    bool yearMoved = false;
    int yearUser = -1;
    std::shared_ptr<rt::MovieClip> mc;

    int userAge() const { return latestYear_ - yearUser; }
    void setAgeAdult(int age);
    int ageAdult() const { return adultAge_; }
    int latestYear() const { return latestYear_; }
    Mode mode() const { return mode_; }

    // The device clock's current year.
    static int currentYear();

    void dispose() override;
    static const rt::PropertyTable& properties();

private:
    void setUp(rt::Event&);
    void frame(rt::Event&);
    void pressUp(rt::Event&);
    void pressDown(rt::Event&);
    void pressElement(rt::Event&);
    void release(rt::Event&);
    void step(int dir);
    void display(bool first);
    void unregister();

    int adultAge_ = 18;
    int latestYear_ = currentYear();
    Mode mode_ = Mode::Idle;
    int referenceY_ = 0;
    int accumulated_ = 0;
    bool setUp_ = false;
    std::weak_ptr<rt::EventDispatcher> stage_;
};

}  // namespace privacy
