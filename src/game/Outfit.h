#pragma once
// The outfit state and the doll: what the doll wears and how it is shown.
//
// `personArray` holds 16 integers: a leading value (28 in a new outfit) and the item worn in
// each of the fifteen categories (1-10 clothes, 11-15 makeup; 0 for none). The doll
// (`人物_43`, library/DollSymbols.h) shows item i of category k on frame i of its layer `pk`.
// The root scene owns the list, the doll and `personFlag`; these functions act on what they
// are given.
#include <memory>
#include <vector>

namespace rt {
class DisplayObject;
class MovieClip;
}  // namespace rt

namespace game {

inline constexpr int kOutfitLength = 16;
inline constexpr int kNewOutfitLead = 28;

// `personFlag`: 1 on the title and in face care, 2 in dress-up.
inline constexpr int kPersonFlagFaceCare = 1;
inline constexpr int kPersonFlagDressUp = 2;

// The doll's framings: tweened in 1 second with the default (exponential ease-out) ease.
struct Framing {
    double x, y, scale;
};
inline constexpr Framing kFaceCareFraming{-856, 953, 6.66};
inline constexpr Framing kDressUpFraming{-295, 42, 1.33};
inline constexpr double kShowX = -200;
inline constexpr double kFramingSeconds = 1.0;

// 28 followed by fifteen 0: nothing worn.
std::vector<int> newPersonArray();

// Puts the list on the doll: p5 and p6 to their last frame; every layer to the frame of its
// entry (its last frame for 0 or a missing entry), p1n/p4n/p7n with their main layer; p3 and
// p4 hidden while category 2 holds an item; then `check`. Stops silently at the first failure
// (a missing layer, a frame the layer lacks), keeping what was done.
void displayPerson(const std::vector<int>& list, rt::DisplayObject* person);

// The two-look items: sets the `con` child of p5 on frame 17 and of p6 on frames 18, 20 and
// 22 from what p4 and p5 show.
void check(rt::DisplayObject* person);

// The outfit part of the reset button: in dress-up (`personFlag` 2) entries 1-10 become 0;
// otherwise the system pointer is shown, the makeup cursor `sbMc` goes to its frame 2 and
// entries 11-15 become 0 (without a cursor it ends after showing the pointer). A short list
// grows to hold the cleared entries. Then the list is displayed. The click sound is the
// caller's.
void resetGame(std::vector<int>& personArray, int personFlag, rt::DisplayObject* person, rt::MovieClip* sbMc);

// Tweens of the doll: dress-up (`sfFun`), face care (`sfFun1`), show screen (x only).
void sfFun(const std::shared_ptr<rt::DisplayObject>& person);
void sfFun1(const std::shared_ptr<rt::DisplayObject>& person);
void sfFunShow(const std::shared_ptr<rt::DisplayObject>& person);

}  // namespace game
