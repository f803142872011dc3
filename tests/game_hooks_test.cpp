// The game's side of the app services on the real root scene: the six cross-promotion events
// as a table of event to effect, the return to the app after a cross-promotion tap, the
// more-games link with its network check, the interstitial points of Play and of the end of
// tool scene B with a wrapper that answers in the ways a wrapper can (and without one), the
// house interstitial of the show screen and the rating point of the title.
#include <gtest/gtest.h>

#include "driver_steps.h"
#include "game_start.h"
#include "temp_dir.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/Program.h"
#include "game/GameSounds.h"
#include "game/Install.h"
#include "game/RootScene.h"
#include "game/ServiceHooks.h"
#include "library/ScreenSymbols.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Audio.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "startup/PreloaderActive.h"

namespace {

using game::RootScene;
using game::ServiceHooks;

// A wrapper that records what it is asked and answers when told (or at once, when asked to).
struct FakeWrapper : rt::EventDispatcher {
    // By default ads are both supported and allowed. The hooks read the two flags through lambdas
    // at call time, so a test can flip one midway without attaching again.
    bool supported = true;
    bool showAds = true;
    std::vector<std::string> calls;
    std::string answerAtOnce;  // dispatched inside showInterstitialAd when set

    // A test that sends an answer may check its effect on the next line, with no frames run in
    // between.
    void answer(const char* type) { dispatchEvent(rt::Event(type)); }
};

// Each lambda copies the shared pointer, so the wrapper lives as long as the hooks keep them. The
// events getter hands out a plain pointer that rests on the same ownership.
void attach(ServiceHooks& h, const std::shared_ptr<FakeWrapper>& w) {
    h.ads.isSupported = [w] { return w->supported; };
    h.ads.canShow = [w] { return w->showAds; };
    h.ads.setVisibility = [w](bool v) { w->calls.push_back(v ? "setVisibility(true)" : "setVisibility(false)"); };
    h.ads.showInterstitialAd = [w](bool loading) {
        w->calls.push_back(loading ? "showInterstitialAd(true)" : "showInterstitialAd(false)");
        // The request is recorded before the answer goes out, because the answer's handlers run
        // nested inside this call. An empty string leaves the answering to the test.
        if (!w->answerAtOnce.empty()) w->answer(w->answerAtOnce.c_str());
    };
    h.ads.events = [w]() -> rt::EventDispatcher* { return w.get(); };
}

class Hooks : public ::testing::Test {
protected:
    // The order matters: localization and the local store are cleared before the game starts, so
    // it can't pick up what an earlier test left, and the hooks are replaced after the start, once
    // there is a root scene to hold them.
    void SetUp() override {
        dataDir_ = makeTempDir("tardimo_hooks_");
        std::filesystem::create_directories(dataDir_);
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        startGame(dataDir_);
        // Sounds are counted from this backend's events, so rec_ must keep pointing to the one now
        // in use; the fixture doesn't own it.
        rec_ = &rt::useRecordingBackend();
        wrapper = std::make_shared<FakeWrapper>();
        attach(hooks(), wrapper);
        hooks().showMoreGames = [this] { calls().push_back("showMoreGamesApp"); };
        hooks().showHouseInterstitial = [this] { calls().push_back("showInterstitialAds"); };
        // These lambdas capture the fixture and read its fields on each call, so setting offline
        // or resumeUp in a test is enough to change the answer.
        hooks().noNetwork = [this] { return offline; };
        hooks().showNoNetworkDialog = [this] {
            calls().push_back("no-network dialog");
            return true;
        };
        hooks().resumeDialogUp = [this] { return resumeUp; };
        // A failed assertion here keeps the test body from running, so the tests can take for
        // granted that they begin on the title.
        ASSERT_EQ("", run("wait 20"));
        ASSERT_EQ(RootScene::FRAME_TITLE, root().currentFrame());
    }

    // The runtime goes first, while the fixture that its hooks point to still exists. The folder
    // is deleted with an error code, so a failed removal neither throws nor fails the test.
    void TearDown() override {
        rt::Runtime::get().reset();
        rt::useRecordingBackend();
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

    // Looked up again on each call and dereferenced without a check: the root scene has to be the
    // first child of the stage.
    RootScene& root() { return *dynamic_cast<RootScene*>(rt::stage().getChildAt(0)); }
    ServiceHooks& hooks() { return root().serviceHooks(); }
    std::vector<std::string>& calls() { return wrapper->calls; }

    // Gives the error text of the steps, empty when all of them went through, which is why callers
    // compare it with an empty string.
    std::string run(const std::string& steps) { return stepsError(steps); }

    // Claims of the interstitial points on preloaderActive.
    static int holds() {
        // Each matching owner adds one, so two points holding at once would show as 2, while a
        // claim under another name, such as the in-app review's, isn't counted.
        int n = 0;
        for (const auto& o : startup::PreloaderActive::INS().owners()) n += o == "interstitial point";
        return n;
    }
    bool musicPlaying() {
        auto& s = *root().sounds;
        // The channel can be null when no music has been started, and that counts as not playing.
        return s.myChannel && s.myChannel->playing();
    }
    // The count runs over all events recorded so far and is not reset between rows, so tests take
    // a value before the action and compare the difference.
    int plays(const std::string& name) const {
        int n = 0;
        for (const auto& e : rec_->events())
            if (e.kind == "play" && e.name == name) ++n;
        return n;
    }
    void activateApp() {
        // Going inactive first makes the second call a real change of state, like leaving the app
        // and coming back.
        rt::NativeApplication::instance().setActive(false);
        rt::NativeApplication::instance().setActive(true);
    }
    // To the end of tool scene B with its next button showing.
    void toEndOfToolSceneB() {
        // The jump skips the play that leads to the end of the scene, so the button is shown by
        // hand.
        root().gotoAndStop(RootScene::FRAME_TOOLS_B);
        root().getChildByName("next_btn2")->setVisible(true);
        ASSERT_EQ("", run("wait 20"));
    }

    std::filesystem::path dataDir_;
    rt::RecordingBackend* rec_ = nullptr;
    std::shared_ptr<FakeWrapper> wrapper;
    bool offline = false;
    bool resumeUp = false;
};

// ---- Cross-promotion events ------------------------------------------------------------------

TEST_F(Hooks, EachCrossPromotionEventHasItsEffects) {
    using Handler = void (ServiceHooks::*)(rt::Event&);
    // outClickBefore is the state set up before the handler runs; the other flags and the call
    // list are what is expected after it.
    struct Row {
        const char* type;
        Handler handler;
        bool outClickBefore;
        // soundsStopped and musicBack are checked one way: false means the row makes no claim
        // about the music afterwards. musicBack also decides the start, with the music off when
        // true and on when false.
        bool outClick, interstitial, soundsStopped, musicBack, awaitsActivation;
        std::vector<std::string> wrapperCalls;
    };
    // The two moreAppsDismissed rows differ in the earlier tap alone: after a tap the music has to
    // come back, without one the banner view is shown again and no return of the music is asked
    // for.
    const Row rows[] = {
        {"moreAppsClicked", &ServiceHooks::talMoreAppsClicked, false, true, true, true, false, true, {}},
        {"bannerClicked", &ServiceHooks::talBannerClicked, false, true, true, true, false, true, {}},
        {"interstitialClicked", &ServiceHooks::talInterstitialsClicked, false, true, true, true, false, true, {}},
        {"moreAppsDismissed", &ServiceHooks::talMoreAppsDismissed, true, false, false, false, true, false,
         {"setVisibility(true)"}},
        {"moreAppsDismissed", &ServiceHooks::talMoreAppsDismissed, false, false, false, false, false, false,
         {"setVisibility(true)"}},
        {"interstitialDisplayed", &ServiceHooks::talInterstitialsDisplayed, false, false, true, false, false, true, {}},
        {"interstitialDismissed", &ServiceHooks::talInterstitialsDismissed, true, false, false, false, false, false,
         {"setVisibility(true)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + (row.outClickBefore ? " after a tap" : ""));
        root().TalVornOutClick = row.outClickBefore;
        // The mark starts opposite to what the row expects where it matters: set for
        // interstitialDismissed, which must clear it, and clear for the events that must set it.
        root().talvornInterstitial = std::string(row.type) == "interstitialDismissed";
        // An earlier row may have left its activation listener behind; without this,
        // awaitingActivation would report that one instead of the current handler's.
        rt::NativeApplication::instance().off(rt::Event::ACTIVATE, &hooks(), &ServiceHooks::talvornOnActivate);
        if (row.musicBack) root().activateSound(false);
        else root().sounds->restoreSoundToggles();
        ASSERT_EQ(!row.musicBack, musicPlaying());
        calls().clear();
        rt::LogCapture log;
        // The handler is called directly with a hand-made event, so what follows is the effect of
        // that one method. For bannerClicked the log must hold " +[EVENT]:bannerClicked".
        rt::Event e(row.type);
        (hooks().*row.handler)(e);
        EXPECT_TRUE(log.contains(std::string(" +[EVENT]:") + row.type));
        EXPECT_EQ(row.outClick, root().TalVornOutClick);
        EXPECT_EQ(row.interstitial, root().talvornInterstitial);
        if (row.soundsStopped) EXPECT_FALSE(musicPlaying());
        if (row.musicBack) EXPECT_TRUE(musicPlaying());
        EXPECT_EQ(row.awaitsActivation, hooks().awaitingActivation());
        EXPECT_EQ(row.wrapperCalls, calls());
    }
}

TEST_F(Hooks, TheNextActivationAfterATapBringsTheMusicBackOnceAndTheListenerGoes) {
    rt::Event tap("bannerClicked"), displayed("interstitialDisplayed");
    auto& app = rt::NativeApplication::instance();
    // Others may listen for activation too, so the test compares with this starting count rather
    // than with a fixed number.
    const std::size_t others = app.listenerCount(rt::Event::ACTIVATE);
    hooks().talBannerClicked(tap);
    hooks().talInterstitialsDisplayed(displayed);
    hooks().talMoreAppsClicked(tap);  // registered again: still one listener
    EXPECT_EQ(others + 1, app.listenerCount(rt::Event::ACTIVATE));
    EXPECT_FALSE(musicPlaying());
    const int before = plays("bg_sound");
    activateApp();
    EXPECT_EQ(before + 1, plays("bg_sound"));
    EXPECT_TRUE(musicPlaying());
    EXPECT_FALSE(root().TalVornOutClick);
    EXPECT_FALSE(hooks().awaitingActivation());
    // No tap came before this second activation, so it must not start the song again: the count
    // stays at one above the start.
    activateApp();
    EXPECT_EQ(before + 1, plays("bg_sound"));
}

TEST_F(Hooks, ReturnAfterATapLeavesTheMusicOffWhenItsToggleIsOffOrTheResumeDialogIsUp) {
    struct Row {
        const char* what;
        bool toggleOff, resumeDialog;
    };
    for (const Row row : {Row{"toggle off", true, false}, Row{"resume dialog up", false, true}}) {
        SCOPED_TRACE(row.what);
        // Both rows begin with the music toggle on, whatever the row before did.
        root().sounds->restoreSoundToggles();
        if (row.toggleOff) ASSERT_EQ("", run("tap music_mc; wait 2"));
        ASSERT_EQ(row.toggleOff ? game::Sounds::TOGGLE_OFF : game::Sounds::TOGGLE_ON,
                  root().child<rt::MovieClip>("music_mc")->currentFrame());
        resumeUp = row.resumeDialog;
        rt::Event tap("moreAppsClicked");
        hooks().talMoreAppsClicked(tap);
        const int before = plays("bg_sound");
        // The return still counts as handled: the tap mark is cleared and the listener removed in
        // both rows, and just the song is held back.
        activateApp();
        EXPECT_EQ(before, plays("bg_sound"));
        EXPECT_FALSE(root().TalVornOutClick);
        EXPECT_FALSE(hooks().awaitingActivation());
        if (row.toggleOff) ASSERT_EQ("", run("tap music_mc; wait 2"));  // back on for the next row
        resumeUp = false;
    }
}

TEST_F(Hooks, HouseInterstitialTapFollowedByItsDismissalLeavesNoMarks) {
    rt::Event clicked("interstitialClicked"), dismissed("interstitialDismissed");
    // The tap sets both marks and the dismissal alone has to clear them, as the app is never
    // activated in between.
    hooks().talInterstitialsClicked(clicked);
    hooks().talInterstitialsDismissed(dismissed);
    EXPECT_FALSE(root().talvornInterstitial);
    EXPECT_FALSE(root().TalVornOutClick);
}

// ---- More games ------------------------------------------------------------------------------

TEST_F(Hooks, MoreGamesLinkOpensThePanelOnlineAndTheNoNetworkDialogOffline) {
    ASSERT_EQ("", run("tap play_btn"));  // no wrapper answer needed: unsupported below
    wrapper->supported = false;
    struct Row {
        bool offline;
        std::vector<std::string> calls;
        bool logged;
    };
    // The calls are compared in order: online, the banner view is hidden before the panel opens.
    // Offline the dialog replaces both, and neither a visibility call nor the log line may appear.
    const Row rows[] = {{false, {"setVisibility(false)", "showMoreGamesApp"}, true}, {true, {"no-network dialog"}, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offline ? "offline" : "online");
        offline = row.offline;
        calls().clear();
        rt::LogCapture log;
        rt::MouseEvent click(rt::MouseEvent::CLICK, true);
        root().btnLinkHandler(click);
        // Propagation is stopped in both rows, so the click ends at the link even when no panel
        // opens.
        EXPECT_TRUE(click.propagationStopped());
        EXPECT_EQ(row.calls, calls());
        EXPECT_EQ(row.logged, log.contains("btnLinkHandler called"));
    }
}

// ---- Interstitial points ---------------------------------------------------------------------

TEST_F(Hooks, PlayWithASupportedWrapperWaitsForItsFirstAnswerAndGoesOnOnce) {
    struct Row {
        std::vector<const char*> answers;
    };
    // Failure and dismissal are equally good as a first answer. The longer rows add late answers,
    // which must find nothing left to finish.
    const Row rows[] = {{{"SCREEN_DISMISSED"}},
                        {{"FAILED_LOAD", "FAILED_LOAD"}},
                        {{"FAILED_LOAD", "SCREEN_DISMISSED"}},
                        {{"SCREEN_DISMISSED", "FAILED_LOAD", "SCREEN_DISMISSED"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answers.size());
        root().gotoAndStop(RootScene::FRAME_TITLE);
        ASSERT_EQ("", run("wait 20"));
        ASSERT_TRUE(musicPlaying());
        calls().clear();
        const int clicks = plays("djBtn_sound");
        ASSERT_EQ("", run("tap play_btn; wait 5"));
        EXPECT_EQ(std::vector<std::string>{"showInterstitialAd(true)"}, calls());
        EXPECT_EQ(RootScene::FRAME_TITLE, root().currentFrame());
        // While the point waits, the title stays, the music is silent and exactly one claim is
        // held on preloaderActive.
        EXPECT_FALSE(musicPlaying());
        EXPECT_EQ(1, holds());
        ASSERT_EQ("", run("tap play_btn; wait 2"));  // a second press while it waits starts nothing
        EXPECT_EQ(1u, calls().size());
        // The answers go out back to back with no frames between, so the later ones arrive right
        // after the first has ended the point.
        for (const char* a : row.answers) wrapper->answer(a);
        ASSERT_EQ("", run("wait 2"));
        EXPECT_EQ(RootScene::FRAME_INTRO, root().currentFrame());
        EXPECT_EQ(0, holds());
        EXPECT_TRUE(musicPlaying());
        // Two presses and up to three answers still add up to a single click sound.
        EXPECT_EQ(clicks + 1, plays("djBtn_sound"));
        EXPECT_FALSE(hooks().interstitialPending());
    }
}

TEST_F(Hooks, EndOfToolSceneBWithASupportedWrapperGoesToFaceCareOnce) {
    // A row either sends its answers later, one by one, or has the wrapper answer inside the
    // request through atOnce.
    struct Row {
        std::vector<const char*> answers;
        const char* atOnce;
    };
    const Row rows[] = {{{"FAILED_LOAD", "FAILED_LOAD"}, ""},
                        {{"FAILED_LOAD", "SCREEN_DISMISSED"}, ""},
                        {{}, "FAILED_LOAD"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.atOnce);
        wrapper->answerAtOnce = row.atOnce;
        toEndOfToolSceneB();
        calls().clear();
        const int clicks = plays("djBtn_sound");
        ASSERT_EQ("", run("tap next_btn2; wait 2"));
        EXPECT_EQ(std::vector<std::string>{"showInterstitialAd(true)"}, calls());
        EXPECT_EQ(clicks + 1, plays("djBtn_sound"));  // the scene's own click, none of the point's
        // With atOnce set, the point has already begun and ended within the tap, so there is no
        // waiting state to check. The SCREEN_DISMISSED sent below is then the late answer, not the
        // first.
        if (!row.answers.empty()) {
            EXPECT_EQ(RootScene::FRAME_TOOLS_B, root().currentFrame());
            EXPECT_EQ(1, holds());
        }
        // The first answer goes on to face care; a later one must not move face care on.
        wrapper->answer(row.answers.empty() ? "SCREEN_DISMISSED" : row.answers[0]);
        ASSERT_EQ("", run("wait 2"));
        EXPECT_EQ(RootScene::FRAME_FACE_CARE, root().currentFrame());
        // The scene is moved one frame on by hand so that a late answer would show: a second jump
        // to face care would pull it back from dress up.
        root().nextFrame();
        // Starts at 1 because answer 0 has been sent above; with an empty list the loop doesn't
        // run.
        for (std::size_t i = 1; i < row.answers.size(); ++i) wrapper->answer(row.answers[i]);
        EXPECT_EQ(RootScene::FRAME_DRESS_UP, root().currentFrame());
        EXPECT_EQ(0, holds());
        EXPECT_EQ(clicks + 1, plays("djBtn_sound"));
    }
}

TEST_F(Hooks, WithoutAdSupportOrAdsTheGameGoesOnAtOnce) {
    struct Row {
        const char* what;
        bool supported, showAds;
    };
    // Each row turns off one condition and leaves the other on, which shows that either alone is
    // enough to skip the wrapper.
    for (const Row row : {Row{"desktop", false, true}, Row{"ads off", true, false}}) {
        SCOPED_TRACE(row.what);
        wrapper->supported = row.supported;
        wrapper->showAds = row.showAds;
        root().gotoAndStop(RootScene::FRAME_TITLE);
        ASSERT_EQ("", run("wait 20"));
        calls().clear();
        const int clicks = plays("djBtn_sound");
        ASSERT_EQ("", run("tap play_btn; wait 2"));
        EXPECT_EQ(RootScene::FRAME_INTRO, root().currentFrame());
        EXPECT_EQ(clicks + 1, plays("djBtn_sound"));
        EXPECT_TRUE(musicPlaying());
        toEndOfToolSceneB();
        ASSERT_EQ("", run("tap next_btn2; wait 2"));
        EXPECT_EQ(RootScene::FRAME_FACE_CARE, root().currentFrame());
        // The list was cleared before the Play tap, so this covers both points: neither asked the
        // wrapper for anything.
        EXPECT_TRUE(calls().empty());
        EXPECT_EQ(0, holds());
    }
}

TEST_F(Hooks, TheEndOfAnInterstitialPointLeavesAnotherPhasesClaimOnPreloaderActive) {
    auto& flag = startup::PreloaderActive::INS();
    ASSERT_FALSE(flag.toBoolean());
    // The other claim is taken before the point takes its own, so the two overlap while the
    // wrapper is waited for.
    auto review = flag.hold("in-app review");
    ASSERT_EQ("", run("tap play_btn; wait 2"));
    // Two claims are held now, yet the value is 1 and not 2: it tells whether there is a claim,
    // not how many.
    EXPECT_EQ(1.0, flag.value().toNumber());
    wrapper->answer("FAILED_LOAD");
    EXPECT_EQ(RootScene::FRAME_INTRO, root().currentFrame());
    EXPECT_EQ(1.0, flag.value().toNumber());
    // With the point's claim already gone, this was the last one, and its release turns the flag
    // off.
    review.release();
    EXPECT_FALSE(flag.toBoolean());
}

TEST_F(Hooks, AnAnswerAfterTheRootWasMovedElsewhereDoesNotMoveItAgain) {
    ASSERT_EQ("", run("tap play_btn; wait 2"));
    ASSERT_TRUE(hooks().interstitialPending());
    // The scene leaves the title while the point is still pending. The late answer must then end
    // the point, giving up its claim and pending state, but without the jump to the intro.
    root().gotoAndStop(RootScene::FRAME_TOOLS_A);
    wrapper->answer("SCREEN_DISMISSED");
    EXPECT_EQ(RootScene::FRAME_TOOLS_A, root().currentFrame());
    EXPECT_EQ(0, holds());
    EXPECT_FALSE(hooks().interstitialPending());
}

// ---- Show screen and title -------------------------------------------------------------------

TEST_F(Hooks, ShowScreenHidesTheBannerViewThenAsksForTheHouseInterstitial) {
    // The start of the game may already have made calls; they are dropped so that the list holds
    // those of the show screen alone.
    calls().clear();
    root().gotoAndStop(RootScene::LABEL_SHOW);
    EXPECT_EQ((std::vector<std::string>{"setVisibility(false)", "showInterstitialAds"}), calls());
}

TEST_F(Hooks, RatingPointChecksBeforeItCountsOnEveryTitleVisit) {
    struct Row {
        bool supported, exists, conditions, rated;
        std::vector<std::string> steps;
    };
    // The dialog needs conditions met and the current version not yet rated. The counter comes
    // last and runs even when no dialog is shown, so a visit isn't counted before its own check.
    // Unsupported or absent, the point does nothing at all.
    const Row rows[] = {
        {true, true, true, false, {"conditions", "rated", "show", "count"}},
        {true, true, true, true, {"conditions", "rated", "count"}},
        {true, true, false, false, {"conditions", "count"}},
        {true, false, true, false, {}},
        {false, true, true, false, {}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> steps;
        wrapper->supported = row.supported;
        // These lambdas refer to row and steps by reference, so they may be called only within
        // this pass of the loop.
        auto& r = hooks().rating;
        r.exists = [&] { return row.exists; };
        r.areRatingConditionsMet = [&] { steps.push_back("conditions"); return row.conditions; };
        r.didRateCurrentVersion = [&] { steps.push_back("rated"); return row.rated; };
        r.showRatingDialog = [&] { steps.push_back("show"); };
        r.incrementEventCounter = [&] { steps.push_back("count"); };
        // The scene already stands on the title, so it leaves for the intro first; coming back
        // makes the one visit whose steps are compared.
        root().gotoAndStop(RootScene::FRAME_INTRO);
        root().gotoAndStop(RootScene::FRAME_TITLE);
        EXPECT_EQ(row.steps, steps);
        // Clears the lambdas before the steps they refer to go out of scope, so a later title
        // visit can't reach them.
        hooks().rating = {};
    }
}

}  // namespace
