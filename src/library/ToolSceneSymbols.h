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
// The clips' frame actions call the root scene by name (pla_Fun4, pla_Fun5, pla1_Fun4) and
// play the game's sounds through it.
namespace library {

// Registers every symbol above in rt::ClassRegistry (again: replaces them).
void registerToolSymbols();

// Where the hint clip puts its targets, in stage space (the hint clip stands at 0, 0).
struct ToolTarget {
    double x, y, width, height;
};
ToolTarget toolTarget(bool sceneB, int hintFrame);  // hint frame 11 or 12

}  // namespace library
