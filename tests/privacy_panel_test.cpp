// The privacy text panel (clean-up, cut, safe subset, cache, retries, scrolling), the settings
// menu (quadrants, corner, watch, buttons) and the EU cookie bar's gating; and the panel and
// the menu against the services stand-in, with screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/HeadlessDriver.h"
#include "extensions/Extensions.h"
#include "extensions/Process.h"
#include "extensions/UrlOpener.h"
#include "library/Library.h"
#include "library/PrivacyPanelSymbols.h"
#include "privacy/BtnConfig.h"
#include "privacy/CookieBarGate.h"
#include "privacy/PolicyPanel.h"
#include "privacy/PolicyText.h"
#include "privacy/PrivacyPolicy.h"
#include "consent/AdvertConsent.h"
#include "startup/BootUp.h"
#include "runtime/BuildSettings.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/TestTransport.h"
#include "temp_dir.h"
#include "driver_steps.h"

namespace {

using privacy::BtnConfig;
using privacy::PolicyPanel;
using privacy::PolicyText;
using privacy::PrivacyPolicy;
using Reply = rt::TestTransport::Reply;
namespace fs = std::filesystem;

// Checks the text steps first, by tables and against a plain reference, then the panel, the
// settings menu and the cookie bar on a headless runtime. The fixtures build on
// `PrivacyPanelTest`, whose scripted transport decides what a request gets and notes the frame it
// came in. Time moves only through stepped frames, so retries and answers fall on exact counts.
// The first `PrivacyPolicy::INS()` already requests the page, so a test lays its routes and cache
// before that call. The policy, the menu and the local stores are process-wide and are reset
// around the tests.
void runSteps(const std::string& script) { ASSERT_TRUE(playSteps(script)); }

// TARDIMO_PRIVACY_SHOTS names a folder that keeps a screenshot for a look.
void keepShot(const char* name) {
    // Without the variable no shot is taken, so an ordinary run writes no pictures.
    const char* keep = std::getenv("TARDIMO_PRIVACY_SHOTS");
    if (keep && *keep) runSteps(std::string("shot ") + (fs::path(keep) / name).string());
}

// --- Clean-up and cut ---

// The clean-up as written: every step searches the text from its start.
std::string naiveCleanUp(std::string t, int passes) {
    // One pass takes at most one match for each of the four steps, and a later step sees what an
    // earlier one left. Three breaks in a row become two by the pair step and one by the single
    // step.
    for (int i = 0; i < passes; ++i) {
        // Both spaces go, not just the second: two spaces between words join the words, and three
        // leave one.
        if (auto p = t.find("  "); p != std::string::npos) t.erase(p, 2);
        if (auto p = t.find('\t'); p != std::string::npos) t.erase(p, 1);
        if (auto p = t.find("<br /><br />"); p != std::string::npos) t.replace(p, 12, "<br />");
        if (auto p = t.find("<br />"); p != std::string::npos) t.erase(p, 6);
    }
    return t;
}

// The pass count is part of the result, so these cases fix it. Four spaces need two passes, and of
// two tabs one pass removes only the first. Breaks count only in the exact lower-case form with a
// space before the slash, so the other spellings come through five passes unchanged.
TEST(PolicyTextCleanUp, StepsActOnTheFirstOccurrenceInTheirOrder) {
    struct Case {
        std::string in, out;
        int passes;
    } cases[] = {
        {"a  b", "ab", 1},
        {"a   b", "a b", 1},
        {"a    b", "ab", 2},
        {"a\tb\tc", "abc", 2},
        {"a\tb\tc", "ab\tc", 1},
        {" \t ", "", 2},  // the tab's removal makes a pair for the next pass
        {"<br /><br /><br />", "<br />", 1},
        {"<br /><br /><br />", "", 2},
        {"x<br />y<br />z", "xy<br />z", 1},
        {"<br/> <BR />", "<br/> <BR />", 5},
        {"", "", 500},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, PolicyText::cleanUp(c.in, c.passes));
    }
}

// Without a second argument `cleanUp` makes 500 passes. Of 503 pairs of spaces 3 are left, which
// are the six spaces expected. Of the 1200 breaks a pass takes two, so 1200 - 2 * 500 = 200
// remain.
TEST(PolicyTextCleanUp, FiveHundredPassesLeaveThePairsAfterTheFirstFiveHundred) {
    std::string page = "<p>";
    for (int i = 0; i < 503; ++i) page += "  ";
    page += "</p>";
    EXPECT_EQ("<p>      </p>", PolicyText::cleanUp(page));
    std::string breaks;
    for (int i = 0; i < 1200; ++i) breaks += "<br />";
    // Each pass halves a run of breaks by one and removes one: 1200 are gone in 600 passes.
    EXPECT_EQ(naiveCleanUp(breaks, 500), PolicyText::cleanUp(breaks));
}

// Compares `cleanUp` with the reference on 300 generated texts. The pieces include halves of a
// break, so that a break can also arise where two pieces meet or where a removal brings them
// together.
TEST(PolicyTextCleanUp, MatchesTheStepsAsWrittenOnMixedText) {
    const char* pieces[] = {" ", "  ", "\t", "<br />", "<br /><br />", "a", "<br ", "/>", "<"};
    // A fixed seed gives the same texts in every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string t;
        int n = 5 + round % 60;
        for (int i = 0; i < n; ++i) {
            // The unsigned product wraps at 32 bits by definition. The index comes from the upper
            // bits, because the low bits of such a generator repeat after a few steps.
            seed = seed * 1664525u + 1013904223u;
            t += pieces[(seed >> 16) % std::size(pieces)];
        }
        // The texts have 5 to 64 pieces and get 1 to 7 passes, few enough that many still hold
        // matches at the end, where a wrong order of removals would show.
        int passes = 1 + round % 7;
        ASSERT_EQ(naiveCleanUp(t, passes), PolicyText::cleanUp(t, passes)) << "text: [" << t << "] passes " << passes;
    }
}

// The cut runs from the opening body tag to the first closing one after it, both included. Without
// a closing tag it runs to the end, and without a body the text comes back whole.
TEST(PolicyTextCut, KeepsTheBodyWithItsClosingTag) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<html><head>h</head><body>text</body></html>", "<body>text</body>"},
        {"no body at all", "no body at all"},
        {"x</body>y<body>z", "<body>z"},  // a closing tag before the body does not count
        {"<body>open to the end", "<body>open to the end"},
        {"<body>a</body><body>b</body>", "<body>a</body>"},
        {"<BODY>upper</BODY>", "<BODY>upper</BODY>"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, PolicyText::cutBody(c.in));
    }
}

// The result is built anew from a small set of tags, not by striking out bad ones. Script, style
// and svg go with their content, and nested svg is counted, so the inner end does not let the
// hidden text out. Paragraphs, headings and list items turn into breaks, sized bold text and
// bullets. A bare less-than sign that opens no tag is escaped and kept as text.
TEST(PolicyTextSafeSubset, KeepsTextAndSafeFormattingOnly) {
    // Links keep only their address, and only web and event addresses are taken; for others the
    // label stays as plain text. A second link closes the first, since links do not nest. Crossed
    // tags are put in order: closing the bold also closes the italic inside it, and the late
    // italic end is dropped. A font size of 900 is held to 72.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<body><p>Hello <b>you</b></p></body>", "Hello <b>you</b>"},
        {"a<script>alert(1)</script>b", "ab"},
        {"a<style>p{color:red}</style>b<img src=\"http://x/p.png\">c", "abc"},
        {"<a href=\"javascript:alert(1)\">x</a>", "x"},
        {"<a href=\"https://t.example/p\">x</a>", "<a href=\"https://t.example/p\">x</a>"},
        {"<a href='event:hndShow'>x</a>", "<a href=\"event:hndShow\">x</a>"},
        {"<a href=\"mailto:a@b\">mail</a>", "mail"},
        {"<a href=\"http://a\">1<a href=\"http://b\">2</a>", "<a href=\"http://a\">1</a><a href=\"http://b\">2</a>"},
        {"one\n\n   two", "one two"},
        {"<p>one</p><p>two</p>", "one<br><br>two"},
        {"<ul><li>x</li><li>y</li></ul>", "\xE2\x80\xA2 x<br>\xE2\x80\xA2 y"},
        {"<h2>Title</h2>text", "<font size=\"30\"><b>Title</b></font><br><br>text"},
        {"<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"1 &lt; 2 &amp; <3", "1 &lt; 2 &amp; &lt;3"},
        {"<font color=\"#ff0000\" size=\"900\" face=\"x\">r</font>", "<font color=\"#ff0000\" size=\"72\">r</font>"},
        {"<svg><svg></svg><text>hidden</text></svg>shown", "shown"},
        {"<!-- <script> -->ok", "ok"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, PolicyText::safeSubset(c.in));
    }
}

// Runs the sample page through the steps in order: clean-up, body cut, subset. A second subset
// must change nothing; an ampersand already escaped, for example, must not be escaped again.
TEST(PolicyTextSafeSubset, TheCachedSubsetReadsBackAsItself) {
    std::ifstream in(library::assetPath("services/consent/privacy.html"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string once = PolicyText::safeSubset(PolicyText::cutBody(PolicyText::cleanUp(ss.str())));
    EXPECT_EQ(once, PolicyText::safeSubset(once));  // the cached text shows as the answer did
}

// The 300000 tags are left open on purpose. Even if the 24 open ones were all font tags, with 15
// characters to open and 7 to close, they would take 24 * 22 = 528 characters, well under the
// limit.
TEST(PolicyTextSafeSubset, DeepNestingIsFlatAndBounded) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<b><div><font size=\"9\">";
    deep += "x";
    std::string out = PolicyText::safeSubset(deep);
    EXPECT_NE(std::string::npos, out.find('x'));
    EXPECT_LT(out.size(), 2000u);  // at most 24 tags stay open
}

// --- The runtime for the panel ---

class PrivacyPanelTest : public ::testing::Test {
protected:
    // The test transport is in place before the policy exists, so its first request already goes
    // there. The policy itself is not made here, which leaves the test time to lay routes and
    // cache files.
    void SetUp() override {
        dir_ = makeTempDir("tardimo-panel-");
        rt::setDataRoot(dir_);
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
        rt::HttpClient::get().setTransport(transport);
        BtnConfig::resetForTests();
    }
    // The policy and the menu are dropped while the transport and the stage they use are still
    // there. The folder goes last, after the stores and the data root have let go of it, and a
    // failed removal does not throw.
    void TearDown() override {
        PrivacyPolicy::resetForTests();
        BtnConfig::resetForTests();
        rt::HttpClient::get().setTransport(nullptr);
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The full address with its query, as the panel is expected to ask for it on this platform.
    std::string pageAddress() const {
        return rt::buildSettings().consentUrl + "privacy.mobile.html?application_id=air.com.talvorn.tardimo&os=LNX";
    }
    // An exact match makes the query part of the test: a request with another application id or
    // system would not get this reply.
    void routePage(Reply r) { transport->route("GET", pageAddress(), std::move(r), rt::TestTransport::Match::Exact); }
    // Asks without the query, so that page requests are found by the beginning of their address;
    // the frames come in the order of the calls.
    std::vector<long long> pageCallFrames() const {
        std::vector<long long> out;
        for (auto& c : transport->callsTo(rt::buildSettings().consentUrl + "privacy.mobile.html")) out.push_back(c.frame);
        return out;
    }
    static void step(int n = 1) { rt::Runtime::get().stepFrames(n); }
    // The length counts the tags, 6 + 7 = 13 characters, so `page(3000)` holds 2987 letters. The
    // argument must be at least 13, or the unsigned subtraction wraps.
    static std::string page(std::size_t bodyChars) {
        std::string body(bodyChars - std::string("<body></body>").size(), 'x');
        return "<body>" + body + "</body>";
    }
    // Makes the policy on first use, and with it the first page request, so the routes must be set
    // before.
    PolicyPanel& panel() { return PrivacyPolicy::INS().panel(); }
    rt::TextField& field() { return *panel().field(); }

    // Shared with the HTTP client, so a test can change the routes while the client is using it.
    std::shared_ptr<rt::TestTransport> transport = std::make_shared<rt::TestTransport>();
    fs::path dir_;
};

TEST_F(PrivacyPanelTest, WithoutNetworkTheRetriesComeEvery240TicksFiveTimes) {
    routePage(Reply::fail("connection refused"));
    rt::LogCapture log;
    // Read before the policy is made, because the first request falls on this very frame.
    long long first = rt::Runtime::get().frameCount();
    PrivacyPolicy::INS();
    EXPECT_TRUE(panel().showsPleaseConnect());
    EXPECT_EQ(PolicyText::PLEASE_CONNECT, field().text());
    EXPECT_EQ(35, *field().defaultTextFormat.size);
    PrivacyPolicy::INS().show(rt::stage());
    keepShot("please-connect.png");
    // One request and five retries fall on frames 0, 240, 480, 720, 960 and 1200 after the start.
    // A further one would be due at 1440, so 2000 frames are enough to show that it does not come.
    step(2000);
    auto frames = pageCallFrames();
    ASSERT_EQ(6u, frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(first + 240 * (long long)i, frames[i]) << i;
    EXPECT_EQ(5, panel().retries());
    EXPECT_TRUE(log.contains("[errorPrivacyLoad]:connection refused"));
}

TEST_F(PrivacyPanelTest, AnAnswerStopsTheRetriesAndShowsTheCleanedText) {
    routePage(Reply::fail("down"));
    PrivacyPolicy::INS();
    // The next retry is due at frame 480, so the new route laid at 300 is what it meets. Its
    // answer takes three more frames, and the 240 stepped below reach frame 540.
    step(300);  // one retry made
    transport->clearRoutes();
    // The 3200 letters lift the body above the shortest usable length; without them the panel
    // would go on asking for a connection.
    std::string text = "<html><head><title>T</title></head><body><h1>Rules</h1>\t<p>" + std::string(3200, 'w') +
                       " <a href=\"https://talvorn.example/more\">more</a></p></body></html>";
    routePage(Reply::text(text).afterFrames(3));
    step(240);
    EXPECT_FALSE(panel().loading());
    EXPECT_FALSE(panel().showsPleaseConnect());
    EXPECT_EQ(-340, field().y());
    EXPECT_DOUBLE_EQ(-260, panel().thumb()->y());
    EXPECT_EQ(std::string::npos, field().htmlText().find("<title>"));
    EXPECT_NE(std::string::npos, field().htmlText().find("https://talvorn.example/more"));
    EXPECT_EQ(PolicyPanel::LINK_COLOR, field().linkStyle().color);
    EXPECT_TRUE(field().linkStyle().bold);
    // The end position puts the bottom of the text, with 100 spare, at 400, cut to a whole number.
    // A text 1000 high would end at 400 - 1100 = -700.
    EXPECT_EQ(int(400 - (field().textHeight() + 100)), panel().endPosition());
    auto cached = PolicyText::readCache();
    ASSERT_TRUE(cached);
    EXPECT_EQ(field().htmlText(), *cached);
    std::size_t calls = pageCallFrames().size();
    // Far more than one retry interval, so a retry still pending after the answer would show up in
    // the count.
    step(2000);
    EXPECT_EQ(calls, pageCallFrames().size());
}

// The length is that of the body with its tags, so 2999 and 3000 lie on the two sides of the
// limit. A text that is too short is neither shown nor written to the cache.
TEST_F(PrivacyPanelTest, ThreeThousandUnitsAreTheShortestUsableText) {
    struct Case {
        std::size_t chars;
        bool shown;
    } cases[] = {{2999, false}, {3000, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.chars);
        PrivacyPolicy::resetForTests();
        std::error_code ec;
        // Takes away what an earlier round may have cached, which would otherwise show in place of
        // the connection message.
        fs::remove_all(rt::folderPath(rt::Folder::Private), ec);
        transport->clearRoutes();
        routePage(Reply::text(page(c.chars)));
        PrivacyPolicy::INS();
        step(2);
        EXPECT_EQ(!c.shown, panel().showsPleaseConnect());
        EXPECT_FALSE(panel().loading());  // any answer stops the retries
        EXPECT_EQ(c.shown ? std::optional<std::string>(field().htmlText()) : std::optional<std::string>(""), PolicyText::readCache());
    }
}

// A short answer replaces what the panel shows but not the file, so a passing server error does
// not cost the user the text kept from before.
TEST_F(PrivacyPanelTest, AShortAnswerLeavesTheCacheForTheNextRun) {
    std::string kept = std::string(3100, 'k');
    ASSERT_TRUE(PolicyText::writeCache(kept));
    routePage(Reply::text("<html><body>Service unavailable</body></html>"));
    PrivacyPolicy::INS();
    EXPECT_FALSE(panel().showsPleaseConnect());  // the cached text shows first
    step(2);
    EXPECT_TRUE(panel().showsPleaseConnect());
    EXPECT_EQ(kept, *PolicyText::readCache());
}

// The file starts with a two-byte count, so 65535 bytes is the most it can hold. One more is
// refused before the earlier file is touched.
TEST_F(PrivacyPanelTest, TheCacheRefusesWhatItsCountCannotHoldAndKeepsTheEarlierFile) {
    ASSERT_TRUE(PolicyText::writeCache("earlier"));
    EXPECT_FALSE(PolicyText::writeCache(std::string(65536, 'a')));
    EXPECT_EQ("earlier", *PolicyText::readCache());
    EXPECT_TRUE(PolicyText::writeCache(std::string(65535, 'a')));
    EXPECT_EQ(65535u, PolicyText::readCache()->size());
    // A page too long for the cache is still shown.
    PrivacyPolicy::resetForTests();
    ASSERT_TRUE(PolicyText::writeCache("earlier"));
    rt::LogCapture log;
    // Longer than the cache can take: the panel shows it all the same, and only the log tells that
    // it was not kept.
    routePage(Reply::text("<body>" + std::string(70000, 'p') + "</body>"));
    PrivacyPolicy::INS();
    step(2);
    EXPECT_FALSE(panel().showsPleaseConnect());
    EXPECT_EQ("earlier", *PolicyText::readCache());
    EXPECT_TRUE(log.contains("[PrivacyPolicy] the privacy text was not kept"));
}

TEST_F(PrivacyPanelTest, AnInterruptedCacheWriteLeavesTheEarlierFile) {
    ASSERT_TRUE(PolicyText::writeCache("earlier"));
    // The next write is made to break off. The new content may take the place of the old only when
    // complete, so the earlier text must still be readable.
    rt::files::interruptNextWrites(1);
    EXPECT_FALSE(PolicyText::writeCache("later"));
    rt::files::resetWriteHooks();
    EXPECT_EQ("earlier", *PolicyText::readCache());
}

// Two results must be kept apart: no file reads as an empty text, while a file whose count does
// not fit its length gives no value. The panel asks for a connection in this second case too.
TEST_F(PrivacyPanelTest, AnUnreadableCacheCountsAsNoText) {
    auto path = rt::files::resolve(rt::Folder::Private, PolicyText::cachePath());
    ASSERT_TRUE(path);
    EXPECT_EQ("", *PolicyText::readCache());  // no file: the empty text
    // High byte first: 0x20 and 0x00 make 32 * 256 = 8192, but only one byte follows.
    std::uint8_t bad[] = {0x20, 0x00, 'a'};  // the count says 8192 bytes
    ASSERT_TRUE(rt::files::writeBytesAtomicAt(*path, bad));
    EXPECT_FALSE(PolicyText::readCache());
    // A reply that does not come keeps the request open, so what shows is due to the cache alone.
    routePage(Reply::text("").never());
    PrivacyPolicy::INS();
    EXPECT_TRUE(panel().showsPleaseConnect());
}

// Start and end are equal here, and the fraction would be zero divided by zero. The thumb must get
// its top position, not a value that is no number.
TEST_F(PrivacyPanelTest, TheThumbOfAPanelWithoutRangeStaysAtTheTop) {
    // A panel whose text starts where the end position starts (0): the fraction has no range.
    auto def = std::make_shared<rt::TimelineDef>();
    def->place(library::named("txt", [] { return std::make_shared<rt::TextField>(); }));
    def->place(library::named("btnScroll", [] { return std::make_shared<rt::Shape>(); }, 1, 1, 0, 123));
    auto clip = rt::create<rt::MovieClip>(def);
    routePage(Reply::text("").never());
    auto p = std::make_shared<PolicyPanel>(*clip, "air.com.talvorn.tardimo", "LNX");
    p->start();
    ASSERT_TRUE(p->showsPleaseConnect());
    EXPECT_DOUBLE_EQ(PolicyPanel::THUMB_TOP, p->thumb()->y());
}

class ShownPanelTest : public PrivacyPanelTest {
protected:
    void SetUp() override {
        PrivacyPanelTest::SetUp();
        // The body alone already has the usable length; the paragraph behind its closing tag is
        // cut off.
        routePage(Reply::text(page(3000) + "<p>" + std::string(20, 'x') + "</p>"));
        PrivacyPolicy::INS();
        step(2);
        // A long text: many lines.
        std::string lines;
        for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "<br>";
        // The 3000 letters keep the text above the usable length, and the 200 lines make it taller
        // than the view.
        panel().updText("<body>" + lines + std::string(3000, 'z') + "</body>", true);
        // Scroll tests mean something only if the end lies above the start position of -340.
        ASSERT_LT(panel().endPosition(), -340);
        PrivacyPolicy::INS().show(rt::stage());
    }
    // A frame passes after the press and after the move, so that code run by frames sees both
    // places before the release.
    void drag(double fromY, double toY) {
        auto& s = rt::stage();
        s.pointerMove(300, fromY);
        s.pointerDown(300, fromY);
        step();
        s.pointerMove(300, toY);
        step();
        s.pointerUp(300, toY);
    }
};

// The text follows the pointer one to one: 500 to 300 takes it from -340 to -540. The thumb covers
// the same fraction of its own way of 555, from -260 down to 295.
TEST_F(ShownPanelTest, DraggingScrollsWithinTheEnds) {
    EXPECT_TRUE(panel().shown());
    drag(500, 300);
    EXPECT_EQ(-540, field().y());
    double fraction = (-540 - panel().startPosition()) / (panel().endPosition() - panel().startPosition());
    EXPECT_DOUBLE_EQ(-260 + 555 * fraction, panel().thumb()->y());
    // Would bring the text to -540 + 400 = -140, so the start position has to hold it at -340.
    drag(300, 700);  // beyond the start
    EXPECT_EQ(-340, field().y());
    // Forty drags of 600 add up to 24000, more than the text is high, so the last ones push
    // against the end.
    for (int i = 0; i < 40; ++i) drag(700, 100);  // beyond the end
    EXPECT_EQ(panel().endPosition(), field().y());
    EXPECT_DOUBLE_EQ(295, panel().thumb()->y());
    EXPECT_FALSE(panel().pressed());
}

// A press on the close button bubbles through the panel but must not begin a scroll. The scroll
// position lives in the text field, so hiding and showing again keeps it.
TEST_F(ShownPanelTest, TheCloseButtonClosesWithoutScrollingAndAShowFindsTheTextAgain) {
    drag(500, 400);
    double y = field().y();
    auto* close = PrivacyPolicy::INS().getChildByName("btnClose");
    rt::Point c = close->localToGlobal({0, 0});
    rt::stage().pointerMove(c.x, c.y);
    rt::stage().pointerDown(c.x, c.y);
    step();
    rt::stage().pointerUp(c.x, c.y);
    EXPECT_FALSE(panel().shown());
    EXPECT_FALSE(panel().attached());
    EXPECT_EQ(y, field().y());
    PrivacyPolicy::INS().show(rt::stage());
    EXPECT_EQ(y, field().y());
}

// With handlers attached twice a single release would be handled twice. The release is heard on
// the stage, so it also ends a drag that has left the panel, and hiding must take that listener
// off again.
TEST_F(ShownPanelTest, ShowingTwiceAttachesTheHandlersOnce) {
    PrivacyPolicy::INS().show(rt::stage());
    EXPECT_EQ(1u, rt::stage().listenerCount(rt::MouseEvent::MOUSE_UP));
    EXPECT_EQ(1u, PrivacyPolicy::INS().listenerCount(rt::MouseEvent::MOUSE_DOWN));
    PrivacyPolicy::INS().hide();
    EXPECT_EQ(0u, rt::stage().listenerCount(rt::MouseEvent::MOUSE_UP));
}

// Two ways lead to the same panel: a command in the consent data and the button. `init` comes
// first because it gives the panel its stage.
TEST_F(PrivacyPanelTest, GotoPrivacyAndThePrivacyButtonOpenThePanel) {
    routePage(Reply::text("").never());
    auto& p = PrivacyPolicy::INS();
    p.init(rt::Runtime::get().stageShared(), 1280, 768);
    p.engine()->parse("onStart:'goto=privacy;'");
    EXPECT_TRUE(panel().shown());
    EXPECT_EQ(&rt::stage(), p.parent());
    EXPECT_EQ(rt::stage().numChildren() - 1, rt::stage().getChildIndex(&p));  // above everything
    p.hide();
    rt::MouseEvent down(rt::MouseEvent::MOUSE_DOWN, true);
    p.btnMainPrivacy()->dispatchEvent(down);
    EXPECT_TRUE(panel().shown());
}

// --- The settings menu ---

TEST(BtnConfigQuadrant, ByTheOriginCutToWholeNumbers) {
    struct Case {
        double x, y;
        int q;
    } cases[] = {
        {10, 10, 1}, {1270, 10, 2}, {1270, 760, 3}, {10, 760, 4},
        {640, 10, 1},    // on the vertical centre line
        {640.9, 10, 1},  // cut to 640
        {641, 10, 2},    {10, 384, 1}, {1270, 384.5, 1},
        {-50, 900, 4},   {639.99, 383.99, 1}, {641, 385, 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(c.q, BtnConfig::quadrantOf(c.x, c.y, 1280, 768));
    }
    EXPECT_EQ(1, BtnConfig::quadrantOf(100, 100, 1281, 769));  // half sizes cut: 640, 384
}

class MenuTest : public PrivacyPanelTest {
protected:
    // The magnet, size and border are set before a menu is added, since it takes its place as soon
    // as it is mounted.
    void SetUp() override {
        PrivacyPanelTest::SetUp();
        routePage(Reply::text("").never());
        auto& p = PrivacyPolicy::INS();
        p.btnConfigMagnetCorner = true;
        p.btnConfigSize = 0.75;
        p.btnConfigBorder = -12;
        p.init(rt::Runtime::get().stageShared(), 1280, 768);
        auto def = std::make_shared<rt::TimelineDef>();
        def->frames(2);
        // The screen has a second frame to go to but stops on the first, so that it does not
        // change by itself while frames are stepped.
        def->script(1, [](rt::MovieClip& c) { c.stop(); });
        screen = rt::create<rt::MovieClip>(def);
        // Put at the bottom, so that what the policy has placed on the stage stays above it.
        rt::stage().addChildAt(screen, 0);
    }
    // A host slot of the screen at a stage point; the orchestrator adds the menu into it.
    std::shared_ptr<rt::MovieClip> hostAt(double x, double y) {
        // The order matters: the host has its position and is on the stage before the mount goes
        // in, because the quadrant is worked out from the stage point at that moment.
        auto host = rt::create<rt::MovieClip>();
        host->setPosition(x, y);
        screen->addChild(host);
        BtnConfig::define();
        auto mount = BtnConfig::makeMount();
        host->addChild(mount);
        return host;
    }
    // The mount is looked for as the topmost child; the result is null when that child is not a
    // container.
    BtnConfig* cfgOf(rt::MovieClip& host) {
        auto* mount = dynamic_cast<rt::DisplayObjectContainer*>(host.getChildAt(host.numChildren() - 1));
        return mount ? mount->child<BtnConfig>("cfg") : nullptr;
    }
    std::shared_ptr<rt::MovieClip> screen;
};

TEST_F(MenuTest, InTheTopRightQuadrantTheMagnetPutsTheGearInThatCorner) {
    auto host = hostAt(1000, 100);
    BtnConfig* cfg = cfgOf(*host);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(2, cfg->quadrant());
    // The one-button frame of a quadrant is twice its number less one: 2 * 2 - 1 = 3.
    EXPECT_EQ(3, cfg->menu()->currentFrame());
    // The border of -12 less the fixed 10 gives -22, which moves the gear towards the corner. With
    // a half width of 40 it would sit at 1280 - (40 - 22) = 1262.
    int b = -12 - 10;
    int bw = int(cfg->btnConfig()->width() / 2), bh = int(cfg->btnConfig()->height() / 2);
    rt::Point o = cfg->localToGlobal({0, 0});
    EXPECT_NEAR(1280 - (bw + b), o.x, 1e-6);
    EXPECT_NEAR(bh + b, o.y, 1e-6);
    EXPECT_DOUBLE_EQ(0.75, cfg->parent()->scaleX());
    // The two buttons sit in the menu's slots.
    auto& p = PrivacyPolicy::INS();
    // The policy owns the two buttons, and the menu only takes them into its slots, so they have
    // one parent at a time.
    EXPECT_EQ(cfg->menu()->getChildByName("btnPrv"), p.btnMainPrivacy()->parent());
    EXPECT_EQ(cfg->menu()->getChildByName("btnCns"), p.btnMainConsent()->parent());
}

// The horizontal scale tells whether the consent button is shown, and it is read when the menu is
// mounted, so it is set before. Quadrant 4 then gives frame 2 * 4 = 8.
TEST_F(MenuTest, AShownConsentButtonMovesTheMenuToItsTwoButtonFrame) {
    PrivacyPolicy::INS().btnMainConsent()->setScaleX(1);
    auto host = hostAt(100, 700);
    BtnConfig* cfg = cfgOf(*host);
    EXPECT_EQ(4, cfg->quadrant());
    EXPECT_EQ(8, cfg->menu()->currentFrame());
}

// The press is sent straight to the gear, without a hit test, and toggles the menu. The gear's own
// frame follows: 2 while open, 1 while closed.
TEST_F(MenuTest, TheGearOpensAndClosesTheMenu) {
    BtnConfig* cfg = cfgOf(*hostAt(100, 100));
    EXPECT_FALSE(cfg->menu()->visible());
    rt::MouseEvent down(rt::MouseEvent::MOUSE_DOWN, true);
    cfg->btnConfig()->dispatchEvent(down);
    EXPECT_TRUE(cfg->menu()->visible());
    EXPECT_EQ(2, cfg->btnConfig()->currentFrame());
    cfg->btnConfig()->dispatchEvent(down);
    EXPECT_FALSE(cfg->menu()->visible());
    EXPECT_EQ(1, cfg->btnConfig()->currentFrame());
}

TEST_F(MenuTest, TheMenuLeavesWhenTheScreenChangesFrame) {
    auto host = hostAt(100, 100);
    ASSERT_EQ(1, host->numChildren());
    // Neither the host nor the screen changes frame in these ticks, so the menu has no reason to
    // leave.
    step(3);
    EXPECT_EQ(1, host->numChildren());
    host->addChild(rt::create<rt::MovieClip>());  // the mount is put back on top when it starts only
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(2);
    def->script(1, [](rt::MovieClip& c) { c.stop(); });
    auto watchedHost = rt::create<rt::MovieClip>(def);
    screen->addChild(watchedHost);
    BtnConfig::define();
    watchedHost->addChild(BtnConfig::makeMount());
    ASSERT_EQ(1, watchedHost->numChildren());
    // The jump alone removes nothing: the watch compares frames once per tick, so the mount goes
    // with the next step.
    watchedHost->gotoAndStop(2);
    EXPECT_EQ(1, watchedHost->numChildren());  // until the next tick
    step();
    EXPECT_EQ(0, watchedHost->numChildren());
}

// Without the funding choice value, or with 0, the press takes the engine's own popup. It also
// marks the engine as entered from the menu, which happens even when there is no data to build
// from.
TEST_F(MenuTest, TheConsentButtonWithoutFundingChoiceBuildsTheParentsPopup) {
    auto& p = PrivacyPolicy::INS();
    rt::LogCapture log;
    BtnConfig::consentPressed();  // before any data: nothing is built
    EXPECT_EQ("", p.engine()->currentPopup());
    EXPECT_EQ(1, p.getGlobalValue("int_from_menu").toInt32());
    EXPECT_TRUE(log.contains("[CtrlEU] show consent form normal popup"));
    p.engine()->parse("onStart:'int_fundingchoice=0;' popup_group:{ popup_parents_flag:{ } }");
    int reruns = 0;
    // Set after the first press, so only the second one is counted.
    BtnConfig::consentRerun = [&] { ++reruns; };
    BtnConfig::consentPressed();
    EXPECT_EQ("popup_parents_flag", p.engine()->currentPopup());
    EXPECT_EQ(1, reruns);
}

// The number of completions is left open, but the menu must answer each with one reload. So the
// test counts the completions itself and compares them with the log lines.
TEST_F(MenuTest, WithFundingChoiceEachPressAsksForTheFormAndEachCompletionReloadsOnce) {
    consent::AdvertConsent::resetForTests();
    startup::BootUp::init();
    int completed = 0;
    consent::AdvertConsent::addEventListener(consent::AdvertConsent::COMPLETED, rt::ListenerKey::unique(),
                                             [&](rt::Event&) { ++completed; });
    auto& p = PrivacyPolicy::INS();
    p.engine()->parseCmdList("int_fundingchoice=1;");
    rt::LogCapture log;
    BtnConfig::consentPressed();
    // Gives the form frames to complete before the next press.
    step(5);
    BtnConfig::consentPressed();
    step(5);
    auto count = [&](const std::string& part) {
        return std::count_if(log.lines().begin(), log.lines().end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(2, count("[CtrlEU] show consent form from funding choice"));
    EXPECT_LE(2, completed);  // the form may complete more often than it is asked for
    EXPECT_EQ(completed, count("RESUME CONSENT BUTTON"));
    EXPECT_TRUE(log.contains("[BootUp] StorageInstalledGames Enable Write : 0"));
    EXPECT_TRUE(log.contains("[BootUp] Admob TagForChildDirectedTreatment : "));
    // The fixture's TearDown does not cover these two, so the listener that refers to the local
    // counter must not outlive the test here.
    startup::BootUp::resetForTests();
    consent::AdvertConsent::resetForTests();
}

// --- The EU cookie bar ---

class CookieBarTest : public PrivacyPanelTest {
protected:
    void SetUp() override {
        PrivacyPanelTest::SetUp();
        // The page request stays open, so the panel's own answer cannot interfere with the cookie
        // request.
        routePage(Reply::text("").never());
        root = rt::create<rt::MovieClip>();
        rt::stage().addChild(root);
    }
    std::string cookieAddress() const { return rt::buildSettings().consentUrl + "cookie.privacy.php"; }
    // A bar object may exist without being shown; being on the stage is what counts.
    bool barShown() { return PrivacyPolicy::INS().cookieBar().bar()->stage() != nullptr; }
    std::shared_ptr<rt::MovieClip> root;
};

// The bar shows when the answer says yes and there is no agreement, or when DEBUG is set. Both
// need an answer that is a JSON object: with DEBUG on, a page of HTML or a list still shows
// nothing.
TEST_F(CookieBarTest, TheAnswerAgreementAndDebugDecideWhetherTheBarShows) {
    const std::string yes = R"({"ans":true,"text_msg":"We use cookies.","learn_more_msg":"More","learn_more_link":"","okay_button_msg":"OK!"})";
    const std::string no = R"({"ans":false,"text_msg":"x"})";
    struct Case {
        const char* what;
        std::string answer;
        bool agreed;
        int debug;
        bool shown;
    } cases[] = {
        {"yes", yes, false, 0, true},         {"no", no, false, 0, false},
        {"no with DEBUG", no, false, 1, true}, {"agreed", yes, true, 0, false},
        {"agreed with DEBUG", yes, true, 1, true}, {"not JSON", "<html>", false, 1, false},
        {"a JSON list", "[1,2]", false, 1, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrivacyPolicy::resetForTests();
        // An agreement saved by an earlier case would decide the later ones, so its file goes
        // along with the policy.
        rt::files::remove(rt::Folder::Private, PolicyText::cachePath(PolicyText::AGREE_FILE));
        if (c.agreed) PrivacyPolicy::INS().saveAgree();
        // Clearing also drops the page route of SetUp, so it is laid again beside the cookie
        // route.
        transport->clearRoutes();
        routePage(Reply::text("").never());
        transport->route("GET", cookieAddress(), Reply::text(c.answer), rt::TestTransport::Match::Exact);
        auto& p = PrivacyPolicy::INS();
        p.DEBUG = c.debug;
        p.EUzone(root);
        EXPECT_TRUE(p.show_EUbar);
        EXPECT_FALSE(barShown());  // never inside the call
        step(2);
        EXPECT_EQ(c.shown, barShown());
        if (c.shown && c.answer == yes) {
            auto& bar = *p.cookieBar().bar();
            EXPECT_EQ("We use cookies.", bar.message());
            EXPECT_EQ("More", bar.learnMore());
            EXPECT_DOUBLE_EQ(150, bar.barHeight());
            // The lower edge must meet the bottom of the stage at 768, whatever the scale.
            EXPECT_DOUBLE_EQ(768, bar.y() + 150 * bar.scaleY());
        }
    }
}

// A hide that comes while the request is under way must still count when the answer arrives at the
// fifth frame. A new `EUzone` call lifts it, and without a height it keeps the 120 given before.
// OK is stronger: it is written to the agreement file and later calls respect it.
TEST_F(CookieBarTest, HideBarBeforeTheAnswerKeepsTheBarAwayAndOkIsForGood) {
    transport->route("GET", cookieAddress(), Reply::text(R"({"ans":true})").afterFrames(5), rt::TestTransport::Match::Exact);
    auto& p = PrivacyPolicy::INS();
    p.EUzone(root, 120);
    p.hideBar();
    step(8);
    EXPECT_FALSE(barShown());
    p.EUzone(root);
    step(8);
    ASSERT_TRUE(barShown());
    auto& bar = *p.cookieBar().bar();
    EXPECT_EQ(privacy::PrivacyBottomBar::DEFAULT_MESSAGE, bar.message());
    EXPECT_DOUBLE_EQ(120, bar.barHeight());
    rt::MouseEvent down(rt::MouseEvent::MOUSE_DOWN, true);
    bar.getChildByName("btnOk")->dispatchEvent(down);
    EXPECT_FALSE(barShown());
    EXPECT_FALSE(p.show_EUbar);
    EXPECT_EQ("1", *PolicyText::readCache(PolicyText::AGREE_FILE));
    p.EUzone(root);
    step(8);
    EXPECT_FALSE(barShown());
}

TEST_F(CookieBarTest, LearnMoreOpensThePanelAndAsksForTheAddress) {
    // The same page as the panel's but without the query, so the two exact routes do not take each
    // other's requests.
    const std::string more = rt::buildSettings().consentUrl + "privacy.mobile.html";
    transport->route("GET", cookieAddress(),
                     Reply::text(R"({"ans":true,"learn_more_link":")" + more + R"("})"), rt::TestTransport::Match::Exact);
    transport->route("GET", more, Reply::text("page"), rt::TestTransport::Match::Exact);
    auto& p = PrivacyPolicy::INS();
    p.EUzone(root);
    step(2);
    ASSERT_TRUE(barShown());
    keepShot("cookie-bar.png");
    rt::LogCapture log;
    rt::MouseEvent down(rt::MouseEvent::MOUSE_DOWN, true);
    p.cookieBar().bar()->getChildByName("link")->dispatchEvent(down);
    EXPECT_TRUE(panel().shown());
    // The panel opens at once, but the log line needs the answer to the second request, which
    // takes frames.
    step(2);
    EXPECT_TRUE(log.contains("[LEAR_MORE_CLICK]:" + more));
}

TEST_F(CookieBarTest, TheRetriesStopWhenTheRootGivenToEUzoneChangesFrame) {
    // The open page reply of SetUp would hold back the retries, so it gives way to one that fails.
    transport->clearRoutes();
    routePage(Reply::fail("down"));
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(3);
    def->script(1, [](rt::MovieClip& c) { c.stop(); });
    auto game = rt::create<rt::MovieClip>(def);
    rt::stage().addChild(game);
    auto& p = PrivacyPolicy::INS();
    p.EUzone(game);
    step(10);
    EXPECT_TRUE(panel().loading());
    // The root given to `EUzone` is watched by its frame; leaving it ends the loading at the next
    // tick.
    game->gotoAndStop(2);
    step();
    EXPECT_FALSE(panel().loading());
    // Retries would be due at 240 and 480 frames after the first request, and both fall within
    // these 600.
    step(600);
    EXPECT_EQ(1u, pageCallFrames().size());
}

}  // namespace


// A tap on a web link of the text opens it in the browser; a drag that starts on it, and
// links of other kinds, only scroll.
TEST_F(ShownPanelTest, ATapOnAWebLinkOpensItAndADragOnItOnlyScrolls) {
    // Records the addresses instead of starting a browser; it is installed for the whole process
    // and taken out again at the end.
    auto opener = std::make_shared<extensions::TestUrlOpener>();
    extensions::installUrlOpener(opener);
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "<br>";
    panel().updText("<body><a href=\"https://example.org/privacy\">PRIVACY LINK TEXT</a><br>"
                    "<a href=\"javascript:alert(1)\">SCRIPT LINK TEXT</a><br>" + lines + std::string(3000, 'z') + "</body>",
                    true);
    auto at = [&](const std::string& label) {
        // Aims at the middle of the third letter of the label, so the point is well inside the
        // link and not on its edge.
        auto box = field().getCharBoundaries(int(field().text().find(label)) + 2);
        EXPECT_TRUE(box.has_value()) << label;
        return field().localToGlobal({box->x + box->width / 2, box->y + box->height / 2});
    };
    rt::Point p = at("PRIVACY LINK TEXT");
    // With `toY` equal to the start this is a tap, otherwise a drag. The release comes a frame
    // after the move, so the panel can tell them apart by the way covered.
    auto tap = [&](rt::Point from, double toY) {
        rt::stage().pointerMove(from.x, from.y);
        rt::stage().pointerDown(from.x, from.y);
        step();
        rt::stage().pointerMove(from.x, toY);
        step();
        rt::stage().pointerUp(from.x, toY);
        step();
    };
    tap(p, p.y);
    EXPECT_EQ(std::vector<std::string>{"open https://example.org/privacy"}, opener->calls);
    double y = field().y();
    // Worked out afresh from the field's present position, so the drag surely starts on the link.
    p = at("PRIVACY LINK TEXT");
    tap(p, p.y - 200);  // a drag from the link scrolls
    EXPECT_NE(y, field().y());
    EXPECT_EQ(1u, opener->calls.size()) << "a drag opens nothing";
    extensions::resetForTests();
}

// The drags of this fixture press in this part of the panel; if the close button reached that far,
// they would close it instead of scrolling.
TEST_F(ShownPanelTest, ThePointerFindsTheTextNotTheCloseButton) {
    auto* t = rt::stage().pointerTargetAt(300, 500);
    ASSERT_TRUE(t);
    EXPECT_NE("btnClose", t->name);
    keepShot("panel-lines.png");
}
