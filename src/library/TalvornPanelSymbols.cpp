/*
 * Builds the panel, its rows, the banner and the placed clip as timelines, each assembled from the
 * inside out. Small helpers wrap art, text fields and child clips as placements, and the builders
 * add these back to front. Named children are made by factories that capture their style or
 * timeline, so they can run after the builder has returned. The registration function at the end
 * runs the builders and defines their symbols.
 */
#include "library/TalvornPanelSymbols.h"

#include "library/Library.h"
#include "runtime/TextField.h"

namespace library {

namespace {

using Def = std::shared_ptr<rt::TimelineDef>;
Def timeline() { return std::make_shared<rt::TimelineDef>(); }

const std::string kDir = "talvorn/panel/";

// An outline of 0 means no glow filter at all, so black cannot be chosen as the outline colour.
struct FieldStyle {
    double width, height, size;
    unsigned color;
    const char* align = "center";
    unsigned outline = 0;
};

// A text field with its box's top left at (x, y).
rt::Placement fieldAt(std::string name, FieldStyle s, double x, double y, int from = 1, int to = 1) {
    auto make = [s]() -> rt::DisplayObjectPtr {
        auto tf = rt::makeLabel({.width = s.width, .height = s.height, .size = s.size, .color = s.color, .bold = true, .align = s.align});
        if (s.outline)
            tf->setFilters({rt::GlowFilter{.color = s.outline, .alpha = 1, .blurX = 3, .blurY = 3, .strength = 6, .quality = 2}});
        return tf;
    };
    return named(std::move(name), make, from, to, x, y);
}

// A clip of the given timeline as a named child.
rt::Placement clipAt(std::string name, Def def, double x = 0, double y = 0, int from = 1, int to = 1) {
    // The factory makes a new MovieClip at each call, but they all use the same timeline, so a
    // change to def reaches every one.
    return named(std::move(name), [def]() -> rt::DisplayObjectPtr { return rt::create<rt::MovieClip>(def); }, from, to, x, y);
}

// A one-frame clip of art pieces (and more placements added by the caller).
Def artClip(std::initializer_list<std::string> refs) {
    auto d = timeline();
    for (const std::string& r : refs) d->place(artAt(kDir + r));
    return d;
}

Def skinTimeline() {
    auto head = artClip({"skin.svg#head"});
    head->place(fieldAt("txt", {470, 72, 50, 0xB4247A}, 405, 26));
    head->place(clipAt("btnClose", artClip({"skin.svg#close"})));
    auto d = timeline();
    d->place(artAt(kDir + "skin.svg#bg"));
    // The frame pieces come after the background so that a layer put in at index 1 lies beneath
    // them and is covered at its edges.
    for (const char* piece : {"frameLeft", "frameRight", "frameBottom"}) d->place(artAt(kDir + "skin.svg#" + piece));
    d->place(clipAt("mcHead", head));
    d->place(clipAt("btnUp", artClip({"skin.svg#up"})));
    d->place(clipAt("btnDown", artClip({"skin.svg#down"})));
    return d;
}

Def loadingCircleTimeline() {
    auto d = timeline();
    d->frames(kLoadingCircleFrames);
    auto p = artAt(kDir + "loading.svg", 1, kLoadingCircleFrames);
    std::vector<rt::FrameKey> keys;
    // One untweened key a frame turns the art in equal steps: frame 1 is at 0 degrees, frame 2 at
    // about 18.9 and frame 19 at about 341.1. The step from 19 back to 1 is then the same size,
    // and no angle shows twice.
    for (int f = 1; f <= kLoadingCircleFrames; ++f) keys.push_back(key(f, 0, 0, 1, 1, (f - 1) * 360.0 / kLoadingCircleFrames, false));
    d->place(keyed(p, keys));
    // Holds the circle at frame 1, so it turns only when other code moves the playhead.
    d->script(1, [](rt::MovieClip& mc) { mc.stop(); });
    return d;
}

Def rowTimeline() {
    auto ico = artClip({});
    ico->place(named("skeleton", [] { return art(kDir + "skeleton.svg"); }));
    auto featured = artClip({"row.svg#badge"});
    // The single key is there to tilt the label by -10 degrees, which fieldAt has no argument for.
    featured->place(keyed(fieldAt("txt", {78, 30, 20, 0xFFFFFF}, 0, 0), {key(1, 142, 0, 1, 1, -10, false)}));
    auto install = artClip({"row.svg#install"});
    install->place(fieldAt("txt", {210, 52, 32, 0xFFFFFF}, 863, 29));
    auto d = timeline();
    d->place(artAt(kDir + "row.svg#card"));
    d->place(clipAt("ico", ico, 168, 8));
    d->place(clipAt("loadingCircle", loadingCircleTimeline(), 218, 58));
    // The box ends at x 830 (300 + 530), short of the install label, which starts at 863.
    d->place(fieldAt("txtTitle", {530, 60, 38, 0x7A2FA8, "left"}, 300, 28));
    d->place(clipAt("featured", featured));
    d->place(clipAt("btnInstall", install));
    return d;
}

// An effect that plays once and stops at its last frame.
Def onceTimeline(int frames, rt::Placement p, std::vector<rt::FrameKey> keys) {
    auto d = timeline();
    d->frames(frames);
    // Stretches the art over the whole run, so callers need not give its last frame.
    p.to = frames;
    d->place(keyed(std::move(p), std::move(keys)));
    // The effect rests on its last key. The shine's key at 16 has alpha 0, so it stays unseen
    // until the clip is played again.
    d->script(frames, [](rt::MovieClip& mc) { mc.stop(); });
    return d;
}

Def bannerTimeline() {
    // The shine sweeping once over the icon.
    auto osv = onceTimeline(16, artAt(kDir + "shine.svg"), {key(1, -70, 0, 1, 0), key(3, -50, 0, 1, 1), key(14, 120, 0, 1, 1), key(16, 140, 0, 1, 0)});
    auto icoCont = timeline();
    icoCont->place(clipAt("osv", osv));
    // The bee flies a loop round the top right corner.
    auto bee = timeline();
    bee->frames(48);
    // The keys at 1 and 48 are equal and no script stops the clip, so the flight repeats without a
    // jump.
    bee->place(keyed(artAt(kDir + "bee.svg", 1, 48),
                     {key(1, 118, 18, 0.9), key(12, 136, 40, 1.0), key(24, 122, 62, 0.9), key(36, 100, 38, 1.0), key(48, 118, 18, 0.9)}));
    // Two sparkles twinkle by the icon.
    auto fx = timeline();
    fx->frames(30);
    fx->place(keyed(artAt(kDir + "sparkle.svg", 1, 30), {key(1, -92, 50, 0.2, 0), key(8, -92, 50, 1.1, 1), key(16, -92, 50, 0.3, 0), key(30, -92, 50, 0.3, 0)}));
    // The key at 12 repeats alpha 0 to make this sparkle wait: the first peaks at 8 and is gone by
    // 16, while this one peaks at 20.
    fx->place(keyed(artAt(kDir + "sparkle.svg", 1, 30), {key(1, 90, 170, 0.3, 0), key(12, 90, 170, 0.3, 0), key(20, 90, 170, 1.0, 1), key(30, 90, 170, 0.2, 0)}));
    // Both sparkles have alpha 0 at frame 30, so the stopped clip shows nothing.
    fx->script(30, [](rt::MovieClip& mc) { mc.stop(); });
    auto d = timeline();
    d->place(artAt(kDir + "banner.svg#card"));
    d->place(clipAt("icoCont", icoCont, -70, 40));
    d->place(artAt(kDir + "banner.svg#ribbon"));
    // Fields are centred on x 0 by starting at minus half their width: -110 for 220 here, -125 for
    // 250 below.
    d->place(fieldAt("txtMG", {220, 34, 22, 0x9A4A00, "center", 0xFFF6C8}, -110, -4));
    d->place(fieldAt("txt", {250, 36, 15, 0x7A2FA8}, -125, 188));
    d->place(clipAt("btnLeft", artClip({"banner.svg#left"})));
    d->place(clipAt("btnRight", artClip({"banner.svg#right"})));
    d->place(clipAt("fx", fx));
    d->place(clipAt("bee", bee));
    return d;
}

Def talvornTimeline() {
    auto d = timeline();
    d->place(named("talvorn_btn", [] {
        auto s = std::make_shared<rt::Sprite>();
        // The fill has alpha 0 but still counts towards the bounds; with no shape drawn the clip
        // would have no size.
        s->graphics().beginFill(0xFFFFFF, 0);
        s->graphics().drawRect(0, 0, kTalvornClipWidth, kTalvornClipHeight);
        s->graphics().endFill();
        return s;
    }));
    return d;
}

}  // namespace

std::shared_ptr<rt::TimelineDef> registerTalvornPanelSymbols() {
    defineClip(kMoreGamesSkinSymbol, skinTimeline());
    defineClip(kMoreGamesRowSymbol, rowTimeline());
    defineClip(kTalvornBannerSymbol, bannerTimeline());
    auto talvorn = talvornTimeline();
    defineClip(kTalvornClipSymbol, talvorn);
    // This is the same timeline object that was just defined, not a copy.
    return talvorn;
}

}  // namespace library
