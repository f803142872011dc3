/*
 * Keeps the newest accepted advert answer and shows its first game full-screen over the running
 * game. DATA comes from the cache file at construction or from newGamesListFromServer, and
 * View::redraw lays it out off stage while PicLoader fetches the pictures. show starts a timer,
 * after which display checks that the advert is ready, puts a screenshot on the stage and hides
 * the live children. onFrame then fades and slides the advert in or out, and dismiss restores the
 * stage and lays out any data that came meanwhile.
 */
#include "talvorn/construct/InterstitialAds.h"

#include "talvorn/construct/StaticLayer.h"

#include <algorithm>
#include <cmath>

#include "runtime/Log.h"
#include "runtime/PropertyTable.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"
#include "talvorn/TalVorn.h"
#include "talvorn/TalVornState.h"
#include "talvorn/localization/LocTALVORN.h"
#include "talvorn/utils/AnswerJson.h"
#include "talvorn/utils/StoragePlace.h"

namespace talvorn {

using nlohmann::json;

namespace {

constexpr const char* kErr = "\t!!!ERRROR!!!\t[InterstitialAds]";

// The close button is never smaller or larger than this on the canvas (its longer side).
constexpr double kCloseMinSide = 56;
constexpr double kCloseMaxSide = 320;
// Extra pressable margin around the close picture.
constexpr double kCloseMargin = 12;

// A missing, non-numeric or non-finite value gives the fallback as it is, so the fallback must
// itself lie in range; other values are clamped. With a range of 10 to 100 and fallback 100, a 5
// becomes 10 and a "50" in quotes becomes 100.
double number(const json& j, std::string_view name, double fallback, double lo, double hi) {
    const json* v = AnswerJson::field(j, name);
    if (!v || !v->is_number()) return fallback;
    double d = v->get<double>();
    if (!std::isfinite(d)) return fallback;
    return std::clamp(d, lo, hi);
}

std::string text(const json& j, std::string_view name) { return AnswerJson::text(j, name).value_or(""); }

// A value of an element record as the property tables take it; none for lists, records, null.
std::optional<rt::Value> valueOf(const json& v) {
    if (v.is_boolean()) return rt::Value(v.get<bool>());
    if (v.is_number()) {
        // Whole numbers become doubles too, so the property setters meet a single number type.
        double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return rt::Value(d);
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        // The limit counts bytes, and a longer text is dropped whole rather than cut.
        if (s.size() > 2000) return std::nullopt;
        return rt::Value(s);
    }
    return std::nullopt;
}

// Builds a filter from a record, clamping its numbers so that a blur or strength from the answer
// stays bounded. An unknown type gives none, and the caller leaves it out.
std::optional<rt::BitmapFilter> filterOf(const json& f) {
    std::string type = text(f, "type");
    auto num = [&](const char* n, double d, double lo, double hi) { return number(f, n, d, lo, hi); };
    auto flag = [&](const char* n) { return AnswerJson::truthy(AnswerJson::field(f, n)); };
    auto colour = [&](double d) { return unsigned(number(f, "color", d, 0, 0xFFFFFF)); };
    if (type == "glow") {
        rt::GlowFilter g;
        g.color = colour(0xFF0000);
        g.alpha = num("alpha", 1, 0, 1);
        g.blurX = num("blurX", 6, 0, 64);
        g.blurY = num("blurY", 6, 0, 64);
        g.strength = num("strength", 2, 0, 16);
        // Clamped first and then cut to a whole number, so 2.7 gives 2 and 9 gives 3.
        g.quality = int(num("quality", 1, 1, 3));
        g.inner = flag("inner");
        g.knockout = flag("knockout");
        return g;
    }
    if (type == "shadow") {
        rt::DropShadowFilter s;
        s.distance = num("distance", 4, -200, 200);
        s.angle = num("angle", 45, -3600, 3600);
        s.color = colour(0);
        s.alpha = num("alpha", 1, 0, 1);
        s.blurX = num("blurX", 4, 0, 64);
        s.blurY = num("blurY", 4, 0, 64);
        s.strength = num("strength", 1, 0, 16);
        s.quality = int(num("quality", 1, 1, 3));
        s.inner = flag("inner");
        return s;
    }
    return std::nullopt;
}

// The picture list of a template field: its texts, in order (other entries read as "").
std::vector<std::string> pictureList(const json& list) {
    std::vector<std::string> out;
    for (const auto& v : list) {
        // Entries past the cap are left out, so they can never be chosen either.
        if (out.size() >= AnswerJson::MAX_LIST) break;
        out.push_back(v.is_string() ? v.get<std::string>() : std::string());
    }
    return out;
}

}  // namespace

const std::string InterstitialAds::DIRECTORY = std::string(TalVorn::STORAGE_DIRECTORY) + "/interstitialAds";

// ---- rules -------------------------------------------------------------------------------------

int InterstitialAds::defaultRatio(int screenRatio) { return screenRatio > 123 ? 177 : 150; }

// Picks the creative whose ratio is closest to the screen's; an unreadable ratio counts as 0. The
// search runs from the back and needs a strictly smaller distance, so on a tie the later entry
// wins: for screen 160, ratios 150 and 170 are both 10 away and index 1 is returned. If no
// distance is below 1000, the answer is index 0.
std::size_t InterstitialAds::nearestCreative(const json& creativeSet, int screenRatio) {
    if (!creativeSet.is_array() || creativeSet.empty()) return 0;
    std::size_t n = std::min(creativeSet.size(), AnswerJson::MAX_LIST);
    long long best = 1000;
    std::size_t chosen = 0;
    for (std::size_t i = n; i-- > 0;) {
        auto ratio = AnswerJson::cutToInt(AnswerJson::field(creativeSet[i], "ratio"));
        long long distance = std::llabs((long long)ratio.value_or(0) - screenRatio);
        if (distance < best) {
            best = distance;
            chosen = i;
        }
    }
    return chosen;
}

// Reads the three characters before a four-character ending: "ad_177.jpg" gives 177. With a longer
// ending, as in "ad_177.jpeg", they are "77.", which is no number and gives 0.
int InterstitialAds::ratioOfAddress(const std::string& address) {
    if (address.size() < 7) return 0;
    std::string three = address.substr(address.size() - 7, 3);
    int v = 0;
    for (char c : three) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Follows the same backward search as nearestCreative. An empty list also returns 0, so the caller
// must make sure there is an entry before using the index.
std::size_t InterstitialAds::findNearestRatioJpg(const std::vector<std::string>& addresses, int screenRatio) {
    long long best = 1000;
    std::size_t chosen = 0;
    for (std::size_t i = addresses.size(); i-- > 0;) {
        long long distance = std::llabs((long long)ratioOfAddress(addresses[i]) - screenRatio);
        if (distance < best) {
            best = distance;
            chosen = i;
        }
    }
    return chosen;
}

// ---- InterstitialAds ------------------------------------------------------------------------------

InterstitialAds::InterstitialAds(const std::string&, InterstitialClick click) {
    // The order of the steps below matters: the picture loader must exist before the View, whose
    // constructor hooks into it, and the screen ratio must be known before redraw chooses pictures
    // by it.
    bool storage = storageRight();
    externalWrite_ = storage && StoragePlace::documentsWritable(DIRECTORY);
    pic_ = std::make_unique<PicLoader>(externalWrite_);
    rt::Stage& stage = rt::stage();
    double w = stage.fullScreenWidth(), h = stage.fullScreenHeight();
    // The screen's width to height relative to the canvas's, in percent: a screen 1.5 times as
    // wide for its height as the canvas gives about 150. Without a usable screen size the ratio
    // keeps its initial value.
    if (w > 0 && h > 0) screenRatio_ = int(100.0 * (w / h) / (double(DEFAULT_MC_WIDTH) / DEFAULT_MC_HEIGHT));
    view_ = std::make_unique<View>(*this, std::move(click));
    if (storage) {
        auto textRead = rt::readUTFFile(StoragePlace::folder(externalWrite_), DIRECTORY + "/" + FILE_NAME);
        // A missing, empty or unreadable cache is passed over without an error, and the advert
        // then waits for the server's answer.
        if (textRead && !textRead->empty()) {
            if (auto j = AnswerJson::parseObject(*textRead)) DATA = std::move(*j);
        }
    }
    view_->redraw();
}

InterstitialAds::~InterstitialAds() = default;

// Takes over a new answer if it has at least one game. A rejected one changes nothing, so the
// earlier data, its cache file and its layout stay in use.
void InterstitialAds::newGamesListFromServer(const json* listObj, bool redrawV) {
    if (!listObj || listObj->is_null()) {
        rt::log(std::string(kErr) + "::newGamesListFromServer(): got NULL data!");
        return;
    }
    const json* games = AnswerJson::list(*listObj, "games");
    if (!games || games->empty()) {
        rt::log(std::string(kErr) + "::newGamesListFromServer(): got corrupted data (!games or games total=0)!");
        return;
    }
    // Marks the layout as out of date. When redrawV is false the flag stays down, and dismiss does
    // the redraw later, so an advert on screen does not change under the player.
    view_->redrawed = false;
    DATA = *listObj;
    writeCache();
    if (redrawV) view_->redraw();
}

void InterstitialAds::writeCache() {
    if (!DATA || !storageRight()) return;
    // With the replace handler, invalid UTF-8 in a text is written as a replacement character; the
    // default handler would throw here.
    std::string textOut = DATA->dump(-1, ' ', false, json::error_handler_t::replace);
    if (!rt::writeUTFFile(StoragePlace::folder(externalWrite_), DIRECTORY + "/" + FILE_NAME, textOut))
        rt::log(std::string(kErr) + " data not cached (" + std::to_string(textOut.size()) + " bytes)");
}

void InterstitialAds::show(rt::DisplayObject* dsp, int delayMilSec) {
    // Without an object, or with one that is off stage, the timer still starts if there is data;
    // display then finds no stage and announces the dismissal.
    view_->show(dsp ? dsp->stage() : nullptr, delayMilSec);
}

bool InterstitialAds::hide() {
    // Read before hiding, because dismiss takes the advert off the stage. A show still waiting for
    // its timer is cancelled as well but answers false.
    bool was = view_->visible();
    view_->setVisible(false);
    return was;
}

// ---- View --------------------------------------------------------------------------------------------

InterstitialAds::View::View(InterstitialAds& owner, InterstitialClick click)
    : owner_(owner),
      sendClickFun_(std::move(click)),
      mc_(std::make_shared<rt::Sprite>()),
      mcBG_(std::make_shared<rt::Sprite>()),
      creativeMc_(std::make_shared<rt::Sprite>()),
      closeMc_(std::make_shared<rt::Sprite>()),
      frameMc_(std::make_shared<rt::Sprite>()),
      elementsMc_(std::make_shared<rt::Sprite>()),
      creativeBmp_(std::make_shared<rt::Bitmap>(nullptr, true)),
      frameBmp_(std::make_shared<rt::Bitmap>(nullptr, true)),
      closeBmp_(std::make_shared<rt::Bitmap>(nullptr, true)),
      ticker_(std::make_shared<rt::EventDispatcher>()),
      tickKey_(rt::ListenerKey::unique()),
      creativeKey_(rt::ListenerKey::unique()),
      closeKey_(rt::ListenerKey::unique()),
      alive_(std::make_shared<bool>(true)) {
    mc_->name = "interstitialAds";
    mcBG_->name = "interstitialAdsBG";
    creativeMc_->name = "creativeMc";
    closeMc_->name = "closeMc";
    creativeBmp_->name = "creativeBmp";
    frameBmp_->name = "frameBmp";
    closeBmp_->name = "closeBmp";
    creativeMc_->buttonMode = true;
    closeMc_->buttonMode = true;
    frameBmp_->mouseEnabled = false;
    creativeMc_->addChild(creativeBmp_);
    closeMc_->addChild(closeBmp_);
    // The frame and the elements let presses through to the creative under them.
    for (auto* layer : {frameMc_.get(), elementsMc_.get()}) {
        layer->mouseEnabled = false;
        layer->mouseChildren = false;
    }
    frameMc_->addChild(frameBmp_);
    mc_->addChild(creativeMc_);
    mc_->addChild(frameMc_);
    // The creative and its frame are drawn from one raster while the advert slides.
    artLayer_ = std::make_shared<construct::StaticLayer>(true);
    artLayer_->add(creativeMc_);
    artLayer_->add(frameMc_);
    mc_->addChild(artLayer_);
    // Children added later lie on top, so the elements cover the art and the close button stays
    // above both.
    mc_->addChild(elementsMc_);
    mc_->addChild(closeMc_);
    mc_->setVisible(false);
    mcBG_->setVisible(false);
    // The picture loader belongs to the owner, not to the View, so its callback checks this token
    // before it touches the View. Placing is repeated on each arrival because the close button's
    // scale and position depend on its bitmap's size.
    std::weak_ptr<bool> alive = alive_;
    owner_.PIC().onPicture = [this, alive](const std::string&) {
        if (!alive.expired()) placeFramePictures();
    };
}

InterstitialAds::View::~View() {
    *alive_ = false;
    // The frame, timer and press callbacks use this object, so they are taken off before its
    // members go.
    listenToFrames(false);
    if (delayId_) rt::clearTimeout(delayId_);
    attachPresses(false);
    // The stage would otherwise go on holding and showing these layers without the View that
    // drives them.
    for (auto* layer : {static_cast<rt::DisplayObject*>(mc_.get()), static_cast<rt::DisplayObject*>(mcBG_.get()),
                        static_cast<rt::DisplayObject*>(screenShot_.get())}) {
        if (layer && layer->parent()) layer->parent()->removeChild(layer);
    }
}

void InterstitialAds::View::attachPresses(bool on) {
    if (on) {
        creativeMc_->addEventListener(rt::MouseEvent::MOUSE_DOWN, creativeKey_, [this](rt::Event&) { pressCreative(); });
        closeMc_->addEventListener(rt::MouseEvent::MOUSE_DOWN, closeKey_, [this](rt::Event&) { pressClose(); });
    } else {
        creativeMc_->removeEventListener(rt::MouseEvent::MOUSE_DOWN, creativeKey_);
        closeMc_->removeEventListener(rt::MouseEvent::MOUSE_DOWN, closeKey_);
    }
}

// The guard makes repeated calls harmless: display, onFrame and dismiss can each ask without
// knowing whether the listener is already on.
void InterstitialAds::View::listenToFrames(bool on) {
    if (on == ticking_) return;
    ticking_ = on;
    if (on) ticker_->addEventListener(rt::Event::ENTER_FRAME, tickKey_, [this](rt::Event&) { onFrame(); });
    else ticker_->removeEventListener(rt::Event::ENTER_FRAME, tickKey_);
}

// True only between display and dismiss, not while the timer is still running.
bool InterstitialAds::View::visible() const { return mc_->onStage(); }

void InterstitialAds::View::setVisible(bool v) {
    if (v) {
        if (!owner_.DATA) return;
        // One timer at a time: a second request during the wait starts no other, and the first
        // delay still counts.
        if (!expectVisibleTrue_) {
            expectVisibleTrue_ = true;
            std::weak_ptr<bool> alive = alive_;
            delayId_ = rt::setTimeout(
                [this, alive] {
                    if (alive.expired()) return;
                    // The timer has fired, so its id is forgotten before display and no later
                    // dismiss tries to clear it.
                    delayId_ = 0;
                    display();
                },
                delayMilSec_);
        }
        // A new request during the slide-out turns the advert round, and onFrame brings it back
        // in.
        hideAnimation_ = false;
    } else {
        dismiss();
    }
}

void InterstitialAds::View::show(rt::Stage* stage, int delayMilSec) {
    delayMilSec_ = delayMilSec;
    if (hasStage_) attachPresses(false);
    stage_.reset();
    if (stage) {
        // Only a weak hold is kept here; display locks it when the timer fires and treats a stage
        // that has gone like none given.
        stage_ = std::static_pointer_cast<rt::Stage>(stage->shared_from_this());
        hasStage_ = true;
    }
    attachPresses(true);
    setVisible(true);
}

// A set bitmap does not tell whose picture it is, so the requested names are also compared with
// those of the current layout. The frame is not asked for: an advert may appear without it.
bool InterstitialAds::View::ready() const {
    return laidOut_ && creativeBmp_->bitmapData && closeBmp_->bitmapData &&
           owner_.pic_->requested(creativeBmp_.get()) == creativeName_ &&
           owner_.pic_->requested(closeBmp_.get()) == closeName_ && owner_.pic_->has(creativeName_) &&
           owner_.pic_->has(closeName_);
}

void InterstitialAds::View::display() {
    // Cleared ahead of every early return, so that a later show can start a new timer.
    expectVisibleTrue_ = false;
    auto stage = stage_.lock();
    // An advert already up is left alone; going on would take a screenshot of the advert itself
    // and hide it with the other children.
    if (mc_->onStage()) return;
    if (!stage || !ready()) {
        // Nothing covers the game: the display the facade announced ends here.
        rt::log(std::string(kErr) + "::display(): " +
                (stage ? "the advert is not ready (layout, creative or close picture)" : "no stage"));
        rt::Event e(TalVorn::INTERSTITIAL_DISMISSED);
        TalVorn::DISPACHER().dispatchEvent(e);
        return;
    }
    // The screenshot is made at the screen's pixel size (the design size when the screen is
    // larger than a bitmap can be), so that it shows 1:1, as sharp and as cheap as can be.
    int shotW = stage->fullScreenWidth(), shotH = stage->fullScreenHeight();
    if (shotW <= 0 || shotH <= 0 || shotW > rt::BitmapData::MAX_SIDE || shotH > rt::BitmapData::MAX_SIDE) {
        shotW = rt::Stage::DESIGN_WIDTH;
        shotH = rt::Stage::DESIGN_HEIGHT;
    }
    // The bitmap is kept between displays and made again only when the size changes.
    if (!screenShotBmd_ || screenShotBmd_->width() != shotW || screenShotBmd_->height() != shotH) {
        screenShotBmd_ = std::make_shared<rt::BitmapData>(shotW, shotH, false, 0xFF000000);
        if (!screenShot_) {
            screenShot_ = std::make_shared<rt::Bitmap>(screenShotBmd_, true);
            screenShot_->name = "interstitialScreenShot";
        }
        screenShot_->bitmapData = screenShotBmd_;
    }
    // The drawing is enlarged by these factors and the bitmap is shown at their inverse: a shot
    // twice the design size is drawn at 2 and shown at 0.5, so it covers the stage exactly.
    double sx = double(shotW) / rt::Stage::DESIGN_WIDTH, sy = double(shotH) / rt::Stage::DESIGN_HEIGHT;
    screenShot_->setScaleX(1 / sx);
    screenShot_->setScaleY(1 / sy);
    // Wipes the previous screenshot, which would show through wherever the stage draws nothing.
    screenShotBmd_->fillRect(screenShotBmd_->rect(), 0xFF000000);
    // Must come before the children are hidden below, or the shot would be empty.
    screenShotBmd_->draw(*stage, rt::Matrix::scaling(sx, sy));
    // Children that were already invisible are remembered, so that dismiss shows again only those
    // hidden here.
    arrUnvisibleDsp_.clear();
    for (int i = stage->numChildren(); i-- > 0;) {
        auto child = stage->getChildAtShared(i);
        if (!child) continue;
        if (!child->visible()) arrUnvisibleDsp_.push_back(child);
        else child->setVisible(false);
    }
    // The order gives the depth: the screenshot lowest, then the tinted background, then the
    // advert.
    stage->addChild(screenShot_);
    stage->addChild(mcBG_);
    stage->addChild(mc_);
    // The advert waits far below the canvas until the background has faded in; onFrame then pulls
    // it up.
    mc_->setY(5000);
    artLayer_->invalidate();
    bgAlpha_ = 0;
    drawBackground();
    localization::LocTALVORN::INS()->loadCookiesOrUseOSlangOrSetDefault();
    // Each axis has its own scale, so the canvas fills the stage even when their proportions
    // differ.
    mc_->setScaleX(double(stage->stageWidth()) / DEFAULT_MC_WIDTH);
    mc_->setScaleY(double(stage->stageHeight()) / DEFAULT_MC_HEIGHT);
    // dismiss parks both layers at x 5000, so they are brought back here.
    mc_->setX(0);
    mcBG_->setX(0);
    mc_->setVisible(true);
    mcBG_->setVisible(true);
    screenShot_->setVisible(true);
    listenToFrames(true);
}

void InterstitialAds::View::drawBackground() {
    auto& g = mcBG_->graphics();
    g.clear();
    auto stage = stage_.lock();
    double w = stage ? stage->stageWidth() : rt::Stage::DESIGN_WIDTH;
    double h = stage ? stage->stageHeight() : rt::Stage::DESIGN_HEIGHT;
    // The last step of the fade-out can pass below 0, hence the clamp.
    g.beginFill(bgColor_, std::clamp(bgAlpha_, 0.0, 1.0));
    g.drawRect(0, 0, w, h);
    g.endFill();
}

// Does one animation step per frame, and each phase returns until it is finished. Coming in, the
// background fades before the advert slides; going out, the advert slides away before the
// background fades.
void InterstitialAds::View::onFrame() {
    if (!mc_->visible() || !mc_->onStage()) {
        listenToFrames(false);
        return;
    }
    if (!hideAnimation_) {
        // Steps shrink towards the target: with a target of 1, alpha goes 0, 0.12, 0.228 and so
        // on, and stops once it is within 0.1. A target of 0.1 or less therefore gets no fade at
        // all.
        if (bgAlphaNeed_ - bgAlpha_ > 0.1) {
            bgAlpha_ += 0.02 + (bgAlphaNeed_ - bgAlpha_) / 10;
            drawBackground();
            return;
        }
        // Each frame leaves a third of the distance: 5000, about 1667, about 556, until the advert
        // is less than 3 from its place.
        if (std::abs(mc_->y()) >= 3) mc_->setY(mc_->y() + (0 - mc_->y()) / 1.5);
        return;
    }
    // Leaves upwards by a quarter of the remaining way per frame: 0, -200, -350, -462.5, until it
    // is within 30 of -800.
    if (std::abs(mc_->y() - -800) > 30) {
        mc_->setY(mc_->y() + (-800 - mc_->y()) / 4);
        return;
    }
    if (bgAlpha_ > 0) {
        // The fixed 0.02 makes the fade reach 0 in a finite number of steps; the tenth alone would
        // only come ever closer. From 0.9 the next value is 0.79.
        bgAlpha_ += -0.02 - bgAlpha_ / 10;
        drawBackground();
        return;
    }
    dismiss();
}

void InterstitialAds::View::pressCreative() {
    // A press while the advert is already leaving does not count as a click.
    if (!mc_->onStage() || hideAnimation_) return;
    // Called before dismiss, which may lay out newer data and so replace the current game.
    if (sendClickFun_) sendClickFun_(currentGame());
    dismiss();
}

void InterstitialAds::View::pressClose() {
    if (!mc_->onStage()) return;
    // Only starts the way out; onFrame calls dismiss at its end, so the dismissal is announced
    // after the animation.
    hideAnimation_ = true;
}

// Ends a pending or running display at once and puts the stage back. Both a click and the end of
// the closing animation come here, as does setVisible(false).
void InterstitialAds::View::dismiss() {
    // Before the first show with a stage there is nothing to undo.
    if (!hasStage_) return;
    expectVisibleTrue_ = false;
    if (delayId_) {
        rt::clearTimeout(delayId_);
        delayId_ = 0;
    }
    mc_->setVisible(false);
    mcBG_->setVisible(false);
    mc_->setX(5000);
    mcBG_->setX(5000);
    listenToFrames(false);
    // Noted before the layers are removed: the event is sent only for an advert that was really
    // up, not for a cancelled timer.
    bool wasOn = mc_->onStage();
    hideAnimation_ = false;
    if (wasOn) {
        rt::Event e(TalVorn::INTERSTITIAL_DISMISSED);
        TalVorn::DISPACHER().dispatchEvent(e);
    }
    if (screenShot_) {
        if (auto* parent = screenShot_->parent()) {
            // Works on a copy of the child list, which holds each child and stays steady while
            // visibility changes.
            for (const auto& child : std::vector<rt::DisplayObjectPtr>(parent->children())) {
                if (child == screenShot_ || child == mc_ || child == mcBG_) continue;
                // A remembered child that has since been destroyed locks to null and matches
                // nothing.
                bool keptHidden = std::any_of(arrUnvisibleDsp_.begin(), arrUnvisibleDsp_.end(),
                                              [&](const std::weak_ptr<rt::DisplayObject>& w) { return w.lock() == child; });
                if (!keptHidden) child->setVisible(true);
            }
            parent->removeChild(screenShot_.get());
        }
        arrUnvisibleDsp_.clear();
    }
    if (auto* p = mcBG_->parent()) p->removeChild(mcBG_.get());
    if (auto* p = mc_->parent()) p->removeChild(mc_.get());
    // Data that came while the advert was up is laid out only now, after the old one has left the
    // stage.
    if (!redrawed) redraw();
}

void InterstitialAds::View::redraw() {
    const json* games = owner_.DATA ? AnswerJson::list(*owner_.DATA, "games") : nullptr;
    if (!games || games->empty()) return;
    // Only the first game of the list is shown. It is copied, so the current game does not point
    // into DATA, which a later answer replaces.
    currentGame_ = (*games)[0];
    redrawed = true;
    layout();
}

void InterstitialAds::View::layout() {
    // The creative and frame may change below, so the raster made from them is no longer valid.
    artLayer_->invalidate();
    const json* tpl = owner_.DATA ? AnswerJson::object(*owner_.DATA, "frame_template") : nullptr;
    if (!tpl || !currentGame_ || !currentGame_->is_object()) return;
    const json* set = AnswerJson::list(*currentGame_, "creative_set");
    if (!set || set->empty()) {
        rt::log(std::string(kErr) + "::layout(): the advert has no creative");
        return;
    }
    int ratio = owner_.screenRatio_;
    int dr = defaultRatio(ratio);
    // The frame covers at least a tenth of the canvas each way.
    double fillW = number(*tpl, "fill_width", 100, 10, 100);
    double fillH = number(*tpl, "fill_height", 100, 10, 100);
    int frmW = int(DEFAULT_MC_WIDTH * fillW / 100);
    int frmH = int(DEFAULT_MC_HEIGHT * fillH / 100);
    bgColor_ = unsigned(number(*tpl, "bg_color", 0, 0, 0xFFFFFF));
    bgAlphaNeed_ = number(*tpl, "bg_alpha", 100, 0, 100) / 100;

    const json& creative = (*set)[nearestCreative(*set, ratio)];
    std::string creativeUrl = text(creative, "creative_url");
    // The creative sits 2 units inside the frame on every side, which is why its size is reduced
    // by 4 and the frame's corner is set back by 2.
    double cx = number(*tpl, "x_offset", 0, -DEFAULT_MC_WIDTH, DEFAULT_MC_WIDTH) + 2;
    double cy = number(*tpl, "y_offset", 0, -DEFAULT_MC_HEIGHT, DEFAULT_MC_HEIGHT) + 2;
    std::string xAlign = text(*tpl, "x_align"), yAlign = text(*tpl, "y_align");
    // Shares out the width the frame leaves free: at fill_width 80, "center" moves it by 10% of
    // the canvas and "right" by 20%. Any other value leaves it at the left edge, and y_align works
    // alike with the top.
    if (xAlign == "center") cx += DEFAULT_MC_WIDTH * (1 - fillW / 100) / 2;
    else if (xAlign == "right") cx += DEFAULT_MC_WIDTH * (1 - fillW / 100);
    if (yAlign == "center") cy += DEFAULT_MC_HEIGHT * (1 - fillH / 100) / 2;
    else if (yAlign == "bottom") cy += DEFAULT_MC_HEIGHT * (1 - fillH / 100);
    creativeBmp_->setPosition(0, 0);
    creativeMc_->setPosition(cx, cy);
    // The name is kept because ready() compares it with what the loader was asked for.
    creativeName_ = creativeUrl;
    owner_.pic_->replaceBmd(creativeBmp_, frmW - 4, frmH - 4, creativeUrl);

    frameX_ = cx - 2;
    frameY_ = cy - 2;
    frmW_ = frmW;
    frmH_ = frmH;
    // Resolves a picture field: a missing one or "default" gives the built-in name, a list gives
    // the entry nearest the screen ratio, and another text is taken as it is. An empty list must
    // go to the fallback, as findNearestRatioJpg would return index 0 for it.
    auto pictureOf = [&](const char* field, const std::string& fallback) -> std::string {
        const json* v = AnswerJson::field(*tpl, field);
        if (!v || (v->is_string() && v->get_ref<const std::string&>() == "default")) return fallback;
        if (v->is_array() && !v->empty()) {
            auto list = pictureList(*v);
            return list[findNearestRatioJpg(list, ratio)];
        }
        if (v->is_string()) return v->get<std::string>();
        return fallback;
    };
    // The built-in names end in the default ratio: a screen ratio of 160 is above 123 and gives
    // "frame_default_177", while 120 gives "frame_default_150".
    frameName_ = pictureOf("pic_frame", "frame_default_" + std::to_string(dr));
    closeName_ = pictureOf("pic_btn_close", "close_default_" + std::to_string(dr));
    // A close picture that cannot be had falls back to the built-in one.
    if (closeName_.empty()) closeName_ = "close_default_" + std::to_string(dr);
    const json* scale = AnswerJson::field(*tpl, "btn_close_scale");
    // The scale is a percentage, so 50 gives 0.5.
    closeScale_ = AnswerJson::truthy(scale) ? number(*tpl, "btn_close_scale", 100, 1, 1000) / 100 : 1;
    // The centre of the close button, in percent of the frame; the defaults of 100 and 0 put it on
    // the top right corner.
    closeX_ = frameX_ + frmW * number(*tpl, "btn_close_x", 100, -1000, 1000) / 100;
    closeY_ = frameY_ + frmH * number(*tpl, "btn_close_y", 0, -1000, 1000) / 100;
    frameBmp_->setPosition(frameX_, frameY_);
    if (!frameName_.empty()) owner_.pic_->replaceBmd(frameBmp_, frmW, frmH, frameName_);
    else frameBmp_->bitmapData = nullptr;
    owner_.pic_->replaceBmd(closeBmp_, -1, -1, closeName_);
    laidOut_ = true;

    // Elements of the previous layout leave the display before the new ones are made, or both sets
    // would show.
    for (auto& e : arrAdditionalElements_)
        if (auto* p = e->parent()) p->removeChild(e.get());
    arrAdditionalElements_.clear();
    if (const json* elements = AnswerJson::list(*tpl, "additional_elements")) {
        for (const auto& record : *elements) {
            if (arrAdditionalElements_.size() >= MAX_ELEMENTS) break;
            if (record.is_object()) makeElement(record, frameX_, frameY_, frmW, frmH);
        }
    }
    // Placed now with whatever bitmaps are set; the loader's callback repeats it as others arrive.
    placeFramePictures();
}

// Adds one bitmap or text to the element layer and sets it up from its record; any other type adds
// nothing. Properties are set first, since the position at the end builds on them.
void InterstitialAds::View::makeElement(const json& record, double frameX, double frameY, int frmW, int frmH) {
    std::string type = text(record, "type");
    rt::DisplayObjectPtr obj;
    std::shared_ptr<rt::Bitmap> bmp;
    std::shared_ptr<rt::TextField> tf;
    if (type == "bmp") obj = bmp = std::make_shared<rt::Bitmap>(nullptr, true);
    else if (type == "txt") obj = tf = std::make_shared<rt::TextField>();
    else return;
    obj->mouseEnabled = false;
    elementsMc_->addChild(obj);
    arrAdditionalElements_.push_back(obj);
    const rt::PropertyTable& table = rt::PropertyTable::of(*obj);
    for (const auto& [key, v] : record.items()) {
        // These keys are not plain properties and are read separately.
        if (key == "type" || key == "xi" || key == "yi" || key == "filtersArr" || key == "bmd") continue;
        // A picture's size is the size asked for its picture.
        if (bmp && (key == "width" || key == "height")) continue;
        const rt::PropertyTable::Member* member = table.find(key);
        // Names the table does not know, and properties without a setter, are skipped, so an odd
        // key cannot spoil the rest of the element.
        if (!member || !member->set) continue;
        auto value = valueOf(v);
        if (!value) continue;
        member->set(*obj, *value);
    }
    if (bmp) {
        std::string bmd = text(record, "bmd");
        if (!bmd.empty()) {
            double w = number(record, "width", 0, 0, 4 * DEFAULT_MC_WIDTH);
            double h = number(record, "height", 0, 0, 4 * DEFAULT_MC_HEIGHT);
            owner_.pic_->replaceBmd(bmp, w, h, bmd);
        }
    }
    if (tf) {
        tf->selectable = false;
        // A key that is absent leaves its field of the format untouched, which keeps it apart from
        // one given as 0 or false.
        rt::TextFormat f;
        if (auto font = AnswerJson::text(record, "font")) f.font = font->substr(0, 100);
        if (AnswerJson::field(record, "size")) f.size = number(record, "size", 12, 1, 400);
        if (AnswerJson::field(record, "color")) f.color = unsigned(number(record, "color", 0, 0, 0xFFFFFF));
        for (auto [name, slot] : {std::pair{"bold", &f.bold}, std::pair{"italic", &f.italic},
                                  std::pair{"underline", &f.underline}}) {
            if (const json* b = AnswerJson::field(record, name)) *slot = AnswerJson::truthy(b);
        }
        if (auto align = AnswerJson::text(record, "align")) f.align = *align;
        tf->setTextFormat(f);
    }
    // The record's own x is an offset added to a percentage of the frame: x 5, frame at 20, frame
    // width 600 and xi 50 give 5 + 20 + 300 = 325.
    obj->setX(obj->x() + frameX + frmW * number(record, "xi", 0, -1000, 1000) / 100);
    obj->setY(obj->y() + frameY + frmH * number(record, "yi", 0, -1000, 1000) / 100);
    if (const json* filters = AnswerJson::list(record, "filtersArr")) {
        std::vector<rt::BitmapFilter> list;
        for (const auto& fr : *filters) {
            // Only recognised filters count towards the limit.
            if (list.size() >= MAX_FILTERS) break;
            if (auto filter = filterOf(fr)) list.push_back(*filter);
        }
        obj->setFilterList(std::move(list));
    }
}

// Works everything out afresh from the stored layout values, so it can run after each arriving
// picture without the scales adding up.
void InterstitialAds::View::placeFramePictures() {
    artLayer_->invalidate();
    // The loader may report a picture before the first layout has given any positions.
    if (!laidOut_) return;
    frameBmp_->setPosition(frameX_, frameY_);
    // The close picture at its own size and scale, kept pressable and on the canvas.
    closeBmp_->setScaleX(1);
    closeBmp_->setScaleY(1);
    double w = closeBmp_->bitmapData ? closeBmp_->bitmapData->width() : 0;
    double h = closeBmp_->bitmapData ? closeBmp_->bitmapData->height() : 0;
    double scale = closeScale_;
    double side = std::max(w, h) * scale;
    // The longer side decides: a 40 x 30 picture at scale 1 is too small and gets 56 / 40 = 1.4,
    // while a 200 x 100 one at scale 2 would be 400 long and gets 320 / 200 = 1.6.
    if (side > 0 && side < kCloseMinSide) scale = kCloseMinSide / std::max(w, h);
    if (side > kCloseMaxSide) scale = kCloseMaxSide / std::max(w, h);
    // Centred on the clip's origin, so scaling leaves the middle of the button where it is.
    closeBmp_->setPosition(-w / 2, -h / 2);
    closeMc_->setScale(scale);
    double halfW = (w / 2 + kCloseMargin) * scale, halfH = (h / 2 + kCloseMargin) * scale;
    // Half the button with its margin stays inside the canvas on each side. The inner max keeps
    // the upper bound from falling below the lower one, for which std::clamp is undefined.
    closeMc_->setPosition(std::clamp(closeX_, halfW, std::max(halfW, DEFAULT_MC_WIDTH - halfW)),
                          std::clamp(closeY_, halfH, std::max(halfH, DEFAULT_MC_HEIGHT - halfH)));
    auto& g = closeMc_->graphics();
    g.clear();
    if (w > 0 && h > 0) {
        // A fully transparent rectangle, larger than the picture by the margin, widens the area
        // that takes presses. Without a picture none is drawn.
        g.beginFill(0xFFFFFF, 0);
        g.drawRect(-w / 2 - kCloseMargin, -h / 2 - kCloseMargin, w + 2 * kCloseMargin, h + 2 * kCloseMargin);
        g.endFill();
    }
}

void installInterstitialAds() {
    // Only the interstitial's maker changes; the other views keep theirs.
    CrossPromotionViews::current().interstitial = [](const std::string& key,
                                                     InterstitialClick click) -> std::unique_ptr<IHouseInterstitial> {
        // Nothing is built at installation; each call of the stored maker creates a new advert
        // that its caller owns.
        return std::make_unique<InterstitialAds>(key, std::move(click));
    };
}

}  // namespace talvorn
