#pragma once
// Command line of the program.
#include <optional>
#include <string>
#include <vector>

#include "extensions/ExtensionScript.h"

namespace app {

struct Options {
    bool headless = false;
    std::string device = "desktop";  // android, ios, desktop
    std::string lang;                // device language; empty: the system's
    int screenWidth = 1280, screenHeight = 768;
    std::string dataDir;             // empty: the XDG data folder
    std::string run;                 // headless steps
    bool verbose = false;            // the terminal also shows the lines logged every frame
    std::string services;            // base address of the services for this run; empty: the build's
    std::optional<extensions::ExtensionScript> extensions;  // --extensions FILE, read and checked
    // The shipped start (the start-up road, the privacy popups and the preloader); the command
    // line turns it on unless --quick-start. Off, the game starts on the title at once.
    bool startUpRoad = false;
    bool help = false;
    bool version = false;
};

// Parses argv; on a bad argument returns none and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();

}  // namespace app
