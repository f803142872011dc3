/*
 * Builds the loading clip and the message clips in code and registers them under their symbol
 * names, so that other code can create them by name. One table row describes each message, and one
 * shared timeline shape serves them all. The text is looked up when a banner is made, not when its
 * symbol is defined, so a source set later still takes effect.
 */
#include "gallery/GallerySymbols.h"

#include <memory>

#include "library/Library.h"
#include "runtime/Log.h"
#include "runtime/TextField.h"

namespace gallery {

namespace {

// The static inside the function is the one copy that setMessageTextSource() writes and
// bannerText() reads. It starts as an empty function.
std::function<std::string(const std::string&)>& textSource() {
    static std::function<std::string(const std::string&)> source;
    return source;
}

struct Banner {
    const char* symbol;
    const char* art;
    const char* key;
    const char* fallback;
    unsigned glow;
};

constexpr Banner kBanners[] = {
    {SYMBOL_MSG_WALLPAPER, "gallery/messages.svg#bannerWp", "IDS_TR_WALLPAPER_SUCESSFULLY_SET", "Wallpaper set successfully!", 0x7B1FA2},
    {SYMBOL_MSG_ALBUM, "gallery/messages.svg#bannerAlb", "IDS_TR_SAVED_SUCCESSFULLY", "Saved successfully!", 0x0277BD},
    {SYMBOL_MSG_SAVED, "gallery/messages.svg#bannerSvd", "IDS_TR_SAVED_SUCCESSFULLY", "Saved successfully!", 0x1B7A3E},
    {SYMBOL_MSG_ERROR, "gallery/messages.svg#bannerErr", "IDS_TR_TRY_AGAIN", "Oops! Try again", 0xC43E1C},
};

constexpr double kTextLeft = -150, kTextWidth = 440;

std::string bannerText(const Banner& b) {
    std::string text;
    // An unset source, a thrown std::exception and an empty answer all lead to the fallback, so a
    // banner is not left without words.
    if (auto& source = textSource()) {
        try {
            text = source(b.key);
        } catch (const std::exception& e) {
            rt::log(std::string("[GalleryWallpaper v1.04]: no text for ") + b.key + ": " + e.what());
        }
    }
    return text.empty() ? b.fallback : text;
}

rt::DisplayObjectPtr makeBanner(const Banner& b) {
    auto banner = std::make_shared<rt::Sprite>();
    banner->mouseEnabled = false;
    banner->mouseChildren = false;
    banner->addChild(library::art(b.art));
    auto tf = rt::makeLabel({.width = kTextWidth, .height = 120, .size = 40, .color = 0xFFFFFF, .bold = true, .align = "center"},
                            bannerText(b));
    tf->name = "msg_txt";
    // Shrink a long text (another language) until it fits the banner.
    for (double size = 40; size > 16 && tf->textWidth() > kTextWidth - 12; size -= 2) {
        // Each pass sets the next size down: 40 gives 38, and the last possible pass, at 18, gives
        // 16. A text still wider than 428 then stays at 16.
        rt::TextFormat smaller;
        smaller.size = size - 2;
        tf->setTextFormat(smaller);
    }
    tf->setX(kTextLeft);
    // Centred only after the shrinking, because the height depends on the final size.
    tf->setY(-tf->textHeight() / 2 - 2);
    rt::GlowFilter outline;
    outline.color = b.glow;
    outline.alpha = 0.9;
    outline.blurX = outline.blurY = 4;
    outline.strength = 4;
    tf->setFilters({outline});
    banner->addChild(tf);
    return banner;
}

void defineMessage(const Banner& b) {
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(MESSAGE_FRAMES);
    rt::Placement p;
    p.name = "msg_mc";
    // The row is captured by value, so the closure does not depend on the reference passed in.
    p.make = [b]() { return makeBanner(b); };
    p.from = 1;
    p.to = MESSAGE_FRAMES - 1;
    auto key = [](int frame, double scale, double alpha, double y = 0) {
        rt::FrameKey k;
        k.frame = frame;
        k.scaleX = k.scaleY = scale;
        k.alpha = alpha;
        k.y = y;
        return k;
    };
    const int last = MESSAGE_FRAMES - 1;
    // With 60 frames last is 59: the banner pops in by frame 12, holds until 47, then fades while
    // rising to frame 59. Frame 60 has no placement and so is empty.
    p.keys = {key(1, 0.2, 0, 30), key(6, 1.12, 1), key(9, 0.95, 1), key(12, 1, 1), key(last - 12, 1, 1),
              key(last, 0.85, 0, -20)};
    def->place(std::move(p));
    def->script(MESSAGE_FRAMES, [](rt::MovieClip& mc) { mc.stop(); });
    library::defineClip(b.symbol, def);
}

void defineLoading() {
    constexpr int frames = 16;
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(frames);
    def->place(library::artAt("gallery/loading.svg#panel", 1, frames));
    rt::Placement spinner = library::artAt("gallery/loading.svg#spinner", 1, frames);
    spinner.name = "spinner";
    rt::FrameKey a, z;
    a.frame = 1;
    a.rotation = 0;
    z.frame = frames;
    // The turn stops one step short of full circle: 337.5 degrees at frame 16. Looping to frame 1
    // is then another 22.5 degree step, where 360 would show the same angle twice.
    z.rotation = 360.0 * (frames - 1) / frames;
    spinner.keys = {a, z};
    def->place(std::move(spinner));
    def->place(library::artAt("gallery/loading.svg#star", 1, frames));
    library::defineClip(SYMBOL_LOADING, def);
}

}  // namespace

void defineGallerySymbols() {
    // A symbol the library already has is kept, so its own artwork wins over the built-in one and
    // a repeated call changes nothing.
    if (!rt::ClassRegistry::has(SYMBOL_LOADING)) defineLoading();
    for (const Banner& b : kBanners)
        if (!rt::ClassRegistry::has(b.symbol)) defineMessage(b);
}

void setMessageTextSource(std::function<std::string(const std::string& key)> source) { textSource() = std::move(source); }

}  // namespace gallery
