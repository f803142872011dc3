#include "library/ScreenSymbols.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "library/Library.h"
#include "runtime/Registry.h"
#include "runtime/TextField.h"

namespace library {

namespace {

using S = ScreenClips;
using Def = std::shared_ptr<rt::TimelineDef>;

Def timeline(int frames = 1) {
    auto d = std::make_shared<rt::TimelineDef>();
    d->frames(frames);
    return d;
}

// Multi-frame clips that only change frame when told to.
void stopOnEveryFrame(rt::TimelineDef& d) {
    for (int f = 1; f <= d.totalFrames; ++f) d.script(f, [](rt::MovieClip& mc) { mc.stop(); });
}

// The element files keep their viewBox at 0 0 and draw each piece around a centre; these
// are the centres, so that a piece placed at (x, y) is centred there.
struct PartsFile {
    const char* file;
    double cx, cy;
};
constexpr PartsFile BUTTONS{"screens/buttons.svg", 160, 160};
constexpr PartsFile PRELOADER{"screens/preloader.svg", 400, 200};
constexpr PartsFile INTRO{"screens/intro_parts.svg", 200, 240};
constexpr PartsFile PANEL{"screens/panel.svg", 200, 280};

rt::Placement partAt(const PartsFile& f, const std::string& id, int from = 1, int to = 1, double x = 0, double y = 0) {
    return artAt(std::string(f.file) + "#" + id, from, to, x - f.cx, y - f.cy);
}

// A one-frame clip holding a centred piece, so that it scales and turns about its centre.
void definePiece(const std::string& symbol, const PartsFile& f, const std::string& id) {
    auto def = timeline();
    def->place(partAt(f, id));
    defineClip(symbol, def);
}

rt::Placement placed(rt::Placement p, double scale = 1) {
    p.scaleX = p.scaleY = scale;
    return p;
}

using library::named;

rt::Placement plainClip(std::string name, int from, int to, double x = 0, double y = 0) {
    return named(std::move(name), [] { return rt::create<rt::MovieClip>(); }, from, to, x, y);
}

struct TextStyle {
    double width, height, size;
    unsigned color;
    unsigned outline;  // glow colour drawn around the letters; 0: none
};

// A text field centred on (x, y) of its parent.
rt::Placement textAt(std::string name, const TextStyle& s, int from, int to, double x, double y) {
    auto make = [s]() -> rt::DisplayObjectPtr {
        auto tf = rt::makeLabel({.width = s.width,
                                 .height = s.height,
                                 .size = s.size,
                                 .color = s.color,
                                 .bold = true,
                                 .align = "center",
                                 .mouseEnabled = true});
        if (s.outline)
            tf->setFilters({rt::GlowFilter{.color = s.outline, .alpha = 1, .blurX = 4, .blurY = 4, .strength = 8, .quality = 2}});
        return tf;
    };
    return named(std::move(name), make, from, to, x - s.width / 2, y - s.height / 2);
}

// ---- Label clips and buttons -----------------------------------------------------------------

struct LabelDef {
    const char* symbol;
    int lines;
    TextStyle style;
    std::string toCase = "caseUp";
};

LabelTimeline defineLabel(const LabelDef& l, const std::string& buttonArt = "", double textX = 0, double textY = 0) {
    auto def = timeline();
    bool ownButton = !buttonArt.empty();
    if (ownButton) def->place(partAt(BUTTONS, buttonArt));
    def->place(textAt(S::TEXT_FIELD, l.style, 1, 1, textX, textY));
    defineClip(l.symbol, def);
    return {l.symbol, l.lines, l.toCase, ownButton, def};
}

// A button: its art, and the label clip inside it when it has one.
void defineButton(const std::string& symbol, const std::string& art, const std::string& label = "", double lx = 0,
                  double ly = 0) {
    auto def = timeline();
    def->place(partAt(BUTTONS, art));
    if (!label.empty()) def->place(symbolAt(label, "lbl", 1, 1, lx, ly));
    defineClip(symbol, def);
}

void defineLabelsAndButtons(std::vector<LabelTimeline>& labels) {
    const TextStyle play{184, 70, 38, 0xFFFFFF, 0xB5176A};
    const TextStyle next{150, 64, 32, 0xFFFFFF, 0x0E7F68};
    const TextStyle more{136, 72, 24, 0xFFFFFF, 0x5B33B8};
    const TextStyle reset{144, 64, 30, 0xFFFFFF, 0xB9431A};
    const TextStyle show{150, 64, 32, 0xFFFFFF, 0xB5176A};
    const TextStyle replay{150, 60, 32, 0xFFFFFF, 0x1B5FB0};
    const TextStyle name{660, 112, 60, 0xFFFFFF, 0xA8145E};

    labels = {
        defineLabel({S::TEXT_PLAY, 2, play}),
        defineLabel({S::TEXT_NEXT, 2, next}),
        defineLabel({S::TEXT_MORE, 3, more}),
        defineLabel({S::TEXT_RESET, 2, reset}),
        defineLabel({S::TEXT_SHOW, 2, show}),
        defineLabel({S::TEXT_REPLAY, 1, replay}),
        // Tool scene A's next button is a label clip with the button's art inside.
        defineLabel({S::TEXT_NEXT_TOOLS, 2, next}, "btnNext", -32, 0),
        // The game's name on the title banner.
        defineLabel({S::TEXT_GAME_NAME, 2, name, "caseNo"}),
    };

    defineButton("PlayButton", "btnPlay", S::TEXT_PLAY, 0, 26);
    defineButton("NextButton", "btnNext", S::TEXT_NEXT, -32, 0);
    defineButton("MoreButton", "btnMore", S::TEXT_MORE, 30, 0);
    defineButton("ResetButton", "btnReset", S::TEXT_RESET, 30, 0);
    defineButton("ShowButton", "btnShow", S::TEXT_SHOW, -32, 0);
    defineButton("ReplayButton", "btnReplay", S::TEXT_REPLAY, 30, 0);
    defineButton("SaveOutfitButton", "btnSaveOutfit");
    defineButton("LoadOutfitButton", "btnLoadOutfit");
    defineButton("AlbumButton", "btnAlbum");
    defineButton("WallpaperButton", "btnWallpaper");
}

// ---- Stand-ins for symbols that other parts of the game define ---------------------------------

void defineStandIns() {
    // The toggles: frame 1 on, frame 2 off.
    for (auto [symbol, on, off] : {std::tuple{"MusicToggle", "musicOn", "musicOff"},
                                   std::tuple{"EffectsToggle", "soundOn", "soundOff"}}) {
        auto def = timeline(2);
        def->place(partAt(BUTTONS, on, 1, 1));
        def->place(partAt(BUTTONS, off, 2, 2));
        stopOnEveryFrame(*def);
        defineClip(symbol, def);
    }
    // The makeup cursor: frame 1 follows the pointer, frame 2 rests.
    {
        auto def = timeline(2);
        def->place(partAt(BUTTONS, "brush", 1, 2));
        stopOnEveryFrame(*def);
        defineClip("MakeupCursor", def);
    }
    // The item panels of face care and dress-up: the panel's place.
    for (auto [symbol, id] : {std::pair{"FaceCarePanel", "panel"}, {"DressUpPanel", "panel10"}}) {
        auto def = timeline();
        def->place(partAt(PANEL, id));
        defineClip(symbol, def);
    }
    // The tool scenes' clips: empty until the tool scenes fill them.
    for (const char* symbol : {"ToolSceneA", "ToolSceneB", "PasteCloseUp", "SceneFlash", "ToolHint", "ToolProgress",
                               "dragMc_1171"}) {
        auto def = timeline();
        defineClip(symbol, def);
    }
}

// ---- The preloader panel ---------------------------------------------------------------------

void definePreloader() {
    {
        auto fill = timeline();
        fill->place(partAt(PRELOADER, "fill"));
        defineClip("PreloaderBarFill", fill);
        auto bar = timeline();
        bar->place(partAt(PRELOADER, "track"));
        bar->place(symbolAt("PreloaderBarFill", "bar", 1, 1, -250, 0));
        defineClip("PreloaderBar", bar);
    }
    auto def = timeline(2);
    def->place(partAt(PRELOADER, "panel", 1, 2));
    def->place(textAt("loading", {540, 56, 36, 0xE8388A, 0}, 1, 1, 0, -78));
    def->place(textAt("Loader_txt", {200, 40, 26, 0x8A5CF0, 0}, 1, 1, 0, -32));
    def->place(symbolAt("PreloaderBar", "loadbar", 1, 1, 0, 18));
    def->place(textAt("wait", {540, 40, 24, 0x8A5CF0, 0}, 1, 1, 0, 74));
    def->place(textAt("wait2", {540, 80, 40, 0xE8388A, 0}, 2, 2, 0, 0));
    stopOnEveryFrame(*def);
    defineClip("PreloaderPanel", def);
}

// ---- The intro clip 元件3_28 ------------------------------------------------------------------

using library::key;
using library::keyed;

rt::Placement pieceAt(const std::string& symbol, int from, int to, std::vector<rt::FrameKey> keys = {}) {
    return keyed(symbolAt(symbol, "", from, to), std::move(keys));
}

void defineIntroPieces() {
    for (auto [symbol, id] : {std::pair{"IntroSun", "sun"}, {"IntroDollSleep", "dollSleep"}, {"IntroDollAwake", "dollAwake"},
                              {"IntroArmL", "armL"}, {"IntroArmR", "armR"}, {"IntroClock", "clock"}, {"IntroRing", "ring"},
                              {"IntroTapHint", "tapHint"}, {"IntroZ", "z"}, {"IntroSparkle", "sparkle"}})
        definePiece(symbol, INTRO, id);
    // nz_btn: the ringing alarm clock, wobbling in a loop of 8 frames.
    auto def = timeline(8);
    def->place(pieceAt("IntroTapHint", 1, 8, {key(1, 0, 0, 0.75, 1), key(8, 0, 0, 1.3, 0)}));
    def->place(pieceAt("IntroRing", 1, 2));
    def->place(pieceAt("IntroRing", 5, 6));
    def->place(pieceAt("IntroClock", 1, 8,
                       {key(1, 0, 0, 1, 1, -10), key(3, 0, -4, 1.05, 1, 10), key(5, 0, 0, 1, 1, -10),
                        key(7, 0, -4, 1.05, 1, 10), key(8, 0, 0, 1, 1, 0)}));
    defineClip("AlarmClock", def);
}

// The doll wakes up in her bedroom: asleep with Zzz while the sun comes up, the alarm clock
// rings and waits for a tap (frame 62), then she sits up and stretches (63 to 78).
Def defineIntro() {
    defineIntroPieces();
    const std::string room = "screens/intro_room.svg#";
    constexpr int END = S::INTRO_END_FRAME, WAIT = S::INTRO_WAIT_FRAME;
    auto def = timeline(END);
    // Night in the window gives way to the morning; the sun rises behind the wall.
    def->place(keyed(artAt(room + "night", 1, END), {key(1, 0, 0, 1, 1), key(18, 0, 0, 1, 1), key(66, 0, 0, 1, 0)}));
    def->place(pieceAt("IntroSun", 1, END, {key(1, 290, 500, 0.9), key(WAIT, 300, 262, 0.9), key(END, 300, 214, 1)}));
    def->place(artAt(room + "room", 1, END));
    def->place(artAt(room + "bedBack", 1, END));
    // Asleep on the pillow, breathing.
    std::vector<rt::FrameKey> breathe;
    for (int f = 1; f < WAIT; f += 15) {
        bool in = (f / 15) % 2 == 1;
        breathe.push_back(key(f, 800, in ? 443 : 446, in ? 0.8 : 0.78));
    }
    breathe.push_back(key(WAIT, 800, 446, 0.78));
    def->place(pieceAt("IntroDollSleep", 1, WAIT, breathe));
    // Awake: she sits up and stretches both arms.
    const double s = 0.75, up = 330, low = 420;
    auto arm = [&](const char* symbol, double sign) {
        double x = 800 - sign * 50 * s, y0 = low + 100 * s, y1 = up + 100 * s;
        const double a = 0.95;  // arm scale
        return pieceAt(symbol, WAIT + 1, END,
                       {key(WAIT + 1, x, y0, a, 1, 0), key(68, x, y1, a, 1, 20 * sign), key(73, x, y1, a, 1, 145 * sign),
                        key(76, x, y1, a, 1, 125 * sign), key(END, x, y1, a, 1, 140 * sign)});
    };
    def->place(pieceAt("IntroDollAwake", WAIT + 1, END, {key(WAIT + 1, 800, low, s), key(68, 800, up, s), key(END, 800, up, s)}));
    def->place(arm("IntroArmL", 1));
    def->place(arm("IntroArmR", -1));
    def->place(artAt(room + "blanket", 1, END));
    // The room brightens as the sun comes up.
    def->place(keyed(artAt(room + "darkness", 1, END),
                     {key(1, 0, 0, 1, 0.55), key(40, 0, 0, 1, 0.45), key(WAIT, 0, 0, 1, 0.25), key(74, 0, 0, 1, 0)}));
    // The alarm clock on the nightstand; on the wait frame it rings and waits for a tap.
    def->place(placed(symbolAt("IntroClock", "", 1, WAIT - 1, 532, 476), 0.9));
    def->place(placed(symbolAt("AlarmClock", S::ALARM, WAIT, WAIT, 532, 476), 0.9));
    def->place(placed(symbolAt("IntroClock", "", WAIT + 1, END, 532, 476), 0.9));
    // Zzz floating up while she sleeps.
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 2; ++c) {
            int from = 1 + 10 * i + 30 * c, to = std::min(from + 28, WAIT - 4);
            if (to - from < 12) continue;
            double x0 = 838, y0 = 404, x1 = 900 + 18 * i, y1 = 250 - 10 * i;
            def->place(pieceAt("IntroZ", from, to,
                               {key(from, x0, y0, 0.45, 0), key(from + 6, x0 + 18, y0 - 40, 0.7, 1, -8),
                                key(from + 18, x1 - 20, (y0 + y1) / 2 - 30, 0.95, 1, 8), key(from + 28, x1, y1, 1.15, 0, 0)}));
        }
    }
    // Sparkles around her once she is up.
    const double sp[3][3] = {{690, 250, 70}, {905, 235, 72}, {940, 360, 74}};
    for (auto& p : sp) {
        int from = int(p[2]);
        def->place(pieceAt("IntroSparkle", from, END,
                           {key(from, p[0], p[1], 0.1, 1, 0), key(std::min(from + 3, END), p[0], p[1], 1.2, 1, 30),
                            key(END, p[0], p[1], 0.8, 1, 60)}));
    }
    defineClip(S::INTRO, def);
    return def;
}

// ---- save_mc: the doll, and on the show screen the stage around her ------------------------------

void defineSaveMc() {
    auto def = timeline(2);
    def->place(artAt("screens/show_stage.svg", 2, 2, -SAVE_MC_X, -SAVE_MC_Y));
    def->place(placed(symbolAt("人物_43", "person_mc", 1, 2, -295, 42), 1.33));
    stopOnEveryFrame(*def);
    defineClip("SaveMc", def);
}

// ---- The root scene's own clips --------------------------------------------------------------------

void defineRootClips(ScreenClipTimelines& t) {
    defineClip("LINK_86", timeline());
    t.languageHolder = timeline();
    defineClip(S::LANGUAGE_HOLDER, t.languageHolder);
    t.settingsSlot = timeline();
    defineClip(S::SETTINGS_SLOT, t.settingsSlot);
}

// ---- The root scene's timeline -----------------------------------------------------------------------

std::shared_ptr<const rt::TimelineDef> buildRootTimeline() {
    auto d = std::make_shared<rt::TimelineDef>();
    d->frames(S::ROOT_FRAMES).label(S::LABEL_SHOW, S::FRAME_SHOW);
    const double bottom = 702, nextX = 1120;

    // 1 start-up
    d->place(artAt("screens/start.svg", 1, 1));
    d->place(symbolAt("PreloaderPanel", "bar_content", 1, 1, 640, 400));

    // backgrounds of 2 to 8 (the show screen's stage is inside save_mc)
    d->place(artAt("screens/title.svg", 2, 2));
    d->place(artAt("screens/intro_sky.svg", 3, 3));
    d->place(artAt("screens/facecare.svg", 4, 4));
    d->place(artAt("screens/dressing.svg", 5, 5));
    d->place(artAt("screens/bathroom.svg", 7, 8));

    // 2 title
    d->place(symbolAt("GameNameLabel", "title_txt", 2, 2, 640, 104));
    d->place(symbolAt("PlayButton", "play_btn", 2, 2, 930, 500));
    // The language selector's popup opens upwards and to the right: the holder stands low.
    d->place(placed(symbolAt(S::LANGUAGE_HOLDER, "lang_mc", 2, 2, 900, 706), 1.3));
    d->place(symbolAt(S::SETTINGS_SLOT, "config_mc", 2, 2, 40, 700));
    d->place(symbolAt("LINK_86", "detectMcC", 2, 2));

    // 3 intro
    d->place(symbolAt(S::INTRO, "intro_mc", 3, 3));
    d->place(symbolAt("NextButton", "next_btn", 3, 3, nextX, bottom));
    d->place(symbolAt("LINK_86", "detectMcE", 3, 3));

    // 4 face care, 5 dress-up, 6 show: the doll in save_mc stays across the three
    d->place(symbolAt("SaveMc", "save_mc", 4, 6, SAVE_MC_X, SAVE_MC_Y));
    d->place(symbolAt("FaceCarePanel", "wp_mc", 4, 4, 1062, 392));
    d->place(symbolAt("DressUpPanel", "wp_mc", 5, 5, 1062, 392));
    d->place(symbolAt("ResetButton", "reset_btn", 4, 5, 150, bottom));
    // On face care the close-up fills the bottom middle: the outfit buttons stand at the left
    // edge there, away from the lips, and beside the reset button on dress-up.
    d->place(symbolAt("SaveOutfitButton", "btnSave2", 4, 4, 82, 330));
    d->place(symbolAt("LoadOutfitButton", "btnLoad2", 4, 4, 82, 440));
    d->place(symbolAt("SaveOutfitButton", "btnSave2", 5, 5, 332, bottom));
    d->place(symbolAt("LoadOutfitButton", "btnLoad2", 5, 5, 442, bottom));
    d->place(symbolAt("NextButton", "next_btn", 4, 4, nextX, bottom));
    d->place(symbolAt("ShowButton", "show_btn", 5, 5, nextX, bottom));
    d->place(symbolAt("ReplayButton", "replay_btn", 6, 6, nextX, bottom));
    d->place(symbolAt("AlbumButton", "btnSave", 6, 6, 90, bottom));
    d->place(symbolAt("WallpaperButton", "btnWall", 6, 6, 200, bottom));
    d->place(symbolAt("Talvorn", "talvorn_mc", 6, 6, 790, 300)).scaleX = 250.0 / 780;  // a 250 x 300 area right of the doll
    d->place(symbolAt("MakeupCursor", "sb_mc", 4, 4, 790, 700));
    d->place(symbolAt("LINK_86", "detectMcD", 4, 4));
    d->place(symbolAt("LINK_86", "detectMcA", 5, 5));
    d->place(plainClip("detect2Mc", 6, 6));

    // the more-games button of 3 to 6
    d->place(symbolAt("MoreButton", "more_btn", 3, 6, 130, 62));

    // 7 tool scene A, 8 tool scene B: fresh clips on every entry
    d->place(symbolAt("ToolSceneA", "washMc1", 7, 7));
    d->place(symbolAt("PasteCloseUp", "zMc", 7, 7, 640, 320));
    d->place(symbolAt("ToolSceneB", "washMc2", 8, 8));
    d->place(symbolAt("SceneFlash", "flashMc", 8, 8, 640, 384));
    for (int f : {7, 8}) {
        d->place(symbolAt("ToolHint", "arrowMc", f, f));
        d->place(symbolAt("ToolProgress", "loadMc", f, f, 640, 70));
    }
    d->place(symbolAt(S::TEXT_NEXT_TOOLS, "next_btn1", 7, 7, nextX, bottom));
    d->place(symbolAt("NextButton", "next_btn2", 8, 8, nextX, bottom));
    for (int f : {7, 8}) d->place(symbolAt("dragMc_1171", "dragMc", f, f, 1600, 0));

    // the toggles, one instance each through the game screens
    d->place(symbolAt("MusicToggle", "music_mc", 2, 8, 1134, 62));
    d->place(symbolAt("EffectsToggle", "music_mc1", 2, 8, 1226, 62));
    return d;
}

}  // namespace

ScreenClipTimelines defineScreens() {
    ScreenClipTimelines t;
    defineLabelsAndButtons(t.labels);
    defineStandIns();
    definePreloader();
    t.intro = defineIntro();
    defineSaveMc();
    defineRootClips(t);
    return t;
}

std::shared_ptr<const rt::TimelineDef> rootTimeline() {
    static const auto def = buildRootTimeline();
    return def;
}

}  // namespace library
