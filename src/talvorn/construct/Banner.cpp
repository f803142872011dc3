/*
 * Draws a set of promoted games in a host clip, as three icons over a background or as a carousel
 * of single games. Icons pass through two lists: prepare starts loading them into the waiting
 * list, and build moves that list to the shown one and keeps a copy of the set. So the set given
 * to build must be the one last prepared, and the rectangle must be placed beforehand. In the
 * carousel, arrow presses, frame ticks and arriving pictures all end in showEntry, which also
 * reports the impression. Removing drops the icons and the layer but keeps the carousel clip for
 * the next build.
 */
#include "talvorn/construct/Banner.h"

#include <algorithm>
#include <cmath>

#include "library/TalvornPanelSymbols.h"
#include "localization/LocalizationEngine.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/TextField.h"
#include "talvorn/construct/ChildLookup.h"
#include "talvorn/TalVorn.h"
#include "talvorn/localization/LocTALVORN.h"
#include "talvorn/utils/AnswerJson.h"

namespace talvorn::construct {

namespace {

using json = nlohmann::json;
using localization::LocalizationEngine;
using localization::LocTALVORN;

// The layout sums of version 1 use 3 as a plain number as well, so a change here has to be made
// there too.
constexpr int kIconsLookedUp = 3;
constexpr double kCarouselHeightShare = 1.15;

void takeOut(rt::DisplayObject& obj) {
    // The parent may hold a reference that ends here, so the caller must keep the object alive
    // through its own pointer. An object without a parent is left as it is.
    if (auto* p = obj.parent()) p->removeChild(&obj);
}

}  // namespace

Banner::Banner() = default;

Banner::~Banner() {
    // The load callbacks capture this banner, so loads of both the shown and the waiting icons are
    // cancelled before it goes.
    for (auto* list : {&icons_, &iconsNext_})
        for (auto& f : *list) f->cancel();
    if (back_) takeOut(*back_);
    if (bannerMc_) {
        // The clip is shared and could outlive the banner, while its frame and arrow listeners
        // capture this; they have to be removed here.
        bannerMc_->removeAllListeners();
        for (const char* arrow : {"btnLeft", "btnRight"})
            if (auto* b = childOf<rt::DisplayObject>(bannerMc_.get(), arrow)) b->removeAllListeners();
    }
}

// Only replaces the two stored pictures. They reach the screen in the next version 1 build, which
// picks one by the type of the place.
void Banner::makeBackgrounds(const std::string& horizontalPicture, const std::string& verticalPicture) {
    bgH_ = Background::make("horizontal", horizontalPicture);
    bgV_ = Background::make("vertical", verticalPicture);
}

void Banner::prepare(const json& set, int version) {
    // The icons of a set still waiting are let go with it: their loads end here.
    for (auto& f : iconsNext_) f->cancel();
    iconsNext_.clear();
    const json* games = AnswerJson::list(set, "games");
    if (!games) return;
    int total = AnswerJson::integer(set, "total").value_or(0);
    // The smallest bound wins: a total of 10 with 4 games gives 4 icons, and a total of 0 or less
    // gives none.
    int count = std::min({total, int(games->size()), int(AnswerJson::MAX_LIST)});
    // Version 1 takes the size known so far, which may still be 0; setThumbDimentions sizes the
    // icons again when the banner is built.
    int size = version == 1 ? int(place_.thumbSize) : VERSION2_ICON_SIZE;
    for (int i = 0; i < count; ++i) {
        if (!(*games)[i].is_object()) continue;
        iconsNext_.push_back(Frame1::make((*games)[i], TalVorn::masterId(), size, [this](Frame1& f) { iconLoadedUpdBanner(f); }));
    }
}

// The pointers lead into shownSet_, so they are valid only until build replaces the set or remove
// clears it; callers must not keep them.
std::vector<const json*> Banner::entries() const {
    std::vector<const json*> out;
    if (!shownSet_) return out;
    const json* games = AnswerJson::list(*shownSet_, "games");
    if (!games) return out;
    int total = AnswerJson::integer(*shownSet_, "total").value_or(0);
    int count = std::min({total, int(games->size()), int(AnswerJson::MAX_LIST)});
    for (int i = 0; i < count; ++i)
        if ((*games)[i].is_object()) out.push_back(&(*games)[i]);
    return out;
}

void Banner::build(const json& set, int version, rt::DisplayObject* host) {
    auto* container = dynamic_cast<rt::DisplayObjectContainer*>(host);
    // The set and its icons are taken over before the host is looked at, so with a null host or
    // one that cannot hold children they are held but nothing is drawn.
    shownSet_ = set;
    icons_ = std::move(iconsNext_);
    // A moved-from vector has no promised content; clearing it makes the waiting list surely empty
    // for the next prepare.
    iconsNext_.clear();
    if (!container) return;
    host_ = std::static_pointer_cast<rt::DisplayObjectContainer>(container->self());
    if (version == 1) buildVersion1(*container);
    else buildVersion2(*container);
}

void Banner::remove() {
    // With the set gone, entries() is empty and a late showEntry does nothing. The waiting icons
    // in iconsNext_ are not touched, so a set already prepared can still be built afterwards.
    shownSet_.reset();
    for (auto& f : icons_) {
        f->cancel();
        takeOut(*f);
    }
    icons_.clear();
    if (auto* bee = childOf<rt::MovieClip>(bannerMc_.get(), "bee")) {
        bee->stop();
        if (auto* fx = childOf<rt::MovieClip>(bannerMc_.get(), "fx")) fx->stop();
    }
    if (back_) {
        if (thumbsContainer_) back_->removeChild(thumbsContainer_.get());
        takeOut(*back_);
        back_.reset();
        thumbsContainer_.reset();
    }
}

void Banner::makeLayer(rt::DisplayObjectContainer& host) {
    // Makes a new layer, taking an old one off its parent first. The container is not attached
    // here: each build adds it itself, so that version 1 can put its background underneath.
    if (back_) takeOut(*back_);
    back_ = std::make_shared<rt::Sprite>();
    back_->name = "back";
    back_->setPosition(place_.x, place_.y);
    thumbsContainer_ = std::make_shared<rt::Sprite>();
    thumbsContainer_->setPosition(place_.containerX, place_.containerY);
    // The fill is fully transparent; it gives the container its whole area without showing
    // anything.
    thumbsContainer_->graphics().beginFill(0xFFFFFF, 0);
    thumbsContainer_->graphics().drawRect(0, 0, std::max(0.0, place_.containerWidth), std::max(0.0, place_.containerHeight));
    thumbsContainer_->graphics().endFill();
}

// ---- version 1 ----------------------------------------------------------------------------

void Banner::setThumbDimentions() {
    bool horizontal = place_.type == "horizontal";
    double along = horizontal ? place_.containerWidth : place_.containerHeight;
    double across = horizontal ? place_.containerHeight : place_.containerWidth;
    // A reference, so the result is written back into the place, where buildVersion1 and a later
    // version 1 prepare read it.
    double& thumb = place_.thumbSize;
    // A size of 0, or one too large for three icons, becomes a third of the length less 5. With a
    // length of 320 and a depth of 50, 0 becomes 105, the depth cuts it to 50, and the four gaps
    // are (320 - 150) / 4 = 42.5 each.
    if (thumb == 0 || 3 * thumb > along) thumb = (along - 5) / 3;
    if (thumb > across) thumb = across;
    thumb = std::max(0.0, thumb);
    thumbSeparation_ = (along - 3 * thumb) / 4;
    for (auto& f : icons_) f->sizePicture(thumb);
}

void Banner::buildVersion1(rt::DisplayObjectContainer& host) {
    // An unknown type is refused before any layer is made, so this build adds nothing to the host.
    if (place_.type != "horizontal" && place_.type != "vertical") {
        rt::log(std::string("Error: ") + WRONG_TYPE);
        return;
    }
    bool horizontal = place_.type == "horizontal";
    TalVorn::debugLog("[TalVorn] banner version 1, " + place_.type);
    setThumbDimentions();
    makeLayer(host);
    // The background goes in before the container and therefore lies below the icons.
    if (auto& bg = horizontal ? bgH_ : bgV_) back_->addChild(bg);
    back_->addChild(thumbsContainer_);
    // p is the distance from one icon to the next. For the length 320, icon 50 and gap 42.5 it is
    // 92.5, and the icons stand at 42.5, 135 and 227.5. The sums count three places, so a shorter
    // set fills the first ones and leaves the rest empty.
    double thumb = place_.thumbSize, sep = thumbSeparation_, p = thumb + sep;
    int shown = std::min<int>(kIconsLookedUp, int(icons_.size()));
    for (int i = 0; i < shown; ++i) {
        auto& icon = icons_[i];
        takeOut(*icon);
        if (horizontal)
            icon->setPosition(i * p + (place_.containerWidth - 3 * p + sep) / 2, (place_.containerHeight - thumb) / 2);
        else
            icon->setPosition((place_.containerWidth - thumb) / 2, i * p + (place_.containerHeight - 3 * p + sep) / 2);
        thumbsContainer_->addChild(icon);
    }
    host.addChild(back_);
    for (auto& bg : {bgH_, bgV_})
        if (bg) bg->sizeTo(place_.width, place_.height);
}

// ---- version 2 ----------------------------------------------------------------------------

void Banner::makeCarousel() {
    if (!rt::ClassRegistry::has(library::kTalvornBannerSymbol)) library::registerTalvornPanelSymbols();
    bannerMc_ = std::dynamic_pointer_cast<rt::MovieClip>(rt::ClassRegistry::create(library::kTalvornBannerSymbol));
    // If the symbol gives no movie clip, an empty one takes its place, so bannerMc_ is set after
    // this call and the lookups of its children simply find nothing to fill.
    if (!bannerMc_) bannerMc_ = rt::create<rt::MovieClip>();
    for (auto [name, step] : {std::pair{"btnRight", 1}, std::pair{"btnLeft", -1}}) {
        auto* b = childOf<rt::MovieClip>(bannerMc_.get(), name);
        if (!b) continue;
        b->buttonMode = true;
        b->mouseChildren = false;
        // The step is copied by name because a structured binding cannot be captured directly in
        // C++17. Stopping the event keeps the press from going on to the clips above the button.
        b->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(), [this, step = step](rt::Event& e) {
            pressArrow(step);
            e.stopPropagation();
        });
    }
    bannerMc_->addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(), [this](rt::Event&) { carouselTick(); });
    if (auto tf = fieldOf(bannerMc_.get(), "txtMG"))
        LocTALVORN::INS()->locText(tf, LocTALVORN::IDS_TR_MORE_GAMES, 1, true, LocalizationEngine::CASE_UP);
}

void Banner::buildVersion2(rt::DisplayObjectContainer& host) {
    makeLayer(host);
    back_->addChild(thumbsContainer_);
    host.addChild(back_);
    // Made once and used again by later builds, so its listeners are not added twice.
    if (!bannerMc_) makeCarousel();
    int align = TalVorn::bannerAlign();
    if (place_.type == "vertical") {
        // The clip fills the width and is placed by its top centre. A width of 145 gives scale 0.5
        // and a height of 120, so in a place 400 high y is 0, 140 or 280 for alignments -1, 0 and
        // 1.
        double scale = place_.containerWidth / CAROUSEL_WIDTH;
        bannerMc_->setScale(scale);
        bannerMc_->setX(place_.width / 2);
        if (align == -1) bannerMc_->setY(0);
        else if (align == 0) bannerMc_->setY(place_.height / 2 - CAROUSEL_HEIGHT / 2 * scale);
        else if (align == 1) bannerMc_->setY(place_.height - CAROUSEL_HEIGHT * scale);
    } else {
        // Here the height decides: 120 * 1.15 / 240 gives 0.575. Half the scaled width is then
        // 83.375, which is x for the left edge; in a place 480 wide the middle is 240 and the
        // right edge 396.625.
        double scale = place_.containerHeight * kCarouselHeightShare / CAROUSEL_HEIGHT;
        bannerMc_->setScale(scale);
        bannerMc_->setY(0);
        if (align == -1) bannerMc_->setX(CAROUSEL_WIDTH / 2 * scale);
        else if (align == 0) bannerMc_->setX(place_.width / 2);
        else if (align == 1) bannerMc_->setX(place_.width - CAROUSEL_WIDTH / 2 * scale);
    }
    bannerMc_->setVisible(true);
    back_->addChild(bannerMc_);
    // The clock and the index may hold values from an earlier build, so they are reset before the
    // first entry is shown.
    pause_ = time_ = 0;
    iconInxNow_ = 0;
    showEntry(0, true);
}

void Banner::showEntry(int step, bool effect) {
    auto list = entries();
    if (list.empty() || !bannerMc_) return;
    if (step == 0)
        if (auto* bee = childOf<rt::MovieClip>(bannerMc_.get(), "bee")) {
            bee->gotoAndPlay(1);
            if (auto* fx = childOf<rt::MovieClip>(bannerMc_.get(), "fx")) fx->gotoAndPlay(1);
        }
    int n = int(list.size());
    // The remainder of a negative number is negative in C++, hence the added n: with 3 entries, a
    // step of -1 from 0 gives (-1 + 3) % 3 = 2, and +1 from 2 gives 0.
    iconInxNow_ = ((iconInxNow_ + step) % n + n) % n;
    const json& entry = *list[iconInxNow_];
    std::string game = AnswerJson::asGiven(AnswerJson::field(entry, "game_id"));
    std::string campaign = AnswerJson::asGiven(AnswerJson::field(entry, "campaign_id"));
    std::shared_ptr<Frame1> match;
    int looked = std::min<int>(kIconsLookedUp, int(icons_.size()));
    for (int i = 0; i < looked; ++i) {
        // Every icon looked at is detached, so the one shown before leaves the clip; with
        // duplicate ids the first match is used.
        takeOut(*icons_[i]);
        if (!match && icons_[i]->game_id() == game && icons_[i]->campaign_id() == campaign) match = icons_[i];
    }
    if (auto tf = fieldOf(bannerMc_.get(), "txt"))
        LocTALVORN::INS()->writeInArea(tf, LocalizationEngine::applyCase(AnswerJson::text(entry, "name").value_or(""),
                                                                        LocalizationEngine::CASE_UP),
                                       1, 15);
    // Reported before the icon is checked, so an entry shown with its title only counts as well.
    TalVorn::impressionBannerV2(entry);
    auto* icoCont = childOf<rt::MovieClip>(bannerMc_.get(), "icoCont");
    if (!match || !icoCont) return;
    match->setPosition(0, 0);
    match->sizePicture(VERSION2_ICON_SIZE);
    icoCont->addChild(match);
    if (effect)
        if (auto* osv = childOf<rt::MovieClip>(icoCont, "osv")) {
            // The icon was just added on top, so the effect clip is raised above it again before
            // it plays.
            icoCont->setChildIndex(osv, icoCont->numChildren() - 1);
            osv->gotoAndPlay(1);
        }
}

void Banner::pressArrow(int step) {
    showEntry(step, true);
    // The time already counted is kept, so a press 3 seconds into a turn delays the next advance
    // to 5 + 2 seconds from the press.
    pause_ = CAROUSEL_SECONDS;
}

void Banner::carouselTick() {
    if (!bannerMc_ || TalVorn::appDeactivatedNow()) return;
    if (!bannerMc_->visible() || !bannerMc_->parent() || !bannerMc_->stage()) return;
    // The small addend keeps the division defined at a frame rate of 0; at 30 frames a tick counts
    // about 0.033 seconds.
    double dt = 1 / (bannerMc_->stage()->frameRate + 0.001);
    if (pause_ > 0) {
        pause_ -= dt;
        return;
    }
    time_ += dt;
    if (time_ >= CAROUSEL_SECONDS) {
        time_ = 0;
        showEntry(1, true);
    }
}

void Banner::iconLoadedUpdBanner(Frame1&) {
    // Step 0 stays on the same entry and puts its icon in again, without the effect. The parent
    // check skips this while the carousel is not in a layer.
    if (bannerMc_ && bannerMc_->visible() && bannerMc_->parent()) showEntry(0, false);
}

}  // namespace talvorn::construct
