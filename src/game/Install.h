#pragma once
// Puts the game into the program: registers the library symbols with the game's classes and
// frame actions, and hands back the maker of the root scene, which main() gives the program to
// put on the stage. Calling it again registers the symbols afresh.
#include <functional>

#include "runtime/Display.h"

namespace game {

using RootSceneFactory = std::function<rt::DisplayObjectPtr()>;

RootSceneFactory install();

}  // namespace game
