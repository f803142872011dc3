#pragma once
// One entry of a catalogue's key list (<catalogue>Keys.def, an X-macro list of
// TEXT_KEY(name, need) lines): the key's name and whether every table must give it a text.
namespace localization {

enum class KeyNeed {
    required,  // every table of the catalogue gives a text
    optional,  // a table may leave it out (the lookup then falls back)
};

struct TextKey {
    const char* name;
    KeyNeed need;
};

}  // namespace localization
