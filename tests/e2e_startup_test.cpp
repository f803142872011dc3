// The program's first and second start, run as a child process against the services stand-in:
// the preloader, the consent popups answered by taps, the title; the same data folder again
// shows no popup; with no service reachable the built-in data lets the game start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "extensions/Process.h"
#include "shell_run.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Result = ShellResult;

Result tardimo(const fs::path& dir, const fs::path& data, const std::string& services, const std::string& steps) {
    const std::string cmd = "cd " + shellQuoted(dir.string()) + " && SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= " +
                            shellQuoted(TARDIMO_BINARY) + " --headless --lang en --data-dir " + shellQuoted(data.string()) +
                            " --services " + shellQuoted(services) + " --run " + shellQuoted(steps) + " 2>&1";
    return runShell(cmd);
}

json readJson(const fs::path& p) {
    std::ifstream f(p);
    return json::parse(f, nullptr, false);
}

// The first object of that name in a dump, depth first.
const json* find(const json& node, const std::string& name) {
    if (node.value("name", "") == name) return &node;
    if (node.contains("children"))
        for (const auto& c : node["children"])
            if (const json* f = find(c, name)) return f;
    return nullptr;
}

// Whether a text of the dump contains `part`.
bool hasText(const json& node, const std::string& part) {
    if (node.value("text", "").find(part) != std::string::npos) return true;
    if (node.contains("children"))
        for (const auto& c : node["children"])
            if (hasText(c, part)) return true;
    return false;
}

int rootFrame(const json& dump) {
    const json* root = find(dump, "root1");
    return root ? root->value("frame", -1) : -1;
}

// The stand-in on a free loopback port, logging into `log`.
class StandIn {
public:
    explicit StandIn(const fs::path& log) {
        child_ = extensions::ChildProcess::start(TARDIMO_SERVICES_BINARY, {"tardimo-services", "--port", "0", "--log", log.string()});
        if (!child_) return;
        const std::string prefix = "listening on ";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && !child_->poll()) {
            const std::string& out = child_->output();
            const auto end = out.find('\n');
            if (end != std::string::npos && out.rfind(prefix, 0) == 0) {
                base = out.substr(prefix.size(), end - prefix.size());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::string base;

private:
    std::optional<extensions::ChildProcess> child_;
};

// The requests of the stand-in's log whose event is `event`.
int logged(const fs::path& log, const std::string& event) {
    int n = 0;
    std::ifstream f(log);
    for (std::string line; std::getline(f, line);) {
        json j = json::parse(line, nullptr, false);
        if (j.is_object() && j.value("event", "") == event) ++n;
    }
    return n;
}

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTempDir("tardimo-e2e-startup-");
        data = dir / "data";
        fs::create_directories(data);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir, data;
};

TEST_F(FirstStart, ThePopupsAnsweredByTapsLeadToTheTitleAndASecondStartShowsNone) {
    const fs::path log = dir / "requests.log";
    StandIn services(log);
    ASSERT_FALSE(services.base.empty());

    // 1 the preloader's wait text, 2 the age popup, then an adult who accepts.
    Result first = tardimo(dir, data, services.base,
                           "wait 1; dump preloader.json; settle; wait 30; dump popup.json; shot popup.png; "
                           "tap scroll_year.mc.btnUp; tap btn_ok; wait 5; dump consent.json; tap btn_accept; "
                           "wait 60; dump bar.json; wait 300; dump title.json; quit");
    ASSERT_EQ(0, first.code) << first.out;
    const json preloader = readJson(dir / "preloader.json");
    EXPECT_EQ(1, rootFrame(preloader));
    ASSERT_NE(nullptr, find(preloader, "bar_content"));
    EXPECT_NE(nullptr, find(preloader, "wait2")) << "the panel waits for the start-up";
    const json popup = readJson(dir / "popup.json");
    EXPECT_EQ(1, rootFrame(popup));
    EXPECT_NE(nullptr, find(popup, "scroll_year")) << first.out;
    EXPECT_NE(nullptr, find(readJson(dir / "consent.json"), "btn_accept"));
    const json bar = readJson(dir / "bar.json");
    const json* percent = find(bar, "Loader_txt");
    ASSERT_NE(nullptr, percent) << "the bar runs once the popups have ended";
    EXPECT_NE("", percent->value("text", ""));
    EXPECT_EQ(2, rootFrame(readJson(dir / "title.json"))) << first.out;
    EXPECT_NE(std::string::npos, first.out.find("[BootUp]  +++[CONSENT_ACQUIRE]:!!!!")) << first.out;
    EXPECT_EQ(1, logged(log, "consent-popup-data"));

    // The same data folder: the answers are kept, so no popup data is asked and none shows.
    Result second = tardimo(dir, data, services.base, "settle; wait 30; dump again.json; wait 200; dump title2.json; "
                           "tap-at 60 705; wait 10; tap btnMainPrivacy; settle; wait 10; dump privacy.json; quit");
    ASSERT_EQ(0, second.code) << second.out;
    const json again = readJson(dir / "again.json");
    EXPECT_EQ(nullptr, find(again, "scroll_year"));
    EXPECT_EQ(nullptr, find(again, "btn_ok"));
    EXPECT_EQ(2, rootFrame(readJson(dir / "title2.json"))) << second.out;
    EXPECT_EQ(1, logged(log, "consent-popup-data")) << "the second start asked for no popup data";
    // The title's settings slot holds the settings menu; its privacy button shows the
    // stand-in's privacy text.
    EXPECT_NE(nullptr, find(readJson(dir / "title2.json"), "btnMainPrivacy")) << second.out;
    EXPECT_TRUE(hasText(readJson(dir / "privacy.json"), "Privacy Rules for Parents")) << second.out;
}

TEST_F(FirstStart, WithNoServiceReachableTheBuiltInDataStartsTheGameWithinThePreloadersTime) {
    // A loopback port nobody serves: every request is refused at once.
    Result r = tardimo(dir, data, "http://127.0.0.1:9/", "wait 140; dump early.json; wait 50; dump late.json; quit");
    ASSERT_EQ(0, r.code) << r.out;
    EXPECT_EQ(1, rootFrame(readJson(dir / "early.json"))) << "no earlier than the 5-second timer";
    EXPECT_EQ(2, rootFrame(readJson(dir / "late.json"))) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("[PrivacyPolicy] loadDefaultGlobVar()")) << r.out;
}

// Leaving the app and coming back shows the resume dialog, which resumes; Back asks to leave
// and Yes ends the program (the steps after it never run).
TEST_F(FirstStart, TheResumeDialogResumesAndYesOnTheLeaveDialogEndsTheProgram) {
    Result r = tardimo(dir, data, "http://127.0.0.1:9/",
                       "wait 200; deactivate; wait 2; activate; wait 2; dump resume.json; tap resume_ui; wait 2; "
                       "dump resumed.json; key back; wait 2; dump leave.json; tap leaveui_yes; wait 5; dump after.json");
    ASSERT_EQ(0, r.code) << r.out;
    auto visible = [](const json& dump, const char* name) {
        const json* n = find(dump, name);
        return n && n->value("visible", false);
    };
    EXPECT_TRUE(visible(readJson(dir / "resume.json"), "resume_ui")) << r.out;
    EXPECT_FALSE(visible(readJson(dir / "resumed.json"), "resume_ui")) << r.out;
    EXPECT_TRUE(visible(readJson(dir / "leave.json"), "leaveui_yes")) << r.out;
    EXPECT_FALSE(fs::exists(dir / "after.json")) << "Yes ended the program";
}

}  // namespace
