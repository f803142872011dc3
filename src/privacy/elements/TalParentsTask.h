#pragma once
// The parental task (prefix "prtask"): a sum for grown-ups on McParentsTask with six answer
// buttons. Form 1 asks a product of two digits, form 2 a missing term ("a - X = c").
#include <memory>

#include "privacy/elements/TalEf.h"

namespace privacy {

class TalParentsTask : public TalEf {
public:
    enum State { NO_ANSWER = -1, SOLVED = 1, WRONG_NEW_TASK = 2, FAILED = 3 };
    static constexpr int ANSWERS = 6;

    TalParentsTask();

    std::shared_ptr<rt::MovieClip> mc;
    int state = NO_ANSWER;
    int result = 0;     // the right answer of the task shown
    int errorK = 0;     // wrong answers so far
    int errorMax = 2;

    int form() const { return form_; }
    // 1 and 2 choose the form; any other value keeps it. A new task follows in every case.
    void setVersion(int version);
    // Shows a new task of the current form.
    void makeTask();

    void dispose() override;
    static const rt::PropertyTable& properties();

protected:
    void build() override;

private:
    void answer(rt::Event& e);
    int form_ = 1;
};

}  // namespace privacy
