// The smaller stand-ins: app group, app rater, device capabilities and the URL opener.
#include "extensions_fixture.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace extensions;

namespace {

// Builds the simulated, desktop and test forms of these services directly, without letting a
// device choose them. Answers that come later are brought on by stepping frames, and an EventLog
// attached before the triggering call records which event types arrived and in what order. Where
// data must outlive a run, a test calls restart() and reads it back through a newly built object.
// The test forms also keep a list of the calls made on them, so a test can see requests that were
// refused.
class ServicesTest : public ExtensionTest {};

TEST_F(ServicesTest, SimulatedAppGroupStartsLaterAndOutlivesTheRun) {
    {
        // The inner block destroys this group before restart(), so the later read cannot be served
        // from the same object's memory.
        auto g = std::make_shared<SimulatedAppGroup>();
        EXPECT_FALSE(g->setKeyValue("installedGames", "abc")) << "not started";
        EventLog log;
        log.listen(*g, {IAppGroup::INITIALISED_EVENT});
        g->setup("12345678", "group.marvost", AppGroupStorage::ContentProvider);
        EXPECT_TRUE(log.types.empty());
        // setup() returns before the group has started; the event and the right to write come with
        // the next frame.
        frames(1);
        EXPECT_EQ(std::vector<std::string>{IAppGroup::INITIALISED_EVENT}, log.types);
        EXPECT_TRUE(g->setKeyValue("installedGames", "abc,def"));
        EXPECT_EQ(std::nullopt, g->getKeyValue("missing"));
    }
    restart();
    auto g = std::make_shared<SimulatedAppGroup>();
    g->setup("12345678", "group.marvost", AppGroupStorage::ContentProvider);
    frames(1);
    // "abc,def" is the accepted write. The earlier "abc" was refused because the group had not
    // started, and it left nothing behind.
    EXPECT_EQ("abc,def", g->getKeyValue("installedGames"));
    auto other = std::make_shared<SimulatedAppGroup>();
    // The first argument is the same as before, so the group id alone keeps the two stores apart.
    other->setup("12345678", "group.other", AppGroupStorage::ContentProvider);
    frames(1);
    EXPECT_EQ(std::nullopt, other->getKeyValue("installedGames")) << "groups are apart";
    EXPECT_TRUE(g->removeKeyValue("installedGames"));
    EXPECT_EQ(std::nullopt, g->getKeyValue("installedGames"));
}

TEST_F(ServicesTest, AppGroupIdsAreChecked) {
    // Path pieces, slashes, spaces, the empty string and non-ASCII bytes are all refused; the last
    // entry holds the two UTF-8 bytes of a u with an umlaut.
    for (const char* bad : {"", "../x", "group/marvost", "a b", "gr\xc3\xbc"}) EXPECT_FALSE(validGroupId(bad)) << bad;
    // The letter itself is allowed, so 129 characters fail on length alone.
    EXPECT_FALSE(validGroupId(std::string(129, 'a')));
    EXPECT_TRUE(validGroupId("group.marvost"));
    auto g = std::make_shared<SimulatedAppGroup>();
    EventLog log;
    log.listen(*g, {IAppGroup::INITIALISED_EVENT});
    g->setup("1", "../../escape", AppGroupStorage::UserDefaults);
    // A valid id starts after one frame, so two frames of silence show that a bad id is neither
    // started nor answered.
    frames(2);
    EXPECT_TRUE(log.types.empty());
    EXPECT_FALSE(g->started());
}

TEST_F(ServicesTest, DesktopAndTestAppGroups) {
    auto d = std::make_shared<DesktopAppGroup>();
    EventLog log;
    log.listen(*d, {IAppGroup::INITIALISED_EVENT});
    d->setup("1", "group.marvost", AppGroupStorage::ContentProvider);
    frames(2);
    EXPECT_TRUE(log.types.empty()) << "never starts";
    EXPECT_FALSE(d->setKeyValue("k", "v"));
    auto t = std::make_shared<TestAppGroup>();
    // Two frames pass with no start and the third brings it, which fixes the reply to exactly
    // three.
    t->setupReply = Reply::afterFrames(3);
    t->setup("1", "group.marvost", AppGroupStorage::ContentProvider);
    frames(2);
    EXPECT_FALSE(t->started());
    frames(1);
    EXPECT_TRUE(t->started());
    t->writesSucceed = false;
    EXPECT_FALSE(t->setKeyValue("k", "v"));
    // The refused write is listed too: a call is recorded whether or not it succeeds.
    EXPECT_EQ((std::vector<std::string>{"setup 1 group.marvost", "setKeyValue k v"}), t->calls);
}

TEST_F(ServicesTest, SimulatedRaterCountsAcrossRunsUntilItsConditionsAreMet) {
    // The raters read the date through a reference to this variable, so raising it moves time
    // forward without a real clock. It must outlive every rater made here.
    long long day = 20000;
    auto make = [&day] {
        auto r = std::make_shared<SimulatedAppRater>(false);
        r->today = [&day] { return day; };
        // The prompt needs two launches and one significant event. With -1 days the conditions can
        // be met on the very day of the first launch.
        r->setLaunchesUntilPrompt(2);
        r->setSignificantEventsUntilPrompt(1);
        r->setDaysUntilPrompt(-1);
        r->setTimeBeforeReminding(1);
        return r;
    };
    {
        auto r = make();
        EXPECT_EQ(InstallerStore::GooglePlay, r->installerStore());
        r->applicationLaunched();
        r->userDidSignificantEvent();
        EXPECT_FALSE(r->areRatingConditionsMet()) << "one launch of two";
    }
    restart();
    auto r = make();
    r->applicationLaunched();
    // One launch from each run makes two. The significant event was sent only in the first run, so
    // it must have been kept as well for the conditions to hold.
    EXPECT_EQ(2, r->launches());
    EXPECT_TRUE(r->areRatingConditionsMet());
    // "Later" waits a day, "never" ends it.
    r->dialogChoice = RaterChoice::Later;
    r->choiceFrames = 2;
    EventLog log;
    log.listen(*r, {IAppRater::DIALOG_DISPLAYED, IAppRater::LATER_SELECTED, IAppRater::DECLINE_SELECTED, IAppRater::RATE_SELECTED});
    r->showRatingDialog();
    // Enough frames to show the dialog and then let the scripted choice arrive 2 frames later.
    frames(3);
    EXPECT_EQ((std::vector<std::string>{IAppRater::DIALOG_DISPLAYED, IAppRater::LATER_SELECTED}), log.types);
    EXPECT_FALSE(r->areRatingConditionsMet());
    // "Later" was chosen on day 20000 with a reminder time of 1, so the conditions fail on that
    // day and hold again on 20001.
    day += 1;
    EXPECT_TRUE(r->areRatingConditionsMet());
    // With no scripted choice the dialog stays open until choose() is called, and that call sends
    // its event at once, with no frame in between.
    r->dialogChoice.reset();
    r->showRatingDialog();
    frames(1);
    EXPECT_TRUE(r->dialogShowing());
    r->choose(RaterChoice::Never);
    EXPECT_EQ(IAppRater::DECLINE_SELECTED, log.types.back());
    EXPECT_FALSE(r->areRatingConditionsMet());
    r->reset();
    EXPECT_EQ(0, r->launches());
}

TEST_F(ServicesTest, SimulatedRaterRecordsInAppReviews) {
    auto r = std::make_shared<SimulatedAppRater>(true);
    EXPECT_EQ(InstallerStore::AppStore, r->installerStore());
    EXPECT_TRUE(r->isInAppReviewSupported());
    r->reviewFrames = 5;
    EventLog log;
    log.listen(*r, {IAppRater::REVIEW_COMPLETE});
    r->requestInAppReview();
    // Requests are not merged: two calls give two completions, both on the fifth frame, and a new
    // rater after the restart still counts 2.
    r->requestInAppReview();
    frames(4);
    EXPECT_TRUE(log.types.empty());
    frames(1);
    EXPECT_EQ(2u, log.types.size());
    restart();
    EXPECT_EQ(2, SimulatedAppRater(true).inAppReviewRequests());
}

TEST_F(ServicesTest, TestAndDesktopRaters) {
    auto t = std::make_shared<TestAppRater>();
    t->dialogChoice = RaterChoice::Rate;
    EventLog log;
    log.listen(*t, {IAppRater::DIALOG_DISPLAYED, IAppRater::RATE_SELECTED, IAppRater::REVIEW_COMPLETE});
    t->setLaunchesUntilPrompt(2);
    t->showRatingDialog();
    t->requestInAppReview();
    frames(1);
    // A single frame delivers everything in the order it was asked for: the dialog, its scripted
    // choice, then the review.
    EXPECT_EQ((std::vector<std::string>{IAppRater::DIALOG_DISPLAYED, IAppRater::RATE_SELECTED, IAppRater::REVIEW_COMPLETE}), log.types);
    EXPECT_EQ((std::vector<std::string>{"setLaunchesUntilPrompt 2", "showRatingDialog", "requestInAppReview"}), t->calls);
    DesktopAppRater d;
    EXPECT_FALSE(d.isSupported());
    d.applicationLaunched();
    EXPECT_FALSE(d.areRatingConditionsMet());
}

TEST_F(ServicesTest, DeviceCapabilitiesFollowTheDevice) {
    struct Case {
        const char* kind;
        int w, h;
        bool tablet;
    };
    // The android and desktop rows have the same size, 1280 by 768, yet only the first is a
    // tablet, so the kind of device counts and not just its screen.
    for (const Case& c : {Case{"android", 1280, 768, true}, Case{"ios", 800, 480, false}, Case{"desktop", 1280, 768, false}}) {
        // The device has to be in place before init() is called on the capabilities.
        rt::setDevice(rt::deviceFor(c.kind, c.w, c.h, "en"));
        DeviceInfoCapabilities caps;
        caps.init();
        EXPECT_EQ(c.tablet, caps.isTablet()) << c.kind;
        EXPECT_DOUBLE_EQ(rt::device().inches, caps.screenInches());
    }
    TestDeviceCapabilities t;
    t.inches = 10.1;
    EXPECT_DOUBLE_EQ(10.1, t.screenInches());
}

TEST_F(ServicesTest, OnlyWebAndStoreAddressesAreOpened) {
    struct Case {
        const char* address;
        bool openable;
    };
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=air.com.talvorn.tardimo", true},
        {"http://127.0.0.1:8080/", true},
        {"HTTPS://example.org", true},
        {"market://details?id=air.com.talvorn.tardimo", true},
        {"itms-apps://itunes.apple.com/app/id123456", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;end", false},
        {"ftp://example.org/", false},
        {"tel:123", false},
        {"https:example.org", false},
        {"https://", false},
        {"https:///path", false},
        {"market:", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n", false},
        {"https://example.org\\x", false},
        {"--help", false},
        {"", false},
        {"example.org", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.openable, urlOpenable(c.address)) << c.address;
    // The characters are all allowed, so these 5020 are refused for length.
    EXPECT_FALSE(urlOpenable("https://example.org/" + std::string(5000, 'a')));
    SimulatedUrlOpener sim;
    EXPECT_TRUE(sim.open("market://details?id=x"));
    EXPECT_FALSE(sim.open("file:///etc/passwd"));
    // The simulated opener lists only what it opened, while the test opener below also records the
    // address it refused.
    EXPECT_EQ(std::vector<std::string>{"market://details?id=x"}, sim.opened());
    TestUrlOpener t;
    t.supported = false;
    EXPECT_FALSE(t.open("https://example.org"));
    EXPECT_EQ(std::vector<std::string>{"open https://example.org"}, t.calls);
}

TEST_F(ServicesTest, DesktopOpenerRunsTheProgramWithTheAddressAsOneArgument) {
    const auto out = base_ / "opened.txt";
    const auto program = base_ / "fake-xdg-open";
    // The script writes its argument count, a bar and its first argument. The stream closes at the
    // end of the statement, which must happen before the program runs, as Linux refuses to execute
    // a file still open for writing.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out.string() << "'\n";
    ::chmod(program.c_str(), 0755);
    auto opener = std::make_shared<DesktopUrlOpener>(program);
    EXPECT_TRUE(opener->isSupported());
    EXPECT_FALSE(opener->open("file:///etc/passwd"));
    // Full of characters a shell would act on. If one took part, the address would be split or
    // changed and the result would not be "1|" and the same text.
    const std::string address = "https://example.org/?a=1&b=$(id);c'\"`id`";
    EXPECT_TRUE(opener->open(address));
    // The child needs real time and the opener needs frames to notice its end, so each turn gives
    // both, for about five seconds at most.
    for (int i = 0; i < 500 && opener->running() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frames(1);
    }
    EXPECT_EQ(0u, opener->running()) << "reaped on the frame tick";
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ("1|" + address, got);
    EXPECT_FALSE(DesktopUrlOpener(base_ / "missing").open("https://example.org")) << "no program: refused";
}

}  // namespace
