// The run's extension script (--extensions FILE.json): what the parser refuses, how the
// answers reach the device forms, and which forms each device gets.
#include "extensions_fixture.h"

#include <fstream>

#include "app/Options.h"

using namespace extensions;

namespace {

// Feeds JSON text to ExtensionScript::parse, directly or through app::parseOptions on a file, and
// then checks what a parsed script does to the forms a device gets. The device tests name the
// device, set the run's script if they use one, and only then install the forms, because the
// choice depends on both. Results are read back through free accessors such as adNetwork(), so
// forms and script are state shared by the whole process. A test that goes through several devices
// therefore calls resetForTests() between them.
class ScriptTest : public ExtensionTest {
protected:
    // A refused text is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The empty script handed back then lets the test run on without reading an
    // empty optional.
    static ExtensionScript parsed(const std::string& text) {
        std::string error;
        auto s = ExtensionScript::parse(text, error);
        EXPECT_TRUE(s.has_value()) << text << ": " << error;
        return s.value_or(ExtensionScript{});
    }
};

TEST_F(ScriptTest, BadScriptsAreRefusedWithAReason) {
    struct Case {
        std::string text;
        const char* mention;
    };
    // Each mention is looked for as a substring, so the table fixes which part or key is named and
    // why, not the full wording. The number cases show two different refusals: 1.5 is not a whole
    // number, while 99999999999999 is whole but out of range. For dismissFrames -2 is one below
    // the lowest value, -1. The 200000 brackets are bad JSON too, yet the size is the reason
    // expected. Control characters in an unknown part's name come back as question marks.
    const std::vector<Case> cases = {
        {"", "not valid JSON"},
        {"{", "not valid JSON"},
        {"{\"adNetwork\":{}} trailing", "not valid JSON"},
        {"[]", "one JSON object"},
        {"\"adNetwork\"", "one JSON object"},
        {"null", "one JSON object"},
        {"{\"adNetwrk\":{}}", "unknown part \"adNetwrk\""},
        {"{\"adNetwork\":true}", "adNetwork must be an object"},
        {"{\"adNetwork\":{\"interstitials\":\"fail\"}}", "unknown key \"interstitials\" in adNetwork"},
        {"{\"adNetwork\":{\"interstitial\":\"explode\"}}", "adNetwork.interstitial must be one of load, fail"},
        {"{\"adNetwork\":{\"interstitial\":1}}", "adNetwork.interstitial must be one of"},
        {"{\"adNetwork\":{\"supported\":\"yes\"}}", "adNetwork.supported must be true or false"},
        {"{\"adNetwork\":{\"loadFrames\":1.5}}", "adNetwork.loadFrames must be a whole number from 0 to 1800"},
        {"{\"adNetwork\":{\"loadFrames\":99999999999999}}", "adNetwork.loadFrames must be from 0 to 1800"},
        {"{\"adNetwork\":{\"dismissFrames\":-2}}", "adNetwork.dismissFrames must be from -1 to 1800"},
        {"{\"adNetwork\":{\"interstitial\":[\"fail\"]}}", "nest deeper"},
        {"{\"reachability\":{\"reachable\":{\"a\":{\"b\":1}}}}", "nest deeper"},
        {std::string(200000, '['), "larger than 64 KiB"},
        {"{\"advertisingId\":{\"tracking\":\"DENIED\"}}", "advertisingId.tracking must be one of"},
        {"{\"appRater\":{\"store\":\"steam\"}}", "appRater.store must be one of"},
        {"{\"\\u0001\\u0002\":{}}", "unknown part \"??\""},
        {"{\"nativeExtension\":{\"available\":null}}", "nativeExtension.available must be true or false"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so a reason left by an earlier one cannot satisfy the
        // search. Only the first 60 characters of a text are printed on failure, which matters for
        // the 200000 brackets.
        std::string error;
        EXPECT_FALSE(ExtensionScript::parse(c.text, error).has_value()) << c.text.substr(0, 60);
        EXPECT_NE(std::string::npos, error.find(c.mention)) << c.text.substr(0, 60) << ": " << error;
    }
    // Deep nesting within the size bound is refused without harm.
    std::string error;
    EXPECT_FALSE(ExtensionScript::parse(std::string(60000, '[') + std::string(60000, ']'), error).has_value());
}

TEST_F(ScriptTest, GoodScriptsAreRead) {
    ExtensionScript s = parsed("{\"adNetwork\":{\"interstitial\":\"fail\",\"loadFrames\":0},"
                               "\"reachability\":{\"reachable\":false},\"advertisingId\":{\"tracking\":\"denied\"}}");
    EXPECT_EQ("fail", s.text("adNetwork", "interstitial"));
    // Zero is the lowest loadFrames allowed and must read back as a real value, not as if the key
    // were absent.
    EXPECT_EQ(0, s.whole("adNetwork", "loadFrames"));
    EXPECT_EQ(false, s.truth("reachability", "reachable"));
    // A key the script leaves out reads as nullopt, which keeps "not scripted" apart from every
    // scripted word.
    EXPECT_EQ(std::nullopt, s.text("adNetwork", "banner"));
    EXPECT_TRUE(parsed("{}").empty());
}

TEST_F(ScriptTest, TheOptionReadsAndChecksTheFile) {
    const auto good = base_ / "good.json";
    const auto bad = base_ / "bad.json";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before parseOptions reads it.
    std::ofstream(good) << "{\"adNetwork\":{\"interstitial\":\"fail\"}}";
    std::ofstream(bad) << "{\"adNetwork\":{\"interstitial\":\"maybe\"}}";
    std::string error;
    auto o = app::parseOptions({"--extensions", good.string()}, error);
    ASSERT_TRUE(o.has_value()) << error;
    ASSERT_TRUE(o->extensions.has_value());
    EXPECT_EQ("fail", o->extensions->text("adNetwork", "interstitial"));
    EXPECT_FALSE(app::parseOptions({"--extensions", bad.string()}, error).has_value());
    // The message puts the option and the path in front of the parser's own reason, so a user can
    // tell which file is wrong.
    EXPECT_NE(std::string::npos, error.find("--extensions " + bad.string() + ": adNetwork.interstitial must be one of")) << error;
    EXPECT_FALSE(app::parseOptions({"--extensions", (base_ / "none.json").string()}, error).has_value());
    EXPECT_NE(std::string::npos, error.find("no such file")) << error;
    // A folder exists, so this goes past the check for a missing file and must be refused on its
    // own account.
    EXPECT_FALSE(app::parseOptions({"--extensions", base_.string()}, error).has_value()) << "a folder";
    EXPECT_FALSE(app::parseOptions({"--extensions"}, error).has_value());
    EXPECT_NE(std::string::npos, app::usage().find("--extensions FILE.json"));
}

TEST_F(ScriptTest, AnswersReachTheSimulatedPhone) {
    useDevice("android");
    setRunScript(parsed("{\"adNetwork\":{\"interstitial\":\"fail\",\"banner\":\"never\",\"consent\":\"obtained\",\"loadFrames\":2},"
                        "\"reachability\":{\"reachable\":false},\"advertisingId\":{\"tracking\":\"denied\"},"
                        "\"appRater\":{\"store\":\"amazon\",\"inAppReview\":false},\"nativeExtension\":{\"available\":false}}"));
    installDeviceForms();
    auto net = std::dynamic_pointer_cast<ScriptedAdNetwork>(adNetwork());
    // The cast shows that a scripted android run gets the ScriptedAdNetwork. Its script field then
    // reveals how the words were translated: "fail" became an Error outcome after loadFrames, and
    // "never" a reply that does not come.
    ASSERT_NE(nullptr, net);
    EXPECT_TRUE(net->isSupported());
    EXPECT_EQ(Outcome::Error, net->script.interstitial.load.outcome);
    EXPECT_EQ(Reply::afterFrames(2).frames, net->script.interstitial.load.frames);
    EXPECT_EQ(When::Never, net->script.banner.load.when);
    EXPECT_EQ(ConsentStatus::OBTAINED, net->script.consent.status);
    auto ad = net->createInterstitialAd();
    EventLog log;
    // LOADED is listened for as well, so the exact comparison below also proves that no load
    // success was sent before the error.
    log.listen(*ad, {AdEvent::LOADED, AdEvent::ERROR});
    ad->load({});
    // Two frames match the loadFrames of 2 in the script.
    frames(2);
    EXPECT_EQ(std::vector<std::string>{AdEvent::ERROR}, log.types);
    EXPECT_FALSE(reachability()->isReachable());
    EXPECT_EQ(TrackingStatus::Denied, advertisingId()->trackingAuthorisationStatus());
    EXPECT_EQ(InstallerStore::Amazon, appRater()->installerStore());
    EXPECT_FALSE(appRater()->isInAppReviewSupported());
    // Android offers this plugin when no script is set, as DeviceFormsFollowTheDevice shows, so
    // the null comes from "available":false.
    EXPECT_EQ(nullptr, createExtensionContext("com.talvorn.Plugin"));
}

TEST_F(ScriptTest, SupportedSwitchesBetweenThePhoneAndTheUnsupportedForm) {
    useDevice("android");
    // An android phone supports the ad network and app services by default, so the answers below
    // can only come from the script. The second half turns this round on a desktop, which supports
    // neither ads nor app groups by itself.
    setRunScript(parsed("{\"adNetwork\":{\"supported\":false},\"appServices\":{\"supported\":false},\"urlOpener\":{\"supported\":false}}"));
    installDeviceForms();
    EXPECT_FALSE(adNetwork()->isSupported());
    EXPECT_FALSE(appServices()->isSupported());
    EXPECT_FALSE(urlOpener()->open("https://example.org"));
    resetForTests();
    useDevice("desktop");
    setRunScript(parsed("{\"adNetwork\":{\"supported\":true,\"interstitial\":\"throw\"},\"appGroup\":{\"supported\":true}}"));
    installDeviceForms();
    EXPECT_TRUE(adNetwork()->isSupported());
    // "throw" makes load() itself raise the exception inside the call, unlike "fail", which
    // arrives later as an event.
    EXPECT_THROW(adNetwork()->createInterstitialAd()->load({}), std::runtime_error);
    EXPECT_TRUE(appGroup()->isSupported());
    EXPECT_FALSE(advertisingId()->isSupported()) << "parts the script leaves alone follow the device";
}

TEST_F(ScriptTest, DeviceFormsFollowTheDevice) {
    struct Case {
        const char* kind;
        bool phone, appGroup, plugin;
    };
    for (const Case& c : {Case{"android", true, false, true}, Case{"ios", true, true, false}, Case{"desktop", false, false, false}}) {
        SCOPED_TRACE(c.kind);
        // Clears the previous round's forms, so that each device is judged from an empty start.
        resetForTests();
        useDevice(c.kind);
        installDeviceForms();
        EXPECT_EQ(c.phone, adNetwork()->isSupported());
        EXPECT_EQ(c.phone, advertisingId()->isSupported());
        EXPECT_EQ(c.phone, appServices()->isSupported());
        EXPECT_EQ(c.phone, appRater()->isSupported());
        EXPECT_EQ(c.appGroup, appGroup()->isSupported());
        EXPECT_EQ(c.plugin, createExtensionContext("com.talvorn.Plugin") != nullptr);
        EXPECT_TRUE(reachability()->isSupported());
        // Reachability is supported on all three devices, so isSupported() cannot tell them apart;
        // the type does, and only the phones get the simulated one.
        EXPECT_EQ(c.phone, std::dynamic_pointer_cast<SimulatedReachability>(reachability()) != nullptr);
        EXPECT_NE(nullptr, std::dynamic_pointer_cast<SimulatedUrlOpener>(urlOpener())) << "headless runs only record";
        EXPECT_EQ(rt::device().tablet, deviceCapabilities()->isTablet());
    }
}

TEST_F(ScriptTest, InstalledTestFormsAreKept) {
    useDevice("android");
    auto net = std::make_shared<TestAdNetwork>();
    auto prefs = std::make_shared<TestAppServices>();
    installAdNetwork(net);
    installAppServices(prefs);
    // Unlike a plain install, this fills only the parts that have no form yet, so the two objects
    // installed above must come back as the very same pointers.
    ensureDeviceForms();
    EXPECT_EQ(net, adNetwork());
    EXPECT_EQ(prefs, appServices());
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<SimulatedAdvertisingId>(advertisingId())) << "the others get the device's";
}

}  // namespace
