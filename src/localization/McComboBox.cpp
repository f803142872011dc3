/*
 * Builds a language picker whose buttons sit in a popup sprite, and passes a click on one of them
 * to the engine's change callback. The mouse handlers mostly just set show_, and the frame tick
 * reads it in update(), which moves the popup's alpha, visibility and frame. Button names wait in
 * unnamed_ until the popup first opens. The engine and the languages are borrowed pointers, so
 * engineGone() has to run before they are destroyed; the code that uses them checks for null
 * afterwards.
 */
#include "localization/McComboBox.h"

#include <cmath>

#include "library/SelectorSymbols.h"
#include "localization/Localization.h"
#include "runtime/Log.h"
#include "runtime/TextField.h"

namespace localization {

namespace {

using S = library::SelectorSymbols;

// Held weakly, so remembering the last selector doesn't keep it alive.
std::weak_ptr<McComboBox>& lastMade() {
    static std::weak_ptr<McComboBox> last;
    return last;
}

bool hasLabel(const rt::MovieClip& clip, const std::string& label) {
    return clip.timeline() && clip.timeline()->frameOfLabel(label) >= 1;
}

void goTo(rt::MovieClip& clip, int frame) {
    if (clip.currentFrame() != frame) clip.gotoAndStop(frame);
}

}  // namespace

// ---- LocBtnMc -----------------------------------------------------------------------------------

LocBtnMc::LocBtnMc(std::shared_ptr<const rt::TimelineDef> def) : rt::MovieClip(std::move(def)) {}

rt::TextField* LocBtnMc::txt() const { return child<rt::TextField>(S::CHILD_TEXT); }
rt::MovieClip* LocBtnMc::flag() const { return child<rt::MovieClip>(S::CHILD_FLAG); }
rt::Sprite* LocBtnMc::msk() const { return child<rt::Sprite>(S::CHILD_MASK); }

void LocBtnMc::onOver(rt::MouseEvent&) { goTo(*this, S::FRAME_HIGHLIGHTED); }
void LocBtnMc::onOut(rt::MouseEvent&) { goTo(*this, S::FRAME_NORMAL); }

// ---- McComboBox ---------------------------------------------------------------------------------

void McComboBox::install() {
    library::registerSelectorSymbols();
    Localization::setSelectorFactory([](Localization& engine, ChangeLang change, int columns, const std::string& alignment)
                                         -> std::shared_ptr<LanguageSelector> {
        return make(engine, std::move(change), columns, alignment);
    });
}

std::shared_ptr<McComboBox> McComboBox::make(Localization& engine, ChangeLang changeLang, int flagColumnNum,
                                             std::string alignment) {
    // Asked for again here because the timelines are needed, so make also works without a prior
    // install.
    auto timelines = library::registerSelectorSymbols();
    auto box = rt::create<McComboBox>(timelines.comboBox, timelines.button, engine, std::move(changeLang), flagColumnNum,
                                      std::move(alignment));
    box->wire();
    lastMade() = box;
    return box;
}

// A column count below 1 becomes 1, because addLang divides by it.
McComboBox::McComboBox(std::shared_ptr<const rt::TimelineDef> def, std::shared_ptr<const rt::TimelineDef> buttonDef,
                       Localization& engine, ChangeLang changeLang, int flagColumnNum, std::string alignment)
    : rt::MovieClip(std::move(def)),
      buttonDef_(std::move(buttonDef)),
      engine_(&engine),
      changeLang_(std::move(changeLang)),
      _flagColumnNum(flagColumnNum < 1 ? 1 : flagColumnNum),
      _alignment(std::move(alignment)) {
    name = NAME;
    setSymbolName(S::COMBO_BOX);
    popup_ = std::make_shared<rt::Sprite>();
    popup_->name = "popup";
    popup_->setAlpha(0);
}

McComboBox::~McComboBox() = default;

void McComboBox::wire() {
    addChild(popup_);
    // Over and out bubble from whatever is under the pointer inside the selector, the
    // popup's buttons included; moving between two of its parts sends out, then over.
    on(rt::MouseEvent::MOUSE_OVER, this, &McComboBox::onOver);
    on(rt::MouseEvent::MOUSE_OUT, this, &McComboBox::onOut);
    on(rt::Event::ADDED_TO_STAGE, this, &McComboBox::onAddedToStage);
    on(rt::Event::REMOVED_FROM_STAGE, this, &McComboBox::onRemovedFromStage);
    // A box already on the stage has missed the added event, so its tick listener is attached
    // directly.
    if (onStage()) on(rt::Event::ENTER_FRAME, this, &McComboBox::onEnterFrame);
}

// The lock ends on return, so the raw pointer is valid only while someone else owns the box.
McComboBox* McComboBox::INS() {
    auto box = lastMade().lock();
    return box && box->_arrBtn.size() >= 2 ? box.get() : nullptr;
}

rt::TextField* McComboBox::txt() const { return child<rt::TextField>(S::CHILD_TEXT); }
rt::MovieClip* McComboBox::flag() const { return child<rt::MovieClip>(S::CHILD_FLAG); }

LocBtnMc* McComboBox::buttonOf(const std::string& iconLabel) const {
    for (auto& b : _arrBtn)
        if (b->lang && b->lang->iconLabel == iconLabel) return b.get();
    return nullptr;
}

// The tick listener lives only while the box is on the stage; off it, a half-done fade stays where
// it stopped.
void McComboBox::onAddedToStage(rt::Event&) { on(rt::Event::ENTER_FRAME, this, &McComboBox::onEnterFrame); }
void McComboBox::onRemovedFromStage(rt::Event&) { off(rt::Event::ENTER_FRAME, this, &McComboBox::onEnterFrame); }
void McComboBox::onEnterFrame(rt::Event&) { update(); }
// Only the value standing at the next tick counts, so an out followed at once by an over leaves
// the popup open.
void McComboBox::onOver(rt::MouseEvent&) { show_ = true; }
void McComboBox::onOut(rt::MouseEvent&) { show_ = false; }

void McComboBox::nameButtons() {
    // Emptying the list first means each button is tried once: one that has died or lost its
    // language is dropped, and without an engine the whole list is discarded unfitted.
    auto pending = std::move(unnamed_);
    unnamed_.clear();
    if (!engine_) return;
    for (auto& weak : pending) {
        auto btn = weak.lock();
        if (!btn || !btn->lang) continue;
        if (auto* tf = btn->txt()) {
            auto field = std::static_pointer_cast<rt::TextField>(tf->self());
            engine_->writeInArea(field, btn->lang->long_, 1, BUTTON_NAME_SIZE);
        }
    }
}

// Opening takes two ticks, alpha 0 to 0.5 to 1. Closing takes three: 1 to 0.5, 0.5 to 0, then a
// tick that hides the popup, and only that last one returns the selector to its closed frame.
// While the selector is hidden or has no parent, the fade stands still.
void McComboBox::update() {
    if (!visible() || !parent()) return;
    if (show_) {
        if (!unnamed_.empty()) nameButtons();
        popup_->setVisible(true);
        if (popup_->alpha() < 1) popup_->setAlpha(std::min(1.0, popup_->alpha() + FADE_STEP));
    } else if (popup_->alpha() > 0) {
        popup_->setAlpha(std::max(0.0, popup_->alpha() - FADE_STEP));
    } else if (popup_->visible()) {
        popup_->setVisible(false);
    }
    goTo(*this, popup_->visible() ? S::FRAME_OPEN : S::FRAME_CLOSED);
}

// The button keeps the address of lang, not a copy, so the language must stay in place until
// engineGone() clears it.
void McComboBox::addLang(const LocLanguage& lang) {
    auto btn = rt::create<LocBtnMc>(buttonDef_);
    btn->setSymbolName(S::BUTTON);
    btn->name = "lang_" + lang.iconLabel;
    btn->lang = &lang;

    // The names are fitted when the popup first opens: each is in its own script, and
    // measuring them all would hold up the start (a font search for every script).
    unnamed_.push_back(btn);
    if (auto* msk = btn->msk()) {
        msk->on(rt::MouseEvent::CLICK, this, &McComboBox::onButtonClick);
        msk->on(rt::MouseEvent::MOUSE_OVER, btn.get(), &LocBtnMc::onOver);
        msk->on(rt::MouseEvent::MOUSE_OUT, btn.get(), &LocBtnMc::onOut);
    }
    if (auto* fl = btn->flag()) {
        if (hasLabel(*fl, lang.iconLabel)) {
            fl->gotoAndStop(lang.iconLabel);
        } else {
            fl->gotoAndStop(S::FLAG_FALLBACK);
            rt::log("[!!!LOCALISATION ERROR!!!] flag clip absent for \"" + lang.iconLabel + "\" (" + lang.long_ +
                    "): the button shows \"" + S::FLAG_FALLBACK + "\"");
        }
    }

    // Taken before the push, so the first button gets 0. With c = 2 and w = 60, i = 3 gives row 1,
    // column 1 and y = -26 - 23 = -49; x is 60, or 15 + 60 = 75 when centred, since (150 - 120) /
    // 2 = 15.
    const int i = int(_arrBtn.size());
    _arrBtn.push_back(btn);
    const int c = _flagColumnNum;
    const double w = std::floor(btn->width());
    const int row = i / c;
    const int column = i - c * row;
    double x = column * w;
    if (_alignment == Localization::MENU_ALIGNMENT_CENTER) x += (CENTER_WIDTH - c * w) / 2;
    btn->setPosition(x, POPUP_TOP - row * ROW_HEIGHT);
    // Index 0 puts each new button beneath the earlier ones.
    popup_->addChildAt(btn, 0);
    drawBackdrop();
}

// A soft panel behind the buttons, reaching down to the selector's top edge, so that the
// pointer stays over the selector between the rows and on its way up from the selector.
void McComboBox::drawBackdrop() {
    if (_arrBtn.empty()) return;
    double left = 1e9, right = -1e9, top = 1e9;
    for (auto& b : _arrBtn) {
        left = std::min(left, b->x());
        right = std::max(right, b->x() + std::floor(b->width()));
        top = std::min(top, b->y());
    }
    const double pad = 5;
    auto& g = popup_->graphics();
    // Runs again for every added button, so the old panel is cleared first; otherwise the
    // translucent fills would pile up.
    g.clear();
    g.lineStyle(2, 0xFF8CC6, 1);
    g.beginFill(0xFFF4FA, 0.92);
    // The height makes the lower edge land on y = 0: with top = -49 the panel starts at -54 and is
    // 54 high.
    g.drawRoundRect(left - pad, top - pad, right - left + 2 * pad, -top + pad, 18);
    g.endFill();
}

void McComboBox::onButtonClick(rt::MouseEvent& e) {
    // The click listener sits on the button's mask, so the button is the parent of the current
    // target.
    auto* target = dynamic_cast<rt::DisplayObject*>(e.currentTarget);
    auto* btn = target ? dynamic_cast<LocBtnMc*>(target->parent()) : nullptr;
    if (!btn) return;
    auto hold = btn->self();  // the language change may redraw the popup
    if (btn->lang && engine_ && changeLang_) changeLang_(*btn->lang);
    // Closes without a fade. With show_ cleared too, the next tick can't reopen the popup; that
    // takes a new over event.
    popup_->setAlpha(0);
    popup_->setVisible(false);
    show_ = false;
}

void McComboBox::redrawChosenLang(const LocLanguage& lang) {
    // A language without its own flag label leaves the flag as it was, unlike the buttons, which
    // switch to the fallback.
    if (auto* fl = flag(); fl && hasLabel(*fl, lang.iconLabel)) fl->gotoAndStop(lang.iconLabel);
    auto* tf = txt();
    if (!tf || !engine_) return;
    // The fit below leaves setY at true, so the field is put back to the same starting y before
    // each name.
    tf->setY(0);
    auto field = std::static_pointer_cast<rt::TextField>(tf->self());
    engine_->writeInArea(field, LocalizationEngine::applyCase(lang.long_, LocalizationEngine::CASE_UP), 1, NAME_SIZE);
}

// From here on a click only closes the popup, redrawChosenLang leaves the name alone, and buttonOf
// finds nothing.
void McComboBox::engineGone() {
    engine_ = nullptr;
    changeLang_ = nullptr;
    // The languages were the engine's.
    for (auto& b : _arrBtn) b->lang = nullptr;
}

}  // namespace localization
