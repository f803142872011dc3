#pragma once
// The library symbols of the game's screens: the root scene's timeline, the buttons and their
// label clips, the intro clip, the markers, the selector holder, the settings slot and the
// places that other parts of the game fill (the doll's save_mc, the item panel, the tool
// scenes' clips). Art: assets/art/screens/.
//
// The symbols bring their art, their frames and their children. The clips whose frames call
// into the game (the label clips, the intro clip, the selector holder and the settings slot)
// are registered here as plain clips; the game registers its own classes for them on the
// timelines that defineScreens() hands back.
#include <memory>
#include <string>
#include <vector>

#include "runtime/MovieClip.h"

namespace library {

// Frames, labels and names of the screens' clips.
struct ScreenClips {
    // The root scene's timeline: one screen a frame, the show screen labelled.
    static constexpr int FRAME_START = 1, FRAME_TITLE = 2, FRAME_INTRO = 3, FRAME_FACE_CARE = 4, FRAME_DRESS_UP = 5,
                         FRAME_SHOW = 6, FRAME_TOOLS_A = 7, FRAME_TOOLS_B = 8, ROOT_FRAMES = 8;
    static constexpr const char* LABEL_SHOW = "show";

    // The intro clip: it waits for a tap on the alarm clock ALARM, and ends.
    static constexpr const char* INTRO = "元件3_28";
    static constexpr const char* ALARM = "nz_btn";
    static constexpr int INTRO_WAIT_FRAME = 62, INTRO_END_FRAME = 78;
    // The holder of the language selector and the slot of the settings button.
    static constexpr const char* LANGUAGE_HOLDER = "Symbol5_24";
    static constexpr const char* SETTINGS_SLOT = "privacyTxtMc_25";

    // The label clips, each with its text field TEXT_FIELD.
    static constexpr const char* TEXT_PLAY = "localization_play_21";
    static constexpr const char* TEXT_NEXT = "localization_next_40";
    static constexpr const char* TEXT_MORE = "localization_more_39";
    static constexpr const char* TEXT_RESET = "localization_reset_538";
    static constexpr const char* TEXT_SHOW = "localization_show_1114";
    static constexpr const char* TEXT_REPLAY = "localization_replay_1119";
    static constexpr const char* TEXT_NEXT_TOOLS = "localization_next1_1170";  // a button of its own
    static constexpr const char* TEXT_GAME_NAME = "GameNameLabel";
    static constexpr const char* TEXT_FIELD = "txt";
};

// A label clip's symbol: how many lines its text may take, its case mode ("caseUp",
// "caseNo"), and whether it is a button of its own (with the button's art inside).
struct LabelTimeline {
    std::string symbol;
    int lines = 1;
    std::string toCase;
    bool ownButton = false;
    std::shared_ptr<rt::TimelineDef> def;
};

// The timelines of the clips whose frames the game gives actions of its own.
struct ScreenClipTimelines {
    std::vector<LabelTimeline> labels;
    std::shared_ptr<rt::TimelineDef> intro;           // INTRO
    std::shared_ptr<rt::TimelineDef> languageHolder;  // LANGUAGE_HOLDER
    std::shared_ptr<rt::TimelineDef> settingsSlot;    // SETTINGS_SLOT
};

// Registers every symbol of the screens in rt::ClassRegistry and hands back the timelines that
// the game gives its classes. Symbols that other parts of the game define for real (the item
// panels, the makeup cursor, the toggles, the tool scenes' clips) are registered here as
// simple stand-ins; registering a name again replaces them.
ScreenClipTimelines defineScreens();

// The root scene's timeline: ROOT_FRAMES frames, the label LABEL_SHOW, the screens' children.
std::shared_ptr<const rt::TimelineDef> rootTimeline();

// Where save_mc stands on the stage. The doll person_mc inside it starts at the dress-up
// framing. For a doll whose face centre is at person_mc-local (100, -105), the face-care
// close-up puts the face at stage (510, 484), the dress-up framing at (538, 134) and the show
// screen's (x -200) at (633, 134): in front of the vanity mirror, the dressing-room mirror and
// the middle of the runway.
inline constexpr double SAVE_MC_X = 700, SAVE_MC_Y = 252;

}  // namespace library
