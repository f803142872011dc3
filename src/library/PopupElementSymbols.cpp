/*
 * Registers the clips used by the age and parents' task popups: bitmaps drawn from SVG,
 * backgrounds, a scrolling list, two keypads and a question board. Compound clips are built as
 * timelines of art, text fields and buttons, with text going from FieldStyle through makeField()
 * to fieldAt(). Button labels start empty and are reached by name, as `txt` inside the named
 * button. A symbol that is already registered is left alone, so the first registration wins.
 */
#include "library/PopupElementSymbols.h"

#include <memory>
#include <string>

#include "library/Library.h"
#include "runtime/Registry.h"
#include "runtime/TextField.h"

namespace library {

namespace {

using Def = std::shared_ptr<rt::TimelineDef>;

constexpr unsigned INK = 0x4A3A22;       // the clips' dark brown text
constexpr unsigned SCREEN_INK = 0xF4F4F4; // text on the dark age screens (the code recolours it)

Def timeline() { return std::make_shared<rt::TimelineDef>(); }

// Callers fill this by position, as in {300, 72, 52, SCREEN_INK}, so a new member belongs at the
// end. align is a bare pointer kept inside the placement's function, so it must point to text that
// lives on, such as a literal.
struct FieldStyle {
    double width, height, size;
    unsigned color;
    const char* align = "center";
    bool multiline = false;
};

std::shared_ptr<rt::TextField> makeField(const FieldStyle& s) {
    return rt::makeLabel({.width = s.width,
                          .height = s.height,
                          .size = s.size,
                          .color = s.color,
                          .bold = true,
                          .align = s.align,
                          .font = rt::DEFAULT_FONT,
                          .multiline = s.multiline});
}

rt::Placement fieldAt(std::string name, const FieldStyle& s, double x, double y, std::string text = "") {
    // The style and text are captured by value because the function runs after fieldAt() has
    // returned; each run makes a new field.
    return named(std::move(name), [s, text]() -> rt::DisplayObjectPtr {
        auto tf = makeField(s);
        if (!text.empty()) tf->setText(text);
        return tf;
    }, 1, 1, x, y);
}

// A button clip: its art and an empty label field `txt` centred over the art's box.
rt::Placement keyAt(std::string name, const std::string& artRef, double w, double h, double size, double x, double y) {
    auto def = timeline();
    def->place(artAt(artRef));
    // The box is one and a half times the text size, and 6 is taken off the key's height before
    // centring. A key 78 high with size 40 gets a label 60 high at y = (78 - 6 - 60) / 2 = 6.
    FieldStyle label{w, size * 1.5, size, INK};
    // Pango's line box is about 1.36 times the size; centre it on the key's face.
    def->place(fieldAt("txt", label, 0, (h - 6 - label.height) / 2));
    return named(std::move(name), [def]() -> rt::DisplayObjectPtr { return rt::create<rt::MovieClip>(def); }, 1, 1, x, y);
}

// One line's height of a field of this style.
double lineHeight(const FieldStyle& s) {
    auto tf = makeField(s);
    // Measuring three lines and then two cancels any fixed margin in textHeight(): (3h + m) - (2h
    // + m) = h. The style has to be multiline for this to work.
    tf->setText("2000\n2000\n2000");
    double three = tf->textHeight();
    tf->setText("2000\n2000");
    return three - tf->textHeight();
}

// ---- Bitmaps and vector backgrounds ---------------------------------------------------------------

void defineBitmap(const char* symbol, const std::string& ref) {
    // The pixels are drawn once, on the first instance, and shared by every later one.
    auto pixels = std::make_shared<std::shared_ptr<rt::BitmapData>>();
    rt::ClassRegistry::add(symbol, [ref, pixels, symbol]() -> rt::DisplayObjectPtr {
        // The outer pointer is a slot shared by all copies of this factory, so pixels stored on
        // the first run are found again on later ones. Drawing here also delays loading the art
        // until an instance is wanted.
        if (!*pixels) {
            auto a = art(ref);
            rt::Rect b = a->getBounds(nullptr);
            // Adding 0.999 rounds a fractional edge up, so 120.2 becomes 121 while 120 stays 120.
            // The size runs from the origin to the art's far edge, which keeps any offset of the
            // art inside the bitmap.
            auto data = std::make_shared<rt::BitmapData>(int(b.x + b.width + 0.999), int(b.y + b.height + 0.999), true, 0);
            data->draw(*a);
            *pixels = data;
        }
        auto clip = rt::create<rt::MovieClip>();
        auto bmp = std::make_shared<rt::Bitmap>(*pixels);
        bmp->name = "bmp";
        clip->addChild(bmp);
        clip->setSymbolName(symbol);
        return clip;
    });
}

// ---- McScroll -------------------------------------------------------------------------------------------

void defineScroll() {
    auto def = timeline();
    const std::string f = "privacy/scroll.svg#";
    def->place(artAt(f + "card"));
    def->place(artAt(f + "band"));
    // The height is 0 for now because it depends on the line height, which is measured from this
    // same style.
    FieldStyle years{252, 0, 44, INK, "center", true};
    double line = lineHeight(years);
    // Four lines of room hold the three visible ones with space to spare. With a line of 60 the
    // field goes to y = 206 - 2 - 90 = 114, and its middle line runs from 176 to 236 around the
    // band's centre at 206.
    years.height = 4 * line + 4;
    // The middle of the three lines sits on the band (172..240).
    def->place(fieldAt("txt", years, 24, 206 - 2 - 1.5 * line));
    // The fades are placed after the text so that they lie over its upper and lower lines.
    def->place(artAt(f + "fades"));
    // The buttons get no offset of their own, so their position comes from the drawing.
    auto button = [&](const char* name, const char* id) {
        auto b = timeline();
        b->place(artAt(f + id));
        def->place(named(name, [b]() -> rt::DisplayObjectPtr { return rt::create<rt::MovieClip>(b); }));
    };
    button("btnUp", "up");
    button("btnDown", "down");
    defineClip(SYMBOL_MC_SCROLL, def);
}

// ---- McAge9 and McAge20 ---------------------------------------------------------------------------------

constexpr double KEY_W = 96, KEY_H = 78;
const std::string KEY = "privacy/keypad.svg#key";

rt::Placement ageScreen(const char* id, double w, double x) {
    return artAt(std::string("privacy/keypad.svg#") + id, 1, 1, x, 0);
}

void defineAge9() {
    auto def = timeline();
    def->place(ageScreen("display", 300, 0));
    def->place(fieldAt("txt_age", {300, 72, 52, SCREEN_INK}, 0, 4));
    // 1 2 3 / 4 5 6 / 7 8 9 / . 0 <-
    for (int d = 1; d <= 9; ++d) {
        // Digit 6 gives column 2, row 1 and so (204, 190). The steps of 102 and 90 leave gaps of 6
        // and 12 between keys of 96 x 78.
        int col = (d - 1) % 3, row = (d - 1) / 3;
        def->place(keyAt("b" + std::to_string(d), KEY, KEY_W, KEY_H, 40, col * 102, 100 + row * 90));
    }
    // The fourth row holds b0 in the middle column and bb in the right one.
    def->place(keyAt("b0", KEY, KEY_W, KEY_H, 40, 102, 100 + 3 * 90));
    def->place(keyAt("bb", KEY, KEY_W, KEY_H, 40, 204, 100 + 3 * 90));
    defineClip(SYMBOL_MC_AGE9, def);
}

void defineAge20() {
    auto def = timeline();
    // The grid below is 4 x 108 + 96 = 528 wide, so a display of 300 at x = 114 is centred over
    // it. The key bb at 432 lines up with the last column.
    def->place(ageScreen("display", 300, 114));
    def->place(fieldAt("txt_age", {300, 72, 52, SCREEN_INK}, 114, 4));
    def->place(keyAt("bb", KEY, KEY_W, KEY_H, 40, 432, 3));
    // Button n shows 19 - n; the grid reads 0 to 19 left to right, top to bottom.
    for (int n = 0; n <= 19; ++n) {
        // Names run against the reading order: b19 is the top left key for 0, and b0 the bottom
        // right one for 19, at (432, 364). Code that labels or reads the keys has to use the same
        // 19 - n.
        int shown = 19 - n, col = shown % 5, row = shown / 5;
        def->place(keyAt("b" + std::to_string(n), KEY, KEY_W, KEY_H, 34, col * 108, 100 + row * 88));
    }
    defineClip(SYMBOL_MC_AGE20, def);
}

// ---- McParentsTask --------------------------------------------------------------------------------------

void defineParentsTask() {
    auto def = timeline();
    const std::string f = "privacy/task.svg#";
    def->place(artAt(f + "board"));
    def->place(fieldAt("txt_task", {420, 80, 56, INK}, 110, 43));
    def->place(fieldAt("txt_X", {420, 60, 40, 0x9A6B12}, 110, 78));
    // Six answers of width 92 in steps of 108 from x = 4 end at 636, which leaves equal margins of
    // 4 within a width of 640.
    for (int i = 0; i < 6; ++i) def->place(keyAt("b" + std::to_string(i), f + "answer", 92, 100, 38, 4 + i * 108, 196));
    // This field, unlike the others here, gets its text when it is made, so a new clip already
    // carries the message.
    def->place(fieldAt("txt_wrong", {640, 50, 30, 0xD0402E}, 0, 320, "Oops, not quite. Try this one!"));
    defineClip(SYMBOL_MC_PARENTS_TASK, def);
}

}  // namespace

void definePopupElementSymbols() {
    struct Bitmap {
        const char* symbol;
        const char* art;
    };
    // Each pair becomes its own symbol with its own pixel slot. Only the two pointers are passed
    // on, so nothing depends on this temporary list after the loop.
    for (const Bitmap& b : {Bitmap{SYMBOL_BMP_BG_DARK, "privacy/bg_dark.svg"}, Bitmap{SYMBOL_BMP_BG_HONEY, "privacy/bg_honey.svg"},
                            Bitmap{SYMBOL_BMP_BTN_HONEY, "privacy/btn_honey.svg"}, Bitmap{SYMBOL_BMP_FLAG_UP, "privacy/flag_up.svg"},
                            Bitmap{SYMBOL_BMP_FLAG_DOWN, "privacy/flag_down.svg"}})
        if (!rt::ClassRegistry::has(b.symbol)) defineBitmap(b.symbol, b.art);
    if (!rt::ClassRegistry::has(SYMBOL_VEC_BG_HONEY)) defineArtClip(SYMBOL_VEC_BG_HONEY, "privacy/vec_bg_honey.svg");
    if (!rt::ClassRegistry::has(SYMBOL_VEC_BG_BLUE)) defineArtClip(SYMBOL_VEC_BG_BLUE, "privacy/vec_bg_blue.svg");
    if (!rt::ClassRegistry::has(SYMBOL_MC_SCROLL)) defineScroll();
    if (!rt::ClassRegistry::has(SYMBOL_MC_AGE9)) defineAge9();
    if (!rt::ClassRegistry::has(SYMBOL_MC_AGE20)) defineAge20();
    if (!rt::ClassRegistry::has(SYMBOL_MC_PARENTS_TASK)) defineParentsTask();
}

}  // namespace library
