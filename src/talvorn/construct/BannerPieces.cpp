/*
 * Builds the clickable game icons and the stretched backdrop of a banner, each of which fetches
 * its picture through its own LoadThumb. A piece is complete before its picture exists: an empty
 * holder goes in first, and the COMPLETE listener later adds a scaled bitmap to it. Sizing
 * therefore works whether it is asked for before or after the picture arrives. Pictures are
 * stretched to the box, without keeping their proportions.
 */
#include "talvorn/construct/BannerPieces.h"

#include <algorithm>

#include "runtime/Log.h"
#include "runtime/net/PictureLoader.h"
#include "talvorn/Path.h"
#include "talvorn/TalVorn.h"
#include "talvorn/utils/AnswerJson.h"

namespace talvorn::construct {

// ---- LoadThumb ----------------------------------------------------------------------------

LoadThumb::LoadThumb() = default;
LoadThumb::~LoadThumb() { close(); }

// Does nothing without a loader, so it can be called repeatedly, as happens when Frame1's
// destructor and then this object's own both call it.
void LoadThumb::close() {
    if (loader_) {
        loader_->close();
        loader_->removeAllListeners();
        loader_.reset();
    }
}

void LoadThumb::load(const std::string& url, std::shared_ptr<rt::DisplayObjectContainer> clip, bool bg, bool h, int size,
                     std::function<void()> onArrival, std::function<void()> afterAdd) {
    // A fresh loader each time: nothing of an earlier load can arrive after this one started.
    close();
    // Checked after close(), so a refused address still ends the earlier load. Neither callback
    // runs then.
    if (!Path::pictureAllowed(url)) {
        rt::log("Error: picture refused: " + url.substr(0, 200));
        return;
    }
    loader_ = std::make_shared<rt::PictureLoader>();
    // Held weakly so that a running load does not keep a discarded clip alive; a picture whose
    // clip is gone is dropped before either callback.
    std::weak_ptr<rt::DisplayObjectContainer> target = clip;
    loader_->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [target, bg, h, size, onArrival, afterAdd](rt::Event& e) {
        auto bmp = static_cast<rt::PictureEvent&>(e).bitmap;
        auto into = target.lock();
        if (!bmp || !into) return;
        if (onArrival) onArrival();
        auto pic = std::make_shared<rt::Bitmap>(bmp, true);
        // A 390 x 150 picture for a horizontal background gets scales 780 / 390 = 2 and 300 / 150
        // = 2. The max(1, ...) below keeps an empty bitmap from dividing by zero.
        double w = bg ? (h ? Background::LONG_SIDE : Background::SHORT_SIDE) : size;
        double hh = bg ? (h ? Background::SHORT_SIDE : Background::LONG_SIDE) : size;
        pic->setScaleX(w / std::max(1, bmp->width()));
        pic->setScaleY(hh / std::max(1, bmp->height()));
        into->addChild(pic);
        if (afterAdd) afterAdd();
    });
    loader_->addEventListener(rt::ErrorEvent::IO_ERROR, rt::ListenerKey::unique(), [](rt::Event& e) {
        rt::log("Error: " + static_cast<rt::ErrorEvent&>(e).text);
    });
    loader_->load(url);
}

// ---- Frame1 -------------------------------------------------------------------------------

std::shared_ptr<Frame1> Frame1::make(const nlohmann::json& entry, int master_id, int size,
                                     std::function<void(Frame1&)> onArrival) {
    auto f = std::make_shared<Frame1>(entry, master_id, size);
    // Loading starts only once the object is complete and owned by a shared_ptr, as onArrival is
    // handed a reference to it.
    f->start(std::move(onArrival));
    return f;
}

// The entry is copied, because a release long after construction still passes the whole record on.
// A negative size becomes 0.
Frame1::Frame1(const nlohmann::json& entry, int master_id, int size)
    : entry_(entry), master_id_(master_id), size_(std::max(0, size)) {
    game_id_ = AnswerJson::asGiven(AnswerJson::field(entry, "game_id"));
    campaign_id_ = AnswerJson::asGiven(AnswerJson::field(entry, "campaign_id"));
}

void Frame1::start(std::function<void(Frame1&)> onArrival) {
    holder_ = std::make_shared<rt::Sprite>();
    holder_->buttonMode = true;
    holder_->mouseChildren = false;
    addChild(holder_);
    on(rt::MouseEvent::MOUSE_UP, this, &Frame1::released);
    auto icon = AnswerJson::text(entry_, "icon");
    auto address = icon ? Path::icon(*icon) : std::nullopt;
    if (!address) {
        rt::log("Error: no icon address for game " + game_id_.substr(0, 40));
        return;
    }
    // The callbacks capture this raw, which holds because loader_ is a member and closes with the
    // object.
    loader_.load(
        *address, holder_, false, false, size_, [this, onArrival] {
            if (onArrival) onArrival(*this);
        },
        [this] {
            // A picture that arrives after the banner was laid out takes the size it was given.
            if (sizedTo_ >= 0) sizePicture(sizedTo_);
        });
}

Frame1::~Frame1() { loader_.close(); }

void Frame1::cancel() { loader_.close(); }

rt::Bitmap* Frame1::picture() const {
    return holder_ && holder_->numChildren() ? dynamic_cast<rt::Bitmap*>(holder_->getChildAt(holder_->numChildren() - 1)) : nullptr;
}

// The size is noted even without a picture: after an early sizePicture(100), a picture loaded at
// 192 is scaled to 192 on arrival and then to 100. Scales are worked out from the bitmap, so
// repeated calls do not add up.
void Frame1::sizePicture(double size) {
    sizedTo_ = size;
    auto* pic = picture();
    if (!pic || !pic->bitmapData) return;
    pic->setScaleX(size / std::max(1, pic->bitmapData->width()));
    pic->setScaleY(size / std::max(1, pic->bitmapData->height()));
}

void Frame1::released(rt::Event&) { TalVorn::bannerClick(entry_, master_id_); }

// ---- Background ---------------------------------------------------------------------------

Background::Background(const std::string& type) : horizontal_(type == "horizontal") {}

std::shared_ptr<Background> Background::make(const std::string& type, const std::string& picture) {
    auto b = std::make_shared<Background>(type);
    bool horizontal_ = b->horizontal_;
    double w = horizontal_ ? LONG_SIDE : SHORT_SIDE, h = horizontal_ ? SHORT_SIDE : LONG_SIDE;
    auto outline = std::make_shared<rt::Shape>();
    outline->graphics().lineStyle(0, 0x000000, 1);
    outline->graphics().drawRect(0, 0, w, h);
    outline->setVisible(false);
    b->holder_ = std::make_shared<rt::Sprite>();
    b->addChild(outline);
    b->addChild(b->holder_);
    if (auto address = Path::icon(picture)) b->loader_.load(*address, b->holder_, true, horizontal_);
    return b;
}

// Scales against the nominal sides, not the loaded picture: a horizontal background sized to 390 x
// 150 gets 0.5 both ways.
void Background::sizeTo(double w, double h) {
    setScaleX(w / (horizontal_ ? LONG_SIDE : SHORT_SIDE));
    setScaleY(h / (horizontal_ ? SHORT_SIDE : LONG_SIDE));
}

}  // namespace talvorn::construct
