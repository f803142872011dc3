/*
 * Draws simulated full-screen ads and banners as sprites on the stage and keeps them there as long
 * as their ad objects need them. Two maps, keyed by dispatcher id, own the views; present,
 * removeFor and update change them, and entries whose ad object has died are swept out on the next
 * removeFor or update. While on the stage, a view moves itself back to the top on every frame.
 * Closing a full-screen view goes through the ad's dismiss, and taking a view down is done by
 * release, which delays its destruction.
 */
#include "extensions/AdNetworkTestAds.h"

#include <algorithm>
#include <map>

#include "extensions/AdNetwork.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/TextField.h"

namespace extensions {

namespace {

constexpr double kW = rt::Stage::DESIGN_WIDTH, kH = rt::Stage::DESIGN_HEIGHT;

// Views by the dispatcher id of their ad object.
std::map<std::uint64_t, std::shared_ptr<TestInterstitialView>>& interstitials() {
    // A function-local static is built on first use, so the map does not depend on the
    // initialisation order of other source files.
    static std::map<std::uint64_t, std::shared_ptr<TestInterstitialView>> views;
    return views;
}
std::map<std::uint64_t, std::shared_ptr<TestBannerView>>& banners() {
    static std::map<std::uint64_t, std::shared_ptr<TestBannerView>> views;
    return views;
}

// The box is 1.6 times the font size high, and draw relies on that factor when it centres the
// banner's text.
std::shared_ptr<rt::TextField> label(const std::string& text, double size, unsigned color, bool bold, double width) {
    return rt::makeLabel({.width = width,
                          .height = size * 1.6,
                          .size = size,
                          .color = color,
                          .bold = bold,
                          .align = "center",
                          .font = "DejaVu Sans"},
                         text);
}

// All measures grow with the scale: at 1.4 the badge is 210 by 56 units. It takes no mouse input
// itself.
std::shared_ptr<rt::Sprite> badge(double x, double y, double scale) {
    auto b = std::make_shared<rt::Sprite>();
    b->name = TestInterstitialView::LABEL_NAME;
    b->mouseEnabled = false;
    b->graphics().beginFill(0xFBBC04);
    b->graphics().drawRoundRect(0, 0, 150 * scale, 40 * scale, 12 * scale);
    b->graphics().endFill();
    auto t = label("Test ad", 22 * scale, 0x202124, true, 150 * scale);
    t->setY(4 * scale);
    b->addChild(t);
    b->setPosition(x, y);
    return b;
}

// Lets a view go once the handler that is running (its own button's, maybe) has returned.
template <class T> void release(std::shared_ptr<T> view) {
    if (!view) return;
    if (auto* p = view->parent()) p->removeChild(view.get());
    // The empty callback is there for its capture: it holds a reference until the timer fires, so
    // a view is not destroyed while one of its own methods is still running.
    rt::setTimeout([view]() {}, 0);
}

// Keeps a view the topmost child of the stage.
void keepOnTop(rt::DisplayObject& view) {
    auto* parent = view.parent();
    if (!parent || parent->numChildren() == 0) return;
    // The index is changed only when another child is on top, so the usual frame does no
    // reordering.
    if (parent->getChildAt(parent->numChildren() - 1) != &view) parent->setChildIndex(&view, parent->numChildren() - 1);
}

}  // namespace

// ---------------------------------------------------------------- interstitial

TestInterstitialView::TestInterstitialView(FullScreenAd& ad) : ad_(ad.weak_from_this()) { name = NAME; }

// Paints from back to front: dark cover, white card, blue header, then the children. A later shape
// or child covers the earlier ones, so the order matters.
void TestInterstitialView::build(bool rewarded) {
    auto& g = graphics();
    g.beginFill(0x202124);
    g.drawRect(0, 0, kW, kH);
    g.endFill();
    g.beginFill(0xFFFFFF);
    g.drawRoundRect(140, 120, kW - 280, kH - 240, 36);
    g.endFill();
    g.beginFill(0x1A73E8);
    g.drawRoundRect(140, 120, kW - 280, 130, 36);
    g.endFill();
    // A square strip from 200 to 250 covers the rounded lower corners of the header, which then
    // meets the white card in a straight line.
    g.beginFill(0x1A73E8);
    g.drawRect(140, 200, kW - 280, 50);
    g.endFill();

    addChild(badge(24, 24, 1.4));
    auto title = label("Test ad", 64, 0xFFFFFF, true, kW - 280);
    title->setPosition(140, 132);
    addChild(title);
    auto kind = label(rewarded ? "Simulated rewarded ad" : "Simulated interstitial", 40, 0x202124, true, kW - 280);
    kind->setPosition(140, 290);
    addChild(kind);
    auto note = label("Nice job! This is a test ad from the simulated ad network.", 26, 0x5F6368, false, kW - 280);
    note->setPosition(140, 380);
    addChild(note);
    auto hint = label("Close it with the X button to go on.", 26, 0x5F6368, false, kW - 280);
    hint->setPosition(140, 440);
    addChild(hint);

    auto close = std::make_shared<rt::Sprite>();
    close->name = CLOSE_NAME;
    close->buttonMode = true;
    auto& c = close->graphics();
    c.beginFill(0xFFFFFF);
    c.drawCircle(0, 0, 40);
    c.endFill();
    c.lineStyle(8, 0x202124);
    c.moveTo(-15, -15);
    c.lineTo(15, 15);
    c.moveTo(15, -15);
    c.lineTo(-15, 15);
    // The button is drawn around its own origin, so this places its centre. With a radius of 40,
    // it leaves 24 units to the top and right edges.
    close->setPosition(kW - 64, 64);
    close->on(rt::MouseEvent::CLICK, this, &TestInterstitialView::onClose);
    addChild(close);

    on(rt::Event::ENTER_FRAME, this, &TestInterstitialView::onFrame);
}

void TestInterstitialView::onFrame(rt::Event&) { keepOnTop(*this); }

void TestInterstitialView::close() {
    // Dismissing the ad may drop the map's reference to this view, so a local one keeps the object
    // alive until the method ends. The ad is held weakly; if it has gone, the view only takes
    // itself down. The downcast holds because the constructor fills ad_ from a FullScreenAd.
    auto keep = std::static_pointer_cast<TestInterstitialView>(self());
    if (auto ad = std::static_pointer_cast<FullScreenAd>(ad_.lock())) ad->dismiss(true);
    else release(keep);
}

void TestInterstitialView::present(FullScreenAd& ad) {
    // An ad presented a second time loses its earlier view first, so it has one view at most.
    removeFor(ad);
    auto view = std::make_shared<TestInterstitialView>(ad);
    // Any format other than Interstitial gets the rewarded wording.
    view->build(ad.format() != AdFormat::Interstitial);
    interstitials()[ad.dispatcherId()] = view;
    rt::stage().addChild(view);
    rt::log("[AdNetwork] test ad shown: " + std::string(adFormatName(ad.format())));
}

void TestInterstitialView::removeFor(const FullScreenAd& ad) {
    auto& views = interstitials();
    // Sweeps out views of dead ad objects, whose ids nobody would look up again.
    std::erase_if(views, [](const auto& kv) { return !rt::EventDispatcher::isAlive(kv.first); });
    auto it = views.find(ad.dispatcherId());
    if (it == views.end()) return;
    // The reference is moved out before the erase, so the view outlives its map entry and release
    // can still take it off the stage.
    auto view = std::move(it->second);
    views.erase(it);
    release(std::move(view));
}

std::shared_ptr<TestInterstitialView> TestInterstitialView::of(const FullScreenAd& ad) {
    auto it = interstitials().find(ad.dispatcherId());
    return it == interstitials().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- banner

void TestBannerView::draw(double w, double h) {
    // Redraws only when the size changes; the initial -1 values make the first call draw. The old
    // children are removed below, or each redraw would stack another badge and label.
    if (w == drawnW_ && h == drawnH_) return;
    drawnW_ = w;
    drawnH_ = h;
    removeChildren();
    auto& g = graphics();
    g.clear();
    g.beginFill(0xFFFFFF);
    g.lineStyle(2, 0x1A73E8);
    g.drawRect(0, 0, w, h);
    g.endFill();
    // A height of 60 gives scale 1, 30 or less gives 0.5, and 90 or more gives 1.5. At 60 the
    // badge is 32 high and sits at y = 14.
    const double scale = std::clamp(h / 60, 0.5, 1.5);
    auto b = badge(8 * scale, (h - 40 * scale * 0.8) / 2, scale * 0.8);
    addChild(b);
    auto t = label("Simulated banner", 20 * scale, 0x1A73E8, true, w);
    t->setY((h - 20 * scale * 1.6) / 2 + 2);
    addChild(t);
}

void TestBannerView::onFrame(rt::Event&) { keepOnTop(*this); }

// Brings the banner into line with the view's present state, so it can be called after any change.
// It ends in one of three ways: dropped, taken off the stage but kept, or drawn, placed and shown.
void TestBannerView::update(BannerView& view) {
    auto& views = banners();
    std::erase_if(views, [](const auto& kv) { return !rt::EventDispatcher::isAlive(kv.first); });
    auto it = views.find(view.dispatcherId());
    const bool shown = view.isVisible() && view.isLoaded() && !view.isDestroyed();
    if (!shown) {
        if (it == views.end()) return;
        // A destroyed view gives up its banner for good. One that is merely hidden or not loaded
        // keeps it in the map, ready to be shown again without a redraw if the size is the same.
        if (view.isDestroyed()) {
            auto old = std::move(it->second);
            views.erase(it);
            release(std::move(old));
        } else if (auto* p = it->second->parent()) {
            p->removeChild(it->second.get());
        }
        return;
    }
    std::shared_ptr<TestBannerView> banner;
    if (it == views.end()) {
        banner = std::make_shared<TestBannerView>();
        banner->name = NAME;
        banner->on(rt::Event::ENTER_FRAME, banner.get(), &TestBannerView::onFrame);
        views[view.dispatcherId()] = banner;
    } else {
        banner = it->second;
    }
    const auto& dev = rt::device();
    // Converts screen pixels to stage units for each axis separately: a view half as wide as the
    // screen becomes half of kW. An unknown screen size of 0 gives factor 1 and avoids a division
    // by zero.
    const double sx = dev.screenWidth > 0 ? kW / dev.screenWidth : 1;
    const double sy = dev.screenHeight > 0 ? kH / dev.screenHeight : 1;
    // Capped at the stage size, so the offsets computed below cannot become negative.
    const double w = std::min(kW, view.widthInPixels() * sx), h = std::min(kH, view.heightInPixels() * sy);
    banner->draw(w, h);
    banner->setX((kW - w) / 2);
    switch (view.viewParams().verticalAlign) {
        case VerticalAlign::Top: banner->setY(0); break;
        case VerticalAlign::Middle: banner->setY((kH - h) / 2); break;
        case VerticalAlign::Bottom: banner->setY(kH - h); break;
    }
    if (!banner->parent()) rt::stage().addChild(banner);
    keepOnTop(*banner);
}

std::shared_ptr<TestBannerView> TestBannerView::of(const BannerView& view) {
    // A banner found here may be off the stage, since hidden ones stay in the map.
    auto it = banners().find(view.dispatcherId());
    return it == banners().end() ? nullptr : it->second;
}

}  // namespace extensions
