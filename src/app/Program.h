#pragma once
// Program start: device facts, data folder, the stage and the game's root scene.
#include <functional>
#include <string>

#include "app/Options.h"
#include "runtime/Display.h"

namespace app {

// The maker of the root scene (main() gives it the game's, game::install()); without one a
// plain stage with the program's name is shown.
void setRootSceneFactory(std::function<rt::DisplayObjectPtr()> f);

// Prepares the runtime for a run with these options (virtual clock when headless) and puts
// the root scene on the stage.
void startProgram(const Options& o);

// Renders the stage into a PNG file at screen size. Returns false (and logs) on failure.
bool writeScreenshot(const std::string& path);

}  // namespace app
