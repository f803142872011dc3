/*
 * Sets a sum with six choices and judges each press against the stored result. build makes the
 * clip, hooks one pointer-down handler to it and calls makeTask; answer then records the outcome
 * in state, which popup data can read but not write. A wrong answer below the limit leads back to
 * makeTask, which renews the result and the button labels together.
 */
#include "privacy/elements/TalParentsTask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "library/PopupElementSymbols.h"
#include "runtime/Random.h"
#include "runtime/Registry.h"
#include "runtime/TextField.h"
#include "runtime/Value.h"

namespace privacy {

namespace {

// A whole random number from lo to hi.
int randomIn(int lo, int hi) { return lo + std::min(hi - lo, int(std::floor(rt::random() * (hi - lo + 1)))); }

rt::TextField* field(rt::MovieClip* mc, const char* name) { return mc ? mc->child<rt::TextField>(name) : nullptr; }

}  // namespace

const rt::PropertyTable& TalParentsTask::properties() {
    using P = TalParentsTask;
    return rt::PropertyTable::define<P>("TalParentsTask", TalEf::properties(), [](rt::PropertyTable& t) {
        t.whole<P>("state", [](const P& p) { return p.state; }, nullptr);
        t.whole<P>("result", [](const P& p) { return p.result; }, nullptr);
        t.whole<P>("errorK", [](const P& p) { return p.errorK; }, nullptr);
        t.whole<P>("errorMax", [](const P& p) { return p.errorMax; }, [](P& p, std::int32_t v) { p.errorMax = v; });
        t.whole<P>("version", nullptr, [](P& p, std::int32_t v) { p.setVersion(v); });
        t.clip<P>("mc", [](const P& p) { return p.mc.get(); });
    });
}

TalParentsTask::TalParentsTask() { properties(); }

void TalParentsTask::build() {
    library::definePopupElementSymbols();
    mc = rt::ClassRegistry::createAs<rt::MovieClip>(library::SYMBOL_MC_PARENTS_TASK);
    // With an empty clip in place of a missing symbol, the lookups of fields and buttons find
    // nothing and are skipped.
    if (!mc) mc = rt::create<rt::MovieClip>();
    mc->name = "mc";
    addChild(mc);
    if (auto* wrong = field(mc.get(), "txt_wrong")) wrong->setVisible(false);
    // One handler on the clip serves all the buttons, since a press on a child bubbles up to it.
    mc->on(rt::MouseEvent::MOUSE_DOWN, this, &TalParentsTask::answer);
    makeTask();
}

void TalParentsTask::makeTask() {
    // mc is null before build and after dispose.
    if (!mc) return;
    rt::TextField* task = field(mc.get(), "txt_task");
    rt::TextField* x = field(mc.get(), "txt_X");
    int lowest = 0;
    if (form_ == 2) {
        // The first term is X plus 0 to 38, so it is at most 98 and the difference is never
        // negative: X = 25 with 17 added shows "42 - X = 17".
        int unknown = randomIn(11, 60), a = unknown + randomIn(0, 38);
        result = unknown;
        if (task) task->setText(std::to_string(a) + " - " + "X" + " = " + std::to_string(a - unknown));
        if (x) x->setText("X=?");
        if (task && x) task->setY(x->y() - 70);
        // X is never below 11, so a filler below 11 would give itself away as wrong.
        lowest = 11;
    } else {
        // Both factors run from 1 to 9, so the result lies between 1 and 81.
        int a = randomIn(1, 9), b = randomIn(1, 9);
        result = a * b;
        if (task) task->setText(std::to_string(a) + " x " + std::to_string(b) + " = ");
        if (x) x->setText("");
        if (task && x) task->setY(x->y() - 35);
    }
    // An entry stays null when its button or the button's text field is missing.
    rt::TextField* shown[ANSWERS] = {};
    for (int i = ANSWERS - 1; i >= 0; --i) {
        auto* b = dynamic_cast<rt::DisplayObjectContainer*>(mc->getChildByName("b" + std::to_string(i)));
        shown[i] = b ? b->child<rt::TextField>("txt") : nullptr;
        if (!shown[i]) continue;
        // With the text field deaf to the mouse, the button itself becomes the event's target, and
        // answer needs that to find `txt` as its child.
        shown[i]->mouseEnabled = false;
        // Fillers are drawn independently and may repeat or equal the result; answer compares
        // values, so each button showing the right number counts as right.
        shown[i]->setText(std::to_string(randomIn(lowest, 99)));
    }
    // Comes after the loop, which would otherwise write a filler over the right answer.
    if (rt::TextField* right = shown[randomIn(0, ANSWERS - 1)]) right->setText(std::to_string(result));
}

void TalParentsTask::answer(rt::Event& e) {
    if (disposed()) return;
    auto keep = weak_from_this().lock();
    // The handler sits on the clip, so the pressed button is the target, not the current target. A
    // press on something without a `txt` child is ignored and costs no attempt.
    auto* pressed = e.targetAs<rt::DisplayObjectContainer>();
    auto* txt = pressed ? pressed->child<rt::TextField>("txt") : nullptr;
    if (!txt) return;
    if (rt::doubleToInt32(rt::stringToNumber(txt->text())) == result) {
        state = SOLVED;
        return;
    }
    // The count stops at the largest value, as going past it would overflow a signed integer.
    if (errorK < INT32_MAX) ++errorK;
    // With errorMax 2, the first wrong answer brings a new task and the second gives FAILED; with
    // 1 or less, the first one fails.
    if (errorK < errorMax) {
        state = WRONG_NEW_TASK;
        if (auto* wrong = field(mc.get(), "txt_wrong")) wrong->setVisible(true);
        makeTask();
    } else {
        state = FAILED;
    }
}

void TalParentsTask::setVersion(int version) {
    if (disposed()) return;
    if (version == 1 || version == 2) form_ = version;
    makeTask();
}

void TalParentsTask::dispose() {
    if (disposed()) return;
    if (mc) {
        // Others may still hold the clip, so the handler is taken off before this reference is
        // dropped.
        mc->off(rt::MouseEvent::MOUSE_DOWN, this, &TalParentsTask::answer);
        if (mc->parent() == this) removeChild(mc.get());
    }
    mc.reset();
    TalEf::dispose();
}

}  // namespace privacy
