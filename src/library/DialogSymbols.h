#pragma once
// The dialogs' library symbols, drawn from assets/art/dialogs/:
//
//   "NNetworkDialogMc"  the no-network dialog, 640 x 400, registration point top left:
//                       text_label (the message), closeBtn, okBtn with its text field ok_label
//   "LeaveUi"           the leave and resume panel, 800 x 480 design, two children of that
//                       size: resume_ui (resume_title_txt, resume_tap_txt, a play sign) and
//                       leave_ui (leave_title_txt, leave_question_txt, the buttons leaveui_yes
//                       and leaveui_no with their text fields yes_txt and no_txt); both keep
//                       free the strip
//                       BANNER_X, BANNER_Y, BANNER_WIDTH x BANNER_HEIGHT for the maker's games
//
// The texts are part of the art: each text field is drawn with the text of its key in the
// language of the moment (the text source), or the built-in English text when the source
// gives none. fillDialogTexts draws them again, after a change of language.
#include <functional>
#include <memory>
#include <string>

#include "runtime/MovieClip.h"

namespace library {

inline constexpr const char* SYMBOL_NNETWORK_DIALOG = "NNetworkDialogMc";
inline constexpr const char* SYMBOL_LEAVE_UI = "LeaveUi";

struct DialogDesign {
    static constexpr int NNETWORK_WIDTH = 640, NNETWORK_HEIGHT = 400;
    static constexpr int LEAVE_WIDTH = 800, LEAVE_HEIGHT = 480;
    static constexpr double BANNER_X = 206, BANNER_Y = 300, BANNER_WIDTH = 386, BANNER_HEIGHT = 148;
};

// Defines each symbol that the library does not hold yet.
void defineDialogSymbols();
// The timelines of the symbols, for the classes built on them (which call fillDialogTexts
// once built).
std::shared_ptr<const rt::TimelineDef> nnetworkDialogTimeline();
std::shared_ptr<const rt::TimelineDef> leaveUiTimeline();

// Where the art's texts come from: given a text key (IDS_TR_...), the text in the current
// language, or "" for the built-in English text.
using DialogTextSource = std::function<std::string(const std::string& key)>;
void setDialogTextSource(DialogTextSource source);

// Draws again every text field of the dialogs' art under `clip` (any depth) with the text of
// its key; fields of other art are left alone.
void fillDialogTexts(rt::DisplayObjectContainer& clip);

// The key and English text of a dialog text field by its name, or none.
struct DialogText {
    const char* field;
    const char* key;
    const char* english;
    double size;
    int lines;
};
const DialogText* dialogTextOf(const std::string& fieldName);

}  // namespace library
