// The tool scenes on root frames 7 and 8, played with scripted pointer moves on the virtual
// clock: the order in which tools are offered, the three ways of using a tool (drop, stroke,
// working moves), the loop sounds, the counted steps and the next buttons, and what happens
// when a child the scenes need is missing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "game/RootScene.h"
#include "game/ToolScenes.h"
#include "game/Install.h"
#include "library/ScreenSymbols.h"
#include "library/ToolSceneSymbols.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Stage.h"

namespace {

using game::ToolScenes;
using library::ToolClips;

class ToolScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Runtime::get().reset();
        rt::NativeApplication::instance().resetForTests();
        audio = &rt::useRecordingBackend();
        game::install();
        newRoot();
    }
    // A fresh root scene on the stage, with the game's sounds made as the title makes them.
    void newRoot() {
        if (root) rt::stage().removeChild(root.get());
        root = rt::create<game::RootScene>(library::rootTimeline());
        rt::stage().addChild(root);
        root->makeGameSounds();
        ASSERT_TRUE(root->tools);
        tools = root->tools.get();
    }
    void TearDown() override {
        app::setRootSceneFactory(nullptr);
        rt::Runtime::get().reset();
        rt::useRecordingBackend();
    }

    // ---- Finding things ----------------------------------------------------------------
    rt::DisplayObject* find(const std::string& path) const {
        rt::DisplayObject* at = root.get();
        std::stringstream parts(path);
        std::string part;
        while (at && std::getline(parts, part, '.')) {
            auto* c = dynamic_cast<rt::DisplayObjectContainer*>(at);
            at = c ? c->getChildByName(part) : nullptr;
        }
        return at;
    }
    rt::MovieClip& clip(const std::string& path) const {
        auto* c = dynamic_cast<rt::MovieClip*>(find(path));
        if (!c) throw std::runtime_error("no clip " + path);
        return *c;
    }
    int frameOf(const std::string& path) const { return clip(path).currentFrame(); }
    bool enabled(const std::string& path) const {
        auto* s = dynamic_cast<rt::Sprite*>(find(path));
        return s && s->buttonMode;
    }
    static rt::Point centre(const rt::DisplayObject& d) {
        rt::Rect b = d.getBounds(&rt::stage());
        return {b.x + b.width / 2, b.y + b.height / 2};
    }

    // ---- Time and pointer ---------------------------------------------------------------
    void ms(double t) { rt::Runtime::get().advanceMs(t); }
    void tick(int n = 1) { rt::Runtime::get().stepFrames(n); }
    // Steps frame by frame until `done` holds (at most `limitMs`); false when it never did.
    bool until(const std::function<bool()>& done, double limitMs = 10000) {
        for (double t = 0; t <= limitMs; t += rt::Runtime::get().frameIntervalMs()) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    // The same in steps of one millisecond, for checks that count from the moment `done` held.
    bool untilMs(const std::function<bool()>& done, double limitMs = 10000) {
        for (double t = 0; t <= limitMs; t += 1) {
            if (done()) return true;
            ms(1);
        }
        return done();
    }
    void moveTo(rt::Point p) { rt::stage().pointerMove(p.x, p.y); }
    void press() { rt::stage().pointerDown(rt::stage().mouseX(), rt::stage().mouseY()); }
    void release() { rt::stage().pointerUp(rt::stage().mouseX(), rt::stage().mouseY()); }
    void pressAt(const std::string& path) {
        moveTo(centre(*find(path)));
        press();
        release();
    }
    // The pointer enters the object (that alone picks up an offered tool).
    void over(const std::string& path) { moveTo(centre(*find(path))); }
    // Moves the pointer so that the held tool's working spot sits on the hint's child, nudged.
    void spotOn(const std::string& hintChild, double nudge = 0) {
        auto& spot = *find("dragMc.hitMc");
        rt::Point s = centre(spot), t = centre(*find("arrowMc." + hintChild));
        rt::Point at{rt::stage().mouseX() + (t.x - s.x) + nudge, rt::stage().mouseY() + (t.y - s.y)};
        moveTo(at);
    }
    void spotOff() { moveTo({40, 740}); }
    // `n` working moves over hit1, back and forth (each one somewhere else than the last).
    void rub(int n) {
        for (int i = 0; i < n; ++i, ++rubs_) spotOn("hit1", rubs_ % 2 ? 5 : -5);
    }
    int bar() const { return frameOf("loadMc.bar"); }

    // ---- Sounds the recording back-end saw -------------------------------------------------
    int count(const std::string& kind, const std::string& name) const {
        int n = 0;
        for (const auto& e : audio->events())
            if (e.kind == kind && e.name == name) ++n;
        return n;
    }

    // ---- Scene steps ----------------------------------------------------------------------
    // Scene A up to the tube in hand for the stroke.
    void toTubeStroke() {
        root->gotoAndStop(game::RootScene::FRAME_TOOLS_A);
        ms(1700);
        over("washMc1.tool1");
        ms(1100);
    }
    void strokeTube() {
        press();
        spotOn("hh1");
        spotOn("hh2");
        spotOn("hh3");
        release();
    }
    // The pointer enters the brush button at the brush's handle, away from the doll's mouth.
    void takeBrush() { moveTo({420, 300}); }
    // The brush picked up from the close-up and worked until the bar is full.
    void brushTeeth() {
        ASSERT_TRUE(until([&] { return frameOf("arrowMc") == ToolClips::HINT_BRUSH; }));
        takeBrush();
        rub(ToolClips::BAR_END_BRUSH - 1);
    }
    // Waits for tool n of the scene to be offered, and picks it up.
    void take(const std::string& tool) {
        ASSERT_TRUE(until([&] { return enabled(tool); })) << tool;
        over(tool);
    }

    int rubs_ = 0;
    rt::RecordingBackend* audio = nullptr;
    rt::LogCapture logs;
    std::shared_ptr<game::RootScene> root;
    ToolScenes* tools = nullptr;
};

// ---- Scene A ------------------------------------------------------------------------------

TEST_F(ToolScenesTest, SceneAEntryHidesAndThenOffersTheTubeFirst) {
    root->gotoAndStop(game::RootScene::FRAME_TOOLS_A);
    for (const char* hidden : {"zMc", "loadMc", "next_btn1", "washMc1.tool1", "washMc1.tool6"})
        EXPECT_FALSE(find(hidden)->visible()) << hidden;
    EXPECT_EQ(0, tools->countNum1);

    ms(499);
    EXPECT_FALSE(find("washMc1.tool3")->visible());
    ms(1);
    EXPECT_TRUE(find("washMc1.tool3")->visible());  // the zoom brings them in
    EXPECT_EQ(1, count("play", "panel"));
    ms(1199);
    EXPECT_EQ(0, tools->countNum1);
    ms(1);
    EXPECT_EQ(1, tools->countNum1);
    EXPECT_TRUE(enabled("washMc1.tool1"));
    EXPECT_FALSE(enabled("washMc1.tool2"));
    EXPECT_EQ(2, frameOf("arrowMc"));  // the arrow over tool 1
}

TEST_F(ToolScenesTest, ToolsNotOfferedIgnorePressAndPointer) {
    root->gotoAndStop(game::RootScene::FRAME_TOOLS_A);
    ms(1700);
    for (const char* other : {"washMc1.tool2", "washMc1.tool5"}) {
        over(other);
        pressAt(other);
        EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc")) << other;
        EXPECT_TRUE(find(other)->visible()) << other;
    }
    over("washMc1.tool1");  // passing over the offered one is enough
    EXPECT_FALSE(find("washMc1.tool1")->visible());
    EXPECT_TRUE(find("zMc")->visible());
    EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc"));  // handed back after the close-up
    ms(1099);
    EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc"));
    ms(1);
    EXPECT_EQ(ToolClips::DRAG_TUBE, frameOf("dragMc"));
    EXPECT_EQ(ToolClips::HINT_STROKE_OR_START, frameOf("arrowMc"));
    EXPECT_TRUE(rt::stage().pointerHidden());
}

TEST_F(ToolScenesTest, TubeStrokePassesThePointsOnlyInOrder) {
    toTubeStroke();
    struct Step {
        const char* what;
        std::function<void()> act;
        int stage;
    };
    const std::vector<Step> steps = {
        {"a move before any press", [&] { spotOn("hh1"); }, 0},
        {"press", [&] { press(); }, 1},
        {"the second point first", [&] { spotOn("hh2"); }, 1},
        {"the third point first", [&] { spotOn("hh3"); }, 1},
        {"the first point", [&] { spotOn("hh1"); }, 2},
        {"still on the first", [&] { spotOn("hh1", 3); }, 2},
        {"skipping to the third", [&] { spotOn("hh3"); }, 2},
        {"the second point", [&] { spotOn("hh2"); }, 3},
        {"release starts over", [&] { release(); }, 0},
        {"a move after the release", [&] { spotOn("hh3"); }, 0},
        {"press again", [&] { press(); }, 1},
        {"the first point again", [&] { spotOn("hh1"); }, 2},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(s.stage, tools->starthit2) << s.what;
        EXPECT_EQ(s.stage != 0, tools->drawing2) << s.what;
        EXPECT_FALSE(rt::stage().pointerHidden()) << s.what;
    }
    EXPECT_FALSE(clip("zMc.pMc").isPlaying());
    spotOn("hh2");
    spotOn("hh3");  // the stroke is done
    EXPECT_EQ(0, tools->starthit2);
    EXPECT_FALSE(tools->drawing2);
    EXPECT_TRUE(clip("zMc.pMc").isPlaying());
    EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc"));
    EXPECT_EQ(ToolClips::HINT_NONE, frameOf("arrowMc"));

    // The paste runs out onto the bristles; 700 ms after its last frame the brush is offered.
    ASSERT_TRUE(until([&] { return frameOf("zMc.pMc") == 31; }));
    EXPECT_FALSE(clip("zMc.pMc").isPlaying());
    ms(690);
    EXPECT_EQ(ToolClips::HINT_NONE, frameOf("arrowMc"));
    ms(10);
    EXPECT_EQ(ToolClips::HINT_BRUSH, frameOf("arrowMc"));
    EXPECT_TRUE(enabled("arrowMc.btn1"));
    EXPECT_EQ(1, count("play", "Lidopen"));
    EXPECT_EQ(1, count("play", "Toothpaste"));
}

TEST_F(ToolScenesTest, BrushingFillsTheBarByWorkingMovesAndDrivesTheLoopSound) {
    toTubeStroke();
    strokeTube();
    ASSERT_TRUE(until([&] { return frameOf("arrowMc") == ToolClips::HINT_BRUSH; }));
    takeBrush();
    EXPECT_EQ(ToolClips::DRAG_BRUSH, frameOf("dragMc"));
    EXPECT_EQ(ToolClips::MODEL_BRUSHING, frameOf("washMc1.modMc"));
    EXPECT_EQ(ToolClips::PANEL_BRUSH, frameOf("loadMc"));
    EXPECT_EQ(1, bar());

    // Moves off the target neither fill the bar nor arm the loop.
    for (int i = 0; i < 5; ++i) moveTo({100.0 + i, 700});
    EXPECT_EQ(1, bar());
    EXPECT_EQ(0, tools->sndValue);

    // One working move arms the loop; the next tick that sees the pointer moved starts it.
    rub(1);
    EXPECT_EQ(2, bar());
    EXPECT_EQ(2, frameOf("washMc1.modMc.bub"));
    EXPECT_EQ(1, tools->sndValue);
    EXPECT_EQ(0, count("play", "Brushing"));
    tick();
    EXPECT_EQ(2, tools->sndValue);
    EXPECT_EQ(1, count("play", "Brushing"));
    EXPECT_TRUE(logs.contains("moving"));
    // Holding still: the next tick stops it, and the bar keeps its frame.
    tick();
    EXPECT_EQ(0, tools->sndValue);
    EXPECT_EQ(1, count("stop", "Brushing"));
    EXPECT_TRUE(logs.contains("not moving"));
    EXPECT_EQ(2, bar());
    // Working again, then leaving the target: stopped at once.
    rub(1);
    tick();
    EXPECT_EQ(2, count("play", "Brushing"));
    spotOff();
    EXPECT_EQ(0, tools->sndValue);
    EXPECT_EQ(2, count("stop", "Brushing"));
    EXPECT_EQ(3, bar());

    // 99 working moves in all fill the bar to its frame 100.
    rub(ToolClips::BAR_END_BRUSH - 4);
    EXPECT_EQ(ToolClips::BAR_END_BRUSH - 1, bar());
    EXPECT_EQ(ToolClips::DRAG_BRUSH, frameOf("dragMc"));
    rub(1);
    EXPECT_EQ(ToolClips::BAR_END_BRUSH, bar());
    EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc"));
    EXPECT_EQ(ToolClips::MODEL_CHEER, frameOf("washMc1.modMc"));
    EXPECT_EQ(0, tools->sndValue);
    EXPECT_FALSE(rt::stage().pointerHidden());
    EXPECT_EQ(0, tools->countNum2);
    ms(2000);
    EXPECT_EQ(1, tools->countNum2);  // the brushing counts
    EXPECT_EQ(ToolClips::MODEL_REST, frameOf("washMc1.modMc"));
    ms(1000);
    EXPECT_TRUE(enabled("washMc1.tool2"));
}

TEST_F(ToolScenesTest, RinseToolsStayInHandOffTargetAndDropOnIt) {
    toTubeStroke();
    strokeTube();
    brushTeeth();
    take("washMc1.tool2");
    EXPECT_EQ(ToolClips::DRAG_RINSE1, frameOf("dragMc"));
    EXPECT_EQ(ToolClips::HINT_DROP, frameOf("arrowMc"));
    spotOff();
    press();
    release();
    EXPECT_EQ(ToolClips::DRAG_RINSE1, frameOf("dragMc"));  // let go off the target: still held
    spotOn("hit1");  // over the target: dropped without a release
    EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc"));
    EXPECT_EQ(ToolClips::MODEL_RINSE1, frameOf("washMc1.modMc"));
    // The rinse plays out; its last frame cheers, and the step counts 2000 ms later.
    ASSERT_TRUE(until([&] { return frameOf("washMc1.modMc") == ToolClips::MODEL_CHEER; }));
    EXPECT_EQ(2, count("play", "mixer1"));
    EXPECT_EQ(1, count("play", "Waterspit"));
    ms(1990);
    EXPECT_EQ(1, tools->countNum2);
    ms(10);
    EXPECT_EQ(2, tools->countNum2);
}

TEST_F(ToolScenesTest, SceneAWalkShowsTheNextButton1000MsAfterTheFourthStep) {
    toTubeStroke();
    strokeTube();
    brushTeeth();
    // The tools in the order they are offered, with how each is used and whether it counts.
    struct Use {
        int tool;
        int dragFrame;
        int hint;
        bool drop;
        int countedAfter;
    };
    const std::vector<Use> uses = {
        {2, ToolClips::DRAG_RINSE1, ToolClips::HINT_DROP, true, 2},
        {3, ToolClips::DRAG_RINSE2, ToolClips::HINT_DROP, true, 3},
        {4, ToolClips::DRAG_CREAM, ToolClips::HINT_WORK, false, 3},
        {5, ToolClips::DRAG_SPONGE, ToolClips::HINT_WORK, false, 3},
        {6, ToolClips::DRAG_FACE_TOWEL, ToolClips::HINT_WORK, false, 4},
    };
    int bub = 0;
    for (const auto& u : uses) {
        std::string tool = ToolClips::toolNameA(u.tool);
        take("washMc1." + tool);
        EXPECT_EQ(u.tool, tools->countNum1) << tool;
        EXPECT_EQ(u.dragFrame, frameOf("dragMc")) << tool;
        EXPECT_EQ(u.hint, frameOf("arrowMc")) << tool;
        if (u.drop) {
            spotOn("hit1");
        } else {
            EXPECT_EQ(ToolClips::MODEL_FACE, frameOf("washMc1.modMc")) << tool;
            EXPECT_EQ(ToolClips::PANEL_RUB, frameOf("loadMc")) << tool;
            if (u.tool == 4) bub = frameOf("washMc1.modMc.bub");
            rub(ToolClips::BAR_END - 2);
            EXPECT_EQ(ToolClips::BAR_END - 1, bar()) << tool;
            // The cream clip keeps its frame across tools 4 to 6: one frame a working move.
            EXPECT_EQ(bub + (u.tool - 4) * (ToolClips::BAR_END - 1) + ToolClips::BAR_END - 2, frameOf("washMc1.modMc.bub"))
                << tool;
            rub(1);
            EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc")) << tool;
        }
        if (u.countedAfter == ToolScenes::COUNTED_STEPS) {
            ASSERT_TRUE(untilMs([&] { return tools->countNum2 == u.countedAfter; })) << tool;
        } else {
            ASSERT_TRUE(until([&] { return enabled("washMc1." + ToolClips::toolNameA(u.tool + 1)); })) << tool;
            EXPECT_EQ(u.countedAfter, tools->countNum2) << tool;
        }
    }
    EXPECT_EQ(3, count("play", "cream"));

    EXPECT_FALSE(find("next_btn1")->visible());
    pressAt("next_btn1");  // hidden: takes no press
    EXPECT_EQ(game::RootScene::FRAME_TOOLS_A, root->currentFrame());
    ms(999);
    EXPECT_FALSE(find("next_btn1")->visible());
    EXPECT_FALSE(logs.contains("Finish.."));
    ms(1);
    EXPECT_TRUE(find("next_btn1")->visible());
    EXPECT_TRUE(logs.contains("Finish.."));

    auto& st = rt::stage();
    EXPECT_TRUE(st.hasOn(rt::MouseEvent::MOUSE_DOWN, tools, &ToolScenes::downFun1));
    pressAt("next_btn1");
    EXPECT_EQ(game::RootScene::FRAME_TOOLS_B, root->currentFrame());
    EXPECT_FALSE(st.hasOn(rt::MouseEvent::MOUSE_DOWN, tools, &ToolScenes::downFun1));
    EXPECT_FALSE(st.hasOn(rt::MouseEvent::MOUSE_OVER, tools, &ToolScenes::downFun1c));
    EXPECT_FALSE(st.hasOn(rt::MouseEvent::MOUSE_MOVE, tools, &ToolScenes::upFun1c));
    EXPECT_FALSE(st.hasOn(rt::MouseEvent::MOUSE_UP, tools, &ToolScenes::upFun1));
    EXPECT_FALSE(st.hasOn(rt::Event::ENTER_FRAME, tools, &ToolScenes::checkMovement1));
}

// ---- Scene B ------------------------------------------------------------------------------

class SceneBTest : public ToolScenesTest {
protected:
    void start() {
        root->gotoAndStop(game::RootScene::FRAME_TOOLS_B);
        ASSERT_TRUE(until([&] { return enabled("arrowMc.btn1"); }));
        over("arrowMc.btn1");  // the start button also answers the pointer passing over it
    }
    int hair(int n) const { return frameOf("washMc2.modMc.hMc" + std::to_string(n)); }
    // A shampoo dropped on the hair, then its lather worked in.
    void shampooAndLather(const std::string& tool) {
        take(tool);
        spotOn("hit1");
        ASSERT_TRUE(until([&] { return frameOf("dragMc") == ToolClips::DRAG_LATHER; }));
        rub(ToolClips::BAR_END - 1);
    }
};

TEST_F(SceneBTest, StartButtonLetsTheHairDownAndOffersTheShampoo) {
    root->gotoAndStop(game::RootScene::FRAME_TOOLS_B);
    EXPECT_TRUE(clip("flashMc").isPlaying());
    EXPECT_EQ(2, frameOf("flashMc"));
    EXPECT_FALSE(find("washMc2.tool_7")->visible());
    ms(1699);
    EXPECT_NE(ToolClips::HINT_STROKE_OR_START, frameOf("arrowMc"));
    ms(1);
    EXPECT_EQ(ToolClips::HINT_STROKE_OR_START, frameOf("arrowMc"));
    EXPECT_EQ(nullptr, find("arrowMc.hh1"));  // scene A's stroke points are not shown here
    over("arrowMc.btn1");
    EXPECT_EQ(2, hair(1));
    EXPECT_EQ(2, hair(2));
    EXPECT_EQ(ToolClips::HINT_NONE, frameOf("arrowMc"));
    ms(699);
    EXPECT_EQ(0, tools->countNum1);
    ms(1);
    EXPECT_TRUE(enabled("washMc2.tool_1"));
    EXPECT_EQ(2, frameOf("arrowMc"));
}

TEST_F(SceneBTest, ShampooDropsOnTheHairAndHandsOverTheLather) {
    start();
    take("washMc2.tool_1");
    EXPECT_EQ(ToolClips::DRAG_SHAMPOO1, frameOf("dragMc"));
    spotOff();
    press();
    release();
    EXPECT_EQ(ToolClips::DRAG_SHAMPOO1, frameOf("dragMc"));
    spotOn("hit1");
    EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc"));
    EXPECT_TRUE(clip("washMc2.modMc.hMc1.shampoo").isPlaying());
    ASSERT_TRUE(until([&] { return frameOf("dragMc") == ToolClips::DRAG_LATHER; }));
    EXPECT_EQ(30, frameOf("washMc2.modMc.hMc1.shampoo"));
    EXPECT_FALSE(clip("washMc2.modMc.hMc1.shampoo").isPlaying());
    EXPECT_EQ(ToolClips::HINT_WORK, frameOf("arrowMc"));
    EXPECT_EQ(ToolClips::PANEL_RUB, frameOf("loadMc"));
    EXPECT_EQ(1, count("play", "Shampoo"));
    // Off the target the lather does nothing; on it the lather and the bar step together.
    spotOff();
    EXPECT_EQ(1, bar());
    rub(10);
    EXPECT_EQ(11, bar());
    EXPECT_EQ(40, frameOf("washMc2.modMc.hMc1.shampoo"));
    rub(ToolClips::BAR_END - 11);
    EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc"));
    EXPECT_EQ(0, tools->countNum2);  // lathering does not count
    ms(999);
    EXPECT_FALSE(enabled("washMc2.tool_2"));
    ms(1);
    EXPECT_TRUE(enabled("washMc2.tool_2"));
}

TEST_F(SceneBTest, ShowerLoopPlaysWhileHeldAndStopsWhenPutAway) {
    start();
    shampooAndLather("washMc2.tool_1");
    take("washMc2.tool_2");
    EXPECT_EQ(ToolClips::DRAG_SHOWER, frameOf("dragMc"));
    EXPECT_EQ(ToolClips::PANEL_WATER, frameOf("loadMc"));
    EXPECT_EQ(1, count("play", "Shower"));
    tick(5);  // held still: the shower goes on
    EXPECT_EQ(0, count("stop", "Shower"));
    rub(ToolClips::BAR_END - 1);
    EXPECT_EQ(1, count("stop", "Shower"));
    EXPECT_EQ(3, hair(1));
    EXPECT_EQ(3, hair(2));
    EXPECT_EQ(ToolClips::MODEL_CHEER, frameOf("washMc2.modMc"));
    ms(2000);
    EXPECT_EQ(1, tools->countNum2);
}

TEST_F(SceneBTest, WalkThroughTheSevenToolsToTheNextButtonAndOnPressOfItsLabel) {
    start();
    shampooAndLather("washMc2.tool_1");
    struct Rub {
        int tool;
        int dragFrame;
        const char* loop;  // the loop sound armed by working moves, or none
        int hairAfter;
        int countedAfter;
    };
    const std::vector<Rub> rubs = {
        {2, ToolClips::DRAG_SHOWER, nullptr, 3, 1},
        {3, ToolClips::DRAG_TOWEL, "Towel", 3, 1},
        {4, ToolClips::DRAG_DRYER, nullptr, 4, 2},
    };
    for (const auto& r : rubs) {
        std::string tool = "washMc2." + ToolClips::toolNameB(r.tool);
        take(tool);
        EXPECT_EQ(r.dragFrame, frameOf("dragMc")) << tool;
        rub(1);
        if (r.loop) {
            EXPECT_EQ(1, tools->sndValue1) << tool;
            tick();
            EXPECT_EQ(2, tools->sndValue1) << tool;
            EXPECT_EQ(1, count("play", r.loop)) << tool;
            spotOff();
            EXPECT_EQ(0, tools->sndValue1) << tool;
        }
        if (r.dragFrame == ToolClips::DRAG_DRYER) {
            EXPECT_EQ(2, frameOf("washMc2.modMc.hMc1.ex_hair"));  // blown about
            spotOff();
            EXPECT_EQ(1, frameOf("washMc2.modMc.hMc1.ex_hair"));
        }
        rub(ToolClips::BAR_END - 2);
        EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc")) << tool;
        EXPECT_EQ(r.hairAfter, hair(1)) << tool;
        ASSERT_TRUE(until([&] { return tools->countNum2 == r.countedAfter && enabled("washMc2." + ToolClips::toolNameB(r.tool + 1)); }))
            << tool;
    }
    // The second shampoo rests at its first frame on the dried hair, then plays and lathers.
    EXPECT_EQ(1, frameOf("washMc2.modMc.hMc1.shampoo"));
    shampooAndLather("washMc2.tool_5");
    take("washMc2.tool_6");
    rub(ToolClips::BAR_END - 1);
    EXPECT_EQ(5, hair(1));
    EXPECT_EQ(5, hair(2));
    ASSERT_TRUE(until([&] { return enabled("washMc2.tool_7"); }));
    EXPECT_EQ(3, tools->countNum2);
    take("washMc2.tool_7");
    rub(1);
    EXPECT_EQ(2, frameOf("dragMc.mm"));  // the mist is on over the hair
    spotOff();
    EXPECT_EQ(1, frameOf("dragMc.mm"));
    rub(ToolClips::BAR_END - 2);
    EXPECT_EQ(ToolClips::DRAG_REST, frameOf("dragMc"));
    ASSERT_TRUE(untilMs([&] { return tools->countNum2 == ToolScenes::COUNTED_STEPS; }));
    ms(999);
    EXPECT_FALSE(find("next_btn2")->visible());
    ms(1);
    ASSERT_TRUE(find("next_btn2")->visible());

    // A press on the button's label, not on the button itself, leaves the scene.
    auto* label = find("next_btn2.lbl");
    ASSERT_NE(nullptr, label);
    moveTo(centre(*label));
    ASSERT_NE(find("next_btn2"), rt::stage().pointerTargetAt(rt::stage().mouseX(), rt::stage().mouseY()));
    press();
    release();
    EXPECT_FALSE(rt::stage().hasOn(rt::MouseEvent::MOUSE_DOWN, tools, &ToolScenes::downFun2));
    EXPECT_TRUE(until([&] { return root->currentFrame() == game::RootScene::FRAME_FACE_CARE; }));
}

// ---- Missing children -----------------------------------------------------------------------

TEST_F(ToolScenesTest, AMissingChildLogsAndEndsThatHandler) {
    struct Case {
        const char* what;
        int frame;
        const char* removed;  // a child of the root, or a path
        std::function<void()> act;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"the hint before the first offer", game::RootScene::FRAME_TOOLS_A, "arrowMc",
         [this] { ms(1700); }, "[ToolScenes] pla_Fun2: no child \"arrowMc\""},
        {"the close-up when the tube is taken", game::RootScene::FRAME_TOOLS_A, "zMc",
         [this] {
             ms(1700);
             over("washMc1.tool1");
         },
         "no child \"zMc\""},
        {"the tool clip on a move", game::RootScene::FRAME_TOOLS_A, "dragMc",
         [this] { moveTo({300, 300}); }, "[ToolScenes] upFun1c: no child \"dragMc\""},
        {"the progress panel at the first offer", game::RootScene::FRAME_TOOLS_B, "loadMc",
         [this] {
             ms(1700);
             over("arrowMc.btn1");
             ms(700);
         },
         "[ToolScenes] pla1_Fun2: no child \"loadMc\""},
        {"the hair when the start button is pressed", game::RootScene::FRAME_TOOLS_B, "washMc2.modMc.hMc1",
         [this] {
             ms(1700);
             over("arrowMc.btn1");
         },
         "no child \"hMc1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newRoot();
        logs.clear();
        root->gotoAndStop(c.frame);
        auto* gone = find(c.removed);
        ASSERT_NE(nullptr, gone);
        gone->parent()->removeChild(gone);
        c.act();
        tick();
        EXPECT_TRUE(logs.contains(c.logged));
    }
}

TEST(ToolSymbols, FrameCountsTheScenesRelyOn) {
    rt::Runtime::get().reset();
    library::registerToolSymbols();
    struct Frames {
        const char* symbol;
        int frames;
    };
    for (const auto& f : std::vector<Frames>{{"ToolHint", 15},
                                             {"ToolProgress", 4},
                                             {"ToolBar50", 50},
                                             {"ToolBar100", 100},
                                             {"dragMc_1171", 20},
                                             {"Tween9_1_1124", 6},
                                             {"Tween9_1191", 2},
                                             {"Tween1copy6_1153", 31},
                                             {"Tween1copy3_1134", 60},
                                             {"Tween1copy4_1135", 60},
                                             {"df2_1197", 180},
                                             {"Group2_1167", 150}}) {
        auto mc = rt::ClassRegistry::createAs<rt::MovieClip>(f.symbol);
        ASSERT_TRUE(mc) << f.symbol;
        EXPECT_EQ(f.frames, mc->totalFrames()) << f.symbol;
    }
    auto drag = rt::ClassRegistry::createAs<rt::MovieClip>("dragMc_1171");
    for (int frame : {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 20}) {
        drag->gotoAndStop(frame);
        EXPECT_NE(nullptr, drag->getChildByName("hitMc")) << frame;
    }
    drag->gotoAndStop(ToolClips::DRAG_SPRAY);
    EXPECT_NE(nullptr, drag->getChildByName("mm"));
    rt::Runtime::get().reset();
}

}  // namespace
