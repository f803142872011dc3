#include "library/SelectorSymbols.h"

#include "library/Library.h"
#include "runtime/Registry.h"
#include "runtime/TextField.h"

namespace library {

namespace {

using S = SelectorSymbols;

// The flag clip: one frame a flag, each labelled, stopping where it is sent.
std::shared_ptr<rt::TimelineDef> defineFlag() {
    auto def = std::make_shared<rt::TimelineDef>();
    const auto& labels = flagLabels();
    def->frames(int(labels.size()));
    for (int f = 1; f <= int(labels.size()); ++f) {
        const std::string& label = labels[size_t(f - 1)];
        def->label(label, f);
        def->place(artAt("flags/" + label + ".svg", f, f));
        def->script(f, [](rt::MovieClip& mc) { mc.stop(); });
    }
    defineClip(S::FLAG, def);
    return def;
}

struct FieldLook {
    double x, width, height, size;
    unsigned color;
    unsigned outline;  // glow around the letters; 0: none
};

// A one-line centred text field at (x, 0) spanning frames 1 and 2.
rt::Placement fieldAt(const FieldLook& look) {
    auto make = [look]() -> rt::DisplayObjectPtr {
        auto tf = rt::makeLabel(
            {.width = look.width, .height = look.height, .size = look.size, .color = look.color, .bold = true, .align = "center"});
        if (look.outline)
            tf->setFilters({rt::GlowFilter{.color = look.outline, .blurX = 3, .blurY = 3, .strength = 6, .quality = 2}});
        return tf;
    };
    return named(S::CHILD_TEXT, make, 1, 2, look.x, 0);
}

rt::Placement flagAt(double x, double y, double scale) {
    auto p = symbolAt(S::FLAG, S::CHILD_FLAG, 1, 2, x, y);
    p.scaleX = p.scaleY = scale;
    return p;
}

// Two frames: closed and open, the flag at the left, the language's name beside it.
std::shared_ptr<rt::TimelineDef> defineComboBox() {
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(2);
    def->place(artAt("flags/combo_closed.svg", S::FRAME_CLOSED, S::FRAME_CLOSED));
    def->place(artAt("flags/combo_open.svg", S::FRAME_OPEN, S::FRAME_OPEN));
    def->place(flagAt(9, 5, 1));
    def->place(fieldAt({47, 89, S::COMBO_HEIGHT, 20, 0xFFFFFF, 0xA8145E}));
    for (int f : {1, 2}) def->script(f, [](rt::MovieClip& mc) { mc.stop(); });
    defineClip(S::COMBO_BOX, def);
    return def;
}

// The area that takes the pointer: an invisible fill over the whole button.
rt::Placement maskArea() {
    auto make = []() -> rt::DisplayObjectPtr {
        auto msk = std::make_shared<rt::Sprite>();
        msk->graphics().beginFill(0xFFFFFF, 0);
        msk->graphics().drawRect(0, 0, S::BUTTON_WIDTH, S::BUTTON_HEIGHT);
        msk->graphics().endFill();
        msk->buttonMode = true;
        return msk;
    };
    return named(S::CHILD_MASK, make, 1, 2);
}

// Two frames: normal and highlighted; the mask lies over the flag and the name.
std::shared_ptr<rt::TimelineDef> defineButton() {
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(2);
    def->place(artAt("flags/button_normal.svg", S::FRAME_NORMAL, S::FRAME_NORMAL));
    def->place(artAt("flags/button_over.svg", S::FRAME_HIGHLIGHTED, S::FRAME_HIGHLIGHTED));
    def->place(flagAt(4, 2.5, 2.0 / 3));
    def->place(fieldAt({28, 99, S::BUTTON_HEIGHT, 12, 0x7A1F5C, 0}));
    def->place(maskArea());
    for (int f : {1, 2}) def->script(f, [](rt::MovieClip& mc) { mc.stop(); });
    defineClip(S::BUTTON, def);
    return def;
}

}  // namespace

const std::vector<std::string>& flagLabels() {
    static const std::vector<std::string> labels = {
        "en_us", "en_uk", "ru", "fr", "es_ar", "es_mx", "br", "pt", "nl", "zh", "de", "es", "it", "ja",
        "pl",    "sv",    "tr", "ko", "ar",   "ms",    "th", "da", "fi", "hu", "nb", "hi", "cs", S::FLAG_FALLBACK,
    };
    return labels;
}

SelectorTimelines registerSelectorSymbols() {
    defineFlag();
    SelectorTimelines t;
    t.comboBox = defineComboBox();
    t.button = defineButton();
    return t;
}

}  // namespace library
