// The leave and resume dialogs: sizes, the deactivation matrix, keys with the cross-promotion
// panel open and closed, the panels' buttons, the banner areas and the ad banner view.
#include <gtest/gtest.h>

#include <cmath>

#include "dialogs/LeaveUi.h"
#include "library/DialogSymbols.h"
#include "runtime/TextField.h"
#include "startup/PreloaderActive.h"
#include "talvorn_fixture.h"

namespace {

using dialogs::LeaveUi;

// The root scene's side as the dialogs see it.
struct FakeHost {
    // preloaderActive, talvornInterstitial and adsSupported are read whenever a callback runs,
    // while hasTalvorn counts only at the moment host() builds the callbacks, so a test must set
    // it before it calls make().
    bool preloaderActive = false;
    bool talvornInterstitial = false;
    bool hasTalvorn = true;
    bool adsSupported = true;
    // Sound and banner-view calls share one list, so a test can compare their order with each
    // other and not just their number.
    std::vector<std::string> calls;

    // The callbacks capture this object by pointer. A test can thus change a flag after the dialog
    // was created and the next call sees it, but the FakeHost has to stay at the same address
    // while the dialog can still call back.
    dialogs::LeaveUiHost host() {
        dialogs::LeaveUiHost h;
        h.activateSound = [this](bool on) { calls.push_back(on ? "sound on" : "sound off"); };
        h.preloaderActive = [this] { return preloaderActive; };
        // With hasTalvorn off both callbacks stay unset, which stands for a host that has no
        // cross-promotion mark to read or clear.
        if (hasTalvorn) {
            h.talvornInterstitial = [this] { return talvornInterstitial; };
            h.clearTalvornInterstitial = [this] { talvornInterstitial = false; };
        }
        h.adsSupported = [this] { return adsSupported; };
        h.setAdVisibility = [this](bool v) { calls.push_back(v ? "banner view shown" : "banner view hidden"); };
        return h;
    }
};

// Drives a dialog through application activation, keys and mouse events, and collects what comes
// out of it: banner placements, exits, dialog events and the host's calls.
class LeaveUiTest : public TalvornTest {
protected:
    // A side of 0 means "not given". The callbacks refer to the fixture's members, so the counts
    // and lists go on growing when a test makes several dialogs.
    std::shared_ptr<LeaveUi> make(int w = 0, int h = 0) {
        auto ui = LeaveUi::create(rt::Runtime::get().stageShared(), fake.host(), w, h);
        ui->showBanner = [this](const dialogs::BannerPlacement& b, std::shared_ptr<rt::DisplayObject>) { banners.push_back(b); };
        // Counting replaces the real exit, so a test can press Yes and still check what follows.
        ui->exitApp = [this] { ++exits; };
        events.listen(*ui, {LeaveUi::EVENT_RESUME_OPEN, LeaveUi::EVENT_RESUME_CLOSE, LeaveUi::EVENT_LEAVE_OPEN,
                            LeaveUi::EVENT_LEAVE_CLOSE});
        return ui;
    }
    static rt::MovieClip* panel(LeaveUi& ui, const char* n) { return ui.child<rt::MovieClip>(n); }
    // Both conditions are needed: before the first dialog opens ui->visible() is already false,
    // and closing is seen by the tests as leaving the stage.
    static bool up(LeaveUi& ui) { return ui.onStage() && ui.visible(); }
    // Both panels exist as children from creation on, so finding one says nothing about whether it
    // shows; its own visible flag decides, together with that of the whole dialog.
    static bool showing(LeaveUi& ui, const char* n) { return up(ui) && panel(ui, n)->visible(); }
    // Sends the event straight to the target without any hit test, so it works whatever lies on
    // top. TapsOnTheStageReachTheButtons covers the way through stage coordinates.
    static void press(rt::DisplayObject& target, const char* type) {
        rt::MouseEvent e(type, true);
        target.dispatchEvent(e);
    }
    static void deactivate() { rt::NativeApplication::instance().setActive(false); }
    static void activate() { rt::NativeApplication::instance().setActive(true); }
    // Returns true when a listener prevented the key's default action, and not simply when the key
    // was used: Menu opens the leave dialog and still gives false.
    static bool key(unsigned code) { return rt::NativeApplication::instance().deliverKey(code); }

    FakeHost fake;
    std::vector<dialogs::BannerPlacement> banners;
    int exits = 0;
    EventLog events;
};

// The design is 800 by 480. With no side given the width is 95% of the stage's 1280, so 1216, and
// the height is 1216 * 480 / 800 = 729.6, cut to 729. One given side sets the other by the same
// proportion: 300 high gives 500 wide, and 333 wide gives 199.8, cut to 199. With both sides
// given, as in 640 by 200, the proportion is not kept.
TEST_F(LeaveUiTest, SizesFollowTheStageWidthOrTheGivenSides) {
    struct Case {
        int w, h;
        int wantW, wantH;
    };
    for (const Case& c : {Case{0, 0, 1216, 729}, Case{700, 0, 700, 420}, Case{0, 300, 500, 300}, Case{640, 200, 640, 200},
                          Case{333, 0, 333, 199}}) {
        auto ui = make(c.w, c.h);
        EXPECT_EQ(c.wantW, ui->uiWidth()) << c.w << "x" << c.h;
        EXPECT_EQ(c.wantH, ui->uiHeight()) << c.w << "x" << c.h;
        // The ratios come from the whole-pixel sizes after cutting, so the two can differ slightly
        // even when the proportion was kept.
        EXPECT_DOUBLE_EQ(c.wantW / 800.0, ui->widthRatio());
        EXPECT_DOUBLE_EQ(c.wantH / 480.0, ui->heightRatio());
        EXPECT_DOUBLE_EQ(ui->widthRatio(), panel(*ui, "leave_ui")->scaleX());
        EXPECT_DOUBLE_EQ(ui->heightRatio(), panel(*ui, "resume_ui")->scaleY());
    }
}

TEST_F(LeaveUiTest, OnTheCanvasThePanelIsCentredWithTheBannerInItsArea) {
    auto ui = make();
    EXPECT_FALSE(ui->visible());
    EXPECT_DOUBLE_EQ(1.52, ui->widthRatio());
    EXPECT_DOUBLE_EQ(1.51875, ui->heightRatio());
    deactivate();
    ASSERT_TRUE(up(*ui));
    // Centring on the 1280 by 768 stage gives (1280 - 1216) / 2 = 32 and (768 - 729) / 2 = 19.5;
    // the half pixel is kept.
    EXPECT_DOUBLE_EQ(32, ui->x());
    EXPECT_DOUBLE_EQ(19.5, ui->y());
    ASSERT_EQ(1u, banners.size());
    const auto& b = banners[0];
    EXPECT_EQ("horizontal", b.type);
    // The expected numbers below are written with two decimals, hence the tolerance of half a
    // hundredth.
    auto near = [](double want, double got) { EXPECT_NEAR(want, got, 0.005); };
    near(313.12, b.x), near(455.62, b.y), near(586.72, b.width), near(224.78, b.height);
    near(15.04, b.containerX), near(14.99, b.containerY), near(558.14, b.containerWidth), near(197.8, b.containerHeight);
    near(182.03, b.thumbSize);
}

// The resume dialog opens only when neither the preloader flag nor the cross-promotion mark is
// set. The mark is used up by the deactivation even when the preloader flag alone would have kept
// the dialog away, as the row "both" shows.
TEST_F(LeaveUiTest, DeactivationMatrix) {
    struct Case {
        const char* name;
        bool preloader, talvorn, hasTalvorn;
        bool wantResume;
        bool wantTalvornAfter;
    };
    const Case cases[] = {
        {"nothing up", false, false, true, true, false},
        {"preloader, interstitial or review", true, false, true, false, false},
        {"cross-promotion tap", false, true, true, false, false},
        {"both", true, true, true, false, false},
        {"host without the mark, preloader", true, false, false, false, false},
        {"host without the mark", false, false, false, true, false},
    };
    for (const Case& c : cases) {
        rt::NativeApplication::instance().resetForTests();
        // Assigning in place restores the defaults and empties the call list, while the address
        // that the callbacks captured stays the same.
        fake = {};
        fake.preloaderActive = c.preloader;
        fake.talvornInterstitial = c.talvorn;
        fake.hasTalvorn = c.hasTalvorn;
        auto ui = make();
        deactivate();
        EXPECT_TRUE(ui->backgroundMode) << c.name;
        EXPECT_EQ(c.wantResume, ui->resumeOn) << c.name;
        EXPECT_EQ(c.wantResume, showing(*ui, "resume_ui")) << c.name;
        EXPECT_EQ(c.wantTalvornAfter, fake.talvornInterstitial) << c.name;
        // The sound goes off only together with the resume dialog; in the suppressed cases no
        // sound call may come first in the list.
        EXPECT_EQ(c.wantResume, !fake.calls.empty() && fake.calls[0] == "sound off") << c.name;
        activate();
        EXPECT_FALSE(ui->backgroundMode) << c.name;
        EXPECT_EQ(c.wantResume, ui->resumeOn) << c.name << ": the resume dialog stays until tapped";
        // The stage holds its own reference to an open dialog, so letting go of ui at the end of
        // the round would not take it away from the next case.
        rt::Runtime::get().stage().removeChildren();
    }
}

// The mark excuses one deactivation only: the first one clears it and opens nothing, the second
// finds it cleared and opens the dialog, which leaves exactly one open event.
TEST_F(LeaveUiTest, AfterACrossPromotionTapTheSecondDeactivationOpensTheResumeDialog) {
    fake.talvornInterstitial = true;
    auto ui = make();
    deactivate();
    activate();
    EXPECT_FALSE(ui->resumeOn);
    deactivate();
    EXPECT_TRUE(ui->resumeOn);
    EXPECT_EQ(std::vector<std::string>{LeaveUi::EVENT_RESUME_OPEN}, events.types);
}

TEST_F(LeaveUiTest, TappingTheResumePanelResumesAndGivesTheBannerViewBack) {
    auto ui = make();
    deactivate();
    activate();
    // The resume panel listens for a full click on itself, whereas the leave dialog's buttons
    // already act on mouse down.
    press(*panel(*ui, "resume_ui"), rt::MouseEvent::CLICK);
    EXPECT_FALSE(ui->resumeOn);
    EXPECT_FALSE(ui->onStage());
    // Closing undoes opening in reverse order: the banner view comes back before the sound starts
    // again.
    EXPECT_EQ((std::vector<std::string>{"sound off", "banner view hidden", "banner view shown", "sound on"}), fake.calls);
    EXPECT_EQ((std::vector<std::string>{LeaveUi::EVENT_RESUME_OPEN, LeaveUi::EVENT_RESUME_CLOSE}), events.types);
}

TEST_F(LeaveUiTest, BackAndMenuAskToLeaveYesLeavesNoStays) {
    auto ui = make();
    EXPECT_TRUE(key(rt::Keyboard::BACK)) << "Back's own action is prevented";
    EXPECT_TRUE(showing(*ui, "leave_ui"));
    EXPECT_FALSE(panel(*ui, "resume_ui")->visible());
    EXPECT_FALSE(key(rt::Keyboard::MENU));
    EXPECT_TRUE(showing(*ui, "leave_ui"));
    // Menu with the dialog already up sends a second open event, yet the call list below has a
    // single "banner view hidden": the view is not hidden twice.
    EXPECT_EQ((std::vector<std::string>{LeaveUi::EVENT_LEAVE_OPEN, LeaveUi::EVENT_LEAVE_OPEN}), events.types);
    auto* leave = panel(*ui, "leave_ui");
    press(*leave->getChildByName("leaveui_no"), rt::MouseEvent::MOUSE_DOWN);
    EXPECT_FALSE(ui->onStage());
    EXPECT_EQ(0, exits);
    EXPECT_EQ((std::vector<std::string>{"banner view hidden", "banner view shown"}), fake.calls) << "No does not touch the sound";
    // The same dialog object opens again after No took it off the stage, so the button pointers
    // found earlier through leave stay usable.
    key(rt::Keyboard::BACK);
    press(*leave->getChildByName("leaveui_yes"), rt::MouseEvent::MOUSE_DOWN);
    EXPECT_EQ(1, exits);
}

TEST_F(LeaveUiTest, BackOverTheResumeDialogReplacesItAndNoKeepsTheSoundOff) {
    auto ui = make();
    deactivate();
    activate();
    key(rt::Keyboard::BACK);
    EXPECT_FALSE(ui->resumeOn);
    EXPECT_TRUE(showing(*ui, "leave_ui"));
    EXPECT_FALSE(panel(*ui, "resume_ui")->visible());
    press(*panel(*ui, "leave_ui")->getChildByName("leaveui_no"), rt::MouseEvent::MOUSE_DOWN);
    // The sound went off with the deactivation. Back dropped the resume dialog without resuming,
    // and No only closes the leave dialog, so nothing has turned the sound on again.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "sound on"), 0);
    // A deactivation with the leave dialog up turns it into the resume dialog.
    key(rt::Keyboard::MENU);
    deactivate();
    EXPECT_TRUE(showing(*ui, "resume_ui"));
    EXPECT_FALSE(panel(*ui, "leave_ui")->visible());
}

// Escape counts as an ordinary key here and does not open the leave dialog. Each ordinary key
// sends its own "sound off", even when the sound is off already.
TEST_F(LeaveUiTest, OtherKeysStopTheSoundSearchDoesNothing) {
    auto ui = make();
    EXPECT_FALSE(key(rt::Keyboard::SEARCH));
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_FALSE(key(rt::Keyboard::ESCAPE));
    EXPECT_FALSE(key('a'));
    EXPECT_EQ((std::vector<std::string>{"sound off", "sound off"}), fake.calls);
    EXPECT_FALSE(ui->onStage());
    rt::NativeApplication::instance().requestClose();
    EXPECT_EQ("sound off", fake.calls.back()) << "exiting stops the sound";
}

TEST_F(LeaveUiTest, AHostWithoutSoundOrAdsGetsNoSuchCalls) {
    fake.adsSupported = false;
    auto ui = make();
    deactivate();
    EXPECT_EQ(std::vector<std::string>{"sound off"}, fake.calls) << "ads unsupported: no banner-view calls";
    // Taking the first dialog away and resetting the application leaves the checks that follow to
    // the bare dialog.
    rt::Runtime::get().stage().removeChildren();
    rt::NativeApplication::instance().resetForTests();
    // An empty host has no callbacks at all, so opening, a key press and closing must each get by
    // without calling one.
    auto bare = LeaveUi::create(rt::Runtime::get().stageShared(), {});
    bare->showBanner = nullptr;
    deactivate();
    EXPECT_TRUE(bare->resumeOn);
    key('a');
    press(*panel(*bare, "resume_ui"), rt::MouseEvent::CLICK);
    EXPECT_FALSE(bare->onStage());
}

// The cross-promotion client listens at priority 100: a Back or Menu that closes its panel
// never reaches the dialogs; with the panel closed the dialogs get the key.
TEST_F(LeaveUiTest, KeysWithTheMoreGamesPanelOpenAndClosed) {
    grant({});
    answer("getAuth", authAnswer(5, 2));
    start();
    frames(2);
    auto ui = make();
    for (unsigned code : {rt::Keyboard::BACK, rt::Keyboard::MENU}) {
        talvorn::TalVorn::showMoreGamesApp(nullptr);
        ASSERT_TRUE(talvorn::TalVorn::panel()->shown());
        // The first press is spent on the cross-promotion panel, and the second press of the same
        // key opens the leave dialog.
        key(code);
        EXPECT_FALSE(talvorn::TalVorn::panel()->shown()) << code;
        EXPECT_FALSE(ui->onStage()) << code << ": the key closed the panel only";
        key(code);
        EXPECT_TRUE(showing(*ui, "leave_ui")) << code;
        // No closes the dialog again, so the round for Menu starts with nothing up.
        press(*panel(*ui, "leave_ui")->getChildByName("leaveui_no"), rt::MouseEvent::MOUSE_DOWN);
    }
    EXPECT_EQ((std::vector<std::string>{LeaveUi::EVENT_LEAVE_OPEN, LeaveUi::EVENT_LEAVE_OPEN}), events.types);
}

TEST_F(LeaveUiTest, ThePanelsShowTheCatalogueTextsOfTheLanguage) {
    auto ui = make();
    auto* title = panel(*ui, "leave_ui")->child<rt::TextField>("leave_title_txt");
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->text().empty());
    // The label is a child of the button, not of the panel, so it takes two lookups.
    auto* yes = panel(*ui, "leave_ui")->child<rt::DisplayObjectContainer>("leaveui_yes")->child<rt::TextField>("yes_txt");
    ASSERT_TRUE(yes);
    EXPECT_FALSE(yes->text().empty());
}

// The game's own host: the run's preloaderActive flag decides, with or without a root.
TEST_F(LeaveUiTest, TheGameRootHostReadsTheRunsPreloaderFlag) {
    auto& flag = startup::PreloaderActive::INS();
    // The flag is shared by the whole process, so it is cleared before the test and again at its
    // end to keep holds from leaking between tests.
    flag.reset();
    auto ui = LeaveUi::create(rt::Runtime::get().stageShared());
    ui->showBanner = nullptr;
    {
        // The hold lasts as long as this object: leaving the block releases it, and the next
        // deactivation opens the dialog.
        auto hold = flag.hold("AdMob interstitial");
        deactivate();
        EXPECT_FALSE(ui->resumeOn);
        activate();
    }
    deactivate();
    EXPECT_TRUE(ui->resumeOn);
    flag.reset();
}

// Taps at the middle of a button's drawn bounds (as the driver taps) reach it: the art's
// bounds are its own, not the whole design's.
TEST_F(LeaveUiTest, TapsOnTheStageReachTheButtons) {
    auto ui = make();
    auto& st = rt::Runtime::get().stage();
    // The bounds are asked for in stage coordinates, which takes in the panel's scale and
    // position. Pressing and releasing at one point serves both kinds of listener, mouse down on
    // the buttons and click on the resume panel.
    auto tapOn = [&st](rt::DisplayObject& d) {
        rt::Rect b = d.getBounds(&st);
        st.pointerDown(b.x + b.width / 2, b.y + b.height / 2);
        st.pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    };
    key(rt::Keyboard::BACK);
    tapOn(*panel(*ui, "leave_ui")->getChildByName("leaveui_no"));
    EXPECT_FALSE(ui->onStage());
    key(rt::Keyboard::MENU);
    tapOn(*panel(*ui, "leave_ui")->getChildByName("leaveui_yes"));
    EXPECT_EQ(1, exits);
    deactivate();
    tapOn(*panel(*ui, "resume_ui"));
    EXPECT_FALSE(ui->resumeOn);
}

}  // namespace
