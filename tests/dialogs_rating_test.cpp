// The rating prompt: the set-up of the rater, the in-app review limits per store, the rating
// store per version, the texts, and the hold on preloaderActive during an in-app review.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/RateBoxExample.h"
#include "extensions_fixture.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Device.h"
#include "runtime/Registry.h"
#include "runtime/Storage.h"
#include "startup/PreloaderActive.h"

namespace {

using dialogs::RateBoxExample;
using extensions::InstallerStore;

// Runs the rating prompt against a recording rater. The application info, the catalogue's
// registration and the installed rater are global, so set-up and tear-down put them into a known
// state around each test.
class RateBoxTest : public ExtensionTest {
protected:
    void SetUp() override {
        // The base fixture goes first here and last in TearDown, so this class's own changes are
        // made and undone while the base set-up stands.
        ExtensionTest::SetUp();
        // Tests change the application's id and version, which name the rating store; the values
        // are kept here and put back in TearDown.
        app_ = rt::appInfo();
        extensions::installAppRater(rater);
        RateBoxExample::resetForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        rt::ServiceRegistry::remove("LocalizationGAMETITLE");  // cases without the catalogue first
    }
    void TearDown() override {
        RateBoxExample::resetForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        localization::LocalizationGAMETITLE::registerByName();  // as the program has it
        rt::setAppInfo(app_);
        ExtensionTest::TearDown();
    }
    // The rater must have its store and support flags before this call, since creation already
    // sets it up. The events of every box made in a test land in the same log.
    std::shared_ptr<RateBoxExample> make() {
        auto box = RateBoxExample::create();
        events.listen(*box, {RateBoxExample::REVIEW_LIMIT_REACHED, RateBoxExample::DID_RATE});
        return box;
    }
    // Counts exact matches, so a call recorded with arguments has to be given with them.
    int count(const std::string& call) const { return int(std::count(rater->calls.begin(), rater->calls.end(), call)); }

    // One rater object serves the whole test, so its call list also spans restart() unless a test
    // clears it.
    std::shared_ptr<extensions::TestAppRater> rater = std::make_shared<extensions::TestAppRater>();
    EventLog events;
    rt::AppInfo app_;
};

// Each row sends six requests. Once a store's limit of in-app reviews is used up, the rest go to
// the rater's own dialog: the App Store allows four, so 6 - 4 = 2 dialogs, while Google Play and
// an unidentified store allow two and leave four. Amazon, or a rater without in-app review, gets
// six dialogs. Only the App Store row sends the limit event, and just once although two requests
// come after the limit.
TEST_F(RateBoxTest, InAppReviewsPerStoreThenTheRatersOwnDialog) {
    struct Case {
        const char* name;
        InstallerStore store;
        bool reviewSupported;
        int reviews;      // of six requests, how many are in-app reviews
        int limitEvents;  // "reviewLimitReached" sent
        const char* implementation;
    };
    const Case cases[] = {
        {"App Store", InstallerStore::AppStore, true, 4, 1, "ios"},
        {"Google Play", InstallerStore::GooglePlay, true, 2, 0, "android"},
        {"unidentified store", InstallerStore::Unknown, true, 2, 0, "ios"},
        {"Amazon", InstallerStore::Amazon, true, 0, 0, "android"},
        {"App Store without in-app review", InstallerStore::AppStore, false, 0, 0, "ios"},
    };
    for (const Case& c : cases) {
        restart();
        // The id is part of the store's name, so each row counts from zero instead of going on
        // from the row before.
        rt::setAppInfo({std::string("app.") + c.name, "1.0.0"});
        rater->calls.clear();
        rater->store = c.store;
        rater->inAppReviewSupported = c.reviewSupported;
        events.types.clear();
        auto box = make();
        EXPECT_EQ(1, count(std::string("setApplicationId  ") + c.implementation)) << c.name;
        for (int i = 0; i < 6; ++i) {
            box->showRatingDialog();
            // Moves past the end of the hold, so each request starts with no review hold running.
            rt::Runtime::get().advanceMs(RateBoxExample::REVIEW_HOLD_MS + 100);
        }
        EXPECT_EQ(c.reviews, count("requestInAppReview")) << c.name;
        EXPECT_EQ(6 - c.reviews, count("showRatingDialog")) << c.name;
        EXPECT_EQ(c.limitEvents, int(events.types.size())) << c.name;
        // The counter follows the in-app reviews only; requests that went to the dialog do not
        // raise it.
        EXPECT_EQ(c.reviews, box->reviewControllerCounter()) << c.name;
    }
}

TEST_F(RateBoxTest, TheCounterPersistsPerVersionAndANewVersionStartsAgain) {
    rater->store = InstallerStore::GooglePlay;
    rt::setAppInfo({"air.test.game", "1.0.0"});
    make()->showRatingDialog();
    // A restart stands for a new run: what was written to disk stays, so the next box reads the
    // counter 1.
    restart();
    auto box = make();
    EXPECT_EQ("air.test.game_1.0.0", box->storageName());
    EXPECT_EQ(1, box->reviewControllerCounter());
    box->showRatingDialog();
    box->showRatingDialog();
    // One review from the first run and one from the second make the two that Google Play allows,
    // so the third request shows the dialog.
    EXPECT_EQ(2, count("requestInAppReview"));
    EXPECT_EQ(1, count("showRatingDialog"));
    restart();
    rt::setAppInfo({"air.test.game", "1.0.1"});
    auto next = make();
    EXPECT_EQ(0, next->reviewControllerCounter());
    // The new version's store holds the counter key as soon as the box exists, before any request.
    ASSERT_TRUE(rt::LocalStore::open("air.test.game_1.0.1")->get(RateBoxExample::KEY_COUNTER));
}

TEST_F(RateBoxTest, OnlyTheRateButtonMarksTheVersionRated) {
    rater->dialogReply = extensions::Reply::now();
    // Amazon allows no in-app review, so every request goes straight to the dialog whose choice is
    // tested.
    rater->store = InstallerStore::Amazon;
    auto box = make();
    for (auto choice : {extensions::RaterChoice::Later, extensions::RaterChoice::Never}) {
        rater->dialogChoice = choice;
        box->showRatingDialog();
        // The choice reaches the box on a frame and not inside showRatingDialog(), so the checks
        // have to wait for one.
        frames(1);
        EXPECT_FALSE(box->didRateCurrentVersion());
    }
    EXPECT_TRUE(events.types.empty());
    rater->dialogChoice = extensions::RaterChoice::Rate;
    box->showRatingDialog();
    frames(1);
    EXPECT_TRUE(box->didRateCurrentVersion());
    EXPECT_EQ(std::vector<std::string>{RateBoxExample::DID_RATE}, events.types);
    restart();
    EXPECT_TRUE(make()->didRateCurrentVersion()) << "written to disk";
}

TEST_F(RateBoxTest, TheRaterIsSetUpInOrderAndActivationsCountAsLaunches) {
    auto box = make();
    // The first two recorded calls are left out; from there on the list is compared whole, so a
    // setting that is added, dropped or moved fails the test.
    std::vector<std::string> settings(rater->calls.begin() + 2, rater->calls.end());
    EXPECT_EQ((std::vector<std::string>{"setAutoPrompt false", "retrieveApplicationId", "setLaunchesUntilPrompt 2",
                                        "setDaysUntilPrompt -1", "setTimeBeforeReminding 1",
                                        "setSignificantEventsUntilPrompt 1",
                                        "setDialogMessage Rate and/or Comment this game if you like it!",
                                        "setDialogTitle RATE US", "setDialogLabels Rate Now|Not Now|Don't ask again"}),
              settings)
        << "without the catalogue the arguments stay as they are";
    EXPECT_EQ(RateBoxExample::ins(), box.get());
    rt::NativeApplication::instance().setActive(false);
    // Coming back to the foreground counts as one launch. Creation and going to the background add
    // none, as the total of 1 shows.
    rt::NativeApplication::instance().setActive(true);
    EXPECT_EQ(1, count("applicationLaunched"));
    box->incrementEventCounter();
    EXPECT_EQ(1, count("userDidSignificantEvent"));
    rater->conditionsMet = true;
    EXPECT_TRUE(box->areRatingConditionsMet());
}

// Support must be off before the box is made. The box object still exists then, but ins() gives
// null, so callers that go through ins() have to check it.
TEST_F(RateBoxTest, UnsupportedRaterDoesNothing) {
    rater->supported = false;
    auto box = make();
    EXPECT_FALSE(box->areRatingConditionsMet());
    EXPECT_FALSE(box->didRateCurrentVersion());
    box->showRatingDialog();
    box->incrementEventCounter();
    EXPECT_EQ(nullptr, RateBoxExample::ins());
    EXPECT_EQ(0, count("showRatingDialog") + count("requestInAppReview") + count("userDidSignificantEvent"));
}

TEST_F(RateBoxTest, TextsComeFromTheCatalogueWithTheFirstLetterUp) {
    // SetUp took the catalogue out of the registry. It has to be back, with its language loaded,
    // before make(), because the box has its texts once it is created.
    localization::LocalizationGAMETITLE::registerByName();
    auto loc = localization::LocalizationGAMETITLE::INS();
    loc->loadCookiesOrUseOSlangOrSetDefault();
    auto box = make();
    auto up = [](std::string s) {
        // toupper is undefined for negative values, and a plain char may be negative for bytes
        // outside ASCII, hence the cast. The size check keeps an empty text from being indexed.
        if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
        return s;
    };
    EXPECT_EQ(up(loc->getTxt("IDS_TR_RATE_US").value_or("")), box->Title);
    EXPECT_EQ(up(loc->getTxt("IDS_TR_NOT_NOW").value_or("")), box->AskMeLater);
}

// The in-app review holds preloaderActive for 10 s through the root's holders: its release
// ends its own hold only, so an interstitial that holds the flag meanwhile keeps it.
TEST_F(RateBoxTest, TheReviewHoldEndsAfterTenSecondsAndLeavesOtherHolders) {
    // This test makes three review requests. The App Store's limit of four leaves room for them,
    // where a store with two would show the dialog on the third and take no hold.
    rater->store = InstallerStore::AppStore;
    int holders = 0;  // the root's side: preloaderActive is set while any holder holds it
    auto box = make();
    // Taking a hold returns the function that releases it, so each holder can end only its own.
    box->holdPreloader = [&holders] {
        ++holders;
        return [&holders] { --holders; };
    };
    box->showRatingDialog();
    EXPECT_EQ(1, holders);
    rt::Runtime::get().advanceMs(4000);
    ++holders;  // an interstitial starts
    // 4000 + 5990 is 9990 ms after the request, just inside the hold; the 20 ms that follow bring
    // it to 10010 and end it.
    rt::Runtime::get().advanceMs(5990);
    EXPECT_EQ(2, holders);
    rt::Runtime::get().advanceMs(20);
    EXPECT_EQ(1, holders) << "the interstitial still holds the flag";
    EXPECT_FALSE(box->holding());
    // A second request while holding renews the one hold.
    --holders;
    box->showRatingDialog();
    rt::Runtime::get().advanceMs(5000);
    box->showRatingDialog();
    EXPECT_EQ(1, holders);
    // This is 14990 ms after the first request but 9990 after the second: the hold counts from the
    // latest request and there is still only one.
    rt::Runtime::get().advanceMs(9990);
    EXPECT_EQ(1, holders);
    rt::Runtime::get().advanceMs(20);
    EXPECT_EQ(0, holders);
}

// The same with the run's flag itself: the interstitial's hold outlives the review's.
TEST_F(RateBoxTest, TheReviewNeverClearsAFlagThatAnInterstitialHolds) {
    auto& flag = startup::PreloaderActive::INS();
    flag.reset();
    auto box = make();
    box->showRatingDialog();
    EXPECT_TRUE(flag.toBoolean());
    rt::Runtime::get().advanceMs(3000);
    auto interstitial = flag.hold("AdMob interstitial");
    // 3000 + 7100 = 10100 ms, past the end of the review's hold. The flag is still set, and the
    // list of owners shows that the interstitial alone keeps it.
    rt::Runtime::get().advanceMs(7100);
    EXPECT_TRUE(flag.toBoolean()) << "the review's end took the interstitial's flag";
    EXPECT_EQ(std::vector<std::string>{"AdMob interstitial"}, flag.owners());
    interstitial.release();
    EXPECT_FALSE(flag.toBoolean());
    // Without an interstitial the flag goes back exactly 10000 ms after the request.
    box->showRatingDialog();
    rt::Runtime::get().advanceMs(9990);
    EXPECT_TRUE(flag.toBoolean());
    rt::Runtime::get().advanceMs(20);
    EXPECT_FALSE(flag.toBoolean());
    flag.reset();
}

// On a simulated phone the review sheet and the rater's own dialog are drawn on the stage, and
// the dialog's buttons are the player's choices.
TEST_F(RateBoxTest, OnASimulatedPhoneTheSheetAndTheDialogShowAndTheirButtonsChoose) {
    auto phone = std::make_shared<extensions::SimulatedAppRater>(false);
    extensions::installAppRater(phone);
    auto box = make();
    auto& st = rt::stage();
    for (int i = 0; i < 2; ++i) {
        box->showRatingDialog();
        EXPECT_TRUE(st.getChildByName("review_sheet")) << i;
        frames(phone->reviewFrames + 1);
        EXPECT_FALSE(st.getChildByName("review_sheet")) << i;
    }
    EXPECT_EQ(2, phone->inAppReviewRequests());
    box->showRatingDialog();
    frames(1);
    auto* dialog = dynamic_cast<rt::DisplayObjectContainer*>(st.getChildByName("rater_dialog"));
    // The cast gives null both when the dialog is absent and when it is no container, so the test
    // stops here before using it.
    ASSERT_TRUE(dialog);
    rt::MouseEvent click(rt::MouseEvent::CLICK, true);
    dialog->getChildByName("rater_rate")->dispatchEvent(click);
    EXPECT_FALSE(st.getChildByName("rater_dialog"));
    EXPECT_TRUE(box->didRateCurrentVersion());
}

// The rating store is read from disk: values of another kind count as none.
TEST_F(RateBoxTest, AStoreWithValuesOfAnotherKindCountsThemAsNone) {
    struct Case {
        nlohmann::json counter, didRate;
        int wantCounter;
        bool wantRated;
    };
    const Case cases[] = {
        {"three", "yes", 0, false},       {3.5, nlohmann::json::array(), 0, false}, {-7, 0, 0, false},
        {1e300, nlohmann::json(), 0, false}, {1, 1, 1, true},                       {2, true, 2, true},
    };
    rater->store = InstallerStore::GooglePlay;
    for (const Case& c : cases) {
        restart();
        // The name is built the way storageName() builds it, id, underscore, version, so the box
        // finds this very store.
        auto store = rt::LocalStore::open(rt::appInfo().id + "_" + rt::appInfo().version);
        store->clear();
        store->set(RateBoxExample::KEY_COUNTER, c.counter);
        store->set(RateBoxExample::KEY_DID_RATE, c.didRate);
        ASSERT_TRUE(store->flush());
        // The second restart makes the box read the values back from disk instead of from the
        // store object just filled.
        restart();
        auto box = make();
        EXPECT_EQ(c.wantCounter, box->reviewControllerCounter()) << c.counter.dump();
        EXPECT_EQ(c.wantRated, box->didRateCurrentVersion()) << c.didRate.dump();
        box->showRatingDialog();  // never throws on what it found
    }
}

}  // namespace
