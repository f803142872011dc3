#pragma once
// The game started as the program starts it: headless, in English, on a given data folder.
#include <filesystem>

#include "app/Options.h"
#include "app/Program.h"
#include "game/Install.h"

inline void startGame(const std::filesystem::path& dataDir) {
    app::setRootSceneFactory(game::install());
    app::Options o;
    o.headless = true;
    o.lang = "en";
    o.dataDir = dataDir.string();
    app::startProgram(o);
}
