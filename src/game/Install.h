#pragma once
// Puts the game into the program: registers the screens' library symbols and makes the root
// scene the program's root. Call once before app::startProgram (calling again is harmless).
namespace game {

void install();

}  // namespace game
