// The HTTP client: the query helper, the address rule, delivery on a later turn for every
// outcome, close(), status and size checks, the scripted transport's timings, the driver's
// settle step, and the libcurl transport against a loopback server started here.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/HeadlessDriver.h"
#include "runtime/BuildSettings.h"
#include "runtime/Log.h"
#include "runtime/net/AddressCheck.h"
#include "runtime/net/CurlTransport.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/HttpRequest.h"
#include "runtime/net/Query.h"
#include "runtime/net/TestTransport.h"
#include "runtime/Runtime.h"

namespace {

using Reply = rt::TestTransport::Reply;
using Match = rt::TestTransport::Match;

// A flat copy of what an event carried, so a test can check it after the event and even the
// request are gone. A status of 0 means that no HTTP status had come, as with a refused
// connection.
struct Outcome {
    std::string type;
    int status = 0;
    std::string text;
    long long frame = 0;
};

// Every outcome a request delivers, with the frame it came in.
struct Recorder {
    std::vector<Outcome> seen;
    // The listeners capture this, so the recorder must stay at one address and outlive the request
    // it listens to. Tests therefore declare it before the request, and the burst test sizes its
    // vector up front so that no recorder moves.
    void listen(rt::EventDispatcher& d) {
        d.addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [this](rt::Event& e) {
            // The cast to a reference throws std::bad_cast if the event is of another class, so a
            // wrong event type fails the test instead of being misread.
            auto& h = dynamic_cast<rt::HttpEvent&>(e);
            seen.push_back({"complete", h.status, h.text(), rt::Runtime::get().frameCount()});
        });
        d.addEventListener(rt::ErrorEvent::IO_ERROR, rt::ListenerKey::unique(), [this](rt::Event& e) {
            // Here text is a field holding the error message, while the answer's text above comes
            // from a call. Both land in the same Outcome slot, and type tells which of the two it
            // is.
            auto& h = dynamic_cast<rt::HttpErrorEvent&>(e);
            seen.push_back({"ioError", h.status, h.text, rt::Runtime::get().frameCount()});
        });
    }
};

// Runs the real client on a scripted transport, so outcomes depend on frames and not on the
// network or the clock. The runtime is reset first, so tests can rely on absolute frame numbers
// counted from 0.
class Http : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Runtime::get().reset();
        rt::HttpClient::get().setTransport(transport);
    }
    void TearDown() override {
        // The client is a singleton that outlives the fixture, so this test's transport is taken
        // off it here.
        rt::HttpClient::get().setTransport(nullptr);
        rt::Runtime::get().reset();
    }
    // Listeners go on before any get or post. The recorder keeps no reference to the request, so
    // the returned pointer is the sole owner and resetting it really destroys the request.
    std::shared_ptr<rt::HttpRequest> request(Recorder& rec) {
        auto r = std::make_shared<rt::HttpRequest>();
        rec.listen(*r);
        return r;
    }
    static void step(int n = 1) { rt::Runtime::get().stepFrames(n); }
    std::shared_ptr<rt::TestTransport> transport = std::make_shared<rt::TestTransport>();
};

// ---------------------------------------------------------------- query helper

TEST(Query, PlainValuesGoOutAsTheyAreAndEverythingElseIsEncoded) {
    // Letters, digits and the four marks _ - , . pass unchanged. All other bytes here become % and
    // two upper-case hex digits, one byte at a time, so the two bytes of an accented letter give
    // two escapes. A space becomes %20 and not +, and ~ is escaped too.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"abcXYZ019_-,.", "abcXYZ019_-,."},
        {"en,de", "en,de"},
        {"a&b", "a%26b"},
        {"k=v", "k%3Dv"},
        {"#top", "%23top"},
        {"100%", "100%25"},
        {"why?", "why%3F"},
        {"1+1", "1%2B1"},
        {"a b", "a%20b"},
        {"tab\there", "tab%09here"},
        {"line\nbreak\r", "line%0Abreak%0D"},
        {std::string("nul\0x", 5), "nul%00x"},
        {"\x7f", "%7F"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"\xE6\x97\xA5", "%E6%97%A5"},
        {"\xFF\xFE", "%FF%FE"},
        {"http://x/y", "http%3A%2F%2Fx%2Fy"},
        {"~!*'();:@$[]", "%7E%21%2A%27%28%29%3B%3A%40%24%5B%5D"},
    };
    for (auto& c : cases) EXPECT_EQ(c.out, rt::encodeQueryValue(c.in)) << c.in;
}

TEST(Query, FormBodiesKeepTheFieldOrderAndEncodeNamesToo) {
    EXPECT_EQ("", rt::encodeForm({}));
    EXPECT_EQ("game=tardimo&lang=de", rt::encodeForm({{"game", "tardimo"}, {"lang", "de"}}));
    // Fields are neither sorted nor merged: a repeated name keeps both values, each in its own
    // place.
    EXPECT_EQ("z=1&a=2&z=3", rt::encodeForm({{"z", "1"}, {"a", "2"}, {"z", "3"}}));
    EXPECT_EQ("a%20b=x%26y%3Dz&empty=", rt::encodeForm({{"a b", "x&y=z"}, {"empty", ""}}));
}

TEST(Query, AppendingFieldsToAnAddress) {
    struct Case {
        std::string address, out;
    } cases[] = {
        {"https://h/p", "https://h/p?k=v%26w"},
        {"https://h/p?a=1", "https://h/p?a=1&k=v%26w"},
        {"https://h/p?", "https://h/p?k=v%26w"},
        {"https://h/p?a=1&", "https://h/p?a=1&k=v%26w"},
        {"https://h/p#frag", "https://h/p?k=v%26w#frag"},
        {"https://h/p?a=1#frag", "https://h/p?a=1&k=v%26w#frag"},
    };
    for (auto& c : cases) EXPECT_EQ(c.out, rt::appendQuery(c.address, {{"k", "v&w"}})) << c.address;
    // With no fields the address comes back unchanged, without a dangling &.
    EXPECT_EQ("https://h/p?a", rt::appendQuery("https://h/p?a", {}));
}

// ---------------------------------------------------------------- the address rule

// One rule for the HTTP client and the build settings: checkAddress, and isLoopbackHttpUrl
// (an allowed loopback address spoken in plain http).
TEST(AddressRule, HttpOnlyToLoopbackAndNoOtherSchemes) {
    struct Case {
        const char* address;
        bool allowed, loopback;
    } cases[] = {
        {"http://127.1.2.3:8080/x", true, true},
        {"http://localhost:1/", true, true},
        {"http://LOCALHOST/", true, true},
        {"http://[::1]:80/", true, true},
        {"http://127.0.0.1", true, true},
        {"http://127.0.0.1.example.com/", false, false},
        {"http://example.com/?127.0.0.1", false, false},
        {"http://localhost.example.com/", false, false},
        {"http://[::ffff:127.0.0.1]/", false, false},
        {"http://0.0.0.0/", false, false},
        {"http://[::1%25lo]/", false, false},  // a zone: no loopback address needs one
        {"http://", false, false},
        {"http://exa mple.com/", false, false},
        {"http://example.com#@127.0.0.1/", false, false},
        {"http://127.0.0.1/", true, true},
        {"http://127.0.0.1:8080/health?x=1", true, true},
        {"http://127.5.6.7/", true, true},
        {"http://[::1]/", true, true},
        {"http://[::1]:9000/a", true, true},
        {"http://localhost/", true, true},
        {"HTTP://LocalHost:1/", true, true},
        {"http://2130706433/", true, true},  // the parser's own reading: 127.0.0.1
        {"https://example.com/consent", true, false},
        {"https://127.0.0.1/", true, true},
        {"http://example.com/", false, false},
        {"http://10.0.0.1/", false, false},
        {"http://128.0.0.1/", false, false},
        {"http://127.0.0.1.evil.com/", false, false},
        {"http://localhost.evil.com/", false, false},
        {"http://127.0.0.1@evil.com/", false, false},
        {"http://[::2]/", false, false},
        {"file:///etc/passwd", false, false},
        {"ftp://127.0.0.1/", false, false},
        {"ftp://example.com/", false, false},
        {"gopher://127.0.0.1/", false, false},
        {"javascript:alert(1)", false, false},
        {"//127.0.0.1/", false, false},
        {"127.0.0.1", false, false},
        {"", false, false},
    };
    for (auto& c : cases) {
        auto check = rt::checkAddress(c.address);
        EXPECT_EQ(c.allowed, check.allowed) << c.address << ": " << check.reason;
        // For a refused address the expected value is check.loopback itself, so the comparison
        // passes whatever it says; callers get no promise about loopback once allowed is false.
        EXPECT_EQ(c.allowed ? c.loopback : check.loopback, check.loopback) << c.address;
        EXPECT_EQ(c.allowed, check.reason.empty()) << c.address;
        std::string scheme(c.address, std::min<size_t>(5, std::strlen(c.address)));
        // The cast matters because tolower is undefined for negative char values.
        for (auto& ch : scheme) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(c.allowed && c.loopback && scheme == "http:", rt::isLoopbackHttpUrl(c.address)) << c.address;
    }
    // The explicit length of 27 keeps the zero byte and the 9 characters after it in the string.
    // Code that read it as a C string would stop at the 17th character and see a plain loopback
    // address.
    EXPECT_FALSE(rt::checkAddress(std::string("http://127.0.0.1/\0.evil.com", 27)).allowed);
    // An https address with an ordinary host is allowed, so length alone is what refuses this one:
    // it is 10 characters over the limit.
    EXPECT_FALSE(rt::checkAddress("https://h/" + std::string(rt::kMaxAddressLength, 'a')).allowed);
}

TEST_F(Http, RefusedAddressesNeverReachTheTransportAndFailOnTheNextTick) {
    // The catch-all route would serve any call that got through, so a refused address that reached
    // the transport would show up as "complete" and in the call log.
    transport->route("*", "", Reply::text("served"));
    for (const char* address : {"http://example.com/", "http://10.0.0.1/", "http://127.0.0.1.evil.com/",
                                "http://localhost.evil.com/", "file:///etc/passwd", "ftp://127.0.0.1/"}) {
        Recorder rec;
        auto r = request(rec);
        rt::LogCapture logs;
        r->get(address);
        EXPECT_TRUE(rec.seen.empty()) << address << ": not inside the call";
        EXPECT_TRUE(r->busy());
        // Read after the call and before the step, so frame + 1 below pins delivery to the very
        // next tick.
        long long frame = rt::Runtime::get().frameCount();
        step();
        ASSERT_EQ(1u, rec.seen.size()) << address;
        EXPECT_EQ("ioError", rec.seen[0].type);
        EXPECT_EQ(frame + 1, rec.seen[0].frame);
        EXPECT_NE(std::string::npos, rec.seen[0].text.find("refused")) << rec.seen[0].text;
        EXPECT_TRUE(logs.contains("[Http] refused GET")) << address;
        EXPECT_FALSE(r->busy());
    }
    EXPECT_TRUE(transport->calls().empty());
}

// The query may carry an identifier, so the refusal log must show which host was refused without
// the path's parameters.
TEST_F(Http, RefusalLogsNameTheOriginOnly) {
    rt::LogCapture logs;
    Recorder rec;
    auto r = request(rec);
    r->get("http://example.com/path?advertisingId=0123456789abcdef");
    ASSERT_EQ(1u, logs.lines().size());
    EXPECT_NE(std::string::npos, logs.lines()[0].find("http://example.com"));
    EXPECT_EQ(std::string::npos, logs.lines()[0].find("0123456789abcdef"));
}

// ---------------------------------------------------------------- delivery

TEST_F(Http, EveryOutcomeComesOnTheFirstTickAfterTheCallNeverInsideIt) {
    // Replies marked now() are answered inside the transport's start, so the client itself must
    // hold them back until the tick. A reply with no timing given comes on the next turn. The last
    // row is one byte over the default bound and fails although its status is 200.
    struct Case {
        const char* what;
        Reply reply;
        std::string type;
        int status;
    } cases[] = {
        {"an answer now", Reply::text("ok").now(), "complete", 200},
        {"an answer next turn", Reply::text("ok").nextTurn(), "complete", 200},
        {"a failure now", Reply::fail("connection refused").now(), "ioError", 0},
        {"a failure next turn", Reply::fail("connection refused"), "ioError", 0},
        {"a 404 now", Reply::withStatus(404, "missing").now(), "ioError", 404},
        {"a 500 next turn", Reply::withStatus(500), "ioError", 500},
        {"a huge answer now", Reply::text(std::string(rt::HttpRequest::kDefaultMaxBytes + 1, 'x')).now(), "ioError", 200},
    };
    for (auto& c : cases) {
        // Routing the same method and address again adds another reply to that route's sequence,
        // so the routes are cleared to leave each case with its own reply.
        transport->clearRoutes();
        transport->route("GET", "https://svc/", c.reply);
        Recorder rec;
        auto r = request(rec);
        r->get("https://svc/x");
        EXPECT_TRUE(rec.seen.empty()) << c.what;
        long long frame = rt::Runtime::get().frameCount();
        // One tick would be enough for delivery; the two extra ones would expose an outcome
        // delivered twice.
        step(3);
        ASSERT_EQ(1u, rec.seen.size()) << c.what;
        EXPECT_EQ(c.type, rec.seen[0].type) << c.what;
        EXPECT_EQ(c.status, rec.seen[0].status) << c.what;
        EXPECT_EQ(frame + 1, rec.seen[0].frame) << c.what;
    }
}

TEST_F(Http, TheAnswerIsKeptOnTheRequestAsTextAndBytes) {
    // The zero byte and 0xFF show that the body is kept by length and is not treated as a C string
    // or as valid UTF-8. The expected string needs its explicit length of 4 for the same reason.
    transport->route("GET", "https://svc/", Reply::bytes({'h', 'i', 0, 0xFF}, 201));
    Recorder rec;
    auto r = request(rec);
    r->get("https://svc/b");
    step();
    ASSERT_EQ(1u, rec.seen.size());
    EXPECT_EQ(201, r->status());
    EXPECT_EQ(std::string("hi\0\xFF", 4), r->text());
    ASSERT_EQ(4u, r->bytes().size());
    EXPECT_EQ(0xFF, r->bytes()[3]);
}

// The rows sit on both sides of the edges: 199 fails and 200 passes, 299 passes and 301 fails.
// Redirects and 304 count as errors as well, so a caller sees COMPLETE just for 2xx.
TEST_F(Http, StatusesOutside2xxAreErrorsCarryingTheStatus) {
    struct Case {
        int status;
        bool complete;
    } cases[] = {{200, true}, {204, true}, {299, true}, {100, false}, {199, false}, {301, false},
                 {304, false}, {404, false}, {500, false}, {503, false}};
    for (auto& c : cases) {
        transport->clearRoutes();
        transport->route("GET", "https://svc/", Reply::withStatus(c.status, "{\"a\":1}"));
        Recorder rec;
        auto r = request(rec);
        r->get("https://svc/s");
        step();
        ASSERT_EQ(1u, rec.seen.size()) << c.status;
        EXPECT_EQ(c.complete ? "complete" : "ioError", rec.seen[0].type) << c.status;
        EXPECT_EQ(c.status, rec.seen[0].status);
        if (!c.complete) {
            // The error text names the status, so a log of the text alone still tells what the
            // server said.
            EXPECT_NE(std::string::npos, rec.seen[0].text.find(std::to_string(c.status)));
        }
    }
}

// A status of 200 does not by itself mean success: the transfer can still break after the headers.
// Listeners have to go by the event type. The transport's message reaches them unchanged.
TEST_F(Http, AFailureAfterTheStatusCameKeepsIt) {
    transport->route("GET", "https://svc/", Reply::fail("the connection closed mid-answer", 200));
    Recorder rec;
    auto r = request(rec);
    r->get("https://svc/");
    step();
    ASSERT_EQ(1u, rec.seen.size());
    EXPECT_EQ("ioError", rec.seen[0].type);
    EXPECT_EQ(200, rec.seen[0].status);
    EXPECT_EQ("the connection closed mid-answer", rec.seen[0].text);
}

TEST_F(Http, AnswersAboveTheBoundAreCutOff) {
    // The bound is inclusive: with maxBytes at 10, a body of 10 bytes completes and one of 11
    // fails. An empty body is a valid answer.
    for (std::size_t size : {std::size_t(0), std::size_t(10), std::size_t(11)}) {
        transport->clearRoutes();
        transport->route("GET", "https://svc/", Reply::text(std::string(size, 'a')));
        Recorder rec;
        auto r = request(rec);
        r->maxBytes = 10;
        r->get("https://svc/");
        step();
        ASSERT_EQ(1u, rec.seen.size());
        EXPECT_EQ(size <= 10 ? "complete" : "ioError", rec.seen[0].type) << size;
    }
}

TEST_F(Http, ScriptedTimingsAreExactToTheTick) {
    transport->route("GET", "https://svc/three", Reply::text("3").afterFrames(3));
    transport->route("GET", "https://svc/never", Reply::text("n").never());
    Recorder three, never;
    auto a = request(three);
    auto b = request(never);
    step(5);  // a start at frame 5
    a->get("https://svc/three");
    b->get("https://svc/never");
    // From frame 5, two steps reach frame 7, one short of the scripted 5 + 3 = 8, so nothing may
    // have arrived yet.
    step(2);
    EXPECT_TRUE(three.seen.empty());
    step();
    ASSERT_EQ(1u, three.seen.size());
    EXPECT_EQ(8, three.seen[0].frame);
    step(300);
    EXPECT_TRUE(never.seen.empty());
    EXPECT_TRUE(b->busy());
    // The answered request has left the count and the unanswered one still holds its place after
    // 300 more frames.
    EXPECT_EQ(1u, rt::HttpClient::get().inFlight());
    ASSERT_EQ(2u, transport->calls().size());
    EXPECT_EQ(5, transport->calls()[1].frame);
    EXPECT_TRUE(transport->calls()[0].answered);
    EXPECT_FALSE(transport->calls()[1].answered);
}

// The slow request is started first, but its answer becomes ready during the tick, while the fast
// one was ready inside its own get. Delivery follows the time of readiness, not the order of the
// calls.
TEST_F(Http, OutcomesReadyTogetherArriveInTheOrderTheyBecameReady) {
    transport->route("GET", "https://svc/slow", Reply::text("slow").nextTurn());
    transport->route("GET", "https://svc/fast", Reply::text("fast").now());
    std::vector<std::string> order;
    auto slow = std::make_shared<rt::HttpRequest>();
    auto fast = std::make_shared<rt::HttpRequest>();
    for (auto* r : {slow.get(), fast.get()})
        r->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(),
                            [&](rt::Event& e) { order.push_back(static_cast<rt::HttpEvent&>(e).text()); });
    slow->get("https://svc/slow");
    fast->get("https://svc/fast");
    step();
    EXPECT_EQ((std::vector<std::string>{"fast", "slow"}), order);
}

TEST_F(Http, ARequestStartedByAListenerWaitsForTheNextTick) {
    rt::LogCapture logs;
    transport->route("GET", "https://svc/", Reply::text("x").now());
    Recorder second;
    auto follow = request(second);
    auto first = std::make_shared<rt::HttpRequest>();
    // Runs during the delivery at frame 1. The first get is answered inside start but is replaced
    // at once by the refused one, so a single error is left, due at frame 2. If outcomes made
    // during a delivery were handled in the same tick, a listener that restarts its request could
    // keep that tick from ending.
    first->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [&](rt::Event&) {
        follow->get("https://svc/again");
        follow->get("http://example.com/refused");  // replaces the one just started
    });
    first->get("https://svc/first");
    step();
    EXPECT_TRUE(second.seen.empty());
    step();
    ASSERT_EQ(1u, second.seen.size());
    EXPECT_EQ("ioError", second.seen[0].type);
    EXPECT_EQ(2, second.seen[0].frame);
    // Two calls, not three: the refused address was stopped before the transport.
    ASSERT_EQ(2u, transport->calls().size());
    EXPECT_TRUE(transport->calls()[1].answered) << "answered inside start, then dropped by the new request";
}

TEST_F(Http, TheTickDeliversRequestsBeforeClipsAndFrameListeners) {
    transport->route("GET", "https://svc/", Reply::text("x"));
    std::vector<std::string> order;
    rt::EventDispatcher frames;
    // This listener is registered before the request exists, yet it must run second: frame code
    // can then rely on the answers of that tick being there already.
    frames.addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(), [&](rt::Event&) { order.push_back("enterFrame"); });
    auto r = std::make_shared<rt::HttpRequest>();
    r->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [&](rt::Event&) { order.push_back("complete"); });
    r->get("https://svc/");
    step();
    EXPECT_EQ((std::vector<std::string>{"complete", "enterFrame"}), order);
}

// Goes through four moments at which close() can come: during the transfer, with an answer
// waiting, with a refusal waiting, and in the middle of a delivery pass. In none of them may an
// event follow.
TEST_F(Http, CloseCancelsAndNothingComesAfterIt) {
    rt::LogCapture logs;
    transport->route("GET", "https://svc/later", Reply::text("x").afterFrames(2));
    transport->route("GET", "https://svc/now", Reply::text("x").now());
    // Closed while the transport still works on it.
    Recorder a;
    auto ra = request(a);
    ra->get("https://svc/later");
    ra->close();
    EXPECT_FALSE(ra->busy());
    EXPECT_TRUE(transport->calls()[0].cancelled);
    // Closed after the transport answered, before the answer was delivered.
    Recorder b;
    auto rb = request(b);
    rb->get("https://svc/now");
    rb->close();
    // Closed before the refusal was delivered.
    Recorder c;
    auto rc = request(c);
    rc->get("ftp://127.0.0.1/");
    rc->close();
    // Closed by the listener of another request delivered in the same step.
    Recorder d;
    auto rd = request(d);
    auto closer = std::make_shared<rt::HttpRequest>();
    closer->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [&](rt::Event&) { rd->close(); });
    // The order of these two calls matters. Both answers are ready before the step, and the closer
    // is delivered first because it was ready first, so rd is closed while its own outcome is
    // already waiting in the same pass. Swapped, rd would be delivered before anyone closed it.
    closer->get("https://svc/now");
    rd->get("https://svc/now");
    // Five ticks go well past the two-frame reply of the first request, so a late delivery would
    // be seen.
    step(5);
    EXPECT_TRUE(a.seen.empty());
    EXPECT_TRUE(b.seen.empty());
    EXPECT_TRUE(c.seen.empty());
    EXPECT_TRUE(d.seen.empty());
    EXPECT_EQ(0u, rt::HttpClient::get().inFlight());
}

TEST_F(Http, ADroppedRequestIsCancelled) {
    transport->route("GET", "https://svc/", Reply::text("x").afterFrames(2));
    Recorder rec;
    auto r = request(rec);
    r->get("https://svc/");
    EXPECT_EQ(1u, transport->inFlight());
    // Drops the last reference. Neither the client nor the transport may keep the request alive,
    // and its destruction has to cancel the transfer in both.
    r.reset();
    EXPECT_EQ(0u, transport->inFlight());
    EXPECT_EQ(0u, rt::HttpClient::get().inFlight());
    EXPECT_TRUE(transport->calls()[0].cancelled);
    step(3);
    EXPECT_TRUE(rec.seen.empty());
}

TEST_F(Http, ARequestDroppedByItsOwnListenerEndsCleanly) {
    transport->route("GET", "https://svc/", Reply::text("x"));
    auto r = std::make_shared<rt::HttpRequest>();
    bool after = false;
    // The lambda holds r by reference and drops the last outside owner in the middle of the
    // dispatch. The second listener must still run, so the request has to be kept alive until the
    // dispatch is over.
    r->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [&](rt::Event&) { r.reset(); });
    r->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [&](rt::Event&) { after = true; });
    r->get("https://svc/");
    step();
    EXPECT_EQ(nullptr, r);
    EXPECT_TRUE(after);
}

TEST_F(Http, ANewRequestReplacesTheOneInFlight) {
    transport->route("GET", "https://svc/", Reply::text("x").afterFrames(2));
    Recorder rec;
    auto r = request(rec);
    r->get("https://svc/one");
    r->get("https://svc/two");
    // Both replies would be due at frame 2, so after three ticks a replaced request that was not
    // silenced would give a second outcome.
    step(3);
    ASSERT_EQ(1u, rec.seen.size());
    EXPECT_TRUE(transport->calls()[0].cancelled);
    EXPECT_FALSE(transport->calls()[1].cancelled);
}

TEST_F(Http, AFreshRuntimeForgetsRequestsInFlight) {
    transport->route("GET", "https://svc/", Reply::text("x").afterFrames(2));
    Recorder rec;
    auto r = request(rec);
    r->get("https://svc/");
    // Unlike a change of transport, a reset ends the request silently: it is no longer busy and no
    // error follows.
    rt::Runtime::get().reset();
    EXPECT_FALSE(r->busy());
    EXPECT_EQ(0u, rt::HttpClient::get().inFlight());
    EXPECT_TRUE(transport->calls()[0].cancelled);
    step(3);
    EXPECT_TRUE(rec.seen.empty());
}

TEST_F(Http, ReplacingTheTransportEndsRequestsInFlightWithAnError) {
    transport->route("GET", "https://svc/", Reply::text("x").never());
    Recorder rec;
    auto r = request(rec);
    r->get("https://svc/");
    auto other = std::make_shared<rt::TestTransport>();
    // The waiting request is cancelled on the old transport and not started again on the new one.
    // Its owner still expects an outcome, so it gets an error, on the next tick and not inside
    // this call.
    rt::HttpClient::get().setTransport(other);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_TRUE(transport->calls()[0].cancelled);
    step();
    ASSERT_EQ(1u, rec.seen.size());
    EXPECT_EQ("ioError", rec.seen[0].type);
}

// ---------------------------------------------------------------- the scripted transport

TEST_F(Http, TheCallLogHoldsMethodAddressAndFormFields) {
    transport->route("POST", "https://svc/consent", Reply::text("ok"));
    Recorder rec;
    auto r = request(rec);
    step(2);
    r->post("https://svc/consent", {{"z", "1"}, {"a", "x&y"}, {"z", "2"}});
    ASSERT_EQ(1u, transport->calls().size());
    auto& call = transport->calls()[0];
    EXPECT_EQ("POST", call.method);
    EXPECT_EQ("https://svc/consent", call.address);
    // The log holds the fields as given, before encoding: x&y is not escaped, and both z entries
    // keep their places.
    EXPECT_EQ((rt::FormFields{{"z", "1"}, {"a", "x&y"}, {"z", "2"}}), call.form);
    EXPECT_EQ(2, call.frame);
    step();
    ASSERT_EQ(1u, rec.seen.size());
    EXPECT_EQ("complete", rec.seen[0].type);
    EXPECT_EQ(1u, transport->callsTo("https://svc/con").size());
    EXPECT_EQ(0u, transport->callsTo("https://other/").size());
}

TEST_F(Http, RoutesPickExactThenLongestPrefixThenMethod) {
    transport->route("*", "https://svc/", Reply::text("any"));
    transport->route("GET", "https://svc/a", Reply::text("prefix a"));
    transport->route("GET", "https://svc/ab", Reply::text("prefix ab"));
    transport->route("GET", "https://svc/a", Reply::text("exact a"), Match::Exact);
    transport->route("POST", "https://svc/p", Reply::text("post p"));
    struct Case {
        bool post;
        const char* address;
        const char* answer;
    } cases[] = {
        {false, "https://svc/a", "exact a"},    {false, "https://svc/a?x", "prefix a"},
        {false, "https://svc/abc", "prefix ab"}, {false, "https://svc/p", "any"},
        {true, "https://svc/p1", "post p"},     {true, "https://svc/a", "any"},
    };
    for (auto& c : cases) {
        Recorder rec;
        auto r = request(rec);
        if (c.post) r->post(c.address, {});
        else r->get(c.address);
        step();
        ASSERT_EQ(1u, rec.seen.size()) << c.address;
        EXPECT_EQ(c.answer, rec.seen[0].text) << c.address;
    }
}

TEST_F(Http, ARouteGivesItsRepliesInTurnAndRepeatsTheLast) {
    transport->route("GET", "https://svc/", Reply::fail("down"));
    transport->route("GET", "https://svc/", Reply::withStatus(503));
    transport->route("GET", "https://svc/", Reply::text("up"));
    std::vector<std::string> seen;
    // Each round uses a new request, so the place in the sequence is kept by the route and not by
    // the request. The fourth call finds no further reply and gets the last one again.
    for (int i = 0; i < 4; ++i) {
        Recorder rec;
        auto r = request(rec);
        r->get("https://svc/");
        step();
        ASSERT_EQ(1u, rec.seen.size());
        seen.push_back(rec.seen[0].type + " " + std::to_string(rec.seen[0].status));
    }
    EXPECT_EQ((std::vector<std::string>{"ioError 0", "ioError 503", "complete 200", "complete 200"}), seen);
}

TEST_F(Http, AnUnroutedCallFails) {
    Recorder rec;
    auto r = request(rec);
    r->get("https://nowhere/");
    step();
    ASSERT_EQ(1u, rec.seen.size());
    EXPECT_EQ("ioError", rec.seen[0].type);
    // A missing route is reported like any other failure, with its own text, so a forgotten route
    // does not leave the test waiting.
    EXPECT_NE(std::string::npos, rec.seen[0].text.find("no route"));
}

// ---------------------------------------------------------------- the driver's settle step

TEST_F(Http, SettleTicksUntilNoRequestIsInFlight) {
    transport->route("GET", "https://svc/", Reply::text("x").afterFrames(7));
    std::string error;
    auto steps = app::parseSteps("settle", error);
    ASSERT_TRUE(steps) << error;
    app::Driver idle;
    // With nothing in flight the step must return without a single tick, so a script can use it
    // anywhere without shifting its frame numbers.
    EXPECT_EQ(0, idle.run(*steps));
    EXPECT_EQ(0, rt::Runtime::get().frameCount()) << "nothing in flight: no tick";
    Recorder rec;
    auto r = request(rec);
    r->get("https://svc/");
    app::Driver d;
    EXPECT_EQ(0, d.run(*steps));
    // The reply is due at frame 7 and settle stops on that same frame, with the outcome already
    // delivered.
    EXPECT_EQ(7, rt::Runtime::get().frameCount());
    ASSERT_EQ(1u, rec.seen.size());
    // The step takes no count; an argument is a parse error.
    EXPECT_FALSE(app::parseSteps("settle 3", error));
}

// ---------------------------------------------------------------- libcurl on loopback

// A cpp-httplib server on 127.0.0.1 and a free port, in its own thread.
class LoopbackServer {
public:
    httplib::Server server;
    int port = 0;
    // The server closes the connection after one request, so no idle connection lingers between
    // requests.
    LoopbackServer() { server.set_keep_alive_max_count(1); }
    void start() {
        // Binding happens on the calling thread, so the port is known before start() returns and
        // url() can be used at once.
        port = server.bind_to_any_port("127.0.0.1");
        // The wait below holds start() until the server reports that it is running, so a stop()
        // right afterwards has a running server to act on.
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // Stopping makes listen_after_bind return, and only then can the join finish. A
        // std::thread destroyed while still joinable ends the program; joinable() is false if
        // start() was not called.
        server.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

private:
    std::thread thread_;
};

// Runs the client on the real libcurl transport, so the frame of an answer is not predictable.
// Tests tick until the client is idle and check what came, not when. The server's handlers run on
// its own threads and talk to the test through the members below.
class HttpLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Runtime::get().reset();
        rt::HttpClient::get().setTransport(std::make_shared<rt::CurlTransport>());
        auto& s = srv.server;
        s.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello, loopback", "text/plain"); });
        s.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            posted = req.body;
            contentType = req.get_header_value("Content-Type");
            res.set_content("got " + req.get_param_value("b c"), "text/plain");
        });
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes, sends 100 and then gives up, so the client has a 200 status
            // and part of a body when the connection drops.
            res.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;  // drops the connection after 100 of 1000 bytes
                sink.write(std::string(100, 'c').data(), 100);
                return true;
            });
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the answer for up to 500 × 10 ms = 5 s, or until the test sets release. That
            // is long enough for a client timeout of 200 ms, and the limit keeps a forgotten
            // release from blocking for good.
            for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        s.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(rt::HttpRequest::kDefaultMaxBytes + 1, 'h'), "application/octet-stream");
        });
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // Sixteen pieces of 4096 bytes make 65536; the call at that offset ends the body.
                // No length is announced, so the client cannot refuse it from the headers.
                if (offset >= 64 * 1024) {
                    sink.done();
                    return true;
                }
                sink.write(std::string(4096, 'k').data(), 4096);
                return true;
            });
        });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("http://example.com/"); });
        // The server starts after all routes are set, since its threads read the handlers as soon
        // as requests come in.
        srv.start();
    }
    void TearDown() override {
        // Comes first so that a handler still waiting in /slow returns soon; the server's
        // destructor, which runs after this, would otherwise have to wait for it.
        release = true;
        rt::HttpClient::get().setTransport(nullptr);
        rt::Runtime::get().reset();
    }
    // Ticks until nothing is in flight (bounded in real time; a hang fails the test).
    static void settle() {
        // The 20 s limit lies above both the 10 s default timeout of getOnce and the 5 s that
        // /slow can take, so reaching it means a request got stuck.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (rt::HttpClient::get().inFlight() > 0 && std::chrono::steady_clock::now() < until) rt::Runtime::get().stepFrame();
        EXPECT_EQ(0u, rt::HttpClient::get().inFlight());
    }
    // Sends one GET and waits for its outcome; the request stays alive until then because r is
    // local to this call. The limits are set before get.
    Outcome getOnce(const std::string& address, std::size_t maxBytes = rt::HttpRequest::kDefaultMaxBytes, int timeoutMs = 10000) {
        Recorder rec;
        auto r = std::make_shared<rt::HttpRequest>();
        rec.listen(*r);
        r->maxBytes = maxBytes;
        r->timeoutMs = timeoutMs;
        r->get(address);
        EXPECT_TRUE(rec.seen.empty()) << "not inside the call";
        settle();
        EXPECT_EQ(1u, rec.seen.size()) << address;
        // An ASSERT cannot be used in a function that returns a value, so the EXPECT above lets
        // the code go on, and this guard avoids reading an empty vector.
        return rec.seen.empty() ? Outcome{} : rec.seen[0];
    }
    std::string posted, contentType;
    // Atomic because the test thread sets it while a server thread polls it.
    std::atomic<bool> release{false};
    LoopbackServer srv;  // last: its handlers use the members above until it stops
};

TEST_F(HttpLoopback, GetText) {
    auto o = getOnce(srv.url("/text"));
    EXPECT_EQ("complete", o.type);
    EXPECT_EQ(200, o.status);
    EXPECT_EQ("hello, loopback", o.text);
    EXPECT_EQ("complete", getOnce("http://localhost:" + std::to_string(srv.port) + "/text").type);
}

TEST_F(HttpLoopback, PostFormFields) {
    Recorder rec;
    auto r = std::make_shared<rt::HttpRequest>();
    rec.listen(*r);
    r->post(srv.url("/form"), {{"a", "1"}, {"b c", "x&y=\xC3\xA9"}});
    settle();
    ASSERT_EQ(1u, rec.seen.size());
    EXPECT_EQ("complete", rec.seen[0].type);
    EXPECT_EQ("got x&y=\xC3\xA9", rec.seen[0].text);
    // The raw body shows that names and values were encoded on the way out, while the echoed reply
    // shows that the server decodes them back to the same bytes.
    EXPECT_EQ("a=1&b%20c=x%26y%3D%C3%A9", posted);
    EXPECT_EQ("application/x-www-form-urlencoded", contentType);
}

TEST_F(HttpLoopback, FailuresAreErrors) {
    auto missing = getOnce(srv.url("/missing"));
    EXPECT_EQ("ioError", missing.type);
    EXPECT_EQ(404, missing.status);
    auto moved = getOnce(srv.url("/moved"));
    EXPECT_EQ("ioError", moved.type) << "redirects are not followed";
    EXPECT_EQ(302, moved.status);
    auto cut = getOnce(srv.url("/cut"));
    EXPECT_EQ("ioError", cut.type);
    EXPECT_FALSE(cut.text.empty());
    // Gives up after 200 ms, while the handler goes on waiting on the server's side.
    auto slow = getOnce(srv.url("/slow"), rt::HttpRequest::kDefaultMaxBytes, 200);
    EXPECT_EQ("ioError", slow.type);
    // Leaves out the first letter so that both Timeout and timeout match.
    EXPECT_NE(std::string::npos, slow.text.find("imeout")) << slow.text;
}

TEST_F(HttpLoopback, AnswersAboveTheBoundAreCutOff) {
    auto huge = getOnce(srv.url("/huge"));
    EXPECT_EQ("ioError", huge.type);
    // The default bound is 8 × 1024 × 1024 = 8388608 bytes and the body is one byte longer.
    EXPECT_NE(std::string::npos, huge.text.find("larger than 8388608 bytes")) << huge.text;
    // The total passes 10000 within the third piece, at 12288 bytes, so the limit must be checked
    // while data arrives and not just against an announced length.
    auto chunked = getOnce(srv.url("/chunked"), 10000);  // no announced length: cut while reading
    EXPECT_EQ("ioError", chunked.type);
    EXPECT_NE(std::string::npos, chunked.text.find("larger than 10000 bytes")) << chunked.text;
    // A body of exactly the bound still completes, as with the scripted transport.
    auto whole = getOnce(srv.url("/chunked"), 64 * 1024);
    EXPECT_EQ("complete", whole.type);
    EXPECT_EQ(64u * 1024, whole.text.size());
}

TEST_F(HttpLoopback, ARefusedConnectionIsAnError) {
    int port;
    {
        // Starts a server just to learn a port that was free, then destroys it at the end of the
        // block, so that nothing listens there when the request is made.
        LoopbackServer gone;
        gone.start();
        port = gone.port;
    }
    auto o = getOnce("http://127.0.0.1:" + std::to_string(port) + "/text");
    EXPECT_EQ("ioError", o.type);
    EXPECT_EQ(0, o.status);
}

TEST_F(HttpLoopback, ABurstOfRequestsWaitsInLineAndEveryOneIsAnswered) {
    // Three times as many requests as the transport runs at once, so two thirds of them must wait
    // their turn.
    const int n = int(rt::CurlTransport::kMaxActive) * 3;
    std::vector<std::shared_ptr<rt::HttpRequest>> requests;
    // Sized once and not grown, because the listeners hold the address of their recorder.
    std::vector<Recorder> recs(n);
    for (int i = 0; i < n; ++i) {
        requests.push_back(std::make_shared<rt::HttpRequest>());
        recs[i].listen(*requests.back());
        requests.back()->get(srv.url("/text"));
    }
    requests[n - 1]->close();  // still waiting in line
    requests[0]->close();      // already running
    settle();
    // Leaves out the first and the last, which were closed. All the others must be answered once:
    // closing a running or a waiting request may not stall the line behind it or take away
    // another's turn.
    for (int i = 1; i < n - 1; ++i) {
        ASSERT_EQ(1u, recs[i].seen.size()) << i;
        EXPECT_EQ("hello, loopback", recs[i].seen[0].text) << i;
    }
    EXPECT_TRUE(recs[0].seen.empty());
    EXPECT_TRUE(recs[n - 1].seen.empty());
    EXPECT_EQ(0u, rt::HttpClient::get().transport().inFlight());
}

TEST_F(HttpLoopback, ClosingADownloadInFlight) {
    Recorder rec;
    auto r = std::make_shared<rt::HttpRequest>();
    rec.listen(*r);
    r->get(srv.url("/slow"));
    // The ticks let the transfer get under way while the handler holds back its answer, so close()
    // meets a real download.
    rt::Runtime::get().stepFrames(3);
    r->close();
    EXPECT_EQ(0u, rt::HttpClient::get().inFlight());
    EXPECT_EQ(0u, rt::HttpClient::get().transport().inFlight());
    // Lets the server send its answer after the close; the further ticks would bring it in if the
    // transfer were still attached to the request.
    release = true;
    rt::Runtime::get().stepFrames(3);
    EXPECT_TRUE(rec.seen.empty());
}

}  // namespace
