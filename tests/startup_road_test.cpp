// The start-up road end to end on the virtual clock: the game's start frame with the
// orchestrator, the privacy component, the ad network's consent step, the advertising
// identifier and the preloader, over the test transport and the extensions' test forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/Options.h"
#include "app/Program.h"
#include "consent/AdId.h"
#include "consent/AdvertConsent.h"
#include "dialogs/LeaveUi.h"
#include "extensions/AdNetwork.h"
#include "extensions/AdvertisingId.h"
#include "extensions/AppServices.h"
#include "extensions/Extensions.h"
#include "game/Install.h"
#include "game/Preloader.h"
#include "game/RootScene.h"
#include "localization/LocalizationGAMETITLE.h"
#include "privacy/PlatformPrivacy.h"
#include "privacy/PrivacyPolicy.h"
#include "privacy/ValueStore.h"
#include "runtime/BuildSettings.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/TestTransport.h"
#include "startup/BootUp.h"
#include "startup/PreloaderActive.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using game::RootScene;
using startup::BootUp;
using startup::PreloaderActive;
using Reply = rt::TestTransport::Reply;

// The flag as the log would print it: true / false for a truth value, digits for a number.
std::string shown(const rt::Value& v) {
    // A text value is put in angle brackets, so a stored string "1" or "true" can't pass for the
    // number or the truth value in a comparison.
    if (v.isBool()) return v.toBoolean() ? "true" : "false";
    return v.isNumber() ? v.toString() : "<" + v.toString() + ">";
}

// Popup data that shows no popup: its start commands set the values and return to the game.
std::string dataReturningToGame(const std::string& values) { return "onStart:'" + values + " goto=game;'"; }

// SetUp does not start the program. A test first adds its routes to the transport and then calls
// start(), because a request may already go out on the first frame tick and one without a route
// fails.
class StartUpRoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is shared by the whole process. This copy is what TearDown puts back after a
        // test has started as a desktop or a phone.
        device_ = rt::device();
        data_ = makeTempDir("tardimo-road-");
        fs::create_directories(data_);
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        extensions::resetForTests();
        transport = std::make_shared<rt::TestTransport>();
        rt::HttpClient::get().setTransport(transport);
    }
    void TearDown() override {
        // The test's own reference to the scene goes first, before the singletons that the scene
        // works with are reset.
        root_.reset();
        app::setRootSceneFactory(nullptr);
        RootScene::setStartUpRoad(false);
        BootUp::resetForTests();
        privacy::PrivacyPolicy::resetForTests();
        consent::AdvertConsent::resetForTests();
        consent::AdId::resetForTests();
        extensions::resetForTests();
        rt::HttpClient::get().setTransport(nullptr);
        rt::Runtime::get().reset();
        rt::NativeApplication::instance().resetForTests();
        rt::LocalStore::resetAllForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        PreloaderActive::INS().reset();
        rt::setDevice(device_);
        rt::setDataRoot({});
        // With an error code remove_all does not throw, so a folder that can't be deleted does not
        // fail a test that has already passed.
        std::error_code ec;
        fs::remove_all(data_, ec);
    }

    // The program's shipped start on a device kind; `forms` puts test forms in place before
    // the first frame tick.
    void start(const char* device = "desktop", const std::function<void()>& forms = {}) {
        // The factory must be in place before startProgram, since the root scene is expected on
        // the stage as soon as that call returns.
        app::setRootSceneFactory(game::install());
        app::Options o;
        o.headless = true;
        o.device = device;
        o.lang = "en";
        o.dataDir = data_.string();
        o.startUpRoad = true;
        app::startProgram(o);
        // The forms go in after the program's own start but before a tick has run, so the start-up
        // steps find them on their first look.
        if (forms) forms();
        root_ = std::dynamic_pointer_cast<RootScene>(rt::stage().getChildAtShared(0));
        // A failed ASSERT leaves only this helper, not the test that called it. It still marks the
        // test as failed, and root_ is then null.
        ASSERT_TRUE(root_);
    }
    // The program ends and starts again on the same data folder.
    void restart(const char* device = "desktop", const std::function<void()>& forms = {}) {
        // The stores are written out before their in-memory state is dropped below. The second
        // start reads from the files, so a value not yet flushed would be missing there.
        rt::LocalStore::flushAll();
        root_.reset();
        rt::LocalStore::resetAllForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        // Test forms do not outlive a restart. A test that needs them again has to pass them in
        // `forms`.
        extensions::resetForTests();
        // Request counts after a restart cover the second start alone.
        transport->clearCalls();
        start(device, forms);
    }

    static void frames(int n) { rt::Runtime::get().stepFrames(n); }
    // Frame ticks until done() or the limit; answers how many it took (-1: never).
    static int framesUntil(const std::function<bool()>& done, int limit) {
        // The condition is tested before each tick, so 0 means it held already. A result of -1
        // means limit + 1 ticks have run: with a limit of 10 the clock has moved 11 ticks, and
        // what the last of them brought about is not looked at. Tests that go on after a -1 must
        // count that extra tick.
        for (int i = 0; i <= limit; ++i) {
            if (done()) return i;
            rt::Runtime::get().stepFrame();
        }
        return -1;
    }
    bool onTitle() const { return root_->currentFrame() == RootScene::FRAME_TITLE; }
    // exists() comes first, so that asking before the first tick answers false and does not reach
    // instance().
    static bool initialised() { return BootUp::exists() && BootUp::instance().isInit(); }
    static rt::Value store(const char* name) { return privacy::PrivacyPolicy::INS().getGlobalValue(name); }
    std::size_t popupDataRequests() const { return transport->callsTo(rt::buildSettings().consentUrl + "consent.php?&").size(); }
    std::string panelText(const char* field) const {
        auto* panel = root_->bar_content.get();
        auto* tf = panel ? panel->child<rt::TextField>(field) : nullptr;
        return tf ? tf->text() : "<none>";
    }

    rt::DeviceInfo device_;
    fs::path data_;
    std::shared_ptr<rt::TestTransport> transport;
    std::shared_ptr<RootScene> root_;
};

// ---- Roads of a whole start ------------------------------------------------------------------

TEST_F(StartUpRoad, DesktopOfflineStartsOnTheBuiltInDataWithinThePreloadersTime) {
    start("desktop");  // no route: every request fails
    // The capture begins after start(), so the initRoot line found in it must come from the first
    // tick.
    rt::LogCapture log;
    frames(1);
    EXPECT_TRUE(log.contains("[BootUp] initRoot"));
    ASSERT_TRUE(root_->adMob) << "the wrapper is made also where ads are not supported";
    EXPECT_FALSE(root_->rateBox) << "no rating prompt without ads";
    EXPECT_TRUE(root_->leaveui);
    EXPECT_EQ(privacy::PlatformPrivacy().platformOS, privacy::textOf(store("str_os")));
    // The failed request brings the built-in data at once: it returns to the game.
    const int toInit = framesUntil(initialised, 10);
    ASSERT_GE(toInit, 0);
    EXPECT_TRUE(log.contains("[BootUp] Will request consent from funding choice"));
    EXPECT_TRUE(log.contains("[BootUp] skip_fundingchoice"));
    EXPECT_EQ(0, privacy::wholeOf(store("int_iba"))) << "no identifier on a desktop: tracking limited";
    EXPECT_FALSE(BootUp::instance().isIBA());
    EXPECT_FALSE(BootUp::instance().trackingId().has_value()) << "no application services on a desktop";
    EXPECT_TRUE(root_->preloaderActive.toBoolean());
    // The bar counts one step a tick from there on, through whole percentages to 100.
    frames(1);
    EXPECT_EQ("1%", panelText("Loader_txt"));
    auto* bar = root_->bar_content->child<rt::MovieClip>("loadbar")->getChildByName("bar");
    const int toFull = framesUntil([&] { return panelText("Loader_txt") == "100%"; }, 200);
    // A little under 150, because part of the counting was done in the tick before this wait
    // began.
    EXPECT_GE(toFull, 148);
    EXPECT_EQ(150, root_->preloader->frameLoaded) << "frame rate x 5 counted ticks";
    EXPECT_DOUBLE_EQ(1.0, bar->scaleX());
    // The game starts at the first 1-second check after that; the timer fired long before.
    const int toTitle = framesUntil([&] { return onTitle(); }, 40);
    ASSERT_GE(toTitle, 0);
    // The check comes once a second, which is 30 ticks, so the longest wait is one full interval
    // plus one tick of rounding.
    EXPECT_LE(toTitle, 31);
    EXPECT_FALSE(root_->preloaderActive.toBoolean());
    // That is 190 ticks: 150 for the bar, 30 for the check and 10 for the steps before the bar
    // starts.
    EXPECT_LT(rt::Runtime::get().frameCount(), 6 * 30 + 10) << "within the preloader's 5 seconds and one check";
}

TEST_F(StartUpRoad, ASilentConsentServerTimesOutAfter150TicksAndTheRoadGoesOn) {
    // never() leaves the request open, neither answered nor failed. Without a route it would fail
    // at once and the built-in data would come early, so the timeout would not be tested.
    transport->route("GET", rt::buildSettings().consentUrl, Reply::text("").never());
    start("desktop");
    frames(1);
    ASSERT_EQ(1u, popupDataRequests());
    // Together with the first tick this makes 150 ticks since the start, but only 149 of the wait.
    frames(149);
    EXPECT_FALSE(initialised()) << "still waiting for the popup data";
    EXPECT_EQ("<none>", panelText("Loader_txt")) << "the panel shows its wait text";
    EXPECT_NE("", panelText("wait2"));
    // The privacy component counts its wait from the tick after the request.
    const int more = framesUntil(initialised, 5);
    // 1 + 149 + 2 = 152 ticks have run by now. The first one sent the request and is not counted,
    // which leaves the 151 of the message.
    EXPECT_EQ(2, more) << "the built-in data comes on the 151st tick of the wait";
    EXPECT_EQ(1u, popupDataRequests());
    // The bar only starts now: the title comes 150 counted ticks later, not with the timer.
    EXPECT_EQ(-1, framesUntil([&] { return onTitle(); }, 140));
    // The wait above used 141 ticks, short of the 150 the bar needs. Up to 60 more reach tick 201,
    // enough for the rest of the bar and the up to 30 ticks until the next check.
    EXPECT_GE(framesUntil([&] { return onTitle(); }, 60), 0);
}

TEST_F(StartUpRoad, AgreedPlayerWithStoredDataGoesOnAtTheFirstTickAndOnlyRefreshesLater) {
    transport->route("GET", rt::buildSettings().consentUrl,
                     Reply::text(dataReturningToGame("int_agree=1; int_callback=0; int_fundingchoice=0;")));
    start("desktop");
    // The first start runs through to the title, so that the answer's values are in the store
    // before the restart.
    ASSERT_GE(framesUntil([&] { return onTitle(); }, 400), 0);
    ASSERT_EQ(1, privacy::wholeOf(store("int_agree")));

    restart("desktop");
    rt::LogCapture log;
    int acquired = 0;
    bool initDuringAcquire = true;
    frames(1);
    // Added after the first tick on purpose. CONSENT_ACQUIRE went out inside that tick, so this
    // listener can only count a second sending, and the zero below shows that there was none.
    BootUp::instance().addEventListener(BootUp::CONSENT_ACQUIRE, rt::ListenerKey::unique(), [&](rt::Event&) { ++acquired; });
    EXPECT_TRUE(initialised()) << "the stored data returned to the game inside the first tick";
    EXPECT_EQ(0u, popupDataRequests()) << "an agreed player's data comes from the store";
    // The stored data's return ran the steps inside init, the first frame's own call again.
    EXPECT_TRUE(log.contains("[BootUp] startApp() prevent from executing more..."));
    EXPECT_TRUE(log.contains("[BootUp] No FundingChoices we use the old method to gather consent"));
    frames(10);
    EXPECT_EQ(0, acquired) << "CONSENT_ACQUIRE is sent once, and it was sent already";
    (void)initDuringAcquire;
}

TEST_F(StartUpRoad, AConsentAcquireListenerStillReadsNotInitialised) {
    start("desktop");
    // Empty until the listener runs, so a listener that was never called is told apart from one
    // that read false.
    std::optional<bool> seen;
    frames(1);
    ASSERT_TRUE(BootUp::exists());
    // Registered after the first tick (the failed request answers on a later turn).
    BootUp::instance().addEventListener(BootUp::CONSENT_ACQUIRE, rt::ListenerKey::unique(),
                                        [&](rt::Event&) { seen = BootUp::instance().isInit(); });
    framesUntil(initialised, 10);
    ASSERT_TRUE(seen.has_value());
    // The event goes out before isInit() turns true. Code that listens for CONSENT_ACQUIRE must
    // not rely on isInit() inside the listener.
    EXPECT_FALSE(*seen);
    EXPECT_TRUE(BootUp::instance().isInit());
}

// A simulated Android phone whose consent data asks for the ad network's form.
class AndroidRoad : public StartUpRoad {
protected:
    // int_fundingchoice=1 with int_skip_fundingchoice=0 is what leads to the ad network's form.
    // With int_fundingchoice=0 the road takes the old consent method and shows none. The form's
    // reply is the parameter, so a test can let it answer on the next turn, after some frames or
    // never.
    void startAndroid(extensions::Reply formReply = extensions::Reply::nextTurn()) {
        transport->route("GET", rt::buildSettings().consentUrl,
                         Reply::text(dataReturningToGame("int_agree=1; int_callback=0; int_fundingchoice=1; "
                                                         "int_skip_fundingchoice=0; str_country=str_EU; int_coppa=0; "
                                                         "int_coppa_eu=0; int_coppa_wr=0; int_iba=1;")));
        // The lambda captures by reference, formReply included. That holds because start() runs it
        // before returning.
        start("android", [&] {
            prefs = std::make_shared<extensions::TestAppServices>();
            net = std::make_shared<extensions::TestAdNetwork>();
            // The network and the application services share one preferences object. The dumps
            // test reads the consent string from it after the form has been answered.
            net->preferences = prefs;
            net->formReply = formReply;
            adId = std::make_shared<extensions::TestAdvertisingId>();
            adId->status = extensions::TrackingStatus::Authorised;
            extensions::installAppServices(prefs);
            extensions::installAdNetwork(net);
            extensions::installAdvertisingId(adId);
        });
    }
    // True from the moment the form is asked for, whether or not it has answered yet.
    bool formShown() const { return std::count(net->calls.begin(), net->calls.end(), "consent showForm") > 0; }
    std::shared_ptr<extensions::TestAppServices> prefs;
    std::shared_ptr<extensions::TestAdNetwork> net;
    std::shared_ptr<extensions::TestAdvertisingId> adId;
};

TEST_F(AndroidRoad, TheAdNetworksFormHoldsTheFullScreenFlagThenTheIdentifierArrives) {
    startAndroid();
    rt::LogCapture log;
    ASSERT_GE(framesUntil([&] { return log.contains("[BootUp] Will request consent from funding choice"); }, 10), 0);
    // A hold reads as the number 1 and the preloader's own phase as true. Comparing the text and
    // not just the truth value shows which of the two is on, since both count as true.
    EXPECT_EQ("1", shown(root_->preloaderActive.value())) << "the consent step holds the flag";
    EXPECT_TRUE(root_->rateBox) << "a phone with ads has its rating prompt";
    EXPECT_TRUE(log.contains("[rating] android enabled"));
    ASSERT_GE(framesUntil(initialised, 30), 0);
    EXPECT_TRUE(formShown());
    EXPECT_TRUE(log.contains("[BootUp] requestIDFA from BootUp"));
    EXPECT_EQ(std::optional<std::string>("TEST-ADVERTISING-ID"), BootUp::instance().advertiserId());
    EXPECT_EQ(std::optional<std::string>("TEST-DEVICE-ID"), BootUp::instance().trackingId());
    EXPECT_TRUE(BootUp::instance().isIBA());
    EXPECT_TRUE(log.contains("[BootUp] " + std::string(33, '=') + " TFC AFTER " + std::string(33, '=') + " "));
    EXPECT_EQ(std::vector<std::string>{}, root_->preloaderActive.owners()) << "the step gave its hold back";
    EXPECT_EQ("true", shown(root_->preloaderActive.value())) << "the preloader's own phase is what is left";
    ASSERT_GE(framesUntil([&] { return onTitle(); }, 250), 0);
    EXPECT_EQ("false", shown(root_->preloaderActive.value()));
}

TEST_F(AndroidRoad, AConsentRerunDuringPlayGivesTheResumeDialogItsFlagBack) {
    startAndroid();
    ASSERT_GE(framesUntil([&] { return onTitle(); }, 400), 0);
    ASSERT_EQ("false", shown(root_->preloaderActive.value()));
    // The settings menu's popups end with the return to the game.
    BootUp::rerunConsentSteps();
    // No tick has run since the call, so the rerun takes its hold at once and leaves no frame in
    // which the flag is off.
    EXPECT_EQ("1", shown(root_->preloaderActive.value())) << "the form is a full-screen phase";
    // A fresh capture, so the startApp() line awaited next belongs to the rerun and not to the
    // first start.
    rt::LogCapture log;
    // A second startApp() on an initialised BootUp is turned away with this line, which makes it
    // the mark that the rerun has reached its end.
    ASSERT_GE(framesUntil([&] { return log.contains("[BootUp] startApp() prevent from executing more..."); }, 30), 0);
    EXPECT_EQ("false", shown(root_->preloaderActive.value())) << "after the rerun the flag is what it was";
}

TEST_F(AndroidRoad, ARerunAskedWhileTheFormIsUpRunsOnceTheRunHasEnded) {
    // Twenty frames keep the form up long enough to ask for the rerun while the first run is still
    // waiting.
    startAndroid(extensions::Reply::afterFrames(20));
    int acquired = 0;
    rt::LogCapture log;
    ASSERT_GE(framesUntil([&] { return formShown(); }, 20), 0);
    // The form is still up, so this run has not sent CONSENT_ACQUIRE yet and the listener sees the
    // real sending.
    BootUp::instance().addEventListener(BootUp::CONSENT_ACQUIRE, rt::ListenerKey::unique(), [&](rt::Event&) { ++acquired; });
    ASSERT_TRUE(BootUp::instance().waiting());
    BootUp::rerunConsentSteps();
    EXPECT_FALSE(log.contains("[BootUp] requestIDFA from BootUp")) << "the rerun waits for the run under way";
    // The limit leaves room for the rest of the first form and for the rerun's own form, 20 frames
    // each.
    ASSERT_GE(framesUntil([&] { return log.contains("[BootUp] startApp() prevent from executing more..."); }, 120), 0);
    // The first run sends the event. The rerun goes through the same steps but does not send it
    // again.
    EXPECT_EQ(1, acquired);
    EXPECT_TRUE(BootUp::instance().isInit());
    EXPECT_FALSE(BootUp::instance().waiting());
    // Both runs took a hold on the flag, and an empty list shows that both have given it back.
    EXPECT_EQ(std::vector<std::string>{}, root_->preloaderActive.owners());
}

TEST_F(AndroidRoad, AConsentFormThatNeverAnswersEndsAfterTheBoundedWait) {
    startAndroid(extensions::Reply::never());
    rt::LogCapture log;
    ASSERT_GE(framesUntil([&] { return formShown(); }, 20), 0);
    const double started = rt::Runtime::get().nowMs();
    // With a wait of 60 s at 30 ticks a second this is 1800 + 5 ticks. The clock is virtual, so
    // the test does not take that long.
    const int waited = framesUntil(initialised, int(BootUp::STEP_WAIT_MS / 1000 * 30) + 5);
    ASSERT_GE(waited, 0) << "start-up hangs on the form";
    // The wait may have begun a little before the test saw the form. 100 ms allow for about three
    // ticks of that.
    EXPECT_GE(rt::Runtime::get().nowMs() - started, BootUp::STEP_WAIT_MS - 100);
    EXPECT_TRUE(log.contains("[BootUp] the ad network's consent form gave no answer within 60 s: going on without it"));
    EXPECT_TRUE(log.contains("[BootUp] requestIDFA from BootUp"));
    // A late answer of the form does not run the road again.
    net->finishConsentForm({});
    // The first run logged startApp() too. Only lines written after the late answer may count
    // here.
    log.clear();
    frames(5);
    EXPECT_FALSE(log.contains("[BootUp] startApp() called"));
}

TEST_F(AndroidRoad, AnIdentifierThatNeverComesCountsAsNoIdentifier) {
    // int_fundingchoice=0 keeps the form out of this road, so the identifier is the one step left
    // that can hold it up.
    transport->route("GET", rt::buildSettings().consentUrl,
                     Reply::text(dataReturningToGame("int_agree=1; int_callback=0; int_fundingchoice=0; int_iba=1;")));
    start("android", [&] {
        adId = std::make_shared<extensions::TestAdvertisingId>();
        adId->status = extensions::TrackingStatus::Authorised;
        adId->idReply = extensions::Reply::never();
        extensions::installAdvertisingId(adId);
    });
    rt::LogCapture log;
    ASSERT_GE(framesUntil([&] { return log.contains("[BootUp] requestIDFA from BootUp"); }, 20), 0);
    EXPECT_EQ(-1, framesUntil(initialised, 30 * 30));
    // The first wait ran 901 ticks, about 30 s, without an end. Up to 930 more bring the total to
    // 1831, just past the 1800 ticks of the 60 s limit.
    ASSERT_GE(framesUntil(initialised, 31 * 30), 0);
    EXPECT_TRUE(log.contains("[BootUp] the advertising identifier gave no answer within 60 s: going on without it"));
    EXPECT_FALSE(BootUp::instance().advertiserId().has_value());
    EXPECT_EQ(0, privacy::wholeOf(store("int_iba"))) << "as for a failure: tracking limited";
    EXPECT_FALSE(BootUp::instance().isIBA());
}

TEST_F(AndroidRoad, TheDumpsShowNoIdentifierAndNoConsentValue) {
    startAndroid();
    rt::LogCapture log;
    ASSERT_GE(framesUntil(initialised, 40), 0);
    const auto tcString = prefs->getString("IABTCF_TCString");
    // A very short string could turn up in a log line by chance, so the search below needs one of
    // some length.
    ASSERT_TRUE(tcString && tcString->size() > 8);
    bool dumped = false;
    for (const auto& l : log.lines()) {
        EXPECT_EQ(std::string::npos, l.find("TEST-DEVICE-ID")) << l;
        EXPECT_EQ(std::string::npos, l.find("TEST-ADVERTISING-ID")) << l;
        EXPECT_EQ(std::string::npos, l.find(*tcString)) << l;
        if (l == "[BootUp] str_country: **") dumped = true;  // "EU", set, two characters
        // rfind from position 0 tests whether the line begins with this text. The agreed value 1
        // is one character and shows as one star, so the dump tells that it is set but not what it
        // is.
        if (l.rfind("[BootUp] int_agree: ", 0) == 0) {
            EXPECT_EQ("[BootUp] int_agree: *", l);
        }
    }
    // Without this a run that dumped nothing would pass the loop above just as well.
    EXPECT_TRUE(dumped);
    // The first four characters stay and eight stars follow. The identifier has 19 characters, so
    // the stars do not give away its length either.
    EXPECT_TRUE(log.contains("[BootUp] Advertiser Id : TEST********"));
}

TEST_F(StartUpRoad, TheAppSentToTheBackgroundDuringTheBarHoldsTheStart) {
    start("android");
    ASSERT_GE(framesUntil(initialised, 20), 0);
    // The bar needs 150 ticks, so the app leaves with about 90 still to go.
    frames(60);
    rt::NativeApplication::instance().setActive(false);
    EXPECT_TRUE(root_->preloaderActive.toBoolean()) << "leaving during the preloader raises no resume dialog";
    // These 301 ticks are far more than the bar and one check need, so it is the inactive app that
    // holds the title back.
    EXPECT_EQ(-1, framesUntil([&] { return onTitle(); }, 300));
    EXPECT_TRUE(root_->preloader->checking());
    rt::NativeApplication::instance().setActive(true);
    ASSERT_TRUE(root_->leaveui);
    EXPECT_FALSE(root_->leaveui->resumeOn) << "no resume dialog over the preloader";
    // One check interval is enough although the bar was not full when the app left. The loading
    // wait therefore ran on in the background, and only the step to the title was held.
    const int back = framesUntil([&] { return onTitle(); }, 31);
    EXPECT_GE(back, 0) << "the next check after the return starts the game";
}

// ---- The forcing of the TCF publisher strings under the old consent method -------------------

TEST_F(StartUpRoad, TheOldConsentMethodForcesThePublisherStrings) {
    struct Case {
        const char* name;
        const char* values;  // set before the forms-closed step
        const char* logLine;  // none: no forcing
        // One entry of each publisher list stands for the whole: consent at index 0 and legitimate
        // interest at index 9. They are compared only in cases with a logLine, as nothing is
        // forced in the others.
        bool consent0, interest9;
        bool iba;
    };
    // An int_iba of 1 or 2 forces the IBA strings, but only 1 also makes isIBA() true. 0 and null
    // force the NPA strings. A child, a country outside the EU or an int_fundingchoice of 2 forces
    // nothing, and int_iba alone then decides isIBA().
    const Case cases[] = {
        {"EU adult, iba 1", "int_fundingchoice=0; str_country=str_EU; int_iba=1;", "WE FORCE OLD CONFIG IBA", true, true, true},
        {"EU adult, iba 2", "int_fundingchoice=0; str_country=str_EU; int_iba=2;", "WE FORCE OLD CONFIG IBA", true, true, false},
        {"EU adult, iba 0", "int_fundingchoice=0; str_country=str_EU; int_iba=0;", "WE FORCE OLD CONFIG NPA", false, false, false},
        {"EU adult, no iba", "int_fundingchoice=null; str_country=str_EU; int_iba=null;", "WE FORCE OLD CONFIG NPA", false, false, false},
        {"EU child", "int_fundingchoice=0; str_country=str_EU; int_iba=1; int_coppa_eu=1;", nullptr, false, false, true},
        {"US adult", "int_fundingchoice=0; str_country=str_US; int_iba=1;", nullptr, false, false, true},
        {"funding choice 2", "int_fundingchoice=2; str_country=str_EU; int_iba=1;", nullptr, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport->clearRoutes();
        transport->route("GET", rt::buildSettings().consentUrl,
                         Reply::text(dataReturningToGame(std::string("int_agree=1; int_callback=0; int_coppa=0; "
                                                                     "int_coppa_eu=0; int_coppa_wr=0; ") + c.values)));
        // The cases share one fixture, so each round drops what the one before left, in memory and
        // on disk. With the store files still there, an agreed player's data would come from them
        // and the new route would not be asked.
        consent::AdvertConsent::resetForTests();
        consent::AdId::resetForTests();
        rt::LocalStore::resetAllForTests();
        std::error_code ec;
        fs::remove_all(data_ / "stores", ec);
        rt::LogCapture log;
        start("android", [&] {
            auto id = std::make_shared<extensions::TestAdvertisingId>();
            id->status = extensions::TrackingStatus::Authorised;
            extensions::installAdvertisingId(id);
            auto n = std::make_shared<extensions::TestAdNetwork>();
            // The network has no form to offer, so no case has to wait for one.
            n->script.consent.formAvailable = false;
            extensions::installAdNetwork(n);
        });
        ASSERT_GE(framesUntil(initialised, 20), 0);
        const auto& consent = consent::AdvertConsent::instance();
        // Both lines are looked for in every case, so the wrong one fails the test as well as a
        // missing one. A null logLine expects neither, and testing it first keeps std::string from
        // being built on a null pointer.
        for (const char* line : {"WE FORCE OLD CONFIG IBA", "WE FORCE OLD CONFIG NPA"})
            EXPECT_EQ(c.logLine && std::string(c.logLine) == line, log.contains(std::string("[BootUp] ") + line)) << line;
        if (c.logLine) {
            EXPECT_EQ(c.consent0, consent.publisherConsent()[0]);
            EXPECT_EQ(c.interest9, consent.publisherLegitimateInterest()[9]);
        }
        EXPECT_TRUE(log.contains("[BootUp] No FundingChoices we use the old method to gather consent"));
        EXPECT_EQ(c.iba, BootUp::instance().isIBA());
        root_.reset();
    }
}

// ---- preloaderActive ------------------------------------------------------------------------

TEST(PreloaderActiveFlag, HoldsGiveBackWhatWasThereBeforeThem) {
    // The flag is one object for the whole process and this test has no fixture, so it starts with
    // a reset.
    auto& flag = PreloaderActive::INS();
    flag.reset();
    flag.setPreloader(true);
    EXPECT_EQ("true", shown(flag.value()));
    {
        auto ad = flag.hold("interstitial");
        EXPECT_EQ("1", shown(flag.value()));
        flag.setPreloader(false);  // the game starts behind the interstitial
        auto review = flag.hold("review");
        ad.release();
        EXPECT_EQ("1", shown(flag.value())) << "the review still holds it";
        // Releasing again must not touch the hold that "review" still has.
        ad.release();  // twice: nothing
        EXPECT_EQ((std::vector<std::string>{"review"}), flag.owners());
    }
    // The end of the block released the review hold. The flag falls back to the preloader's latest
    // phase, false, and not to the true that stood when the first hold was taken.
    EXPECT_EQ("false", shown(flag.value()));
    // A hold of an earlier run gives back nothing of this one.
    auto old = flag.hold("earlier run");
    // The reset drops the hold of `old`, but the object lives on. Its later release must not end
    // the hold that `now` takes in between.
    flag.reset();
    auto now = flag.hold("this run");
    old.release();
    EXPECT_TRUE(now.held());
    EXPECT_EQ("1", shown(flag.value()));
    PreloaderActive::Hold moved = std::move(now);
    EXPECT_TRUE(moved.held());
    // Assigning an empty Hold releases the one that `moved` carried. The moved-from `now` has
    // nothing left to give back when it goes out of scope.
    moved = PreloaderActive::Hold();
    EXPECT_FALSE(flag.toBoolean());
}

}  // namespace
