#pragma once
// The doll `人物_43` and the clips inside its looks.
//
// The doll holds one layer clip per outfit category, `p1` to `p15`, the second layers `p1n`,
// `p4n` and `p7n`, the paint guides `xx_mc` and the paint area `hit_mc`. Frame i of a layer
// shows item i of its category; its last frame shows nothing worn. The art lives in
// assets/art/doll/doll.svg and assets/art/items/catK.svg (see tools/make_item_art.py).
#include <string>
#include <vector>

#include "runtime/MovieClip.h"

namespace library {

inline constexpr const char* kDollSymbol = "人物_43";
// Clips inside looks that choose their frame from the outfit when they are made.
inline constexpr const char* kHemClipSymbol = "元件246_191";       // frame 2 with item 1 of category 4
inline constexpr const char* kBlushGemClipSymbol = "元件332_546";  // frame = item of category 13
inline constexpr const char* kShadowGemClipSymbol = "元件333_545"; // frame = item of category 11

inline constexpr int kOutfitCategories = 15;

// The highest item number of a category (1-15); 0 outside.
int dollItemCount(int category);
// Whether the category has that item (categories 12 and 14 have no item 13).
bool dollHasItem(int category, int item);
// Frames of the layer of a category: one per item number and the last for nothing worn.
int dollLayerFrames(int category);
// The panel thumbnail of an item: "items/catK.svg#thumb_i" (art centred on (0, 0), 76 x 76).
std::string itemThumbRef(int category, int item);

// The doll. It keeps the outfit list last put on it; the clips inside its looks read it when
// they are made.
class DollClip : public rt::MovieClip {
public:
    using rt::MovieClip::MovieClip;
    const std::vector<int>& outfit() const { return outfit_; }
    void setOutfit(std::vector<int> list) { outfit_ = std::move(list); }

private:
    std::vector<int> outfit_;
};

// Registers the doll and the clips of its looks with rt::ClassRegistry (again replaces them).
void registerDollSymbols();

}  // namespace library
