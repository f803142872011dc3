/*
 * Draws the rating dialog and the review sheet as sprites on the stage, each built anew when shown
 * and found again by its name when hidden. Showing one first removes any sheet of the same name,
 * so at most one of each is up. The dialog's buttons report back through
 * SimulatedAppRater::choose, which also hides the dialog. The review sheet has no listeners and
 * stays until its caller hides it.
 */
#include "extensions/AppRaterSheets.h"

#include <cmath>
#include <memory>

#include "extensions/AppRater.h"
#include "runtime/Runtime.h"
#include "runtime/TextField.h"

namespace extensions {

namespace {

constexpr double kW = rt::Stage::DESIGN_WIDTH, kH = rt::Stage::DESIGN_HEIGHT;

// One line gets a height of 1.6 times the font size, wrapped text 4.2 times: at size 24 a wrapped
// message has 100.8 units. Longer text does not make the box grow.
std::shared_ptr<rt::TextField> text(const std::string& s, double size, unsigned color, bool bold, double width,
                                    bool wrap = false) {
    return rt::makeLabel({.width = width,
                          .height = wrap ? size * 4.2 : size * 1.6,
                          .size = size,
                          .color = color,
                          .bold = bold,
                          .align = "center",
                          .multiline = wrap,
                          .wordWrap = wrap},
                         s);
}

// The sheet's dimmed backdrop and its white card, centred on the stage.
std::shared_ptr<rt::Sprite> card(const char* name, double w, double h) {
    // Backdrop and card are drawn in one sprite, so removing it takes both away. The sprite itself
    // stays at the origin, which is why its children are placed in stage coordinates.
    auto s = std::make_shared<rt::Sprite>();
    s->name = name;
    auto& g = s->graphics();
    g.beginFill(0x000000, 0.45);
    g.drawRect(0, 0, kW, kH);
    g.endFill();
    g.beginFill(0xFFFFFF);
    g.drawRoundRect((kW - w) / 2, (kH - h) / 2, w, h, 36);
    g.endFill();
    return s;
}

// Does nothing when no such sheet is up. A tap can lead here from inside the sheet's own button,
// through choose and hideDialog, so the sprite and the listener it holds must outlive that call.
void remove(const char* name) {
    auto& st = rt::stage();
    if (auto* old = st.getChildByName(name)) {
        auto keep = old->self();
        st.removeChild(old);
        rt::setTimeout([keep] {}, 0);  // let it go once the handler that runs has returned
    }
}

// Goes through points 36 degrees apart, starting at the top, with the full radius at even steps
// and 0.45 of it at odd ones. For r = 30 the inner corners lie at 13.5. Step 10 falls on step 0
// again and closes the outline.
void drawStar(rt::Graphics& g, double cx, double cy, double r, unsigned color) {
    g.beginFill(color);
    for (int i = 0; i <= 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
        const double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0) g.moveTo(x, y);
        else g.lineTo(x, y);
    }
    g.endFill();
}

}  // namespace

void AppRaterSheets::showDialog(SimulatedAppRater& rater, const std::string& title, const std::string& message,
                                const std::vector<std::string>& labels) {
    hideDialog();
    constexpr double w = 640, h = 400;
    const double left = (kW - w) / 2, top = (kH - h) / 2;
    auto s = card(DIALOG_NAME, w, h);
    auto t = text(title, 34, 0x202124, true, w - 60);
    t->setPosition(left + 30, top + 30);
    s->addChild(t);
    auto m = text(message, 24, 0x5F6368, false, w - 80, true);
    m->setPosition(left + 40, top + 95);
    s->addChild(m);
    static constexpr const char* kNames[] = {"rater_rate", "rater_later", "rater_never"};
    static constexpr RaterChoice kChoices[] = {RaterChoice::Rate, RaterChoice::Later, RaterChoice::Never};
    // The buttons hold the rater weakly, so a sheet left on the stage does not keep it alive, and
    // a tap after its end does nothing. The rater must be owned by a shared_ptr, or this reference
    // is empty and the taps have no effect.
    std::weak_ptr<rt::EventDispatcher> weak = rater.weak_from_this();
    for (int i = 0; i < 3; ++i) {
        auto b = std::make_shared<rt::Sprite>();
        b->name = kNames[i];
        b->buttonMode = true;
        // The label takes no clicks of its own, so a tap on the text counts for the button.
        b->mouseChildren = false;
        // Buttons start 22, 223 and 424 units from the card's left edge; the last ends at 608 of
        // 640. A wider button or gap has to fit in what is left.
        const double bw = 184, bx = left + 22 + i * (bw + 17), by = top + h - 96;
        b->graphics().beginFill(i == 0 ? 0x1A73E8 : 0xE8F0FE);
        b->graphics().drawRoundRect(bx, by, bw, 64, 32);
        b->graphics().endFill();
        // The labels may be fewer than three, and are empty until set; a button without one is
        // drawn blank but still answers.
        auto l = text(i < int(labels.size()) ? labels[std::size_t(i)] : "", 22, i == 0 ? 0xFFFFFF : 0x1A73E8, true, bw - 12);
        l->setPosition(bx + 6, by + 14);
        b->addChild(l);
        const RaterChoice choice = kChoices[i];
        b->addEventListener(rt::MouseEvent::CLICK, rt::ListenerKey::unique(), [weak, choice](rt::Event&) {
            if (auto r = std::dynamic_pointer_cast<SimulatedAppRater>(weak.lock())) r->choose(choice);
        });
        s->addChild(b);
    }
    rt::stage().addChild(s);
}

void AppRaterSheets::hideDialog() { remove(DIALOG_NAME); }

void AppRaterSheets::showReview(bool appStore) {
    hideReview();
    constexpr double w = 560, h = 300;
    const double left = (kW - w) / 2, top = (kH - h) / 2;
    auto s = card(REVIEW_NAME, w, h);
    // Stars and "Submit" are only pictures: taps on them choose nothing, and the sheet closes by
    // requestInAppReview's frame count.
    s->mouseChildren = false;
    auto t = text("Enjoying the game?", 30, 0x202124, true, w - 40);
    t->setPosition(left + 20, top + 28);
    s->addChild(t);
    auto sub = text(appStore ? "Tap a star to rate it on the App Store." : "Tap a star to rate it on Google Play.", 20,
                    0x5F6368, false, w - 40);
    sub->setPosition(left + 20, top + 80);
    s->addChild(sub);
    // Star centres lie 120, 200, 280, 360 and 440 units from the left edge, so the third sits at
    // the middle of the 560 wide card. They go into the card's own graphics after the white fill
    // and so appear on top of it.
    for (int i = 0; i < 5; ++i) drawStar(s->graphics(), left + 120 + i * 80, top + 170, 30, 0xFBBC04);
    auto submit = text("Submit", 24, 0x1A73E8, true, w - 40);
    submit->setPosition(left + 20, top + 228);
    s->addChild(submit);
    rt::stage().addChild(s);
}

void AppRaterSheets::hideReview() { remove(REVIEW_NAME); }

}  // namespace extensions
