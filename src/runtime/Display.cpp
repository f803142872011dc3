/*
 * Implements the display tree and its drawing on Cairo: objects with a transform, containers,
 * vector graphics and bitmaps. Rendering runs from parent to child, multiplying matrices and alpha
 * on the way; bounds and hit tests walk the same tree, with inverse matrices for the hits.
 * Containers own their children through shared pointers and children refer back weakly, so a
 * container must itself be held by a shared pointer before it takes a child. Graphics stores
 * commands and replays them alike for drawing, measuring and hit testing. Listeners run in the
 * middle of adding and removing, so those steps look at the child list again afterwards.
 */
#include "runtime/Display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "runtime/ImageCodec.h"
#include "runtime/RenderEffects.h"
#include "runtime/Stage.h"
#include "runtime/SvgArt.h"

namespace rt {

// ---------------------------------------------------------------- helpers

void applyMatrix(cairo_t* cr, const Matrix& m) {
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_set_matrix(cr, &cm);
}

// Cairo puts a context into a lasting error state when it is given a matrix that cannot be
// inverted, so callers test here before applyMatrix. The finite test comes first because NaN and
// infinity make the determinant meaningless.
bool drawableMatrix(const Matrix& m) {
    bool finite = std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
                  std::isfinite(m.tx) && std::isfinite(m.ty);
    return finite && std::abs(m.determinant()) > 1e-12;
}

// Counts up from 1, so 0 is not handed out and can stand for "no version yet". The counter is
// shared by all callers and is not atomic.
unsigned long long newRenderVersion() {
    static unsigned long long next = 0;
    return ++next;
}

namespace {
bool g_refinementRequested = false;
}

void requestRefinement() { g_refinementRequested = true; }

// Reads and clears the flag in one go, so several requests made before a call are answered once.
bool takeRefinementRequest() { return std::exchange(g_refinementRequested, false); }

void setSourceRgb(cairo_t* cr, unsigned rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                          std::clamp(alpha, 0.0, 1.0));
}

// Amount 0 changes nothing and amount 1 leaves only the colour. For 0xFF8000 at 0.5 the
// multipliers are 0.5 and the offsets 127.5, 64 and 0. Alpha keeps its defaults.
ColorTransform ColorTransform::tint(unsigned rgb, double amount) {
    ColorTransform ct;
    double k = 1 - amount;
    ct.redMultiplier = ct.greenMultiplier = ct.blueMultiplier = k;
    ct.redOffset = ((rgb >> 16) & 0xFF) * amount;
    ct.greenOffset = ((rgb >> 8) & 0xFF) * amount;
    ct.blueOffset = (rgb & 0xFF) * amount;
    return ct;
}

// ---------------------------------------------------------------- DisplayObject

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

// Brings the angle into -180..180: 270 becomes -90 and -190 becomes 170. fmod keeps the sign of
// its argument, so both ends need a correction.
void DisplayObject::setRotation(double deg) {
    double r = std::fmod(deg, 360.0);
    if (r > 180) r -= 360;
    if (r < -180) r += 360;
    rotation_ = r;
}

// Splits the matrix into position, scales and one rotation; skew has no field and is lost. The
// lengths of the two columns are the scales. A mirrored matrix has a negative determinant, and the
// flip is always put on scaleY, so a matrix made with scaleX -1 comes back as scaleY -1 turned by
// 180 degrees.
void DisplayObject::setLocalMatrix(const Matrix& m) {
    x_ = m.tx;
    y_ = m.ty;
    scaleX_ = std::sqrt(m.a * m.a + m.b * m.b);
    scaleY_ = std::sqrt(m.c * m.c + m.d * m.d);
    if (m.determinant() < 0) scaleY_ = -scaleY_;
    rotation_ = std::atan2(m.b, m.a) * 180.0 / M_PI;
}

double DisplayObject::width() const { return localMatrix().apply(contentBounds(true)).width; }
double DisplayObject::height() const { return localMatrix().apply(contentBounds(true)).height; }

// Sets the scale from the unscaled content width: content 50 wide and w = 100 give scaleX 2, or -2
// if the object was already mirrored. Rotation plays no part here. Without any width there is
// nothing to divide by, and the scale stays.
void DisplayObject::setWidth(double w) {
    Rect b = contentBounds(true);
    if (b.width <= 0) return;
    scaleX_ = (scaleX_ < 0 ? -w : w) / b.width;
}

void DisplayObject::setHeight(double h) {
    Rect b = contentBounds(true);
    if (b.height <= 0) return;
    scaleY_ = (scaleY_ < 0 ? -h : h) / b.height;
}

// The old mask is released before the new one is linked back to this object. The back link needs
// shared_from_this, so an object that is given a mask must be owned by a shared pointer.
void DisplayObject::setMask(std::shared_ptr<DisplayObject> m) {
    if (mask_) mask_->maskOf_.reset();
    mask_ = std::move(m);
    if (mask_) mask_->maskOf_ = std::static_pointer_cast<DisplayObject>(shared_from_this());
}

// The link to the parent is weak: the answer is null once the container is gone, and the raw
// pointer does not keep it alive.
DisplayObjectContainer* DisplayObject::parent() const { return parent_.lock().get(); }

void DisplayObject::setParentInternal(const std::shared_ptr<DisplayObjectContainer>& p) { parent_ = p; }

// The ancestor just below the stage, or the topmost one when the object is not on a stage. An
// object without a parent is its own root.
DisplayObject* DisplayObject::root() const {
    const DisplayObject* cur = this;
    while (true) {
        DisplayObjectContainer* p = cur->parent();
        if (!p) return const_cast<DisplayObject*>(cur);
        if (dynamic_cast<Stage*>(p)) return const_cast<DisplayObject*>(cur);
        cur = p;
    }
}

Stage* DisplayObject::stage() const {
    const DisplayObject* cur = this;
    while (cur) {
        if (auto* s = dynamic_cast<const Stage*>(cur)) return const_cast<Stage*>(s);
        cur = cur->parent();
    }
    return nullptr;
}

// Multiplies the local matrices up to the stage but leaves the stage out, so "global" means stage
// coordinates. concatenatedMatrix adds the stage's screen matrix to reach screen pixels.
Matrix DisplayObject::globalMatrix() const {
    Matrix m;
    const DisplayObject* cur = this;
    while (cur && !dynamic_cast<const Stage*>(cur)) {
        m = cur->localMatrix() * m;
        cur = cur->parent();
    }
    return m;
}

// Tests every level by itself, so one collapsed ancestor, such as a scale of 0, gives no inverse
// at all. Hit tests use that to treat the object as covering nothing.
std::optional<Matrix> DisplayObject::globalInverse() const {
    Matrix m;
    for (const DisplayObject* cur = this; cur && !dynamic_cast<const Stage*>(cur); cur = cur->parent()) {
        Matrix local = cur->localMatrix();
        if (!local.invertible()) return std::nullopt;
        m = local * m;
    }
    return m.inverse();
}

std::optional<Point> DisplayObject::globalToLocal(Point p) const {
    if (auto inv = globalInverse()) return inv->apply(p);
    return std::nullopt;
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix g = globalMatrix();
    if (Stage* s = stage()) return s->screenMatrix() * g;
    return g;
}

Rect DisplayObject::contentBounds(bool withStrokes) const { return selfBounds(withStrokes); }

// Goes up to global coordinates and down into the other object's space. The two objects need not
// be related, but without a common root the result compares two separate global spaces.
static Matrix relativeMatrix(const DisplayObject& from, const DisplayObject* to) {
    Matrix g = from.globalMatrix();
    if (!to) return Matrix{};
    if (to == &from) return Matrix{};
    return to->globalMatrix().inverted() * g;
}

Rect DisplayObject::getBounds(const DisplayObject* space) const {
    Rect b = contentBounds(true);
    if (!space || space == this) return b;
    return relativeMatrix(*this, space).apply(b);
}

Rect DisplayObject::getRect(const DisplayObject* space) const {
    Rect b = contentBounds(false);
    if (!space || space == this) return b;
    return relativeMatrix(*this, space).apply(b);
}

// Without shapeFlag the test is against the upright box around the transformed content, so a point
// near the corner of a rotated square's box can hit. With it the point is taken into local
// coordinates and tested against the content itself.
bool DisplayObject::hitTestPoint(double gx, double gy, bool shapeFlag) const {
    auto inv = globalInverse();
    if (!inv) return false;
    if (!shapeFlag) {
        Rect b = globalMatrix().apply(contentBounds(true));
        return b.contains(gx, gy);
    }
    Point l = inv->apply(gx, gy);
    return hitContent(l.x, l.y);
}

// Compares the upright global boxes only, so two rotated objects can meet here without their
// shapes touching.
bool DisplayObject::hitTestObject(const DisplayObject& other) const {
    if (!globalInverse() || !other.globalInverse()) return false;
    Rect a = globalMatrix().apply(contentBounds(true));
    Rect b = other.globalMatrix().apply(other.contentBounds(true));
    return a.intersects(b);
}

std::optional<double> DisplayObject::getProperty(std::string_view p) const {
    if (p == "x") return x_;
    if (p == "y") return y_;
    if (p == "scaleX") return scaleX_;
    if (p == "scaleY") return scaleY_;
    if (p == "rotation") return rotation_;
    if (p == "alpha") return alpha_;
    if (p == "width") return width();
    if (p == "height") return height();
    return std::nullopt;
}

// False means the name is unknown and nothing changed. Rotation, width and height go through their
// setters for the range and scale rules; the others are stored as given.
bool DisplayObject::setProperty(std::string_view p, double v) {
    if (p == "x") x_ = v;
    else if (p == "y") y_ = v;
    else if (p == "scaleX") scaleX_ = v;
    else if (p == "scaleY") scaleY_ = v;
    else if (p == "rotation") setRotation(v);
    else if (p == "alpha") alpha_ = v;
    else if (p == "width") setWidth(v);
    else if (p == "height") setHeight(v);
    else return false;
    return true;
}

// An event that does not bubble is delivered here alone. Otherwise the path up to the top is fixed
// before the first listener runs, so a listener that moves or removes an object does not change
// who gets the event. The result is false when a listener prevented the default action.
bool DisplayObject::dispatchEvent(Event& e) {
    if (!e.bubbles) return EventDispatcher::dispatchEvent(e);
    if (!e.target) e.target = this;
    // Each object on the path is held while the event travels.
    std::vector<DisplayObject*> path;
    std::vector<std::shared_ptr<EventDispatcher>> hold;
    for (DisplayObject* p = this; p; p = p->parent()) {
        path.push_back(p);
        hold.push_back(p->weak_from_this().lock());
    }
    for (size_t i = 0; i < path.size(); ++i) {
        e.eventPhase = i == 0 ? EventPhase::AtTarget : EventPhase::Bubbling;
        path[i]->deliver(e);
        if (e.propagationStopped()) break;
    }
    return !e.isDefaultPrevented();
}

void DisplayObject::notifyStage(bool added) {
    Event e(added ? Event::ADDED_TO_STAGE : Event::REMOVED_FROM_STAGE);
    dispatchEvent(e);
}

void DisplayObject::renderContent(cairo_t* cr, const Matrix& device, double alpha) const { renderSelf(cr, device, alpha); }

// Skips hidden objects, and masks, which show only through the object they mask. Alpha multiplies
// down the tree: 0.5 inside 0.5 draws at 0.25. Only objects with a layer blend mode, mask, filter
// or colour transform take the costlier way through renderWithEffects.
void DisplayObject::render(cairo_t* cr, const Matrix& parentDevice, double parentAlpha) const {
    if (!visible_ || isMask()) return;
    double a = parentAlpha * alpha_;
    if (a <= 0.0) return;
    Matrix m = parentDevice * localMatrix();
    // Nothing of an object squashed flat (a zoom to 0) can be seen.
    if (!drawableMatrix(m)) return;
    bool effects = blendMode_ == BlendMode::Layer || mask_ || !filters_.empty() || !colorTransform_.isIdentity();
    if (!effects) {
        renderContent(cr, m, a);
        return;
    }
    renderWithEffects(cr, *this, m, a);
}

// ---------------------------------------------------------------- containers

DisplayObject* DisplayObjectContainer::addChild(DisplayObjectPtr child) {
    return addChildAt(std::move(child), numChildren());
}

// Checks everything before changing anything, so these exceptions leave both containers as they
// were. A child from another container is first removed there, with its events, then inserted, and
// only then are ADDED and the stage events sent.
DisplayObject* DisplayObjectContainer::addChildAt(DisplayObjectPtr child, int index) {
    if (!child) throw std::invalid_argument("addChild: no child");
    auto selfPtr = std::static_pointer_cast<DisplayObjectContainer>(weak_from_this().lock());
    if (!selfPtr) throw std::logic_error("addChild: the container is not owned by a shared pointer (make it with std::make_shared or rt::create)");
    if (child.get() == this) throw std::invalid_argument("addChild: an object cannot contain itself");
    // A cycle would make every walk up the parents endless.
    for (const DisplayObject* p = this; p; p = p->parent())
        if (p == child.get()) throw std::invalid_argument("addChild: an object cannot contain its ancestor");
    DisplayObjectContainer* old = child->parent();
    if (old != this && (index < 0 || index > numChildren())) throw std::out_of_range("addChildAt: index out of range");
    if (old == this) {
        // Re-adding moves the child to the index.
        int cur = getChildIndex(child.get());
        children_.erase(children_.begin() + cur);
        // The child has just left the list, so addChild's index is one too high: with A, B, C,
        // adding A again asks for 3, is clamped to 2 and gives B, C, A. No events are sent for
        // such a move.
        index = std::clamp(index, 0, numChildren());
        children_.insert(children_.begin() + index, child);
        return child.get();
    }
    if (old) old->removeChild(child.get());
    child->onAddedToParent();
    index = std::clamp(index, 0, numChildren());  // listeners of the removal may have changed the list
    children_.insert(children_.begin() + index, child);
    // The parent is set before ADDED is sent, so the event can bubble up through the new
    // container.
    child->setParentInternal(selfPtr);
    Event added(Event::ADDED, true);
    child->dispatchEvent(added);
    if (onStage()) child->notifyStage(true);
    return child.get();
}

DisplayObjectPtr DisplayObjectContainer::removeChild(DisplayObject* child) {
    int i = getChildIndex(child);
    if (i < 0) throw std::invalid_argument("removeChild: not a child of this container");
    return removeChildAt(i);
}

// The events go out while the child is still in the list and has its parent, so REMOVED bubbles
// through this container and listeners can still reach the stage.
DisplayObjectPtr DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) throw std::out_of_range("removeChildAt: index out of range");
    // A copy of the shared pointer keeps the child alive through the listeners and the erase.
    DisplayObjectPtr child = children_[index];
    Event removed(Event::REMOVED, true);
    child->dispatchEvent(removed);
    bool wasOnStage = onStage();
    if (wasOnStage) child->notifyStage(false);
    // Listeners may have moved it already.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
        child->setParentInternal(nullptr);
    }
    return child;
}

// Every child goes through removeChildAt and gets its events. Taking the last one first avoids
// shifting the rest.
void DisplayObjectContainer::removeChildren() {
    while (!children_.empty()) removeChildAt(numChildren() - 1);
}

DisplayObject* DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) throw std::out_of_range("getChildAt: index out of range");
    return children_[index].get();
}

DisplayObjectPtr DisplayObjectContainer::getChildAtShared(int index) const {
    if (index < 0 || index >= numChildren()) throw std::out_of_range("getChildAt: index out of range");
    return children_[index];
}

DisplayObject* DisplayObjectContainer::getChildByName(std::string_view n) const {
    for (auto& c : children_)
        if (c->name == n) return c.get();
    return nullptr;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (int i = 0; i < numChildren(); ++i)
        if (children_[i].get() == child) return i;
    return -1;
}

// The index is the place after the move: with A, B, C, moving A to 2 gives B, C, A. The order is
// also the drawing order, later children on top. No events are sent.
void DisplayObjectContainer::setChildIndex(DisplayObject* child, int index) {
    int cur = getChildIndex(child);
    if (cur < 0) throw std::invalid_argument("setChildIndex: not a child of this container");
    if (index < 0 || index >= numChildren()) throw std::out_of_range("setChildIndex: index out of range");
    DisplayObjectPtr keep = children_[cur];
    children_.erase(children_.begin() + cur);
    children_.insert(children_.begin() + index, keep);
}

// An object contains itself; null is contained nowhere.
bool DisplayObjectContainer::contains(const DisplayObject* d) const {
    for (const DisplayObject* p = d; p; p = p->parent())
        if (p == this) return true;
    return false;
}

// Children are measured in their own coordinates and their boxes carried through their local
// matrices. Hidden children and masks count too. An empty child is left out, since its box would
// pull the bounds towards its position.
Rect DisplayObjectContainer::contentBounds(bool withStrokes) const {
    BoundsBuilder bb;
    bb.add(selfBounds(withStrokes));
    for (auto& c : children_) {
        Rect cb = c->contentBounds(withStrokes);
        if (cb.width == 0 && cb.height == 0) continue;
        bb.add(c->localMatrix().apply(cb));
    }
    return bb.rect();
}

void DisplayObjectContainer::renderContent(cairo_t* cr, const Matrix& device, double alpha) const {
    renderSelf(cr, device, alpha);
    // Children may be removed by nothing during rendering; iterate by index for safety.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->render(cr, device, alpha);
}

// Tests the container's own content, then the children from the top one down, each with the point
// in its own coordinates. Hidden children and masks cannot be hit.
bool DisplayObjectContainer::hitContent(double lx, double ly) const {
    if (hitSelf(lx, ly)) return true;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const auto& c = *it;
        if (!c->visible() || c->isMask()) continue;
        auto inv = c->localMatrix().inverse();
        if (!inv) continue;  // collapsed: covers no point
        Point p = inv->apply(lx, ly);
        if (c->mask()) {
            // The mask may sit elsewhere in the tree, so the point goes to it in global
            // coordinates. A point outside the mask's shape misses the child.
            Point gp = c->localToGlobal(p);
            if (!c->mask()->hitTestPoint(gp.x, gp.y, true)) continue;
        }
        if (c->hitContent(p.x, p.y)) return true;
    }
    return false;
}

void DisplayObjectContainer::notifyStage(bool added) {
    DisplayObject::notifyStage(added);
    // The copy holds the children while listeners add or remove some. The container hears first,
    // then its children.
    auto snapshot = children_;
    for (auto& c : snapshot) c->notifyStage(added);
}

// ---------------------------------------------------------------- Sprite

Rect Sprite::contentBounds(bool withStrokes) const {
    // Joins the drawn graphics with the children's bounds; graphics coordinates are the sprite's
    // own.
    BoundsBuilder bb;
    bb.add(graphics_.bounds(withStrokes));
    bb.add(DisplayObjectContainer::contentBounds(withStrokes));
    return bb.rect();
}

// Dragging is run by the stage, so off the stage this does nothing.
void Sprite::startDrag(bool lockCenter, std::optional<Rect> bounds) {
    if (Stage* s = stage()) s->beginDrag(this, lockCenter, bounds);
}

void Sprite::stopDrag() {
    if (Stage* s = stage()) s->endDrag(this);
}

// ---------------------------------------------------------------- Graphics

void Graphics::clear() { ops_.clear(); changed(); }
// Colours are stored as doubles beside the coordinates; a double holds every 32-bit integer
// exactly, so nothing is lost.
void Graphics::beginFill(unsigned rgb, double alpha) { ops_.push_back({Op::Fill, {double(rgb), alpha}}); changed(); }
void Graphics::endFill() { ops_.push_back({Op::EndFill, {}}); changed(); }
void Graphics::lineStyle(double t, unsigned rgb, double alpha) { ops_.push_back({Op::Line, {t, double(rgb), alpha}}); changed(); }
void Graphics::moveTo(double x, double y) { ops_.push_back({Op::Move, {x, y}}); changed(); }
void Graphics::lineTo(double x, double y) { ops_.push_back({Op::LineTo, {x, y}}); changed(); }
void Graphics::curveTo(double cx, double cy, double x, double y) { ops_.push_back({Op::Curve, {cx, cy, x, y}}); changed(); }
void Graphics::drawRect(double x, double y, double w, double h) { ops_.push_back({Op::Rect, {x, y, w, h}}); changed(); }
void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, double eh) {
    // A negative corner height means the same as the corner width.
    ops_.push_back({Op::RoundRect, {x, y, w, h, ew, eh < 0 ? ew : eh}});
    changed();
}
void Graphics::drawCircle(double x, double y, double r) { ops_.push_back({Op::Circle, {x, y, r}}); changed(); }
void Graphics::drawEllipse(double x, double y, double w, double h) { ops_.push_back({Op::Ellipse, {x, y, w, h}}); changed(); }

namespace {

// Walks the commands, calling `flush` whenever a filled or stroked path is complete.
struct PathState {
    bool filling = false;
    unsigned fillRgb = 0;
    double fillAlpha = 1;
    // Below 0 no line is drawn; 0 asks for a hairline.
    double lineWidth = -1;
    unsigned lineRgb = 0;
    double lineAlpha = 1;
    // The pen position. It is kept here because Cairo forgets its current point with every new
    // path.
    double curX = 0, curY = 0;
};

// Adds a unit circle under a scaled matrix. The matrix is restored before any stroke, so the pen
// is not stretched with it; the path stays, as Cairo does not save paths. The new sub-path
// prevents a line from the previous point to the ellipse.
void addEllipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void addRoundRect(cairo_t* cr, double x, double y, double w, double h, double ew, double eh) {
    // ew and eh are the full width and height of the corner ellipse, and the radii stop at half
    // the side: for w = 100, ew = 40 gives 20 and ew = 300 gives 50. A radius of 0 means a plain
    // rectangle.
    double rx = std::min(ew / 2, w / 2), ry = std::min(eh / 2, h / 2);
    if (rx <= 0 || ry <= 0) { cairo_rectangle(cr, x, y, w, h); return; }
    cairo_new_sub_path(cr);
    auto corner = [&](double cx, double cy, double a0) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
        cairo_restore(cr);
    };
    // Clockwise on screen from the top right corner. cairo_arc draws the straight side from the
    // end of the previous corner by itself.
    corner(x + w - rx, y + ry, -M_PI / 2);
    corner(x + w - rx, y + h - ry, 0);
    corner(x + rx, y + h - ry, M_PI / 2);
    corner(x + rx, y + ry, M_PI);
    cairo_close_path(cr);
}

// Replays the commands; for each completed path calls emit(state). The path is in `cr`.
template <class Emit>
void replay(cairo_t* cr, const auto& ops, Emit emit) {
    // A path is complete at a new fill, at endFill, at a line style change outside a fill, after
    // each whole shape outside a fill, and at the end. emit may read the path but must leave it in
    // place; finish then clears it.
    PathState st;
    bool havePath = false;
    auto finish = [&]() {
        // Pen moves alone do not set havePath, so they emit nothing.
        if (havePath) emit(st);
        cairo_new_path(cr);
        havePath = false;
    };
    for (const auto& cmd : ops) {
        switch (cmd.op) {
            case decltype(cmd.op)::Fill:
                finish();
                st.filling = true;
                st.fillRgb = unsigned(cmd.v[0]);
                st.fillAlpha = cmd.v[1];
                // A fill begins at the pen position, which outlives the path just cleared.
                cairo_move_to(cr, st.curX, st.curY);
                break;
            case decltype(cmd.op)::EndFill:
                finish();
                st.filling = false;
                break;
            case decltype(cmd.op)::Line:
                // A line style change ends the current stroke but keeps an open fill.
                if (!st.filling) finish();
                st.lineWidth = cmd.v[0];
                st.lineRgb = unsigned(cmd.v[1]);
                st.lineAlpha = cmd.v[2];
                break;
            case decltype(cmd.op)::Move:
                st.curX = cmd.v[0]; st.curY = cmd.v[1];
                cairo_move_to(cr, st.curX, st.curY);
                break;
            case decltype(cmd.op)::LineTo:
                // After finish there is no current point, and the line must start from the
                // remembered pen position.
                if (!cairo_has_current_point(cr)) cairo_move_to(cr, st.curX, st.curY);
                st.curX = cmd.v[0]; st.curY = cmd.v[1];
                cairo_line_to(cr, st.curX, st.curY);
                havePath = true;
                break;
            case decltype(cmd.op)::Curve: {
                if (!cairo_has_current_point(cr)) cairo_move_to(cr, st.curX, st.curY);
                double x0 = st.curX, y0 = st.curY, cx = cmd.v[0], cy = cmd.v[1], x = cmd.v[2], y = cmd.v[3];
                // Cairo has only cubic curves. The quadratic's control point is split in two, each
                // two thirds of the way from an end: from (0, 0) over (30, 60) to (60, 0) the
                // controls are (20, 40) and (40, 40).
                cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                               y + 2.0 / 3 * (cy - y), x, y);
                st.curX = x; st.curY = y;
                havePath = true;
                break;
            }
            case decltype(cmd.op)::Rect:
                cairo_rectangle(cr, cmd.v[0], cmd.v[1], cmd.v[2], cmd.v[3]);
                havePath = true;
                // Inside a fill the shape joins the open path, and the even-odd rule lets a second
                // shape inside the first cut a hole. Outside a fill it is stroked at once.
                if (!st.filling) finish();
                break;
            case decltype(cmd.op)::RoundRect:
                addRoundRect(cr, cmd.v[0], cmd.v[1], cmd.v[2], cmd.v[3], cmd.v[4], cmd.v[5]);
                havePath = true;
                if (!st.filling) finish();
                break;
            case decltype(cmd.op)::Circle:
                addEllipse(cr, cmd.v[0], cmd.v[1], cmd.v[2], cmd.v[2]);
                havePath = true;
                if (!st.filling) finish();
                break;
            case decltype(cmd.op)::Ellipse:
                // The command holds the ellipse's box, while addEllipse takes centre and radii.
                addEllipse(cr, cmd.v[0] + cmd.v[2] / 2, cmd.v[1] + cmd.v[3] / 2, cmd.v[2] / 2, cmd.v[3] / 2);
                havePath = true;
                if (!st.filling) finish();
                break;
        }
    }
    // Emits a path that was never closed by endFill.
    finish();
}

// A context for measuring only. Its surface is a single pixel, which is enough because Cairo's
// extents and hit queries ignore the surface size. Matrix and path are reset here, but line
// settings and fill rule carry over from the last user, so callers set what they need. It is
// shared, so two replays must not overlap.
cairo_t* scratchContext() {
    static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(s);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    return cr;
}

}  // namespace

// Replays the commands in local coordinates under the device matrix, so line widths scale with the
// object. The fill is painted before the line, which therefore lies over its edge.
void Graphics::render(cairo_t* cr, const Matrix& device, double alpha) const {
    if (ops_.empty()) return;
    cairo_save(cr);
    applyMatrix(cr, device);
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    replay(cr, ops_, [&](const PathState& st) {
        if (st.filling) {
            setSourceRgb(cr, st.fillRgb, st.fillAlpha * alpha);
            if (st.lineWidth >= 0) cairo_fill_preserve(cr); else cairo_fill_preserve(cr);
        }
        if (st.lineWidth >= 0) {
            setSourceRgb(cr, st.lineRgb, st.lineAlpha * alpha);
            // A hairline gets the width that comes out as about one device pixel: at a scale of 4
            // that is 0.25 units. The lower bound keeps the division away from zero.
            cairo_set_line_width(cr, std::max(st.lineWidth, 0.0) == 0 ? 1.0 / std::max(1e-6, device.scaleX()) : st.lineWidth);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke_preserve(cr);
        }
    });
    cairo_restore(cr);
}

// Measured by replaying on the scratch context and cached separately with and without strokes. A
// circle of radius 10 with a line of width 4 reaches from -12 to 12 with strokes and from -10 to
// 10 without.
Rect Graphics::bounds(bool withStrokes) const {
    auto& cache = boundsCache_[withStrokes ? 1 : 0];
    if (cache) return *cache;
    cairo_t* cr = scratchContext();
    BoundsBuilder bb;
    replay(cr, ops_, [&](const PathState& st) {
        double x1, y1, x2, y2;
        if (st.filling || st.lineWidth < 0 || !withStrokes) {
            cairo_path_extents(cr, &x1, &y1, &x2, &y2);
        } else {
            // A path with only a line is covered by its stroke extents below; the zeros make the
            // next test skip it.
            x1 = y1 = x2 = y2 = 0;
        }
        if (x2 > x1 || y2 > y1) { bb.add(x1, y1); bb.add(x2, y2); }
        if (withStrokes && st.lineWidth >= 0) {
            // Lines thinner than 1 unit, hairlines included, are measured as 1 wide; hit uses the
            // same width.
            cairo_set_line_width(cr, std::max(st.lineWidth, 1.0));
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
            if (x2 > x1 || y2 > y1) { bb.add(x1, y1); bb.add(x2, y2); }
        }
    });
    cache = bb.rect();
    return *cache;
}

// A fill is tried first, and its line only when the fill misses, so the half of the line outside
// the edge also counts. replay cannot be stopped early; hitAny makes the remaining paths cheap.
bool Graphics::hit(double x, double y) const {
    if (ops_.empty()) return false;
    cairo_t* cr = scratchContext();
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    bool hitAny = false;
    replay(cr, ops_, [&](const PathState& st) {
        if (hitAny) return;
        if (st.filling && cairo_in_fill(cr, x, y)) hitAny = true;
        else if (st.lineWidth >= 0) {
            cairo_set_line_width(cr, std::max(st.lineWidth, 1.0));
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            if (cairo_in_stroke(cr, x, y)) hitAny = true;
        }
    });
    return hitAny;
}

// Leaves the outline as the context's current path, with the even-odd rule set, when the drawing
// is exactly one fill without any line. Otherwise it answers false and, if there were commands,
// leaves an empty path.
bool Graphics::singleFillOutline(cairo_t* cr) const {
    if (ops_.empty()) return false;
    int fills = 0;
    bool lines = false;
    cairo_path_t* path = nullptr;
    cairo_new_path(cr);
    replay(cr, ops_, [&](const PathState& st) {
        if (st.lineWidth >= 0) lines = true;
        if (!st.filling) return;
        // Copied because replay clears the context's path after each emit.
        if (++fills == 1) path = cairo_copy_path(cr);
    });
    cairo_new_path(cr);
    bool ok = fills == 1 && !lines && path && path->status == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_append_path(cr, path);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    if (path) cairo_path_destroy(path);
    return ok;
}

// ---------------------------------------------------------------- BitmapData

BitmapData::BitmapData(int width, int height, bool transparent, unsigned fillArgb)
    : width_(std::max(1, width)), height_(std::max(1, height)), transparent_(transparent) {
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE)
        throw std::invalid_argument("BitmapData: invalid size " + std::to_string(width) + "x" + std::to_string(height));
    surface_ = cairo_image_surface_create(transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width_, height_);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        // The destructor does not run for an object whose constructor throws, so the surface is
        // released here.
        cairo_surface_destroy(surface_);
        throw std::runtime_error("BitmapData: out of memory");
    }
    // Opaque bitmaps get full alpha whatever the caller passed.
    fillRect(rect(), transparent ? fillArgb : (fillArgb | 0xFF000000u));
}

BitmapData::~BitmapData() { cairo_surface_destroy(surface_); }

namespace {
// Cairo stores colours multiplied by alpha: 0x80FF0000 becomes 0x80800000. Fully clear pixels lose
// their colour and become 0.
inline uint32_t premultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    uint32_t r = ((argb >> 16) & 0xFF) * a / 255, g = ((argb >> 8) & 0xFF) * a / 255, b = (argb & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint32_t unpremultiply(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    // Adding half of alpha rounds to nearest: 0x80800000 gives (128 * 255 + 64) / 128 = 255 again.
    // The limit catches a channel larger than its alpha. Low alphas keep few colour steps, so a
    // round trip can change a pixel.
    uint32_t r = std::min(255u, (((p >> 16) & 0xFF) * 255 + a / 2) / a);
    uint32_t g = std::min(255u, (((p >> 8) & 0xFF) * 255 + a / 2) / a);
    uint32_t b = std::min(255u, ((p & 0xFF) * 255 + a / 2) / a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}
}  // namespace

void BitmapData::fillRect(const Rect& r, unsigned argb) {
    touch();
    cairo_t* cr = cairo_create(surface_);
    // Replaces the pixels, alpha included, instead of blending over them; a clear colour therefore
    // erases.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    unsigned a = transparent_ ? (argb >> 24) : 255;
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, a / 255.0);
    cairo_rectangle(cr, std::floor(r.x), std::floor(r.y), std::ceil(r.width), std::ceil(r.height));
    cairo_fill(cr);
    cairo_destroy(cr);
}

// Draws the content under m alone: the source's own position, alpha, visibility, mask and filters
// are not applied, while those of its children are. It paints over what the bitmap already holds.
void BitmapData::draw(const DisplayObject& source, const Matrix& m) {
    touch();
    SvgDocument::beginRenderPass();
    cairo_t* cr = cairo_create(surface_);
    source.renderContent(cr, m, 1.0);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
}

// Answers in straight alpha, and 0 outside the bitmap. The flush makes Cairo finish pending
// drawing before the memory is read.
unsigned BitmapData::getPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t p;
    std::memcpy(&p, data + y * stride + x * 4, 4);
    if (!transparent_) return p | 0xFF000000u;
    return unpremultiply(p);
}

void BitmapData::setPixel32(int x, int y, unsigned argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t p = transparent_ ? premultiply(argb) : (argb | 0xFF000000u);
    std::memcpy(data + y * stride + x * 4, &p, 4);
    // Tells Cairo that the memory was changed behind its back, so it drops anything it had cached
    // from it.
    cairo_surface_mark_dirty(surface_);
    touch();
}

void BitmapData::copyPixels(const BitmapData& src, const Rect& srcRect, Point dest) {
    touch();
    cairo_t* cr = cairo_create(surface_);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The offset puts srcRect's corner on dest: a source corner of (10, 0) and dest (50, 20) shift
    // the source by (40, 20). The part of srcRect outside the source copies as transparent.
    cairo_set_source_surface(cr, src.surface_, dest.x - srcRect.x, dest.y - srcRect.y);
    cairo_rectangle(cr, dest.x, dest.y, srcRect.width, srcRect.height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

// Null for a size out of range or too few pixels for it. The image has straight alpha and each
// pixel is premultiplied on the way in. Rows are addressed by Cairo's stride, not by the width.
std::shared_ptr<BitmapData> BitmapData::fromImage(const Image& img) {
    if (img.width <= 0 || img.height <= 0 || img.width > MAX_SIDE || img.height > MAX_SIDE ||
        img.argb.size() < std::size_t(img.width) * std::size_t(img.height))
        return nullptr;
    auto bd = std::make_shared<BitmapData>(img.width, img.height, true, 0);
    cairo_surface_flush(bd->surface_);
    unsigned char* data = cairo_image_surface_get_data(bd->surface_);
    int stride = cairo_image_surface_get_stride(bd->surface_);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint32_t p = premultiply(img.argb[size_t(y) * img.width + x]);
            std::memcpy(data + y * stride + x * 4, &p, 4);
        }
    cairo_surface_mark_dirty(bd->surface_);
    return bd;
}

// Goes through getPixel32, so the pixels come out in straight alpha and those of an opaque bitmap
// with alpha 255.
Image BitmapData::toImage() const {
    Image img;
    img.width = width_;
    img.height = height_;
    img.argb.resize(size_t(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) img.argb[size_t(y) * width_ + x] = getPixel32(x, y);
    return img;
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    auto bd = std::make_shared<BitmapData>(width_, height_, transparent_, 0);
    bd->copyPixels(*this, rect(), {0, 0});
    return bd;
}

// ---------------------------------------------------------------- Bitmap

void Bitmap::renderSelf(cairo_t* cr, const Matrix& device, double alpha) const {
    if (!bitmapData || !drawableMatrix(device)) return;
    // Pixels shrunk below 1/8192 cannot be seen, and Cairo cannot sample through the inverse.
    double f = std::sqrt(device.a * device.a + device.b * device.b + device.c * device.c + device.d * device.d);
    if (std::abs(device.determinant()) / f < 1.0 / 8192) return;
    cairo_save(cr);
    // A picture drawn 1:1 at whole pixels (up to rounding left by scales that undo each other)
    // is copied pixel for pixel: no resampling, and Cairo's fast copy.
    auto near = [](double v, double to, double eps) { return std::abs(v - to) <= eps; };
    bool pixelExact = near(device.a, 1, 1e-9) && near(device.d, 1, 1e-9) && near(device.b, 0, 1e-9) &&
                      near(device.c, 0, 1e-9) && near(device.tx, std::round(device.tx), 1e-6) &&
                      near(device.ty, std::round(device.ty), 1e-6);
    // The rounded translation drops the tiny error, so an offset of 10.0000004 becomes exactly 10.
    applyMatrix(cr, pixelExact ? Matrix::translation(std::round(device.tx), std::round(device.ty)) : device);
    cairo_set_source_surface(cr, std::as_const(*bitmapData).surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), smoothing && !pixelExact ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, bitmapData->width(), bitmapData->height());
    // Cairo's fill takes no alpha, so the picture's rectangle becomes the clip and is painted with
    // it.
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

bool Bitmap::hitSelf(double lx, double ly) const {
    // The right and bottom edges are outside: a bitmap 20 wide takes x from 0 to just below 20.
    // Transparent pixels count as hits.
    return bitmapData && lx >= 0 && ly >= 0 && lx < bitmapData->width() && ly < bitmapData->height();
}

Rect Bitmap::contentBounds(bool) const {
    if (!bitmapData) return {};
    return bitmapData->rect();
}

}  // namespace rt
