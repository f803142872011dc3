// The whole game with all its services on a simulated Android phone, in-process on the virtual
// clock, against the services stand-in over loopback with the real HTTP client: the shipped
// start with its consent popups answered by taps, the test interstitial after Play (closed by
// its close button), the more-games link, both tool scenes, the test interstitial at the end of
// tool scene B (left to end by itself), face care, dress-up, the show screen with its house
// interstitial, and replays until the rating prompt comes on a later title visit. Screenshots
// of the interstitial and of the game going on land in e2e-services-shots/ of the build tree.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "tool_scene_steps.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "ads/AdMobAsV3.h"
#include "app/Program.h"
#include "consent/AdId.h"
#include "consent/AdvertConsent.h"
#include "extensions/AdNetworkTestAds.h"
#include "extensions/AppRaterSheets.h"
#include "extensions/Extensions.h"
#include "extensions/Process.h"
#include "game/Install.h"
#include "game/RootScene.h"
#include "localization/LocalizationGAMETITLE.h"
#include "privacy/PrivacyPolicy.h"
#include "runtime/Audio.h"
#include "runtime/BuildSettings.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "startup/BootUp.h"
#include "startup/PreloaderActive.h"
#include "game/GameSounds.h"
#include "talvorn/TalVorn.h"
#include "talvorn/construct/MoreGamesApp.h"
#include "talvorn/construct/MoreGamesAppView.h"
#include "driver_steps.h"

namespace {

namespace fs = std::filesystem;
using game::RootScene;

// The stand-in as a child process on a free loopback port.
struct ServicesProcess {
    explicit ServicesProcess(const fs::path& log) {
        child = extensions::ChildProcess::start(TARDIMO_SERVICES_BINARY, {"tardimo-services", "--port", "0", "--log", log.string()});
        if (!child) return;
        const std::string prefix = "listening on ";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && !child->poll()) {
            const std::string& out = child->output();
            const auto end = out.find('\n');
            if (end != std::string::npos && out.rfind(prefix, 0) == 0) {
                base = out.substr(prefix.size(), end - prefix.size());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::optional<extensions::ChildProcess> child;
    std::string base;
};

bool shown(const rt::DisplayObject* d) {
    if (!d) return false;
    for (; d; d = d->parent())
        if (!d->visible()) return false;
    return true;
}

class AndroidPlayThrough : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = rt::device();
        dir_ = makeTempDir("tardimo-e2e-services-");
        fs::create_directories(dir_ / "data");
        shots_ = fs::path(TARDIMO_BINARY).parent_path() / "e2e-services-shots";
        fs::create_directories(shots_);
        services_.emplace(dir_ / "requests.log");
        ASSERT_FALSE(services_->base.empty()) << "the stand-in did not start";
        logs_.emplace();
        startRun();
    }

    // The program's shipped start on the phone, on the test's data folder.
    void startRun() {
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        extensions::resetForTests();
        app::setRootSceneFactory(game::install());
        app::Options o;
        o.headless = true;
        o.device = "android";
        o.lang = "en";
        o.dataDir = (dir_ / "data").string();
        o.services = services_->base;
        o.startUpRoad = true;
        if (!settings_) settings_ = rt::buildSettings();
        rt::useServiceBase(services_->base);  // as main() does with --services
        app::startProgram(o);
        rt::useRecordingBackend();
        root_ = std::dynamic_pointer_cast<RootScene>(rt::stage().getChildAtShared(0));
        ASSERT_TRUE(root_);
    }

    // The app ends and is started again.
    void restartRun() {
        rt::LocalStore::flushAll();
        root_.reset();
        forgetServices();
        startRun();
    }

    static void forgetServices() {
        RootScene::setStartUpRoad(false);
        startup::BootUp::resetForTests();
        privacy::PrivacyPolicy::resetForTests();
        consent::AdvertConsent::resetForTests();
        consent::AdId::resetForTests();
        talvorn::TalVorn::resetForTests();
        ads::AdMobAsV3::resetForTests();
        extensions::resetForTests();
        rt::Runtime::get().reset();
        rt::NativeApplication::instance().resetForTests();
        rt::LocalStore::resetAllForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        startup::PreloaderActive::INS().reset();
    }

    void TearDown() override {
        root_.reset();
        app::setRootSceneFactory(nullptr);
        forgetServices();
        rt::setDevice(device_);
        rt::setDataRoot({});
        if (settings_) rt::setBuildSettings(*settings_);
        logs_.reset();
        services_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    [[nodiscard]] static ::testing::AssertionResult play(const std::string& script) { return playSteps(script); }
    // Frame ticks (answers of the stand-in are waited for) until done() holds, at most `limit`.
    bool waitFor(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i)
            if (auto r = play("settle; wait 1"); !r) {
                ADD_FAILURE() << r.message();
                return false;
            }
        return done();
    }
    void shot(const std::string& file) {
        const fs::path path = shots_ / file;
        EXPECT_TRUE(app::writeScreenshot(path.string())) << path;
    }
    static bool testAdUp() { return shown(app::findByPath(extensions::TestInterstitialView::NAME)); }
    bool logged(const std::string& text) const {
        for (const auto& l : logs_->lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string tail() const {
        std::string out;
        const auto& lines = logs_->lines();
        for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
        return out;
    }
    // Waits for the house interstitial of the show screen and closes it by its close button.
    void closeHouseInterstitial(bool shoot) {
        auto up = [] { return shown(app::findByPath("interstitialAds.closeMc")); };
        ASSERT_TRUE(waitFor(up, 200)) << "no house interstitial on the show screen";
        EXPECT_TRUE(root_->talvornInterstitial);
        ASSERT_TRUE(play("wait 30"));
        if (shoot) shot("hooks-show-house-interstitial.png");
        ASSERT_TRUE(play("tap interstitialAds.closeMc; wait 40"));
        ASSERT_TRUE(waitFor([&] { return !up() && shown(root_->getChildByName("replay_btn")); }, 100))
            << "the house interstitial did not go";
    }
    int frame() const { return root_->currentFrame(); }

    rt::DeviceInfo device_;
    std::optional<rt::BuildSettings> settings_;
    fs::path dir_, shots_;
    std::optional<ServicesProcess> services_;
    std::optional<rt::LogCapture> logs_;
    std::shared_ptr<RootScene> root_;
};

TEST_F(AndroidPlayThrough, TheWholeGameWithItsServicesFromTheFirstStartToARatingPrompt) {
    // ---- The first start: the consent popups answered as an adult who accepts ----------------
    ASSERT_TRUE(waitFor([] { return app::findByPath("btn_ok") != nullptr; }, 300)) << "no age popup\n" << tail();
    ASSERT_TRUE(play("tap scroll_year.mc.btnUp; tap btn_ok; wait 5; tap btn_accept"));
    ASSERT_TRUE(waitFor([&] { return frame() == RootScene::FRAME_TITLE; }, 900)) << "the game never started";
    ASSERT_TRUE(root_->adMob && root_->adMob->isSupported());
    ASSERT_TRUE(play("wait 40"));

    // ---- Play: the test interstitial, closed by the player -----------------------------------
    ASSERT_TRUE(play("tap play_btn; wait 2"));
    EXPECT_EQ(RootScene::FRAME_TITLE, frame()) << "Play went on before the wrapper answered";
    EXPECT_TRUE(startup::PreloaderActive::INS().toBoolean()) << "the interstitial point holds no full-screen phase";
    ASSERT_TRUE(waitFor(testAdUp, 300)) << "no test interstitial after Play";
    EXPECT_EQ(RootScene::FRAME_TITLE, frame());
    shot("hooks-play-interstitial.png");
    ASSERT_TRUE(play(std::string("tap ") + extensions::TestInterstitialView::CLOSE_NAME));
    ASSERT_TRUE(waitFor([&] { return frame() == RootScene::FRAME_INTRO; }, 60)) << "closing the ad did not go on";
    ASSERT_TRUE(waitFor([] { return !startup::PreloaderActive::INS().toBoolean(); }, 120));
    ASSERT_TRUE(play("wait 60"));
    EXPECT_FALSE(testAdUp());
    shot("hooks-after-play-intro.png");

    // ---- The more-games link on the intro ----------------------------------------------------
    ASSERT_TRUE(play("tap more_btn; wait 5"));
    EXPECT_TRUE(logged("btnLinkHandler called"));
    auto* panel = talvorn::TalVorn::panel();
    ASSERT_TRUE(panel && panel->shown()) << "the stand-in's games are not shown";
    ASSERT_TRUE(play("wait 30"));
    shot("hooks-more-games.png");
    // A tap on a game: the sounds stop and the store page opens; the player comes back from it
    // to the music and without a resume dialog.
    auto* games = dynamic_cast<talvorn::construct::MoreGamesApp*>(panel);
    ASSERT_NE(nullptr, games);
    rt::MovieClip* row = games->view().rowAt(0);
    ASSERT_NE(nullptr, row);
    const rt::Rect r = row->getBounds(&rt::stage());
    ASSERT_TRUE(play("tap-at " + std::to_string(int(r.x + r.width * 0.8)) + " " + std::to_string(int(r.y + r.height / 2)) +
                     "; wait 2"));
    EXPECT_TRUE(logged(" +[EVENT]:moreAppsClicked"));
    EXPECT_TRUE(root_->TalVornOutClick);
    EXPECT_FALSE(root_->sounds->myChannel && root_->sounds->myChannel->playing());
    ASSERT_TRUE(play("deactivate; wait 5; activate; wait 5"));
    EXPECT_FALSE(shown(app::findByPath("resume_ui"))) << "a resume dialog after the store page";
    EXPECT_FALSE(root_->TalVornOutClick);
    EXPECT_TRUE(root_->sounds->myChannel && root_->sounds->myChannel->playing()) << "the music did not come back";
    // Back closes the panel; the game shows the banner view again.
    if (panel->shown()) ASSERT_TRUE(play("key back; wait 5"));
    EXPECT_FALSE(panel->shown());
    EXPECT_TRUE(logged(" +[EVENT]:moreAppsDismissed"));
    EXPECT_FALSE(shown(app::findByPath("leaveui_no")));
    EXPECT_EQ(RootScene::FRAME_INTRO, frame());

    // ---- The intro, both tool scenes --------------------------------------------------------
    rt::MovieClip* intro = root_->clip("intro_mc");
    ASSERT_NE(nullptr, intro);
    ASSERT_TRUE(waitFor([&] { return intro->currentFrame() == 62; }, 200));
    ASSERT_TRUE(play("tap nz_btn"));
    ASSERT_TRUE(waitFor([&] { return intro->currentFrame() == 78; }, 80));
    ASSERT_TRUE(play("wait 2; tap next_btn"));
    ASSERT_EQ(RootScene::FRAME_TOOLS_A, frame());
    ASSERT_TRUE(play(kToolSceneA));
    ASSERT_TRUE(play("tap next_btn1"));
    ASSERT_EQ(RootScene::FRAME_TOOLS_B, frame());
    ASSERT_TRUE(play(kToolSceneB));
    ASSERT_TRUE(shown(root_->clip("next_btn2"))) << "scene B was not played to its end";

    // ---- The end of tool scene B: the test interstitial, left to end by itself ---------------
    ASSERT_TRUE(play("tap next_btn2.lbl; wait 2"));
    EXPECT_EQ(RootScene::FRAME_TOOLS_B, frame());
    ASSERT_TRUE(waitFor(testAdUp, 300)) << "no test interstitial at the end of tool scene B";
    shot("hooks-tools-b-interstitial.png");
    ASSERT_TRUE(waitFor([&] { return frame() == RootScene::FRAME_FACE_CARE; }, 400)) << "the ad's end did not go on";
    ASSERT_TRUE(play("wait 60"));
    EXPECT_FALSE(testAdUp());
    shot("hooks-after-tools-b-face-care.png");

    // ---- Face care, dress-up, the show screen with its house interstitial --------------------
    ASSERT_TRUE(play("tap next_btn; wait 30"));
    ASSERT_EQ(RootScene::FRAME_DRESS_UP, frame());
    ASSERT_TRUE(play("tap show_btn; wait 10"));
    ASSERT_EQ(RootScene::FRAME_SHOW, frame());
    // The house interstitial comes over the show screen; the player closes it.
    ASSERT_NO_FATAL_FAILURE(closeHouseInterstitial(true));
    EXPECT_FALSE(root_->talvornInterstitial);
    shot("hooks-show.png");

    // ---- Replay: the title again; the prompt waits for a later launch ------------------------
    auto prompt = [] {
        return shown(app::findByPath(extensions::AppRaterSheets::DIALOG_NAME)) ||
               shown(app::findByPath(extensions::AppRaterSheets::REVIEW_NAME));
    };
    ASSERT_TRUE(play("tap replay_btn; wait 30"));
    ASSERT_EQ(RootScene::FRAME_TITLE, frame());
    EXPECT_FALSE(prompt()) << "a rating prompt on the first launch";
    const auto firstRunLog = logs_->lines();

    // ---- The next launch: stored consent, no popups; the rating prompt on the title ----------
    restartRun();
    ASSERT_TRUE(waitFor([&] { return frame() == RootScene::FRAME_TITLE; }, 900)) << "the second start never reached the title";
    EXPECT_EQ(nullptr, app::findByPath("btn_ok")) << "the stored consent was asked again";
    EXPECT_FALSE(prompt()) << "the launches are not enough yet";
    // The player leaves the app twice and comes back (each return counts as a launch), resuming
    // through the resume dialog, and plays a round to the title again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(play("deactivate; wait 5; activate; wait 5"));
        ASSERT_TRUE(shown(app::findByPath("resume_ui"))) << "no resume dialog on the return";
        ASSERT_TRUE(play("tap resume_ui; wait 5"));
    }
    root_->gotoAndStop(RootScene::LABEL_SHOW);
    ASSERT_NO_FATAL_FAILURE(closeHouseInterstitial(false));
    ASSERT_TRUE(play("wait 30; tap replay_btn; wait 5"));
    ASSERT_EQ(RootScene::FRAME_TITLE, frame());
    ASSERT_TRUE(waitFor(prompt, 60)) << "no rating prompt on the later title visit\n" << tail();
    shot("hooks-rating-prompt.png");

    // Nothing on the road went wrong in the game's own parts.
    for (const std::string& line : firstRunLog) {
        for (const char* part : {"[RootScene]", "[ToolScenes]", "[hooks]"})
            EXPECT_NE(0u, line.rfind(part, 0)) << line;
    }
}

}  // namespace
