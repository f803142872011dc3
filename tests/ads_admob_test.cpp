// The ad-network wrapper: start after consent, the request configuration over the consent
// state, the interstitial with its loading screen, limits and fades, the banner with its
// strips, the rewarded formats, and the simulated phone's test ads.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdMobAsV3.h"
#include "extensions/AdNetworkTestAds.h"
#include "extensions/Extensions.h"
#include "localization/LocalizationGAMETITLE.h"
#include "privacy/PrivacyPolicy.h"
#include "runtime/BuildSettings.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"
#include "runtime/Tween.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/TestTransport.h"
#include "startup/BootUp.h"
#include "extensions_fixture.h"

namespace {

using ads::AdMobAsV3;
using extensions::AdEvent;
using extensions::AdFormat;
using extensions::MaxAdContentRating;
using extensions::TestAdNetwork;
using startup::BootUp;

// One frame at 30 frames a second, about 33.3 ms. Checks on finished fades add a few of these,
// since a fade is seen to end on a frame and not at its exact time.
constexpr double kFrameMs = 1000.0 / 30;

// Gives each test a scripted ad network and fresh start-up state, and lets it move time by hand
// with frames() and ms(). The wrapper is made by the test itself, often through started(). Its
// events are collected in events_ by listen() and read with take(), so a test can compare the
// exact order of events and not just their presence.
class AdMobTest : public ExtensionTest {
protected:
    // The test transport goes in before BootUp::init(), so that requests made by the start-up meet
    // it and not a real connection. The consent values are emptied after the policy's init(), so a
    // test starts with none and sets its own through consent(). The ad network must be installed
    // before a wrapper is made, because the wrapper's constructor already calls it.
    void SetUp() override {
        ExtensionTest::SetUp();
        rt::HttpClient::get().setTransport(std::make_shared<rt::TestTransport>());
        AdMobAsV3::resetForTests();
        useDevice("android");
        net_ = std::make_shared<TestAdNetwork>();
        extensions::installAdNetwork(net_);
        auto& p = privacy::PrivacyPolicy::INS();
        p.init(rt::Runtime::get().stageShared(), BootUp::STAGE_WIDTH, BootUp::STAGE_HEIGHT);
        p.engine()->dicVal.clear();
        BootUp::init();
    }
    // The wrapper goes first, while the start-up object, the privacy policy and the stage that it
    // works with are still there. The base fixture is torn down last, the reverse of SetUp().
    void TearDown() override {
        wrapper_.reset();
        BootUp::resetForTests();
        privacy::PrivacyPolicy::resetForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        AdMobAsV3::resetForTests();
        rt::HttpClient::get().setTransport(nullptr);
        ExtensionTest::TearDown();
    }

    static void useDevice(const char* kind, const std::string& language = "en") {
        // The screen is fixed at 1280 x 768, the same size that started() gives the wrapper, so
        // positions in the tests need no scaling. A test of another screen size sets the device
        // itself.
        rt::setDevice(rt::deviceFor(kind, 1280, 768, language));
    }
    static void ms(double n) { rt::Runtime::get().advanceMs(n); }
    static double now() { return rt::Runtime::get().nowMs(); }
    static void consent(const std::string& key, rt::Value v) { privacy::PrivacyPolicy::INS().setGlobalValue(key, v); }

    // The game's wrapper, started: consent acquired and the first interstitial preloaded.
    AdMobAsV3& started(const std::string& bannerId = "banner-unit", const std::string& rewardId = "",
                       const std::string& rewardIntId = "") {
        wrapper_ = std::make_shared<AdMobAsV3>(rt::stage(), bannerId, "interstitial-unit", "", "", 1280, 768, false, false,
                                               true, "", rewardId, "", rewardIntId);
        // Listening starts before consent is given, so events from the first load are recorded
        // too. Tests that don't want them call take() first.
        listen();
        BootUp::instance().dispatchEvent(rt::Event(BootUp::CONSENT_ACQUIRE));
        // The scripted network answers on later turns and not inside the call; these frames let
        // the start and the first load finish.
        frames(3);
        return *wrapper_;
    }
    // Records event types in the order they arrive. The list belongs to the fixture and not to the
    // wrapper, so events of an earlier wrapper stay in it until take() is called. An event type
    // missing from this list is invisible to the expectations, so a new one has to be added here
    // first.
    void listen() {
        for (const char* t : {AdMobAsV3::SCREEN_PRESENTED, AdMobAsV3::SCREEN_DISMISSED, AdMobAsV3::FAILED_LOAD,
                              AdMobAsV3::TIMER_ENDED, AdMobAsV3::ACTIVATE_ON, AdMobAsV3::DESTROY_BANNER,
                              AdMobAsV3::REWARDED_RECEIVED, AdMobAsV3::REWARDED_OPENED, AdMobAsV3::REWARDED_REWARDED,
                              AdMobAsV3::REWARDED_CLOSED, AdMobAsV3::REWARDED_INT_RECEIVED,
                              AdMobAsV3::REWARDED_INT_FAILED_LOAD})
            wrapper_->addEventListener(t, rt::ListenerKey::unique(), [this](rt::Event& e) { events_.push_back(e.type); });
    }
    // Moves the clock past the guard after the start of the runtime's clock.
    static void pastStartGuard() {
        // Interstitials are refused until the delay since the last activation has passed, and with
        // no activation heard it counts from clock zero. At now() = 100 this advances by exactly
        // the delay. A clock already beyond the mark is left alone, so time never has to run
        // backwards.
        if (now() <= AdMobAsV3::ACTIVATE_TIME_DELAY + 100) ms(AdMobAsV3::ACTIVATE_TIME_DELAY + 100 - now());
    }
    // Events sent since the last call.
    std::vector<std::string> take() { return std::exchange(events_, {}); }
    // Checks for a direct child of the stage; an object nested deeper, or a null pointer, counts
    // as not on it.
    static bool onStage(const std::shared_ptr<rt::DisplayObject>& d) { return d && d->parent() == &rt::stage(); }
    // Counts by name and not through the wrapper's own pointer, so a black shape that the wrapper
    // has lost track of is still found.
    static int blackShapesOnStage() {
        int n = 0;
        for (auto& c : rt::stage().children()) n += c->name == "transitionRec";
        return n;
    }
    // The loading screen runs out (three seconds of frames) and the ad shows.
    void throughLoadingScreen() { frames(91); }

    std::shared_ptr<TestAdNetwork> net_;
    std::shared_ptr<AdMobAsV3> wrapper_;
    std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

// Writes a picture of the stage into TARDIMO_ADS_PNG_DIR when it is set, for looking at the art.
void picture(const std::string& name) {
    const char* dir = std::getenv("TARDIMO_ADS_PNG_DIR");
    if (!dir) return;
    // An opaque white bitmap of the stage's size. Cairo then draws straight into its surface,
    // which is why markDirty() follows before the surface is used again. The result of writing the
    // file is not looked at, so a picture can't make a test fail.
    rt::BitmapData bmd(1280, 768, false, 0xFFFFFFFF);
    cairo_t* cr = cairo_create(bmd.surface());
    rt::stage().renderTo(cr);
    cairo_destroy(cr);
    bmd.markDirty();
    cairo_surface_write_to_png(bmd.surface(), (std::string(dir) + "/" + name + ".png").c_str());
}

// ---------------------------------------------------------------- start

TEST_F(AdMobTest, WaitsForConsentThenPreloadsAnInterstitial) {
    // The start-up road waits for the consent server's data meanwhile.
    auto silent = std::make_shared<rt::TestTransport>();
    // The reply never comes, so the start-up can't settle consent by itself during the five frames
    // below. The CONSENT_ACQUIRE sent by the test is then what starts the network.
    silent->route("GET", rt::buildSettings().consentUrl, rt::TestTransport::Reply::text("").never());
    rt::HttpClient::get().setTransport(silent);
    rt::LogCapture log;
    wrapper_ = std::make_shared<AdMobAsV3>(rt::stage(), "banner-unit", "interstitial-unit");
    EXPECT_TRUE(wrapper_->isSupported());
    EXPECT_TRUE(AdMobAsV3::isInit());
    EXPECT_EQ((std::vector<std::string>{"setup AdMob"}), net_->calls) << "nothing reaches the network before consent";
    frames(5);
    // Five frames later the count is still one: making the wrapper does the setup call, and the
    // passing of time alone adds nothing.
    EXPECT_EQ(1u, net_->calls.size());
    consent("int_iba", rt::Value(0));
    // Set before the event is sent, because the wrapper reads the value while handling it, as the
    // log line shows.
    BootUp::instance()._IBA = false;
    BootUp::instance().dispatchEvent(rt::Event(BootUp::CONSENT_ACQUIRE));
    EXPECT_TRUE(log.contains("[AdMob] consent acquired with IBA value : false"));
    EXPECT_TRUE(log.contains("[AdMob] Init AdMob..."));
    frames(2);
    ASSERT_TRUE(wrapper_->interstitial);
    EXPECT_EQ("interstitial-unit", wrapper_->interstitial->adUnitId());
    EXPECT_TRUE(wrapper_->interstitial->isLoaded()) << "preloaded";
    EXPECT_TRUE(log.contains("[AdMob] initialisedHandler() called [interstitial support] : true id: interstitial-unit"));
    ASSERT_TRUE(wrapper_->adView) << "the banner view is made but not loaded";
    EXPECT_FALSE(wrapper_->adView->isLoaded());
    EXPECT_FALSE(wrapper_->rewardedVideoAd);
    EXPECT_FALSE(wrapper_->rewardedInterstitialAd);
    // A second CONSENT_ACQUIRE changes nothing: the wrapper stopped listening.
    const auto calls = net_->calls.size();
    BootUp::instance().dispatchEvent(rt::Event(BootUp::CONSENT_ACQUIRE));
    EXPECT_EQ(calls, net_->calls.size());
}

// Here no event is sent. With the start-up already marked as done, the constructor itself starts
// the network. No frame has run, so "initialise" is still the last call and no load has followed
// it yet.
TEST_F(AdMobTest, InitialisesAtOnceWhenConsentIsAlreadySettled) {
    BootUp::instance()._isInit = true;
    wrapper_ = std::make_shared<AdMobAsV3>(rt::stage(), "", "interstitial-unit");
    EXPECT_EQ("initialise", net_->calls.back());
}

// The ids are settled when the wrapper is made, from the device of that moment, so the device is
// set first in each round. The first pair of ids belongs to Android and the second to iOS: "a-int"
// comes out on Android and "i-int" on iOS. In test mode the platform's sample units replace the
// given ids.
TEST_F(AdMobTest, UnitIdsFollowThePlatformAndTestMode) {
    struct Row {
        const char* device;
        bool test;
        std::string interstitial, banner;
    };
    const auto& androidSample = rt::adNetworkSampleUnits(false);
    const auto& iosSample = rt::adNetworkSampleUnits(true);
    for (const Row& r : {Row{"android", false, "a-int", "a-ban"}, Row{"ios", false, "i-int", "i-ban"},
                         Row{"android", true, androidSample.interstitial, androidSample.banner},
                         Row{"ios", true, iosSample.interstitial, iosSample.banner}}) {
        useDevice(r.device);
        AdMobAsV3 w(rt::stage(), "a-ban", "a-int", "i-ban", "i-int", 700, 500, false, r.test);
        EXPECT_EQ(r.interstitial, w.interstitialId()) << r.device << " test " << r.test;
        EXPECT_EQ(r.banner, w.bannerId()) << r.device << " test " << r.test;
    }
}

// On an unsupported platform a caller that waits for an answer must still get one, or the game
// would hang. FAILED_LOAD therefore arrives before showInterstitialAd() returns, with no loading
// screen and without the DESTROY_BANNER that a phone sends first. Changing visibility sends
// nothing, while destroyAd() still reports DESTROY_BANNER.
TEST_F(AdMobTest, DesktopReportsAdsUnsupportedAndTheCallerGoesOnAtOnce) {
    useDevice("desktop");
    extensions::resetForTests();
    extensions::installAdNetwork(std::make_shared<extensions::DesktopAdNetwork>());
    rt::LogCapture log;
    wrapper_ = std::make_shared<AdMobAsV3>(rt::stage(), "banner-unit", "interstitial-unit");
    listen();
    EXPECT_FALSE(wrapper_->isSupported());
    EXPECT_TRUE(log.contains("[AdMob] AdMob is not supported on this platform."));
    wrapper_->showInterstitialAd(true);
    EXPECT_EQ((Events{AdMobAsV3::FAILED_LOAD}), take()) << "inside the call";
    EXPECT_FALSE(rt::stage().getChildByName(AdMobAsV3::LOADING_NAME));
    wrapper_->setVisibility(true);
    wrapper_->destroyAd();
    EXPECT_EQ((Events{AdMobAsV3::DESTROY_BANNER}), take());
}

// ---------------------------------------------------------------- request configuration

TEST_F(AdMobTest, RequestConfigurationFollowsTheConsentState) {
    // An empty optional expects the tag to be left unset, which is not the same as false. `npa` is
    // checked through the text of the load call and the other fields through the request
    // configuration.
    struct Row {
        const char* name;
        std::map<std::string, int> flags;  // consent values
        bool iba;
        std::optional<bool> underAge, childDirected;
        bool npa;
        const char* logLine;
    };
    // The rows also fix which flag wins. With both the EU and the world flag set, the EU one
    // decides: the under-age tag is set and the request goes out with npa=0, although the world
    // flag alone gives npa=1. Without IBA, the funding choice keeps npa=0 unless it is marked as
    // skipped.
    const std::vector<Row> rows = {
        {"nothing", {}, true, {}, {}, false, "normal ads served"},
        {"coppa eu", {{"int_coppa_eu", 1}}, true, true, {}, false, "tag for under age for consent ads served"},
        {"coppa usa", {{"int_coppa", 1}}, true, {}, true, false, "child directed ads served for USA"},
        {"coppa world", {{"int_coppa_wr", 1}}, true, {}, {}, true, "NPA served for world"},
        {"eu wins over world", {{"int_coppa_eu", 1}, {"int_coppa_wr", 1}}, true, true, {}, false,
         "tag for under age for consent ads served"},
        {"eu wins over usa", {{"int_coppa_eu", 1}, {"int_coppa", 1}}, true, true, {}, false,
         "tag for under age for consent ads served"},
        {"no iba, old consent", {}, false, {}, {}, true, "NPA Old Consent Setup"},
        {"no iba, funding choice", {{"int_fundingchoice", 1}}, false, {}, {}, false, "normal ads served"},
        {"no iba, funding choice skipped", {{"int_fundingchoice", 1}, {"int_skip_fundingchoice", 1}}, false, {}, {}, true,
         "NPA Old Consent Setup"},
    };
    rt::BuildSettings settings = rt::buildSettings();
    settings.testDeviceIds = {"dev-1", "dev-2", "dev-3"};
    rt::setBuildSettings(settings);
    // Each row empties the consent values and gets its own network, so neither flags nor recorded
    // calls pass from one row to the next. The values are set before started(), since the first
    // preload already uses them.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        privacy::PrivacyPolicy::INS().engine()->dicVal.clear();
        for (auto& [k, v] : r.flags) consent(k, rt::Value(v));
        BootUp::instance()._IBA = r.iba;
        net_ = std::make_shared<TestAdNetwork>();
        extensions::installAdNetwork(net_);
        rt::LogCapture log;
        // Without a banner unit no banner view is made, and the last recorded call is the
        // interstitial load whose npa value is checked below.
        started("");
        ASSERT_TRUE(wrapper_->interstitial && wrapper_->interstitial->isLoaded());
        const auto config = net_->requestConfiguration();
        EXPECT_EQ(r.underAge, config.tagForUnderAgeOfConsent);
        EXPECT_EQ(r.childDirected, config.tagForChildDirectedTreatment);
        EXPECT_EQ(MaxAdContentRating::T, config.maxAdContentRating);
        EXPECT_EQ(settings.testDeviceIds, config.testDeviceIds);
        EXPECT_EQ(std::string("interstitial load ") + (r.npa ? "npa=1" : "npa=0"), net_->calls.back());
        EXPECT_TRUE(log.contains(std::string("[AdMob] ") + r.logLine));
        wrapper_.reset();
    }
    // Puts the built-in settings back, so that the three test device ids don't outlive this test.
    rt::setBuildSettings(rt::builtInSettings());
}

// The steps form a chain on one wrapper, so their order matters. After "PG" an empty consent value
// keeps PG. The unknown "X" gives Unspecified and empties the kept rating, so the empty value
// after it has nothing to fall back on and stays Unspecified. "T" then shows that a known rating
// is taken up again.
TEST_F(AdMobTest, ContentRatingKeepsTheLastOneWhenConsentHasNone) {
    auto& w = started("banner-unit");
    EXPECT_EQ("T", w.contentRating()) << "no consent rating: T";
    struct Step {
        const char* consentRating;
        MaxAdContentRating expected;
        const char* kept;
    };
    for (const Step& s : {Step{"PG", MaxAdContentRating::PG, "PG"}, Step{"", MaxAdContentRating::PG, "PG"},
                          Step{"G", MaxAdContentRating::G, "G"}, Step{"MA", MaxAdContentRating::MA, "MA"},
                          Step{"X", MaxAdContentRating::Unspecified, ""}, Step{"", MaxAdContentRating::Unspecified, ""},
                          Step{"T", MaxAdContentRating::T, "T"}}) {
        consent("str_content_rating", rt::Value(std::string(s.consentRating)));
        // The rating is read when a request is built, so a changed consent value shows in the
        // configuration only after a new request.
        w.refreshAd();  // a banner request
        EXPECT_EQ(s.expected, net_->requestConfiguration().maxAdContentRating) << s.consentRating;
        EXPECT_EQ(s.kept, w.contentRating()) << s.consentRating;
    }
}

// ---------------------------------------------------------------- interstitial paths and limits

TEST_F(AdMobTest, InterstitialBehindTheLoadingScreenShowsAndCloses) {
    auto& w = started();
    pastStartGuard();
    int holds = 0, released = 0;
    // The hook takes the hold and hands back the function that releases it. Counting the two
    // separately shows that the hold begins with the ad, not with the loading screen, and ends
    // once, at the dismissal.
    w.holdPreloader = [&] {
        ++holds;
        return std::function<void()>([&] { ++released; });
    };
    // Drops the calls of the start and the preload, so that the next check sees just what the
    // request itself caused.
    net_->calls.clear();
    w.showInterstitialAd(true);
    EXPECT_EQ((std::vector<std::string>{"banner destroy"}), net_->calls) << "the banner goes before every interstitial";
    auto loading = w.loadingMc();
    ASSERT_TRUE(onStage(loading));
    EXPECT_EQ(AdMobAsV3::LOADING_NAME, loading->name);
    // The last child is drawn on top, so the loading screen covers the rest of the stage.
    EXPECT_EQ(loading.get(), rt::stage().getChildAt(rt::stage().numChildren() - 1));
    // 45 frames are 1.5 s of the three seconds, hence 0.5. The bar is scaled by the same share.
    // The 46 frames further down bring the total to 91, one past the end, and the ad is shown.
    frames(45);
    EXPECT_NEAR(0.5, w.percentage(), 0.02);
    auto* bar = loading->child<rt::DisplayObjectContainer>("progress_bar")->getChildByName("bar");
    EXPECT_NEAR(0.5, bar->scaleX(), 0.02);
    EXPECT_EQ(0, holds);
    frames(46);
    EXPECT_EQ("interstitial show", net_->calls.back());
    EXPECT_EQ(1, holds) << "preloaderActive is held while the ad is up";
    EXPECT_EQ(1, AdMobAsV3::interstialShowedUp);
    // The ad's own report of being shown comes a turn after the show call, so SCREEN_PRESENTED and
    // the black shape need one more frame.
    frames(1);
    EXPECT_EQ((Events{AdMobAsV3::DESTROY_BANNER, AdMobAsV3::SCREEN_PRESENTED}), take());
    EXPECT_TRUE(onStage(w.transitionRec()));
    EXPECT_FALSE(loading->getChildByName("loading")->visible()) << "texts and bar hidden under the black shape";
    EXPECT_FALSE(loading->getChildByName("progress_bar")->visible());
    w.interstitial->dismiss();
    EXPECT_EQ((Events{AdMobAsV3::SCREEN_DISMISSED}), take());
    EXPECT_EQ(1, released);
    EXPECT_EQ("interstitial load npa=0", net_->calls.back()) << "the next one is preloaded after SCREEN_DISMISSED";
}

// Follows the clean-up after a dismissal at time 0. The loading screen starts to fade at about 900
// ms and is gone at 1000. The black shape starts at about 1900 and is gone at 2000. A forced close
// follows at about 2900 as a fallback, and its own last step, some 900 ms later, finds nothing
// left to remove.
TEST_F(AdMobTest, LoadingScreenTimelineAfterADismissal) {
    auto& w = started();
    pastStartGuard();
    w.showInterstitialAd(true);
    throughLoadingScreen();
    frames(1);
    auto loading = w.loadingMc();
    auto rec = w.transitionRec();
    ASSERT_TRUE(onStage(loading) && onStage(rec));
    rt::LogCapture log;
    const double t0 = now();
    w.interstitial->dismiss();
    // Moves to an absolute time after the dismissal. Taking now() off each time keeps earlier
    // steps from adding up to a drift.
    auto at = [&](double t) { ms(t0 + t - now()); };
    at(890);
    EXPECT_TRUE(onStage(loading));
    EXPECT_DOUBLE_EQ(1, loading->alpha());
    EXPECT_FALSE(log.contains("start tweening"));
    at(910);
    EXPECT_TRUE(log.contains("[AdMob] start tweening"));
    at(960);
    EXPECT_TRUE(onStage(loading));
    EXPECT_LT(loading->alpha(), 1) << "fading";
    at(1000 + 2 * kFrameMs);
    EXPECT_FALSE(onStage(loading)) << "the loading screen is gone 0.1 s after its fade began";
    EXPECT_FALSE(w.loadingMc());
    EXPECT_TRUE(onStage(rec)) << "the black shape stays";
    EXPECT_DOUBLE_EQ(1, rec->alpha());
    at(1000 + 900 + 2 * kFrameMs);
    EXPECT_TRUE(log.contains("[AdMob] removing _transitionRec"));
    at(2000 + 4 * kFrameMs);
    EXPECT_FALSE(onStage(rec)) << "the black shape fades 900 ms later";
    EXPECT_FALSE(log.contains("forcing close"));
    at(2910);
    EXPECT_TRUE(log.contains("[AdMob] forcing close"));
    EXPECT_FALSE(log.contains("transitionRec doesnt exist"));
    at(3820);
    EXPECT_TRUE(log.contains("[AdMob] transitionRec doesnt exist")) << "the forced close finds nothing left";
    EXPECT_EQ(0, blackShapesOnStage());
}

// With no loading screen to fade first, the black shape takes the first slot: still opaque at 890
// ms, gone soon after 1000 ms. Behind a loading screen it would have stayed about a second longer.
TEST_F(AdMobTest, WithoutLoadingScreenTheBlackShapeFadesAfter900Ms) {
    auto& w = started();
    pastStartGuard();
    w.showInterstitialAd(false);
    frames(1);
    auto rec = w.transitionRec();
    ASSERT_TRUE(onStage(rec));
    const double t0 = now();
    w.interstitial->dismiss();
    ms(890);
    EXPECT_TRUE(onStage(rec));
    EXPECT_DOUBLE_EQ(1, rec->alpha());
    ms(t0 + 1000 + 2 * kFrameMs - now());
    EXPECT_FALSE(onStage(rec));
}

// Callers continue their flow on these events, so each path fixes the complete list and its order.
// An extra event fails the test just as a missing one does.
TEST_F(AdMobTest, EventsOfEveryPath) {
    struct Path {
        const char* name;
        std::function<void(AdMobAsV3&, TestAdNetwork&)> run;
        Events expected;
    };
    const std::vector<Path> paths = {
        {"shown and closed",
         [](AdMobAsV3& w, TestAdNetwork&) {
             w.showInterstitialAd(true);
             frames(95);
             w.interstitial->dismiss();
         },
         {AdMobAsV3::DESTROY_BANNER, AdMobAsV3::SCREEN_PRESENTED, AdMobAsV3::SCREEN_DISMISSED}},
        {"shown without loading screen",
         [](AdMobAsV3& w, TestAdNetwork&) {
             w.showInterstitialAd(false);
             frames(2);
             w.interstitial->dismiss();
         },
         {AdMobAsV3::DESTROY_BANNER, AdMobAsV3::SCREEN_PRESENTED, AdMobAsV3::SCREEN_DISMISSED}},
        {"nothing loaded",
         [](AdMobAsV3& w, TestAdNetwork&) {
             // Showing the ad directly goes past the wrapper's own request, which is why these
             // paths begin with SCREEN_PRESENTED and not with DESTROY_BANNER.
             w.interstitial->show();  // the preloaded ad goes
             frames(1);
             // Set before the dismissal, because the dismissal starts the next preload. That load
             // then never finishes, and the request that follows finds nothing ready.
             w.interstitial->script.load = extensions::Reply::never();
             w.interstitial->dismiss();
             w.showInterstitialAd(true);
             frames(95);
         },
         {AdMobAsV3::SCREEN_PRESENTED, AdMobAsV3::SCREEN_DISMISSED, AdMobAsV3::DESTROY_BANNER, AdMobAsV3::FAILED_LOAD,
          AdMobAsV3::TIMER_ENDED}},
        {"not loaded, no loading screen",
         [](AdMobAsV3& w, TestAdNetwork&) {
             w.interstitial->show();
             frames(1);
             w.interstitial->script.load = extensions::Reply::never();
             w.interstitial->dismiss();
             // Without a loading screen there is no countdown to end, so FAILED_LOAD comes alone,
             // with no TIMER_ENDED after it.
             w.showInterstitialAd(false);
         },
         {AdMobAsV3::SCREEN_PRESENTED, AdMobAsV3::SCREEN_DISMISSED, AdMobAsV3::DESTROY_BANNER, AdMobAsV3::FAILED_LOAD}},
        {"failure to show",
         [](AdMobAsV3& w, TestAdNetwork&) {
             // The ad is loaded but fails on being shown. The countdown had done its work, so the
             // failure is reported without TIMER_ENDED, unlike the path where nothing was loaded.
             w.interstitial->script.show = extensions::Reply::nextTurn(extensions::Outcome::Error);
             w.showInterstitialAd(true);
             frames(95);
         },
         {AdMobAsV3::DESTROY_BANNER, AdMobAsV3::FAILED_LOAD}},
        {"ads off", [](AdMobAsV3& w, TestAdNetwork&) {
             // With ads off the request is dropped whole: no loading screen countdown, no failure,
             // and the banner isn't destroyed either.
             w.showAds = false;
             w.showInterstitialAd(true);
             frames(95);
         }, {}},
        {"activation",
         [](AdMobAsV3&, TestAdNetwork&) {
             rt::NativeApplication::instance().setActive(false);
             rt::NativeApplication::instance().setActive(true);
         },
         {AdMobAsV3::ACTIVATE_ON}},
        {"wait cut short by an activation",
         [](AdMobAsV3& w, TestAdNetwork&) {
             rt::NativeApplication::instance().setActive(false);
             // Going to the background has switched ads off; they are switched on by hand so that
             // a wait can begin there. The activation after 1.5 s of the 5 s ends it early, and
             // its FAILED_LOAD and TIMER_ENDED come before ACTIVATE_ON.
             w.showAds = true;
             w.interstitial->script.load = extensions::Reply::never();
             w.loadInterstitialAd(false, 5, false);
             ms(1500);
             rt::NativeApplication::instance().setActive(true);
         },
         {AdMobAsV3::FAILED_LOAD, AdMobAsV3::TIMER_ENDED, AdMobAsV3::ACTIVATE_ON}},
        {"wait that runs out",
         [](AdMobAsV3& w, TestAdNetwork&) {
             w.interstitial->show();
             frames(1);
             w.interstitial->script.load = extensions::Reply::never();
             w.interstitial->dismiss();
             // The second argument is the wait in seconds: 2 here, so the failure has been
             // reported by 2100 ms.
             w.loadInterstitialAd(false, 2, false);
             ms(2100);
         },
         {AdMobAsV3::SCREEN_PRESENTED, AdMobAsV3::SCREEN_DISMISSED, AdMobAsV3::FAILED_LOAD, AdMobAsV3::TIMER_ENDED}},
        {"wait mode with a ready ad shows it",
         [](AdMobAsV3& w, TestAdNetwork&) {
             w.loadInterstitialAd(false, 0, false);
             ms(3100);
             w.interstitial->dismiss();
         },
         {AdMobAsV3::DESTROY_BANNER, AdMobAsV3::SCREEN_PRESENTED, AdMobAsV3::SCREEN_DISMISSED}},
        {"destroy", [](AdMobAsV3& w, TestAdNetwork&) { w.destroyAd(); }, {AdMobAsV3::DESTROY_BANNER}},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        net_ = std::make_shared<TestAdNetwork>();
        extensions::installAdNetwork(net_);
        // Clears the count of interstitials shown; it is shared by all wrappers, and the paths
        // would otherwise add up towards the cap of eight.
        AdMobAsV3::resetForTests();
        started();
        pastStartGuard();
        // Drops what the start announced, so that the expected lists hold only the path's own
        // events.
        take();
        p.run(*wrapper_, *net_);
        EXPECT_EQ(p.expected, take());
        wrapper_.reset();
        // Done after the wrapper is gone, so the next path begins on a reset runtime with no
        // wrapper attached to it.
        rt::Runtime::get().reset();
    }
}

// The count rises when an ad is shown, and the cap is tested when the next one is asked for. After
// dismissals 1 to 7 the preload goes ahead quietly; after the eighth it is refused, which adds
// FAILED_LOAD to that dismissal. The caller still gets a full answer to later requests, and the
// count stays at 8.
TEST_F(AdMobTest, CapOfEightInterstitialsARun) {
    auto& w = started();
    pastStartGuard();
    for (int i = 1; i <= 8; ++i) {
        w.showInterstitialAd(true);
        throughLoadingScreen();
        frames(1);
        take();
        w.interstitial->dismiss();
        EXPECT_EQ(i, AdMobAsV3::interstialShowedUp);
        if (i < 8) EXPECT_EQ((Events{AdMobAsV3::SCREEN_DISMISSED}), take()) << i;
        else EXPECT_EQ((Events{AdMobAsV3::SCREEN_DISMISSED, AdMobAsV3::FAILED_LOAD}), take()) << "the cap refuses the preload";
        // Four seconds outlast the fades and the forced close of this round, so each round starts
        // with a stage free of the previous ad's objects.
        ms(4000);
        frames(1);
    }
    EXPECT_FALSE(w.interstitial->isLoaded());
    rt::LogCapture log;
    w.showInterstitialAd(true);
    EXPECT_TRUE(onStage(w.loadingMc())) << "later requests still show the loading screen";
    throughLoadingScreen();
    EXPECT_EQ((Events{AdMobAsV3::DESTROY_BANNER, AdMobAsV3::FAILED_LOAD, AdMobAsV3::TIMER_ENDED}), take());
    w.loadInterstitialAd(false, 0, true);
    EXPECT_TRUE(log.contains("[AdMob] reached Maximum Interstitial Limit"));
    EXPECT_EQ(8, AdMobAsV3::interstialShowedUp);
}

// The time is tested when the ad is about to be shown and not when it is requested. The first
// request is made at about 100 ms and its loading screen ends at about 3100 ms, still below 7000,
// so a loaded ad is refused.
TEST_F(AdMobTest, NoInterstitialWithinSevenSecondsOfTheLastActivation) {
    auto& w = started();
    ASSERT_TRUE(w.interstitial->isLoaded());
    // No activation heard: the 7000 ms count from the start of the clock.
    ASSERT_LT(now(), 1000);
    w.showInterstitialAd(true);
    throughLoadingScreen();
    EXPECT_LT(now(), 7000);
    EXPECT_EQ((Events{AdMobAsV3::DESTROY_BANNER, AdMobAsV3::FAILED_LOAD, AdMobAsV3::TIMER_ENDED}), take())
        << "loaded, but too soon";
    // Passes the guard that counts from the start of the clock. The refusals that follow can then
    // come only from the activation.
    ms(7000 - now() + 1);
    frames(10);
    rt::NativeApplication::instance().setActive(false);
    rt::NativeApplication::instance().setActive(true);
    const int activated = w.timerLastActivate();
    // The activation time is kept as a whole number of milliseconds. The exact steps below are
    // measured from this value and not from the fractional clock.
    EXPECT_EQ(int(now()), activated);
    take();
    // 3000 ms of loading screen end 3 s after the activation: refused.
    w.showInterstitialAd(true);
    throughLoadingScreen();
    EXPECT_EQ((Events{AdMobAsV3::DESTROY_BANNER, AdMobAsV3::FAILED_LOAD, AdMobAsV3::TIMER_ENDED}), take());
    // Exactly 7000 ms is not enough; more is.
    ms(activated + 7000 - now());
    w.showInterstitialAd(false);
    EXPECT_EQ((Events{AdMobAsV3::DESTROY_BANNER, AdMobAsV3::FAILED_LOAD}), take());
    // One millisecond makes the difference: at 7000 the request fails, at 7001 the ad is shown.
    // The comparison is strict.
    ms(1);
    w.showInterstitialAd(false);
    frames(1);
    EXPECT_EQ((Events{AdMobAsV3::DESTROY_BANNER, AdMobAsV3::SCREEN_PRESENTED}), take());
}

// The countdown runs on frames in the foreground. 30 of its 90 frames pass before the app is left,
// and neither 200 frames nor 8 s in the background add to them. After the return, 59 more make 89,
// just short of the end, and the next two complete it.
TEST_F(AdMobTest, LoadingScreenStandsStillInTheBackground) {
    auto& w = started();
    pastStartGuard();
    w.showInterstitialAd(true);
    frames(30);
    rt::NativeApplication::instance().setActive(false);
    EXPECT_FALSE(w.showAds);
    EXPECT_TRUE(w.deactivateMode);
    const double p = w.percentage();
    frames(200);
    EXPECT_DOUBLE_EQ(p, w.percentage());
    ms(8000);
    rt::NativeApplication::instance().setActive(true);
    take();
    frames(59);
    EXPECT_GT(w.percentage(), p);
    EXPECT_LT(w.percentage(), 1);
    EXPECT_TRUE(take().empty());
    frames(2);
    EXPECT_EQ((Events{AdMobAsV3::FAILED_LOAD, AdMobAsV3::TIMER_ENDED}), take())
        << "the count goes on after the activation, which starts the 7000 ms again";
}

// A dismissal heard while the app is in the background leaves ads off until the activation,
// which then preloads the next one.
TEST_F(AdMobTest, AdsStayOffWhileTheAppIsInTheBackground) {
    auto& w = started();
    pastStartGuard();
    w.showInterstitialAd(true);
    throughLoadingScreen();
    frames(1);
    rt::NativeApplication::instance().setActive(false);
    net_->calls.clear();
    // The dismissal would normally switch ads on and preload the next one at once. In the
    // background both wait for the activation.
    w.interstitial->dismiss();
    EXPECT_FALSE(w.showAds) << "not while in the background";
    for (const auto& c : net_->calls) EXPECT_EQ(std::string::npos, c.find("load")) << "no load from the background";
    rt::NativeApplication::instance().setActive(true);
    EXPECT_TRUE(w.showAds);
    EXPECT_EQ("interstitial load npa=0", net_->calls.back()) << "preloaded on the activation";
}

// After a failed show there is no ad to fade away from. One frame later the loading screen is
// gone, no black shape is left and the preloader hold has been released, with none of the 900 ms
// steps that follow a dismissal.
TEST_F(AdMobTest, FailureToShowTakesTheLoadingScreenAwayAtOnce) {
    auto& w = started();
    pastStartGuard();
    int released = 0;
    w.holdPreloader = [&] { return std::function<void()>([&] { ++released; }); };
    w.interstitial->script.show = extensions::Reply::nextTurn(extensions::Outcome::Error);
    rt::LogCapture log;
    w.showInterstitialAd(true);
    throughLoadingScreen();
    auto loading = w.loadingMc();
    frames(1);
    EXPECT_TRUE(log.contains("[AdMob] ERROR receiving Interstitial Ad, error code: '3'"));
    EXPECT_FALSE(rt::stage().getChildByName(AdMobAsV3::LOADING_NAME));
    EXPECT_EQ(0, blackShapesOnStage());
    EXPECT_EQ(1, released);
}

// ---------------------------------------------------------------- delayed steps act on their own objects

TEST_F(AdMobTest, ANewBlackShapeReplacesTheOldOne) {
    auto& w = started();
    w.interstitial->dispatchEvent(AdEvent(AdEvent::SHOWED));
    auto first = w.transitionRec();
    w.interstitial->dispatchEvent(AdEvent(AdEvent::SHOWED));
    EXPECT_EQ(1, blackShapesOnStage());
    EXPECT_FALSE(onStage(first));
}

// The steps after a dismissal run for nearly four seconds, long enough to overlap the next
// request. Each must keep hold of the objects it was started for; if it looked up the wrapper's
// current ones, it would tear down the second loading screen.
TEST_F(AdMobTest, TheForcedCloseOfOneAdLeavesTheNextLoadingScreenAlone) {
    auto& w = started();
    pastStartGuard();
    w.showInterstitialAd(true);
    throughLoadingScreen();
    frames(1);
    const double t0 = now();
    w.interstitial->dismiss();
    ms(1300);  // the first loading screen is gone, its forced close still to come (t0 + 2900)
    frames(2);
    w.showInterstitialAd(true);
    auto second = w.loadingMc();
    ASSERT_TRUE(onStage(second));
    // By now the first ad's forced close (2900) and the fade after it (3800) have both come due.
    // The second loading screen began at about 1370, so it has run some 2.5 s of its three and
    // must still be up. The 30 frames below finish it.
    ms(t0 + 3900 - now());
    EXPECT_TRUE(onStage(second)) << "the first ad's forced close and fade act on the first ad's objects";
    EXPECT_EQ(second, w.loadingMc());
    frames(30);
    EXPECT_EQ("interstitial show", net_->calls.back());
    frames(1);
    EXPECT_TRUE(onStage(w.transitionRec()));
    EXPECT_EQ(1, blackShapesOnStage());
}

// The weak pointer shows that the waiting steps don't keep the wrapper alive. Five seconds then
// cover the last of them, at about 3800 ms, and each has to notice that its wrapper is gone.
TEST_F(AdMobTest, DelayedStepsOfAGoneWrapperDoNothing) {
    auto& w = started();
    pastStartGuard();
    w.showInterstitialAd(true);
    throughLoadingScreen();
    frames(1);
    w.interstitial->dismiss();
    std::weak_ptr<AdMobAsV3> weak = wrapper_;
    wrapper_.reset();
    EXPECT_TRUE(weak.expired());
    ms(5000);  // the fades and the forced close find no wrapper
}

// ---------------------------------------------------------------- banner

TEST_F(AdMobTest, BannerStripsAtTheTopAndTheBottom) {
    struct Row {
        bool top;
        double subY, subH, secondY, secondH;
    };
    for (const Row& r : {Row{false, 702, 66, 694, 8}, Row{true, 0, 66, 66, 8}}) {
        net_ = std::make_shared<TestAdNetwork>();
        extensions::installAdNetwork(net_);
        auto& w = started();
        ASSERT_TRUE(w.adView);
        w.adView->setAdSize(extensions::AdSize::Banner);  // 50 pixels high, m = 768 / 768
        if (r.top) w.showAdTop();
        else w.showAdBottom();
        EXPECT_EQ(r.top ? extensions::VerticalAlign::Top : extensions::VerticalAlign::Bottom,
                  w.adView->viewParams().verticalAlign);
        EXPECT_EQ(extensions::HorizontalAlign::Centre, w.adView->viewParams().horizontalAlign);
        EXPECT_EQ(r.top ? "top" : "bottom", w.bannerPosition());
        frames(1);
        ASSERT_TRUE(w.secondBanner());
        const rt::Rect sub = w.subBanner()->getRect(&rt::stage());
        const rt::Rect second = w.secondBanner()->getRect(&rt::stage());
        EXPECT_DOUBLE_EQ(r.subY, sub.y);
        EXPECT_DOUBLE_EQ(r.subH, sub.height);
        EXPECT_DOUBLE_EQ(1280, sub.width);
        EXPECT_DOUBLE_EQ(r.secondY, second.y);
        EXPECT_DOUBLE_EQ(r.secondH, second.height);
        EXPECT_TRUE(onStage(w.subBanner()) && onStage(w.secondBanner()));
        // The thin strip has to be drawn over the wide one, so it must come later among the
        // stage's children.
        EXPECT_LT(rt::stage().getChildIndex(w.subBanner().get()), rt::stage().getChildIndex(w.secondBanner().get()));
        // Hiding takes the strips off the stage but keeps them with the wrapper, so the toggle can
        // put the same ones back.
        w.setVisibility(false);
        EXPECT_FALSE(onStage(w.subBanner()) || onStage(w.secondBanner()));
        EXPECT_FALSE(w.adView->isVisible());
        w.toggleAdVisibility();
        EXPECT_TRUE(w.adIsVisible);
        EXPECT_TRUE(onStage(w.subBanner()) && w.adView->isVisible());
        wrapper_.reset();
    }
}

// The ad's height is in device pixels and the strips are in stage units, so the strip is scaled by
// stage height over screen height, here one half. The device is set before the wrapper is made.
TEST_F(AdMobTest, StripsScaleWithTheScreen) {
    rt::setDevice(rt::deviceFor("android", 2560, 1536, "en"));
    auto& w = started();
    w.adView->setAdSize(extensions::AdSize::Banner);
    w.showAdBottom();
    frames(1);
    const rt::Rect sub = w.subBanner()->getRect(&rt::stage());
    EXPECT_DOUBLE_EQ(33, sub.height) << "(50 + 16) x 768 / 1536";
    EXPECT_DOUBLE_EQ(768 - 33, sub.y);
}

// After destroyAd() `adView` is still set, so a null check can't tell that the banner is gone.
// These calls have to know that the view was destroyed. Otherwise the strips would appear with no
// ad between them.
TEST_F(AdMobTest, CallsOnADestroyedBannerViewDoNothing) {
    auto& w = started();
    w.showAdBottom();
    frames(1);
    ASSERT_TRUE(onStage(w.subBanner()));
    w.destroyAd();
    EXPECT_FALSE(onStage(w.subBanner()));
    EXPECT_EQ("", w.bannerPosition());
    net_->calls.clear();
    w.setVisibility(true);
    EXPECT_FALSE(onStage(w.subBanner()) || onStage(w.secondBanner())) << "no strips without a banner";
    w.toggleAdVisibility();
    w.showAdTop();
    w.refreshAd();
    frames(2);
    EXPECT_FALSE(onStage(w.subBanner()) || onStage(w.secondBanner()));
    EXPECT_FALSE(w.adView->isVisible());
    for (const auto& c : net_->calls) EXPECT_NE("banner show", c) << "nothing goes to the destroyed view";
}

// With an empty banner id no view is ever made. The calls then log their reason and return, and
// the toggle doesn't flip its flag, so the flag can't drift away from what is on screen.
TEST_F(AdMobTest, SetVisibilityWithoutABannerViewLogs) {
    auto& w = started("");
    rt::LogCapture log;
    w.setVisibility(true);
    EXPECT_TRUE(log.contains("[AdMob] cant change visibility - do you have an ad loaded?"));
    w.toggleAdVisibility();
    EXPECT_TRUE(w.adIsVisible) << "toggle without a view leaves it as it was";
    w.showAdTop();
    EXPECT_TRUE(log.contains("[AdMob] [WARNING] no banner Id set in constructor!"));
}

// A delay of 1000 ms or more runs as a timer and sends TIMER_ENDED before DESTROY_BANNER. Anything
// shorter, such as 999, destroys the banner inside the call and sends no TIMER_ENDED.
TEST_F(AdMobTest, DelayedBannerDestroy) {
    auto& w = started();
    w.timerHandlerEndDestroyBannerStart(1000);
    ms(990);
    EXPECT_TRUE(take().empty());
    ms(20);
    EXPECT_EQ((Events{AdMobAsV3::TIMER_ENDED, AdMobAsV3::DESTROY_BANNER}), take());
    ms(3000);
    EXPECT_TRUE(take().empty()) << "once";
    w.timerHandlerEndDestroyBannerStart(999);
    EXPECT_EQ((Events{AdMobAsV3::DESTROY_BANNER}), take()) << "at once";
    // An activation while the delay runs stops it.
    w.timerHandlerEndDestroyBannerStart(2000);
    ms(500);
    rt::NativeApplication::instance().setActive(false);
    rt::NativeApplication::instance().setActive(true);
    // With the 500 ms before it, this goes well past the 2000 ms delay. The missing DESTROY_BANNER
    // therefore shows that the timer was stopped and not just late.
    ms(3000);
    EXPECT_EQ((Events{AdMobAsV3::FAILED_LOAD, AdMobAsV3::TIMER_ENDED, AdMobAsV3::ACTIVATE_ON}), take());
}

// ---------------------------------------------------------------- rewarded

TEST_F(AdMobTest, RewardedVideoWaitsTwoSecondsAfterAnActivation) {
    auto& w = started("", "reward-unit");
    ASSERT_TRUE(w.rewardedVideoAd);
    EXPECT_TRUE(w.didRewardAdLoaded());
    EXPECT_TRUE(w.isRewardAdLoaded());
    EXPECT_EQ((Events{AdMobAsV3::REWARDED_RECEIVED}), take());
    ms(3000);
    rt::NativeApplication::instance().setActive(false);
    rt::NativeApplication::instance().setActive(true);
    take();
    ms(1500);
    w.showRewardAd();
    EXPECT_EQ((Events{AdMobAsV3::FAILED_LOAD}), take()) << "loaded, but within 2000 ms";
    ms(600);
    w.showRewardAd();
    frames(1);
    w.rewardedVideoAd->dismiss(true);
    frames(1);
    EXPECT_EQ((Events{AdMobAsV3::REWARDED_OPENED, AdMobAsV3::REWARDED_REWARDED, AdMobAsV3::REWARDED_CLOSED,
                      AdMobAsV3::REWARDED_RECEIVED}),
              take());
    EXPECT_TRUE(w.didReceiveReward());
}

TEST_F(AdMobTest, RewardedWhileOfflineShowsTheNoNetworkDialog) {
    auto reach = std::make_shared<extensions::TestReachability>();
    extensions::installReachability(reach);
    reach->reachable = false;
    auto& w = started("", "reward-unit");
    int dialogs = 0;
    // The comma expression counts the call and then answers true.
    w.showNoNetworkDialog = [&] { return ++dialogs, true; };
    // The first ad is already loaded. This makes the reload after its dismissal hang, so the
    // second request finds no ad while the network is unreachable, and that is when the dialog is
    // asked for. The 2100 ms below pass the rewarded guard.
    w.rewardedVideoAd->script.load = extensions::Reply::never();
    ms(2100);
    w.showRewardAd();
    frames(1);
    w.rewardedVideoAd->dismiss();
    take();
    w.showRewardAd();
    EXPECT_EQ((Events{AdMobAsV3::FAILED_LOAD}), take());
    EXPECT_EQ(1, dialogs);
}

// Both settings are made before started(), because which rewarded formats are created is decided
// at the start. In this mode the rewarded video isn't kept as a fallback: with rewarded
// interstitials unsupported there is no rewarded ad at all, and the request must still be answered
// with FAILED_LOAD.
TEST_F(AdMobTest, OverwriteModeWithoutRewardedInterstitials) {
    AdMobAsV3::rewardOverwriteByInterstitial = true;
    net_->script.rewardedInterstitial.supported = false;
    rt::LogCapture log;
    auto& w = started("", "reward-unit");
    EXPECT_FALSE(w.rewardedVideoAd) << "overwrite mode makes no rewarded video";
    EXPECT_FALSE(w.rewardedInterstitialAd);
    w.showRewardAd();
    EXPECT_TRUE(log.contains("[AdMob] Reward Interstitial Ad not supported"));
    EXPECT_EQ((Events{AdMobAsV3::FAILED_LOAD}), take());
}

TEST_F(AdMobTest, OwnRewardedInterstitialUnitLoadsAndReports) {
    auto& w = started("", "", "reward-int-unit");
    ASSERT_TRUE(w.rewardedInterstitialAd);
    EXPECT_EQ("reward-int-unit", w.rewardedInterstitialAd->adUnitId());
    EXPECT_TRUE(w.didRewardIntAdLoaded());
    EXPECT_TRUE(w.isRewardIntAdLoaded());
    EXPECT_EQ((Events{AdMobAsV3::REWARDED_INT_RECEIVED}), take());
    // Sent by hand to stand for a failing load. The rewarded interstitial has its own failure
    // event, so a caller waiting on the general FAILED_LOAD isn't told.
    w.rewardedInterstitialAd->dispatchEvent(AdEvent(AdEvent::ERROR));
    EXPECT_EQ((Events{AdMobAsV3::REWARDED_INT_FAILED_LOAD}), take());
}

// ---------------------------------------------------------------- the simulated phone

class SimulatedPhoneAds : public AdMobTest {
protected:
    // Swaps the scripted network for the simulated one, which draws its test ads on the stage.
    // `net_` still points at the scripted one, which is no longer installed, so its recorded calls
    // say nothing in these tests.
    void SetUp() override {
        AdMobTest::SetUp();
        extensions::resetForTests();
        extensions::installAdNetwork(std::make_shared<extensions::SimulatedAdNetwork>());
    }
};

TEST_F(SimulatedPhoneAds, LoadingScreenThenATestInterstitialThatClosesAndLetsTheCallerGoOn) {
    wrapper_ = std::make_shared<AdMobAsV3>(rt::stage(), "banner-unit", "interstitial-unit", "", "", 1280, 768, false,
                                           false, true);
    listen();
    BootUp::instance().dispatchEvent(rt::Event(BootUp::CONSENT_ACQUIRE));
    // The simulated network takes a fixed number of frames to load, so the three frames in
    // started() might not be enough. That is why this test builds the wrapper itself.
    frames(extensions::SimulatedAdNetwork::LOAD_FRAMES + 5);
    ASSERT_TRUE(wrapper_->interstitial && wrapper_->interstitial->isLoaded());
    pastStartGuard();
    bool wentOn = false;
    // Added beside the recording listener under a unique key, so neither replaces the other. It
    // plays the part of the game, which goes on when the ad is dismissed.
    wrapper_->addEventListener(AdMobAsV3::SCREEN_DISMISSED, rt::ListenerKey::unique(), [&](rt::Event&) { wentOn = true; });
    wrapper_->showInterstitialAd(true);
    frames(1);
    auto* loading = rt::stage().child<rt::MovieClip>(AdMobAsV3::LOADING_NAME);
    ASSERT_TRUE(loading);
    EXPECT_EQ("LOADING", loading->child<rt::TextField>("loading")->text());
    EXPECT_EQ("Please wait...", loading->child<rt::TextField>("wait")->text());
    throughLoadingScreen();
    frames(2);
    auto view = rt::stage().child<extensions::TestInterstitialView>(extensions::TestInterstitialView::NAME);
    ASSERT_TRUE(view) << "the test interstitial is up";
    EXPECT_EQ(view, rt::stage().getChildAt(rt::stage().numChildren() - 1)) << "over everything, the black shape too";
    EXPECT_TRUE(view->getChildByName(extensions::TestInterstitialView::LABEL_NAME));
    auto* close = view->getChildByName(extensions::TestInterstitialView::CLOSE_NAME);
    ASSERT_TRUE(close);
    picture("ads-test-interstitial");
    EXPECT_FALSE(wentOn);
    // The button's origin turned into stage coordinates. Pressing and releasing there goes through
    // ordinary pointer handling, so this also shows that the black shape and the loading screen
    // don't swallow the tap.
    const rt::Point p = close->localToGlobal({0, 0});
    rt::stage().pointerDown(p.x, p.y);
    rt::stage().pointerUp(p.x, p.y);
    EXPECT_TRUE(wentOn) << "closing the test ad lets the game go on";
    frames(1);
    EXPECT_FALSE(rt::stage().getChildByName(extensions::TestInterstitialView::NAME));
    // Long enough for both fades after the dismissal, the loading screen's at about 1 s and the
    // black shape's at about 2 s.
    ms(3000);
    EXPECT_FALSE(rt::stage().getChildByName(AdMobAsV3::LOADING_NAME));
    EXPECT_FALSE(rt::stage().getChildByName("transitionRec"));
}

TEST_F(SimulatedPhoneAds, TestBannerAtTheBottomUntilDestroyed) {
    wrapper_ = std::make_shared<AdMobAsV3>(rt::stage(), "banner-unit", "interstitial-unit");
    BootUp::instance().dispatchEvent(rt::Event(BootUp::CONSENT_ACQUIRE));
    frames(3);
    wrapper_->showAdBottom();
    frames(extensions::SimulatedAdNetwork::LOAD_FRAMES + 1);
    auto* banner = rt::stage().getChildByName(extensions::TestBannerView::NAME);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner, rt::stage().getChildAt(rt::stage().numChildren() - 1));
    const rt::Rect r = banner->getRect(&rt::stage());
    EXPECT_NEAR(768, r.y + r.height, 1.5);
    picture("ads-test-banner");
    wrapper_->setVisibility(false);
    // A hidden test banner leaves the stage but isn't destroyed, so showing it again needs no new
    // load and no waiting. After destroyAd() it is gone for good.
    EXPECT_FALSE(banner->parent());
    wrapper_->setVisibility(true);
    EXPECT_TRUE(rt::stage().getChildByName(extensions::TestBannerView::NAME));
    wrapper_->destroyAd();
    frames(1);
    EXPECT_FALSE(rt::stage().getChildByName(extensions::TestBannerView::NAME));
}

// Pictures of the loading screen in a few languages, for looking at the art
// (TARDIMO_ADS_PNG_DIR names the folder; without it nothing is written).
TEST_F(AdMobTest, LoadingScreenInSeveralLanguages) {
    for (const char* lang : {"en", "de", "ru", "ja", "ar", "th"}) {
        SCOPED_TRACE(lang);
        localization::LocalizationGAMETITLE::resetForTests();
        // A language saved earlier would win over the device's. The saved entry and the singleton
        // are both cleared before the texts are registered anew, so each round really uses its own
        // language.
        rt::LocalStore::open("localization")->remove("loc");
        useDevice("android", lang);
        localization::LocalizationGAMETITLE::registerByName();
        net_ = std::make_shared<TestAdNetwork>();
        extensions::installAdNetwork(net_);
        auto& w = started();
        w.showInterstitialAd(true);
        // 60 frames are two of the three seconds, so the loading screen is still up. The start
        // guard isn't passed here and needn't be: it can refuse the ad at the end of the
        // countdown, but the loading screen appears anyway.
        frames(60);
        auto loading = w.loadingMc();
        ASSERT_TRUE(loading);
        auto* title = loading->child<rt::TextField>("loading");
        auto* wait = loading->child<rt::TextField>("wait");
        EXPECT_FALSE(title->text().empty());
        EXPECT_FALSE(wait->text().empty());
        // The title must fit on one line within its box, with one unit allowed for rounding. The
        // missing glyph counts catch a font that lacks a script, such as Arabic or Thai, where the
        // text would be set but unreadable.
        EXPECT_EQ(1, title->numLines());
        EXPECT_LE(title->textWidth(), title->boxWidth() + 1);
        EXPECT_EQ(0, title->missingGlyphs());
        EXPECT_EQ(0, wait->missingGlyphs());
        picture(std::string("ads-loading-") + lang);
        wrapper_.reset();
        rt::Runtime::get().reset();
    }
}

}  // namespace
