/*
 * Builds the timelines of the policy panel, the settings button and the cookie bar from SVG art,
 * text fields and nested clips, then registers them under their symbol names. Each accessor runs
 * its builder on the first call and keeps the result, so registration and classes built on a
 * timeline share one definition. Positions are relative to each clip's own origin.
 */
#include "library/PrivacyPanelSymbols.h"

#include "library/Library.h"
#include "runtime/Registry.h"
#include "runtime/TextField.h"

namespace library {

namespace {

using Def = std::shared_ptr<rt::TimelineDef>;

constexpr unsigned TEXT_INK = 0x3B2F4A;

// The text wraps at width w for every caller, so even the 150 wide OK label breaks a long caption
// onto a second line instead of running on.
std::shared_ptr<rt::TextField> field(double w, double h, double size, unsigned color, const char* align, bool bold) {
    return rt::makeLabel({.width = w,
                          .height = h,
                          .size = size,
                          .color = color,
                          .bold = bold,
                          .align = align,
                          .font = rt::DEFAULT_FONT,
                          .multiline = true,
                          .wordWrap = true,
                          .mouseEnabled = true});
}

// The factory captures def by value, so the placement keeps the definition alive, and each run
// makes a new clip over that same definition. The default span is frame 1 only; a child of a
// multi-frame parent must pass its own range.
rt::Placement clipOf(std::string name, Def def, int from = 1, int to = 1, double x = 0, double y = 0) {
    return named(std::move(name), [def]() -> rt::DisplayObjectPtr { return rt::create<rt::MovieClip>(def); }, from, to, x, y);
}

Def makePolicy() {
    auto def = std::make_shared<rt::TimelineDef>();
    def->place(artAt("privacy/policy.svg#policyBg"));
    def->place(named("txt", [] { return field(1110, 100, 24, TEXT_INK, "left", false); }, 1, 1, -570, -340));
    // The window runs from x -590 to 560, and the text from -570 to 540, which leaves 20 on either
    // side. Keep the two in step when resizing.
    def->place(named("txtMask", [] {
        auto s = std::make_shared<rt::Shape>();
        s->graphics().beginFill(0xFFFFFF);
        s->graphics().drawRect(-590, -352, 1150, 682);
        s->graphics().endFill();
        return s;
    }));
    auto thumb = std::make_shared<rt::TimelineDef>();
    thumb->place(artAt("privacy/policy.svg#thumb"));
    def->place(clipOf("btnScroll", thumb, 1, 1, 587, -260));
    auto close = std::make_shared<rt::TimelineDef>();
    close->place(artAt("privacy/policy.svg#btnClose"));
    def->place(clipOf("btnClose", close, 1, 1, 587, -335));
    return def;
}

// The menu's slot: a clip holding its placeholder art.
Def slotDef() {
    auto def = std::make_shared<rt::TimelineDef>();
    def->place(artAt("privacy/config.svg#slot"));
    return def;
}

Def makeBtnConfig() {
    auto menu = std::make_shared<rt::TimelineDef>();
    menu->frames(8);
    // One definition serves both slots in all four quadrants, so a change to it shows in every
    // one.
    auto slot = slotDef();
    // Quadrants 1 and 4 (left) open to the right, 2 and 3 (right) to the left.
    for (int q = 1; q <= 4; ++q) {
        // Each quadrant takes two consecutive frames: q = 3 gives one = 5 and two = 6, and q = 4
        // ends on frame 8, the menu's last.
        int one = 1 + 2 * (q - 1), two = one + 1;
        bool right = q == 1 || q == 4;
        const char* side = right ? "Right" : "Left";
        double dir = right ? 1 : -1;
        menu->place(artAt(std::string("privacy/config.svg#plate") + side + "1", one, one));
        menu->place(artAt(std::string("privacy/config.svg#plate") + side + "2", two, two));
        // Both slots span the quadrant's two frames, and dir mirrors their x: 105 and 215 when
        // opening right, -105 and -215 when opening left.
        menu->place(clipOf("btnPrv", slot, one, two, dir * 105, 0));
        menu->place(clipOf("btnCns", slot, one, two, dir * 215, 0));
    }
    // Without this stop, playback would run on from frame 1 through the other quadrants' frames.
    menu->script(1, [](rt::MovieClip& c) { c.stop(); });
    auto gear = std::make_shared<rt::TimelineDef>();
    gear->frames(2);
    gear->place(artAt("privacy/config.svg#gearClosed", 1, 1));
    gear->place(artAt("privacy/config.svg#gearOpen", 2, 2));
    gear->script(1, [](rt::MovieClip& c) { c.stop(); });

    auto def = std::make_shared<rt::TimelineDef>();
    rt::Placement m = clipOf("menu", menu);
    m.visible = false;  // the gear opens it
    def->place(std::move(m));
    // Placed after the menu to remain child 1, the position the header documents.
    def->place(clipOf("gear", gear));
    return def;
}

Def makeBottomBar() {
    auto def = std::make_shared<rt::TimelineDef>();
    auto bg = std::make_shared<rt::TimelineDef>();
    bg->place(artAt("privacy/bottombar.svg#barBg"));
    def->place(clipOf("bg", bg));
    def->place(named("txt", [] { return field(960, 150, 28, 0xFFFFFF, "left", false); }, 1, 1, -620, 0));
    auto label = std::make_shared<rt::TimelineDef>();
    // The offset is half the field's size, -150 / 2 and -44 / 2, which centres the label on its
    // clip's origin and so on the button.
    label->place(named("txt", [] { return field(150, 44, 28, 0xFFFFFF, "center", true); }, 1, 1, -75, -22));
    auto ok = std::make_shared<rt::TimelineDef>();
    ok->place(artAt("privacy/bottombar.svg#btnOk"));
    ok->place(clipOf("txt", label));
    def->place(clipOf("btnOk", ok, 1, 1, 496, 75));
    auto link = std::make_shared<rt::TimelineDef>();
    link->place(artAt("privacy/bottombar.svg#linkArea"));
    def->place(clipOf("link", link));
    return def;
}

}  // namespace

Def mcPolicyTimeline() {
    // Only the pointer is const: a change made to the definition through it reaches every user of
    // this timeline.
    static const Def def = makePolicy();
    return def;
}

Def btnConfigTimeline() {
    static const Def def = makeBtnConfig();
    return def;
}

Def mcPrivacyBottomBarTimeline() {
    static const Def def = makeBottomBar();
    return def;
}

void definePrivacyPanelSymbols() {
    if (!rt::ClassRegistry::has(SYMBOL_MC_POLICY)) defineClip(SYMBOL_MC_POLICY, mcPolicyTimeline());
    if (!rt::ClassRegistry::has(SYMBOL_BTN_CONFIG)) defineClip(SYMBOL_BTN_CONFIG, btnConfigTimeline());
    if (!rt::ClassRegistry::has(SYMBOL_MC_PRIVACY_BOTTOM_BAR)) defineClip(SYMBOL_MC_PRIVACY_BOTTOM_BAR, mcPrivacyBottomBarTimeline());
    if (!rt::ClassRegistry::has(SYMBOL_BTN_CONFIG_MC)) {
        auto holder = std::make_shared<rt::TimelineDef>();
        // The child is named by symbol instead of being given btnConfigTimeline(), so a class
        // registered as BtnConfig can supply it. That name is already registered by this point.
        holder->place(symbolAt(SYMBOL_BTN_CONFIG, "cfg"));
        defineClip(SYMBOL_BTN_CONFIG_MC, holder);
    }
}

}  // namespace library
