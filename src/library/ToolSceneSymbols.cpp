#include "library/ToolSceneSymbols.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/Library.h"
#include "runtime/MovieClip.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"

namespace library {

namespace {

using Def = std::shared_ptr<rt::TimelineDef>;
using C = ToolClips;

// ---- Building blocks -----------------------------------------------------------------------

Def timeline(int frames = 1) {
    auto d = std::make_shared<rt::TimelineDef>();
    d->frames(frames);
    return d;
}

// Clips that only change frame when told to.
void stopOnEveryFrame(rt::TimelineDef& d) {
    for (int f = 1; f <= d.totalFrames; ++f) addFrameAction(d, f, [](rt::MovieClip& mc) { mc.stop(); });
}

std::string tools(const std::string& id) { return "tools/tools.svg#" + id; }
std::string model(const std::string& id) { return "tools/model.svg#" + id; }
std::string closeup(const std::string& id) { return "tools/closeup.svg#" + id; }
std::string hints(const std::string& id) { return "tools/hints.svg#" + id; }
std::string fx(const std::string& id) { return "tools/fx.svg#" + id; }

rt::Placement at(rt::Placement p, double x, double y, double scale = 1, double rotation = 0) {
    p.x = x;
    p.y = y;
    p.scaleX = p.scaleY = scale;
    p.rotation = rotation;
    return p;
}

using library::named;

using library::key;
using library::keyed;

// A key with separate scales across and down.
rt::FrameKey keyXY(int frame, double x, double y, double sx, double sy, double alpha = 1, bool tween = true) {
    rt::FrameKey k = key(frame, x, y, 1, alpha, 0, tween);
    k.scaleX = sx;
    k.scaleY = sy;
    return k;
}

// An invisible rectangle: the hit area of a tool or button, or a working spot.
std::function<rt::DisplayObjectPtr()> area(double x, double y, double w, double h) {
    return [=]() -> rt::DisplayObjectPtr {
        auto s = std::make_shared<rt::Shape>();
        s->graphics().beginFill(0xFFFFFF, 0);
        s->graphics().drawRect(x, y, w, h);
        s->graphics().endFill();
        return s;
    };
}

std::function<rt::DisplayObjectPtr()> symbol(const std::string& name) {
    return [name]() -> rt::DisplayObjectPtr { return rt::ClassRegistry::create(name); };
}

std::function<rt::DisplayObjectPtr()> emptyClip() {
    return []() -> rt::DisplayObjectPtr { return rt::create<rt::MovieClip>(); };
}

// A clip that fades `art` in over `frames` frames (stepped, never played).
void defineFadeIn(const std::string& symbolName, const std::string& art, int frames) {
    auto d = timeline(frames);
    d->place(keyed(artAt(art), {key(1, 0, 0, 1, 0), key(frames, 0, 0, 1, 1)}));
    stopOnEveryFrame(*d);
    defineClip(symbolName, d);
}

// A looping clip: the art moves through the keys and starts again.
void defineLoop(const std::string& symbolName, const std::string& art, int frames, std::vector<rt::FrameKey> keys) {
    auto d = timeline(frames);
    d->place(keyed(artAt(art, 1, frames), std::move(keys)));
    defineClip(symbolName, d);
}

// ---- Layout (stage space) ------------------------------------------------------------------

// The doll's face centre: both models stand here, in front of the mirror.
constexpr double kFaceX = 640, kFaceY = 310;
// The shelf spots, bottom centre of each tool: tool n of either scene stands on spot n.
constexpr std::array<std::pair<double, double>, 7> kSpots{
    {{125, 250}, {235, 250}, {125, 440}, {235, 440}, {1045, 250}, {1155, 250}, {1100, 440}}};
constexpr double kArrowAboveSpot = 132;
// The close-up (zMc) stands at this point; the brush lies across it.
constexpr double kCloseX = 640, kCloseY = 320;
// The stroke points along the bristles, in the close-up's space.
constexpr std::array<std::pair<double, double>, 3> kStroke{{{72, -54}, {146, -54}, {220, -54}}};
// The progress bar's length.
constexpr double kBarLength = 300;
// The bun of scene B's first hair style, where the start button sits (stage space).
constexpr double kBunX = 640, kBunY = kFaceY - 206;

// Where the foam, cream and lather pieces sit on the doll (model space: her face centre is 0, 0).
constexpr std::array<std::pair<double, double>, 6> kMouthFoam{{{-30, 62}, {30, 60}, {-12, 86}, {14, 88}, {-42, 76}, {42, 74}}};
constexpr std::array<std::pair<double, double>, 5> kCreamDabs{{{0, -84}, {-64, 40}, {64, 40}, {0, 14}, {0, 106}}};
constexpr std::array<std::pair<double, double>, 5> kFaceFoam{{{-6, -88}, {-62, 36}, {62, 36}, {0, 104}, {4, 12}}};
constexpr std::array<std::pair<double, double>, 6> kHairFoam{{{-70, -140}, {0, -170}, {70, -140}, {-108, -86}, {108, -86}, {0, -120}}};
constexpr double kHairTop = -168;

// ---- The effects, loops and small clips ----------------------------------------------------

void defineLoops() {
    // The hint arrow bobbing towards what it points at (its tip is its registration point).
    defineLoop("ToolArrowBounce", hints("arrow"), 20,
               {key(1, 0, -14), key(10, 0, 0, 1.04), key(20, 0, -14)});
    defineLoop("ToolArrowBounceLeft", hints("arrowLeft"), 20, {key(1, 14, 0), key(10, 0, 0, 1.04), key(20, 14, 0)});
    defineLoop("ToolTargetPulse", hints("pulse"), 24, {key(1, 0, 0, 0.92, 0.9), key(12, 0, 0, 1.06, 0.35), key(24, 0, 0, 0.92, 0.9)});
    defineLoop("ToolSparkle", model("sparkles"), 16, {key(1, 0, 0, 0.9, 1, 0), key(8, 0, 0, 1.08, 0.7, 8), key(16, 0, 0, 0.9, 1, 0)});
    defineLoop("ToolDrips", fx("drips"), 12, {key(1, 0, 0, 1, 1), key(12, 0, 18, 1, 0.2)});
    defineLoop("ToolWater", fx("water"), 8, {key(1, 0, 0, 1, 1), key(4, 0, 6, 1, 0.85), key(8, 0, 0, 1, 1)});
    defineLoop("ToolAir", fx("air"), 8, {key(1, 0, 0, 0.94, 0.9), key(4, -8, 0, 1.04, 0.6), key(8, 0, 0, 0.94, 0.9)});
    defineLoop("ToolFlutter", model("exHair"), 6, {key(1, 0, 0, 1, 1, -3), key(3, 0, 0, 1, 1, 3), key(6, 0, 0, 1, 1, -3)});
    // The spray's mist mm: 1 off, 2 on.
    {
        auto d = timeline(2);
        d->place(named("puff", symbol("ToolMistPuff"), 2, 2));
        stopOnEveryFrame(*d);
        defineClip("ToolMist", d);
        defineLoop("ToolMistPuff", fx("mist"), 10, {key(1, 0, 0, 0.9, 1), key(5, -6, 0, 1.05, 0.7), key(10, 0, 0, 0.9, 1)});
    }
}

// ---- Tools on the shelves and the tool clip under the pointer --------------------------------

struct ShelfTool {
    const char* symbol;
    const char* art;
    double width, height;  // hit area above the spot
};
constexpr std::array<ShelfTool, 6> kToolsA{{{"ToolA1", "tube", 64, 118},
                                            {"ToolA2", "cup", 84, 92},
                                            {"ToolA3", "glass", 76, 104},
                                            {"ToolA4", "cream", 92, 74},
                                            {"ToolA5", "sponge", 96, 70},
                                            {"ToolA6", "faceTowel", 100, 74}}};
constexpr std::array<ShelfTool, 7> kToolsB{{{"ToolB1", "shampoo", 70, 124},
                                            {"ToolB2", "shower", 96, 116},
                                            {"ToolB3", "towel", 100, 84},
                                            {"ToolB4", "dryer", 100, 104},
                                            {"ToolB5", "conditioner", 70, 124},
                                            {"ToolB6", "comb", 104, 60},
                                            {"ToolB7", "spray", 74, 124}}};

static_assert(kToolsA.size() == C::TOOLS_A && kToolsB.size() == C::TOOLS_B);

void defineShelfTool(const ShelfTool& t) {
    auto d = timeline();
    d->place(named("", area(-t.width / 2 - 8, -t.height - 8, t.width + 16, t.height + 12), 1, 1));
    d->place(artAt(tools(t.art)));
    defineClip(t.symbol, d);
}

struct HeldTool {
    int frame;
    const char* art;           // drawn around the pointer
    double hx, hy, hw, hh;     // the working spot hitMc
    const char* extra = nullptr;  // a looping effect with the tool
    double ex = 0, ey = 0;
    bool extraBehind = false;     // the effect under the tool's art
};
const std::vector<HeldTool>& heldTools() {
    static const std::vector<HeldTool> v = {
        {C::DRAG_BRUSH, "brushPaste", -36, -30, 72, 48},
        {C::DRAG_RINSE1, "cupHeld", -34, -34, 68, 68},
        {C::DRAG_RINSE2, "glassHeld", -32, -38, 64, 76},
        {C::DRAG_CREAM, "creamHeld", -42, -36, 84, 68},
        {C::DRAG_SPONGE, "spongeHeld", -44, -32, 88, 62, "ToolDrips", 0, 30},
        {C::DRAG_FACE_TOWEL, "faceTowelHeld", -46, -32, 92, 64},
        {C::DRAG_TUBE, "tubeOpen", -12, -12, 24, 24},
        {C::DRAG_SHAMPOO1, "shampooHeld", -26, -24, 52, 48},
        {C::DRAG_SHOWER, "showerHeld", -36, -10, 72, 96, "ToolWater", 0, 0, true},
        {C::DRAG_TOWEL, "towelHeld", -48, -40, 96, 76},
        {C::DRAG_DRYER, "dryerHeld", -96, -20, 92, 80, "ToolAir", 0, 0},
        {C::DRAG_SHAMPOO2, "conditionerHeld", -26, -24, 52, 48},
        {C::DRAG_COMB, "combHeld", -54, -22, 108, 44},
        {C::DRAG_SPRAY, "sprayHeld", -96, -34, 96, 68},
        {C::DRAG_LATHER, "lather", -42, -56, 84, 96},
    };
    return v;
}

Def defineDragClip() {
    auto d = timeline(C::DRAG_LATHER);
    for (const auto& t : heldTools()) {
        if (t.extra && t.extraBehind) d->place(named("", symbol(t.extra), t.frame, t.frame, t.ex, t.ey));
        d->place(artAt(tools(t.art), t.frame, t.frame));
        if (t.extra && !t.extraBehind) d->place(named("", symbol(t.extra), t.frame, t.frame, t.ex, t.ey));
        d->place(named("hitMc", area(t.hx, t.hy, t.hw, t.hh), t.frame, t.frame));
    }
    d->place(named("mm", symbol("ToolMist"), C::DRAG_SPRAY, C::DRAG_SPRAY));
    stopOnEveryFrame(*d);
    auto make = [d]() -> rt::DisplayObjectPtr {
        auto mc = std::make_shared<rt::MovieClip>(d);
        // The tool under the pointer never takes the pointer's events itself.
        mc->mouseEnabled = false;
        mc->mouseChildren = false;
        return mc;
    };
    rt::ClassRegistry::add("dragMc_1171", make);
    return d;
}

// ---- The close-up of the toothpaste step ---------------------------------------------------

Def definePaste() {
    // pMc: 1 rests (nothing shown); 2 the cap pops; 9 to 31 the paste runs along the bristles.
    auto d = timeline(C::PASTE_END);
    const double x0 = kStroke[0].first - 16, x1 = kStroke[2].first + 14, y = kStroke[0].second + 6;
    d->place(keyed(artAt(closeup("pasteRibbon"), 9, 31), {keyXY(9, x0, y, 0.04, 1), keyXY(31, x0, y, 1, 1)}));
    d->place(keyed(artAt(closeup("bigTube"), 2, 31),
                   {key(2, x0 + 10, y - 34, 0.8, 0, 6), key(5, x0, y - 8, 1, 1, 0), key(9, x0, y - 8, 1, 1, 0),
                    key(29, x1, y - 8, 1, 1, 4), key(31, x1 + 30, y - 40, 1, 0, 10)}));
    d->place(keyed(artAt(closeup("bigCap"), 2, 10),
                   {key(2, x0 - 6, y - 14, 1, 1, -20), key(10, x0 - 70, y - 110, 1, 0, -160)}));
    addFrameAction(*d, 1, [](rt::MovieClip& mc) { mc.stop(); });
    addFrameAction(*d, C::PASTE_END, [](rt::MovieClip& mc) { mc.stop(); });
    defineClip("Tween1copy6_1153", d);

    auto z = timeline();
    z->place(artAt(closeup("card")));
    z->place(artAt(closeup("bigBrush")));
    z->place(named("pMc", symbol("Tween1copy6_1153"), 1, 1));
    defineClip("PasteCloseUp", z);
    return d;
}

// ---- Scene A's model ---------------------------------------------------------------------------

// A rinse: the cup comes to the mouth, the cheeks swish twice, the water goes into the sink.
Def defineRinse(const std::string& symbolName, const std::string& vessel) {
    auto d = timeline(C::RINSE_END);
    d->place(keyed(artAt(tools(vessel), 1, 18),
                   {key(1, 150, 190, 1, 0.2, 10), key(6, 96, 120, 1, 1, -8), key(14, 50, 92, 1, 1, -40), key(18, 110, 160, 1, 0, -10)}));
    d->place(artAt(model("mouthO"), 1, 16));
    d->place(artAt(model("mouthPuff"), 17, 48));
    for (const char* cheek : {"cheekPuffL", "cheekPuffR"}) {
        bool left = cheek[9] == 'L';
        d->place(keyed(artAt(model(cheek), 17, 48),
                       {key(17, 0, 0, 0.9, 1), key(22, left ? -4 : 0, 0, left ? 1.12 : 0.94), key(28, left ? 0 : 4, 0, left ? 0.94 : 1.12),
                        key(34, left ? -4 : 0, 0, left ? 1.12 : 0.94), key(40, left ? 0 : 4, 0, left ? 0.94 : 1.12), key(48, 0, 0, 1)}));
    }
    d->place(artAt(model("mouthO"), 49, 60));
    d->place(keyed(artAt(model("spitDrops"), 49, 60), {key(49, 0, 84, 0.6, 1), key(60, 0, 240, 1.1, 0.1)}));
    addFrameAction(*d, C::RINSE_END, [](rt::MovieClip& mc) { mc.stop(); });
    defineClip(symbolName, d);
    return d;
}

void defineBrushFoam() {
    // bub of the brushing frame: the teeth get clean and the foam grows, one frame a move.
    const int n = C::BAR_END_BRUSH;
    auto d = timeline(n);
    d->place(keyed(artAt(model("teethStains"), 1, n), {key(1, 0, 0, 1, 1), key(n - 6, 0, 0, 1, 0)}));
    for (int i = 0; i < 6; ++i) {
        int from = 4 + i * 9, to = from + 24;
        auto [x, y] = kMouthFoam[size_t(i)];
        d->place(keyed(artAt(model("mouthFoam" + std::to_string(i + 1)), from, n), {key(from, x, y, 0.3, 0), key(to, x, y, 1, 1)}));
    }
    d->place(keyed(artAt(model("teethShine"), 88, n), {key(88, 28, 56, 0.4, 0), key(n, 28, 56, 1, 1)}));
    stopOnEveryFrame(*d);
    defineClip("ToolBrushFoam", d);
}

Def defineCream() {
    // Group2_1167, bub of the face frame, stepped across tools 4 to 6: cream dabbed on (1 to
    // 50), washed into foam and off (50 to 99), dried to a clean glow (99 to 148).
    const int n = 150;
    auto d = timeline(n);
    for (int i = 0; i < 5; ++i) {
        int from = 2 + i * 8;
        auto [x, y] = kCreamDabs[size_t(i)];
        d->place(keyed(artAt(model("creamDab" + std::to_string(i + 1)), from, 98),
                       {key(from, x, y, 0.2, 0), key(from + 12, x, y, 1, 1), key(54, x, y, 1, 1), key(80, x, y, 1.1, 0)}));
    }
    for (int i = 0; i < 5; ++i) {
        int from = 52 + i * 6;
        auto [x, y] = kFaceFoam[size_t(i)];
        d->place(keyed(artAt(model("faceFoam" + std::to_string(i + 1)), from, 140),
                       {key(from, x, y, 0.3, 0), key(from + 14, x, y, 1, 1), key(100, x, y, 1, 1), key(118, x, y, 1.05, 0)}));
    }
    d->place(keyed(artAt(model("faceDrops"), 70, 146), {key(70, 0, 0, 1, 0), key(96, 0, 0, 1, 1), key(104, 0, 0, 1, 1), key(146, 0, 0, 1, 0)}));
    d->place(keyed(artAt(model("faceShine"), 128, n), {key(128, 0, 0, 0.5, 0), key(148, 0, 0, 1, 1)}));
    stopOnEveryFrame(*d);
    defineClip("Group2_1167", d);
    return d;
}

void defineModelA(ToolClipTimelines& t) {
    t.rinse1 = defineRinse("Tween1copy3_1134", "cupTilt");
    t.rinse2 = defineRinse("Tween1copy4_1135", "glassTilt");
    defineBrushFoam();
    t.cream = defineCream();
    auto d = timeline(C::MODEL_FACE);
    d->place(artAt(model("hairBackA"), 1, 6));
    d->place(artAt(model("bustA"), 1, 6));
    d->place(artAt(model("face"), 1, 6));
    d->place(artAt(model("brows"), 1, 6));
    d->place(artAt(model("eyesOpen"), 1, 1));
    d->place(artAt(model("eyesHappy"), 2, 2));
    d->place(artAt(model("eyesOpen"), 3, 5));
    d->place(artAt(model("eyesClosed"), 6, 6));
    d->place(artAt(model("mouthSmile"), 1, 1));
    d->place(artAt(model("mouthGrin"), 2, 2));
    d->place(artAt(model("mouthTeeth"), 3, 3));
    d->place(artAt(model("mouthSmile"), 6, 6));
    d->place(named("bub", symbol("ToolBrushFoam"), C::MODEL_BRUSHING, C::MODEL_BRUSHING));
    d->place(named("rinse", symbol("Tween1copy3_1134"), C::MODEL_RINSE1, C::MODEL_RINSE1));
    d->place(named("rinse", symbol("Tween1copy4_1135"), C::MODEL_RINSE2, C::MODEL_RINSE2));
    d->place(named("bub", symbol("Group2_1167"), C::MODEL_FACE, C::MODEL_FACE));
    d->place(artAt(model("hairFrontA"), 1, 6));
    d->place(named("", symbol("ToolSparkle"), 2, 2));
    stopOnEveryFrame(*d);
    defineClip("Tween9_1_1124", d);
    t.modelA = d;
}

// ---- Scene B's model and its hair ----------------------------------------------------------------

Def defineShampoo() {
    // df2_1197: 1 rests; 2 to 30 the shampoo drops onto the hair; 31 to 80 the lather grows; 81
    // to 130 the shower rinses it and wets the hair; 131 to 180 the towel dries the drops.
    const int n = 180;
    auto d = timeline(n);
    d->place(keyed(artAt(model("shampooDrop"), 2, 12), {key(2, 0, kHairTop - 130, 0.6, 1), key(12, 0, kHairTop - 8, 1, 1)}));
    d->place(keyed(artAt(model("shampooBlob"), 12, 46),
                   {key(12, 0, kHairTop + 2, 0.3, 1), key(30, 0, kHairTop + 2, 1, 1), key(46, 0, kHairTop + 2, 1, 0)}));
    for (int i = 0; i < 6; ++i) {
        int from = 31 + i * 6;
        auto [x, y] = kHairFoam[size_t(i)];
        d->place(keyed(artAt(model("hairFoam" + std::to_string(i + 1)), from, 128),
                       {key(from, x, y, 0.3, 0), key(from + 18, x, y, 1, 1), key(82, x, y, 1, 1), key(128, x, y, 1.05, 0)}));
    }
    d->place(keyed(artAt(model("hairDrops"), 90, n), {key(90, 0, 0, 1, 0), key(128, 0, 0, 1, 1), key(134, 0, 0, 1, 1), key(n - 2, 0, 0, 1, 0)}));
    for (int f : {1, C::SHAMPOO_POURED, 80}) addFrameAction(*d, f, [](rt::MovieClip& mc) { mc.stop(); });
    defineClip("df2_1197", d);
    return d;
}

void defineHair() {
    constexpr int kStep = C::BAR_END;
    // h1 of the hair styles that a tool works on: the next style fades in, one frame a move.
    defineFadeIn("ToolHairWetting", model("hf3"), kStep);
    defineFadeIn("ToolHairDryingFront", model("hf4"), kStep);
    defineFadeIn("ToolHairCombingFront", model("hf5"), kStep);
    defineFadeIn("ToolHairDryingBack", model("hb4"), kStep);
    defineFadeIn("ToolHairCombingBack", model("hb5"), kStep);
    {
        auto d = timeline(2);
        d->place(named("", symbol("ToolFlutter"), 2, 2));
        stopOnEveryFrame(*d);
        defineClip("ToolExHair", d);
    }
    // hMc1, the front hair: 1 the bun; 2 let down, tangled; 3 wet; 4 dried and fluffy; 5 combed.
    {
        auto d = timeline(5);
        for (int f = 1; f <= 5; ++f) d->place(artAt(model("hf" + std::to_string(f)), f, f));
        d->place(named("h1", emptyClip(), 1, 1));
        d->place(named("h1", symbol("ToolHairWetting"), 2, 2));
        d->place(named("h1", symbol("ToolHairDryingFront"), 3, 3));
        d->place(named("shampoo", symbol("df2_1197"), 2, 3));
        d->place(named("shampoo", symbol("df2_1197"), 4, 4));
        d->place(named("h1", symbol("ToolHairCombingFront"), 4, 4));
        d->place(named("h1", emptyClip(), 5, 5));
        d->place(named("", symbol("ToolSparkle"), 5, 5, 0, -40));
        d->place(named("ex_hair", symbol("ToolExHair"), 3, 3));  // the dryer's frame
        stopOnEveryFrame(*d);
        defineClip("ToolHairFront", d);
    }
    // hMc2, the hair behind the head, in the same five styles.
    {
        auto d = timeline(5);
        for (int f = 1; f <= 5; ++f) d->place(artAt(model("hb" + std::to_string(f)), f, f));
        d->place(named("h1", emptyClip(), 1, 2));
        d->place(named("h1", symbol("ToolHairDryingBack"), 3, 3));
        d->place(named("h1", symbol("ToolHairCombingBack"), 4, 4));
        d->place(named("h1", emptyClip(), 5, 5));
        stopOnEveryFrame(*d);
        defineClip("ToolHairBack", d);
    }
}

void defineModelB(ToolClipTimelines& t) {
    t.shampoo = defineShampoo();
    defineHair();
    auto d = timeline(2);
    d->place(named("hMc2", symbol("ToolHairBack"), 1, 2));
    d->place(artAt(model("bustB"), 1, 2));
    d->place(artAt(model("face"), 1, 2));
    d->place(artAt(model("brows"), 1, 2));
    d->place(artAt(model("eyesOpen"), 1, 1));
    d->place(artAt(model("eyesHappy"), 2, 2));
    d->place(artAt(model("mouthSmile"), 1, 1));
    d->place(artAt(model("mouthGrin"), 2, 2));
    d->place(named("hMc1", symbol("ToolHairFront"), 1, 2));
    d->place(named("", symbol("ToolSparkle"), 2, 2));
    stopOnEveryFrame(*d);
    defineClip("Tween9_1191", d);
    t.modelB = d;
}

// ---- The scene clips -------------------------------------------------------------------------

void defineScenes() {
    for (const auto& t : kToolsA) defineShelfTool(t);
    for (const auto& t : kToolsB) defineShelfTool(t);
    {
        auto d = timeline();
        d->place(named("modMc", symbol("Tween9_1_1124"), 1, 1, kFaceX, kFaceY));
        d->place(artAt("tools/counter.svg#counterFront"));
        for (size_t i = 0; i < kToolsA.size(); ++i)
            d->place(named(C::toolNameA(int(i) + 1), symbol(kToolsA[i].symbol), 1, 1, kSpots[i].first, kSpots[i].second));
        d->place(at(artAt(tools("duck")), kSpots[6].first, kSpots[6].second));
        defineClip("ToolSceneA", d);
    }
    {
        auto d = timeline();
        d->place(named("modMc", symbol("Tween9_1191"), 1, 1, kFaceX, kFaceY));
        d->place(artAt("tools/counter.svg#counterFront"));
        for (size_t i = 0; i < kToolsB.size(); ++i)
            d->place(named(C::toolNameB(int(i) + 1), symbol(kToolsB[i].symbol), 1, 1, kSpots[i].first, kSpots[i].second));
        defineClip("ToolSceneB", d);
    }
    {
        // flashMc: 1 nothing; from 2 a burst of light and sparkles, then it rests, empty again (so
        // that nothing of it is left over the scene to catch the pointer).
        auto d = timeline(18);
        d->place(keyed(artAt(fx("flash"), 2, 17), {key(2, 0, 0, 0.3, 1), key(8, 0, 0, 1.2, 0.9), key(17, 0, 0, 1.6, 0)}));
        d->place(keyed(artAt(fx("flashStars"), 2, 17), {key(2, 0, 0, 0.5, 0), key(6, 0, 0, 0.9, 1, 10), key(17, 0, 0, 1.3, 0, 30)}));
        addFrameAction(*d, 1, [](rt::MovieClip& mc) { mc.stop(); });
        addFrameAction(*d, 18, [](rt::MovieClip& mc) { mc.stop(); });
        defineClip("SceneFlash", d);
    }
}

// ---- The hint clip -----------------------------------------------------------------------------

bool inSceneB(const rt::MovieClip& mc) {
    auto* p = mc.parent();
    return p && p->getChildByName("washMc2");
}

void drawTarget(rt::MovieClip& hit, double w, double h) {
    auto& g = hit.graphics();
    g.clear();
    g.beginFill(0xFFFFFF, 0.16);
    g.lineStyle(5, 0xFFD23F, 0.95);
    g.drawEllipse(-w / 2, -h / 2, w, h);
    g.endFill();
    g.lineStyle(2, 0xFFFFFF, 0.9);
    g.drawEllipse(-w / 2 + 7, -h / 2 + 7, w - 14, h - 14);
}

// Frames 11 and 12: the target and its arrow go where the scene's doll needs them.
void placeTarget(rt::MovieClip& mc, int frame) {
    ToolTarget t = toolTarget(inSceneB(mc), frame);
    if (auto* hit = mc.child<rt::MovieClip>("hit1")) {
        hit->setPosition(t.x, t.y);
        drawTarget(*hit, t.width, t.height);
    }
    if (auto* pulse = mc.getChildByName("pulse")) {
        pulse->setPosition(t.x, t.y);
        pulse->setScaleX(t.width / 100);
        pulse->setScaleY(t.height / 100);
    }
    if (auto* arrow = mc.getChildByName("arrow")) arrow->setPosition(t.x, t.y - t.height / 2 - 4);
}

void defineHint() {
    auto d = timeline(C::HINT_BRUSH);
    // 2 to 8: an arrow over tool 1 to 7.
    for (size_t i = 0; i < kSpots.size(); ++i) {
        int f = int(i) + 2;
        d->place(named("arrow", symbol("ToolArrowBounce"), f, f, kSpots[i].first, kSpots[i].second - kArrowAboveSpot));
    }
    // 11 and 12: the target hit1.
    for (int f : {C::HINT_DROP, C::HINT_WORK}) {
        d->place(named("pulse", symbol("ToolTargetPulse"), f, f));
        d->place(named("hit1", emptyClip(), f, f));
        d->place(named("arrow", symbol("ToolArrowBounce"), f, f));
        addFrameAction(*d, f, [f](rt::MovieClip& mc) { placeTarget(mc, f); });
    }
    // 14, scene A: the stroke along the bristles of the close-up; scene B: the start button.
    const int s = C::HINT_STROKE_OR_START;
    d->place(named("path", [] { return art(hints("strokePath")); }, s, s, kCloseX, kCloseY));
    for (size_t i = 0; i < kStroke.size(); ++i) {
        auto dot = [i]() -> rt::DisplayObjectPtr {
            auto def = timeline();
            def->place(named("", area(-22, -22, 44, 44), 1, 1));
            def->place(artAt(hints("dot" + std::to_string(i + 1))));
            return rt::create<rt::MovieClip>(def);
        };
        d->place(named("hh" + std::to_string(i + 1), dot, s, s, kCloseX + kStroke[i].first, kCloseY + kStroke[i].second));
    }
    d->place(named("arrowStroke", symbol("ToolArrowBounce"), s, s, kCloseX + kStroke[0].first, kCloseY + kStroke[0].second - 26));
    d->place(named("btn1", symbol("ToolStartButton"), s, s, kBunX, kBunY));
    d->place(named("arrowStart", symbol("ToolArrowBounceLeft"), s, s, kBunX + 66, kBunY));
    addFrameAction(*d, s, [](rt::MovieClip& mc) {
        bool b = inSceneB(mc);
        for (const char* n : b ? std::vector<const char*>{"path", "hh1", "hh2", "hh3", "arrowStroke"}
                               : std::vector<const char*>{"btn1", "arrowStart"})
            if (auto* c = mc.getChildByName(n)) mc.removeChild(c);
    });
    // 15, scene A: the brush button over the close-up's brush.
    d->place(named("btn1", symbol("ToolBrushButton"), C::HINT_BRUSH, C::HINT_BRUSH, kCloseX, kCloseY));
    d->place(named("arrow", symbol("ToolArrowBounce"), C::HINT_BRUSH, C::HINT_BRUSH, kCloseX + 150,
                   kCloseY - 84));
    stopOnEveryFrame(*d);
    defineClip("ToolHint", d);

    {
        auto b = timeline();
        b->place(named("", area(-290, -80, 560, 150), 1, 1));
        b->place(artAt(hints("brushButton")));
        b->place(named("", symbol("ToolTargetPulse"), 1, 1, 168, 22));
        defineClip("ToolBrushButton", b);
    }
    {
        auto b = timeline();
        b->place(named("", area(-62, -62, 124, 124), 1, 1));
        b->place(named("", symbol("ToolTargetPulse"), 1, 1));
        b->place(artAt(hints("startButton")));
        defineClip("ToolStartButton", b);
    }
}

// ---- The progress panel --------------------------------------------------------------------------

void defineBar(const std::string& symbolName, int frames) {
    // The fill grows from the left end, one step a frame; frame 1 shows the empty track.
    auto d = timeline(frames);
    d->place(artAt(hints("barTrack"), 1, frames));
    d->place(keyed(artAt(hints("barFill"), 1, frames),
                   {keyXY(1, 0, 0, 0.02, 1, 0, false), keyXY(2, 0, 0, 1.0 / (frames - 1), 1, 1), keyXY(frames, 0, 0, 1, 1, 1)}));
    d->place(keyed(artAt(hints("barStar"), 1, frames),
                   {key(1, 0, 0, 1, 0, 0, false), key(2, kBarLength / (frames - 1), 0), key(frames, kBarLength, 0)}));
    stopOnEveryFrame(*d);
    defineClip(symbolName, d);
}

void definePanel() {
    defineBar("ToolBar50", C::BAR_END);
    defineBar("ToolBar100", C::BAR_END_BRUSH);
    auto d = timeline(4);
    d->place(artAt(hints("panelBox"), 2, 4));
    d->place(artAt(hints("iconFoam"), C::PANEL_RUB, C::PANEL_RUB));
    d->place(artAt(hints("iconTooth"), C::PANEL_BRUSH, C::PANEL_BRUSH));
    d->place(artAt(hints("iconDrop"), C::PANEL_WATER, C::PANEL_WATER));
    d->place(named("bar", symbol("ToolBar50"), C::PANEL_RUB, C::PANEL_RUB, -130, 0));
    d->place(named("bar", symbol("ToolBar100"), C::PANEL_BRUSH, C::PANEL_BRUSH, -130, 0));
    d->place(named("bar", symbol("ToolBar50"), C::PANEL_WATER, C::PANEL_WATER, -130, 0));
    stopOnEveryFrame(*d);
    defineClip("ToolProgress", d);
}

}  // namespace

ToolTarget toolTarget(bool sceneB, int hintFrame) {
    bool drop = hintFrame == C::HINT_DROP;
    if (sceneB) return drop ? ToolTarget{kFaceX, 176, 240, 96} : ToolTarget{kFaceX, 226, 300, 210};
    return drop ? ToolTarget{kFaceX, kFaceY + 68, 130, 80} : ToolTarget{kFaceX, kFaceY + 4, 224, 224};
}

ToolClipTimelines registerToolSymbols() {
    ToolClipTimelines t;
    defineLoops();
    t.drag = defineDragClip();
    t.paste = definePaste();
    defineModelA(t);
    defineModelB(t);
    defineScenes();
    defineHint();
    definePanel();
    return t;
}

}  // namespace library
