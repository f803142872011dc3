// The services stand-in tardimo-services, run as a child process on a free loopback port:
// files and their checks, route behaviours from the control route and from routes.json, the
// request log, ports, the game pointed at it with --services, and the routes of the consent
// server and the cross-promotion service over a copy of the project's data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "runtime/BuildSettings.h"
#include "runtime/ImageCodec.h"
#include "shell_run.h"
#include "temp_dir.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn() so that the child
// gets the same environment as the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Shared by readLine() and by the wait for the held request's log line.
constexpr int kStartBoundMs = 10000;  // a bound against a stuck child, not a speed goal

// One run of a program with its standard output on a pipe.
class Child {
public:
    // A failure is not reported here: pid_ and exitCode_ stay -1, so stop() and wait() answer -1,
    // and a StandIn built on it keeps port 0.
    explicit Child(const std::string& program, const std::vector<std::string>& args) {
        int fds[2];
        // Both ends close by themselves when a program is started, so no child inherits a stray
        // end. The copy that adddup2 puts on standard output does not carry the flag and stays
        // open.
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // argv holds bare pointers into these strings, so the vector must be complete before the
        // first data() is taken and must live until posix_spawn() returns.
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Takes the path as given, without a search through PATH, and answers an error number
        // instead of setting errno.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        // The parent's write end is closed right after this. While it stayed open, the pipe would
        // never report its end and readAll() would block for good.
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    // Ends the child also when a failed ASSERT leaves the test early. The pipe is closed after the
    // child is gone, so its last output does not hit a closed reader.
    ~Child() {
        stop();
        if (out_ >= 0) ::close(out_);
    }

    // The next line of its output (without "\n"), or what came before it ended.
    std::string readLine() {
        std::string line;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
        char c;
        // The wait is cut into slices of 100 ms so that the time limit is looked at again even if
        // the child stays silent.
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{out_, POLLIN, 0};
            // Covers the empty slice (0) and an interrupted call (-1); both just try again until
            // the limit.
            if (::poll(&p, 1, 100) <= 0) continue;
            // One byte at a time, so nothing behind the line break is taken from the pipe and a
            // later read starts exactly there. The end of the output or an error stops the line as
            // well.
            if (::read(out_, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }
    // Everything it writes until it closes its output.
    std::string readAll() {
        // Has no time limit, so it suits programs that end by themselves, such as the --help run.
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(out_, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
        return all;
    }

    // Sends SIGTERM (unless it ended already) and answers its exit code (-1: killed, not started).
    int stop() {
        // This check must come before kill(): with pid_ at -1 the signal would go to every process
        // the user may signal, not to one child.
        if (pid_ <= 0) return exitCode_;
        ::kill(pid_, SIGTERM);
        return wait();
    }
    // Waits without a limit and without a signal, for programs expected to end on their own.
    // Calling it again just repeats the stored code.
    int wait() {
        if (pid_ <= 0) return exitCode_;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once waited for, the process number may be given to another process, so it must not be
        // signalled again.
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }

private:
    // Above 0 just while a started child has not been waited for yet.
    pid_t pid_ = -1;
    int out_ = -1;
    int exitCode_ = -1;
};

// A running stand-in and its port.
struct StandIn {
    explicit StandIn(const std::vector<std::string>& args) : child(TARDIMO_SERVICES_BINARY, args) {
        firstLine = child.readLine();
        const std::string prefix = "listening on http://127.0.0.1:";
        if (firstLine.rfind(prefix, 0) == 0 && firstLine.back() == '/')
            port = std::stoi(firstLine.substr(prefix.size(), firstLine.size() - prefix.size() - 1));
    }
    // Each request gets a client and a connection of its own, so one that was dropped or timed out
    // does not disturb the next.
    httplib::Client client(int readTimeoutMs = 5000) const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(std::chrono::milliseconds(readTimeoutMs));
        c.set_url_encode(false);  // targets go out as written, "+" and all
        return c;
    }
    // The result is empty when no complete answer came, so callers test it before they look at
    // status or body.
    httplib::Result get(const std::string& path, int readTimeoutMs = 5000, const httplib::Headers& headers = {}) const {
        return client(readTimeoutMs).Get(path.c_str(), headers);
    }
    // Ends in a slash, so paths are appended without a leading one.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    // Sets a behaviour through the control route; answers its status.
    int control(const httplib::Params& fields) const {
        // The fields travel as a URL-encoded form; -1 stands for no answer, which no HTTP status
        // can be.
        auto r = client().Post("/_control/route", fields);
        return r ? r->status : -1;
    }

    Child child;
    std::string firstLine;
    int port = 0;
};

// Sets a behaviour through the control route and checks what a request for `target` then gets:
// `status` 0 is no answer at all; `body` nullptr is any body.
void expectBehaviour(const StandIn& s, const httplib::Params& fields, const std::string& target, int status,
                     const char* body, int atLeastMs, const std::string& what) {
    // An ASSERT in a helper leaves the helper alone; the calling test goes on with its next row.
    ASSERT_EQ(200, s.control(fields)) << what;
    auto start = std::chrono::steady_clock::now();
    // The one-second read limit is what ends a held request, so a delay tested through here has to
    // stay well below it.
    auto r = s.get(target, 1000);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Dropped, cut and held requests look alike from here: the client just has no result.
    if (status == 0) {
        EXPECT_FALSE(r) << what << " answered " << (r ? r->status : 0);
        return;
    }
    ASSERT_TRUE(r) << what;
    EXPECT_EQ(status, r->status) << what;
    if (body) {
        EXPECT_EQ(body, r->body) << what;
    }
    // There is a lower bound and no upper one, since a busy machine may answer later than the
    // delay asks for.
    EXPECT_GE(ms.count(), atLeastMs) << what;
}

void writeFile(const fs::path& p, const std::string& text) {
    // Lets callers name files in folders that do not exist yet, such as images/uploads.
    fs::create_directories(p.parent_path());
    // Written aside and renamed into place, as an editor would: a changed file is a new one.
    fs::path tmp = p.string() + ".new";
    // The stream is a temporary, so it is flushed and closed at the end of this statement. Kept in
    // a variable, it could still hold text back when the file is renamed.
    std::ofstream(tmp, std::ios::binary) << text;
    fs::rename(tmp, p);
}

// A log that does not exist yet gives an empty list, while a line that is not valid JSON throws
// and thereby fails the test.
std::vector<nlohmann::json> logLines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream f(file);
    for (std::string line; std::getline(f, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// Gives each test a folder of its own with a small data folder inside it, so there is something
// outside the served folder to ask for. Tests keep their StandIn as a local, so the child has
// ended before TearDown() removes the files.
class ServicesStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);  // writes to connections the stand-in dropped
        root = makeTempDir("tardimo-services-");
        data = root / "data";
        // Lies beside the data folder. Its text is the marker that no answer of the file test may
        // contain.
        writeFile(root / "secret.txt", "outside");
        writeFile(data / "hello.txt", "hello");
        writeFile(data / "list.json", "[1,2]");
        writeFile(data / "images" / "uploads" / "pic.png", "\x89PNG");
        writeFile(data / "routes.json", "{}");
        fs::create_symlink(root / "secret.txt", data / "out.txt");
        fs::create_symlink(data / "hello.txt", data / "in.txt");
        ::mkfifo((data / "pipe.txt").c_str(), 0600);
    }
    void TearDown() override { fs::remove_all(root); }

    // Port 0 lets the system choose a free one, so tests can run side by side. The log lies
    // outside the data folder and is not among the files served.
    std::vector<std::string> args() const {
        return {"--port", "0", "--data", data.string(), "--log", (root / "requests.log").string()};
    }

    fs::path root, data;
};

// The refused names try several ways out of the folder: dots in plain and in escaped form, a climb
// through a real subfolder, and a double slash, which would be an absolute path if joined to the
// folder as it stands. With %00 a C string would end at "hello.txt" while the name still ends in
// ".png".
TEST_F(ServicesStandIn, AnswersHealthAndItsFilesAndRefusesNamesOutsideItsFolder) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    struct Case {
        const char* path;
        int status;
        const char* body;  // nullptr: any
        const char* type;  // nullptr: any
    } cases[] = {
        {"/health", 200, "ok", "text/plain; charset=utf-8"},
        {"/hello.txt", 200, "hello", "text/plain; charset=utf-8"},
        {"/list.json", 200, "[1,2]", "application/json"},
        {"/images/uploads/pic.png", 200, "\x89PNG", "image/png"},
        {"/in.txt", 200, "hello", nullptr},  // a link that stays inside
        {"/out.txt", 403, nullptr, nullptr},  // a link that leads out
        {"/../secret.txt", 403, nullptr, nullptr},
        {"/%2e%2e/secret.txt", 403, nullptr, nullptr},
        {"/images/../../secret.txt", 403, nullptr, nullptr},
        {"//etc/passwd", 403, nullptr, nullptr},
        {"/hello.txt%00.png", 403, nullptr, nullptr},
        {"/images", 404, nullptr, nullptr},    // a folder
        {"/pipe.txt", 404, nullptr, nullptr},  // a FIFO: refused, not waited on
        {"/routes.json", 404, nullptr, nullptr},
        {"/missing.txt", 404, nullptr, nullptr},
        {"/", 404, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto r = s.get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(c.status, r->status) << c.path;
        if (c.body) {
            EXPECT_EQ(c.body, r->body) << c.path;
        }
        if (c.type) {
            EXPECT_EQ(c.type, r->get_header_value("Content-Type")) << c.path;
        }
        // Runs for refused names too, so an error page that quotes the file's content would be
        // caught.
        EXPECT_EQ(std::string::npos, r->body.find("outside")) << c.path;
    }
    EXPECT_EQ(0, s.child.stop());
}

TEST_F(ServicesStandIn, WithoutOptionsItServesTheProjectsDataOnAFreePort) {
    // Both forms run at the same time, without options and with port 0, so they cannot end up on
    // one port.
    StandIn a({}), b({"--port", "0"});
    ASSERT_GT(a.port, 0) << a.firstLine;
    ASSERT_GT(b.port, 0) << b.firstLine;
    EXPECT_NE(a.port, b.port);
    auto r = a.get("/ping.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ("pong\n", r->body);
    r = a.get("/images/uploads/icon_kitty_cafe.png");
    ASSERT_TRUE(r);
    EXPECT_EQ("image/png", r->get_header_value("Content-Type"));
    EXPECT_EQ(0, a.child.stop());

    // The port it was given, once free again.
    int freed = b.port;
    // The first owner has to be gone before the port can be asked for by number.
    EXPECT_EQ(0, b.child.stop());
    StandIn c({"--port", std::to_string(freed)});
    EXPECT_EQ(freed, c.port) << c.firstLine;
}

TEST_F(ServicesStandIn, EachBehaviourOfTheControlRoute) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    struct Case {
        httplib::Params fields;
        int status;        // 0: no answer at all
        const char* body;  // nullptr: any
        // The default lets rows without a delay leave the field out.
        int atLeastMs = 0;
    } cases[] = {
        {{{"path", "/hello.txt"}, {"mode", "answer"}}, 200, "hello"},
        {{{"path", "/hello.txt"}, {"mode", "answer"}, {"body", "{\"a\":1}"}, {"content_type", "application/json"}},
         200, "{\"a\":1}"},
        {{{"path", "/hello.txt"}, {"mode", "delay"}, {"delay_ms", "300"}}, 200, "hello", 300},
        {{{"path", "/hello.txt"}, {"mode", "fail"}, {"status", "503"}}, 503, nullptr},
        {{{"path", "/hello.txt"}, {"mode", "fail"}, {"delay_ms", "200"}}, 500, nullptr, 200},
        {{{"path", "/hello.txt"}, {"mode", "drop"}}, 0, nullptr},
        {{{"path", "/hello.txt"}, {"mode", "cut"}}, 0, nullptr},
        {{{"path", "/hello.txt"}, {"mode", "hold"}}, 0, nullptr},  // the client gives up
    };
    for (const auto& c : cases)
        expectBehaviour(s, c.fields, "/hello.txt", c.status, c.body, c.atLeastMs, c.fields.find("mode")->second);
    // "*" covers the paths without a behaviour of their own; a reset forgets them all.
    ASSERT_EQ(200, s.control({{"path", "/hello.txt"}, {"mode", "answer"}}));
    ASSERT_EQ(200, s.control({{"path", "*"}, {"mode", "fail"}, {"status", "502"}}));
    // Its own "answer" wins over the 502 of "*", although "*" was set later.
    auto r = s.get("/hello.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(200, r->status);
    r = s.get("/list.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(502, r->status);
    // Sent while "*" still fails with 502, so the control routes must not fall under "*"
    // themselves. The two requests after it show that the reset took effect.
    ASSERT_TRUE(s.client().Get("/_control/reset"));
    for (const char* path : {"/hello.txt", "/list.json"}) {
        r = s.get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(200, r->status) << path;
    }
    EXPECT_EQ(0, s.child.stop());
}

TEST_F(ServicesStandIn, AHeldRequestEndsWithoutAnAnswerWhenTheStandInStops) {
    auto s = std::make_unique<StandIn>(args());
    ASSERT_GT(s->port, 0) << s->firstLine;
    ASSERT_EQ(200, s->control({{"path", "/hello.txt"}, {"mode", "hold"}}));
    // The request blocks, so it runs on a thread of its own. The lambda copies the port and does
    // not touch the StandIn. Its 30 seconds are far longer than the test should need, so the end
    // comes from the stop and not from this client's patience.
    auto held = std::async(std::launch::async, [port = s->port] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(std::chrono::seconds(30));
        return static_cast<bool>(c.Get("/hello.txt"));
    });
    // The log shows the request before the stand-in stops.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < until) {
        for (const auto& line : logLines(root / "requests.log")) seen |= line["mode"] == "hold";
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(0, s->child.stop());
    EXPECT_FALSE(held.get());
}

TEST_F(ServicesStandIn, RoutesJsonIsReadWhenItChangesAndIgnoredWhenMalformed) {
    // Written before the start, so the first step shows that the file is read without a later
    // change.
    writeFile(data / "routes.json", R"({"/hello.txt": {"mode": "fail", "status": 404}})");
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    struct Step {
        const char* routes;  // nullptr: leave it
        const char* path;
        int status;
    } steps[] = {
        {nullptr, "/hello.txt", 404},
        {R"({"*": {"mode": "fail", "status": 502}})", "/hello.txt", 502},
        {nullptr, "/health", 502},
        {"{not json", "/hello.txt", 200},
        {R"({"/hello.txt": {"mode": "dance"}})", "/hello.txt", 200},
        {R"({"/hello.txt": {"mode": "fail", "status": 99}})", "/hello.txt", 200},
        {R"({"/hello.txt": {"mode": "delay", "delay_ms": 10}})", "/hello.txt", 200},
        {R"({"/hello.txt": {"mode": "fail", "status": 410}})", "/hello.txt", 410},
    };
    for (const auto& step : steps) {
        // A file that is not JSON, names an unknown mode or has status 99 counts as having no
        // behaviours. The answer is then 200 and not the 502 of the last good file.
        if (step.routes) writeFile(data / "routes.json", step.routes);
        auto r = s.get(step.path);
        ASSERT_TRUE(r) << step.path << " after " << (step.routes ? step.routes : "");
        EXPECT_EQ(step.status, r->status) << step.path << " after " << (step.routes ? step.routes : "");
    }
    // The control route comes before the file.
    ASSERT_EQ(200, s.control({{"path", "/hello.txt"}, {"mode", "answer"}}));
    // routes.json still asks for 410 at this point, so a 200 can come just from the control route.
    auto r = s.get("/hello.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(200, r->status);
}

TEST_F(ServicesStandIn, TheControlRouteRefusesBadBehaviours) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    // In order: an unknown mode, a status that is no number, one out of range, a delay without its
    // length, a negative one, a path without its slash, a control route as target, and no path at
    // all.
    const httplib::Params bad[] = {
        {{"path", "/hello.txt"}, {"mode", "dance"}},
        {{"path", "/hello.txt"}, {"mode", "fail"}, {"status", "abc"}},
        {{"path", "/hello.txt"}, {"mode", "fail"}, {"status", "1000"}},
        {{"path", "/hello.txt"}, {"mode", "delay"}},
        {{"path", "/hello.txt"}, {"mode", "delay"}, {"delay_ms", "-5"}},
        {{"path", "hello.txt"}, {"mode", "drop"}},
        {{"path", "/_control/reset"}, {"mode", "drop"}},
        {{"mode", "drop"}},
    };
    for (const auto& fields : bad) EXPECT_EQ(400, s.control(fields));
    // A refused behaviour must leave nothing behind, even though most of the rows name this path.
    auto r = s.get("/hello.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(200, r->status);
    r = s.get("/_control/nothing");
    ASSERT_TRUE(r);
    EXPECT_EQ(404, r->status);
}

TEST_F(ServicesStandIn, LogsOneJsonLinePerRequestWithQueryAndFormFields) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    ASSERT_TRUE(s.get("/hello.txt?&application_id=air.com.x&os=AND"));
    ASSERT_TRUE(s.client().Post("/consent.php", httplib::Params{{"name", "Zo\xc3\xab & co"}, {"age", "7"}}));
    ASSERT_EQ(200, s.control({{"path", "/list.json"}, {"mode", "drop"}}));
    EXPECT_FALSE(s.get("/list.json"));
    // JSON text has to be UTF-8, so the byte cannot be logged as it came; logLines() would throw
    // on that line.
    ASSERT_TRUE(s.get("/bad\xff"));  // not UTF-8: still one line

    auto lines = logLines(root / "requests.log");
    // The call of the control route is logged like the others and takes the third place, which is
    // why the dropped request is found at index 3.
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("GET", lines[0]["method"]);
    EXPECT_EQ("/hello.txt", lines[0]["path"]);
    // The query is kept raw, with its leading "&", while the form fields below are decoded.
    EXPECT_EQ("&application_id=air.com.x&os=AND", lines[0]["query"]);
    EXPECT_EQ(200, lines[0]["status"]);
    EXPECT_EQ("POST", lines[1]["method"]);
    EXPECT_EQ("/consent.php", lines[1]["path"]);
    EXPECT_EQ((nlohmann::json{{"name", "Zo\xc3\xab & co"}, {"age", "7"}}), lines[1]["form"]);
    EXPECT_EQ(405, lines[1]["status"]);
    EXPECT_EQ("/_control/route", lines[2]["path"]);
    EXPECT_EQ("/list.json", lines[3]["path"]);
    EXPECT_EQ("drop", lines[3]["mode"]);
    // No status was sent for a dropped request, so the field is null rather than a number.
    EXPECT_TRUE(lines[3]["status"].is_null());
    EXPECT_EQ(404, lines[4]["status"]);
}

TEST_F(ServicesStandIn, HelpAndBadOptions) {
    Child help(TARDIMO_SERVICES_BINARY, {"--help"});
    // Read before waiting: a child whose text fills the pipe would block in its write and never
    // end if the test waited first.
    std::string text = help.readAll();
    EXPECT_EQ(0, help.wait());
    for (const char* word : {"--port", "--data", "--log", "/health", "routes.json", "/_control/route", "hold", "drop"})
        EXPECT_NE(std::string::npos, text.find(word)) << word;
    // "--port --log x" checks that an option name is not taken for the missing number.
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"}, {"--port"}, {"--port", "--log", "x"}, {"--bogus"}, {"--data", (root / "none").string()}};
    for (const auto& args : bad) {
        Child c(TARDIMO_SERVICES_BINARY, args);
        // No signal is sent, so the child must end by itself. One that accepted the options and
        // began to serve would keep the test waiting.
        EXPECT_EQ(2, c.wait()) << args[0];
    }
}

TEST_F(ServicesStandIn, TheGameTakesItsAddressAndRefusesPlainHttpElsewhere) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    std::string base = "http://127.0.0.1:" + std::to_string(s.port) + "/";
    // Keeps the game's files in the test's folder and lets it run without sound hardware or a
    // display.
    std::string env = "XDG_DATA_HOME='" + (root / "game").string() + "' SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= ";
    auto run = [&](const std::string& args) {
        // The paths are quoted for the shell, and standard error is joined to standard output so
        // that refusals can be searched in one text.
        std::string cmd = "cd '" + root.string() + "' && " + env + "'" + TARDIMO_BINARY + "' " + args + " 2>&1";
        return runShell(cmd);
    };
    // `base` is plain HTTP and is accepted for its loopback host; the addresses below differ in
    // host or scheme, or are no address.
    auto [code, out] = run("--services " + base + " --run 'wait 1; quit'");
    EXPECT_EQ(0, code) << out;
    EXPECT_NE(std::string::npos, out.find("services: " + base)) << out;
    for (const char* url : {"http://example.com/", "ftp://127.0.0.1/", "not-an-address"}) {
        auto [badCode, badOut] = run(std::string("--services ") + url + " --run 'quit'");
        EXPECT_EQ(2, badCode) << url;
        // The refusal must name the option, so that the user sees which argument was wrong.
        EXPECT_NE(std::string::npos, badOut.find("--services")) << badOut;
    }
}

// --- The service routes, over a copy of the project's data folder ----------------------------

using nlohmann::json;

const std::string kKey = rt::builtInSettings().gameKey;

// A file that cannot be opened gives an empty text and no error.
std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Works on a copy because some tests rewrite config.json and routes.json; the project's own files
// stay as they are.
class ServiceRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);
        root = makeTempDir("tardimo-service-routes-");
        data = root / "data";
        fs::copy(fs::path(TARDIMO_SOURCE_ASSETS) / "services", data, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(root); }

    std::vector<std::string> args(std::vector<std::string> more = {}) const {
        std::vector<std::string> a{"--data", data.string(), "--log", (root / "requests.log").string()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    std::vector<json> log() const { return logLines(root / "requests.log"); }

    // The JSON answer of a route of the cross-promotion service (null when it is not JSON).
    static json route(const StandIn& s, const std::string& query, int* status = nullptr,
                      const httplib::Headers& headers = {}) {
        // The query is appended as it stands, so callers escape it themselves.
        auto r = s.get("/index.php?r=" + query, 5000, headers);
        if (status) *status = r ? r->status : -1;
        if (!r) return nullptr;
        EXPECT_EQ("application/json", r->get_header_value("Content-Type")) << query;
        // With exceptions turned off, a body that is not JSON gives a discarded value, for which
        // is_object() is false.
        return json::parse(r->body, nullptr, false);
    }
    static std::string auth(const std::string& key, const std::string& more = "") {
        // `more` is put in the middle of the query, so it has to begin with "&", as in "&udid=A".
        return "getAuth/index&key=" + key + "&install=true" + more + "&instantiate=true&installed_games=null&age=";
    }

    fs::path root, data;
};

// The parameters decide what consent.php answers: application_id and os alone ask for the popup
// data, a request with further pairs is a callback, and so is one without any parameters.
TEST_F(ServiceRoutes, TheConsentServerAnswersPopupDataPagesAndLogsCallbacksDecoded) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    const std::string popupData = readFile(data / "consent" / "popup-data.txt");
    ASSERT_FALSE(popupData.empty());
    struct Case {
        const char* target;
        std::string body;  // empty: not compared
        const char* type;
        const char* event;
    } cases[] = {
        {"/consent.php?&application_id=air.com.talvorn.tardimo&os=AND", popupData, "text/plain; charset=utf-8",
         "consent-popup-data"},
        {"/consent.php?&application_id=none&os=LNX", popupData, "text/plain; charset=utf-8", "consent-popup-data"},
        {"/consent.php?int_agree=1&str_name=Zo%C3%AB%20%26%20co%3D%23&int_age=null&str_plus=a%2Bb+c", "ok",
         "text/plain; charset=utf-8", "consent-callback"},
        {"/consent.php?&application_id=x&os=AND&int_agree=1", "ok", "text/plain; charset=utf-8", "consent-callback"},
        {"/consent.php", "ok", "text/plain; charset=utf-8", "consent-callback"},
        {"/privacy.mobile.html?application_id=x&os=AND", "", "text/html; charset=utf-8", "consent-privacy-page"},
        {"/cookie.privacy.php", "", "application/json", "consent-cookie-bar"},
    };
    for (const auto& c : cases) {
        auto r = s.get(c.target);
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(200, r->status) << c.target;
        EXPECT_EQ(c.type, r->get_header_value("Content-Type")) << c.target;
        if (!c.body.empty()) {
            EXPECT_EQ(c.body, r->body) << c.target;
        }
    }
    auto lines = log();
    // The counts match just because the log was read before the further requests below. Row i of
    // the table is line i of the log, so inserting a row shifts the indexes 2 and 4 used here.
    ASSERT_EQ(std::size(cases), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(cases[i].event, lines[i]["event"]) << cases[i].target;
    // "%2B" is a plus sign and a bare "+" is a blank, so "a%2Bb+c" must become "a+b c". Escaped
    // "&" and "=" belong to the value and must not split the pair.
    EXPECT_EQ((json{{"int_agree", "1"}, {"str_name", "Zo\xc3\xab & co=#"}, {"int_age", "null"}, {"str_plus", "a+b c"}}),
              lines[2]["pairs"]);
    EXPECT_EQ("int_agree=1&str_name=Zo%C3%AB%20%26%20co%3D%23&int_age=null&str_plus=a%2Bb+c", lines[2]["query"]);
    EXPECT_EQ(json::object(), lines[4]["pairs"]);

    // The privacy text is long enough for the panel to show it, with links, in a body.
    auto page = s.get("/privacy.mobile.html")->body;
    // The page must be the real text and not a short placeholder.
    EXPECT_GT(page.size(), 3000u);
    for (const char* part : {"<body>", "</body>", "<h1>", "<ul>", "<a href=\"https://", "<a href=\"mailto:", "Talvorn"})
        EXPECT_NE(std::string::npos, page.find(part)) << part;
    // The cookie bar's answer names the stand-in's own privacy page.
    auto bar = json::parse(s.get("/cookie.privacy.php")->body);
    EXPECT_EQ(true, bar["ans"]);
    for (const char* field : {"text_msg", "learn_more_msg", "okay_button_msg"}) {
        ASSERT_TRUE(bar[field].is_string()) << field;
        EXPECT_FALSE(bar[field].get<std::string>().empty()) << field;
    }
    // The port changes with each start, so this link cannot be a fixed text in a file.
    EXPECT_EQ(s.base() + "privacy.mobile.html", bar["learn_more_link"]);
}

TEST_F(ServiceRoutes, TheAuthorisationAnswerCarriesEveryListWithPicturesTheStandInServes) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    json a = route(s, auth(kKey, "&udid=02%3A1A%3A2B"));
    ASSERT_TRUE(a.is_object()) << a;
    EXPECT_EQ(true, a["success"]);
    EXPECT_TRUE(a["master_id"].is_number_integer());
    EXPECT_TRUE(a["banner_version"].is_number_integer());
    EXPECT_TRUE(a["banner_align"].is_number_integer());

    // The checks below collect addresses here as they walk the lists, and one loop at the end
    // fetches and decodes them.
    std::vector<std::pair<std::string, std::pair<int, int>>> pictures;  // address, expected size (0: any)
    const std::string uploads = s.base() + "images/uploads/";
    // image_h, image_v and the banners' icon are bare file names and get the folder put in front;
    // icon_url and the creatives already hold whole addresses.
    pictures.push_back({uploads + a["image_h"].get<std::string>(), {780, 300}});
    pictures.push_back({uploads + a["image_v"].get<std::string>(), {300, 780}});

    const json& banners = a["banners"];
    ASSERT_EQ(3, banners["total"]);
    ASSERT_EQ(3u, banners["games"].size());
    for (const auto& g : banners["games"]) {
        EXPECT_TRUE(g["game_id"].is_number_integer() && g["campaign_id"].is_number_integer()) << g;
        EXPECT_FALSE(g["name"].get<std::string>().empty());
        EXPECT_EQ(0u, g["market_url"].get<std::string>().rfind("market://details?id=com.talvorn.", 0)) << g;
        pictures.push_back({uploads + g["icon"].get<std::string>(), {256, 256}});
    }
    const json& more = a["moreapps"];
    ASSERT_EQ(12, more["total"]);
    ASSERT_EQ(12u, more["games"].size());
    std::set<std::string> titles;
    for (const auto& g : more["games"]) {
        EXPECT_TRUE(g["campaign_id"].is_number_integer() && g["id_game"].is_number_integer()) << g;
        EXPECT_TRUE(g["priority"].is_number_integer() && g["featured"].is_number_integer()) << g;
        std::string date = g["icon_last_update"];
        // The date arrives as a text of digits, not as a JSON number.
        EXPECT_TRUE(!date.empty() && date.find_first_not_of("0123456789") == std::string::npos) << g;
        titles.insert(g["title"].get<std::string>());
        pictures.push_back({g["icon_url"].get<std::string>(), {256, 256}});
    }
    // A set drops duplicates, so twelve entries mean that no title is listed twice.
    EXPECT_EQ(12u, titles.size());
    const json& inter = a["interstitials"];
    ASSERT_FALSE(inter["games"].empty());
    for (const auto& g : inter["games"]) {
        EXPECT_TRUE(g["interstitial_creative_id"].is_number_integer()) << g;
        std::set<int> ratios;
        for (const auto& c : g["creative_set"]) {
            int ratio = c["ratio"];
            // The expected width uses whole-number division: ratio 100 gives 576, and 133 gives
            // 766 from 766.08. For 177 the result 1019.52 is cut to 1019, and the added one brings
            // it to 1020, the nearest whole number.
            ratios.insert(ratio);
            // The creatives are drawn at the ratio's shape: width / height = 4 / 3 x ratio / 100.
            pictures.push_back({c["creative_url"].get<std::string>(), {432 * 4 * ratio / 300 + (ratio == 177), 432}});
        }
        // Compared as a set, so each of the three shapes must be there and no other may be.
        EXPECT_EQ((std::set<int>{100, 133, 177}), ratios);
    }
    const json& frame = inter["frame_template"];
    for (const char* field : {"fill_width", "fill_height", "btn_close_x", "btn_close_y", "bg_color", "bg_alpha"})
        EXPECT_TRUE(frame[field].is_number()) << field;
    for (const char* field : {"pic_frame", "pic_btn_close"})
        for (const auto& p : frame[field]) pictures.push_back({p.get<std::string>(), {0, 0}});
    for (const auto& e : frame["additional_elements"]) pictures.push_back({e["bmd"].get<std::string>(), {0, 0}});

    for (const auto& [address, size] : pictures) {
        ASSERT_EQ(0u, address.rfind(uploads, 0)) << address;
        auto r = s.get(address.substr(s.base().size() - 1));
        ASSERT_TRUE(r) << address;
        ASSERT_EQ(200, r->status) << address;
        EXPECT_EQ("image/png", r->get_header_value("Content-Type")) << address;
        // The span points into r->body without copying, so the answer has to stay alive while the
        // picture is decoded.
        auto image = rt::decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(r->body.data()), r->body.size()));
        ASSERT_TRUE(image && image->valid()) << address;
        // Pictures listed with size 0 just have to decode.
        if (size.first) {
            EXPECT_EQ(size.first, image->width) << address;
            EXPECT_EQ(size.second, image->height) << address;
        }
    }
}

TEST_F(ServiceRoutes, ListsLeaveOutInstalledGamesAndTurnRoundTheCatalogue) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    // Expected keys and ids come from the catalogue in use, so they follow changes to its content
    // as long as it keeps twelve games.
    auto catalogue = json::parse(readFile(data / "talvorn" / "catalogue.json"))["games"];
    ASSERT_EQ(12u, catalogue.size());
    std::string installed = catalogue[0]["key"].get<std::string>() + "," + catalogue[1]["key"].get<std::string>();
    std::set<int> installedIds{catalogue[0]["id_game"].get<int>(), catalogue[1]["id_game"].get<int>()};

    // Two of the twelve games are reported as installed, which leaves ten.
    json more = route(s, "campaign/viewMoreapps&key=" + kKey + "&installed_games=" + installed + "&age=");
    ASSERT_EQ(10, more["total"]) << more;
    for (const auto& g : more["games"]) EXPECT_FALSE(installedIds.count(g["id_game"].get<int>())) << g;
    // Both spellings mean that nothing is installed.
    for (const char* list : {"null", ""}) {
        more = route(s, std::string("campaign/viewMoreapps&key=") + kKey + "&installed_games=" + list + "&age=PG");
        EXPECT_EQ(12, more["total"]) << list;
    }

    // Banner sets of three go round the games not installed: four sets show ten games, none twice
    // before the list comes round.
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        json set = route(s, "campaign/view&key=" + kKey + "&installed_games=" + installed + "&age=");
        ASSERT_EQ(3, set["total"]) << set;
        for (const auto& g : set["games"]) shown.push_back(g["game_id"]);
    }
    // Four sets of three make twelve entries for ten games, so the last two must repeat and are
    // left out of the check for duplicates.
    std::set<int> firstTen(shown.begin(), shown.begin() + 10);
    EXPECT_EQ(10u, firstTen.size());
    for (int id : shown) EXPECT_FALSE(installedIds.count(id)) << id;

    // The same device keeps its master id; another device gets another.
    int a1 = route(s, auth(kKey, "&udid=A"))["master_id"], a2 = route(s, auth(kKey, "&udid=A"))["master_id"];
    // A request without a udid gets an id as well, and it must not be that of device B.
    int b = route(s, auth(kKey, "&udid=B"))["master_id"], none = route(s, auth(kKey))["master_id"];
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b);
    EXPECT_NE(b, none);

    // Each interstitial impression answer brings the next advert first.
    json first = route(s, auth(kKey))["interstitials"]["games"][0];
    // The ids are taken from the advert just received; dump() writes the numbers as they stand in
    // the JSON.
    const std::string impression = "sendData/interstitialImpression&id_campaign=" + first["campaign_id"].dump() +
                                   "&master_id=1&interstitial_creative_id=" + first["interstitial_creative_id"].dump() +
                                   "&game_id=" + first["game_id"].dump() + "&key=" + kKey + "&age=&installed_games=null";
    json next = route(s, impression);
    EXPECT_EQ("ok", next["result"]);
    ASSERT_FALSE(next["interstitials"]["games"].empty()) << next;
    // Comparing campaigns shows that the list was turned and not just sent again.
    EXPECT_NE(first["campaign_id"], next["interstitials"]["games"][0]["campaign_id"]);

    // Store pages of the App Store for an iPhone.
    json ios = route(s, auth(kKey), nullptr, {{"User-Agent", "tardimo (iPhone; iOS 17)"}});
    // The User-Agent alone makes the difference; the same request without it gets the list for
    // Android.
    EXPECT_EQ(0u, ios["moreapps"]["games"][0]["market_url"].get<std::string>().rfind("https://apps.apple.com/app/id", 0));

    // A removed package names its game's key.
    json removed = route(s, "sendData/packageRemove&package_id=" + catalogue[3]["android_package"].get<std::string>());
    EXPECT_EQ(json::array({catalogue[3]["key"]}), removed["keys"]);
    // A package the catalogue does not know gives an empty list and no error.
    EXPECT_EQ(json::array(), route(s, "sendData/packageRemove&package_id=com.other.game")["keys"]);
}

TEST_F(ServiceRoutes, AnUnknownGameKeyIsRefusedOnEveryRouteThatCarriesOne) {
    const std::string other = "0123456789abcdef0123456789abcdef";
    // Five queries that carry the key, used first with the refused and then with the accepted one.
    auto keyed = [](const std::string& key) {
        return std::vector<std::string>{
            auth(key),
            "campaign/viewMoreapps&key=" + key + "&installed_games=null&age=",
            "campaign/view&key=" + key + "&installed_games=null&age=",
            "sendData/interstitialClick&id_campaign=63&master_id=1&interstitial_creative_id=9001&game_id=101&key=" + key,
            "sendData/interstitialImpression&id_campaign=63&master_id=1&interstitial_creative_id=9001&game_id=101&key=" +
                key + "&age=&installed_games=null",
        };
    };
    // A key given by option or by config.json takes the place of the built-in one: in both rows
    // kKey itself is refused.
    struct Setup {
        const char* what;
        std::vector<std::string> options;
        const char* config;  // config.json's game_keys, nullptr: as shipped (none)
        std::string accepted, refused;
    } setups[] = {
        {"the build's key", {}, nullptr, kKey, other},
        {"--game-key", {"--game-key", other}, nullptr, other, kKey},
        {"no key at all", {}, nullptr, kKey, ""},
        {"config.json", {}, "[\"0123456789abcdef0123456789abcdef\"]", other, kKey},  // last: it stays
    };
    for (const auto& setup : setups) {
        // The changed file stays for any later row, so a row that needs the shipped configuration
        // has to stand before this one.
        if (setup.config) {
            json config = json::parse(readFile(data / "talvorn" / "config.json"));
            config["game_keys"] = json::parse(setup.config);
            writeFile(data / "talvorn" / "config.json", config.dump());
        }
        StandIn s(args(setup.options));
        ASSERT_GT(s.port, 0) << s.firstLine;
        for (const auto& q : keyed(setup.refused)) {
            int status = 0;
            json answer = route(s, q, &status);
            // The refusal is in the body, with success false and master_id 0, while the HTTP
            // status stays 200. A client that looks at the status alone would miss it.
            EXPECT_EQ(200, status) << setup.what << ": " << q;
            EXPECT_EQ(false, answer["success"]) << setup.what << ": " << q;
            EXPECT_EQ(0, answer["master_id"]) << setup.what << ": " << q;
            EXPECT_FALSE(answer.contains("games") || answer.contains("moreapps")) << setup.what << ": " << q;
        }
        for (const auto& q : keyed(setup.accepted)) {
            json answer = route(s, q);
            // Some answers have no success field; a missing one counts as accepted.
            EXPECT_NE(false, answer.value("success", true)) << setup.what << ": " << q;
        }
        auto lines = log();
        ASSERT_GE(lines.size(), 5u);
        // The refused queries are sent first, so the log has to open with a refusal.
        EXPECT_EQ("talvorn-refused", lines[0]["event"]) << setup.what;
        EXPECT_EQ(0, s.child.stop());
    }
}

// Bad requests are logged under the same event as good ones of their route, so the table checks
// status and event separately. The lists hold pairs of numbers joined by "_" and parted by commas:
// "41_101,41_102" passes, "41-101" gets 400, and an empty list is accepted.
TEST_F(ServiceRoutes, ReportsAreLoggedWithTheirPairsAndMalformedOnesAreTurnedAway) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    struct Case {
        std::string query;
        int status;
        const char* event;
    } cases[] = {
        {"sendData/moreappsClick&id_campaign=41&game_id=103&master_id=1001&device_id=02%3A1A", 200, "talvorn-moreapps-click"},
        {"sendData/moreappsImpression&id_campaigns=41_101,41_102&master_id=1001", 200, "talvorn-moreapps-impression"},
        {"sendData/moreappsImpression&id_campaigns=&master_id=0", 200, "talvorn-moreapps-impression"},
        {"sendData/interstitialClick&id_campaign=63&master_id=0&interstitial_creative_id=9001&game_id=101&key=" + kKey,
         200, "talvorn-interstitial-click"},
        {"sendData/impression&id_campaigns=52_101,52_103,52_105&master_id=1001", 200, "talvorn-banner-impression"},
        {"sendData/impression&id_campaign=52&master_id=1001&game_id=101", 200, "talvorn-banner-impression"},
        {"sendData/moreappsClick&id_campaign=41&master_id=1001", 400, "talvorn-moreapps-click"},
        {"sendData/moreappsClick&id_campaign=4x&game_id=103&master_id=1001", 400, "talvorn-moreapps-click"},
        {"sendData/moreappsImpression&id_campaigns=41-101&master_id=1001", 400, "talvorn-moreapps-impression"},
        {"sendData/impression&master_id=1001", 400, "talvorn-banner-impression"},
        {"campaign/view&key=" + kKey + "&age=", 400, "talvorn-banners"},
        {"sendData/packageRemove&package_id=../../etc", 400, "talvorn-package-removed"},
        {"sendData/click&", 405, "talvorn-banner-click"},  // the banner click is a POST
        {"sendData/nothing", 404, "talvorn-unknown-route"},
    };
    for (const auto& c : cases) {
        int status = 0;
        json answer = route(s, c.query, &status);
        EXPECT_EQ(c.status, status) << c.query;
        if (c.status == 200) {
            EXPECT_EQ("ok", answer["result"]) << c.query;
        }
    }
    // The route stands in the query and the pairs in the body, so the log shows them apart, under
    // "query" and "form".
    auto r = s.client().Post("/index.php?r=sendData/click&", "id_game=105&device_id=02%3A1A&creative_id=52&master_id=1001",
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(200, r->status);
    EXPECT_EQ(404, s.get("/index.php")->status);  // no route at all

    auto lines = log();
    // The two extra lines are the posted click and the request without a route, in that order, so
    // the click sits right behind the table's lines.
    ASSERT_EQ(std::size(cases) + 2, lines.size());
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].event, lines[i]["event"]) << cases[i].query;
    // The route name itself counts as one of the pairs, and "%3A" arrives decoded as a colon.
    EXPECT_EQ((json{{"r", "sendData/moreappsClick"}, {"id_campaign", "41"}, {"game_id", "103"}, {"master_id", "1001"},
                    {"device_id", "02:1A"}}),
              lines[0]["pairs"]);
    const json& click = lines[std::size(cases)];
    EXPECT_EQ("talvorn-banner-click", click["event"]);
    EXPECT_EQ("r=sendData/click&", click["query"]);
    EXPECT_EQ((json{{"id_game", "105"}, {"device_id", "02:1A"}, {"creative_id", "52"}, {"master_id", "1001"}}), click["form"]);
}

// The rows build on each other, since no reset lies between them: /index.php set to 500 is still
// in force when getAuth alone is dropped. A behaviour for a single route matches by the route name
// even though the real query has more parameters.
TEST_F(ServiceRoutes, FaultsApplyToTheServiceRoutesAndToSingleRoutes) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    const std::string popup = "/consent.php?&application_id=x&os=AND";
    const std::string getAuth = "/index.php?r=" + auth(kKey);
    const std::string banners = "/index.php?r=campaign/view&key=" + kKey + "&installed_games=null&age=";
    struct Case {
        httplib::Params fields;
        std::string target;
        int status;  // 0: no answer
        int atLeastMs = 0;
    } cases[] = {
        {{{"path", "/consent.php"}, {"mode", "fail"}, {"status", "503"}}, popup, 503},
        {{{"path", "/consent.php"}, {"mode", "hold"}}, popup, 0},
        {{{"path", "/privacy.mobile.html"}, {"mode", "drop"}}, "/privacy.mobile.html", 0},
        {{{"path", "/cookie.privacy.php"}, {"mode", "delay"}, {"delay_ms", "250"}}, "/cookie.privacy.php", 200, 250},
        {{{"path", "/index.php"}, {"mode", "fail"}, {"status", "500"}}, banners, 500},
        {{{"path", "/index.php?r=getAuth/index"}, {"mode", "drop"}}, getAuth, 0},
        {{{"path", "/index.php?r=getAuth/index"}, {"mode", "drop"}}, banners, 500},  // the path's own still holds
        {{{"path", "/images/uploads/icon_kitty_cafe.png"}, {"mode", "cut"}}, "/images/uploads/icon_kitty_cafe.png", 0},
    };
    for (const auto& c : cases)
        expectBehaviour(s, c.fields, c.target, c.status, nullptr, c.atLeastMs,
                        c.fields.find("path")->second + " " + c.fields.find("mode")->second);
    // routes.json names single routes too.
    ASSERT_TRUE(s.client().Get("/_control/reset"));
    // The reset just before is needed because the control route wins over the file: without it
    // /index.php would go on answering 500.
    writeFile(data / "routes.json", R"({"/index.php?r=campaign/view": {"mode": "fail", "status": 502}})");
    EXPECT_EQ(502, s.get(banners)->status);
    // Shows that the rule holds for the named route alone, and not for the others behind
    // /index.php.
    EXPECT_EQ(200, s.get(getAuth)->status);
    EXPECT_EQ(200, s.get(popup)->status);
}

}  // namespace
