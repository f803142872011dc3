/*
 * Exercises a log whose sink can be replaced, the printer that writes to stderr, and the masking
 * of identifiers. A message goes to the sink installed at that moment. LogCapture installs itself
 * as the sink and puts the earlier one back when it is destroyed, so captures must end in the
 * reverse order of their creation. The sink and the verbose flag outlast a single test, which is
 * why what a test changes is put back.
 */
#include "runtime/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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
    // The lambda holds a reference to `previous`, so the value assigned after setLogSink returns
    // is the one it sees when a line arrives.
    previous = rt::setLogSink([&](std::string_view l) {
        seen.emplace_back(l);
        rt::setLogSink(previous);  // this sink goes away while it runs
        // Touches a captured variable after the swap: the running closure has to stay alive until
        // it returns, although it is no longer the installed sink.
        seen.emplace_back("after swap");
    });
    rt::log("first");
    rt::log("second");
    EXPECT_EQ((std::vector<std::string>{"first", "after swap"}), seen);
    EXPECT_EQ(std::vector<std::string>{"second"}, capture.lines());
}

// What the terminal printer writes to stderr while `body` runs.
template <class F>
std::string printed(F&& body) {
    // Empties the buffer first, or text printed earlier would land in the temporary file.
    std::fflush(stderr);
    FILE* tmp = std::tmpfile();
    if (!tmp) return "(no temporary file)";
    const int saved = dup(fileno(stderr));
    dup2(fileno(tmp), fileno(stderr));
    body();
    // Must come before the descriptor is put back, or buffered output would go to the real stderr
    // and be missing from the result.
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    std::string out;
    std::rewind(tmp);
    for (int c; (c = std::fgetc(tmp)) != EOF;) out += char(c);
    std::fclose(tmp);
    return out;
}

TEST(LogLevel, EveryFrameLinesReachEverySinkAndTheTerminalOnlyWhenVerbose) {
    struct Case {
        bool verbose;
        rt::LogLevel level;
        bool onTerminal;
    };
    const Case cases[] = {
        {false, rt::LogLevel::Normal, true},
        {false, rt::LogLevel::EveryFrame, false},
        {true, rt::LogLevel::Normal, true},
        {true, rt::LogLevel::EveryFrame, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verbose ? "verbose, " : "quiet, ") +
                     (c.level == rt::LogLevel::Normal ? "normal" : "every frame"));
        rt::setTerminalVerbose(c.verbose);
        EXPECT_EQ(c.verbose, rt::terminalVerbose());
        {
            rt::LogCapture capture;
            rt::log("moving", c.level);
            EXPECT_EQ(std::vector<std::string>{"moving"}, capture.lines()) << "a sink missed the line";
        }
        // The printer, also as a copy put back by someone who had replaced it.
        rt::LogSink printer = rt::setLogSink([](std::string_view) {});
        // The capture has ended by now, so the sink handed back by the swap is the printer itself.
        rt::setLogSink(printer);
        EXPECT_EQ(c.onTerminal ? "moving\n" : "", printed([&] { rt::log("moving", c.level); }));
    }
    rt::setTerminalVerbose(false);
}

TEST(MaskId, KeepsAShortPrefix) {
    struct Case {
        std::string id, masked;
    };
    // In these rows half the characters stay, rounded down and at most four, followed by at most
    // eight stars: seven characters give three and four, 36 give four and eight.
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
