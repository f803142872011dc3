#include "game/ToolScenes.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/RootScene.h"
#include "game/GameSounds.h"
#include "game/LabelClips.h"
#include "library/ToolSceneSymbols.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Tween.h"

namespace game {

namespace {

using C = library::ToolClips;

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

// The timings of both scenes.
constexpr double kAppearMs = 500;        // scene entry: the tools appear
constexpr double kAfterAppearMs = 1200;  // the first tool or the start button is offered
constexpr double kCountedMs = 2000;      // a counted tool done: the step counts
constexpr double kAfterCountMs = 1000;   // a step counted: the next tool, or the next button
constexpr double kBrushButtonMs = 700;   // the paste is out: the brush button is offered
constexpr double kFirstToolMs = 700;     // scene B's start button pressed: the first tool

// The root scene an object belongs to, held weakly for a later call.
std::weak_ptr<RootScene> rootOf(const rt::DisplayObject& obj) {
    auto* r = rootSceneOf(obj);
    if (!r) return {};
    return std::static_pointer_cast<RootScene>(r->shared_from_this());
}

void callRootLater(std::weak_ptr<RootScene> root, double ms, void (RootScene::*fn)()) {
    rt::setTimeout(
        [root, fn] {
            if (auto r = root.lock()) ((*r).*fn)();
        },
        ms);
}

}  // namespace

// ---- Sounds --------------------------------------------------------------------------------

void toolSound(RootScene& root, SoundFunction s) {
    if (root.sounds) ((*root.sounds).*s)();
}

void toolSound(const rt::DisplayObject& from, SoundFunction s) {
    if (auto* root = rootSceneOf(from)) toolSound(*root, s);
}

// ---- The tables --------------------------------------------------------------------------------

// A change to a clip of the scene, found by its dotted path of names from the root.
struct ToolScenes::ClipStep {
    enum Op { Next, Goto, Play, PlayFrom };
    std::string path;
    Op op;
    int frame = 0;  // Goto, PlayFrom
};

enum class ToolScenes::Use {
    Drop,    // dropped on the target hit1 (a move or a release over it)
    Stroke,  // drawn through hh1, hh2 and hh3 in order, one point a move
    Rub,     // worked over hit1 until the bar is full, one bar frame a working move
};

struct ToolScenes::Tool {
    int shelf;  // offered as tool n of the scene; 0: handed to the pointer by a step of the scene
    int frame;  // the tool clip's frame while the tool is in hand
    Use use;
    int hint;            // the hint while it is in hand
    int model = 0;       // the model's frame when it is taken (0: as it is)
    int panel = 0;       // the progress panel that flies in when it is taken (0: none)
    int handOverMs = 0;  // a tool handed over later: taken from the shelf it goes away while the
                         // close-up zooms in, and the scene's handOver gives it back this much later
    int barEnd = C::BAR_END;                // Rub: the bar is full at this frame
    SoundFunction workLoop = nullptr;        // Rub: the loop that working moves arm
    SoundFunction heldLoop = nullptr;        // the loop that plays while the tool clip shows it
    std::vector<ClipStep> eachMove = {};     // Rub: a working move
    std::vector<ClipStep> offTarget = {};    // Rub: a move off the target
    std::vector<ClipStep> done = {};         // on the target (Drop, Stroke), or the bar full (Rub)
    bool stopsLoop = false;                  // Rub: the bar full stops the tool loop
    bool counted = false;                    // Rub: the bar full makes the model cheer; the step counts later
};

struct ToolScenes::Scene {
    const char* wash;        // the scene clip (its model is modMc)
    const char* nextBtn;     // its next button
    std::string_view shelf;  // the shelf tools' names: shelf + n
    int shelfTools;
    int shelfFrame;          // the tool clip's frame when shelf tool n is picked up: n + shelfFrame
    const char* closeUp;     // hidden at entry, zooms in while the tool is handed over (or none)
    const char* flash;       // plays at entry (or none)
    int ToolScenes::*loopState;
    double nextToolMs;  // a tool done that does not count: the next is offered this much later
    void (ToolScenes::*appear)();
    void (ToolScenes::*afterAppear)();
    void (ToolScenes::*offer)();
    void (ToolScenes::*handOver)();
    void (ToolScenes::*counted)();
    void (ToolScenes::*finish)();
    void (ToolScenes::*button)();  // btn1 of the hint pressed (or the pointer entering it)
    void (RootScene::*leave)();
    void (ToolScenes::*over)(rt::MouseEvent&);
    void (ToolScenes::*down)(rt::MouseEvent&);
    void (ToolScenes::*move)(rt::MouseEvent&);
    void (ToolScenes::*up)(rt::MouseEvent&);
    void (ToolScenes::*tick)(rt::Event&);
    std::vector<Tool> tools;
};

// Scene A: the tube, the brush, two rinses and three tools worked over the face. Counted: the
// brush, both rinses and tool 6.
const ToolScenes::Scene& ToolScenes::sceneA() {
    static const Scene scene = [] {
        using Op = ClipStep::Op;
        const std::string modMc = "washMc1.modMc", bub = modMc + ".bub";
        // Tools 4 to 6, worked over the face: the cream clip keeps its frame across the three.
        auto faceTool = [&](int n, int frame, SoundFunction heldLoop, bool counted) {
            return Tool{.shelf = n, .frame = frame, .use = Use::Rub, .hint = C::HINT_WORK, .model = C::MODEL_FACE,
                        .panel = C::PANEL_RUB, .heldLoop = heldLoop, .eachMove = {{bub, Op::Next}}, .counted = counted};
        };
        // A rinse: dropped on the mouth, the model plays its rinse animation, whose end (rinseDone)
        // makes her cheer and counts the step.
        auto rinse = [&](int n, int frame, int modelFrame) {
            return Tool{.shelf = n, .frame = frame, .use = Use::Drop, .hint = C::HINT_DROP,
                        .done = {{modMc, Op::Goto, modelFrame}}};
        };
        return Scene{
            .wash = "washMc1", .nextBtn = "next_btn1", .shelf = C::TOOL_A, .shelfTools = C::TOOLS_A,
            .shelfFrame = C::DRAG_SHELF_A, .closeUp = "zMc", .flash = nullptr, .loopState = &ToolScenes::sndValue,
            .nextToolMs = 1200, .appear = &ToolScenes::pla_Fun1, .afterAppear = &ToolScenes::pla_Fun2,
            .offer = &ToolScenes::pla_Fun2, .handOver = &ToolScenes::pla_Fun3, .counted = &ToolScenes::pla_Fun5,
            .finish = &ToolScenes::pla_Fun6, .button = &ToolScenes::brushButton, .leave = &RootScene::leaveToolSceneA,
            .over = &ToolScenes::downFun1c, .down = &ToolScenes::downFun1, .move = &ToolScenes::upFun1c,
            .up = &ToolScenes::upFun1, .tick = &ToolScenes::checkMovement1,
            .tools = {
                // The tube: goes away while the close-up of the brush comes, then draws the paste.
                {.shelf = 1, .frame = C::DRAG_TUBE, .use = Use::Stroke, .hint = C::HINT_STROKE_OR_START,
                 .handOverMs = 1100, .done = {{"zMc.pMc", Op::PlayFrom, C::PASTE_PLAY_FROM}}},
                // The brush, taken from the brush button once the paste is on it.
                {.shelf = 0, .frame = C::DRAG_BRUSH, .use = Use::Rub, .hint = C::HINT_DROP, .model = C::MODEL_BRUSHING,
                 .panel = C::PANEL_BRUSH, .barEnd = C::BAR_END_BRUSH, .workLoop = &Sounds::BrushingSound,
                 .eachMove = {{bub, Op::Next}}, .stopsLoop = true, .counted = true},
                rinse(2, C::DRAG_RINSE1, C::MODEL_RINSE1),
                rinse(3, C::DRAG_RINSE2, C::MODEL_RINSE2),
                faceTool(4, C::DRAG_CREAM, nullptr, false),
                faceTool(5, C::DRAG_SPONGE, &Sounds::showerSound, false),
                faceTool(6, C::DRAG_FACE_TOWEL, nullptr, true),
            }};
    }();
    return scene;
}

// Scene B: shampoo, shower, towel, dryer, a second shampoo, comb and spray, each shampoo followed
// by the lathering hand. Counted: the shower, the dryer, the comb and the spray.
const ToolScenes::Scene& ToolScenes::sceneB() {
    static const Scene scene = [] {
        using Op = ClipStep::Op;
        const std::string modMc = "washMc2.modMc", front = modMc + ".hMc1", back = modMc + ".hMc2";
        const std::string shampoo = front + ".shampoo", exHair = front + ".ex_hair", mist = "dragMc.mm";
        const std::vector<ClipStep> nextHair = {{front, Op::Next}, {back, Op::Next}};
        const std::vector<ClipStep> styleBoth = {{front + ".h1", Op::Next}, {back + ".h1", Op::Next}};
        // The shampoos: dropped on the hair, the shampoo clip plays; at its frame 30 the
        // lathering hand comes (pla1_Fun4).
        auto bottle = [&](int n, int frame) {
            return Tool{.shelf = n, .frame = frame, .use = Use::Drop, .hint = C::HINT_DROP, .done = {{shampoo, Op::Play}}};
        };
        constexpr int W = C::PANEL_WATER;
        return Scene{
            .wash = "washMc2", .nextBtn = "next_btn2", .shelf = C::TOOL_B, .shelfTools = C::TOOLS_B,
            .shelfFrame = C::DRAG_SHELF_B, .closeUp = nullptr, .flash = "flashMc", .loopState = &ToolScenes::sndValue1,
            .nextToolMs = 1000, .appear = &ToolScenes::pla1_Fun1, .afterAppear = &ToolScenes::pla1_Fun3,
            .offer = &ToolScenes::pla1_Fun2, .handOver = nullptr, .counted = &ToolScenes::pla1_Fun5,
            .finish = &ToolScenes::pla1_Fun6, .button = &ToolScenes::startButton, .leave = &RootScene::leaveToolSceneB,
            .over = &ToolScenes::downFun2c, .down = &ToolScenes::downFun2, .move = &ToolScenes::upFun2c,
            .up = &ToolScenes::upFun2, .tick = &ToolScenes::checkMovement2,
            .tools = {
                bottle(1, C::DRAG_SHAMPOO1),
                // The lathering hand, given by the shampoo clip.
                {.shelf = 0, .frame = C::DRAG_LATHER, .use = Use::Rub, .hint = C::HINT_WORK, .panel = C::PANEL_RUB,
                 .eachMove = {{shampoo, Op::Next}}, .stopsLoop = true},
                {.shelf = 2, .frame = C::DRAG_SHOWER, .use = Use::Rub, .hint = C::HINT_WORK, .panel = W,
                 .heldLoop = &Sounds::showerSound, .eachMove = {{shampoo, Op::Next}, {front + ".h1", Op::Next}},
                 .done = nextHair, .stopsLoop = true, .counted = true},
                {.shelf = 3, .frame = C::DRAG_TOWEL, .use = Use::Rub, .hint = C::HINT_WORK, .panel = W,
                 .workLoop = &Sounds::TowelSound, .eachMove = {{shampoo, Op::Next}}, .stopsLoop = true},
                // The dryer's loop plays while it is held, and ends when it is put away.
                {.shelf = 4, .frame = C::DRAG_DRYER, .use = Use::Rub, .hint = C::HINT_WORK, .panel = W,
                 .heldLoop = &Sounds::dryerSound,
                 .eachMove = {styleBoth[0], styleBoth[1], {exHair, Op::Goto, C::EX_HAIR_BLOWN}},
                 .offTarget = {{exHair, Op::Goto, C::EX_HAIR_STILL}}, .done = nextHair, .counted = true},
                bottle(5, C::DRAG_SHAMPOO2),
                {.shelf = 6, .frame = C::DRAG_COMB, .use = Use::Rub, .hint = C::HINT_WORK, .panel = W,
                 .workLoop = &Sounds::CombSound, .eachMove = styleBoth, .done = nextHair, .stopsLoop = true,
                 .counted = true},
                {.shelf = 7, .frame = C::DRAG_SPRAY, .use = Use::Rub, .hint = C::HINT_WORK, .panel = W,
                 .workLoop = &Sounds::SpraySound, .eachMove = {{mist, Op::Goto, C::MIST_ON}},
                 .offTarget = {{mist, Op::Goto, C::MIST_OFF}}, .stopsLoop = true, .counted = true},
            }};
    }();
    return scene;
}

// ---- The clips' frame actions ------------------------------------------------------------------

namespace {

void addSound(rt::TimelineDef& def, int frame, SoundFunction s) {
    library::addFrameAction(def, frame, [s](rt::MovieClip& mc) { toolSound(mc, s); });
}

// The end of a rinse animation: the model cheers, and the rinse counts 2000 ms later.
void rinseDone(rt::MovieClip& rinse) {
    auto root = rootOf(rinse);  // found before the model takes this clip away
    if (auto* model = dynamic_cast<rt::MovieClip*>(rinse.parent())) model->gotoAndStop(C::MODEL_CHEER);
    callRootLater(root, kCountedMs, &RootScene::pla_Fun5);
}

}  // namespace

void ToolScenes::wireClips(const library::ToolClipTimelines& clips) {
    // The paste: the cap, the squeeze, and at its end the brush button a little later.
    addSound(*clips.paste, C::PASTE_LID, &Sounds::LidopenSound);
    addSound(*clips.paste, C::PASTE_SQUEEZE, &Sounds::ToothpasteSound);
    library::addFrameAction(*clips.paste, C::PASTE_END,
                            [](rt::MovieClip& mc) { callRootLater(rootOf(mc), kBrushButtonMs, &RootScene::pla_Fun4); });
    // The rinses: two swishes, the spit, the end.
    for (auto [rinse, secondSwish] : {std::pair{clips.rinse1, C::RINSE1_SWISH2}, std::pair{clips.rinse2, C::RINSE2_SWISH2}}) {
        addSound(*rinse, C::RINSE_SWISH, &Sounds::mixer1Sound);
        addSound(*rinse, secondSwish, &Sounds::mixer1Sound);
        addSound(*rinse, C::RINSE_SPIT, &Sounds::WaterspitSound);
        library::addFrameAction(*rinse, C::RINSE_END, rinseDone);
    }
    // The shampoo: the drop lands; the pour done, the lathering hand comes at once.
    addSound(*clips.shampoo, C::SHAMPOO_POUR, &Sounds::ShampooSound);
    library::addFrameAction(*clips.shampoo, C::SHAMPOO_POURED, [](rt::MovieClip& mc) {
        if (auto* r = rootSceneOf(mc)) r->pla1_Fun4();
    });
    for (int frame : C::CREAM_DABS) addSound(*clips.cream, frame, &Sounds::creamSound);
    for (const auto& model : {clips.modelA, clips.modelB}) {
        addSound(*model, C::MODEL_CHEER, &Sounds::applauseSound);
        addSound(*model, C::MODEL_CHEER, &Sounds::WowSound);
    }
    // The tool clip: put away it stops the tool loop; the tools with a loop of their own play it
    // from their frame.
    addSound(*clips.drag, C::DRAG_REST, &Sounds::stopToolLoop);
    for (const Scene* s : {&sceneA(), &sceneB()})
        for (const Tool& t : s->tools)
            if (t.heldLoop) addSound(*clips.drag, t.frame, t.heldLoop);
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
    listen(sceneA(), false);
    listen(sceneB(), false);
    auto& st = stage();
    if (auto* held = st.dragged()) held->stopDrag();
    st.showPointer();
    sndValue = sndValue1 = 0;
    sound(&Sounds::stopToolLoop);
}

void ToolScenes::sound(SoundFunction s) { toolSound(root_, s); }

rt::Stage& ToolScenes::stage() const {
    if (auto* s = root_.stage()) return *s;
    return rt::stage();
}

// ---- Clips -----------------------------------------------------------------------------------

rt::MovieClip& ToolScenes::clipAt(std::string_view path) const {
    const rt::MovieClip* at = &root_;
    rt::MovieClip* clip = nullptr;
    while (!path.empty()) {
        size_t dot = path.find('.');
        clip = &need(*at, path.substr(0, dot));
        at = clip;
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    if (!clip) throw std::logic_error("empty clip path");
    return *clip;
}

void ToolScenes::run(const std::vector<ClipStep>& steps) {
    for (const auto& step : steps) {
        auto& clip = clipAt(step.path);
        switch (step.op) {
            case ClipStep::Next: clip.nextFrame(); break;
            case ClipStep::Goto: clip.gotoAndStop(step.frame); break;
            case ClipStep::Play: clip.play(); break;
            case ClipStep::PlayFrom: clip.gotoAndPlay(step.frame); break;
        }
    }
}

rt::MovieClip& ToolScenes::drag() const { return need(root_, "dragMc"); }
rt::MovieClip& ToolScenes::hint() const { return need(root_, "arrowMc"); }
rt::MovieClip& ToolScenes::panel() const { return need(root_, "loadMc"); }
rt::MovieClip& ToolScenes::model(const Scene& s) const { return need(need(root_, s.wash), "modMc"); }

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
    d.gotoAndStop(C::DRAG_REST);  // its rest frame also stops the tool loop
    d.setX(PARK_X);
    stage().showPointer();
}

// ---- The engine --------------------------------------------------------------------------------

// Entering a scene: panel and next button hidden, counts back to 0, tools hidden; the tools
// appear a little later, and the stage listeners are added.
void ToolScenes::setUp(const Scene& s) {
    inScene_ = true;
    root_.stop();
    if (s.closeUp) need<rt::DisplayObject>(root_, s.closeUp).setVisible(false);
    if (s.flash) need(root_, s.flash).gotoAndPlay(C::FLASH_PLAY_FROM);
    this->*s.loopState = 0;
    need<rt::DisplayObject>(root_, "loadMc").setVisible(false);
    need<rt::DisplayObject>(root_, s.nextBtn).setVisible(false);
    countNum1 = 0;
    countNum2 = 0;
    starthit2 = 0;
    drawing2 = false;
    auto& wash = need(root_, s.wash);
    for (i1 = 1; i1 <= s.shelfTools; ++i1) need(wash, C::toolName(s.shelf, i1)).setVisible(false);
    later(kAppearMs, s.appear);
    listen(s, true);
}

// The stage listeners of one scene: added with the movement check's samples reset, or removed.
void ToolScenes::listen(const Scene& s, bool add) {
    auto& st = stage();
    if (add) {
        st.on(rt::MouseEvent::MOUSE_OVER, this, s.over);
        st.on(rt::MouseEvent::MOUSE_DOWN, this, s.down);
        st.on(rt::MouseEvent::MOUSE_MOVE, this, s.move);
        st.on(rt::MouseEvent::MOUSE_UP, this, s.up);
        switcher = 0;
        posXa = posXb = st.mouseX();
        posYa = posYb = st.mouseY();
        st.on(rt::Event::ENTER_FRAME, this, s.tick);
    } else {
        st.off(rt::MouseEvent::MOUSE_OVER, this, s.over);
        st.off(rt::MouseEvent::MOUSE_DOWN, this, s.down);
        st.off(rt::MouseEvent::MOUSE_MOVE, this, s.move);
        st.off(rt::MouseEvent::MOUSE_UP, this, s.up);
        st.off(rt::Event::ENTER_FRAME, this, s.tick);
    }
}

// The tools appear together; the first offer comes a little later.
void ToolScenes::toolsAppear(const Scene& s) {
    sound(&Sounds::panelSound);
    auto& wash = need(root_, s.wash);
    for (i1 = 1; i1 <= s.shelfTools; ++i1) zoomIn(need(wash, C::toolName(s.shelf, i1)));
    later(kAfterAppearMs, s.afterAppear);
}

// The next shelf tool is offered with its hint.
void ToolScenes::offerNextTool(const Scene& s) {
    ++countNum1;
    enable(need(need(root_, s.wash), C::toolName(s.shelf, countNum1)));
    showHint(C::HINT_NONE + countNum1);
    panel().gotoAndStop(C::PANEL_NONE);
}

// The hint's button btn1 is offered.
void ToolScenes::offerButton(int hintFrame) {
    showHint(hintFrame);
    enable(need(hint(), "btn1"));
}

void ToolScenes::countStep(const Scene& s) {
    ++countNum2;
    if (countNum2 >= COUNTED_STEPS) {
        later(kAfterCountMs, s.finish);
    } else {
        model(s).gotoAndStop(C::MODEL_REST);
        later(kAfterCountMs, s.offer);
    }
}

void ToolScenes::finish(const Scene& s) {
    rt::log("Finish..");
    need<rt::DisplayObject>(root_, s.nextBtn).setVisible(true);
}

// A press: the next button leaves the scene; an offered tool or button is picked up; with the
// stroke tool in hand, the stroke starts.
void ToolScenes::press(const Scene& s, rt::MouseEvent& e) {
    auto* target = targetOf(e);
    if (nextButtonPressed(target, s.nextBtn)) {
        sound(&Sounds::clickSound);
        leaveScene();  // nothing of the scene answers while the root moves on
        (root_.*s.leave)();
        return;
    }
    if (pickUp(s, target)) return;
    for (const Tool& t : s.tools) {
        if (t.use == Use::Stroke && starthit2 != 4 && drag().currentFrame() == t.frame) {
            drawing2 = true;
            starthit2 = 1;
        }
    }
}

// A press or the pointer entering an offered shelf tool, or the hint's button, picks it up.
bool ToolScenes::pickUp(const Scene& s, rt::DisplayObject* target) {
    if (!enabled(target)) return false;
    auto* btn1 = hint().getChildByName("btn1");
    if (btn1 && target == btn1) {
        disable(static_cast<rt::Sprite&>(*target));  // enabled() found it a sprite
        sound(&Sounds::clickSound);
        (this->*s.button)();
        return true;
    }
    auto& wash = need(root_, s.wash);
    int n = toolNumber(target, wash, s.shelf, s.shelfTools);
    if (!n) return false;
    const Tool* t = nullptr;
    for (const Tool& candidate : s.tools)
        if (candidate.shelf == n) t = &candidate;
    if (!t) throw std::logic_error("no tool " + std::to_string(n) + " in the table of " + s.wash);
    auto& tool = need(wash, C::toolName(s.shelf, n));
    sound(&Sounds::clickSound);
    dragFun();
    drag().gotoAndStop(n + s.shelfFrame);
    disable(tool);
    tool.setVisible(false);
    showHint(C::HINT_NONE);
    if (t->handOverMs) {
        dropFun();
        zoomIn(need<rt::DisplayObject>(root_, s.closeUp));
        later(t->handOverMs, s.handOver);
    } else {
        take(s, *t, false);
    }
    return true;
}

// A tool is taken: the model and the hint change, the tool clip comes to the pointer (unless it
// is there already), and its panel flies in.
void ToolScenes::take(const Scene& s, const Tool& t, bool toPointer) {
    if (t.model) model(s).gotoAndStop(t.model);
    showHint(t.hint);
    if (toPointer) {
        dragFun();
        drag().gotoAndStop(t.frame);
    }
    if (t.panel) {
        sound(&Sounds::panelSound);
        panelIn(t.panel);
    }
}

const ToolScenes::Tool* ToolScenes::toolOn(const Scene& s, int dragFrame) {
    for (const Tool& t : s.tools)
        if (t.frame == dragFrame) return &t;
    return nullptr;
}

const ToolScenes::Tool& ToolScenes::handed(const Scene& s, int dragFrame) {
    if (auto* t = toolOn(s, dragFrame)) return *t;
    throw std::logic_error(std::string("no tool on frame ") + std::to_string(dragFrame) + " in the table of " + s.wash);
}

const ToolScenes::Tool* ToolScenes::held(const Scene& s) const { return toolOn(s, drag().currentFrame()); }

void ToolScenes::move(const Scene& s) {
    const Tool* t = held(s);
    if (!t) return;
    switch (t->use) {
        case Use::Drop: drop(*t); break;
        case Use::Stroke: stroke(*t); break;
        case Use::Rub: rub(s, *t); break;
    }
}

void ToolScenes::release(const Scene& s) {
    const Tool* t = held(s);
    if (!t) return;
    if (t->use == Use::Stroke) {
        starthit2 = 0;
        drawing2 = false;
    } else if (t->use == Use::Drop) {
        drop(*t);
    }
}

void ToolScenes::drop(const Tool& t) {
    if (!onTarget("hit1")) return;
    sound(&Sounds::clickSound);
    run(t.done);
    dropFun();
    showHint(C::HINT_NONE);
}

// The stroke through hh1, hh2 and hh3: at most one point a move, in order.
void ToolScenes::stroke(const Tool& t) {
    if (starthit2 == 4) return;
    stage().showPointer();
    if (starthit2 == 1) {
        if (drawing2 && onTarget("hh1")) starthit2 = 2;
    } else if (starthit2 == 2) {
        if (drawing2 && onTarget("hh2")) starthit2 = 3;
    } else if (starthit2 == 3) {
        if (onTarget("hh3")) {
            sound(&Sounds::clickSound);
            run(t.done);
            showHint(C::HINT_NONE);
            dropFun();
            starthit2 = 0;
            drawing2 = false;
        }
    }
}

void ToolScenes::rub(const Scene& s, const Tool& t) {
    int& loop = this->*s.loopState;
    if (!onTarget("hit1")) {
        if (t.workLoop) {
            loop = 0;
            sound(&Sounds::stopToolLoop);
        }
        run(t.offTarget);
        return;
    }
    auto& bar = need(panel(), "bar");
    if (bar.currentFrame() >= t.barEnd) return;
    run(t.eachMove);
    if (t.workLoop && loop == 0) loop = 1;
    bar.nextFrame();
    if (bar.currentFrame() < t.barEnd) return;

    if (t.stopsLoop) {
        loop = 0;
        sound(&Sounds::stopToolLoop);
    }
    sound(&Sounds::panelSound);
    panelOut();
    run(t.done);
    if (t.counted) model(s).gotoAndStop(C::MODEL_CHEER);
    dropFun();
    showHint(C::HINT_NONE);
    if (t.counted) later(kCountedMs, s.counted);
    else later(s.nextToolMs, s.offer);
}

// The loop sound: each tick compares the pointer with the last tick's. Still, a playing loop
// stops; moved, an armed loop starts.
void ToolScenes::checkMovement(const Scene& s) {
    int& loop = this->*s.loopState;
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
        if (loop == 2) {
            loop = 0;
            sound(&Sounds::stopToolLoop);
        }
    } else {
        rt::log("moving", rt::LogLevel::EveryFrame);
        if (loop == 1) {
            loop = 2;
            if (const Tool* t = held(s); t && t->workLoop) sound(t->workLoop);
        }
    }
}

// ---- The scenes' own steps -----------------------------------------------------------------------

// Scene A's brush button: the close-up goes, the brush comes to the pointer.
void ToolScenes::brushButton() {
    const Scene& s = sceneA();
    zoomOut(need<rt::DisplayObject>(root_, s.closeUp));
    take(s, handed(s, C::DRAG_BRUSH), true);
}

// Scene B's start button: the hair comes down, and the first tool is offered a little later.
void ToolScenes::startButton() {
    auto& mod = model(sceneB());
    need(mod, "hMc1").gotoAndStop(C::HAIR_DOWN);
    need(mod, "hMc2").gotoAndStop(C::HAIR_DOWN);
    showHint(C::HINT_NONE);
    later(kFirstToolMs, &ToolScenes::pla1_Fun2);
}

// ---- Entry points ------------------------------------------------------------------------------

void ToolScenes::toolSceneASetUp() {
    guard("toolSceneASetUp", [&] { setUp(sceneA()); });
}
void ToolScenes::toolSceneBSetUp() {
    guard("toolSceneBSetUp", [&] { setUp(sceneB()); });
}

void ToolScenes::pla_Fun1() {
    guard("pla_Fun1", [&] { toolsAppear(sceneA()); });
}
void ToolScenes::pla_Fun2() {
    guard("pla_Fun2", [&] { offerNextTool(sceneA()); });
}
void ToolScenes::pla_Fun3() {
    guard("pla_Fun3", [&] { take(sceneA(), handed(sceneA(), C::DRAG_TUBE), true); });
}
void ToolScenes::pla_Fun4() {
    guard("pla_Fun4", [&] { offerButton(C::HINT_BRUSH); });
}
void ToolScenes::pla_Fun5() {
    guard("pla_Fun5", [&] { countStep(sceneA()); });
}
void ToolScenes::pla_Fun6() {
    guard("pla_Fun6", [&] { finish(sceneA()); });
}
void ToolScenes::downFun1(rt::MouseEvent& e) {
    guard("downFun1", [&] { press(sceneA(), e); });
}
void ToolScenes::downFun1c(rt::MouseEvent& e) {
    guard("downFun1c", [&] { pickUp(sceneA(), targetOf(e)); });
}
void ToolScenes::upFun1c(rt::MouseEvent&) {
    guard("upFun1c", [&] { move(sceneA()); });
}
void ToolScenes::upFun1(rt::MouseEvent&) {
    guard("upFun1", [&] { release(sceneA()); });
}
void ToolScenes::checkMovement1(rt::Event&) {
    guard("checkMovement1", [&] { checkMovement(sceneA()); });
}

void ToolScenes::pla1_Fun1() {
    guard("pla1_Fun1", [&] { toolsAppear(sceneB()); });
}
void ToolScenes::pla1_Fun2() {
    guard("pla1_Fun2", [&] { offerNextTool(sceneB()); });
}
void ToolScenes::pla1_Fun3() {
    guard("pla1_Fun3", [&] { offerButton(C::HINT_STROKE_OR_START); });
}
void ToolScenes::pla1_Fun4() {
    guard("pla1_Fun4", [&] { take(sceneB(), handed(sceneB(), C::DRAG_LATHER), true); });
}
void ToolScenes::pla1_Fun5() {
    guard("pla1_Fun5", [&] { countStep(sceneB()); });
}
void ToolScenes::pla1_Fun6() {
    guard("pla1_Fun6", [&] { finish(sceneB()); });
}
void ToolScenes::downFun2(rt::MouseEvent& e) {
    guard("downFun2", [&] { press(sceneB(), e); });
}
void ToolScenes::downFun2c(rt::MouseEvent& e) {
    guard("downFun2c", [&] { pickUp(sceneB(), targetOf(e)); });
}
void ToolScenes::upFun2c(rt::MouseEvent&) {
    guard("upFun2c", [&] { move(sceneB()); });
}
void ToolScenes::upFun2(rt::MouseEvent&) {
    guard("upFun2", [&] { release(sceneB()); });
}
void ToolScenes::checkMovement2(rt::Event&) {
    guard("checkMovement2", [&] { checkMovement(sceneB()); });
}

}  // namespace game
