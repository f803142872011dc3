/*
 * Shows the game list as a scrolling panel using a fixed set of row clips that are recycled as the
 * container moves. The data side hands over the keys through redraw, and each row fetches its own
 * record by position. While the panel is open, onFrame turns arrow presses, drags and the
 * remaining speed into moveStep calls, which shift the container, recycle rows in pairs and keep
 * the limits. Pointer handlers on the stage track the drag, and those on the rows decide whether a
 * release was a tap on a game. show must attach the panel to a stage before any of this runs.
 */
#include "talvorn/construct/MoreGamesAppView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/TalvornPanelSymbols.h"
#include "localization/LocalizationEngine.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/TextField.h"
#include "talvorn/construct/ChildLookup.h"
#include "talvorn/construct/StaticLayer.h"
#include "talvorn/localization/LocTALVORN.h"

namespace talvorn::construct {

namespace {

using localization::LocalizationEngine;
using localization::LocTALVORN;

constexpr double kDesignWidth = 1280, kDesignHeight = 960;
// Where a closed skin is parked, outside the 1280-wide canvas; show puts x back to 0.
constexpr double kClosedX = 5000;
// The share of the speed kept on each frame without a press: 20 becomes 18, then 16.2. Below 1 the
// list no longer moves.
constexpr double kDecay = 0.9;
constexpr int kScrollMark = 3;  // pixels a frame above which a press is a scroll

// An unknown symbol gives an empty clip, so callers get a clip in either case.
std::shared_ptr<rt::MovieClip> make(const char* symbol) {
    if (!rt::ClassRegistry::has(symbol)) library::registerTalvornPanelSymbols();
    auto clip = std::dynamic_pointer_cast<rt::MovieClip>(rt::ClassRegistry::create(symbol));
    return clip ? clip : rt::create<rt::MovieClip>();
}

void fit(rt::DisplayObject* parent, const char* key) {
    if (auto tf = fieldOf(parent, "txt")) LocTALVORN::INS()->locText(tf, key, 1, true, LocalizationEngine::CASE_UP);
}

// The picture drawn smoothed at w x h, so that a frame blits a small picture.
std::shared_ptr<rt::BitmapData> scaledCopy(const rt::BitmapData& src, int w, int h) {
    w = std::clamp(w, 1, 1024);
    h = std::clamp(h, 1, 1024);
    auto out = std::make_shared<rt::BitmapData>(w, h, true, 0);
    cairo_t* cr = cairo_create(out->surface());
    // Each axis has its own factor, so the picture fills the target without keeping its ratio: 200
    // x 100 into 50 x 50 uses 0.25 and 0.5.
    cairo_scale(cr, double(w) / std::max(1, src.width()), double(h) / std::max(1, src.height()));
    cairo_set_source_surface(cr, src.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo has drawn straight into the surface, so the bitmap has to be told that its pixels
    // changed.
    out->markDirty();
    return out;
}

// A null pointer or an object that is no sprite is passed over, so callers need no test for a
// missing button.
void asButton(rt::DisplayObject* obj) {
    if (auto* s = dynamic_cast<rt::Sprite*>(obj)) {
        s->buttonMode = true;
        s->mouseChildren = false;
    }
}

}  // namespace

MoreGamesApp::View::View(const MoreGamesApp& dataBase, Click sendClickFun)
    : dataBase_(dataBase), sendClickFun_(std::move(sendClickFun)) {
    skin_ = make(library::kMoreGamesSkinSymbol);
    layer_ = std::make_shared<rt::Sprite>();
    layer_->setY(LAYER_Y);
    container_ = std::make_shared<rt::Sprite>();
    container_->setY(TOP_Y);
    layer_->addChild(container_);
    skin_->addChildAt(layer_, std::min(1, skin_->numChildren()));
    // The skin's art under the rows and over them is drawn from two static layers.
    {
        // Sorts the skin's children by their place relative to the row layer. The two static
        // layers are inserted only after the loop, so they neither shift its indices nor get
        // collected themselves.
        auto back = std::make_shared<StaticLayer>(), front = std::make_shared<StaticLayer>();
        int at = skin_->getChildIndex(layer_.get());
        for (int i = 0; i < skin_->numChildren(); ++i)
            if (i != at) (i < at ? back : front)->add(skin_->getChildAtShared(i));
        skin_->addChildAt(back, at);
        skin_->addChild(front);
        backLayer_ = back;
        frontLayer_ = front;
    }

    for (int j = 0; j < ROWS; ++j) {
        // Each Row lives on the heap, so its address survives when recycling reorders rows_. The
        // listeners below and objHit_ keep that bare address.
        rows_.push_back(std::make_unique<Row>());
        Row& row = *rows_.back();
        row.clip = make(library::kMoreGamesRowSymbol);
        row.clip->setY(j * BTN_H);
        row.index = j;
        row.clip->setVisible(false);
        auto* install = childOf<rt::MovieClip>(row.clip.get(), "btnInstall");
        fit(install, LocTALVORN::IDS_TR_INSTALL);
        asButton(install);
        fit(childOf<rt::MovieClip>(row.clip.get(), "featured"), LocTALVORN::IDS_TR_NEW);
        Row* r = &row;
        row.clip->buttonMode = true;
        // The press is not stopped here, so it goes on to the stage and can also begin a drag. The
        // install button has no listener of its own; its presses count as presses on the row.
        row.clip->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(), [this, r](rt::Event&) { onRowPress(r); });
        row.clip->addEventListener(rt::MouseEvent::MOUSE_UP, rt::ListenerKey::unique(), [this, r](rt::Event& e) { onRowRelease(r, e); });
        container_->addChild(row.clip);
    }
    auto* head = childOf<rt::MovieClip>(skin_.get(), "mcHead");
    fit(head, LocTALVORN::IDS_TR_MORE_GAMES);
    auto* up = childOf<rt::MovieClip>(skin_.get(), "btnUp");
    auto* down = childOf<rt::MovieClip>(skin_.get(), "btnDown");
    auto* close = childOf<rt::MovieClip>(head, "btnClose");
    for (auto* b : {up, down, close}) asButton(b);
    // The arrows stop the press before the stage sees it. Otherwise press_ would be set, and
    // onFrame would replace the arrow's speed with the pointer's movement. The release does reach
    // the stage and ends the scroll through clearPress.
    if (up)
        up->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(), [this](rt::Event& e) {
            scrollSpeedEnterFrame_ = -BTN_SCROLL_SPD;
            e.stopPropagation();
        });
    if (down)
        down->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(), [this](rt::Event& e) {
            scrollSpeedEnterFrame_ = BTN_SCROLL_SPD;
            e.stopPropagation();
        });
    if (close)
        close->addEventListener(rt::MouseEvent::MOUSE_UP, rt::ListenerKey::unique(), [this](rt::Event&) {
            if (onClose) onClose();
            else setVisible(false);
        });
    skin_->addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(), [this](rt::Event&) {
        if (open_) onFrame();
    });
    skin_->setVisible(false);
}

// The stage can outlive the view, and its handlers hold this pointer, so they are removed while
// the stage still exists.
MoreGamesApp::View::~View() {
    if (auto stage = stage_.lock()) {
        stage->removeEventListener(rt::MouseEvent::MOUSE_DOWN, stageKey_);
        stage->removeEventListener(rt::MouseEvent::MOUSE_UP, stageKey_);
    }
    skin_->removeAllListeners();
    for (auto& row : rows_) row->clip->removeAllListeners();
    if (auto* p = skin_->parent()) p->removeChild(skin_.get());
}

double MoreGamesApp::View::containerY() const { return container_->y(); }

rt::MovieClip* MoreGamesApp::View::rowAt(int j) const { return j >= 0 && j < ROWS ? rows_[j]->clip.get() : nullptr; }
int MoreGamesApp::View::rowIndex(int j) const { return j >= 0 && j < ROWS ? rows_[j]->index : -1; }

// The container's lowest y for n games: each game beyond nine lowers it by one row, so 12 games
// give BTN_BORDER_OFFSET - 3 * BTN_H.
double MoreGamesApp::View::bottomY(int n) { return BTN_BORDER_OFFSET - BTN_H * (n - 9); }

// ---- rows ---------------------------------------------------------------------------------

void MoreGamesApp::View::redraw(const std::vector<std::string>& viewList) {
    viewList_ = viewList;
    for (auto& row : rows_) drawRow(*row);
}

// Fills a row from its index, or hides it when the index lies past the list or has no record. It
// can be repeated at any time, as the old icon bitmap is taken out before a new one goes in.
void MoreGamesApp::View::drawRow(Row& row) {
    auto* clip = row.clip.get();
    auto title = fieldOf(clip, "txtTitle");
    if (row.index >= n()) {
        clip->setVisible(false);
        row.record.reset();
        if (title) title->setText("");
        return;
    }
    row.record = dataBase_.getGameInfo(row.index);
    if (!row.record) {
        clip->setVisible(false);
        return;
    }
    clip->setVisible(true);
    if (title) title->setText(row.record->title);
    if (auto* badge = childOf<rt::DisplayObject>(clip, "featured")) badge->setVisible(row.record->featured != 0);
    auto* ico = childOf<rt::MovieClip>(clip, "ico");
    auto* skeleton = childOf<rt::DisplayObject>(ico, "skeleton");
    auto* circle = childOf<rt::MovieClip>(clip, "loadingCircle");
    // The placeholder and the loading circle come back first, because a recycled row may still
    // have them hidden from its previous game. They are hidden again only once a picture is in
    // place.
    if (skeleton) skeleton->setVisible(true);
    if (circle) circle->setVisible(true);
    if (row.icon) {
        if (auto* p = row.icon->parent()) p->removeChild(row.icon.get());
        row.icon.reset();
    }
    if (row.record->icon_loaded && row.record->icon_bmp && ico) {
        double w = skeleton ? skeleton->width() : 100, h = skeleton ? skeleton->height() : 100;
        // The scaled copy is rebuilt only when the row gets another source picture, so redrawing
        // the same game costs no new scaling.
        if (row.iconSource != row.record->icon_bmp) {
            row.iconSource = row.record->icon_bmp;
            row.iconScaled = scaledCopy(*row.iconSource, int(std::ceil(w)), int(std::ceil(h)));
        }
        auto bmp = std::make_shared<rt::Bitmap>(row.iconScaled, true);
        // Makes up for the rounding to whole pixels: a width of 100.4 gives a copy of 101 pixels,
        // drawn at about 0.994.
        bmp->setScaleX(w / std::max(1, row.iconScaled->width()));
        bmp->setScaleY(h / std::max(1, row.iconScaled->height()));
        if (skeleton) bmp->setPosition(skeleton->x(), skeleton->y());
        ico->addChild(bmp);
        row.icon = bmp;
        if (skeleton) skeleton->setVisible(false);
        if (circle) circle->setVisible(false);
    }
}

// Moves the top row below the last one and gives it the next index, so the container's rows stay
// continuous. objHit_ is cleared because a press noted before may now belong to a clip showing
// another game.
void MoreGamesApp::View::recycleForward() {
    ++glbTop_;
    auto row = std::move(rows_.front());
    rows_.erase(rows_.begin());
    row->clip->setY(row->clip->y() + ROWS * BTN_H);
    row->index = glbTop_ + ROWS - 1;
    drawRow(*row);
    rows_.push_back(std::move(row));
    objHit_ = nullptr;
}

void MoreGamesApp::View::recycleBack() {
    --glbTop_;
    auto row = std::move(rows_.back());
    rows_.pop_back();
    row->clip->setY(row->clip->y() - ROWS * BTN_H);
    row->index = glbTop_;
    drawRow(*row);
    rows_.insert(rows_.begin(), std::move(row));
    objHit_ = nullptr;
}

// ---- scrolling ----------------------------------------------------------------------------

void MoreGamesApp::View::moveStep(int d) {
    // A positive d moves the container up, towards later games. At most one pair of rows is
    // recycled per call, so callers must pass no more than one row's height at a time.
    double y = container_->y() - d;
    shiftY_ -= d;
    if (shiftY_ < -256) {
        // The test covers only the first of the two rows. With a single game left, the second row
        // gets an index past the end and drawRow hides it.
        if (ROWS + glbTop_ >= n()) {
            shiftY_ = -256;
        } else {
            recycleForward();
            recycleForward();
            shiftY_ += 256;
        }
    }
    if (shiftY_ > 256) {
        // Rows are recycled in pairs in both directions, so glbTop_ stays even and being nonzero
        // is enough to allow two steps back.
        if (glbTop_ == 0) {
            shiftY_ = 256;
        } else {
            recycleBack();
            recycleBack();
            shiftY_ -= 256;
        }
    }
    // The limits: the top wins where they cross.
    double bottom = bottomY(n());
    // In a short list the bottom limit lies above TOP_Y in value; y is first raised to it and then
    // cut back to TOP_Y, so such a list does not move.
    if (y < bottom) y = bottom;
    if (y > TOP_Y) y = TOP_Y;
    container_->setY(y);
    // The counter keeps step with the container: at the top it is 256, and each recycling
    // step of two rows is 256 of it.
    shiftY_ = int(y) - BTN_H + BTN_H * glbTop_;
}

void MoreGamesApp::View::onFrame() {
    // 1. arrows
    if (scrollSpeedEnterFrame_ != 0) speedY_ = scrollSpeedEnterFrame_;
    auto* up = childOf<rt::DisplayObject>(skin_.get(), "btnUp");
    auto* down = childOf<rt::DisplayObject>(skin_.get(), "btnDown");
    bool arrows = n() > VISIBLE_BUTTONS_ON_SCREEN;
    // An arrow shows only when the list is longer than the screen and there is still way to go in
    // its direction.
    if (up) up->setVisible(arrows && container_->y() < TOP_Y);
    if (down) down->setVisible(arrows && container_->y() > std::trunc(153.6 - BTN_H * (n() - 9)));
    // 2. loading circles
    loadingFrame_ = loadingFrame_ >= library::kLoadingCircleFrames ? 1 : loadingFrame_ + 1;
    // One shared frame number keeps the circles of all rows turning in step. This runs before the
    // early return for a resting list, so they turn without scrolling too.
    for (auto& row : rows_)
        if (auto* circle = childOf<rt::MovieClip>(row->clip.get(), "loadingCircle"); circle && circle->visible())
            circle->gotoAndStop(loadingFrame_);
    // 3. speed
    auto stage = stage_.lock();
    int y = stage ? int(stage->mouseY()) : mYLast_;
    if (press_) {
        // Moving the pointer up gives a positive speed, which scrolls towards later games. A press
        // sets mYLast_ to its own position, so the first difference is not measured from an old
        // one.
        speedY_ = mYLast_ - y;
        mYLast_ = y;
        if (std::abs(speedY_) > std::abs(speedYMax_)) speedYMax_ = speedY_;
    } else {
        speedY_ *= kDecay;
        // The first frame after a release takes over the recent top speed, so a flick carries on
        // even if the last movement was small.
        if (pressLast_) speedY_ = speedYMax_;
    }
    pressLast_ = press_;
    // Halving lets older peaks fade: movements of 10, 40 and 4 leave 5, 20 and 10, so the release
    // starts at 10.
    speedYMax_ /= 2;
    // 4. a scroll, not a tap
    if (press_ && std::abs(speedY_) > kScrollMark) scrolling_ = true;
    // 5. move
    if (std::abs(speedY_) < 1) return;
    int sign = speedY_ < 0 ? -1 : 1;
    // Long moves are cut into single rows to suit moveStep. With rows of 128, a speed of 300 makes
    // two steps of 128 and one of 44; -300 does the same backwards.
    int whole = int(std::abs(speedY_) / BTN_H);
    for (int i = 0; i < whole; ++i) moveStep(sign * BTN_H);
    moveStep(int(std::trunc(speedY_ - sign * whole * BTN_H)));
}

// ---- pointer ------------------------------------------------------------------------------

void MoreGamesApp::View::onStagePress(rt::Event&) {
    auto stage = stage_.lock();
    press_ = true;
    mYLast_ = stage ? int(stage->mouseY()) : 0;
    speedYMax_ = 0;
}

void MoreGamesApp::View::onStageRelease(rt::Event&) { clearPress(); }

// Ends the arrow scroll and the drag but leaves speedY_ alone, so the list runs out gradually.
void MoreGamesApp::View::clearPress() {
    scrollSpeedEnterFrame_ = 0;
    press_ = false;
    scrolling_ = false;
}

void MoreGamesApp::View::onRowPress(Row* row) { objHit_ = row; }

void MoreGamesApp::View::onRowRelease(Row* row, rt::Event& e) {
    // Counts as a tap only if the press began on this same row and did not become a scroll.
    // scrolling_ is still valid here, because the row hears the release before the stage clears
    // it.
    if (row != objHit_ || scrolling_ || !row->record || !row->clip->visible()) return;
    // A shared copy keeps the record alive if the click handler causes a redraw that resets the
    // row.
    auto record = row->record;
    objHit_ = nullptr;
    clearPress();
    // The stage will not hear this release, which is why clearPress is called directly above.
    e.stopImmediatePropagation();
    if (sendClickFun_) sendClickFun_(*record);
}

// ---- opening and closing ------------------------------------------------------------------

void MoreGamesApp::View::show(rt::Stage* stage) {
    if (!stage) return;
    // The former stage loses its handlers first, so showing again, even on the same stage, does
    // not leave two sets.
    if (auto old = stage_.lock()) {
        old->removeEventListener(rt::MouseEvent::MOUSE_DOWN, stageKey_);
        old->removeEventListener(rt::MouseEvent::MOUSE_UP, stageKey_);
    }
    stage_ = std::dynamic_pointer_cast<rt::Stage>(stage->self());
    stage->addEventListener(rt::MouseEvent::MOUSE_DOWN, stageKey_, [this](rt::Event& e) { onStagePress(e); });
    stage->addEventListener(rt::MouseEvent::MOUSE_UP, stageKey_, [this](rt::Event& e) { onStageRelease(e); });
    LocTALVORN::INS()->loadCookiesOrUseOSlangOrSetDefault();
    // The language may have changed since the last opening, so the static art is invalidated after
    // the texts are loaded.
    for (auto* layer : {backLayer_.get(), frontLayer_.get()}) static_cast<StaticLayer*>(layer)->invalidate();
    // Width and height are scaled separately: a 1920 x 1200 stage gives 1.5 and 1.25.
    skin_->setScaleX(stage->stageWidth() / kDesignWidth);
    skin_->setScaleY(stage->stageHeight() / kDesignHeight);
    skin_->setX(0);
    skin_->setVisible(true);
    // Taking the skin out and adding it again puts it above everything already on the stage.
    if (auto* p = skin_->parent()) p->removeChild(skin_.get());
    stage->addChild(skin_);
    everOpened_ = open_ = true;
    speedY_ = 0;
    press_ = pressLast_ = false;
}

void MoreGamesApp::View::setVisible(bool on) {
    if (on) {
        // Opens on the stage used last while it still exists, otherwise on the runtime's own.
        if (auto stage = stage_.lock()) show(stage.get());
        else show(&rt::stage());
        return;
    }
    // Before the first opening there is nothing to take down, and the skin is still hidden from
    // the constructor.
    if (!everOpened_) return;
    skin_->setX(kClosedX);
    if (auto* p = skin_->parent()) p->removeChild(skin_.get());
    open_ = false;
    speedY_ = 0;
    press_ = pressLast_ = false;
}

}  // namespace talvorn::construct
