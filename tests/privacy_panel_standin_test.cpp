// The privacy text panel and the settings menu against the services stand-in with the real
// HTTP client: the page arrives, is cleaned up, shown, kept in the cache, and the menu opens
// the panel. TARDIMO_PRIVACY_SHOTS names a folder that keeps the screenshots.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/HeadlessDriver.h"
#include "extensions/Process.h"
#include "privacy/BtnConfig.h"
#include "privacy/PolicyPanel.h"
#include "privacy/PolicyText.h"
#include "privacy/PrivacyPolicy.h"
#include "runtime/BuildSettings.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"
#include "runtime/net/HttpClient.h"
#include "startup/BootUp.h"
#include "temp_dir.h"
#include "driver_steps.h"

namespace {

using privacy::BtnConfig;
using privacy::PrivacyPolicy;
namespace fs = std::filesystem;

// Runs the services binary as a child process, points the runtime at the address that it prints,
// and drives the panel and the menu against it frame by frame. SetUp must have the address before
// the test makes the first `PrivacyPolicy::INS()`, because the page is requested from the service
// base. The test waits for the loaded page, ends the popups by command, then goes by pointer
// events from the gear to the privacy button, a drag and the close button. The singletons are
// shared by the whole process, so TearDown resets them and puts the saved build settings back.
class PrivacyPanelStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);
        dir_ = makeTempDir("tardimo-panel-standin-");
        rt::setDataRoot(dir_);
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
        // Copied before `useServiceBase` changes the addresses, so that TearDown can restore them
        // for later tests.
        saved_ = rt::buildSettings();
        rt::HttpClient::get().setTransport(nullptr);
        // Port 0 lets the system pick a free port, so parallel runs don't collide; the real one is
        // known only from the child's output.
        child_ = extensions::ChildProcess::start(TARDIMO_SERVICES_BINARY,
                                                 {"tardimo-services", "--port", "0", "--log", (dir_ / "requests.log").string()});
        ASSERT_TRUE(child_);
        const std::string prefix = "listening on ";
        // The wait ends at the first full line, after ten seconds, or once `poll()` gives a value.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && !child_->poll()) {
            const std::string& out = child_->output();
            // Output can arrive in pieces, so the address is cut out only once the newline is
            // there; otherwise half a port number could be taken.
            auto end = out.find('\n');
            if (end != std::string::npos && out.rfind(prefix, 0) == 0) {
                base_ = out.substr(prefix.size(), end - prefix.size());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(base_.empty());
        rt::useServiceBase(base_);
    }
    // The panel and the menu go first, then the open requests, and only then the child that would
    // answer them.
    void TearDown() override {
        PrivacyPolicy::resetForTests();
        BtnConfig::resetForTests();
        rt::HttpClient::get().dropAll();
        child_.reset();
        rt::setBuildSettings(saved_);
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The condition is tested before a frame is stepped, so one that already holds costs no
    // frames; the last call tells success from running out of frames.
    template <class F>
    bool until(F done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) rt::Runtime::get().stepFrames(1);
        return done();
    }
    void run(const std::string& script) { ASSERT_TRUE(playSteps(script)); }
    void shot(const std::string& name) {
        const char* keep = std::getenv("TARDIMO_PRIVACY_SHOTS");
        fs::path folder = keep && *keep ? fs::path(keep) : dir_;
        run("shot " + (folder / (name + ".png")).string());
    }
    // Taps the object's own origin, not its middle, so the origin must lie inside what the pointer
    // can hit.
    void tapAt(rt::DisplayObject& obj) {
        rt::Point p = obj.localToGlobal({0, 0});
        rt::stage().pointerMove(p.x, p.y);
        rt::stage().pointerDown(p.x, p.y);
        rt::stage().pointerUp(p.x, p.y);
        rt::Runtime::get().stepFrames(1);
    }

    fs::path dir_;
    std::optional<extensions::ChildProcess> child_;
    std::string base_;
    rt::BuildSettings saved_;
};

TEST_F(PrivacyPanelStandIn, TheSettingsMenuOpensThePrivacyTextFromTheStandIn) {
    // A plain backdrop for the screen.
    auto screen = rt::create<rt::MovieClip>();
    auto sky = std::make_shared<rt::Shape>();
    sky->graphics().beginFill(0xFCE4EC);
    sky->graphics().drawRect(0, 0, 1280, 768);
    sky->graphics().endFill();
    screen->addChild(sky);
    rt::stage().addChild(screen);

    auto& p = PrivacyPolicy::INS();
    p.btnConfigMagnetCorner = true;
    p.btnConfigSize = 0.75;
    p.btnConfigBorder = -12;
    p.init(rt::Runtime::get().stageShared(), 1280, 768);
    // A finished load only means that an answer came; whether its text was usable is what the next
    // check tells.
    ASSERT_TRUE(until([&] { return !p.panel().loading(); }));
    EXPECT_FALSE(p.panel().showsPleaseConnect());
    auto* tf = p.panel().field();
    EXPECT_NE(std::string::npos, tf->text().find("Privacy Rules for Parents"));
    EXPECT_EQ(std::string::npos, tf->htmlText().find("<title>"));
    EXPECT_EQ(tf->htmlText(), *privacy::PolicyText::readCache());
    // The popups of the sample data end; the consent button shows, as after a first run.
    ASSERT_TRUE(until([&] { return !p.engine()->currentPopup().empty(); }));
    p.engine()->parseCmdList("btnMainConsent=1; goto=game;");
    ASSERT_GT(p.btnMainConsent()->scaleX(), 0);

    auto host = rt::create<rt::MovieClip>();
    host->setPosition(1180, 80);
    screen->addChild(host);
    startup::BootUp::init();
    startup::BootUp::instance().addConfigBtn(*host);
    auto* mount = dynamic_cast<rt::DisplayObjectContainer*>(host->getChildAt(0));
    ASSERT_TRUE(mount);
    auto* cfg = mount->child<BtnConfig>("cfg");
    ASSERT_TRUE(cfg);
    EXPECT_EQ(2, cfg->quadrant());
    // The menu has two frames for a quadrant, and the second is for a shown consent button:
    // quadrant 2 gives 2 * 2 = 4.
    EXPECT_EQ(4, cfg->menu()->currentFrame());
    tapAt(*cfg->btnConfig());
    EXPECT_TRUE(cfg->menu()->visible());
    shot("privacy-settings-menu");

    tapAt(*p.btnMainPrivacy());
    EXPECT_TRUE(p.panel().shown());
    shot("privacy-text");
    rt::stage().pointerMove(640, 600);
    rt::stage().pointerDown(640, 600);
    rt::Runtime::get().stepFrames(1);
    rt::stage().pointerMove(640, 200);
    rt::Runtime::get().stepFrames(1);
    rt::stage().pointerUp(640, 200);
    // The drag went up by 400 from the start position: -340 - 400 = -740.
    EXPECT_EQ(-740, tf->y());
    shot("privacy-text-scrolled");
    tapAt(*p.getChildByName("btnClose"));
    EXPECT_FALSE(p.panel().shown());
}

}  // namespace
