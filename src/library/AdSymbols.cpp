/*
 * Describes the loading screen as a single frame whose pieces stack in the order they are placed,
 * background first, and registers it as a clip symbol. No text is written into the two fields here
 * and the bar starts with no visible fill, so the code that shows the screen has to set both.
 */
#include "library/AdSymbols.h"

#include <memory>

#include "library/Library.h"
#include "runtime/TextField.h"

namespace library {

namespace {

std::shared_ptr<rt::TextField> textField(double width, double height, double size, unsigned color) {
    return rt::makeLabel(
        {.width = width, .height = height, .size = size, .color = color, .bold = true, .align = "center", .font = "DejaVu Sans"});
}

rt::DisplayObjectPtr makeProgressBar() {
    auto bar = std::make_shared<rt::MovieClip>();
    bar->addChild(art("ads/loading.svg#barFrame"));
    auto fill = std::make_shared<rt::Sprite>();
    fill->name = "bar";
    fill->addChild(art("ads/loading.svg#bar"));
    fill->setPosition(8, 8);
    // Starts the bar empty; at scale 0.5 the fill would have half its drawn width, with its
    // position still 8 units inside the frame.
    fill->setScaleX(0);
    bar->addChild(fill);
    return bar;
}

}  // namespace

void defineAdSymbols() {
    if (rt::ClassRegistry::has(SYMBOL_LOADING_AD)) return;
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(1);
    def->place(artAt("ads/loading.svg#background"));
    def->place(named("loading", [] { return textField(LOADING_TEXT_W, LOADING_TITLE_H, 60, 0xC2185B); }, 1, 1,
                     LOADING_TEXT_X, LOADING_TITLE_Y));
    def->place(named("progress_bar", makeProgressBar, 1, 1, LOADING_BAR_X, LOADING_BAR_Y));
    def->place(named("wait", [] { return textField(LOADING_TEXT_W, LOADING_WAIT_H, 34, 0x7B1FA2); }, 1, 1,
                     LOADING_TEXT_X, LOADING_WAIT_Y));
    def->script(1, [](rt::MovieClip& mc) { mc.stop(); });
    defineClip(SYMBOL_LOADING_AD, def);
}

}  // namespace library
