#pragma once
// The library symbols of the game's screens: the root scene's timeline, the buttons and their
// label clips, the intro clip, the markers, the selector holder, the settings slot and the
// places that other parts of the game fill (the doll's save_mc, the item panel, the tool
// scenes' clips). Art: assets/art/screens/.
#include <memory>

#include "runtime/MovieClip.h"

namespace library {

// Registers every symbol of the screens in rt::ClassRegistry. Symbols that other parts of the
// game define for real (the item panels, the makeup cursor, the toggles, the tool scenes'
// clips) are registered here as simple stand-ins; registering a name again replaces them.
void defineScreens();

// The root scene's timeline: eight frames, the label "show", the screens' children.
std::shared_ptr<const rt::TimelineDef> rootTimeline();

// Where save_mc stands on the stage. The doll person_mc inside it starts at the dress-up
// framing. For a doll whose face centre is at person_mc-local (100, -105), the face-care
// close-up puts the face at stage (510, 484), the dress-up framing at (538, 134) and the show
// screen's (x -200) at (633, 134): in front of the vanity mirror, the dressing-room mirror and
// the middle of the runway.
inline constexpr double SAVE_MC_X = 700, SAVE_MC_Y = 252;

}  // namespace library
