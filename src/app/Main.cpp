// tardimo: the desktop program and the headless driver.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/Program.h"
#include "app/DesktopWindow.h"
#include "game/Install.h"
#include "runtime/BuildSettings.h"
#include "runtime/Device.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"

// Exit codes are 2 for a bad command line or script, the driver's code for a failed step, and
// otherwise the window's or the application's own.
int main(int argc, char** argv) {
    app::setRootSceneFactory(game::install());
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opts = app::parseOptions(args, error);
    if (!opts) {
        std::fprintf(stderr, "tardimo: %s\nTry 'tardimo --help'.\n", error.c_str());
        return 2;
    }
    if (opts->help) {
        std::fputs(app::usage().c_str(), stdout);
        return 0;
    }
    if (opts->version) {
        std::printf("tardimo %s\n", rt::appInfo().version.c_str());
        return 0;
    }
    if (!opts->services.empty()) rt::useServiceBase(opts->services);
    std::vector<app::Step> steps;
    if (!opts->run.empty()) {
        // The script is parsed before anything starts, so a malformed one ends with code 2 and no
        // stage is made.
        auto parsed = app::parseSteps(opts->run, error);
        if (!parsed) {
            std::fprintf(stderr, "tardimo: --run: %s\n", error.c_str());
            return 2;
        }
        steps = *parsed;
        opts->headless = true;
    }
    bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!opts->headless && haveDisplay) {
        app::startProgram(*opts);
        int rc = app::runWindow();
        rt::LocalStore::flushAll();
        // A negative code means no window opened. Control then falls through, and startProgram
        // runs a second time, resetting the runtime for headless use.
        if (rc >= 0) return rc;
        std::fprintf(stderr, "tardimo: no window could be opened; running headless\n");
    }
    opts->headless = true;
    app::startProgram(*opts);
    // Also reached after a failed window, where steps are empty because a script would have forced
    // headless. The fixed script is well formed, so its result is used unchecked.
    if (steps.empty()) {
        const char* out = "tardimo-headless.png";
        std::string s;
        auto def = app::parseSteps(std::string("wait 90; shot ") + out + "; quit", s);
        steps = *def;
        std::printf("tardimo: headless run, screenshot in %s\n", out);
    }
    app::Driver d;
    int rc = d.run(steps);
    // Flushed before the result is checked, so settings written ahead of a failing step still
    // reach the disk.
    rt::LocalStore::flushAll();
    if (rc != 0) {
        std::fprintf(stderr, "tardimo: %s\n", d.error().c_str());
        return rc;
    }
    return rt::NativeApplication::instance().exitCode();
}
