// The build settings record, the loopback rule for plain http and the --services option.
#include <gtest/gtest.h>

#include <regex>

#include "app/Options.h"
#include "runtime/BuildSettings.h"
#include "runtime/Log.h"

namespace {

TEST(BuildSettings, TheBuiltInSettingsAreWellFormed) {
    const rt::BuildSettings& s = rt::builtInSettings();
    for (const auto& url : {s.consentUrl, s.talvornUrl}) {
        EXPECT_EQ(0u, url.rfind("https://", 0)) << url;
        EXPECT_EQ('/', url.back()) << url;
    }
    EXPECT_TRUE(std::regex_match(s.gameKey, std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(std::string::npos, s.maskedGameKey().find(s.gameKey.substr(4)));
    EXPECT_EQ(3u, s.testDeviceIds.size());
    for (const auto& id : s.testDeviceIds) EXPECT_TRUE(!id.empty() && id.find_first_of(", ") == std::string::npos) << id;
    EXPECT_TRUE(std::regex_match(s.appGroupSetupCode, std::regex("[0-9]{8}")));
    EXPECT_NE(rt::adNetworkSampleUnits(false), rt::adNetworkSampleUnits(true));
    EXPECT_FALSE(s.androidUnits.interstitial.empty());
}

// The loopback rule itself is the HTTP client's (its table is in runtime_http_test.cpp); the
// settings add their own bound on an address's length.
TEST(BuildSettings, PlainHttpCountsAsLoopbackOnlyForThisMachine) {
    EXPECT_TRUE(rt::isLoopbackHttpUrl("http://127.0.0.1/"));
    EXPECT_FALSE(rt::isLoopbackHttpUrl("https://127.0.0.1/"));
    EXPECT_FALSE(rt::isLoopbackHttpUrl(std::string("http://127.0.0.1/\0x", 20)));
    EXPECT_FALSE(rt::isLoopbackHttpUrl("http://127.0.0.1/" + std::string(5000, 'a')));
}

TEST(BuildSettings, AServiceBaseAddressIsHttpsOrLoopbackAndEndsInASlash) {
    struct Case {
        const char* given;
        const char* base;  // nullptr: refused
    } cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        {"http://localhost:9/stand-in", "http://localhost:9/stand-in/"},
        {"https://consent.example.com/api/", "https://consent.example.com/api/"},
        {"https://example.com", "https://example.com/"},
        {"http://example.com/", nullptr},
        {"ftp://127.0.0.1/", nullptr},
        {"https://user:secret@example.com/", nullptr},
        {"https://example.com/?a=1", nullptr},
        {"https://example.com/#top", nullptr},
        {"https://example.com/?", nullptr},
        {"127.0.0.1:8080", nullptr},
        {"", nullptr},
        {"https:///path", nullptr},
    };
    for (const auto& c : cases) {
        std::string error;
        auto base = rt::serviceBaseAddress(c.given, error);
        if (c.base) {
            ASSERT_TRUE(base) << c.given << ": " << error;
            EXPECT_EQ(c.base, *base) << c.given;
        } else {
            EXPECT_FALSE(base) << c.given << " -> " << *base;
            EXPECT_FALSE(error.empty()) << c.given;
        }
    }
}

TEST(BuildSettings, TheServicesOptionPointsBothAddressesOfTheRun) {
    std::string error;
    auto o = app::parseOptions({"--services", "http://127.0.0.1:4321"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ("http://127.0.0.1:4321/", o->services);
    EXPECT_FALSE(app::parseOptions({"--services", "http://example.com/"}, error));
    EXPECT_NE(std::string::npos, error.find("--services")) << error;
    EXPECT_NE(std::string::npos, app::usage().find("--services URL"));

    rt::BuildSettings saved = rt::buildSettings();
    {
        rt::LogCapture log;
        rt::useServiceBase(o->services);
        EXPECT_TRUE(log.contains("services: http://127.0.0.1:4321/"));
    }
    EXPECT_EQ("http://127.0.0.1:4321/", rt::buildSettings().consentUrl);
    EXPECT_EQ("http://127.0.0.1:4321/", rt::buildSettings().talvornUrl);
    EXPECT_EQ(rt::builtInSettings().gameKey, rt::buildSettings().gameKey);
    rt::setBuildSettings(saved);
    EXPECT_EQ(rt::builtInSettings().consentUrl, rt::buildSettings().consentUrl);
}

}  // namespace
