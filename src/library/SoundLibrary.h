#pragma once
// The game's sound library: every sound the scenes, clips and the gallery play, synthesized.
#include <span>
#include <string_view>

namespace rt {
class SoundLibrary;
struct SoundData;
}  // namespace rt

namespace library {

// One game sound: its library name, how it is made, and whether it is made to repeat
// seamlessly (music, intro loops, tool loops).
struct GameSound {
    std::string_view name;
    rt::SoundData (*recipe)();
    bool loops;
};

// Every game sound, once each.
std::span<const GameSound> gameSounds();

// Registers every game sound under its library name; each is rendered on first use.
void registerGameSounds(rt::SoundLibrary& sounds);

// The names of gameSounds(), and of those among them that loop.
std::span<const std::string_view> gameSoundNames();
std::span<const std::string_view> loopingSoundNames();

}  // namespace library
