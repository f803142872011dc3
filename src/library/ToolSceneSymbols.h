#pragma once
// The library symbols of the two tool scenes (root frames 7 and 8), drawn from
// assets/art/tools/:
//
//   ToolSceneA (washMc1)  tool1..tool6 on the shelves and the model modMc (Tween9_1_1124)
//   ToolSceneB (washMc2)  tool_1..tool_7 and the model modMc (Tween9_1191) with the hair
//                         clips hMc1 (h1, ex_hair, shampoo = df2_1197) and hMc2 (h1)
//   PasteCloseUp (zMc)    the close-up of the brush with the paste animation pMc (Tween1copy6_1153)
//   SceneFlash (flashMc)  the flash of scene B's start, played from frame 2
//   ToolHint (arrowMc)    1 nothing; n + 1 points at tool n; 11 the drop target hit1; 12 the
//                         working target hit1; 14 the stroke points hh1..hh3 (scene A) or the
//                         start button btn1 (scene B); 15 the brush button btn1 (scene A)
//   ToolProgress (loadMc) 1 no bar; 2 and 4 a bar of 50 frames; 3 a bar of 100 frames
//   dragMc_1171 (dragMc)  the tool under the pointer: one frame per tool, each with hitMc;
//                         the spray's mist mm on frame 17
//
// The symbols bring their art, their frames and their own stops. What their frames do in the
// game (sounds, calls into the scenes) the game attaches to the timelines that
// registerToolSymbols() hands back, at the frames named in ToolClips (library::addFrameAction).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "library/Library.h"  // addFrameAction, for the game's actions

namespace library {

// Frames and child names of the tool scenes' clips.
struct ToolClips {
    // The shelf tools: "tool" + n in scene A, "tool_" + n in scene B.
    static constexpr int TOOLS_A = 6, TOOLS_B = 7;
    static constexpr std::string_view TOOL_A = "tool", TOOL_B = "tool_";
    static std::string toolName(std::string_view prefix, int n) { return std::string(prefix) + std::to_string(n); }
    static std::string toolNameA(int n) { return toolName(TOOL_A, n); }
    static std::string toolNameB(int n) { return toolName(TOOL_B, n); }

    // ToolHint: HINT_NONE + n points at tool n.
    static constexpr int HINT_NONE = 1, HINT_DROP = 11, HINT_WORK = 12, HINT_STROKE_OR_START = 14, HINT_BRUSH = 15;
    // ToolProgress and the length of its bars.
    static constexpr int PANEL_NONE = 1, PANEL_RUB = 2, PANEL_BRUSH = 3, PANEL_WATER = 4;
    static constexpr int BAR_END = 50, BAR_END_BRUSH = 100;

    // dragMc: 1 put away; shelf tool n of scene A on n + DRAG_SHELF_A (the tube shows the brush
    // on 2 for the moment it is picked up), of scene B on n + DRAG_SHELF_B; the tube's stroke on
    // 10 and the lathering hand on 20.
    static constexpr int DRAG_SHELF_A = 1, DRAG_SHELF_B = 10;
    static constexpr int DRAG_REST = 1, DRAG_BRUSH = 2, DRAG_RINSE1 = DRAG_SHELF_A + 2, DRAG_RINSE2 = DRAG_SHELF_A + 3,
                         DRAG_CREAM = DRAG_SHELF_A + 4, DRAG_SPONGE = DRAG_SHELF_A + 5,
                         DRAG_FACE_TOWEL = DRAG_SHELF_A + 6, DRAG_TUBE = 10;
    static constexpr int DRAG_SHAMPOO1 = DRAG_SHELF_B + 1, DRAG_SHOWER = DRAG_SHELF_B + 2,
                         DRAG_TOWEL = DRAG_SHELF_B + 3, DRAG_DRYER = DRAG_SHELF_B + 4,
                         DRAG_SHAMPOO2 = DRAG_SHELF_B + 5, DRAG_COMB = DRAG_SHELF_B + 6,
                         DRAG_SPRAY = DRAG_SHELF_B + 7, DRAG_LATHER = 20;
    // The mist mm on the spray's frame: 1 off, 2 on.
    static constexpr int MIST_OFF = 1, MIST_ON = 2;

    // The models (Tween9_1_1124, Tween9_1191): 1 rest, 2 cheer; scene A 3 brushing, 4 and 5
    // the rinses, 6 the face tools.
    static constexpr int MODEL_REST = 1, MODEL_CHEER = 2, MODEL_BRUSHING = 3, MODEL_RINSE1 = 4, MODEL_RINSE2 = 5,
                         MODEL_FACE = 6;
    // The hair clips hMc1 and hMc2: 1 the bun, 2 let down, then one style on after each of the
    // shower, the dryer and the comb; ex_hair 1 still, 2 blown about.
    static constexpr int HAIR_DOWN = 2, EX_HAIR_STILL = 1, EX_HAIR_BLOWN = 2;

    // The paste animation pMc: the cap pops, the paste is squeezed out, the last frame.
    static constexpr int PASTE_PLAY_FROM = 2, PASTE_LID = 2, PASTE_SQUEEZE = 9, PASTE_END = 31;
    // The rinse animations: two swishes (the second a frame apart in the two), the spit, the end.
    static constexpr int RINSE_SWISH = 20, RINSE1_SWISH2 = 35, RINSE2_SWISH2 = 34, RINSE_SPIT = 49, RINSE_END = 60;
    // The shampoo clip: the drop lands, and the pour is done.
    static constexpr int SHAMPOO_POUR = 7, SHAMPOO_POURED = 30;
    // The cream clip: the frames on which a dab lands.
    static constexpr std::array<int, 3> CREAM_DABS{3, 20, 37};
    // The flash of scene B: played from here.
    static constexpr int FLASH_PLAY_FROM = 2;
};

// The timelines of the clips whose frames the game gives actions of its own.
struct ToolClipTimelines {
    std::shared_ptr<rt::TimelineDef> paste;           // Tween1copy6_1153
    std::shared_ptr<rt::TimelineDef> rinse1, rinse2;  // Tween1copy3_1134, Tween1copy4_1135
    std::shared_ptr<rt::TimelineDef> shampoo;         // df2_1197
    std::shared_ptr<rt::TimelineDef> cream;           // Group2_1167
    std::shared_ptr<rt::TimelineDef> modelA, modelB;  // Tween9_1_1124, Tween9_1191
    std::shared_ptr<rt::TimelineDef> drag;            // dragMc_1171
};

// Registers every symbol above in rt::ClassRegistry (again: replaces them) and hands back the
// timelines that the game gives actions to.
ToolClipTimelines registerToolSymbols();

// Where the hint clip puts its targets, in stage space (the hint clip stands at 0, 0).
struct ToolTarget {
    double x, y, width, height;
};
ToolTarget toolTarget(bool sceneB, int hintFrame);  // hint frame 11 or 12

}  // namespace library
