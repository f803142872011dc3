// The ad-network stand-ins: ad objects and their answers, the request configuration, the
// consent platform, the simulated phone's consent dialog and the TCF keys it writes.
#include "extensions_fixture.h"

#include <memory>
#include <stdexcept>

#include "app/HeadlessDriver.h"
#include "extensions/AdNetworkConsentDialog.h"
#include "runtime/Log.h"

using namespace extensions;

namespace {

class AdNetworkTest : public ExtensionTest {};


// Runs one load and one show per row and compares the whole event sequence. The listeners are
// never cleared between the two steps, so the row that fails to load must end as ERROR followed by
// FAILED_TO_SHOW.
TEST_F(AdNetworkTest, FullScreenAdsAnswerAsScripted) {
    struct Case {
        const char* name;
        AdFormat format;
        AdFormatScript script;
        std::vector<std::string> afterLoad;  // events once the load has answered
        std::vector<std::string> afterShow;  // events added by show (and the scripted end)
    };
    // Each script changes a single setting from the default, which loads on the next frame, shows,
    // and stays up.
    AdFormatScript failing;
    failing.load.outcome = Outcome::Error;
    AdFormatScript failToShow;
    failToShow.show.outcome = Outcome::Error;
    AdFormatScript selfDismissing;
    // Must stay below the five frames run after show(), or DISMISSED would come too late for the
    // comparison.
    selfDismissing.dismissFrames = 3;
    // The order inside a row counts: a rewarded ad has to report REWARD before DISMISSED, because
    // a listener may tidy up on the dismissal.
    const std::vector<Case> cases = {
        {"interstitial", AdFormat::Interstitial, {}, {AdEvent::LOADED}, {AdEvent::SHOWED}},
        {"load fails", AdFormat::Interstitial, failing, {AdEvent::ERROR}, {AdEvent::FAILED_TO_SHOW}},
        {"show fails", AdFormat::Interstitial, failToShow, {AdEvent::LOADED}, {AdEvent::FAILED_TO_SHOW}},
        {"ends by itself", AdFormat::Interstitial, selfDismissing, {AdEvent::LOADED}, {AdEvent::SHOWED, AdEvent::DISMISSED}},
        {"rewarded ends with a reward", AdFormat::RewardedVideo, selfDismissing, {AdEvent::LOADED},
         {AdEvent::SHOWED, AdEvent::REWARD, AdEvent::DISMISSED}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto net = std::make_shared<TestAdNetwork>();
        // Set before the ad is created, so that its very first load already answers as scripted.
        net->script.format(c.format) = c.script;
        auto ad = c.format == AdFormat::Interstitial ? net->createInterstitialAd() : net->createRewardedVideoAd();
        ASSERT_NE(nullptr, ad);
        EventLog log;
        log.listen(*ad, {AdEvent::LOADED, AdEvent::ERROR, AdEvent::SHOWED, AdEvent::FAILED_TO_SHOW, AdEvent::DISMISSED, AdEvent::REWARD});
        ad->load(AdRequestBuilder().nonPersonalisedAds(true).build());
        EXPECT_TRUE(log.types.empty()) << "never inside the call";
        EXPECT_TRUE(ad->isLoading());
        frames(1);
        EXPECT_EQ(c.afterLoad, log.types);
        // Called even when the load failed. That row expects show() to answer with FAILED_TO_SHOW
        // instead of staying silent.
        ad->show();
        frames(5);
        // The log still holds the load's events, so the expected list is both parts joined. For
        // "ends by itself" that is LOADED, SHOWED, DISMISSED.
        std::vector<std::string> all = c.afterLoad;
        all.insert(all.end(), c.afterShow.begin(), c.afterShow.end());
        EXPECT_EQ(all, log.types);
        // Index 1, because one call is already recorded ahead of the load. The npa=1 shows that
        // the builder's non-personalised flag reached the network.
        EXPECT_EQ(std::string(adFormatName(c.format)) + " load npa=1", net->calls.at(1));
    }
}

// Checks the exact frame of a delayed answer: nothing after three frames, LOADED on the fourth.
// The second load() must neither restart the count nor produce another LOADED.
TEST_F(AdNetworkTest, LoadsComeAfterTheScriptedFramesAndShownAdsEndByHand) {
    auto net = std::make_shared<TestAdNetwork>();
    net->script.interstitial.load = Reply::afterFrames(4);
    auto ad = net->createInterstitialAd();
    EventLog log;
    log.listen(*ad, {AdEvent::LOADED, AdEvent::SHOWED, AdEvent::DISMISSED});
    ad->load({});
    ad->load({});  // a second load while one is under way changes nothing
    frames(3);
    EXPECT_TRUE(log.types.empty());
    frames(1);
    EXPECT_EQ(std::vector<std::string>{AdEvent::LOADED}, log.types);
    EXPECT_TRUE(ad->isLoaded());
    ad->show();
    // No dismissFrames is scripted here, so even a long wait must not end the ad.
    frames(100);
    EXPECT_TRUE(ad->isShowing()) << "the test form's ad stays until dismissed";
    // No frame is run before the next check: dismiss() raises DISMISSED inside the call, unlike
    // the answers to load() and show().
    ad->dismiss();
    EXPECT_EQ((std::vector<std::string>{AdEvent::LOADED, AdEvent::SHOWED, AdEvent::DISMISSED}), log.types);
    EXPECT_FALSE(ad->isLoaded()) << "a shown ad is used up";
}

// Covers the two ways a load can go without an event: a reply that never comes, which leaves the
// ad neither loaded nor failed, and an exception out of load() itself. Callers need a timeout for
// the first and a catch for the second.
TEST_F(AdNetworkTest, NeverAnsweringAndThrowingLoads) {
    auto net = std::make_shared<TestAdNetwork>();
    net->script.interstitial.load = Reply::never();
    auto ad = net->createInterstitialAd();
    EventLog log;
    log.listen(*ad, {AdEvent::LOADED, AdEvent::ERROR});
    ad->load({});
    frames(300);
    EXPECT_TRUE(log.types.empty());
    EXPECT_FALSE(ad->isLoaded());
    // Set on the ad's own script, as the ad already exists. The throw comes even though the
    // earlier load was never answered.
    ad->script.loadThrows = true;
    EXPECT_THROW(ad->load({}), std::runtime_error);
}

// The ad is destroyed with its load still pending, and the frames that follow would have delivered
// the answer. The empty list also shows that the network does not keep an ad alive; the caller's
// pointer is what owns it.
TEST_F(AdNetworkTest, AnswersOfAnAdThatIsGoneAreDropped) {
    auto net = std::make_shared<TestAdNetwork>();
    {
        auto ad = net->createInterstitialAd();
        ad->load({});
    }
    EXPECT_NO_THROW(frames(2));
    EXPECT_TRUE(net->fullScreenAds().empty());
}

TEST_F(AdNetworkTest, BannerLoadsShowsHidesAndStaysDestroyed) {
    useDevice("android");
    auto net = std::make_shared<TestAdNetwork>();
    auto banner = net->createBannerView();
    ASSERT_NE(nullptr, banner);
    banner->setAdSize(AdSize::Adaptive);
    banner->setViewParams({HorizontalAlign::Centre, VerticalAlign::Top});
    EventLog log;
    log.listen(*banner, {AdEvent::LOADED, AdEvent::ERROR, AdEvent::OPENED, AdEvent::CLOSED});
    EXPECT_EQ(0, banner->heightInPixels()) << "no size before an ad arrived";
    banner->load({});
    // Shown before the ad has arrived. The request is remembered, so the banner is visible once
    // the load answers.
    banner->show();
    frames(1);
    EXPECT_EQ(std::vector<std::string>{AdEvent::LOADED}, log.types);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(1280, banner->widthInPixels());
    EXPECT_EQ(90, banner->heightInPixels());
    // Hiding is no event: CLOSED is listened for, yet the log checked at the end still holds
    // LOADED alone.
    banner->hide();
    EXPECT_FALSE(banner->isVisible());
    // Destroying is final. The show() and load() after it are accepted without an error but have
    // no effect.
    banner->destroy();
    banner->show();
    banner->load({});
    frames(2);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(std::vector<std::string>{AdEvent::LOADED}, log.types) << "a destroyed view loads nothing";
}

TEST_F(AdNetworkTest, RequestConfigurationIsKeptAndLogged) {
    auto net = std::make_shared<TestAdNetwork>();
    // A local copy: the edits below reach the network only through setRequestConfiguration().
    RequestConfiguration c = net->requestConfiguration();
    EXPECT_EQ(MaxAdContentRating::Unspecified, c.maxAdContentRating);
    c.maxAdContentRating = MaxAdContentRating::T;
    c.tagForUnderAgeOfConsent = true;
    c.testDeviceIds = {"a", "b", "c"};
    net->setRequestConfiguration(c);
    EXPECT_EQ(c, net->requestConfiguration());
    // The log line gives the number of test devices, here 3 for a, b and c, and not their ids.
    EXPECT_EQ("configuration rating=T underAgeOfConsent=1 testDevices=3", net->calls.back());
}

// Without ad support the create calls tested here return null, so callers must check the pointer.
// initialise() raises no event either, so nothing may wait for INITIALISED_EVENT on a desktop.
TEST_F(AdNetworkTest, DesktopNetworkIsUnsupported) {
    auto net = std::make_shared<DesktopAdNetwork>();
    EXPECT_FALSE(net->isSupported());
    EXPECT_FALSE(net->ump().isSupported());
    EXPECT_EQ(nullptr, net->createInterstitialAd());
    EXPECT_EQ(nullptr, net->createBannerView());
    EXPECT_EQ(nullptr, net->createRewardedInterstitialAd());
    EventLog log;
    log.listen(*net, {IAdNetwork::INITIALISED_EVENT});
    net->initialise();
    frames(5);
    EXPECT_TRUE(log.types.empty());
    EXPECT_EQ(ConsentStatus::UNKNOWN, net->ump().consentStatus());
}

// One consent step as the consent component runs it: update, load the form, show it.
struct ConsentRun {
    EventLog log;
    // Only subscribes; each test makes the consent calls itself. Construct it before the first
    // request so that no event is missed.
    explicit ConsentRun(UserMessagingPlatform& ump) {
        log.listen(ump, {ConsentEvent::INFO_UPDATE_SUCCESS, ConsentEvent::INFO_UPDATE_FAILURE, ConsentEvent::FORM_LOAD_SUCCESS,
                         ConsentEvent::FORM_LOAD_FAILURE, ConsentEvent::FORM_DISMISSED});
    }
};

TEST_F(AdNetworkTest, ConsentPlatformOfTheTestForm) {
    auto net = std::make_shared<TestAdNetwork>();
    auto prefs = std::make_shared<TestAppServices>();
    // The test network writes its IABTCF keys into the preferences it is given, so they are
    // attached before the first update.
    net->preferences = prefs;
    UserMessagingPlatform& ump = net->ump();
    ConsentRun run(ump);
    ump.requestConsentInfoUpdate({true});
    EXPECT_EQ("consent update underAgeOfConsent=1", net->calls.back());
    frames(1);
    EXPECT_EQ(ConsentStatus::REQUIRED, ump.consentStatus());
    EXPECT_TRUE(ump.isConsentFormAvailable());
    // A successful update alone does not permit ads while consent is still REQUIRED.
    EXPECT_FALSE(ump.canRequestAds());
    EXPECT_EQ(1, prefs->getInt("IABTCF_gdprApplies")) << "the update writes whether the GDPR applies";
    ump.loadConsentForm();
    frames(1);
    ump.showConsentForm();
    // The test form needs no taps: it answers and dismisses itself within these frames, granting
    // everything.
    frames(2);
    EXPECT_EQ((std::vector<std::string>{ConsentEvent::INFO_UPDATE_SUCCESS, ConsentEvent::FORM_LOAD_SUCCESS, ConsentEvent::FORM_DISMISSED}),
              run.log.types);
    EXPECT_EQ(ConsentStatus::OBTAINED, ump.consentStatus());
    // One character per purpose, with 1 for consent, so eleven ones mean that all eleven were
    // granted.
    EXPECT_EQ("11111111111", prefs->getString("IABTCF_PurposeConsents"));
    EXPECT_EQ(PrivacyOptionsRequirement::REQUIRED, ump.privacyOptionsRequirementStatus());
}

// Each row breaks one stage, and all of them end in FORM_LOAD_FAILURE, because loadConsentForm()
// is called whatever the update answered. A failed update therefore yields two failures, one per
// call.
TEST_F(AdNetworkTest, ConsentPlatformFailures) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*script)(TestAdNetwork&);
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"update fails", [](TestAdNetwork& n) { n.script.consent.update.outcome = Outcome::Error; },
         {ConsentEvent::INFO_UPDATE_FAILURE, ConsentEvent::FORM_LOAD_FAILURE}},
        {"no form", [](TestAdNetwork& n) { n.script.consent.formAvailable = false; },
         {ConsentEvent::INFO_UPDATE_SUCCESS, ConsentEvent::FORM_LOAD_FAILURE}},
        {"form load fails", [](TestAdNetwork& n) { n.script.consent.formLoad.outcome = Outcome::Error; },
         {ConsentEvent::INFO_UPDATE_SUCCESS, ConsentEvent::FORM_LOAD_FAILURE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto net = std::make_shared<TestAdNetwork>();
        c.script(*net);
        ConsentRun run(net->ump());
        net->ump().requestConsentInfoUpdate({});
        frames(1);
        net->ump().loadConsentForm();
        frames(1);
        EXPECT_EQ(c.events, run.log.types);
        // Showing a form that is not loaded only ends it, with an error.
        net->ump().showConsentForm();
        frames(1);
        EXPECT_EQ(ConsentEvent::FORM_DISMISSED, run.log.types.back());
        // FORM_DISMISSED also comes when no form was seen, so a listener has to read the status
        // and not take the dismissal for consent.
        EXPECT_NE(ConsentStatus::OBTAINED, net->ump().consentStatus());
    }
}

// Drives the dialog by taps and checks the keys written for each choice. Both toggles start off.
// The first sets purpose 1 and the second the other ten, so storage only gives 1 followed by ten
// zeros, and tapping the second twice gives all zeros again.
TEST_F(AdNetworkTest, SimulatedConsentDialogWritesTheTcfKeysOfTheChoice) {
    struct Case {
        const char* name;
        std::vector<std::string> taps;
        const char* purposes;
        const char* specialFeatures;
        bool vendor;
    };
    const std::vector<Case> cases = {
        {"consent", {"ump_consent_btn"}, "11111111111", "11", true},
        {"manage, nothing allowed", {"ump_manage_btn", "ump_confirm_btn"}, "00000000000", "00", false},
        {"manage, storage only", {"ump_manage_btn", "ump_purpose1_toggle", "ump_confirm_btn"}, "10000000000", "00", false},
        {"manage, both", {"ump_manage_btn", "ump_purpose1_toggle", "ump_purpose2_toggle", "ump_confirm_btn"}, "11111111111", "11", true},
        {"manage, toggled back", {"ump_manage_btn", "ump_purpose2_toggle", "ump_purpose2_toggle", "ump_confirm_btn"}, "00000000000", "00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // restart() keeps the stores, so both are emptied here. Otherwise a row would find the
        // OBTAINED status of the row before it and not begin as a first run.
        rt::LocalStore::open(SimulatedAppServices::DEFAULT_PREFERENCES_STORE)->clear();
        rt::LocalStore::open("extensions.adNetwork")->clear();
        useDevice("android");
        auto net = std::make_shared<SimulatedAdNetwork>();
        auto prefs = std::make_shared<SimulatedAppServices>(true);
        // The network is not handed these preferences. The two meet in the default store, which is
        // where the IABTCF keys are looked up.
        prefs->useDefaultSharedPreferences();
        UserMessagingPlatform& ump = net->ump();
        ConsentRun run(ump);
        ump.requestConsentInfoUpdate({});
        frames(5);
        EXPECT_EQ(ConsentStatus::REQUIRED, ump.consentStatus()) << "a first run";
        EXPECT_EQ(1, prefs->getInt("IABTCF_gdprApplies"));
        // The update writes whether the GDPR applies, but the TC string appears only after a
        // choice.
        EXPECT_FALSE(prefs->contains("IABTCF_TCString"));
        ump.loadConsentForm();
        frames(5);
        ump.showConsentForm();
        ASSERT_NE(nullptr, net->dialog());
        EXPECT_EQ(static_cast<rt::DisplayObject*>(net->dialog()), app::findByPath(AdNetworkConsentDialog::NAME));
        for (const auto& t : c.taps) tap(t);
        EXPECT_EQ(nullptr, app::findByPath(AdNetworkConsentDialog::NAME)) << "the dialog is gone";
        EXPECT_NE(ConsentEvent::FORM_DISMISSED, run.log.types.back()) << "dismissal comes on the next turn";
        frames(1);
        EXPECT_EQ(ConsentEvent::FORM_DISMISSED, run.log.types.back());
        EXPECT_EQ(ConsentStatus::OBTAINED, ump.consentStatus());
        EXPECT_EQ(c.purposes, prefs->getString("IABTCF_PurposeConsents"));
        EXPECT_EQ(c.purposes, prefs->getString("IABTCF_PublisherConsent"));
        EXPECT_EQ(c.specialFeatures, prefs->getString("IABTCF_SpecialFeaturesOptIns"));
        // The same constant for every row: legitimate interests do not follow the user's choice.
        EXPECT_EQ(AdNetworkTcf::PURPOSE_LEGITIMATE_INTERESTS, prefs->getString("IABTCF_PublisherLegitimateInterests"));
        EXPECT_EQ(1, prefs->getInt("IABTCF_gdprApplies"));
        EXPECT_EQ(300, prefs->getInt("IABTCF_CmpSdkID"));
        EXPECT_EQ(4, prefs->getInt("IABTCF_PolicyVersion"));
        auto vendors = prefs->getString("IABTCF_VendorConsents");
        ASSERT_TRUE(vendors.has_value());
        // An assertion that stops the test, because back() on an empty string is undefined. The
        // last character is the one that carries the row's vendor flag.
        ASSERT_EQ(755u, vendors->size());
        EXPECT_EQ(c.vendor ? '1' : '0', vendors->back());
        auto tc = prefs->getString("IABTCF_TCString");
        ASSERT_TRUE(tc.has_value());
        EXPECT_EQ('C', tc->at(0)) << "a version-2 TC string begins with C";
        // The alphabet of URL-safe base64. Padding and the dot that separates segments are not in
        // it, so the text has to be a single unpadded segment.
        EXPECT_EQ(std::string::npos, tc->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"));
    }
}

// The first network is gone before restart(), so whatever the second one knows must have come from
// the stores.
TEST_F(AdNetworkTest, SimulatedConsentOutlivesTheRun) {
    useDevice("android");
    {
        auto net = std::make_shared<SimulatedAdNetwork>();
        net->ump().requestConsentInfoUpdate({});
        frames(5);
        net->ump().loadConsentForm();
        frames(5);
        net->ump().showConsentForm();
        tap("ump_consent_btn");
        frames(1);
    }
    restart();
    auto net = std::make_shared<SimulatedAdNetwork>();
    EXPECT_EQ(ConsentStatus::OBTAINED, net->ump().consentStatus()) << "known before the update, as the platform caches it";
    ConsentRun run(net->ump());
    net->ump().requestConsentInfoUpdate({});
    frames(5);
    // A new update must not turn a stored OBTAINED back into REQUIRED, or the player would be
    // asked at every start.
    EXPECT_EQ(ConsentStatus::OBTAINED, net->ump().consentStatus());
    EXPECT_TRUE(net->ump().canRequestAds());
    SimulatedAppServices prefs(true);
    prefs.useDefaultSharedPreferences();
    EXPECT_EQ("11111111111", prefs.getString("IABTCF_PurposeConsents"));
    // The privacy options open the manage view; reset forgets everything.
    net->ump().showPrivacyOptionsForm();
    ASSERT_NE(nullptr, net->dialog());
    EXPECT_TRUE(net->dialog()->manageShowing());
    // Confirmed without touching a toggle, this replaces the stored ones with zeros: the manage
    // view opens with its toggles off, not with the earlier choice.
    tap("ump_confirm_btn");
    frames(1);
    EXPECT_EQ("00000000000", prefs.getString("IABTCF_PurposeConsents"));
    net->ump().reset();
    EXPECT_FALSE(prefs.contains("IABTCF_TCString"));
    restart();
    // A new network after another restart shows that reset() also cleared the stored status, not
    // just the keys in the preferences.
    EXPECT_EQ(ConsentStatus::UNKNOWN, std::make_shared<SimulatedAdNetwork>()->ump().consentStatus());
}

TEST_F(AdNetworkTest, SimulatedAdsLoadAfterAFewFramesAndEndByThemselves) {
    useDevice("android");
    auto net = std::make_shared<SimulatedAdNetwork>();
    EventLog netLog;
    netLog.listen(*net, {IAdNetwork::INITIALISED_EVENT});
    net->setup(IAdNetwork::PLATFORM_ADMOB);
    net->initialise();
    frames(2);
    EXPECT_TRUE(net->isInitialised());
    auto ad = net->createInterstitialAd();
    EventLog log;
    log.listen(*ad, {AdEvent::LOADED, AdEvent::SHOWED, AdEvent::DISMISSED});
    ad->load({});
    // Stops one frame short, so that the next single frame pins the load to exactly LOAD_FRAMES.
    frames(SimulatedAdNetwork::LOAD_FRAMES - 1);
    EXPECT_FALSE(ad->isLoaded());
    frames(1);
    EXPECT_TRUE(ad->isLoaded());
    ad->show();
    // One frame for the answer to show(), on top of the time until the ad ends.
    frames(1 + SimulatedAdNetwork::DISMISS_FRAMES);
    EXPECT_EQ((std::vector<std::string>{AdEvent::LOADED, AdEvent::SHOWED, AdEvent::DISMISSED}), log.types);
}

// The time is the same in all calls, so a difference between the strings can come only from the
// choice. The first flag stands for purpose 1, the second for purposes 2 to 11.
TEST_F(AdNetworkTest, TcStringCodesTheChoice) {
    const std::string all = AdNetworkTcf::tcString({true, true}, 1700000000000LL);
    const std::string none = AdNetworkTcf::tcString({false, false}, 1700000000000LL);
    EXPECT_NE(all, none);
    EXPECT_EQ(all, AdNetworkTcf::tcString({true, true}, 1700000000000LL)) << "the same choice and time give the same text";
    EXPECT_EQ("10000000000", AdNetworkTcf::purposeConsents({true, false}));
    EXPECT_EQ("01111111111", AdNetworkTcf::purposeConsents({false, true}));
}

}  // namespace

namespace {

// Plants an unknown status number, an overlong identifier and an unknown tracking word before the
// objects are made. Each must fall back to its first-run value and not be passed on or cause a
// failure.
TEST_F(AdNetworkTest, KeptStateThatIsNotOursIsNotTrusted) {
    useDevice("ios");
    rt::LocalStore::open("extensions.adNetwork")->set("consentStatus", 99);
    rt::LocalStore::open("extensions.advertisingId")->set("advertisingId", std::string(5000, 'x'));
    rt::LocalStore::open("extensions.advertisingId")->set("trackingStatus", "granted-forever");
    auto net = std::make_shared<SimulatedAdNetwork>();
    EXPECT_EQ(ConsentStatus::UNKNOWN, net->ump().consentStatus());
    net->ump().requestConsentInfoUpdate({});
    frames(5);
    EXPECT_EQ(ConsentStatus::REQUIRED, net->ump().consentStatus()) << "as on a first run";
    SimulatedAdvertisingId id(true);
    EXPECT_EQ(TrackingStatus::NotDetermined, id.trackingAuthorisationStatus());
    // 36 is the length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(36u, id.identifier().size()) << "a fresh identifier replaces one that is not an identifier";
}

}  // namespace
