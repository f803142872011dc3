#include "game/ToolScenes.h"

#include <exception>
#include <stdexcept>

#include "game/RootScene.h"
#include "game/GameSounds.h"
#include "game/LabelClips.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Tween.h"

namespace game {

namespace {

constexpr const char* kLog = "[ToolScenes] ";

// A named child that a handler needs and does not find.
struct MissingChild : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string nameOf(const rt::DisplayObject& obj) { return obj.name.empty() ? std::string("(unnamed)") : obj.name; }

template <class T = rt::MovieClip>
T& need(const rt::DisplayObjectContainer& parent, std::string_view name) {
    auto* c = dynamic_cast<T*>(parent.getChildByName(name));
    if (!c) throw MissingChild("no child \"" + std::string(name) + "\" in " + nameOf(parent));
    return *c;
}

// Every zoom and fly effect: 0.7 s with the strong (fifth-power) ease-out.
constexpr double kEffectSeconds = 0.7;
constexpr int kFlyFromTop = 2;

void effect(rt::DisplayObject& target, rt::TransitionType type, rt::TransitionDirection dir) {
    rt::Transition t;
    t.type = type;
    t.direction = dir;
    t.seconds = kEffectSeconds;
    t.ease = rt::Eases::strongOut;
    t.startPoint = kFlyFromTop;
    rt::startTransition(target.self(), t);
}
void zoomIn(rt::DisplayObject& t) { effect(t, rt::TransitionType::Zoom, rt::TransitionDirection::In); }
void zoomOut(rt::DisplayObject& t) { effect(t, rt::TransitionType::Zoom, rt::TransitionDirection::Out); }

// An offered tool (or button) takes presses as one piece: it is in button mode and its children
// take no pointer events of their own.
void enable(rt::Sprite& c) {
    c.buttonMode = true;
    c.mouseChildren = false;
}
void disable(rt::Sprite& c) { c.buttonMode = false; }
bool enabled(const rt::DisplayObject* d) {
    auto* s = dynamic_cast<const rt::Sprite*>(d);
    return s && s->buttonMode;
}

// The number n when `obj` is the child "<prefix>n" (1 <= n <= count) of `scene`, else 0.
int toolNumber(const rt::DisplayObject* obj, const rt::DisplayObject& scene, std::string_view prefix, int count) {
    if (!obj || obj->parent() != &scene) return 0;
    const std::string& n = obj->name;
    if (n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0) return 0;
    int v = 0;
    for (size_t i = prefix.size(); i < n.size(); ++i) {
        if (n[i] < '0' || n[i] > '9') return 0;
        v = v * 10 + (n[i] - '0');
        if (v > count) return 0;
    }
    return v >= 1 ? v : 0;
}

rt::DisplayObject* targetOf(const rt::MouseEvent& e) { return dynamic_cast<rt::DisplayObject*>(e.target); }

// The sound component of the root, when there is one, gets `play`.
template <class F>
void withSounds(RootScene& root, F&& play) {
    if (root.sounds) play(*root.sounds);
}

}  // namespace

// ---- Sounds --------------------------------------------------------------------------------

void toolSound(RootScene& root, ToolSound s) {
    withSounds(root, [s](Sounds& sounds) {
        switch (s) {
            case ToolSound::click: sounds.clickSound(); break;
            case ToolSound::panel: sounds.panelSound(); break;
            case ToolSound::cream: sounds.creamSound(); break;
            case ToolSound::mixer1: sounds.mixer1Sound(); break;
            case ToolSound::Waterspit: sounds.WaterspitSound(); break;
            case ToolSound::Lidopen: sounds.LidopenSound(); break;
            case ToolSound::Toothpaste: sounds.ToothpasteSound(); break;
            case ToolSound::Shampoo: sounds.ShampooSound(); break;
            case ToolSound::applause: sounds.applauseSound(); break;
            case ToolSound::Wow: sounds.WowSound(); break;
            case ToolSound::Brushing: sounds.BrushingSound(); break;
            case ToolSound::Towel: sounds.TowelSound(); break;
            case ToolSound::Comb: sounds.CombSound(); break;
            case ToolSound::Spray: sounds.SpraySound(); break;
            case ToolSound::shower: sounds.showerSound(); break;
            case ToolSound::dryer: sounds.dryerSound(); break;
            case ToolSound::stopLoop: sounds.stopToolLoop(); break;
        }
    });
}

void toolSound(const rt::DisplayObject& from, ToolSound s) {
    if (auto* root = rootSceneOf(from)) toolSound(*root, s);
}

// ---- Plumbing ------------------------------------------------------------------------------

ToolScenes::ToolScenes(RootScene& root) : root_(root) {}
ToolScenes::~ToolScenes() = default;

template <class F>
void ToolScenes::guard(const char* handler, F&& body) {
    try {
        body();
    } catch (const MissingChild& e) {
        rt::log(std::string(kLog) + handler + ": " + e.what());
    } catch (const std::exception& e) {
        rt::log(std::string(kLog) + handler + " ended: " + e.what());
    }
}

void ToolScenes::later(double ms, void (ToolScenes::*step)()) {
    std::weak_ptr<ToolScenes> self = std::static_pointer_cast<ToolScenes>(shared_from_this());
    rt::setTimeout(
        [self, step, visit = visit_] {
            if (auto s = self.lock(); s && s->visit_ == visit) ((*s).*step)();
        },
        ms);
}

void ToolScenes::leaveScene() {
    if (!inScene_) return;
    inScene_ = false;
    ++visit_;
    listen(kSceneA, false);
    listen(kSceneB, false);
    auto& st = stage();
    if (auto* held = st.dragged()) held->stopDrag();
    st.showPointer();
    sndValue = sndValue1 = 0;
    sound(ToolSound::stopLoop);
}

void ToolScenes::sound(ToolSound s) { toolSound(root_, s); }

rt::Stage& ToolScenes::stage() const {
    if (auto* s = root_.stage()) return *s;
    return rt::stage();
}

rt::MovieClip& ToolScenes::drag() const { return need(root_, "dragMc"); }
rt::MovieClip& ToolScenes::hint() const { return need(root_, "arrowMc"); }
rt::MovieClip& ToolScenes::panel() const { return need(root_, "loadMc"); }
rt::MovieClip& ToolScenes::model(std::string_view scene) const { return need(need(root_, scene), "modMc"); }

void ToolScenes::showHint(int frame) { hint().gotoAndStop(frame); }

void ToolScenes::panelIn(int frame) {
    auto& p = panel();
    p.gotoAndStop(frame);
    effect(p, rt::TransitionType::Fly, rt::TransitionDirection::In);
}

void ToolScenes::panelOut() { effect(panel(), rt::TransitionType::Fly, rt::TransitionDirection::Out); }

bool ToolScenes::onTarget(std::string_view target) const {
    auto& spot = need<rt::DisplayObject>(drag(), "hitMc");
    return spot.hitTestObject(need<rt::DisplayObject>(hint(), target));
}

bool ToolScenes::nextButtonPressed(rt::DisplayObject* target, std::string_view button) const {
    auto* btn = root_.getChildByName(button);
    if (!btn || !btn->visible()) return false;
    // The button itself, or any part of it (its label clip and the label's text).
    for (rt::DisplayObject* d = target; d; d = d->parent())
        if (d == btn) return true;
    return false;
}

void ToolScenes::dragFun() {
    auto& d = drag();
    auto& st = stage();
    d.startDrag(true);
    rt::Point at{st.mouseX(), st.mouseY()};
    if (auto* p = d.parent()) {
        if (auto local = p->globalToLocal(at)) at = *local;
        else at = {d.x(), d.y()};  // a collapsed parent: the tool stays where it is
    }
    d.setPosition(at.x, at.y);
    st.hidePointer();
}

void ToolScenes::dropFun() {
    auto& d = drag();
    d.stopDrag();
    d.gotoAndStop(DRAG_REST);  // its rest frame also stops the tool loop
    d.setX(PARK_X);
    stage().showPointer();
}

// ==== Scene A ===============================================================================

void ToolScenes::toolSceneASetUp() {
    guard("toolSceneASetUp", [&] {
        inScene_ = true;
        root_.stop();
        need<rt::DisplayObject>(root_, "zMc").setVisible(false);
        sndValue = 0;
        resetScene(kSceneA);
        later(500, &ToolScenes::pla_Fun1);
        listen(kSceneA, true);
    });
}

// The stage listeners of one scene: added with the movement check's samples reset, or removed.
void ToolScenes::listen(const SceneListeners& h, bool add) {
    auto& st = stage();
    if (add) {
        st.on(rt::MouseEvent::MOUSE_OVER, this, h.over);
        st.on(rt::MouseEvent::MOUSE_DOWN, this, h.down);
        st.on(rt::MouseEvent::MOUSE_MOVE, this, h.move);
        st.on(rt::MouseEvent::MOUSE_UP, this, h.up);
        switcher = 0;
        posXa = posXb = st.mouseX();
        posYa = posYb = st.mouseY();
        st.on(rt::Event::ENTER_FRAME, this, h.tick);
    } else {
        st.off(rt::MouseEvent::MOUSE_OVER, this, h.over);
        st.off(rt::MouseEvent::MOUSE_DOWN, this, h.down);
        st.off(rt::MouseEvent::MOUSE_MOVE, this, h.move);
        st.off(rt::MouseEvent::MOUSE_UP, this, h.up);
        st.off(rt::Event::ENTER_FRAME, this, h.tick);
    }
}

void ToolScenes::resetScene(const SceneListeners& s) {
    need<rt::DisplayObject>(root_, "loadMc").setVisible(false);
    need<rt::DisplayObject>(root_, s.nextBtn).setVisible(false);
    countNum1 = 0;
    countNum2 = 0;
    starthit2 = 0;
    drawing2 = false;
    auto& wash = need(root_, s.wash);
    for (i1 = 1; i1 <= s.tools; ++i1) need(wash, s.toolName(i1)).setVisible(false);
}

void ToolScenes::toolsAppear(const SceneListeners& s, void (ToolScenes::*then)()) {
    sound(ToolSound::panel);
    auto& wash = need(root_, s.wash);
    for (i1 = 1; i1 <= s.tools; ++i1) zoomIn(need(wash, s.toolName(i1)));
    later(1200, then);
}

void ToolScenes::offerNextTool(const SceneListeners& s) {
    ++countNum1;
    enable(need(need(root_, s.wash), s.toolName(countNum1)));
    showHint(countNum1 + 1);
    panel().gotoAndStop(PANEL_NONE);
}

void ToolScenes::pla_Fun1() {
    guard("pla_Fun1", [&] {
        toolsAppear(kSceneA, &ToolScenes::pla_Fun2);
    });
}

void ToolScenes::pla_Fun2() {
    guard("pla_Fun2", [&] {
        offerNextTool(kSceneA);
    });
}

void ToolScenes::pla_Fun3() {
    guard("pla_Fun3", [&] {
        showHint(HINT_STROKE_OR_START);
        dragFun();
        drag().gotoAndStop(DRAG_TUBE);
    });
}

void ToolScenes::pla_Fun4() {
    guard("pla_Fun4", [&] {
        showHint(HINT_BRUSH);
        enable(need(hint(), "btn1"));
    });
}

void ToolScenes::pla_Fun5() {
    guard("pla_Fun5", [&] {
        ++countNum2;
        if (countNum2 >= COUNTED_STEPS) {
            later(1000, &ToolScenes::pla_Fun6);
        } else {
            model("washMc1").gotoAndStop(MODEL_REST);
            later(1000, &ToolScenes::pla_Fun2);
        }
    });
}

void ToolScenes::pla_Fun6() {
    guard("pla_Fun6", [&] {
        rt::log("Finish..");
        need<rt::DisplayObject>(root_, "next_btn1").setVisible(true);
    });
}

// A press or the pointer entering an offered tool, or the brush button, picks it up.
bool ToolScenes::pickUpA(rt::DisplayObject* target) {
    if (!enabled(target)) return false;
    auto* btn1 = hint().getChildByName("btn1");
    if (btn1 && target == btn1) {
        disable(static_cast<rt::Sprite&>(*target));  // enabled() found it a sprite
        sound(ToolSound::click);
        zoomOut(need<rt::DisplayObject>(root_, "zMc"));
        model("washMc1").gotoAndStop(MODEL_BRUSHING);
        showHint(HINT_DROP);
        dragFun();
        drag().gotoAndStop(DRAG_BRUSH);
        sound(ToolSound::panel);
        panelIn(PANEL_BRUSH);
        return true;
    }
    auto& wash = need(root_, "washMc1");
    int n = toolNumber(target, wash, "tool", TOOLS_A);
    if (!n) return false;
    auto& tool = need(wash, toolNameA(n));
    sound(ToolSound::click);
    dragFun();
    drag().gotoAndStop(n + 1);
    disable(tool);
    tool.setVisible(false);
    showHint(HINT_NONE);
    switch (n) {
        case 1:  // the tube: the close-up of the brush comes, then the tube is handed back for the stroke
            dropFun();
            zoomIn(need<rt::DisplayObject>(root_, "zMc"));
            later(1100, &ToolScenes::pla_Fun3);
            break;
        case 2:
        case 3:
            showHint(HINT_DROP);
            break;
        default:
            model("washMc1").gotoAndStop(MODEL_FACE);
            showHint(HINT_WORK);
            sound(ToolSound::panel);
            panelIn(PANEL_RUB);
            break;
    }
    return true;
}

void ToolScenes::downFun1(rt::MouseEvent& e) {
    guard("downFun1", [&] {
        auto* target = targetOf(e);
        if (nextButtonPressed(target, "next_btn1")) {
            sound(ToolSound::click);
            leaveScene();  // nothing of the scene answers while the root moves on
            root_.leaveToolSceneA();
            return;
        }
        if (pickUpA(target)) return;
        if (drag().currentFrame() == DRAG_TUBE && starthit2 != 4) {
            drawing2 = true;
            starthit2 = 1;
        }
    });
}

void ToolScenes::downFun1c(rt::MouseEvent& e) {
    guard("downFun1c", [&] { pickUpA(targetOf(e)); });
}

void ToolScenes::upFun1c(rt::MouseEvent&) {
    guard("upFun1c", [&] {
        int f = drag().currentFrame();
        switch (f) {
            case DRAG_TUBE: strokeMove(); break;
            case DRAG_RINSE1:
            case DRAG_RINSE2: dropA(f); break;
            case DRAG_BRUSH:
            case DRAG_CREAM:
            case DRAG_SPONGE:
            case DRAG_FACE_TOWEL: rubA(f); break;
            default: break;
        }
    });
}

void ToolScenes::upFun1(rt::MouseEvent&) {
    guard("upFun1", [&] {
        int f = drag().currentFrame();
        if (f == DRAG_TUBE) {
            starthit2 = 0;
            drawing2 = false;
        } else if (f == DRAG_RINSE1 || f == DRAG_RINSE2) {
            dropA(f);
        }
    });
}

// The tube drawn through hh1, hh2 and hh3: at most one point a move, in order.
void ToolScenes::strokeMove() {
    if (starthit2 == 4) return;
    stage().showPointer();
    if (starthit2 == 1) {
        if (drawing2 && onTarget("hh1")) starthit2 = 2;
    } else if (starthit2 == 2) {
        if (drawing2 && onTarget("hh2")) starthit2 = 3;
    } else if (starthit2 == 3) {
        if (onTarget("hh3")) {
            sound(ToolSound::click);
            need(need(root_, "zMc"), "pMc").gotoAndPlay(2);
            showHint(HINT_NONE);
            dropFun();
            starthit2 = 0;
            drawing2 = false;
        }
    }
}

void ToolScenes::dropA(int f) {
    if (!onTarget("hit1")) return;
    sound(ToolSound::click);
    model("washMc1").gotoAndStop(f == DRAG_RINSE1 ? MODEL_RINSE1 : MODEL_RINSE2);
    dropFun();
    showHint(HINT_NONE);
}

void ToolScenes::rubA(int f) {
    bool brush = f == DRAG_BRUSH;
    if (!onTarget("hit1")) {
        if (brush) {
            sndValue = 0;
            sound(ToolSound::stopLoop);
        }
        return;
    }
    int end = brush ? BAR_END_BRUSH : BAR_END;
    auto& bar = need(panel(), "bar");
    if (bar.currentFrame() >= end) return;
    auto& mod = model("washMc1");
    need(mod, "bub").nextFrame();
    if (brush && sndValue == 0) sndValue = 1;
    bar.nextFrame();
    if (bar.currentFrame() < end) return;
    if (brush) {
        sndValue = 0;
        sound(ToolSound::stopLoop);
    }
    sound(ToolSound::panel);
    panelOut();
    dropFun();
    showHint(HINT_NONE);
    if (brush || f == DRAG_FACE_TOWEL) {
        mod.gotoAndStop(MODEL_CHEER);
        later(2000, &ToolScenes::pla_Fun5);
    } else {
        later(1200, &ToolScenes::pla_Fun2);
    }
}

void ToolScenes::checkMovement1(rt::Event&) {
    guard("checkMovement1", [&] {
        auto& st = stage();
        if (switcher == 0) {
            posXa = st.mouseX();
            posYa = st.mouseY();
            switcher = 1;
        } else {
            posXb = st.mouseX();
            posYb = st.mouseY();
            switcher = 0;
        }
        if (posXa == posXb && posYa == posYb) {
            rt::log("not moving", rt::LogLevel::EveryFrame);
            if (sndValue == 2) {
                sndValue = 0;
                sound(ToolSound::stopLoop);
            }
        } else {
            rt::log("moving", rt::LogLevel::EveryFrame);
            if (sndValue == 1) {
                sndValue = 2;
                if (drag().currentFrame() == DRAG_BRUSH) sound(ToolSound::Brushing);
            }
        }
    });
}

// ==== Scene B ===============================================================================

namespace {
rt::MovieClip& hair(rt::MovieClip& model, int n) { return need(model, "hMc" + std::to_string(n)); }
}  // namespace

void ToolScenes::toolSceneBSetUp() {
    guard("toolSceneBSetUp", [&] {
        inScene_ = true;
        root_.stop();
        need(root_, "flashMc").gotoAndPlay(2);
        sndValue1 = 0;
        resetScene(kSceneB);
        later(500, &ToolScenes::pla1_Fun1);
        listen(kSceneB, true);
    });
}

void ToolScenes::pla1_Fun1() {
    guard("pla1_Fun1", [&] {
        toolsAppear(kSceneB, &ToolScenes::pla1_Fun3);
    });
}

void ToolScenes::pla1_Fun2() {
    guard("pla1_Fun2", [&] {
        offerNextTool(kSceneB);
    });
}

void ToolScenes::pla1_Fun3() {
    guard("pla1_Fun3", [&] {
        showHint(HINT_STROKE_OR_START);
        enable(need(hint(), "btn1"));
    });
}

void ToolScenes::pla1_Fun4() {
    guard("pla1_Fun4", [&] {
        dragFun();
        drag().gotoAndStop(DRAG_LATHER);
        showHint(HINT_WORK);
        sound(ToolSound::panel);
        panelIn(PANEL_RUB);
    });
}

void ToolScenes::pla1_Fun5() {
    guard("pla1_Fun5", [&] {
        ++countNum2;
        if (countNum2 >= COUNTED_STEPS) {
            later(1000, &ToolScenes::pla1_Fun6);
        } else {
            model("washMc2").gotoAndStop(MODEL_REST);
            later(1000, &ToolScenes::pla1_Fun2);
        }
    });
}

void ToolScenes::pla1_Fun6() {
    guard("pla1_Fun6", [&] {
        rt::log("Finish..");
        need<rt::DisplayObject>(root_, "next_btn2").setVisible(true);
    });
}

bool ToolScenes::pickUpB(rt::DisplayObject* target) {
    if (!enabled(target)) return false;
    auto* btn1 = hint().getChildByName("btn1");
    if (btn1 && target == btn1) {  // the start button
        disable(static_cast<rt::Sprite&>(*target));  // enabled() found it a sprite
        sound(ToolSound::click);
        auto& mod = model("washMc2");
        hair(mod, 1).gotoAndStop(2);
        hair(mod, 2).gotoAndStop(2);
        showHint(HINT_NONE);
        later(700, &ToolScenes::pla1_Fun2);
        return true;
    }
    auto& wash = need(root_, "washMc2");
    int n = toolNumber(target, wash, "tool_", TOOLS_B);
    if (!n) return false;
    auto& tool = need(wash, toolNameB(n));
    sound(ToolSound::click);
    dragFun();
    drag().gotoAndStop(n + 10);
    disable(tool);
    tool.setVisible(false);
    showHint(HINT_NONE);
    if (n == 1 || n == 5) {  // the shampoos are dropped on the hair
        showHint(HINT_DROP);
    } else {
        showHint(HINT_WORK);
        sound(ToolSound::panel);
        panelIn(PANEL_WATER);
    }
    return true;
}

void ToolScenes::downFun2(rt::MouseEvent& e) {
    guard("downFun2", [&] {
        auto* target = targetOf(e);
        if (nextButtonPressed(target, "next_btn2")) {
            sound(ToolSound::click);
            leaveScene();  // nothing of the scene answers while the root moves on
            root_.leaveToolSceneB();
            return;
        }
        pickUpB(target);
    });
}

void ToolScenes::downFun2c(rt::MouseEvent& e) {
    guard("downFun2c", [&] { pickUpB(targetOf(e)); });
}

void ToolScenes::upFun2c(rt::MouseEvent&) {
    guard("upFun2c", [&] {
        int f = drag().currentFrame();
        switch (f) {
            case DRAG_SHAMPOO1:
            case DRAG_SHAMPOO2: dropB(); break;
            case DRAG_LATHER:
            case DRAG_SHOWER:
            case DRAG_TOWEL:
            case DRAG_DRYER:
            case DRAG_COMB:
            case DRAG_SPRAY: rubB(f); break;
            default: break;
        }
    });
}

void ToolScenes::upFun2(rt::MouseEvent&) {
    guard("upFun2", [&] {
        int f = drag().currentFrame();
        if (f == DRAG_SHAMPOO1 || f == DRAG_SHAMPOO2) dropB();
    });
}

void ToolScenes::dropB() {
    if (!onTarget("hit1")) return;
    sound(ToolSound::click);
    need(hair(model("washMc2"), 1), "shampoo").play();
    dropFun();
    showHint(HINT_NONE);
}

void ToolScenes::rubB(int f) {
    auto& mod = model("washMc2");
    bool loops = f == DRAG_TOWEL || f == DRAG_COMB || f == DRAG_SPRAY;
    if (!onTarget("hit1")) {
        if (loops) {
            sndValue1 = 0;
            sound(ToolSound::stopLoop);
        }
        if (f == DRAG_SPRAY) need(drag(), "mm").gotoAndStop(1);
        if (f == DRAG_DRYER) need(hair(mod, 1), "ex_hair").gotoAndStop(1);
        return;
    }
    auto& bar = need(panel(), "bar");
    if (bar.currentFrame() >= BAR_END) return;
    switch (f) {
        case DRAG_LATHER: need(hair(mod, 1), "shampoo").nextFrame(); break;
        case DRAG_SHOWER:
            need(hair(mod, 1), "shampoo").nextFrame();
            need(hair(mod, 1), "h1").nextFrame();
            break;
        case DRAG_TOWEL: need(hair(mod, 1), "shampoo").nextFrame(); break;
        case DRAG_DRYER:
            need(hair(mod, 1), "h1").nextFrame();
            need(hair(mod, 2), "h1").nextFrame();
            need(hair(mod, 1), "ex_hair").gotoAndStop(2);
            break;
        case DRAG_COMB:
            need(hair(mod, 1), "h1").nextFrame();
            need(hair(mod, 2), "h1").nextFrame();
            break;
        case DRAG_SPRAY: need(drag(), "mm").gotoAndStop(2); break;
        default: break;
    }
    if (loops && sndValue1 == 0) sndValue1 = 1;
    bar.nextFrame();
    if (bar.currentFrame() < BAR_END) return;

    if (f != DRAG_DRYER) {
        sndValue1 = 0;
        sound(ToolSound::stopLoop);
    }
    sound(ToolSound::panel);
    panelOut();
    bool hairOn = f == DRAG_SHOWER || f == DRAG_DRYER || f == DRAG_COMB;
    if (hairOn) {
        hair(mod, 1).nextFrame();
        hair(mod, 2).nextFrame();
    }
    bool counted = hairOn || f == DRAG_SPRAY;
    if (counted) mod.gotoAndStop(MODEL_CHEER);
    dropFun();
    showHint(HINT_NONE);
    if (counted) later(2000, &ToolScenes::pla1_Fun5);
    else later(1000, &ToolScenes::pla1_Fun2);
}

void ToolScenes::checkMovement2(rt::Event&) {
    guard("checkMovement2", [&] {
        auto& st = stage();
        if (switcher == 0) {
            posXa = st.mouseX();
            posYa = st.mouseY();
            switcher = 1;
        } else {
            posXb = st.mouseX();
            posYb = st.mouseY();
            switcher = 0;
        }
        if (posXa == posXb && posYa == posYb) {
            rt::log("not moving", rt::LogLevel::EveryFrame);
            if (sndValue1 == 2) {
                sndValue1 = 0;
                sound(ToolSound::stopLoop);
            }
        } else {
            rt::log("moving", rt::LogLevel::EveryFrame);
            if (sndValue1 == 1) {
                sndValue1 = 2;
                switch (drag().currentFrame()) {
                    case DRAG_TOWEL: sound(ToolSound::Towel); break;
                    case DRAG_COMB: sound(ToolSound::Comb); break;
                    case DRAG_SPRAY: sound(ToolSound::Spray); break;
                    default: break;
                }
            }
        }
    });
}

}  // namespace game
