#include "runtime/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LogCapture, CollectsLinesAndRestoresThePreviousSink) {
    rt::LogCapture outer;
    rt::log("[BootUp] one");
    {
        rt::LogCapture inner;
        rt::log("[AdMob] two");
        EXPECT_EQ(std::vector<std::string>{"[AdMob] two"}, inner.lines());
        EXPECT_TRUE(inner.contains("AdMob"));
        EXPECT_FALSE(inner.contains("BootUp"));
    }
    rt::log("[CtrlEU] three");
    EXPECT_EQ((std::vector<std::string>{"[BootUp] one", "[CtrlEU] three"}), outer.lines());
    outer.clear();
    EXPECT_TRUE(outer.lines().empty());
}

TEST(LogSink, SetReturnsThePreviousSink) {
    rt::LogCapture capture;
    std::vector<std::string> mine;
    rt::LogSink previous = rt::setLogSink([&](std::string_view l) { mine.emplace_back(l); });
    rt::log("to mine");
    rt::setLogSink(previous);
    rt::log("to the capture");
    EXPECT_EQ(std::vector<std::string>{"to mine"}, mine);
    EXPECT_EQ(std::vector<std::string>{"to the capture"}, capture.lines());
}

TEST(LogSink, ASinkMayReplaceItselfWhileRunning) {
    rt::LogCapture capture;
    std::vector<std::string> seen;
    rt::LogSink previous;
    previous = rt::setLogSink([&](std::string_view l) {
        seen.emplace_back(l);
        rt::setLogSink(previous);  // this sink goes away while it runs
        seen.emplace_back("after swap");
    });
    rt::log("first");
    rt::log("second");
    EXPECT_EQ((std::vector<std::string>{"first", "after swap"}), seen);
    EXPECT_EQ(std::vector<std::string>{"second"}, capture.lines());
}

TEST(MaskId, KeepsAShortPrefix) {
    struct Case {
        std::string id, masked;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"a", "*"},
        {"ab", "a*"},
        {"abcd", "ab**"},
        {"abcdefg", "abc****"},
        {"abcdefgh", "abcd****"},
        {"abcdefghijkl", "abcd********"},
        {"38400000-8cf0-11bd-b23e-10b96e40000d", "3840********"},
        {"00:1A:2B:3C:4D:5E", "00:1********"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9***"},  // five characters
    };
    for (const auto& c : cases) EXPECT_EQ(c.masked, rt::maskId(c.id)) << c.id;
}

}  // namespace
