/*
 * Lets the pointer paint a look onto the doll and notices when an area is covered. maskFun makes a
 * record for each area: a snapshot of the whole look, and a PaintLayer that masks the look, so
 * that it shows where dots have fallen. Pointer moves reach move_and_draw, which adds dots and
 * from time to time runs check_bmp; that compares snapshot and paint and unmasks a finished look.
 * MakeupCursor carries the tool along with the pointer and dispatches REST when it stops, upon
 * which FacePaint drops its listeners.
 */
#include "game/FacePaint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "game/RootScene.h"
#include "library/Library.h"
#include "runtime/CairoPtr.h"
#include "runtime/MovieClip.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"

namespace game {

namespace {

// Snapshots and the coverage raster are as wide and high as the area's bounds, whole pixels.
int pixelsOver(double length) { return std::clamp(int(std::ceil(length)), 1, 8191); }

// Alpha of a pixel as the 32-bit ARGB value reads it (premultiplying keeps the alpha byte).
struct AlphaRows {
    explicit AlphaRows(const rt::BitmapData& b)
        : surface(b.surface()), opaque(!b.transparent()) {
        // Cairo requires a flush before the pixels are read directly, so that pending drawing has
        // reached them.
        cairo_surface_flush(surface);
        data = cairo_image_surface_get_data(surface);
        stride = cairo_image_surface_get_stride(surface);
    }
    // The stride counts bytes, so the offset is added to the byte pointer before the cast to
    // 32-bit pixels.
    const uint32_t* row(int y) const { return reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * stride); }
    cairo_surface_t* surface;
    // For an opaque bitmap the alpha byte is not consulted: each of its pixels counts as present.
    bool opaque;
    const unsigned char* data = nullptr;
    int stride = 0;
};

// A value read unsigned is greater than 0x0FFFFFFF exactly when its alpha is 16 or more.
constexpr uint32_t kShapeAlpha = 0x10;

// The centre and radius are in pixels of the surface. A disc whose bounding box lies wholly
// outside is dropped before a context is made; one across an edge is clipped by cairo.
void fillDisc(cairo_surface_t* s, double cx, double cy, double r, unsigned rgb) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (cx + r < 0 || cy + r < 0 || cx - r > w || cy - r > h) return;
    rt::ContextPtr cr(cairo_create(s));
    cairo_set_source_rgb(cr.get(), ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_arc(cr.get(), cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr.get());
}

}  // namespace

// Counts the pixels of the shape and, among those, the ones painted at the same x and y, so both
// bitmaps must have the same origin and scale. Paint beside the shape is not counted: 400 shape
// pixels with 300 of them under paint give shape 400 and painted 300, however far the dots spill
// over. painted therefore never exceeds shape.
Coverage measureCoverage(const rt::BitmapData& shape, const rt::BitmapData& paint) {
    Coverage c;
    AlphaRows a(shape), b(paint);
    for (int y = 0; y < shape.height(); ++y) {
        const uint32_t* sr = a.row(y);
        const uint32_t* pr = y < paint.height() ? b.row(y) : nullptr;
        int pw = pr ? paint.width() : 0;
        for (int x = 0; x < shape.width(); ++x) {
            // With the limit at 0x10, a soft edge pixel of alpha 15 is left out and one of alpha
            // 16 counts.
            if (!a.opaque && (sr[x] >> 24) < kShapeAlpha) continue;
            ++c.shape;
            // Where the paint does not reach, nothing is painted.
            if (x < pw && (b.opaque || (pr[x] >> 24) >= kShapeAlpha)) ++c.painted;
        }
    }
    return c;
}

// ---- PaintLayer ----------------------------------------------------------------------------

PaintLayer::PaintLayer() {
    name = "drawLayer";
    // The layer lies over the look, so it is kept out of pointer handling.
    mouseEnabled = false;
    mouseChildren = false;
}

// Builds two rasters of the same area: coverage_, one pixel per unit, is for measuring and is
// never displayed; look_, up to DISPLAY_RESOLUTION pixels per unit, is the visible mask. Earlier
// paint is dropped first.
void PaintLayer::prepare(const rt::Rect& r) {
    clear();
    area_ = r;
    int w = pixelsOver(r.width), h = pixelsOver(r.height);
    coverage_ = std::make_shared<rt::BitmapData>(w, h, true, FacePaint::SNAPSHOT_FILL);
    // Holds the longer side to about 8000 pixels: an area of 4000 by 1000 gets a res of 2 at most,
    // which makes 8000 by 2000.
    double res = std::min(DISPLAY_RESOLUTION, 8000.0 / std::max(w, h));
    auto pixels = std::make_shared<rt::BitmapData>(pixelsOver(w * res), pixelsOver(h * res), true, 0);
    look_ = std::make_shared<rt::Bitmap>(pixels, true);
    look_->setPosition(r.x, r.y);
    // Taken from the real pixel size and not from res, because the size was rounded up: 101 units
    // at 1.5 make 152 pixels, and a scale of 101/152 covers exactly 101 units again.
    look_->setScaleX(double(w) / pixels->width());
    look_->setScaleY(double(h) / pixels->height());
    addChild(look_);
}

// Draws the same disc into both rasters, so that what is measured agrees with what is seen. Before
// prepare or after clear it does nothing.
void PaintLayer::dot(double x, double y, double radius, unsigned rgb) {
    if (!coverage_ || !look_) return;
    double lx = x - area_.x, ly = y - area_.y;
    fillDisc(coverage_->surface(), lx, ly, radius, rgb);
    // Pixels per unit are the inverse of the scale: at scale 0.5, a disc at (30, 40) with radius
    // 10 is drawn at (60, 80) with radius 20. Using the larger factor for the radius keeps the
    // disc round when the two scales differ slightly.
    double sx = 1 / look_->scaleX(), sy = 1 / look_->scaleY();
    fillDisc(look_->bitmapData->surface(), lx * sx, ly * sy, radius * std::max(sx, sy), rgb);
}

void PaintLayer::clear() {
    if (look_ && look_->parent() == this) removeChild(look_.get());
    look_.reset();
    coverage_.reset();
}

// ---- FacePaint -----------------------------------------------------------------------------

FacePaint::FacePaint(RootScene& root) : root_(root) {}

// The stage and the cursor can outlive this object, and their listeners were registered with its
// address.
FacePaint::~FacePaint() { unlisten(); }

rt::MovieClip* FacePaint::cursor() const { return root_.clip("sb_mc"); }

rt::DisplayObjectContainer* FacePaint::doll() const { return root_.personMc(); }

// Answers from the listener itself, so there is no separate flag to keep in step. The const_cast
// only forms the same key that listen registered.
bool FacePaint::painting() const {
    auto st = stage_.lock();
    return st && st->hasOn(rt::MouseEvent::MOUSE_MOVE, const_cast<FacePaint*>(this), &FacePaint::move_and_draw);
}

// Remembers the very stage and cursor it registered with, as weak references, so that unlisten
// removes the listeners from those even if the root has another cursor by then.
void FacePaint::listen() {
    rt::Stage* st = root_.stage();
    std::shared_ptr<rt::Stage> shared =
        st ? std::static_pointer_cast<rt::Stage>(st->self()) : rt::Runtime::get().stageShared();
    stage_ = shared;
    shared->on(rt::MouseEvent::MOUSE_MOVE, this, &FacePaint::move_and_draw);
    if (auto* sb = cursor()) {
        watched_ = sb->self();
        sb->on(MakeupCursor::REST, this, &FacePaint::onCursorRests);
    }
}

// Can be called repeatedly: the references are cleared, and a stage or cursor that is already gone
// is skipped.
void FacePaint::unlisten() {
    if (auto st = stage_.lock()) st->off(rt::MouseEvent::MOUSE_MOVE, this, &FacePaint::move_and_draw);
    stage_.reset();
    if (auto sb = watched_.lock()) sb->off(MakeupCursor::REST, this, &FacePaint::onCursorRests);
    watched_.reset();
}

void FacePaint::onCursorRests(rt::Event&) { stopPainting(); }

void FacePaint::stopPainting() { unlisten(); }

void FacePaint::reset() {
    unlisten();
    arrMask.clear();
}

namespace {

// The record's area is still on the doll with its paint layer.
std::shared_ptr<rt::MovieClip> liveArea(const MaskRecord& rec) {
    auto mc = rec.mc.lock();
    if (!mc || !mc->parent() || !rec.drawLayer || rec.drawLayer->parent() != mc.get()) return nullptr;
    return mc;
}

}  // namespace

// Comparing with exactly 1 works because check_bmp assigns that value itself when an area is done.
bool FacePaint::anyOpen() const {
    return std::any_of(arrMask.begin(), arrMask.end(),
                       [](const MaskRecord& rec) { return rec.percent != 1 && liveArea(rec); });
}

// Sets up areas p1 and p2 inside the doll's layer; for num 3 these are p3/p1 and p3/p2. A missing
// doll, layer or area throws and ends the set-up, while missing guides are passed on as null. Old
// listeners and records go first, so a failed set-up leaves nothing listening.
void FacePaint::maskFun(int num) {
    unlisten();
    arrMask.clear();
    try {
        auto* person = doll();
        if (!person) throw std::runtime_error("no doll");
        auto* layer = person->child<rt::MovieClip>("p" + std::to_string(num));
        if (!layer) throw std::runtime_error("the doll has no layer p" + std::to_string(num));
        auto* guides = person->child<rt::MovieClip>("xx_mc");
        for (int area = 1; area <= 2; ++area) {
            std::string name = "p" + std::to_string(area);
            rt::DisplayObject* guide = guides ? guides->getChildByName(name) : nullptr;
            arrMask.push_back(fun(layer->child<rt::MovieClip>(name), guide, num, area));
        }
    } catch (const std::exception&) {
        return;  // the set-up ends here; without both areas nothing listens
    }
    if (!arrMask.empty()) {
        // Starts the interval now, so the first measurement comes no sooner than CHECK_INTERVAL_MS
        // after the set-up.
        lastCheck = rt::getTimer();
        listen();
    }
}

MaskRecord FacePaint::fun(rt::MovieClip* mc, rt::DisplayObject* mcXX, int m, int n) {
    if (!mc) throw std::runtime_error("no area clip");
    if (mc->numChildren() < 1) throw std::runtime_error("the area clip holds no look");
    auto layer = std::make_shared<PaintLayer>();
    rt::DisplayObject* look = mc->getChildAt(0);

    // The paint of an earlier set-up goes before anything is measured: the snapshot must show
    // the whole look, not the part painted so far, and the bounds must be the look's.
    if (mc->numChildren() > 1) mc->removeChildAt(1);
    look->setMask(nullptr);

    MaskRecord rec;
    rec.r = mc->getBounds(mc);
    rec.matchBmp = std::make_shared<rt::BitmapData>(pixelsOver(rec.r.width), pixelsOver(rec.r.height), true, SNAPSHOT_FILL);
    // Shifts the look so that the corner of its bounds lands on pixel (0, 0); bounds starting at x
    // -40 are moved by +40. The paint raster uses the same origin, which lets measureCoverage
    // compare pixel by pixel.
    rec.matchBmp->draw(*mc, rt::Matrix::translation(-rec.r.x, -rec.r.y));

    mc->setBlendMode(rt::BlendMode::Layer);
    layer->prepare(rec.r);
    // Comes after the bounds and the snapshot are taken: once the still empty layer is the mask,
    // the look is hidden. The layer becomes child 1, where the next set-up looks for old paint to
    // remove.
    mc->addChild(layer);
    look->setMask(layer);

    // The clip and the guide are held weakly, so a record does not keep a removed look alive.
    rec.mc = std::static_pointer_cast<rt::MovieClip>(mc->self());
    if (mcXX) rec.mcXX = mcXX->self();
    rec.drawLayer = layer;
    rec.percent = 0;
    rec.m = m;
    rec.n = n;
    return rec;
}

void FacePaint::move_and_draw(rt::MouseEvent& e) {
    try {
        rt::MovieClip* sb = cursor();
        if (!sb || sb->currentFrame() != CURSOR_FOLLOWS) {
            // Only a new painting start brings the cursor back, with a new listener.
            unlisten();
            return;
        }
        if (!anyOpen()) {
            // Every area is done or gone with its look.
            unlisten();
            return;
        }
        auto* person = doll();
        // A missing doll, or a pointer outside hit_mc, skips just this move and keeps listening,
        // unlike the two exits above.
        if (!person) return;
        auto* hit = person->getChildByName("hit_mc");
        if (!hit || !hit->hitTestPoint(e.stageX, e.stageY, false)) return;
        for (auto& rec : arrMask) {
            if (rec.percent == 1 || !liveArea(rec)) continue;
            // One pointer position is dotted into each open area, converted to that layer's own
            // coordinates.
            if (auto p = rec.drawLayer->globalToLocal({e.stageX, e.stageY}))
                rec.drawLayer->dot(p->x, p->y, DOT_RADIUS, DOT_COLOR);
        }
        int now = rt::getTimer();
        if (now - lastCheck >= CHECK_INTERVAL_MS) {
            lastCheck = now;
            check_bmp();
        }
    } catch (const std::exception&) {
        // ends at the first failure, keeping the dots already drawn
    }
}

void FacePaint::check_bmp() {
    rt::MovieClip* sb = cursor();
    if (!sb || sb->currentFrame() != CURSOR_FOLLOWS) return;
    for (auto& rec : arrMask) {
        if (rec.percent == 1) continue;
        auto mc = liveArea(rec);
        if (!mc || !rec.matchBmp || !rec.drawLayer->coverage()) continue;
        Coverage c = measureCoverage(*rec.matchBmp, *rec.drawLayer->coverage());
        if (c.shape == 0) continue;  // an empty shape is never done
        // Below the limit the ratio is kept as progress. Once done() agrees, percent becomes
        // exactly 1 whatever the ratio was, which takes the area out of later dots and checks.
        rec.percent = c.ratio();
        if (!c.done()) continue;
        rec.percent = 1;
        if (auto guide = rec.mcXX.lock()) guide->setVisible(false);
        // The mask is taken off before the layer goes, so the look shows whole, including spots
        // that were never painted.
        if (mc->numChildren() > 0) mc->getChildAt(0)->setMask(nullptr);
        rec.drawLayer->clear();
        mc->removeChild(rec.drawLayer.get());
    }
    if (!anyOpen()) unlisten();
}

// ---- MakeupCursor --------------------------------------------------------------------------

MakeupCursor::MakeupCursor(std::shared_ptr<const rt::TimelineDef> def) : rt::MovieClip(std::move(def)) {
    setSymbolName(SYMBOL);
    addFrameScript(FacePaint::CURSOR_FOLLOWS, [this] { onFollowFrame(); });
    addFrameScript(FacePaint::CURSOR_RESTS, [this] { onRestFrame(); });
}

// Only the stage listener needs removing here, as the stage can outlive the clip; the other
// listener is registered on the clip itself.
MakeupCursor::~MakeupCursor() {
    if (auto st = stage_.lock()) st->off(rt::MouseEvent::MOUSE_MOVE, this, &MakeupCursor::onPointerMove);
}

void MakeupCursor::onFollowFrame() {
    stop();
    mouseEnabled = false;
    mouseChildren = false;
    // Noted once and before follow moves the clip, since this is the place onRestFrame returns it
    // to.
    if (!homeKnown_) {
        homeKnown_ = true;
        homeX_ = x();
        homeY_ = y();
    }
    if (auto* tools = child<rt::MovieClip>("aa_mc")) {
        int look = 0;
        if (auto* r = dynamic_cast<RootScene*>(root())) look = r->sbFlag;
        // Without a RootScene as root, or with sbFlag outside the tool frames, the tool clip stays
        // on the frame it shows.
        if (look >= 1 && look <= tools->totalFrames()) tools->gotoAndStop(look);
    }
    auto st = rt::Runtime::get().stageShared();
    stage_ = st;
    following_ = true;
    st->on(rt::MouseEvent::MOUSE_MOVE, this, &MakeupCursor::onPointerMove);
    on(rt::Event::REMOVED_FROM_STAGE, this, &MakeupCursor::onRemoved);
    // Placed under the pointer at once, without waiting for the first move.
    follow(st->mouseX(), st->mouseY());
    st->hidePointer();
}

void MakeupCursor::onRestFrame() {
    stop();
    // Following ends before the clip goes home, so a later move cannot pull it away. REST is sent
    // last, when the clip is already in place.
    stopFollowing();
    if (homeKnown_) setPosition(homeX_, homeY_);
    rt::Event rest(REST);
    dispatchEvent(rest);
}

void MakeupCursor::onPointerMove(rt::MouseEvent& e) {
    if (following_) follow(e.stageX, e.stageY);
}

void MakeupCursor::onRemoved(rt::Event&) {
    // After a normal rest, following_ is already false and REST has been sent, so it is not sent
    // twice. Otherwise the pointer hidden by onFollowFrame has to be shown again here.
    if (!following_) return;
    stopFollowing();
    rt::Mouse::show();
    rt::Event rest(REST);
    dispatchEvent(rest);
}

void MakeupCursor::follow(double stageX, double stageY) {
    rt::DisplayObjectContainer* p = parent();
    // Without a parent the stage coordinates are used as they are; if the parent can give no local
    // point, the clip stays where it is.
    std::optional<rt::Point> local = p ? p->globalToLocal({stageX, stageY}) : rt::Point{stageX, stageY};
    if (local) setPosition(local->x, local->y);
}

void MakeupCursor::stopFollowing() {
    following_ = false;
    if (auto st = stage_.lock()) st->off(rt::MouseEvent::MOUSE_MOVE, this, &MakeupCursor::onPointerMove);
    stage_.reset();
    off(rt::Event::REMOVED_FROM_STAGE, this, &MakeupCursor::onRemoved);
}

// ---- Library ------------------------------------------------------------------------------

void registerPaintSymbols() {
    const std::string art = "paint/cursor.svg#";
    // aa_mc: the tool looks, frame = sbFlag (1 eyeshadow, 3 blush, 5 lips; 2 and 4 spare).
    auto tools = std::make_shared<rt::TimelineDef>();
    tools->frames(5);
    const char* looks[] = {"brush11", "puff12", "brush13", "puff14", "brush15"};
    for (int f = 1; f <= 5; ++f) {
        // Frames count from 1 and the array from 0, so frame 3 shows looks[2], "brush13". The stop
        // script holds the clip on the chosen look.
        tools->place(library::artAt(art + looks[f - 1], f, f));
        tools->script(f, [](rt::MovieClip& mc) { mc.stop(); });
    }
    std::shared_ptr<const rt::TimelineDef> toolsDef = tools;

    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(2);
    rt::Placement aa;
    aa.name = "aa_mc";
    // Each cursor gets a tool clip of its own, built from one shared definition.
    aa.make = [toolsDef]() -> rt::DisplayObjectPtr { return rt::create<rt::MovieClip>(toolsDef); };
    // The tools exist on frame 1 only; on frame 2 the "rest" picture takes their place.
    aa.from = aa.to = 1;
    def->place(aa);
    def->place(library::artAt(art + "rest", 2, 2));
    std::shared_ptr<const rt::TimelineDef> cursorDef = def;

    auto make = [cursorDef]() -> rt::DisplayObjectPtr { return rt::create<MakeupCursor>(cursorDef); };
    rt::ClassRegistry::add(MakeupCursor::SYMBOL, make);
    rt::ClassRegistry::add(MakeupCursor::STAND_IN_SYMBOL, make);
}

}  // namespace game
