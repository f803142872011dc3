// A whole game played in-process on the virtual clock by scripted taps and drags, the way a
// child plays it: title, intro, both tool scenes to their next buttons, face care (a lipstick
// painted stroke by stroke until its guides go, an eye look dragged on), five clothes dragged
// on in dress-up, the show screen, and the replay back to the title. Along the road it checks
// the screens visited, the outfit after every put-on, the painted areas and the doll on the
// show screen, and it leaves a screenshot of every screen in e2e-game-shots/ of the build tree.
#include <gtest/gtest.h>

#include "driver_steps.h"
#include "game_start.h"
#include "temp_dir.h"
#include "tool_scene_steps.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/Program.h"
#include "extensions/Extensions.h"
#include "gallery/GallerySymbols.h"
#include "gallery/GalleryWallpaper.h"
#include "game/FacePaint.h"
#include "game/Outfit.h"
#include "game/ItemPanel.h"
#include "game/RootScene.h"
#include "game/ToolScenes.h"
#include "game/Install.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"

namespace {

namespace fs = std::filesystem;
using game::RootScene;

// Frames for the doll's framing tween (one second) and a little more.
constexpr int kSettle = 40;

bool shown(const rt::DisplayObject* d) {
    for (; d; d = d->parent())
        if (!d->visible()) return false;
    return true;
}

rt::Point centre(const rt::DisplayObject& d) {
    const rt::Rect b = d.getBounds(&rt::stage());
    return {b.x + b.width / 2, b.y + b.height / 2};
}

// The thumbnails of a category that the panel shows now, in display order.
void collectThumbs(rt::DisplayObject* from, int category, std::vector<game::PanelClip*>& out) {
    auto* c = dynamic_cast<rt::DisplayObjectContainer*>(from);
    if (!c) return;
    for (const auto& k : c->children()) {
        auto* thumb = dynamic_cast<game::PanelClip*>(k.get());
        if (thumb && thumb->m == category && thumb->n > 0) {
            if (shown(thumb)) out.push_back(thumb);
            continue;
        }
        collectThumbs(k.get(), category, out);
    }
}

std::string num(double v) { return std::to_string(int(std::lround(v))); }

std::string drag(rt::Point from, rt::Point to, int steps) {
    return "drag " + num(from.x) + " " + num(from.y) + " " + num(to.x) + " " + num(to.y) + " " + std::to_string(steps);
}

std::string text(const std::vector<int>& list) {
    std::ostringstream s;
    for (std::size_t i = 0; i < list.size(); ++i) s << (i ? "," : "") << list[i];
    return s.str();
}

class WholeGame : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = rt::device();
        data_ = makeTempDir("tardimo-e2e-game-");
        fs::create_directories(data_);
        shots_ = fs::path(TARDIMO_BINARY).parent_path() / "e2e-game-shots";
        fs::create_directories(shots_);
        logs_.emplace();

        gallery::GalleryWallpaper::resetForTests();
        extensions::resetForTests();
        rt::LocalStore::resetAllForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        startGame(data_);
        rt::useRecordingBackend();
        root_ = std::dynamic_pointer_cast<RootScene>(rt::stage().getChildAtShared(0));
        ASSERT_TRUE(root_) << "the stage holds no root scene";
        // Every frame the root stands on, in order, without repeats.
        visited_.push_back(root_->currentFrame());
        root_->addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(), [this](rt::Event&) {
            if (root_->currentFrame() != visited_.back()) visited_.push_back(root_->currentFrame());
        });
    }

    void TearDown() override {
        root_.reset();
        app::setRootSceneFactory(nullptr);
        gallery::GalleryWallpaper::resetForTests();
        extensions::resetForTests();
        gallery::setMessageTextSource({});
        rt::Runtime::get().reset();
        rt::NativeApplication::instance().resetForTests();
        rt::LocalStore::resetAllForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        rt::setDevice(device_);
        rt::setDataRoot({});
        rt::useRecordingBackend();
        logs_.reset();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }

    // Runs driver steps; false (with the reason) when a step fails, such as a tap on a name
    // that is not shown.
    [[nodiscard]] static ::testing::AssertionResult play(const std::string& script) { return playSteps(script); }

    void step(int n = 1) { rt::Runtime::get().stepFrames(n); }

    // Steps frames until `done` holds, at most `limit` of them.
    bool waitFor(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) step();
        return done();
    }

    void shot(const std::string& file) {
        const fs::path path = shots_ / file;
        EXPECT_TRUE(app::writeScreenshot(path.string())) << path;
    }

    rt::MovieClip* clip(const char* name) const { return root_->clip(name); }

    // A press at a stage point would reach the doll (or a part of her).
    bool onDoll(rt::Point p) const {
        const rt::DisplayObject* doll = root_->personMc();
        for (const rt::DisplayObject* d = rt::stage().pointerTargetAt(p.x, p.y); d; d = d->parent())
            if (d == doll) return true;
        return false;
    }

    rt::MovieClip& layer(int category) const {
        rt::MovieClip* doll = root_->personMc();
        rt::MovieClip* l = doll ? doll->child<rt::MovieClip>("p" + std::to_string(category)) : nullptr;
        if (!l) throw std::runtime_error("the doll has no layer p" + std::to_string(category));
        return *l;
    }

    // Every layer of the doll shows what the outfit says: the item's frame, or the last frame
    // for none; tops and skirts hide under a dress.
    void expectDollWears(const std::vector<int>& outfit, const char* where) const {
        ASSERT_EQ(std::size_t(RootScene::OUTFIT_SIZE), outfit.size());
        for (int k = 1; k < RootScene::OUTFIT_SIZE; ++k) {
            rt::MovieClip& l = layer(k);
            const int item = outfit[std::size_t(k)];
            EXPECT_EQ(item ? item : l.totalFrames(), l.currentFrame()) << where << ": layer p" << k;
            const bool underDress = (k == 3 || k == 4) && outfit[2] != 0;
            EXPECT_EQ(!underDress, l.visible()) << where << ": layer p" << k;
        }
    }

    // Presses a tab of the item panel and picks a thumbnail of its category that it shows.
    game::PanelClip* openTab(int tab, int category, std::size_t pick) {
        if (auto tapped = play("tap wp_mc.wp.ctrl_mc" + std::to_string(tab) + "; wait 2"); !tapped) {
            ADD_FAILURE() << tapped.message();
            return nullptr;
        }
        std::vector<game::PanelClip*> thumbs;
        collectThumbs(clip("wp_mc"), category, thumbs);
        if (thumbs.empty()) return nullptr;
        return thumbs[std::min(pick, thumbs.size() - 1)];
    }

    // Drags a thumbnail onto the doll; the outfit must then hold it and the doll show it.
    void dressWith(int tab, int category, std::size_t pick, std::vector<int>& want, rt::Point onto) {
        game::PanelClip* thumb = openTab(tab, category, pick);
        ASSERT_NE(nullptr, thumb) << "the panel shows no thumbnail of category " << category;
        const int item = thumb->n;
        ASSERT_TRUE(play(drag(centre(*thumb), onto, 12) + "; wait 3"));
        want[std::size_t(category)] = item;
        EXPECT_EQ(text(want), text(root_->personArray)) << "after putting on item " << item << " of category " << category;
        EXPECT_EQ(item, layer(category).currentFrame()) << "category " << category;
        EXPECT_EQ(nullptr, root_->panel->aa) << "the dragged copy stayed";
    }

    // Strokes that cover an area of the painted makeup: rows half a brush apart, each drawn
    // in small steps from its middle out to a little past either edge. Every stroke starts on
    // the doll, so that no press lands on a button near her face.
    std::vector<std::string> strokesOver(const game::MaskRecord& rec) const {
        auto mc = rec.mc.lock();
        if (!mc || !rec.drawLayer) return {};
        const rt::Point a = rec.drawLayer->localToGlobal({0, 0});
        const rt::Point b = rec.drawLayer->localToGlobal({game::FacePaint::DOT_RADIUS, 0});
        const double brush = std::hypot(b.x - a.x, b.y - a.y);  // the dot's radius on the stage
        const rt::Rect r = mc->getBounds(&rt::stage());
        const double gap = brush / 2;
        const int steps = std::max(1, int(std::ceil((r.width + brush) / (brush / 3))));
        std::vector<std::string> rows;
        const double mid = r.x + r.width / 2;
        for (double y = r.y; y <= r.y + r.height + gap / 2; y += gap) {
            EXPECT_TRUE(onDoll({mid, y})) << "a stroke would start off the doll at " << mid << "," << y;
            rows.push_back(drag({mid, y}, {r.x - brush / 4, y}, steps / 2 + 1) + "; " +
                           drag({mid, y}, {r.x + r.width + brush / 4, y}, steps / 2 + 1));
        }
        return rows;
    }

    rt::DeviceInfo device_;
    fs::path data_, shots_;
    std::optional<rt::LogCapture> logs_;
    std::shared_ptr<RootScene> root_;
    std::vector<int> visited_;
};

TEST_F(WholeGame, FromTheTitleToTheShowScreenAndBackByTapsAndDrags) {
    // ---- Title -----------------------------------------------------------------------------
    ASSERT_TRUE(waitFor([&] { return root_->currentFrame() == RootScene::FRAME_TITLE && clip("play_btn"); }, 10));
    step(kSettle);  // the title arrives: until then Play takes no press
    shot("01_title.png");
    ASSERT_TRUE(play("tap play_btn"));

    // ---- Intro: the alarm rings until it is tapped, then she wakes up ----------------------
    ASSERT_EQ(RootScene::FRAME_INTRO, root_->currentFrame());
    rt::MovieClip* intro = clip("intro_mc");
    ASSERT_NE(nullptr, intro);
    ASSERT_TRUE(waitFor([&] { return intro->currentFrame() == 62; }, 150)) << "the intro stands on " << intro->currentFrame();
    step(10);
    EXPECT_EQ(62, intro->currentFrame()) << "the intro went on without the alarm being tapped";
    EXPECT_FALSE(shown(clip("next_btn")));
    shot("02_intro_alarm.png");
    ASSERT_TRUE(play("tap nz_btn"));
    ASSERT_TRUE(waitFor([&] { return intro->currentFrame() == 78; }, 60)) << "the intro stands on " << intro->currentFrame();
    step(2);
    EXPECT_TRUE(shown(clip("next_btn")));
    shot("03_intro_awake.png");
    ASSERT_TRUE(play("tap next_btn"));

    // ---- Tool scene A: toothpaste, brushing, rinses, the face tools ------------------------
    ASSERT_EQ(RootScene::FRAME_TOOLS_A, root_->currentFrame());
    ASSERT_TRUE(play(kToolSceneA));
    ASSERT_EQ(game::ToolScenes::COUNTED_STEPS, root_->tools->countNum2) << "scene A was not played to its end";
    EXPECT_TRUE(shown(clip("next_btn1")));
    shot("04_tools_a_done.png");
    ASSERT_TRUE(play("tap next_btn1"));

    // ---- Tool scene B: shampoo, shower, towel, dryer, comb, spray ----------------------------
    ASSERT_EQ(RootScene::FRAME_TOOLS_B, root_->currentFrame());
    ASSERT_TRUE(play(kToolSceneB));
    ASSERT_EQ(game::ToolScenes::COUNTED_STEPS, root_->tools->countNum2) << "scene B was not played to its end";
    EXPECT_TRUE(shown(clip("next_btn2")));
    shot("05_tools_b_done.png");
    ASSERT_TRUE(play("tap next_btn2.lbl"));  // the label answers for its button

    // ---- Face care: a painted lipstick ------------------------------------------------------
    ASSERT_EQ(RootScene::FRAME_FACE_CARE, root_->currentFrame());
    step(kSettle);
    ASSERT_NE(nullptr, root_->personMc());
    EXPECT_EQ(game::kPersonFlagFaceCare, root_->personFlag);
    std::vector<int> want = RootScene::newOutfit();
    EXPECT_EQ(text(want), text(root_->personArray));
    shot("06_face_care.png");

    game::PanelClip* lipstick = openTab(5, 15, 2);
    ASSERT_NE(nullptr, lipstick) << "the lipstick tab shows no colours";
    const int lips = lipstick->n;
    const rt::Point lipsAt = centre(*lipstick);
    ASSERT_TRUE(play("tap-at " + num(lipsAt.x) + " " + num(lipsAt.y)));
    want[15] = lips;
    EXPECT_EQ(text(want), text(root_->personArray));
    EXPECT_EQ(lips, layer(15).currentFrame());
    game::FacePaint& paint = *root_->paint;
    ASSERT_EQ(2u, paint.arrMask.size());
    ASSERT_TRUE(paint.painting());
    EXPECT_EQ(game::FacePaint::CURSOR_FOLLOWS, clip("sb_mc")->currentFrame());
    for (const auto& rec : paint.arrMask) {
        EXPECT_EQ(15, rec.m);
        auto guide = rec.mcXX.lock();
        ASSERT_TRUE(guide) << "area " << rec.n << " has no guide";
        EXPECT_TRUE(shown(guide.get())) << "the guide of area " << rec.n << " does not show";
    }
    // Strokes over both areas until both are done; a short move after a pause lets the
    // coverage check see the last strokes.
    auto done = [&] {
        return std::all_of(paint.arrMask.begin(), paint.arrMask.end(), [](const game::MaskRecord& r) { return r.percent == 1; });
    };
    for (int pass = 0; pass < 3 && !done(); ++pass) {
        for (const auto& rec : paint.arrMask) {
            if (rec.percent == 1) continue;
            const auto rows = strokesOver(rec);
            ASSERT_FALSE(rows.empty());
            std::string script;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                script += rows[i] + "; ";
                // One row over the first area: the guides and the brush show.
                if (pass == 0 && rec.n == 1 && i == 0) {
                    ASSERT_TRUE(play(script));
                    script.clear();
                    EXPECT_LT(rec.percent, 1.0) << "one row finished the area";
                    shot("07_face_painting.png");
                }
            }
            auto mc = rec.mc.lock();
            const rt::Point mid = centre(*mc);
            ASSERT_TRUE(play(script + "wait 4; " + drag(mid, {mid.x + 4, mid.y}, 2)));
        }
    }
    for (const auto& rec : paint.arrMask) {
        EXPECT_EQ(1.0, rec.percent) << "area " << rec.n << " stopped at " << rec.percent;
        auto guide = rec.mcXX.lock();
        ASSERT_TRUE(guide);
        EXPECT_FALSE(guide->visible()) << "the guide of area " << rec.n << " still shows";
        auto mc = rec.mc.lock();
        ASSERT_TRUE(mc);
        ASSERT_GT(mc->numChildren(), 0);
        EXPECT_EQ(nullptr, mc->getChildAt(0)->mask()) << "area " << rec.n << " is still masked";
    }
    EXPECT_FALSE(paint.painting()) << "the stroke listener outlived the painting";

    // ---- Face care: an eye look dragged onto her face -----------------------------------------
    rt::Point face = centre(*root_->personMc()->getChildByName("hit_mc"));
    game::PanelClip* eyes = openTab(2, 12, 4);
    ASSERT_NE(nullptr, eyes);
    EXPECT_FALSE(rt::stage().pointerHidden()) << "a tab press leaves the brush following";
    EXPECT_EQ(game::FacePaint::CURSOR_RESTS, clip("sb_mc")->currentFrame());
    const int eyeItem = eyes->n;
    ASSERT_TRUE(play(drag(centre(*eyes), face, 12) + "; wait 3"));
    want[12] = eyeItem;
    EXPECT_EQ(text(want), text(root_->personArray));
    EXPECT_EQ(nullptr, root_->panel->aa);
    expectDollWears(want, "face care");
    shot("08_face_done.png");
    ASSERT_TRUE(play("tap next_btn"));

    // ---- Dress-up: five clothes from five categories ----------------------------------------
    ASSERT_EQ(RootScene::FRAME_DRESS_UP, root_->currentFrame());
    step(kSettle);
    EXPECT_EQ(game::kPersonFlagDressUp, root_->personFlag);
    EXPECT_EQ(text(want), text(root_->personArray)) << "the makeup did not come along";
    shot("09_dress_up.png");
    const rt::Point body = centre(*root_->personMc());
    struct Put {
        int category;
        std::size_t pick;
    };
    // Hair, a short dress, boots, a necklace, a crown (tab j shows category j).
    for (const Put& p : {Put{1, 3}, Put{2, 1}, Put{5, 5}, Put{8, 1}, Put{10, 2}}) {
        SCOPED_TRACE("category " + std::to_string(p.category));
        ASSERT_NO_FATAL_FAILURE(dressWith(p.category, p.category, p.pick, want, body));
    }
    expectDollWears(want, "dress-up");
    shot("10_dressed.png");

    // ---- The show screen ---------------------------------------------------------------------
    ASSERT_TRUE(play("tap show_btn"));
    ASSERT_EQ(RootScene::FRAME_SHOW, root_->currentFrame());
    EXPECT_EQ(RootScene::LABEL_SHOW, root_->currentLabel());
    step(kSettle);
    ASSERT_NE(nullptr, root_->personMc());
    EXPECT_TRUE(shown(root_->personMc()));
    EXPECT_EQ(text(want), text(root_->personArray));
    expectDollWears(want, "show screen");
    shot("11_show.png");

    // ---- Replay: back to the title with a new outfit -------------------------------------------
    ASSERT_TRUE(play("tap replay_btn; wait 3"));
    EXPECT_EQ(RootScene::FRAME_TITLE, root_->currentFrame());
    EXPECT_EQ(text(RootScene::newOutfit()), text(root_->personArray));

    EXPECT_EQ((std::vector<int>{1, 2, 3, 7, 8, 4, 5, 6, 2}), visited_);
    // Nothing on the road went wrong: no handler or set-up ended early, no screen logged a
    // fault (a press on the load button while painting would log that nothing is saved).
    for (const std::string& line : logs_->lines()) {
        EXPECT_EQ(std::string::npos, line.find(" ended")) << line;
        for (const char* part : {"[RootScene]", "[ToolScenes]", "[ShowScreen]"})
            EXPECT_NE(0u, line.rfind(part, 0)) << line;
    }
}

}  // namespace

namespace {

// A child tapping on where the forward buttons stand, faster than the screens arrive: each
// tap lands on a screen that is still arriving and is not taken; once the screen has
// arrived, the same tap goes on.
TEST_F(WholeGame, RapidTapsOnTheForwardButtonsNeverSkipAScreen) {
    const int arrived = int(std::ceil(RootScene::ARRIVAL_MS / rt::Runtime::get().frameIntervalMs()));
    const std::string settle = "wait " + std::to_string(arrived) + "; ";
    ASSERT_TRUE(play("screen 4; wait 40; tap next_btn; wait 3; tap-at 1120 702; wait 3; tap-at 1120 702"));
    EXPECT_EQ(RootScene::FRAME_DRESS_UP, root_->currentFrame());
    ASSERT_TRUE(play(settle + "tap-at 1120 702; wait 3; tap-at 1120 702; wait 3"));
    EXPECT_EQ(RootScene::FRAME_SHOW, root_->currentFrame());
    ASSERT_TRUE(play(settle + "tap replay_btn; wait 3; tap play_btn; wait 3"));
    EXPECT_EQ(RootScene::FRAME_TITLE, root_->currentFrame());
    ASSERT_TRUE(play(settle + "tap play_btn"));
    EXPECT_EQ(RootScene::FRAME_INTRO, root_->currentFrame());
    // While it arrives, the forward button pops in; then it stands at its own size.
    auto* next = clip("next_btn");
    ASSERT_NE(nullptr, next);
    step(arrived + 2);
    EXPECT_DOUBLE_EQ(1.0, next->scaleX());
}

// Leaving a tool scene by a jump, mid-way, leaves nothing of it behind: the other scene then
// plays to its end as if it had been entered from the road before it.
TEST_F(WholeGame, AToolSceneLeftByAJumpLeavesNothingBehind) {
    using game::ToolScenes;
    struct Case {
        const char* road;
        int scene;           // the frame the road ends on
        const char* script;  // the scene played to its end
    };
    const Case cases[] = {
        {"screen 7; wait 60; screen 8", RootScene::FRAME_TOOLS_B, kToolSceneB},
        {"screen 7; wait 20; screen 8", RootScene::FRAME_TOOLS_B, kToolSceneB},  // a step pending
        {"screen 7; wait 100; screen 2; wait 5; screen 8", RootScene::FRAME_TOOLS_B, kToolSceneB},
        {"screen 8; wait 60; screen 7", RootScene::FRAME_TOOLS_A, kToolSceneA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        ASSERT_TRUE(play("screen 4; wait 2"));
        logs_->clear();
        ASSERT_TRUE(play(c.road));
        ASSERT_EQ(c.scene, root_->currentFrame());
        ASSERT_TRUE(play(c.script));
        EXPECT_EQ(ToolScenes::COUNTED_STEPS, root_->tools->countNum2) << "the scene did not play to its end";
        EXPECT_TRUE(shown(clip(c.scene == RootScene::FRAME_TOOLS_A ? "next_btn1" : "next_btn2")));
        for (const std::string& line : logs_->lines()) EXPECT_NE(0u, line.rfind("[ToolScenes]", 0)) << line;
    }
    // Off to face care from a scene with a tool in hand: the scene's listeners, its frame-tick
    // lines and the hidden pointer stay behind.
    ASSERT_TRUE(play("screen 4; screen 7; wait 60; tap-at 125 200; wait 40"));
    ASSERT_TRUE(rt::stage().pointerHidden() && rt::stage().dragged()) << "the tube is not in hand";
    ASSERT_TRUE(play("screen 4; wait 2"));
    logs_->clear();
    ASSERT_TRUE(play("drag 300 300 400 400 10; wait 30"));
    EXPECT_FALSE(logs_->contains("moving"));
    EXPECT_FALSE(rt::stage().pointerHidden());
    EXPECT_EQ(nullptr, rt::stage().dragged());
    ToolScenes* tools = root_->tools.get();
    auto& st = rt::stage();
    EXPECT_FALSE(st.hasOn(rt::MouseEvent::MOUSE_DOWN, tools, &ToolScenes::downFun1));
    EXPECT_FALSE(st.hasOn(rt::Event::ENTER_FRAME, tools, &ToolScenes::checkMovement1));
    EXPECT_FALSE(st.hasOn(rt::MouseEvent::MOUSE_OVER, tools, &ToolScenes::downFun2c));
}

}  // namespace

namespace {

// Leaving face care or dress-up by a jump in the middle of painting or of a drag leaves none
// of that screen's listeners behind: the stage and the root hold the same listeners as when
// the same screen is reached from a standstill, nothing is dragged and the pointer shows.
TEST_F(WholeGame, PaintingOrADragLeftByAJumpLeavesNoListenerBehind) {
    enum class Action { Paint, Drag };
    struct Case {
        int screen;
        Action action;
        const char* jump;
    };
    const Case cases[] = {
        {RootScene::FRAME_FACE_CARE, Action::Paint, "screen 2"},
        {RootScene::FRAME_FACE_CARE, Action::Paint, "screen 5"},
        {RootScene::FRAME_FACE_CARE, Action::Drag, "screen 2"},
        {RootScene::FRAME_DRESS_UP, Action::Drag, "screen 2"},
        {RootScene::FRAME_DRESS_UP, Action::Drag, "screen 4"},
    };
    const char* types[] = {rt::MouseEvent::MOUSE_MOVE, rt::MouseEvent::MOUSE_UP, rt::MouseEvent::MOUSE_DOWN,
                           rt::MouseEvent::MOUSE_OVER, rt::Event::ENTER_FRAME};
    auto listeners = [&] {
        std::vector<std::size_t> n;
        for (const char* t : types) n.push_back(rt::stage().listenerCount(t));
        for (const char* t : types) n.push_back(root_->listenerCount(t));
        return n;
    };
    for (const Case& c : cases) {
        const std::string screen = "screen " + std::to_string(c.screen) + "; wait " + std::to_string(kSettle);
        SCOPED_TRACE(screen + (c.action == Action::Paint ? "; paint; " : "; drag; ") + c.jump);
        // The same screens from a standstill.
        ASSERT_TRUE(play("screen 3; wait 2; " + screen + "; " + c.jump + "; wait 5"));
        const auto standstill = listeners();

        ASSERT_TRUE(play("screen 3; wait 2; " + screen));
        auto& st = rt::stage();
        if (c.action == Action::Paint) {
            game::PanelClip* lipstick = openTab(5, 15, 1);
            ASSERT_NE(nullptr, lipstick);
            const rt::Point at = centre(*lipstick);
            ASSERT_TRUE(play("tap-at " + num(at.x) + " " + num(at.y) + "; wait 2"));
            ASSERT_TRUE(root_->paint->painting()) << "painting did not start";
        } else {
            // An eye look in face care, a dress in dress-up.
            game::PanelClip* thumb = c.screen == RootScene::FRAME_FACE_CARE ? openTab(2, 12, 1) : openTab(2, 2, 1);
            ASSERT_NE(nullptr, thumb) << "no thumbnail to drag";
            const rt::Point at = centre(*thumb);
            st.pointerMove(at.x, at.y);
            st.pointerDown(at.x, at.y);
            step();
            st.pointerMove(at.x + 60, at.y - 40);
            step();
            ASSERT_NE(nullptr, root_->panel->aa) << "no drag under way";
        }
        ASSERT_TRUE(play(std::string(c.jump) + "; wait 5"));
        EXPECT_EQ(standstill, listeners());
        EXPECT_FALSE(root_->paint->painting());
        EXPECT_EQ(nullptr, root_->panel->aa);
        EXPECT_EQ(nullptr, st.dragged());
        EXPECT_FALSE(st.pointerHidden());
        if (auto* sb = clip("sb_mc")) {
            auto* cursor = dynamic_cast<game::MakeupCursor*>(sb);
            EXPECT_FALSE(cursor && cursor->following()) << "the brush still follows the pointer";
        }
        st.pointerUp(st.mouseX(), st.mouseY());
        step();
    }
}

}  // namespace
