// The privacy facade: the popup-data request and its time-out, the stored-data road, the
// failure road, data that shows nothing, the callback to the consent server, and one run
// against the services stand-in, whose consent route answers nothing useful, fails, is not
// there or holds the request, and a restart after agreement against it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "library/Library.h"
#include "privacy/PrivacyPolicy.h"
#include "runtime/BuildSettings.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/TestTransport.h"
#include "temp_dir.h"

// Tests drive the privacy facade through whole runs of the program and judge it by its callbacks,
// log lines, stored values and requests. A fixture gives each test a fresh data folder and a
// scripted transport; `start()` begins a run, `step()` moves its frames on, and `restart()` begins
// another on the same folder. Time is counted in frames, so the time-out can be checked to the
// exact tick. The later tests swap the scripted transport for the real HTTP client and a spawned
// server process, whose request log then tells what was sent. There the server has to outlive the
// client's requests, and changed build settings have to be put back.
extern char** environ;

namespace {

using privacy::PrivacyPolicy;
using Reply = rt::TestTransport::Reply;
namespace fs = std::filesystem;

// Reads the file byte for byte, without newline translation. A file that can't be opened gives an
// empty string rather than an error.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string sampleFlow() { return readText(library::assetPath("services/consent/popup-data.txt")); }

class PrivacyFacade : public ::testing::Test {
protected:
    // The data root is set before the stores are reset, so that stores opened from here on belong
    // to this test's folder. The scripted transport goes in before a test can call `start()`,
    // because `init` already sends its request.
    void SetUp() override {
        dir_ = makeTempDir("tardimo-facade-");
        rt::setDataRoot(dir_);
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
        rt::HttpClient::get().setTransport(transport);
    }
    // The facade goes first, while the transport and runtime it works with are still in place. The
    // folder is removed last, after the stores are reset and the data root points elsewhere; the
    // error code keeps a failed removal from throwing.
    void TearDown() override {
        PrivacyPolicy::resetForTests();
        rt::HttpClient::get().setTransport(nullptr);
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        rt::setAppInfo({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The facade as the orchestrator starts it.
    PrivacyPolicy& start() {
        // Both callbacks are set before `init`, because with stored data the popups can end inside
        // `init` itself; set later, `closed` would miss that call.
        auto& p = PrivacyPolicy::INS();
        p.allFormsClosedFun = [this] { ++closed; };
        p.severStringLoaded = [this] { ++loaded; };
        p.init(rt::Runtime::get().stageShared(), 1280, 768);
        return p;
    }
    // A later run of the program on the same data folder.
    void restart() {
        // The data folder and the transport's routes stay, while the recorded calls and both
        // counters start again from zero. What the next `start()` knows therefore comes from the
        // folder, and a test that needs other answers has to call `clearRoutes()` itself.
        PrivacyPolicy::resetForTests();
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        transport->clearCalls();
        closed = loaded = 0;
    }
    // Read anew on each call, so the addresses built from it follow a change made by
    // `useServiceBase`.
    std::string base() const { return rt::buildSettings().consentUrl; }
    // The "&" directly after the "?" is part of the expected address. Tests compare the whole
    // string, and `callbacks()` uses it to tell the two kinds of request apart.
    std::string dataAddress() const { return base() + "consent.php?&application_id=air.com.talvorn.tardimo&os=LNX"; }
    // The match is exact because callbacks go to the same consent.php with another query; a looser
    // match could answer them with popup data.
    void routeData(Reply r) { transport->route("GET", dataAddress(), std::move(r), rt::TestTransport::Match::Exact); }
    // Calls to the consent route (the privacy text panel asks for its page besides).
    std::vector<rt::TestTransport::Call> consentCalls() const { return transport->callsTo(base() + "consent.php"); }
    // Calls to the consent server that are not the popup-data request.
    std::vector<rt::TestTransport::Call> callbacks() const {
        std::vector<rt::TestTransport::Call> out;
        for (auto& c : transport->callsTo(base() + "consent.php"))
            if (c.address != dataAddress()) out.push_back(c);
        return out;
    }
    // One step is one tick of the facade's time-out, which the tests place at the 151st.
    static void step(int n = 1) { rt::Runtime::get().stepFrames(n); }

    // Shared with the HTTP client, so the test can still add routes and read the recorded calls
    // while the client uses it.
    std::shared_ptr<rt::TestTransport> transport = std::make_shared<rt::TestTransport>();
    fs::path dir_;
    int closed = 0, loaded = 0;
};

// Without `init`, a written value is dropped rather than kept for later, a callback sends nothing
// even when called with false, and both buttons are null, so callers have to check them.
TEST_F(PrivacyFacade, IsSafeBeforeInit) {
    auto& p = PrivacyPolicy::INS();
    p.setGlobalValue("int_agree", rt::Value(1));
    EXPECT_TRUE(p.getGlobalValue("int_agree").isNone());
    p.makeCallbackToServer(false);
    step(2);
    EXPECT_TRUE(consentCalls().empty());
    EXPECT_EQ(nullptr, p.btnMainPrivacy());
    EXPECT_EQ(nullptr, p.btnMainConsent());
}

TEST_F(PrivacyFacade, AsksForThePopupDataAtTheAddressTheServerKnows) {
    rt::LogCapture log;
    start();
    // No frame has been stepped yet, so the request must have gone out during `init`.
    ASSERT_EQ(1u, consentCalls().size());
    EXPECT_EQ(dataAddress(), consentCalls()[0].address);
    EXPECT_TRUE(log.contains("url request : " + dataAddress()));
    EXPECT_TRUE(log.contains("[Platform]   APP, DESKTOP, LNX, APP_ID:air.com.talvorn.tardimo"));
}

TEST_F(PrivacyFacade, WithoutAnApplicationIdTheRequestCarriesNone) {
    rt::setAppInfo({"", "1.0.0"});
    start();
    ASSERT_EQ(1u, consentCalls().size());
    EXPECT_EQ(base() + "consent.php?&application_id=none&os=LNX", consentCalls()[0].address);
}

TEST_F(PrivacyFacade, TheBuiltInDataAppliesAtTheHundredAndFiftyFirstTickWithoutAnAnswer) {
    // The reply is held for good, so only the time-out can end the wait. After 150 ticks nothing
    // is applied; the 151st applies the built-in data, closes the forms and cancels the request.
    routeData(Reply::text(sampleFlow()).never());
    auto& p = start();
    step(150);
    EXPECT_FALSE(p.appliedData());
    EXPECT_EQ(0, closed);
    step(1);
    ASSERT_TRUE(p.appliedData());
    EXPECT_EQ(privacy::CtrlEU::BUILT_IN_DATA, *p.appliedData());
    EXPECT_EQ(1, closed);
    EXPECT_TRUE(consentCalls()[0].cancelled);
    // Another 300 ticks show that the time-out fires once and doesn't start over. `loaded` stays 0
    // because no answer arrived.
    step(300);
    EXPECT_EQ(1, closed);
    EXPECT_EQ(0, loaded);
}

TEST_F(PrivacyFacade, AnAnswerAtTheHundredthTickShowsTheServersPopupsOnce) {
    // The answer comes within the first 101 frames, ahead of the time-out at 151. The 200 frames
    // after that pass the 151st tick, which must neither replace the server's data nor close the
    // "age" popup that is waiting for the player.
    routeData(Reply::text(sampleFlow()).afterFrames(99));
    auto& p = start();
    step(101);
    EXPECT_EQ(1, loaded);
    EXPECT_EQ("age", p.engine()->currentPopup());
    step(200);
    EXPECT_EQ(1, loaded);
    EXPECT_EQ(0, closed);
    EXPECT_EQ(sampleFlow(), *p.appliedData());
}

TEST_F(PrivacyFacade, AnEmptyAnswerWaitsForTheTimeOut) {
    // An empty body counts as an answer, so `loaded` is 1, but it doesn't stop the time-out. At
    // tick 100 nothing has closed; the further 60 ticks reach 160, past the 151st, and the
    // built-in data applies.
    routeData(Reply::text(""));
    auto& p = start();
    step(100);
    EXPECT_EQ(1, loaded);
    EXPECT_EQ(0, closed);
    step(60);
    EXPECT_EQ(1, closed);
    EXPECT_EQ(privacy::CtrlEU::BUILT_IN_DATA, *p.appliedData());
}

TEST_F(PrivacyFacade, AFailedRequestAppliesTheBuiltInDataAndSendsTheAnswersUnchecked) {
    struct Case {
        const char* what;
        Reply reply;
    } cases[] = {
        {"refused", Reply::fail("connection refused")},
        {"500 with popup data", Reply::withStatus(500, sampleFlow())},
        {"404", Reply::withStatus(404, "not here")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // `restart()` keeps the routes, so the previous case's reply has to be cleared or it could
        // answer this one.
        transport->clearRoutes();
        routeData(c.reply.afterFrames(10));
        rt::LogCapture log;
        auto& p = start();
        step(11);
        EXPECT_TRUE(log.contains("\t!!!!\tERROR [PrivacyPolice] loadPopupData: "));
        EXPECT_EQ(1, closed);
        EXPECT_EQ(0, loaded);
        EXPECT_EQ("", p.engine()->currentPopup());
        EXPECT_EQ(privacy::CtrlEU::BUILT_IN_DATA, *p.appliedData());
        // `int_callback` was never set here, and a plain `makeCallbackToServer()` would then send
        // nothing. The failure road sends the answers all the same, and does so once.
        EXPECT_EQ(1u, callbacks().size());
        step(200);
        EXPECT_EQ(1, closed);
        restart();
    }
}

TEST_F(PrivacyFacade, DataThatShowsNoPopupGivesWayToTheBuiltInData) {
    // In order: no popup data at all, a start without a popup group, an empty group, and a jump to
    // a popup the group doesn't have. Each must close within three frames instead of leaving the
    // player to wait for the time-out.
    const char* cases[] = {
        "<html><body>Service unavailable</body></html>",
        "onStart:'int_iba=1;'",
        "onStart:'int_iba=1;' popup_group:{ }",
        "onStart:'goto=nowhere;' popup_group:{ age:{ } }",
    };
    for (const char* data : cases) {
        SCOPED_TRACE(data);
        transport->clearRoutes();
        routeData(Reply::text(data));
        rt::LogCapture log;
        auto& p = start();
        step(3);
        EXPECT_EQ(1, loaded);
        EXPECT_EQ(1, closed);
        EXPECT_TRUE(log.contains("shows no popup, built-in data applied"));
        EXPECT_EQ(privacy::CtrlEU::BUILT_IN_DATA, *p.appliedData());
        restart();
    }
}

TEST_F(PrivacyFacade, AfterAgreementTheStoredDataAppliesWithoutARequest) {
    // `int_agree=1` is what lets the next run skip the request, and `goto=game` ends the popups
    // without showing one. The "str_" in front of DE marks a text value and isn't part of it, so
    // the store gives back "DE".
    routeData(Reply::text("onStart:'int_agree=1; int_btn_consent=1; str_country=str_DE; goto=game;'"));
    start();
    step(3);
    ASSERT_EQ(1, closed);
    restart();
    rt::LogCapture log;
    auto& p = start();
    EXPECT_EQ(1, closed);  // the stored data's goto=game, inside init
    EXPECT_TRUE(consentCalls().empty());
    EXPECT_TRUE(log.contains("[ccccccccccccccccccccc LOADPOPUPSETTINGS]:"));
    EXPECT_EQ(1, p.btnMainConsent()->scaleX());
    EXPECT_EQ("DE", p.getGlobalValue("str_country").toString());
    // Passes the 151st tick, to show that the stored-data road doesn't ask the server later
    // either.
    step(200);
    EXPECT_TRUE(consentCalls().empty());
}

TEST_F(PrivacyFacade, TheCallbackCarriesTheStoreEncodedWhereItWouldChangeTheQuery) {
    struct Case {
        std::vector<std::pair<const char*, rt::Value>> store;
        std::string query;  // after "consent.php"
    } cases[] = {
        {{{"int_from_menu", rt::Value(1)}}, ""},
        {{{"int_agree", rt::Value(1)}, {"int_age", rt::Value::null()}, {"int_from_menu", rt::Value(0)}, {"str_os", rt::Value("AND")}},
         "?int_agree=1&int_age=null&str_os=AND"},
        {{{"str_name", rt::Value("Zo\xc3\xab & co=#")}, {"str_plus", rt::Value("a+b?c%")}},
         "?str_name=Zo%C3%AB%20%26%20co%3D%23&str_plus=a%2Bb%3Fc%25"},
    };
    auto& p = start();
    for (auto& c : cases) {
        // Clears what `init` or the previous case put in the store, since each value left there
        // would show up in the address. Only the address is built here; nothing is sent.
        p.engine()->dicVal.clear();
        for (auto& [name, value] : c.store) p.engine()->dicVal.setRaw(name, value);
        EXPECT_EQ(base() + "consent.php" + c.query, p.callbackAddress());
    }
}

TEST_F(PrivacyFacade, TheCallbackGoesOutOnceWhileIntCallbackIsOne) {
    // The popup-data request is kept pending because a failed one would send a callback of its own
    // and spoil the count. The few frames stepped here stay well below the time-out.
    routeData(Reply::text("").never());
    transport->route("GET", base() + "consent.php?int_callback", Reply::text("ok"));
    auto& p = start();
    p.makeCallbackToServer();
    EXPECT_TRUE(callbacks().empty());  // int_callback has no value
    p.setGlobalValue("int_callback", rt::Value(1));
    p.makeCallbackToServer();
    p.makeCallbackToServer();  // the first is still on its way
    step(2);
    EXPECT_EQ(1u, callbacks().size());
    // A successful callback sets `int_callback` to 0, which is why the call below sends nothing
    // more.
    EXPECT_EQ(0, p.getGlobalValue("int_callback").toInt32());
    p.makeCallbackToServer();
    step(2);
    EXPECT_EQ(1u, callbacks().size());
    // Saved: the next run knows the answers were sent.
    restart();
    auto& q = start();
    EXPECT_EQ(0, q.getGlobalValue("int_callback").toInt32());
}

TEST_F(PrivacyFacade, AFailedOrRefusedCallbackKeepsIntCallback) {
    // No connection, a 500 despite its "ok" body, and a 302 redirect all count as not delivered.
    // The value stays 1, so the answers can still be sent later.
    for (Reply r : {Reply::fail("unreachable"), Reply::withStatus(500, "ok"), Reply::withStatus(302, "")}) {
        transport->clearRoutes();
        routeData(Reply::text("").never());
        transport->route("GET", base() + "consent.php?int_callback", r);
        auto& p = start();
        p.setGlobalValue("int_callback", rt::Value(1));
        p.makeCallbackToServer();
        step(2);
        EXPECT_EQ(1u, callbacks().size());
        EXPECT_EQ(1, p.getGlobalValue("int_callback").toInt32());
        restart();
    }
}

TEST_F(PrivacyFacade, AnswersGivenSoFarAreSavedWhenTheAppGoesAwayOrCloses) {
    // Each event has to save by itself. The value is set while the popups are still open, and the
    // event is dispatched before `restart()` drops what is in memory.
    for (const char* type : {rt::Event::DEACTIVATE, rt::Event::EXITING}) {
        SCOPED_TRACE(type);
        routeData(Reply::text(sampleFlow()));
        auto& p = start();
        step(2);
        p.setGlobalValue("int_age", rt::Value(9));
        rt::Event e(type);
        rt::NativeApplication::instance().dispatchEvent(e);
        restart();
        auto& q = start();
        EXPECT_EQ(9, q.getGlobalValue("int_age").toInt32());
        restart();
        // Empties the folder so that the 9 saved by the first event can't make the second one
        // pass.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
}

TEST_F(PrivacyFacade, AValueWrittenAfterThePopupsEndedIsSavedAtOnce) {
    routeData(Reply::fail("refused"));
    auto& p = start();
    step(2);
    ASSERT_EQ(1, closed);
    p.setGlobalValue("int_iba", rt::Value(1));
    // No deactivate or exit event comes before this restart, so the value can only survive if
    // `setGlobalValue` wrote it at once.
    restart();
    EXPECT_EQ(1, start().getGlobalValue("int_iba").toInt32());
}

// ---------------------------------------------------------------- against the stand-in

// The services stand-in on a free loopback port, its request log in `log`.
class StandInProcess {
public:
    StandInProcess(const fs::path& data, const fs::path& log) {
        // The child's standard output goes into this pipe, because the port is known only after
        // the child has bound it and printed its address. If any step fails, `base` stays empty,
        // and callers must check that before using it.
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::vector<std::string> args{TARDIMO_SERVICES_BINARY, "--port", "0", "--data", data.string(), "--log", log.string()};
        // The pointers lead into the strings of `args`, so `args` must not change or go away
        // before the spawn. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // `pid_` is set to -1 on failure, so the destructor has no process to stop.
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        // The parent's copy of the write end is closed by now. Otherwise a child that dies early
        // would not end the stream, and the read would wait for the full poll time.
        std::string line;
        char c;
        // The limit of 10000 milliseconds holds for each byte, not for the whole line. A time-out,
        // the end of the stream or a newline ends the reading.
        pollfd pf{fds[0], POLLIN, 0};
        while (::poll(&pf, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(fds[0]);
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) == 0) base = line.substr(prefix.size());
    }
    ~StandInProcess() {
        // This check matters because `kill` with -1 would signal every process the user may
        // signal. After the SIGTERM the destructor waits for the child, so that its port and files
        // are free and no zombie is left.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status;
        ::waitpid(pid_, &status, 0);
    }
    std::string base;

private:
    pid_t pid_ = -1;
};

TEST_F(PrivacyFacade, AgainstTheStandInTheSamplePopupsShowAndTheCallbackIsLogged) {
    ::signal(SIGPIPE, SIG_IGN);
    fs::path data = dir_ / "services", logFile = dir_ / "requests.log";
    // The server works on a copy in the test's folder, so neither its data nor its log touches the
    // source assets.
    fs::copy(fs::path(TARDIMO_SOURCE_ASSETS) / "services", data, fs::copy_options::recursive);
    // SIGPIPE is ignored before the spawn, and a child inherits that. Output it writes after the
    // constructor has closed the pipe then gives an error instead of killing it by default.
    StandInProcess server(data, logFile);
    ASSERT_FALSE(server.base.empty());
    // With no transport set, requests go through the real client.
    rt::HttpClient::get().setTransport(nullptr);
    auto saved = rt::buildSettings();
    rt::useServiceBase(server.base);
    auto& p = start();
    // A real answer doesn't arrive at a fixed frame, so the loop steps until it is there; the
    // bound turns a missing answer into a failed check instead of a hang.
    for (int i = 0; i < 2000 && !loaded; ++i) step();
    EXPECT_EQ(1, loaded);
    EXPECT_EQ("age", p.engine()->currentPopup());
    EXPECT_EQ(0, closed);

    p.setGlobalValue("int_callback", rt::Value(1));
    p.setGlobalValue("str_note", rt::Value("a&b=c d"));
    p.makeCallbackToServer();
    for (int i = 0; i < 2000 && p.getGlobalValue("int_callback").toInt32() != 0; ++i) step();
    EXPECT_EQ(0, p.getGlobalValue("int_callback").toInt32());
    // Restored by hand, since this fixture's `TearDown` doesn't do it. An ASSERT between the
    // change and this line would return early and leave the server's address set for later tests.
    rt::setBuildSettings(saved);

    std::vector<nlohmann::json> lines;
    std::ifstream f(logFile);
    for (std::string line; std::getline(f, line);) {
        // With exceptions off, a broken line gives a discarded value, which is not an object. It
        // is still added to `lines`, so it upsets the count of two below rather than passing
        // unseen.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.value("event", "") == "consent-privacy-page") continue;  // the privacy text panel's
        lines.push_back(j);
    }
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("consent-popup-data", lines[0]["event"]);
    EXPECT_EQ("consent-callback", lines[1]["event"]);
    // The value went out percent-encoded and is logged decoded, so the "&" and "=" inside it did
    // not split the pair.
    EXPECT_EQ("a&b=c d", lines[1]["pairs"]["str_note"]);
    EXPECT_EQ("1", lines[1]["pairs"]["int_callback"]);
    EXPECT_FALSE(lines[1]["pairs"].contains("int_from_menu"));
}


// The facade with the real HTTP client against a stand-in whose /consent.php behaves as
// routes.json says; the stand-in stops with the fixture.
class PrivacyFacadeStandIn : public PrivacyFacade {
protected:
    void SetUp() override {
        // The base class makes `dir_`, from which the paths below are built, so it has to run
        // first.
        PrivacyFacade::SetUp();
        ::signal(SIGPIPE, SIG_IGN);
        saved_ = rt::buildSettings();
        savedWait_ = rt::HttpClient::get().headlessWaitMs;
        data_ = dir_ / "services";
        logFile_ = dir_ / "requests.log";
        fs::copy(fs::path(TARDIMO_SOURCE_ASSETS) / "services", data_, fs::copy_options::recursive);
        rt::HttpClient::get().setTransport(nullptr);
    }
    void TearDown() override {
        // The order matters: the client lets go of its requests, the server stops, the settings
        // return, and only then does the base class remove the folder the server was using.
        PrivacyPolicy::resetForTests();  // its requests end before the stand-in does
        rt::HttpClient::get().dropAll();
        server_.reset();
        rt::HttpClient::get().headlessWaitMs = savedWait_;
        rt::setBuildSettings(saved_);
        PrivacyFacade::TearDown();
    }
    // Starts the stand-in with `routes` as routes.json (none: the data folder's own routes).
    void serve(const char* routes) {
        if (routes) {
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the server starts and reads it.
            std::ofstream(data_ / "routes.json", std::ios::binary | std::ios::trunc) << routes;
        }
        server_ = std::make_unique<StandInProcess>(data_, logFile_);
        // In a helper an ASSERT leaves only the helper, so tests calling `serve` must check
        // `HasFatalFailure()` before going on.
        ASSERT_FALSE(server_->base.empty());
        rt::useServiceBase(server_->base);
    }
    // Popup-data requests in the stand-in's request log (a behaviour from routes.json leaves
    // the line without its route's event, so they are told by their query).
    std::size_t popupDataRequests() const {
        std::size_t n = 0;
        std::ifstream f(logFile_);
        for (std::string line; std::getline(f, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object() || j.value("path", "") != "/consent.php") continue;
            // Adds 1 when the query names an application id and 0 otherwise, which leaves
            // callbacks to the same path out of the count.
            n += j.value("query", "").find("application_id=") != std::string::npos;
        }
        return n;
    }
    // A loopback port nobody listens on (bound, then let go).
    static int freePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which `getsockname` then reads back. If either
        // call fails, the function returns 0.
        a.sin_port = 0;
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        return port;
    }

    fs::path data_, logFile_;
    std::unique_ptr<StandInProcess> server_;
    rt::BuildSettings saved_;
    int savedWait_ = 4;
};

TEST_F(PrivacyFacadeStandIn, AnswersThatShowNoPopupEndInTheBuiltInData) {
    struct Case {
        const char* what;
        const char* routes;  // nullptr: no stand-in, a refused connection
        const char* logLine;
        bool answered;  // severStringLoaded was called
        bool timedOut;  // the built-in data came with the time-out
    } cases[] = {
        {"empty", R"({"/consent.php": {"mode": "answer", "body": ""}})", "[PrivacyPolicy] loadDefaultGlobVar()", true, true},
        {"html", R"({"/consent.php": {"mode": "answer", "body": "<html><body>Service unavailable</body></html>", "content_type": "text/html"}})",
         "shows no popup, built-in data applied", true, false},
        {"500", R"({"/consent.php": {"mode": "fail", "status": 500}})", "\t!!!!\tERROR [PrivacyPolice] loadPopupData: ", false, false},
        {"refused", nullptr, "\t!!!!\tERROR [PrivacyPolice] loadPopupData: ", false, false},
        {"held", R"({"/consent.php": {"mode": "hold"}})", "[PrivacyPolicy] loadDefaultGlobVar()", false, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.routes) {
            serve(c.routes);
            if (HasFatalFailure()) return;
        } else {
            rt::useServiceBase("http://127.0.0.1:" + std::to_string(freePort()) + "/");
        }
        // An answer, whatever it is, arrives long before the time-out; a held request never does.
        rt::HttpClient::get().headlessWaitMs = c.answered || !c.timedOut ? 2000 : savedWait_;
        rt::LogCapture log;
        auto& p = start();
        if (c.timedOut) {
            // The same border as with the scripted transport: nothing has closed after 150 ticks,
            // and the next one applies the built-in data.
            step(150);
            EXPECT_EQ(0, closed);
            step(1);
        } else {
            // At most 150 ticks, one short of the time-out, so a close seen here comes from the
            // answer or the failure.
            for (int i = 0; i < 150 && !closed; ++i) step();
        }
        EXPECT_EQ(1, closed);
        EXPECT_EQ(c.answered ? 1 : 0, loaded);
        EXPECT_TRUE(log.contains(c.logLine));
        // Only the "500" and "refused" cases expect a line starting with a tab. The other three
        // must not log a load error, even though they end in the same built-in data.
        EXPECT_EQ(c.logLine[0] == '\t', log.contains("ERROR [PrivacyPolice] loadPopupData"));
        ASSERT_TRUE(p.appliedData());
        EXPECT_EQ(privacy::CtrlEU::BUILT_IN_DATA, *p.appliedData());
        EXPECT_EQ("", p.engine()->currentPopup());
        EXPECT_EQ(0, p.btnMainConsent()->scaleX());
        EXPECT_EQ(1, p.getGlobalValue("int_coppa").toInt32());
        EXPECT_EQ(1, p.getGlobalValue("int_fundingchoice").toInt32());
        EXPECT_EQ(1, p.getGlobalValue("int_skip_fundingchoice").toInt32());
        EXPECT_EQ(0, p.getGlobalValue("int_iba").toInt32());
        EXPECT_EQ(0, p.getGlobalValue("int_parental_check").toInt32());
        // The built-in data must not count as agreement; with a 1 here the next run would skip its
        // request.
        EXPECT_NE(1, p.getGlobalValue("int_agree").toInt32());
        rt::HttpClient::get().headlessWaitMs = savedWait_;
        step(200);
        EXPECT_EQ(1, closed);
        EXPECT_EQ("", p.engine()->currentPopup());
        // One request per run: neither a failure nor the time-out makes the facade ask again. The
        // refused case has no server and so no log to count.
        if (c.routes) EXPECT_EQ(1u, popupDataRequests());
        // Requests end before the server stops, and the log is deleted only after that, so the
        // next case counts from zero.
        PrivacyPolicy::resetForTests();
        rt::HttpClient::get().dropAll();
        server_.reset();
        restart();
        fs::remove(logFile_);
    }
}

TEST_F(PrivacyFacadeStandIn, AfterAgreementARestartSendsNoPopupDataRequest) {
    serve(R"({"/consent.php": {"mode": "answer", "body": "onStart:'int_agree=1; int_btn_consent=1; str_country=str_DE; goto=game;'"}})");
    ASSERT_FALSE(HasFatalFailure());
    rt::HttpClient::get().headlessWaitMs = 2000;
    start();
    // Stops short of the 151st tick, so the close must come from the server's answer and not from
    // the time-out.
    for (int i = 0; i < 150 && !closed; ++i) step();
    ASSERT_EQ(1, closed);
    ASSERT_EQ(1u, popupDataRequests());

    // The server keeps running across the restart, so a request from the second run would appear
    // in its log.
    restart();
    rt::LogCapture log;
    auto& p = start();
    EXPECT_EQ(1, closed);  // the stored data's goto=game, inside init
    EXPECT_TRUE(log.contains("[ccccccccccccccccccccc LOADPOPUPSETTINGS]:"));
    EXPECT_FALSE(log.contains("url request : "));
    EXPECT_EQ(1, p.getGlobalValue("int_agree").toInt32());
    EXPECT_EQ("DE", p.getGlobalValue("str_country").toString());
    EXPECT_EQ(1, p.btnMainConsent()->scaleX());
    rt::HttpClient::get().headlessWaitMs = savedWait_;
    step(200);
    EXPECT_EQ(1, closed);
    EXPECT_EQ(0, loaded);
    EXPECT_EQ(1u, popupDataRequests());  // still only the first run's
}

}  // namespace
