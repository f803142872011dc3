#pragma once
// The game's sound library: every sound the scenes, clips and the gallery play, synthesized.
#include <span>
#include <string_view>

namespace rt {
class SoundLibrary;
}

namespace library {

// Registers every game sound under its library name; each is rendered on first use.
void registerGameSounds(rt::SoundLibrary& sounds);

// The names registerGameSounds() registers.
std::span<const std::string_view> gameSoundNames();
// Those among them that are made to repeat seamlessly (music, intro loops, tool loops).
std::span<const std::string_view> loopingSoundNames();

}  // namespace library
