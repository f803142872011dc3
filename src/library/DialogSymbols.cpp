/*
 * Builds the two dialogs from their art and from one table that gives each text field its key,
 * English text, box and colours. Placements create the fields without text; once a clip is built,
 * a walk through its children matches fields to the table by name and writes their texts. The same
 * walk can be run again later, so a standing dialog can take up another language. The timelines
 * are made once and shared.
 */
#include "library/DialogSymbols.h"

#include <algorithm>

#include "library/Library.h"
#include "runtime/Log.h"
#include "runtime/TextField.h"

namespace library {

namespace {

// Coordinates are those of the whole dialog, even for a button's label: the button clips are
// placed without an offset, so ok_label at 222, 300 lies where the button's art is drawn.
struct Box {
    double x, y, width, height;
    unsigned color;
    unsigned outline;  // glow around the letters; 0: none
};

struct FieldArt {
    DialogText text;
    Box box;
};

constexpr FieldArt kFields[] = {
    {{"text_label", "IDS_TR_NETWORK_CONNECTION_FAILED", "Network connection failed. Please check your connection and try again.", 34, 5},
     {48, 158, 544, 130, 0x6A1B9A, 0}},
    {{"ok_label", "IDS_TR_OK", "OK", 36, 1}, {222, 300, 196, 66, 0xFFFFFF, 0x1B7A3E}},
    {{"resume_title_txt", "IDS_TR_RESUME_THE_GAME", "Resume the game", 44, 1}, {40, 22, 720, 84, 0xFFFFFF, 0xA0307A}},
    {{"resume_tap_txt", "IDS_TR_TAP_HERE_TO_RESUME", "Tap here to resume", 30, 1}, {60, 240, 680, 50, 0x6A1B9A, 0}},
    {{"leave_title_txt", "IDS_TR_EXIT_THE_GAME", "Exit the game?", 44, 1}, {40, 22, 720, 84, 0xFFFFFF, 0xA0307A}},
    {{"leave_question_txt", "IDS_TR_LEAVE_THE_GAME", "Do you want to leave the game?", 32, 2}, {60, 150, 680, 120, 0x6A1B9A, 0}},
    {{"yes_txt", "IDS_TR_YES", "Yes", 36, 1}, {36, 330, 144, 74, 0xFFFFFF, 0xC43E1C}},
    {{"no_txt", "IDS_TR_NO", "No", 36, 1}, {620, 330, 144, 74, 0xFFFFFF, 0x1B7A3E}},
};

const FieldArt* fieldArt(std::string_view name) {
    for (const FieldArt& f : kFields)
        if (name == f.text.field) return &f;
    return nullptr;
}

DialogTextSource& textSource() {
    static DialogTextSource source;
    return source;
}

// The English text stands in whenever no source is set, the source returns an empty string or it
// throws a std::exception, so one failing key doesn't stop the other fields from being filled.
std::string textFor(const DialogText& t) {
    std::string text;
    if (auto& source = textSource()) {
        try {
            text = source(t.key);
        } catch (const std::exception& e) {
            rt::log(std::string("[Dialogs] no text for ") + t.key + ": " + e.what());
        }
    }
    return text.empty() ? t.english : text;
}

// Writes the text into the field's box: the art's size, smaller until it fits in its lines,
// centred on the box's middle line.
void fill(rt::TextField& tf, const FieldArt& a) {
    const DialogText& t = a.text;
    tf.setText(textFor(t));
    rt::TextFormat f = tf.getTextFormat();
    // Restarts from the table's size, not the field's current one, so a short text regains full
    // size after a long one had shrunk it. A size of 34 is tried as 34, 32, 30 and so on; 12 is
    // accepted even if the text still doesn't fit, which ends the loop.
    for (double size = t.size;; size -= 2) {
        f.size = size;
        tf.setTextFormat(f);
        if (size <= 12 || (tf.numLines() <= t.lines && tf.textWidth() <= a.box.width - 4 && tf.textHeight() <= a.box.height))
            break;
    }
    // Worked out from the box each time, so repeated fills don't make the field drift. With y 300,
    // height 66 and a text 40 high, the field goes to 300 + 13 - 2 = 311.
    tf.setPosition(a.box.x, a.box.y + (a.box.height - tf.textHeight()) / 2 - 2);
}

// The name must be in the table, as the lookup result is used unchecked. The factory may run after
// this call has returned; its reference stays valid because it points into the static table.
rt::Placement textField(const char* field) {
    const FieldArt& a = *fieldArt(field);
    auto make = [&a]() -> rt::DisplayObjectPtr {
        // Only fields allowed several lines wrap; a one-line field such as ok_label has to shrink
        // instead.
        auto tf = rt::makeLabel({.width = a.box.width,
                                 .height = a.box.height,
                                 .size = a.text.size,
                                 .color = a.box.color,
                                 .bold = true,
                                 .align = "center",
                                 .multiline = a.text.lines > 1,
                                 .wordWrap = a.text.lines > 1});
        if (a.box.outline)
            tf->setFilters({rt::GlowFilter{.color = a.box.outline, .alpha = 0.9, .blurX = 4, .blurY = 4, .strength = 5, .quality = 2}});
        return tf;
    };
    return named(a.text.field, make);
}

// Fields are recognised by instance name alone, so a placement's name and its table entry must
// change together.
void fillTree(rt::DisplayObjectContainer& clip) {
    for (const auto& child : clip.children()) {
        if (auto* tf = dynamic_cast<rt::TextField*>(child.get())) {
            if (const FieldArt* a = fieldArt(tf->name)) fill(*tf, *a);
        } else if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(child.get())) {
            fillTree(*c);
        }
    }
}

// A one-frame clip of art pieces (file#id) and text fields.
std::shared_ptr<rt::MovieClip> piece(std::vector<rt::Placement> parts) {
    auto def = std::make_shared<rt::TimelineDef>();
    for (auto& p : parts) def->place(std::move(p));
    auto clip = rt::create<rt::MovieClip>(def);
    fillTree(*clip);
    return clip;
}

rt::Placement button(const char* name, const std::string& art, const char* field) {
    return named(name, [art, field]() -> rt::DisplayObjectPtr {
        auto btn = piece({artAt(art), textField(field)});
        btn->buttonMode = true;
        // Makes the button itself the target of mouse events, rather than the label or art inside
        // it.
        btn->mouseChildren = false;
        return btn;
    });
}

std::shared_ptr<rt::TimelineDef> makeNNetworkTimeline() {
    auto def = std::make_shared<rt::TimelineDef>();
    def->place(artAt("dialogs/nnetwork.svg#panel"));
    def->place(textField("text_label"));
    def->place(named("closeBtn", [] {
        auto btn = piece({artAt("dialogs/nnetwork.svg#closeBtn")});
        btn->buttonMode = true;
        return btn;
    }));
    def->place(button("okBtn", "dialogs/nnetwork.svg#okBtn", "ok_label"));
    return def;
}

// Registers a symbol whose instances are drawn with their texts.
void defineWithTexts(const char* symbol, std::shared_ptr<const rt::TimelineDef> def) {
    rt::ClassRegistry::add(symbol, [def]() -> rt::DisplayObjectPtr {
        auto clip = rt::create<rt::MovieClip>(def);
        fillTree(*clip);
        return clip;
    });
}

// Both panels occupy the same frame and position, with leave_ui above resume_ui. Nothing here
// hides either one, so choosing which is seen is left to the code that uses the timeline.
std::shared_ptr<rt::TimelineDef> makeLeaveUiTimeline() {
    const std::string art = "dialogs/leaveui.svg#";
    auto def = std::make_shared<rt::TimelineDef>();
    def->place(named("resume_ui", [art] {
        return piece({artAt(art + "card"), artAt(art + "playIcon"),
                      textField("resume_title_txt"),
                      textField("resume_tap_txt")});
    }));
    def->place(named("leave_ui", [art] {
        return piece({artAt(art + "card"),
                      textField("leave_title_txt"),
                      textField("leave_question_txt"),
                      button("leaveui_yes", art + "btnYes", "yes_txt"),
                      button("leaveui_no", art + "btnNo", "no_txt")});
    }));
    return def;
}

}  // namespace

std::shared_ptr<const rt::TimelineDef> nnetworkDialogTimeline() {
    static const std::shared_ptr<const rt::TimelineDef> def = makeNNetworkTimeline();
    return def;
}

std::shared_ptr<const rt::TimelineDef> leaveUiTimeline() {
    static const std::shared_ptr<const rt::TimelineDef> def = makeLeaveUiTimeline();
    return def;
}

void defineDialogSymbols() {
    if (!rt::ClassRegistry::has(SYMBOL_NNETWORK_DIALOG)) defineWithTexts(SYMBOL_NNETWORK_DIALOG, nnetworkDialogTimeline());
    if (!rt::ClassRegistry::has(SYMBOL_LEAVE_UI)) defineWithTexts(SYMBOL_LEAVE_UI, leaveUiTimeline());
}

// Only later fills use the new source; texts already drawn stay as they are until fillDialogTexts
// is called.
void setDialogTextSource(DialogTextSource source) { textSource() = std::move(source); }

void fillDialogTexts(rt::DisplayObjectContainer& clip) { fillTree(clip); }

const DialogText* dialogTextOf(const std::string& fieldName) {
    const FieldArt* a = fieldArt(fieldName);
    return a ? &a->text : nullptr;
}

}  // namespace library
