#pragma once
// The library symbols of the language selector: the selector's clip LocComboBoxMc (frame 1
// closed, frame 2 open; children `flag` and `txt`), the language button LocBtnMc (frame 1
// normal, frame 2 highlighted; children `txt`, `msk` and `flag`) and the flag clip, with one
// frame a language, labelled with the language's flag label, and the fallback frame "gg".
// Art: assets/art/flags/.
#include <memory>
#include <string>
#include <vector>

#include "runtime/MovieClip.h"

namespace library {

struct SelectorSymbols {
    static constexpr const char* COMBO_BOX = "LocComboBoxMc";
    static constexpr const char* BUTTON = "LocBtnMc";
    static constexpr const char* FLAG = "LocFlagMc";
    static constexpr const char* FLAG_FALLBACK = "gg";
    static constexpr const char* CHILD_FLAG = "flag";
    static constexpr const char* CHILD_TEXT = "txt";
    static constexpr const char* CHILD_MASK = "msk";
    static constexpr int FRAME_CLOSED = 1, FRAME_OPEN = 2;
    static constexpr int FRAME_NORMAL = 1, FRAME_HIGHLIGHTED = 2;

    // The selector's design size (its art stands at (0, 0) and below).
    static constexpr double COMBO_WIDTH = 150, COMBO_HEIGHT = 36;
    // A button's design size; the popup's rows are 23 apart, so buttons keep a gap of 2.
    static constexpr double BUTTON_WIDTH = 130, BUTTON_HEIGHT = 21;
};

// The flag labels, in frame order: one per language of the list, then the fallback.
const std::vector<std::string>& flagLabels();

// The timelines of the selector and of its button, for the classes that the selector's
// code makes on them.
struct SelectorTimelines {
    std::shared_ptr<rt::TimelineDef> comboBox;
    std::shared_ptr<rt::TimelineDef> button;
};

// Registers the three symbols in rt::ClassRegistry (again at each call, replacing them).
SelectorTimelines registerSelectorSymbols();

}  // namespace library
