/*
 * Feeds pointer input into the display tree and draws the tree. pointerMove(), pointerDown() and
 * pointerUp() record the position, move a dragged sprite, find the topmost target with pick() and
 * send it mouse events. over_, pressed_ and drag_ carry state from one input to the next and are
 * locked before use, so an object that has gone away simply drops out. cursor() derives the
 * pointer's look from the same state.
 */
#include "runtime/stage.h"

#include <algorithm>

#include "runtime/svgart.h"

namespace rt {

Stage::Stage(int w, int h) : screenW_(std::max(1, w)), screenH_(std::max(1, h)) { name = "stage"; }

void Stage::setScreenSize(int w, int h) {
    screenW_ = std::max(1, w);
    screenH_ = std::max(1, h);
    // Sent after both sides are stored, so listeners read the new size.
    Event e(Event::RESIZE);
    dispatchEvent(e);
}

void Stage::renderTo(cairo_t* cr) const {
    SvgDocument::beginRenderPass();
    cairo_save(cr);
    // The white ground covers the whole clip; save and restore keep the source colour from leaking
    // into the content.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_restore(cr);
    renderContent(cr, screenMatrix(), 1.0);
}

namespace {

// A hit without a target means that something was struck which cannot take the pointer itself. The
// search stops there, and the nearest enabled container above it becomes the target.
struct Pick {
    bool hit = false;
    DisplayObject* target = nullptr;
};

bool isEnabled(const DisplayObject* d) { return d->mouseEnabled; }

Pick pick(DisplayObject* obj, double gx, double gy) {
    if (!obj->visible() || obj->isMask()) return {};
    Matrix g = obj->globalMatrix();
    // A point outside the mask misses the object and its whole subtree.
    if (auto m = obj->mask()) {
        if (!m->hitTestPoint(gx, gy, true)) return {};
    }
    auto* cont = dynamic_cast<DisplayObjectContainer*>(obj);
    if (!cont) {
        Point l = g.inverted().apply(gx, gy);
        if (!obj->hitSelf(l.x, l.y)) return {};
        if (obj->isInteractive() && isEnabled(obj)) return {true, obj};
        return {true, nullptr};
    }
    if (!cont->mouseChildren) {
        // Neither itself nor its children take the pointer: taps pass through to what is below.
        if (!isEnabled(cont)) return {};
        Point l = g.inverted().apply(gx, gy);
        if (!cont->hitContent(l.x, l.y)) return {};
        return {true, isEnabled(cont) ? cont : nullptr};
    }
    const auto& kids = cont->children();
    // Runs from last to first because later children are drawn on top.
    for (size_t i = kids.size(); i-- > 0;) {
        Pick p = pick(kids[i].get(), gx, gy);
        if (!p.hit) continue;
        if (p.target) return p;
        // A struck but disabled child makes this container the target; if it is disabled as well,
        // the hit goes up without one. Siblings further down are not tried in either case.
        return {true, isEnabled(cont) ? cont : nullptr};
    }
    // The container's own drawing comes last, since its children lie above it.
    Point l = g.inverted().apply(gx, gy);
    if (cont->hitSelf(l.x, l.y)) return {true, isEnabled(cont) ? cont : nullptr};
    return {};
}

}  // namespace

// Falls back to the stage itself, so the result is never null.
DisplayObject* Stage::pointerTargetAt(double x, double y) {
    const auto& kids = children();
    for (size_t i = kids.size(); i-- > 0;) {
        Pick p = pick(kids[i].get(), x, y);
        if (p.hit) return p.target ? p.target : this;
    }
    return this;
}

void Stage::dispatchMouse(DisplayObject* target, const char* type, double x, double y, DisplayObject* related) {
    if (!target) target = this;
    MouseEvent e(type, true, false);
    e.stageX = x;
    e.stageY = y;
    e.buttonDown = down_;
    e.relatedObject = related;
    Point l = target->globalToLocal({x, y});
    e.localX = l.x;
    e.localY = l.y;
    target->dispatchEvent(e);  // bubbles to the stage
}

void Stage::updateOver(double x, double y) {
    DisplayObject* t = pointerTargetAt(x, y);
    auto old = over_.lock();
    if (old.get() == t) return;
    // Stored before any event goes out, so a listener that asks for the cursor sees the new
    // target.
    over_ = t->self();
    if (old) dispatchMouse(old.get(), MouseEvent::MOUSE_OUT, x, y, t);
    dispatchMouse(t, MouseEvent::MOUSE_OVER, x, y, old.get());
    // Roll events: leave the old branch, enter the new one (no bubbling).
    std::vector<DisplayObject*> oldChain, newChain;
    for (DisplayObject* p = old.get(); p; p = p->parent()) oldChain.push_back(p);
    for (DisplayObject* p = t; p; p = p->parent()) newChain.push_back(p);
    // Objects in both chains get nothing. Going from stage > A > B to stage > A > C sends ROLL_OUT
    // to B and ROLL_OVER to C, while A and the stage stay quiet. Leaving runs from the inside out,
    // entering from the outside in.
    for (DisplayObject* p : oldChain)
        if (std::find(newChain.begin(), newChain.end(), p) == newChain.end()) {
            MouseEvent e(MouseEvent::ROLL_OUT);
            e.stageX = x; e.stageY = y;
            p->dispatchEvent(e);
        }
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
        if (std::find(oldChain.begin(), oldChain.end(), *it) == oldChain.end()) {
            MouseEvent e(MouseEvent::ROLL_OVER);
            e.stageX = x; e.stageY = y;
            (*it)->dispatchEvent(e);
        }
}

void Stage::updateDrag() {
    auto d = drag_.lock();
    if (!d) return;
    DisplayObjectContainer* p = d->parent();
    // A position is relative to the parent, so the pointer is converted to the parent's space
    // first.
    Point local = p ? p->globalToLocal({mouseX_, mouseY_}) : Point{mouseX_, mouseY_};
    double nx = dragLock_ ? local.x : local.x + dragDX_;
    double ny = dragLock_ ? local.y : local.y + dragDY_;
    if (dragBounds_) {
        // The bounds limit the sprite's position, not its outline, so its drawing may reach past
        // them.
        nx = std::clamp(nx, dragBounds_->left(), dragBounds_->right());
        ny = std::clamp(ny, dragBounds_->top(), dragBounds_->bottom());
    }
    d->setPosition(nx, ny);
}

void Stage::pointerMove(double x, double y) {
    mouseX_ = x;
    mouseY_ = y;
    // The drag comes first, so the hit tests below see the sprite where it now is.
    updateDrag();
    updateOver(x, y);
    dispatchMouse(pointerTargetAt(x, y), MouseEvent::MOUSE_MOVE, x, y);
}

void Stage::pointerDown(double x, double y) {
    mouseX_ = x;
    mouseY_ = y;
    down_ = true;
    updateDrag();
    updateOver(x, y);
    DisplayObject* t = pointerTargetAt(x, y);
    pressed_ = t->self();
    dispatchMouse(t, MouseEvent::MOUSE_DOWN, x, y);
}

void Stage::pointerUp(double x, double y) {
    mouseX_ = x;
    mouseY_ = y;
    down_ = false;
    updateDrag();
    DisplayObject* t = pointerTargetAt(x, y);
    // Keeps the target alive through its MOUSE_UP listeners, because it is used again below.
    auto keep = t->self();
    dispatchMouse(t, MouseEvent::MOUSE_UP, x, y);
    auto pressed = pressed_.lock();
    pressed_.reset();
    // A click needs press and release on the same object, and that object must still be on the
    // stage after MOUSE_UP.
    if (pressed && pressed.get() == t && t->onStage()) dispatchMouse(t, MouseEvent::CLICK, x, y);
}

void Stage::beginDrag(Sprite* s, bool lockCenter, std::optional<Rect> bounds) {
    if (!s) return;
    drag_ = s->self();
    dragLock_ = lockCenter;
    dragBounds_ = bounds;
    DisplayObjectContainer* p = s->parent();
    Point local = p ? p->globalToLocal({mouseX_, mouseY_}) : Point{mouseX_, mouseY_};
    // Keeps the grab point: a sprite at x 50 grabbed at 30 stores 20, so a pointer at 40 puts it
    // at 60.
    dragDX_ = s->x() - local.x;
    dragDY_ = s->y() - local.y;
    // A centred drag jumps to the pointer at once; otherwise the sprite first moves with the next
    // pointer input.
    if (lockCenter) updateDrag();
}

void Stage::endDrag(Sprite* s) {
    auto d = drag_.lock();
    // A null sprite ends whatever drag is running; naming a sprite that is not the dragged one
    // leaves the drag alone.
    if (!d || d.get() == s || !s) drag_.reset();
}

Sprite* Stage::dragged() const { return dynamic_cast<Sprite*>(drag_.lock().get()); }

// Hidden wins over a forced cursor, which wins over the hand. The hand shows when the object under
// the pointer or one of its ancestors is a button sprite that asks for it.
Cursor Stage::cursor() const {
    if (pointerHidden_) return Cursor::Hidden;
    if (forcedCursor_) return *forcedCursor_;
    for (auto o = over_.lock(); o;) {
        DisplayObject* p = o.get();
        while (p) {
            if (auto* sp = dynamic_cast<Sprite*>(p); sp && sp->buttonMode && sp->useHandCursor) return Cursor::Hand;
            p = p->parent();
        }
        break;
    }
    return Cursor::Arrow;
}

}  // namespace rt
