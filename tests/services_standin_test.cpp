// The services stand-in tardimo-services, run as a child process on a free loopback port:
// files and their checks, route behaviours from the control route and from routes.json, the
// request log, ports, and the game pointed at it with --services.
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
#include <string>
#include <vector>

#include "temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kStartBoundMs = 10000;  // a bound against a stuck child, not a speed goal

// One run of a program with its standard output on a pipe.
class Child {
public:
    explicit Child(const std::string& program, const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        stop();
        if (out_ >= 0) ::close(out_);
    }

    // The next line of its output (without "\n"), or what came before it ended.
    std::string readLine() {
        std::string line;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
        char c;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            if (::read(out_, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }
    // Everything it writes until it closes its output.
    std::string readAll() {
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(out_, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
        return all;
    }

    // Sends SIGTERM (unless it ended already) and answers its exit code (-1: killed, not started).
    int stop() {
        if (pid_ <= 0) return exitCode_;
        ::kill(pid_, SIGTERM);
        return wait();
    }
    int wait() {
        if (pid_ <= 0) return exitCode_;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }

private:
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
    httplib::Client client(int readTimeoutMs = 5000) const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(std::chrono::milliseconds(readTimeoutMs));
        return c;
    }
    httplib::Result get(const std::string& path, int readTimeoutMs = 5000) const {
        return client(readTimeoutMs).Get(path.c_str());
    }
    // Sets a behaviour through the control route; answers its status.
    int control(const httplib::Params& fields) const {
        auto r = client().Post("/_control/route", fields);
        return r ? r->status : -1;
    }

    Child child;
    std::string firstLine;
    int port = 0;
};

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // Written aside and renamed into place, as an editor would: a changed file is a new one.
    fs::path tmp = p.string() + ".new";
    std::ofstream(tmp, std::ios::binary) << text;
    fs::rename(tmp, p);
}

std::vector<nlohmann::json> logLines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream f(file);
    for (std::string line; std::getline(f, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

class ServicesStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);  // writes to connections the stand-in dropped
        root = makeTempDir("tardimo-services-");
        data = root / "data";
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

    std::vector<std::string> args() const {
        return {"--port", "0", "--data", data.string(), "--log", (root / "requests.log").string()};
    }

    fs::path root, data;
};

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
        EXPECT_EQ(std::string::npos, r->body.find("outside")) << c.path;
    }
    EXPECT_EQ(0, s.child.stop());
}

TEST_F(ServicesStandIn, WithoutOptionsItServesTheProjectsDataOnAFreePort) {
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
    for (const auto& c : cases) {
        std::string what = c.fields.find("mode")->second;
        ASSERT_EQ(200, s.control(c.fields)) << what;
        auto start = std::chrono::steady_clock::now();
        auto r = s.get("/hello.txt", 1000);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (c.status == 0) {
            EXPECT_FALSE(r) << what << " answered " << (r ? r->status : 0);
            continue;
        }
        ASSERT_TRUE(r) << what;
        EXPECT_EQ(c.status, r->status) << what;
        if (c.body) {
            EXPECT_EQ(c.body, r->body) << what;
        }
        EXPECT_GE(ms.count(), c.atLeastMs) << what;
    }
    // "*" covers the paths without a behaviour of their own; a reset forgets them all.
    ASSERT_EQ(200, s.control({{"path", "/hello.txt"}, {"mode", "answer"}}));
    ASSERT_EQ(200, s.control({{"path", "*"}, {"mode", "fail"}, {"status", "502"}}));
    auto r = s.get("/hello.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(200, r->status);
    r = s.get("/list.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(502, r->status);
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
        if (step.routes) writeFile(data / "routes.json", step.routes);
        auto r = s.get(step.path);
        ASSERT_TRUE(r) << step.path << " after " << (step.routes ? step.routes : "");
        EXPECT_EQ(step.status, r->status) << step.path << " after " << (step.routes ? step.routes : "");
    }
    // The control route comes before the file.
    ASSERT_EQ(200, s.control({{"path", "/hello.txt"}, {"mode", "answer"}}));
    auto r = s.get("/hello.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(200, r->status);
}

TEST_F(ServicesStandIn, TheControlRouteRefusesBadBehaviours) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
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
    ASSERT_TRUE(s.get("/bad\xff"));  // not UTF-8: still one line

    auto lines = logLines(root / "requests.log");
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("GET", lines[0]["method"]);
    EXPECT_EQ("/hello.txt", lines[0]["path"]);
    EXPECT_EQ("&application_id=air.com.x&os=AND", lines[0]["query"]);
    EXPECT_EQ(200, lines[0]["status"]);
    EXPECT_EQ("POST", lines[1]["method"]);
    EXPECT_EQ("/consent.php", lines[1]["path"]);
    EXPECT_EQ((nlohmann::json{{"name", "Zo\xc3\xab & co"}, {"age", "7"}}), lines[1]["form"]);
    EXPECT_EQ(405, lines[1]["status"]);
    EXPECT_EQ("/_control/route", lines[2]["path"]);
    EXPECT_EQ("/list.json", lines[3]["path"]);
    EXPECT_EQ("drop", lines[3]["mode"]);
    EXPECT_TRUE(lines[3]["status"].is_null());
    EXPECT_EQ(404, lines[4]["status"]);
}

TEST_F(ServicesStandIn, HelpAndBadOptions) {
    Child help(TARDIMO_SERVICES_BINARY, {"--help"});
    std::string text = help.readAll();
    EXPECT_EQ(0, help.wait());
    for (const char* word : {"--port", "--data", "--log", "/health", "routes.json", "/_control/route", "hold", "drop"})
        EXPECT_NE(std::string::npos, text.find(word)) << word;
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"}, {"--port"}, {"--port", "--log", "x"}, {"--bogus"}, {"--data", (root / "none").string()}};
    for (const auto& args : bad) {
        Child c(TARDIMO_SERVICES_BINARY, args);
        EXPECT_EQ(2, c.wait()) << args[0];
    }
}

TEST_F(ServicesStandIn, TheGameTakesItsAddressAndRefusesPlainHttpElsewhere) {
    StandIn s(args());
    ASSERT_GT(s.port, 0) << s.firstLine;
    std::string base = "http://127.0.0.1:" + std::to_string(s.port) + "/";
    std::string env = "XDG_DATA_HOME='" + (root / "game").string() + "' SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= ";
    auto run = [&](const std::string& args) {
        std::string cmd = "cd '" + root.string() + "' && " + env + "'" + TARDIMO_BINARY + "' " + args + " 2>&1";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int status = p ? pclose(p) : -1;
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, out);
    };
    auto [code, out] = run("--services " + base + " --run 'wait 1; quit'");
    EXPECT_EQ(0, code) << out;
    EXPECT_NE(std::string::npos, out.find("services: " + base)) << out;
    for (const char* url : {"http://example.com/", "ftp://127.0.0.1/", "not-an-address"}) {
        auto [badCode, badOut] = run(std::string("--services ") + url + " --run 'quit'");
        EXPECT_EQ(2, badCode) << url;
        EXPECT_NE(std::string::npos, badOut.find("--services")) << badOut;
    }
}

}  // namespace
