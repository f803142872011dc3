// The stand-ins that give identifiers and keep preferences: the advertising identifier, the
// application services, and the maker's native plug-in through the extension bridge.
#include "extensions_fixture.h"

#include <regex>
#include <stdexcept>

#include "runtime/Log.h"

using namespace extensions;

namespace {

// Exercises the advertising-identifier, application-service and plug-in forms one object at a
// time, mostly without the device's installed set. A test attaches a listener, makes a request,
// then steps frames, because the simulated and desktop forms queue their answers for a later turn.
// Tests of kept values end with restart() and a new object, which can match only by reading what
// the first one stored under the data root. The scripted test forms are checked for their timing
// and their call logs as well.
class IdentifiersTest : public ExtensionTest {};

// Holds the last answer and the order of events from one form. Both callbacks capture this, so the
// object must stay where it is for as long as the form can still send events.
struct IdAnswer {
    std::vector<std::string> events;
    std::string id;
    bool limited = false;
    TrackingStatus status = TrackingStatus::NotDetermined;
    void listen(IAdvertisingId& a) {
        a.addEventListener(AdvertisingIdEvent::COMPLETE, rt::ListenerKey::unique(), [this](rt::Event& e) {
            // The cast is unchecked: it relies on COMPLETE being sent only with an
            // AdvertisingIdEvent.
            auto& ev = static_cast<AdvertisingIdEvent&>(e);
            events.push_back(e.type);
            id = ev.advertisingId;
            limited = ev.isLimitAdTrackingEnabled;
        });
        a.addEventListener(AuthorisationEvent::CHANGED, rt::ListenerKey::unique(), [this](rt::Event& e) {
            events.push_back(e.type);
            status = static_cast<AuthorisationEvent&>(e).status;
        });
    }
};

// Upper-case UUID of version 4: the third group starts with 4 and the fourth with 8, 9, A or B.
// Used with regex_match, so text before or after the identifier fails too.
const std::regex kUuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");

TEST_F(IdentifiersTest, SimulatedAndroidAdvertisingIdIsAuthorisedAndStable) {
    std::string first;
    {
        auto a = std::make_shared<SimulatedAdvertisingId>(false);
        EXPECT_EQ(TrackingStatus::Authorised, a->trackingAuthorisationStatus());
        IdAnswer answer;
        answer.listen(*a);
        a->getAdvertisingId();
        EXPECT_TRUE(answer.events.empty()) << "never inside the call";
        frames(1);
        // Stops the test when no answer came, since the identifier below would still be the empty
        // default.
        ASSERT_EQ(std::vector<std::string>{AdvertisingIdEvent::COMPLETE}, answer.events);
        EXPECT_TRUE(std::regex_match(answer.id, kUuid)) << answer.id;
        EXPECT_FALSE(answer.limited);
        first = answer.id;
    }
    // The first form has left its block by now, so the second shares no object with it and must
    // find the identifier in storage.
    restart();
    auto a = std::make_shared<SimulatedAdvertisingId>(false);
    IdAnswer answer;
    answer.listen(*a);
    // Opened before the request, so that lines written during the call and during the following
    // frame are both examined.
    rt::LogCapture logs;
    a->getAdvertisingId();
    frames(1);
    EXPECT_EQ(first, answer.id) << "kept under the data root";
    for (const auto& line : logs.lines()) EXPECT_EQ(std::string::npos, line.find(first)) << "masked in the log: " << line;
    // The loop above would also pass on an empty log; this proves that the identifier was logged,
    // in its masked form.
    EXPECT_TRUE(logs.contains(rt::maskId(first)));
}

TEST_F(IdentifiersTest, SimulatedIosAsksOnceAndKeepsTheAnswer) {
    struct Case {
        TrackingStatus answer;
        bool realId;
    };
    // Authorised must yield a real identifier with limited false; Denied must yield
    // ZERO_ADVERTISING_ID with limited true.
    for (const Case& c : {Case{TrackingStatus::Authorised, true}, Case{TrackingStatus::Denied, false}}) {
        SCOPED_TRACE(trackingStatusName(c.answer));
        // Both cases share one data root. Without the clearing, the Denied case would start with
        // the Authorised answer of the first and fail its NotDetermined check.
        rt::LocalStore::open("extensions.advertisingId")->clear();
        {
            auto a = std::make_shared<SimulatedAdvertisingId>(true);
            a->promptAnswer = c.answer;
            EXPECT_EQ(TrackingStatus::NotDetermined, a->trackingAuthorisationStatus());
            IdAnswer answer;
            answer.listen(*a);
            a->requestAuthorisation();
            frames(1);
            EXPECT_EQ(c.answer, answer.status);
            a->getAdvertisingId();
            frames(1);
            EXPECT_EQ(c.realId, answer.id != ZERO_ADVERTISING_ID) << answer.id;
            EXPECT_EQ(!c.realId, answer.limited);
        }
        restart();
        auto a = std::make_shared<SimulatedAdvertisingId>(true);
        // Restricted differs from both stored answers, so a form that consulted the prompt again
        // would be noticed.
        a->promptAnswer = TrackingStatus::Restricted;  // the prompt does not show again
        EXPECT_EQ(c.answer, a->trackingAuthorisationStatus());
        IdAnswer answer;
        answer.listen(*a);
        a->requestAuthorisation();
        frames(1);
        // The status here starts as NotDetermined, so a match also proves that a repeated request
        // still sends CHANGED, now with the stored answer.
        EXPECT_EQ(c.answer, answer.status);
    }
}

// An unsupported form still completes, so a caller waiting for COMPLETE is not left hanging. The
// empty identifier equals the default of IdAnswer; it is the event list and limited turning true
// that prove an answer arrived.
TEST_F(IdentifiersTest, DesktopAdvertisingIdAnswersNoneLater) {
    auto a = std::make_shared<DesktopAdvertisingId>();
    EXPECT_FALSE(a->isSupported());
    IdAnswer answer;
    answer.listen(*a);
    a->getAdvertisingId();
    EXPECT_TRUE(answer.events.empty());
    frames(1);
    EXPECT_EQ(std::vector<std::string>{AdvertisingIdEvent::COMPLETE}, answer.events);
    EXPECT_EQ("", answer.id);
    EXPECT_TRUE(answer.limited);
}

TEST_F(IdentifiersTest, TestAdvertisingIdAnswersWhenScripted) {
    // Event totals at three moments: before the call returns, after one frame and after five. A
    // reply after 3 frames therefore reads 0, 0, 1.
    struct Case {
        Reply reply;
        int eventsInCall, eventsAfterOne, eventsAfterFive;
    };
    const Case cases[] = {{Reply::now(), 1, 1, 1}, {Reply::nextTurn(), 0, 1, 1}, {Reply::afterFrames(3), 0, 0, 1}, {Reply::never(), 0, 0, 0}};
    for (const auto& c : cases) {
        auto a = std::make_shared<TestAdvertisingId>();
        a->idReply = c.reply;
        IdAnswer answer;
        answer.listen(*a);
        a->getAdvertisingId();
        EXPECT_EQ(c.eventsInCall, int(answer.events.size()));
        frames(1);
        EXPECT_EQ(c.eventsAfterOne, int(answer.events.size()));
        frames(4);
        EXPECT_EQ(c.eventsAfterFive, int(answer.events.size()));
        // The request is logged once whatever the reply, even when none is ever sent.
        EXPECT_EQ(std::vector<std::string>{"getAdvertisingId"}, a->calls);
    }
    auto a = std::make_shared<TestAdvertisingId>();
    a->promptAnswer = TrackingStatus::Denied;
    a->requestAuthorisation();
    frames(1);
    EXPECT_EQ(TrackingStatus::Denied, a->trackingAuthorisationStatus()) << "the answer becomes the status";
}

TEST_F(IdentifiersTest, SimulatedPreferencesSwitchToTheDefaultOnes) {
    // One whole number and one text, so that each typed read can also be tried on a value of the
    // other type.
    SimulatedAppServices::writeDefaults({{"IABTCF_gdprApplies", 1}, {"IABTCF_TCString", std::string("CPabc")}});
    SimulatedAppServices s(true);
    EXPECT_FALSE(s.contains("IABTCF_TCString")) << "the extension's own preferences until the switch";
    s.setString("own", "x");
    s.useDefaultSharedPreferences();
    EXPECT_EQ(1, s.getInt("IABTCF_gdprApplies"));
    EXPECT_EQ("CPabc", s.getString("IABTCF_TCString"));
    // A value of the wrong type is not converted: it reads as nullopt, just like a missing key.
    // Only contains() tells the two apart.
    EXPECT_EQ(std::nullopt, s.getString("IABTCF_gdprApplies")) << "a whole number read as text";
    EXPECT_EQ(std::nullopt, s.getInt("IABTCF_TCString"));
    EXPECT_EQ(std::nullopt, s.getString("missing"));
    EXPECT_FALSE(s.contains("own"));
    s.setInt("count", 7);
    // A key of 300 characters is dropped without an exception, so the caller learns of it only by
    // asking again.
    s.setString(std::string(300, 'k'), "refused key");
    EXPECT_FALSE(s.contains(std::string(300, 'k')));
    restart();
    SimulatedAppServices again(true);
    // The count was written after the switch and so lives in the default preferences; the new
    // object switches as well before reading it.
    again.useDefaultSharedPreferences();
    EXPECT_EQ(7, again.getInt("count"));
    again.remove("count");
    EXPECT_FALSE(again.contains("count"));
}

// The constructor flag selects the platform: true gives 16 lower-case hex digits and an external
// folder, false gives an upper-case UUID and an empty folder path.
TEST_F(IdentifiersTest, SimulatedDeviceIdAndExternalFolder) {
    std::string android, ios;
    {
        SimulatedAppServices a(true), i(false);
        android = a.deviceUniqueId();
        ios = i.deviceUniqueId();
        EXPECT_TRUE(std::regex_match(android, std::regex("[0-9a-f]{16}"))) << android;
        EXPECT_TRUE(std::regex_match(ios, kUuid)) << ios;
        const std::string folder = a.externalFilesDirectory();
        EXPECT_EQ((base_ / "external" / "Android" / "data" / rt::appInfo().id / "files").string(), folder);
        // The folder must already exist when its path is returned; the caller does not create it.
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ("", i.externalFilesDirectory());
    }
    restart();
    EXPECT_EQ(android, SimulatedAppServices(true).deviceUniqueId());
    EXPECT_EQ(ios, SimulatedAppServices(false).deviceUniqueId());
}

// Writes are accepted and forgotten, and reads give nullopt or empty text, so callers need no
// special branch for the desktop.
TEST_F(IdentifiersTest, DesktopAppServicesAnswerNothing) {
    DesktopAppServices d;
    EXPECT_FALSE(d.isSupported());
    d.useDefaultSharedPreferences();
    d.setString("k", "v");
    EXPECT_EQ(std::nullopt, d.getString("k"));
    EXPECT_EQ("", d.deviceUniqueId());
    EXPECT_EQ("", d.externalFilesDirectory());
}

TEST_F(IdentifiersTest, TestAppServicesKeepTypedValuesAndACallLog) {
    TestAppServices t;
    t.setInt("IABTCF_gdprApplies", 1);
    t.setString("IABTCF_PurposeConsents", "1");
    EXPECT_EQ(1, t.getInt("IABTCF_gdprApplies"));
    EXPECT_EQ(std::nullopt, t.getString("IABTCF_gdprApplies"));
    t.supported = false;
    EXPECT_EQ("", t.deviceUniqueId());
    // Setters are logged with their key but not the value, and the two getInt and getString reads
    // leave no entry. The identifier request is logged even while unsupported.
    EXPECT_EQ((std::vector<std::string>{"setInt IABTCF_gdprApplies", "setString IABTCF_PurposeConsents", "deviceUniqueId"}), t.calls);
}

TEST_F(IdentifiersTest, SimulatedPluginAnswersItsCalls) {
    useDevice("android");
    // The device has to be chosen first, because the installed forms depend on its kind.
    installDeviceForms();
    auto ctx = createExtensionContext("com.talvorn.Plugin");
    ASSERT_NE(nullptr, ctx);
    EXPECT_EQ(nullptr, createExtensionContext("com.other.Extension"));
    EXPECT_TRUE(ctx->call("isSupported").asBool());
    EXPECT_EQ("1.1.129", ctx->call("version").asString());
    EXPECT_EQ("android", ctx->call("implementation").asString());
    const std::string vendor = ctx->call("deviceUniqueId", {"vendor"}).asString();
    EXPECT_EQ(vendor, ctx->call("deviceUniqueId").asString()) << "vendor by default";
    EXPECT_NE(vendor, ctx->call("deviceUniqueId", {"advertising"}).asString());
    // An unknown kind, an argument that is not text and an unknown function name all end in the
    // same exception type.
    EXPECT_THROW(ctx->call("deviceUniqueId", {"../x"}), std::runtime_error);
    EXPECT_THROW(ctx->call("deviceUniqueId", {rt::Value(3)}), std::runtime_error);
    EXPECT_THROW(ctx->call("selfDestruct"), std::runtime_error);
    restart();
    // restart() leaves the installed forms in place, so a context can be created again without
    // another installation.
    EXPECT_EQ(vendor, createExtensionContext("com.talvorn.Plugin")->call("deviceUniqueId").asString()) << "kept under the data root";
}

TEST_F(IdentifiersTest, PackageRemovedNoticesComeOnceAskedFor) {
    auto plugin = std::make_shared<SimulatedTalvornPlugin>();
    std::vector<std::string> levels;
    plugin->addEventListener(rt::StatusEvent::STATUS, rt::ListenerKey::unique(), [&](rt::Event& e) {
        auto& s = static_cast<rt::StatusEvent&>(e);
        levels.push_back(s.code + " " + s.level);
    });
    // A listener on the object is not enough: until the plug-in itself is told to watch through
    // its own addEventListener call, the notice is refused with false.
    EXPECT_FALSE(plugin->notifyPackageRemoved("air.com.talvorn.other"));
    plugin->call("addEventListener", {SimulatedTalvornPlugin::PACKAGE_REMOVED});
    // A refused event name throws but leaves the earlier subscription working, as the next line
    // shows.
    EXPECT_THROW(plugin->call("addEventListener", {"something:else"}), std::runtime_error);
    EXPECT_TRUE(plugin->notifyPackageRemoved("air.com.talvorn.other"));
    EXPECT_TRUE(levels.empty()) << "on the next turn";
    frames(1);
    // The single entry also shows that the notice refused earlier was not kept back and delivered
    // late.
    EXPECT_EQ(std::vector<std::string>{"packagemanager:packageremoved {\"packageName\":\"air.com.talvorn.other\"}"}, levels);
    plugin->dispose();
    EXPECT_THROW(plugin->call("version"), std::runtime_error);
}

TEST_F(IdentifiersTest, ContextsOnlyWhereANativePartExists) {
    for (const char* kind : {"desktop", "ios"}) {
        SCOPED_TRACE(kind);
        // Drops the forms of the previous round, so each kind is judged on its own installation.
        resetForTests();
        useDevice(kind);
        installDeviceForms();
        EXPECT_EQ(nullptr, createExtensionContext("com.talvorn.Plugin"));
    }
}

TEST_F(IdentifiersTest, TestContextIsScripted) {
    auto ctx = std::make_shared<TestExtensionContext>("com.talvorn.Plugin");
    ctx->answers["version"] = "9";
    ctx->failing.insert("implementation");
    EXPECT_EQ("9", ctx->call("version", {"a", 2}).asString());
    EXPECT_THROW(ctx->call("implementation"), std::runtime_error);
    EXPECT_THROW(ctx->call("unknown"), std::runtime_error);
    // Calls are logged before they fail, with arguments joined by spaces: "version" with "a" and 2
    // becomes "version a 2".
    EXPECT_EQ((std::vector<std::string>{"version a 2", "implementation", "unknown"}), ctx->calls);
    int statuses = 0;
    ctx->addEventListener(rt::StatusEvent::STATUS, rt::ListenerKey::unique(), [&](rt::Event&) { ++statuses; });
    ctx->notify("extension:error", "boom");
    // No frame is stepped, so this form's notify() reaches listeners inside the call, unlike the
    // simulated plug-in, which waits for the next turn.
    EXPECT_EQ(1, statuses);
}

}  // namespace
