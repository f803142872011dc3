#include "runtime/Stage.h"

#include <algorithm>
#include <cmath>

#include "runtime/SvgArt.h"

namespace rt {

Stage::Stage(int w, int h) : screenW_(std::max(1, w)), screenH_(std::max(1, h)) { name = "stage"; }

void Stage::setScreenSize(int w, int h) {
    screenW_ = std::max(1, w);
    screenH_ = std::max(1, h);
    Event e(Event::RESIZE);
    dispatchEvent(e);
}

void Stage::renderTo(cairo_t* cr) const {
    SvgDocument::beginRenderPass();
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_restore(cr);
    renderContent(cr, screenMatrix(), 1.0);
}

namespace {

struct Pick {
    bool hit = false;
    DisplayObject* target = nullptr;
};

bool isEnabled(const DisplayObject* d) { return d->mouseEnabled; }

Pick pick(DisplayObject* obj, double gx, double gy) {
    if (!obj->visible() || obj->isMask()) return {};
    // A collapsed object (a scale of 0 on an axis, its own or an ancestor's) covers no point,
    // nor do its children.
    auto inv = obj->globalInverse();
    if (!inv) return {};
    if (auto m = obj->mask()) {
        if (!m->hitTestPoint(gx, gy, true)) return {};
    }
    Point l = inv->apply(gx, gy);
    auto* cont = dynamic_cast<DisplayObjectContainer*>(obj);
    if (!cont) {
        if (!obj->hitSelf(l.x, l.y)) return {};
        if (obj->isInteractive() && isEnabled(obj)) return {true, obj};
        return {true, nullptr};
    }
    if (!cont->mouseChildren) {
        // Neither itself nor its children take the pointer: taps pass through to what is below.
        if (!isEnabled(cont)) return {};
        if (!cont->hitContent(l.x, l.y)) return {};
        return {true, isEnabled(cont) ? cont : nullptr};
    }
    const auto& kids = cont->children();
    for (size_t i = kids.size(); i-- > 0;) {
        Pick p = pick(kids[i].get(), gx, gy);
        if (!p.hit) continue;
        if (p.target) return p;
        return {true, isEnabled(cont) ? cont : nullptr};
    }
    if (cont->hitSelf(l.x, l.y)) return {true, isEnabled(cont) ? cont : nullptr};
    return {};
}

// An object and its ancestors, nearest first, held while handlers run.
std::vector<DisplayObjectPtr> chainOf(const DisplayObjectPtr& obj) {
    std::vector<DisplayObjectPtr> chain;
    for (DisplayObject* p = obj.get(); p; p = p->parent()) chain.push_back(p->self());
    return chain;
}

bool inChain(const std::vector<DisplayObjectPtr>& chain, const DisplayObject* d) {
    return std::any_of(chain.begin(), chain.end(), [d](const DisplayObjectPtr& p) { return p.get() == d; });
}

}  // namespace

DisplayObject* Stage::pointerTargetAt(double x, double y) {
    const auto& kids = children();
    for (size_t i = kids.size(); i-- > 0;) {
        Pick p = pick(kids[i].get(), x, y);
        if (p.hit) return p.target ? p.target : this;
    }
    return this;
}

DisplayObjectPtr Stage::pointerTargetHeld(double x, double y) { return pointerTargetAt(x, y)->self(); }

void Stage::dispatchMouse(const DisplayObjectPtr& target, const char* type, double x, double y, DisplayObject* related) {
    MouseEvent e(type, true, false);
    e.stageX = x;
    e.stageY = y;
    e.buttonDown = down_;
    e.relatedObject = related;
    // A target collapsed since it was found has no local point.
    Point l = target->globalToLocal({x, y}).value_or(Point{std::nan(""), std::nan("")});
    e.localX = l.x;
    e.localY = l.y;
    target->dispatchEvent(e);  // bubbles to the stage
}

void Stage::updateOver(double x, double y) {
    DisplayObjectPtr t = pointerTargetHeld(x, y);
    auto old = over_.lock();
    if (old == t) return;
    over_ = t;
    // Both branches are taken (and held) before any handler runs: a handler may remove or
    // drop any of these objects. Events go only to objects still where they were found.
    std::vector<DisplayObjectPtr> oldChain, newChain = chainOf(t);
    if (old) oldChain = chainOf(old);
    auto stillThere = [this](const std::vector<DisplayObjectPtr>& chain, size_t i) {
        const DisplayObject* parent = i + 1 < chain.size() ? chain[i + 1].get() : nullptr;
        return chain[i]->parent() == parent && chain[i]->stage() == this;
    };
    auto changed = [&] { return over_.lock() != t; };  // a handler moved the pointer on
    if (old) dispatchMouse(old, MouseEvent::MOUSE_OUT, x, y, t.get());
    if (changed()) return;
    if (stillThere(newChain, 0)) dispatchMouse(t, MouseEvent::MOUSE_OVER, x, y, old.get());
    // Roll events: leave the old branch, enter the new one (no bubbling).
    for (const auto& p : oldChain) {
        if (changed()) return;
        if (inChain(newChain, p.get())) continue;
        MouseEvent e(MouseEvent::ROLL_OUT);
        e.stageX = x; e.stageY = y;
        p->dispatchEvent(e);
    }
    for (size_t i = newChain.size(); i-- > 0;) {
        if (changed()) return;
        if (inChain(oldChain, newChain[i].get())) continue;
        // Entering from the top down: stop at the first object no longer in its place, and
        // send nothing into what is below it.
        if (!stillThere(newChain, i)) return;
        MouseEvent e(MouseEvent::ROLL_OVER);
        e.stageX = x; e.stageY = y;
        newChain[i]->dispatchEvent(e);
    }
}

void Stage::updateDrag() {
    auto d = drag_.lock();
    if (!d) return;
    DisplayObjectContainer* p = d->parent();
    std::optional<Point> local = p ? p->globalToLocal({mouseX_, mouseY_}) : Point{mouseX_, mouseY_};
    if (!local) return;  // a collapsed parent has no place for the pointer: the object stays
    double nx = dragLock_ ? local->x : local->x + dragDX_;
    double ny = dragLock_ ? local->y : local->y + dragDY_;
    if (dragBounds_) {
        nx = std::clamp(nx, dragBounds_->left(), dragBounds_->right());
        ny = std::clamp(ny, dragBounds_->top(), dragBounds_->bottom());
    }
    d->setPosition(nx, ny);
}

void Stage::pointerMove(double x, double y) {
    mouseX_ = x;
    mouseY_ = y;
    updateDrag();
    updateOver(x, y);
    dispatchMouse(pointerTargetHeld(x, y), MouseEvent::MOUSE_MOVE, x, y);
}

void Stage::pointerDown(double x, double y) {
    mouseX_ = x;
    mouseY_ = y;
    down_ = true;
    updateDrag();
    updateOver(x, y);
    DisplayObjectPtr t = pointerTargetHeld(x, y);
    pressed_ = t;
    dispatchMouse(t, MouseEvent::MOUSE_DOWN, x, y);
}

void Stage::pointerUp(double x, double y) {
    mouseX_ = x;
    mouseY_ = y;
    down_ = false;
    updateDrag();
    DisplayObjectPtr t = pointerTargetHeld(x, y);
    dispatchMouse(t, MouseEvent::MOUSE_UP, x, y);
    auto pressed = pressed_.lock();
    pressed_.reset();
    if (pressed && pressed == t && t->onStage()) dispatchMouse(t, MouseEvent::CLICK, x, y);
}

void Stage::beginDrag(Sprite* s, bool lockCenter, std::optional<Rect> bounds) {
    if (!s) return;
    drag_ = s->self();
    dragLock_ = lockCenter;
    dragBounds_ = bounds;
    DisplayObjectContainer* p = s->parent();
    std::optional<Point> local = p ? p->globalToLocal({mouseX_, mouseY_}) : Point{mouseX_, mouseY_};
    dragDX_ = local ? s->x() - local->x : 0;
    dragDY_ = local ? s->y() - local->y : 0;
    if (lockCenter) updateDrag();
}

void Stage::endDrag(Sprite* s) {
    auto d = drag_.lock();
    if (!d || d.get() == s || !s) drag_.reset();
}

Sprite* Stage::dragged() const { return dynamic_cast<Sprite*>(drag_.lock().get()); }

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
