// The real program, run as a child process: help, bad options and a headless run that
// writes a screenshot and a dump.
#include <cairo.h>
#include <gtest/gtest.h>

#include "shell_run.h"
#include "temp_dir.h"
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

using Result = ShellResult;

// Runs of the game's screens start on the title at once, without the start-up road and its
// services (the road's own runs are in e2e_startup_test.cpp).
std::string quickStart(const std::string& args) { return args.find("--run") != std::string::npos ? " --quick-start" : ""; }

// Runs the program in `dir` with a private data folder; arguments are passed to the shell.
Result run(const fs::path& dir, const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && XDG_DATA_HOME='" + (dir / "data").string() +
                      "' SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= '" + TARDIMO_BINARY + "' " + args + quickStart(args) + " 2>&1";
    return runShell(cmd);
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTempDir("tardimo-binary-");
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Program, HelpNamesEveryOptionAndStep) {
    Result r = run(dir, "--help");
    EXPECT_EQ(0, r.code);
    for (const char* word : {"--headless", "--device", "--lang", "--screen", "--data-dir", "--run", "--verbose", "--services", "wait-ms", "tap-at", "drag",
                             "key NAME", "net off|on", "--extensions FILE.json", "screen N", "shot", "dump", "quit"})
        EXPECT_NE(std::string::npos, r.out.find(word)) << word;
}

TEST_F(Program, BadOptionsAndStepsExitWithTwo) {
    for (const char* args : {"--bogus", "--device phone", "--screen 12", "--run 'wait'", "--run 'dance 3'", "--lang"}) {
        Result r = run(dir, args);
        EXPECT_EQ(2, r.code) << args << ": " << r.out;
        EXPECT_NE(std::string::npos, r.out.find("tardimo:")) << args;
    }
}

TEST_F(Program, AnOptionMissingItsValueIsNamedAndTheNextOneIsNotTaken) {
    Result r = run(dir, "--lang --run 'wait 1; quit'");
    EXPECT_EQ(2, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("option --lang needs a value")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("unknown option")) << r.out;
}

// The tool scenes log "moving" or "not moving" on every frame tick: the terminal shows them
// only with --verbose.
TEST_F(Program, LinesOfEveryFrameReachTheTerminalOnlyWhenVerbose) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        Result r = run(dir, std::string(verbose ? "--verbose " : "") + "--headless --run 'screen 7; wait 30; quit'");
        ASSERT_EQ(0, r.code) << r.out;
        EXPECT_EQ(verbose, r.out.find("moving\n") != std::string::npos) << r.out;
    }
}

TEST_F(Program, AFailingStepExitsWithThree) {
    Result r = run(dir, "--headless --run 'wait 1; tap no_such_button; quit'");
    EXPECT_EQ(3, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("no_such_button"));
}

TEST_F(Program, HeadlessRunWritesAScreenshotAndADump) {
    Result r = run(dir, "--headless --run 'wait 5; shot out.png; dump out.json; quit'");
    ASSERT_EQ(0, r.code) << r.out;
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "out.png").c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(s));
    EXPECT_EQ(1280, cairo_image_surface_get_width(s));
    EXPECT_EQ(768, cairo_image_surface_get_height(s));
    cairo_surface_destroy(s);
    std::ifstream f(dir / "out.json");
    nlohmann::json j = nlohmann::json::parse(f);
    EXPECT_EQ("stage", j["kind"]);
    ASSERT_TRUE(j["children"].is_array());
    ASSERT_FALSE(j["children"].empty());  // the root scene (or the program's stand-in for it)
    EXPECT_TRUE(j["children"][0].contains("name"));
}

TEST_F(Program, TheScreenOptionSizesTheShot) {
    Result r = run(dir, "--device android --screen 800x480 --run 'shot small.png'");
    ASSERT_EQ(0, r.code) << r.out;
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "small.png").c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(s));
    EXPECT_EQ(800, cairo_image_surface_get_width(s));
    EXPECT_EQ(480, cairo_image_surface_get_height(s));
    cairo_surface_destroy(s);
}

}  // namespace
