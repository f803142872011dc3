/*
 * Turns the placed clip's size into a banner request when it enters the stage, and takes the
 * banner down when it leaves. The stage handlers lead to show and hide, which can also be called
 * directly. A registry shared by all clips lets other code find a clip through its parent's name.
 */
#include "talvorn/construct/TalvornClip.h"

#include <cmath>
#include <map>

#include "library/TalvornPanelSymbols.h"
#include "runtime/Log.h"
#include "talvorn/TalVorn.h"

namespace talvorn::construct {

namespace {

struct Layout {
    double width, height, containerX, containerY, containerWidth, containerHeight;
};
constexpr Layout kHorizontal{780, 300, 20, 20, 742, 264};
constexpr Layout kVertical{300, 780, 18, 28, 264, 742};
constexpr double kThumb = 242;

// Weak pointers, so the registry keeps no clip alive. Hiding leaves the entry in place.
std::map<std::string, std::weak_ptr<TalvornClip>>& instances() {
    static std::map<std::string, std::weak_ptr<TalvornClip>> m;
    return m;
}

}  // namespace

TalvornClip::TalvornClip(std::shared_ptr<const rt::TimelineDef> def) : rt::MovieClip(std::move(def)) {
    on(rt::Event::ADDED_TO_STAGE, this, &TalvornClip::added);
    on(rt::Event::REMOVED_FROM_STAGE, this, &TalvornClip::removed);
}

TalvornClip::~TalvornClip() = default;

void TalvornClip::added(rt::Event& e) {
    // Ignores events whose target is another object, such as a child.
    if (e.target != this) return;
    show();
}

void TalvornClip::removed(rt::Event& e) {
    if (e.target != this) return;
    hide();
}

void TalvornClip::show() {
    auto* btn = getChildByName("talvorn_btn");
    // Measured before the scale is reset: a button 780 wide at scale 0.5 gives 390. A later show
    // then finds scale 1 and the same size.
    double w = (btn ? btn->width() : library::kTalvornClipWidth) * scaleX();
    double h = (btn ? btn->height() : library::kTalvornClipHeight) * scaleY();
    // Written as a negation so that NaN is refused too, before anything is changed.
    if (!(w > 0) || !(h > 0)) return;
    setScale(1);
    if (btn) {
        btn->setWidth(w);
        btn->setHeight(h);
        btn->setVisible(false);
    }
    bool horizontal = w > h;
    const Layout& l = horizontal ? kHorizontal : kVertical;
    // A clip of 390 x 150 gives 0.5 both ways: container 10, 10, 371 x 132 and thumb 121.
    double rw = w / l.width, rh = h / l.height;
    try {
        TalVorn::show(horizontal ? "horizontal" : "vertical", 0, 0, w, h, self(), std::floor(l.containerX * rw),
                      std::floor(l.containerY * rh), std::floor(l.containerWidth * rw), std::floor(l.containerHeight * rh),
                      std::floor(kThumb * rh));
    } catch (const std::exception& ex) {
        rt::log(std::string("[talvorn] show failed: ") + ex.what());
    }
    // Reached even when the show failed. A later clip under the same parent name takes the entry
    // over.
    if (auto* p = parent())
        instances()[p->name] = std::static_pointer_cast<TalvornClip>(self());
}

void TalvornClip::hide() {
    try {
        TalVorn::hide();
    } catch (...) {
        // The placed clip ignores the facade's failures.
    }
}

// Pass the clip's parent, not the clip. A destroyed clip gives null, as an unknown name does.
std::shared_ptr<TalvornClip> TalvornClip::getInstance(const rt::DisplayObject& mc) {
    auto it = instances().find(mc.name);
    return it == instances().end() ? nullptr : it->second.lock();
}

void TalvornClip::setVisibleLogged(bool on) {
    rt::log(std::string("[talvorn] set visible ") + (on ? "true" : "false"));
    setVisible(on);
}

}  // namespace talvorn::construct
