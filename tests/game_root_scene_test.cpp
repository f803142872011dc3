// The root scene: its screens played through by tapping the named buttons, the once-per-visit
// set-ups with their marker polls, the replay, the intro clip, the label clips in several
// languages, the selector holder and the interstitial seam.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Program.h"
#include "game/RootScene.h"
#include "game/Install.h"
#include "game/LabelClips.h"
#include "library/ScreenSymbols.h"
#include "localization/Localization.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/MovieClip.h"
#include "runtime/Random.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"
#include "driver_steps.h"

namespace gametest {

class RecordingRoot : public game::RootScene {
public:
    using RootScene::RootScene;

    std::vector<int> entered;              // frame scripts run, in order
    std::map<std::string, int> setUps;     // set-up runs by name
    std::vector<std::string> settingsSlots;  // slots the settings button was asked into
    // When set, an interstitial point hands its continuation here instead of going on.
    std::function<void(std::function<void()>)> holdInterstitial;

    void frame1Script() override { entered.push_back(1); RootScene::frame1Script(); }
    void frame2Script() override { entered.push_back(2); RootScene::frame2Script(); }
    void frame3Script() override { entered.push_back(3); RootScene::frame3Script(); }
    void frame4Script() override { entered.push_back(4); RootScene::frame4Script(); }
    void frame5Script() override { entered.push_back(5); RootScene::frame5Script(); }
    void frame6Script() override { entered.push_back(6); RootScene::frame6Script(); }
    void frame7Script() override { entered.push_back(7); RootScene::frame7Script(); }
    void frame8Script() override { entered.push_back(8); RootScene::frame8Script(); }
    void initC() override { ++setUps["initC"]; RootScene::initC(); }
    void initE() override { ++setUps["initE"]; RootScene::initE(); }
    void initD() override { ++setUps["initD"]; RootScene::initD(); }
    void initA() override { ++setUps["initA"]; RootScene::initA(); }
    void init2() override { ++setUps["init2"]; RootScene::init2(); }
    void addSettingsButton(rt::DisplayObjectContainer& slot) override { settingsSlots.push_back(slot.name); }
    void interstitialPoint(std::function<void()> go) override {
        if (holdInterstitial) holdInterstitial(std::move(go));
        else go();
    }
};

class RootFixture : public ::testing::Test {
protected:
    // The device language of the run; a fresh data folder each time, so no stored choice.
    void start(const std::string& lang = "en") {
        dataDir_ = makeTempDir("tardimo_root_");
        std::filesystem::create_directories(dataDir_);
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        game::install();
        app::setRootSceneFactory([]() -> rt::DisplayObjectPtr { return rt::create<RecordingRoot>(library::rootTimeline()); });
        app::Options o;
        o.headless = true;
        o.lang = lang;
        o.dataDir = dataDir_.string();
        app::startProgram(o);
    }

    void TearDown() override {
        rt::Runtime::get().reset();
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        std::error_code ec;
        if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_, ec);
    }

    RecordingRoot& root() { return *dynamic_cast<RecordingRoot*>(rt::stage().getChildAt(0)); }

    // Runs driver steps; answers the driver's error, "" when every step ran.
    std::string run(const std::string& steps) { return stepsError(steps); }

    // The tool scenes show their next buttons after their counted steps (tested with the
    // scenes); the flow tests show them directly.
    void reveal(const char* name) {
        if (auto* c = root().getChildByName(name)) c->setVisible(true);
    }

    bool shown(const char* name) {
        auto* c = root().getChildByName(name);
        return c && c->visible();
    }

    std::filesystem::path dataDir_;
};


namespace {

using Counts = std::map<std::string, int>;

// ---- Play-through ----------------------------------------------------------------------------

TEST_F(RootFixture, PlayThroughVisitsEveryScreenInOrderWithOneSetUpPerVisit) {
    start();
    struct Leg {
        const char* steps;
        int frame;
        Counts setUps;
        const char* reveal = nullptr;  // a tool scene's next button, shown as if its four steps were done
    };
    // Each leg waits several ticks on its screen, so a set-up that ran twice would show, and
    // until the screen has arrived, so that its forward button takes the next leg's tap.
    const Leg legs[] = {
        {"wait 20", 2, {{"initC", 1}}},
        {"tap play_btn; wait 16", 3, {{"initC", 1}, {"initE", 1}}},
        {"wait 60; tap nz_btn; wait 20; tap next_btn; wait 16", 7, {{"initC", 1}, {"initE", 1}}},
        {"tap next_btn1; wait 16", 8, {{"initC", 1}, {"initE", 1}}, "next_btn1"},
        {"tap next_btn2; wait 16", 4, {{"initC", 1}, {"initE", 1}, {"initD", 1}}, "next_btn2"},
        {"tap next_btn; wait 16", 5, {{"initC", 1}, {"initE", 1}, {"initD", 1}, {"initA", 1}}},
        {"tap show_btn; wait 16", 6, {{"initC", 1}, {"initE", 1}, {"initD", 1}, {"initA", 1}, {"init2", 1}}},
        {"tap replay_btn; wait 16", 2, {{"initC", 2}, {"initE", 1}, {"initD", 1}, {"initA", 1}, {"init2", 1}}},
    };
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.steps);
        if (leg.reveal) reveal(leg.reveal);
        ASSERT_EQ(run(leg.steps), "");
        EXPECT_EQ(root().currentFrame(), leg.frame);
        EXPECT_FALSE(root().isPlaying());
        EXPECT_EQ(root().setUps, leg.setUps);
    }
    EXPECT_EQ(root().entered, (std::vector<int>{1, 2, 3, 7, 8, 4, 5, 6, 2}));
    EXPECT_EQ(root().currentFrameLabel(), "");
}

TEST_F(RootFixture, ShowScreenIsTheFrameLabelledShow) {
    start();
    ASSERT_EQ(run("wait 3; screen 5; wait 16; tap show_btn; wait 1"), "");
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_SHOW);
    EXPECT_EQ(root().currentFrameLabel(), "show");
}

TEST_F(RootFixture, IntroNextButtonStaysHiddenUntilTheIntroClipReachesItsLastFrame) {
    start();
    ASSERT_EQ(run("wait 20; tap play_btn; wait 2"), "");
    auto* intro = root().child<rt::MovieClip>("intro_mc");
    ASSERT_NE(intro, nullptr);
    EXPECT_FALSE(shown("next_btn"));
    // A player who never taps the alarm clock stays on the intro.
    ASSERT_EQ(run("wait 200"), "");
    EXPECT_EQ(intro->currentFrame(), game::IntroClip::WAIT_FRAME);
    EXPECT_FALSE(intro->isPlaying());
    EXPECT_FALSE(shown("next_btn"));
    EXPECT_NE(run("tap next_btn"), "");  // not there to tap
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_INTRO);

    auto* alarm = intro->child<rt::Sprite>("nz_btn");
    ASSERT_NE(alarm, nullptr);
    EXPECT_TRUE(alarm->buttonMode);
    ASSERT_EQ(run("tap nz_btn"), "");
    // The tap's own tick moved it on; it reaches its last frame 16 frames after the wait.
    int left = game::IntroClip::END_FRAME - intro->currentFrame();
    ASSERT_GT(left, 1);
    ASSERT_EQ(run("wait " + std::to_string(left - 1)), "");
    EXPECT_FALSE(shown("next_btn"));
    ASSERT_EQ(run("wait 1"), "");
    EXPECT_EQ(intro->currentFrame(), game::IntroClip::END_FRAME);
    EXPECT_TRUE(shown("next_btn"));
    ASSERT_EQ(run("wait 30"), "");
    EXPECT_EQ(intro->currentFrame(), game::IntroClip::END_FRAME);  // it stays there
}

TEST_F(RootFixture, ReplayStartsANewGameWithAFreshOutfit) {
    start();
    ASSERT_EQ(run("wait 3; screen 6; wait 16"), "");
    root().personArray = {28, 3, 1, 0, 4, 0, 0, 2, 0, 0, 1, 5, 0, 2, 0, 1};
    root().personFlag = 2;
    root().sbFlag = 1;
    ASSERT_EQ(run("tap replay_btn; wait 3"), "");
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_TITLE);
    EXPECT_EQ(root().personArray, (std::vector<int>{28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(root().personFlag, 1);
    EXPECT_EQ(root().sbFlag, 0);
    EXPECT_EQ(root().setUps["initC"], 2);
    // Each title visit asks for the settings button in its slot.
    EXPECT_EQ(root().settingsSlots, (std::vector<std::string>{"config_mc", "config_mc"}));
    // The next Play, once the title has arrived, starts the new game through the intro.
    ASSERT_EQ(run("wait 20; tap play_btn; wait 2"), "");
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_INTRO);
}

// ---- Marker polling ---------------------------------------------------------------------------

TEST_F(RootFixture, SetUpWaitsForALateMarkerAndThenRunsOnce) {
    start();
    ASSERT_EQ(run("wait 1"), "");  // the start-up frame's script
    root().stop();
    root().gotoAndStop(game::RootScene::FRAME_TITLE);
    // The title's marker is not there yet: take it away before the first tick polls.
    auto* marker = root().getChildByName("detectMcC");
    ASSERT_NE(marker, nullptr);
    root().removeChild(marker);
    ASSERT_EQ(run("wait 6"), "");
    EXPECT_EQ(root().setUps["initC"], 0);
    EXPECT_TRUE(root().polling());

    auto late = rt::ClassRegistry::create("LINK_86");
    ASSERT_NE(late, nullptr);
    late->name = "detectMcC";
    root().addChild(late);
    ASSERT_EQ(run("wait 1"), "");
    EXPECT_EQ(root().setUps["initC"], 1);
    EXPECT_FALSE(root().polling());
    ASSERT_EQ(run("wait 10"), "");
    EXPECT_EQ(root().setUps["initC"], 1);
    // Its wiring is in place: Play works.
    ASSERT_EQ(run("tap play_btn; wait 1"), "");
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_INTRO);
}

TEST_F(RootFixture, ASetUpWhoseMarkerNeverComesNeverRuns) {
    start();
    ASSERT_EQ(run("wait 3; screen 5"), "");
    root().removeChild(root().getChildByName("detectMcA"));
    ASSERT_EQ(run("wait 90"), "");
    EXPECT_EQ(root().setUps["initA"], 0);
    EXPECT_TRUE(root().polling());
}

// ---- Flow handlers ------------------------------------------------------------------------------

TEST_F(RootFixture, FlowHandlersGoWhereTheirScreenLeads) {
    start();
    ASSERT_EQ(run("wait 3"), "");
    using R = game::RootScene;
    struct Case {
        const char* name;
        int from;
        void (R::*handler)(rt::Event&);
        int to;
    };
    const Case cases[] = {
        {"intro next to tool scene A", R::FRAME_INTRO, &R::nextGame, R::FRAME_TOOLS_A},
        {"next elsewhere one frame on", R::FRAME_TOOLS_A, &R::nextGame, R::FRAME_TOOLS_B},
        {"face care next to dress-up", R::FRAME_FACE_CARE, &R::nextGame1, R::FRAME_DRESS_UP},
        {"show from dress-up", R::FRAME_DRESS_UP, &R::showGame, R::FRAME_SHOW},
        {"replay to the title", R::FRAME_SHOW, &R::replayGame, R::FRAME_TITLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root().gotoAndStop(c.from);
        rt::MouseEvent e(rt::MouseEvent::MOUSE_DOWN);
        (root().*c.handler)(e);
        EXPECT_EQ(root().currentFrame(), c.to);
        EXPECT_FALSE(root().isPlaying());
    }
}

TEST_F(RootFixture, InterstitialPointsHoldTheGameUntilTheyContinue) {
    start();
    std::vector<std::function<void()>> held;
    root().holdInterstitial = [&held](std::function<void()> go) { held.push_back(std::move(go)); };
    ASSERT_EQ(run("wait 20; tap play_btn; wait 3"), "");
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_TITLE);
    ASSERT_EQ(held.size(), 1u);
    held[0]();
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_INTRO);

    ASSERT_EQ(run("screen 8; wait 2"), "");
    reveal("next_btn2");
    ASSERT_EQ(run("tap next_btn2; wait 3"), "");
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_TOOLS_B);
    ASSERT_EQ(held.size(), 2u);
    held[1]();
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_FACE_CARE);
}

TEST(RootSceneRandomNumber, CoversLowToHighInclusive) {
    auto root = rt::create<game::RootScene>(library::rootTimeline());
    struct Case {
        double draw;
        int low, high, expected;
    };
    const Case cases[] = {
        {0.0, 0, 1, 0}, {0.49, 0, 1, 0}, {0.5, 0, 1, 1}, {0.999, 0, 1, 1},
        {0.0, 3, 7, 3}, {0.2, 3, 7, 4}, {0.999, 3, 7, 7}, {0.7, 5, 5, 5}, {0.5, -2, 2, 0},
    };
    for (const Case& c : cases) {
        rt::setRandomSource([&c] { return c.draw; });
        EXPECT_EQ(root->randomNumber(c.low, c.high), c.expected) << c.draw << " in " << c.low << ".." << c.high;
    }
    rt::setRandomSource([] { return 0.75; });
    EXPECT_EQ(root->randomNumber(), 1);
    rt::resetRandomSource();
}

// ---- Screens' children ----------------------------------------------------------------------------

TEST_F(RootFixture, EveryScreenHoldsItsNamedChildren) {
    start();
    ASSERT_EQ(run("wait 3"), "");
    const std::map<int, std::vector<const char*>> children = {
        {1, {"bar_content"}},
        {2, {"play_btn", "music_mc", "music_mc1", "detectMcC", "lang_mc", "config_mc"}},
        {3, {"next_btn", "more_btn", "detectMcE", "intro_mc"}},
        {4, {"sb_mc", "save_mc", "wp_mc", "reset_btn", "next_btn", "more_btn", "btnSave2", "btnLoad2", "detectMcD"}},
        {5, {"save_mc", "wp_mc", "reset_btn", "show_btn", "more_btn", "btnSave2", "btnLoad2", "detectMcA"}},
        {6, {"save_mc", "replay_btn", "more_btn", "music_mc", "btnSave", "btnWall", "detect2Mc"}},
        {7, {"washMc1", "zMc", "arrowMc", "dragMc", "loadMc", "next_btn1"}},
        {8, {"washMc2", "flashMc", "arrowMc", "dragMc", "loadMc", "next_btn2"}},
    };
    for (auto& [frame, names] : children) {
        root().stop();
        if (frame == 1) {
            // The start-up frame plays on by itself; look at it without its script.
            EXPECT_NE(rt::stage().numChildren(), 0);
            continue;
        }
        root().gotoAndStop(frame);
        for (const char* n : names) EXPECT_NE(root().getChildByName(n), nullptr) << "frame " << frame << ": " << n;
    }
    // The markers of frames 2 to 5 are library markers; the show screen's is a plain clip.
    root().gotoAndStop(2);
    EXPECT_EQ(root().getChildByName("detectMcC")->symbolName(), "LINK_86");
    // One toggle instance each across the game screens.
    auto* music = root().getChildByName("music_mc");
    for (int f : {3, 7, 8, 4, 5, 6}) {
        root().gotoAndStop(f);
        EXPECT_EQ(root().getChildByName("music_mc"), music) << "frame " << f;
    }
    // The doll's holder stays from face care to the show screen.
    root().gotoAndStop(4);
    auto* save = root().getChildByName("save_mc");
    root().gotoAndStop(5);
    EXPECT_EQ(root().getChildByName("save_mc"), save);
    root().gotoAndStop(6);
    EXPECT_EQ(root().getChildByName("save_mc"), save);
    EXPECT_EQ(root().saveMc()->currentFrame(), 2);  // the show stage inside it
}

TEST_F(RootFixture, StartUpTakesTheCatalogueAndPlaysIntoTheTitle) {
    start();
    EXPECT_TRUE(root().preloaderActive.toBoolean());
    ASSERT_EQ(run("wait 1"), "");
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_START);
    ASSERT_NE(root().LOC, nullptr);
    EXPECT_EQ(root().LOC, localization::LocalizationGAMETITLE::INS());
    EXPECT_TRUE(static_cast<bool>(root().locTx));
    ASSERT_NE(root().bar_content, nullptr);
    EXPECT_EQ(root().bar_content->name, "bar_content");
    EXPECT_FALSE(root().talvornInterstitial);
    EXPECT_FALSE(root().TalVornOutClick);
    ASSERT_EQ(run("wait 1"), "");
    EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_TITLE);
    EXPECT_FALSE(root().preloaderActive.toBoolean());
}

// ---- Label clips ------------------------------------------------------------------------------------

struct LabelCase {
    int frame;
    const char* path;  // driver path of the text field
    const char* key;
    int lines;
};

const LabelCase kLabels[] = {
    {2, "play_btn.lbl.txt", localization::LocalizationGAMETITLE::IDS_TR_PLAY, 2},
    {3, "more_btn.lbl.txt", localization::LocalizationGAMETITLE::IDS_TR_MORE_GAMES, 3},
    {4, "next_btn.lbl.txt", localization::LocalizationGAMETITLE::IDS_TR_NEXT, 2},
    {4, "reset_btn.lbl.txt", localization::LocalizationGAMETITLE::IDS_TR_RESET, 2},
    {5, "show_btn.lbl.txt", localization::LocalizationGAMETITLE::IDS_TR_SHOW, 2},
    {6, "replay_btn.lbl.txt", localization::LocalizationGAMETITLE::IDS_TR_REPLAY, 1},
    {7, "next_btn1.txt", localization::LocalizationGAMETITLE::IDS_TR_NEXT, 2},
};

std::string joinLines(std::string s) {
    for (auto& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

class RootLabels : public RootFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(RootLabels, LabelClipsShowTheirTextUpperCasedAndFitted) {
    start(GetParam());
    ASSERT_EQ(run("wait 3"), "");
    auto& loc = *root().LOC;
    ASSERT_NE(loc.currentLanguage(), nullptr);
    std::string code = GetParam();
    for (auto& c : code) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(loc.currentLanguage()->short_, code);
    for (const LabelCase& l : kLabels) {
        SCOPED_TRACE(l.path);
        root().gotoAndStop(l.frame);
        reveal("next_btn1");
        auto* tf = dynamic_cast<rt::TextField*>(app::findByPath(l.path));
        ASSERT_NE(tf, nullptr);
        auto text = loc.getTxt(l.key);
        ASSERT_TRUE(text.has_value());
        std::string expected = localization::LocalizationEngine::applyCase(*text, "caseUp");
        EXPECT_EQ(joinLines(tf->text()), expected);
        EXPECT_EQ(localization::LocalizationEngine::applyCase(tf->text(), "caseUp"), tf->text());
        EXPECT_LE(tf->numLines(), l.lines);
        EXPECT_LE(tf->textWidth(), tf->boxWidth());
        EXPECT_LE(tf->textHeight(), tf->boxHeight());
    }
    // A label clip's frame 1 keeps the root and puts it into button mode.
    auto* label = dynamic_cast<game::LabelClip*>(app::findByPath("next_btn1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rt.lock().get(), &root());
    EXPECT_TRUE(root().buttonMode);
    EXPECT_TRUE(root().mouseEnabled);
    // Tool scene A's next button reports itself for a press anywhere on it.
    EXPECT_FALSE(label->mouseChildren);
    EXPECT_TRUE(label->buttonMode);
    auto b = label->getBounds(&rt::stage());
    EXPECT_EQ(rt::stage().pointerTargetAt(b.x + b.width / 2, b.y + b.height / 2), label);
}

INSTANTIATE_TEST_SUITE_P(Languages, RootLabels, ::testing::Values("en", "de", "fr", "ru", "ja", "ar", "th"));

// The library declares the label clips; the game gives each its class and catalogue text.
TEST(RootLabelSymbols, EveryLibraryLabelBecomesALabelClipWithItsText) {
    const auto labels = library::defineScreens().labels;
    ASSERT_FALSE(labels.empty());
    game::install();  // the game's classes over the library's plain clips
    const auto& all = localization::LocalizationGAMETITLE::allKeys();
    const std::vector<std::string> keys(all.begin(), all.end());
    for (const library::LabelTimeline& l : labels) {
        SCOPED_TRACE(l.symbol);
        auto label = std::dynamic_pointer_cast<game::LabelClip>(rt::ClassRegistry::create(l.symbol));
        ASSERT_NE(label, nullptr);
        EXPECT_NE(std::find(keys.begin(), keys.end(), label->key()), keys.end()) << label->key();
        EXPECT_EQ(label->maxLine(), l.lines);
        EXPECT_EQ(label->toCase(), l.toCase);
        EXPECT_NE(label->txt(), nullptr);
    }
}

// ---- Selector holder ------------------------------------------------------------------------------

class FakeSelector : public localization::LanguageSelector {
public:
    void addLang(const localization::LocLanguage&) override {}
    void redrawChosenLang(const localization::LocLanguage&) override {}
    rt::DisplayObjectPtr view() override { return view_; }
    std::shared_ptr<rt::Sprite> view_ = std::make_shared<rt::Sprite>();
};

TEST_F(RootFixture, SelectorHolderHoldsTheCataloguesSelectorAlone) {
    auto selector = std::make_shared<FakeSelector>();
    start();  // after the game's own selector factory, before frame 1 makes the catalogue
    localization::Localization::setSelectorFactory(
        [selector](localization::Localization&, localization::LanguageSelector::ChangeLang, int, const std::string&) { return selector; });
    std::string ran = run("wait 3");  // the catalogue, and with it the selector, comes on frame 1
    localization::Localization::setSelectorFactory(nullptr);
    ASSERT_EQ(ran, "");
    auto* holder = root().child<game::LanguageHolder>("lang_mc");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->locBox, selector->view_);
    ASSERT_EQ(holder->numChildren(), 1);
    EXPECT_EQ(holder->getChildAt(0), selector->view_.get());
    // A new title visit makes a new holder, which takes the selector over.
    ASSERT_EQ(run("screen 3; wait 1; screen 2; wait 1"), "");
    auto* again = root().child<game::LanguageHolder>("lang_mc");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->locBox, selector->view_);
    EXPECT_EQ(selector->view_->parent(), again);
}

TEST_F(RootFixture, SelectorHolderStaysEmptyWithoutASelector) {
    start();
    localization::Localization::setSelectorFactory(nullptr);
    ASSERT_EQ(run("wait 3"), "");
    auto* holder = root().child<game::LanguageHolder>("lang_mc");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->locBox, nullptr);
    EXPECT_EQ(holder->numChildren(), 0);
}

}  // namespace
}  // namespace gametest
