#pragma once
// The game's library: every symbol (clips, buttons, panels, doll layers) is defined in code
// with its frames, labels and named children, and drawn from SVG art in assets/art/.
#include <functional>
#include <memory>
#include <string>

#include "runtime/MovieClip.h"
#include "runtime/Registry.h"
#include "runtime/SvgArt.h"

namespace library {

// The assets folder: $TARDIMO_ASSETS, else the source tree's assets/.
std::string assetsDir();
std::string assetPath(const std::string& relative);

// Art by reference "file.svg" or "file.svg#elementId" (relative to assets/art/).
std::shared_ptr<rt::SvgArt> art(const std::string& ref);
// A placement of art on frames from..to at (x, y).
rt::Placement artAt(const std::string& ref, int from = 1, int to = 1, double x = 0, double y = 0);
// A placement of a named child made by `make` on frames from..to at (x, y).
rt::Placement named(std::string name, std::function<rt::DisplayObjectPtr()> make, int from = 1, int to = 1,
                    double x = 0, double y = 0);
// A transform key of an animated placement, and a placement with its keys.
rt::FrameKey key(int frame, double x, double y, double scale = 1, double alpha = 1, double rotation = 0, bool tween = true);
rt::Placement keyed(rt::Placement p, std::vector<rt::FrameKey> keys);
// A placement of a library symbol as a named child.
rt::Placement symbolAt(const std::string& symbol, const std::string& name, int from = 1, int to = 1, double x = 0, double y = 0);

// Defines a clip symbol made as a plain MovieClip, or as class T (constructed from the
// timeline). The timeline is shared by all instances.
void defineClip(const std::string& name, std::shared_ptr<rt::TimelineDef> def);
template <class T>
void defineClass(const std::string& name, std::shared_ptr<rt::TimelineDef> def) {
    rt::ClassRegistry::add(name, [def]() -> rt::DisplayObjectPtr { return std::make_shared<T>(def); });
}

// Adds a frame action after the ones the frame already has. A symbol whose frames call into
// the game gets those actions from the game, which attaches them to the symbol's timeline.
void addFrameAction(rt::TimelineDef& def, int frame, std::function<void(rt::MovieClip&)> action);

// Defines a one-frame clip showing one piece of art.
void defineArtClip(const std::string& name, const std::string& ref, double x = 0, double y = 0);

}  // namespace library
