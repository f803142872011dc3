// The advertising-identifier step: every road ends with exactly one IDFA_RECEIVED, inside the
// call or later; the prompt condition; the desktop's unsupported road; the identifier masked
// in the log.
#include "extensions_fixture.h"

#include <memory>
#include <stdexcept>

#include "consent/AdId.h"
#include "consent/BootUpGetters.h"
#include "runtime/Log.h"

using consent::AdId;
using namespace extensions;

namespace {

class AdIdTest : public ExtensionTest {
protected:
    // The base fixture is set up first and, in TearDown, taken down last, so the AdId state is
    // reset while the base is still in place.
    void SetUp() override {
        ExtensionTest::SetUp();
        fresh();
    }
    void TearDown() override {
        AdId::resetForTests();
        consent::setBootUpGetters({});
        ExtensionTest::TearDown();
    }
    // Every call registers a listener under a new unique key, so the reset has to come first: a
    // listener left from an earlier lap would count the same event again and received would pass
    // 1.
    void fresh() {
        AdId::resetForTests();
        received = 0;
        AdId::addEventListener(AdId::IDFA_RECEIVED, rt::ListenerKey::unique(), [this](rt::Event&) { ++received; });
    }
    static void getters(consent::BootUpGetters g) {
        // The set is captured by value because the stored function is called after this method has
        // returned; each call gives back the same answers.
        consent::setBootUpGetters([g] { return g; });
    }
    int received = 0;
};

// With the defaults the prompt is allowed. Passing skip = false, or coppa = true without askIdfa,
// closes that road.
consent::BootUpGetters ios(bool skip = true, bool coppa = false, bool askIdfa = false) {
    consent::BootUpGetters g;
    g.exists = true;
    g.os = "IOS";
    g.skipFundingChoice = skip;
    g.isCoppa = coppa;
    g.askIdfa = askIdfa;
    return g;
}

TEST_F(AdIdTest, InstanceOnlyThroughInit) {
    try {
        // FAIL is reached only when instance() does not throw; another exception type is not
        // caught here and fails the test as well.
        AdId::instance();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Call init method first", e.what());
    }
    rt::LogCapture logs;
    AdId::init();
    AdId::init();
    // The count compares whole log lines, so two init calls must leave exactly one line with this
    // text: the second one builds nothing.
    EXPECT_EQ(1, std::count(logs.lines().begin(), logs.lines().end(), "AdId called Constructor"));
}

TEST_F(AdIdTest, EveryIdentifierRoadEndsWithOneEvent) {
    // status is what the platform reports at the start, and promptAnswer matters only on rows
    // where the prompt is reached. A restricted status still yields the identifier, with or
    // without a prompt, while denied and undetermined yield none.
    struct Case {
        const char* name;
        consent::BootUpGetters boot;
        TrackingStatus status;
        TrackingStatus promptAnswer;
        bool limit;
        int inCall;  // events inside loadIDFA
        bool prompted, identifier;
    };
    consent::BootUpGetters android;
    android.os = "AND";
    android.skipFundingChoice = true;
    // The general skip flag is off here, so the prompt can be reached only through
    // skipFundingChoiceIdfaForm.
    consent::BootUpGetters iosIdfaFormOnly = ios(false);
    iosIdfaFormOnly.skipFundingChoiceIdfaForm = true;
    consent::BootUpGetters iosWr = ios(true);
    iosWr.isCoppaWR = true;
    const std::vector<Case> cases = {
        {"not iOS, undetermined: no prompt", android, TrackingStatus::NotDetermined, TrackingStatus::Authorised, false, 1, false, false},
        {"iOS prompt allowed", ios(), TrackingStatus::NotDetermined, TrackingStatus::Authorised, false, 0, true, true},
        {"iOS prompt allowed, limited", ios(), TrackingStatus::NotDetermined, TrackingStatus::Authorised, true, 0, true, true},
        {"iOS prompt refused", ios(), TrackingStatus::NotDetermined, TrackingStatus::Denied, false, 0, true, false},
        {"iOS prompt left undetermined", ios(), TrackingStatus::NotDetermined, TrackingStatus::NotDetermined, false, 0, true, false},
        {"iOS prompt restricted", ios(), TrackingStatus::NotDetermined, TrackingStatus::Restricted, false, 0, true, true},
        {"iOS idfa-form skip", iosIdfaFormOnly, TrackingStatus::NotDetermined, TrackingStatus::Authorised, false, 0, true, true},
        {"iOS child without ask", ios(true, true), TrackingStatus::NotDetermined, TrackingStatus::Authorised, false, 1, false, false},
        {"iOS child with ask", ios(true, true, true), TrackingStatus::NotDetermined, TrackingStatus::Authorised, false, 0, true, true},
        {"iOS world-rest child", iosWr, TrackingStatus::NotDetermined, TrackingStatus::Authorised, false, 1, false, false},
        {"iOS no skip", ios(false), TrackingStatus::NotDetermined, TrackingStatus::Authorised, false, 1, false, false},
        {"authorised", android, TrackingStatus::Authorised, TrackingStatus::Authorised, false, 0, false, true},
        {"restricted", ios(), TrackingStatus::Restricted, TrackingStatus::Authorised, true, 0, false, true},
        {"denied", ios(), TrackingStatus::Denied, TrackingStatus::Authorised, false, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The getters and the extension are put in place before init, so the new AdId meets this
        // row's answers and not those of the row before.
        getters(c.boot);
        auto ext = std::make_shared<TestAdvertisingId>();
        ext->status = c.status;
        ext->promptAnswer = c.promptAnswer;
        ext->limitAdTracking = c.limit;
        installAdvertisingId(ext);
        AdId::init();
        AdId::instance().loadIDFA();
        // The first check tells the immediate roads from the waiting ones, the second, four frames
        // later, sees the total. A denied row goes 1 then 1, an authorised row 0 then 1; a lost
        // event or a doubled one breaks the second check.
        EXPECT_EQ(c.inCall, received);
        frames(4);
        EXPECT_EQ(1, received);
        EXPECT_EQ(c.prompted, std::count(ext->calls.begin(), ext->calls.end(), "requestAuthorisation") == 1);
        EXPECT_EQ(c.identifier, AdId::instance().id().has_value());
        if (c.identifier) {
            EXPECT_EQ("TEST-ADVERTISING-ID", AdId::instance().id());
            // Despite its name, trackingEnabled() carries the platform's limit flag: the rows with
            // limit = true expect true here.
            EXPECT_EQ(c.limit, AdId::instance().trackingEnabled());
        } else {
            // All rows without an identifier have limit = false, so the true expected here cannot
            // be the platform's flag passed on.
            EXPECT_TRUE(AdId::instance().trackingEnabled()) << "no identifier: tracking limited";
        }
    }
}

TEST_F(AdIdTest, DesktopAnswersInsideTheCall) {
    useDevice("desktop");
    rt::LogCapture logs;
    AdId::init();
    EXPECT_FALSE(AdId::isSupported());
    AdId::instance().loadIDFA();
    EXPECT_EQ(1, received);
    EXPECT_FALSE(AdId::instance().id().has_value());
    EXPECT_TRUE(AdId::instance().trackingEnabled());
    EXPECT_TRUE(logs.contains("[AdId] IDFA not supported"));
    // The extra frames would bring out a second, late event after the one already sent.
    frames(3);
    EXPECT_EQ(1, received);
}

TEST_F(AdIdTest, IdentifierIsMaskedInTheLog) {
    consent::BootUpGetters g;
    g.os = "AND";
    getters(g);
    auto ext = std::make_shared<TestAdvertisingId>();
    ext->status = TrackingStatus::Authorised;
    ext->advertisingId = "38400000-8cf0-11bd-b23e-10b96e40000d";
    installAdvertisingId(ext);
    rt::LogCapture logs;
    AdId::init();
    AdId::instance().loadIDFA();
    frames(2);
    ASSERT_EQ(1, received);
    EXPECT_EQ(ext->advertisingId, AdId::instance().id());
    // A group from the middle of the identifier is searched for, so a mask may leave the ends
    // readable and still pass, but the full identifier on any line fails. The getter above must
    // still return it unmasked.
    for (const auto& line : logs.lines()) EXPECT_EQ(std::string::npos, line.find("8cf0")) << line;
    EXPECT_TRUE(logs.contains("identifier: " + rt::maskId(ext->advertisingId)));
    EXPECT_TRUE(logs.contains("limit ad tracking: false"));
    EXPECT_TRUE(logs.contains("[AdId] IDFA Version:   1.0"));
}

TEST_F(AdIdTest, SimulatedIosPhonePromptsThenGivesTheKeptIdentifier) {
    useDevice("ios");
    getters(ios());
    AdId::init();
    AdId::instance().loadIDFA();
    // Nothing may arrive yet, because the simulated phone answers its prompt only as frames run.
    EXPECT_EQ(0, received);
    frames(4);
    EXPECT_EQ(1, received);
    ASSERT_TRUE(AdId::instance().id().has_value());
    EXPECT_EQ(36u, AdId::instance().id()->size());
    EXPECT_FALSE(AdId::instance().trackingEnabled());
    // The next start: the answer is kept, so no prompt, the same identifier.
    const auto first = AdId::instance().id();
    // The same AdId object is loaded again without fresh(), so received goes on from 1 to 2 and
    // the listener from SetUp is still the one counting.
    AdId::instance().loadIDFA();
    frames(4);
    EXPECT_EQ(2, received);
    EXPECT_EQ(first, AdId::instance().id());
}

}  // namespace
