/*
 * Plays a timeline: a shared, read-only definition supplies placements, labels and scripts, and
 * the clip keeps its own current frame, children and script overrides. Both a go to and a tick
 * change frames through enterFrame, which syncs the children, moves current_, applies the keys,
 * runs the frame's script and then the first-frame scripts of clips just made. Building the first
 * frame runs no script; that waits for runPendingFirstFrameScripts. The clip refers to its
 * timeline children weakly, so code may move or remove them, and each use checks that the child
 * still has this parent.
 */
#include "runtime/MovieClip.h"

#include <algorithm>
#include <stdexcept>

#include "runtime/Log.h"
#include "runtime/Runtime.h"

namespace rt {

int TimelineDef::frameOfLabel(std::string_view label) const {
    for (auto& [l, f] : labels)
        if (l == label) return f;
    return -1;
}

namespace {
// One empty definition stands in for a missing one, so def_ is not null after construction and the
// methods use it unchecked.
std::shared_ptr<const TimelineDef> emptyTimeline() {
    static auto def = std::make_shared<const TimelineDef>();
    return def;
}
}  // namespace

MovieClip::MovieClip() : def_(emptyTimeline()) {}

MovieClip::MovieClip(std::shared_ptr<const TimelineDef> def) : def_(def ? std::move(def) : emptyTimeline()) {
    playing_ = def_->totalFrames > 1;
}

MovieClip::~MovieClip() = default;

// A definition that counts no frames still has frame 1, which keeps the range check and the wrap
// valid.
int MovieClip::totalFrames() const { return std::max(1, def_->totalFrames); }

// The nearest label at or before the current frame: with labels on 1 and 10, frame 7 gives the one
// on 1. Of two labels on one frame the later in the list wins, while currentFrameLabel takes the
// earlier.
std::string MovieClip::currentLabel() const {
    std::string best;
    int bestFrame = 0;
    for (auto& [l, f] : def_->labels)
        if (f <= current_ && f >= bestFrame) { best = l; bestFrame = f; }
    return best;
}

std::string MovieClip::currentFrameLabel() const {
    for (auto& [l, f] : def_->labels)
        if (f == current_) return l;
    return "";
}

// An own script runs instead of the definition's for that frame; an empty function removes it, and
// the definition's runs again.
void MovieClip::addFrameScript(int frame, std::function<void()> fn) {
    if (fn) ownScripts_[frame] = std::move(fn);
    else ownScripts_.erase(frame);
}

int MovieClip::resolve(std::string_view label) const {
    int f = def_->frameOfLabel(label);
    if (f < 1) throw std::out_of_range("MovieClip: no frame labelled \"" + std::string(label) + "\" in " + (symbolName().empty() ? name : symbolName()));
    return f;
}

void MovieClip::gotoAndStop(int frame) { gotoFrame(frame, false); }
void MovieClip::gotoAndStop(std::string_view label) { gotoFrame(resolve(label), false); }
void MovieClip::gotoAndPlay(int frame) { gotoFrame(frame, true); }
void MovieClip::gotoAndPlay(std::string_view label) { gotoFrame(resolve(label), true); }
void MovieClip::nextFrame() { if (current_ < totalFrames()) gotoFrame(current_ + 1, false); else stop(); }
void MovieClip::prevFrame() { if (current_ > 1) gotoFrame(current_ - 1, false); else stop(); }

void MovieClip::buildIfNeeded() {
    if (built_) return;
    // Set before any child is made, so a call that comes back here meanwhile returns at once.
    built_ = true;
    instances_.assign(def_->placements.size(), {});
    live_.assign(def_->placements.size(), 0);
    std::vector<std::shared_ptr<MovieClip>> made;
    syncChildren(1, made);
    applyKeys(1);
}

void MovieClip::gotoFrame(int frame, bool thenPlay) {
    if (frame < 1 || frame > totalFrames())
        throw std::out_of_range("MovieClip: frame " + std::to_string(frame) + " out of range 1.." + std::to_string(totalFrames()) +
                                " in " + (symbolName().empty() ? name : symbolName()));
    buildIfNeeded();
    // Keeps the clip alive if a script drops its last other reference. The clip must already be
    // owned by a shared_ptr, so this cannot run in a constructor.
    auto self = std::static_pointer_cast<MovieClip>(shared_from_this());
    // Set before the script runs, so a go to inside the script has the last word on playing.
    playing_ = thenPlay && totalFrames() > 1;
    if (frame == current_) return;  // changes nothing; a pending first-frame script stays pending
    pendingFirst_ = false;          // the first frame was skipped: its script does not run
    enterFrame(frame);
}

void MovieClip::enterFrame(int frame) {
    std::vector<std::shared_ptr<MovieClip>> made;
    syncChildren(frame, made);
    // Moved only after syncChildren, which compares the old frame with the new, and before the
    // script, which must see the new one.
    current_ = frame;
    applyKeys(frame);
    runScript(frame);
    // Children the script (or a go to inside it) already removed are left alone.
    for (auto& c : made)
        if (c->parent() == this) c->runPendingFirstFrameScripts();
}

void MovieClip::tickAdvance() {
    if (pendingFirst_) {
        runPendingFirstFrameScripts();
        return;
    }
    // A parent may have run this clip's first script earlier in the same tick; without this check
    // the clip would go on to frame 2 at once.
    if (firstScriptTick_ == Runtime::get().frameCount()) return;  // frame 1 showed in no frame yet
    if (!playing_) return;
    int next = current_ + 1;
    if (next > totalFrames()) next = 1;
    // A one-frame clip wraps onto itself; returning here keeps its script from running again on
    // each tick.
    if (next == current_) return;
    auto self = std::static_pointer_cast<MovieClip>(shared_from_this());
    enterFrame(next);
}

void MovieClip::runPendingFirstFrameScripts() {
    auto self = std::static_pointer_cast<MovieClip>(shared_from_this());
    if (pendingFirst_) {
        // Cleared first, so a script that leads back here does not run twice.
        pendingFirst_ = false;
        firstScriptTick_ = Runtime::get().frameCount();
        runScript(current_);
    }
    // Children made with this clip's first frame run theirs after it.
    auto snapshot = children();
    for (auto& c : snapshot)
        if (auto mc = std::dynamic_pointer_cast<MovieClip>(c); mc && mc->pendingFirst_ && mc->parent() == this)
            mc->runPendingFirstFrameScripts();
}

void MovieClip::runScript(int frame) {
    auto it = ownScripts_.find(frame);
    // A failing script is logged and the frame change carries on. Only exceptions derived from
    // std::exception are held here.
    try {
        if (it != ownScripts_.end()) {
            auto fn = it->second;  // the script may replace itself
            fn();
            return;
        }
        auto jt = def_->scripts.find(frame);
        if (jt != def_->scripts.end()) jt->second(*this);
    } catch (const std::exception& e) {
        rt::log("[MovieClip] frame " + std::to_string(frame) + " script of " + (symbolName().empty() ? name : symbolName()) +
                " failed: " + e.what());
    }
}

void MovieClip::syncChildren(int frame, std::vector<std::shared_ptr<MovieClip>>& made) {
    const auto& pls = def_->placements;
    if (instances_.size() != pls.size()) instances_.resize(pls.size());
    if (live_.size() != pls.size()) live_.resize(pls.size(), 0);
    // Spans that end: their children leave (unless code moved them elsewhere).
    for (size_t i = 0; i < pls.size(); ++i) {
        // A child stays only if its placement covers both the frame being left and the new one.
        if (!live_[i] || (pls[i].covers(frame) && pls[i].covers(current_))) continue;
        live_[i] = 0;
        auto inst = instances_[i].lock();
        instances_[i].reset();
        if (inst && inst->parent() == this) removeChild(inst.get());
    }
    // Create children that enter.
    for (size_t i = 0; i < pls.size(); ++i) {
        if (!pls[i].covers(frame) || live_[i]) continue;
        // Stays set if code removes the child, which is therefore not made again until its span is
        // left and entered anew.
        live_[i] = 1;  // also when making fails: tried once per span
        const Placement& p = pls[i];
        DisplayObjectPtr obj;
        try {
            obj = p.make ? p.make() : nullptr;
        } catch (const std::exception& e) {
            rt::log("[MovieClip] cannot make child \"" + p.name + "\": " + e.what());
        }
        if (!obj) continue;
        obj->name = p.name;
        obj->setPosition(p.x, p.y);
        obj->setScaleX(p.scaleX);
        obj->setScaleY(p.scaleY);
        obj->setRotation(p.rotation);
        obj->setAlpha(p.alpha);
        obj->setVisible(p.visible);
        // Stack it among the other timeline children by placement order.
        int index = -1;
        // Takes the index of the nearest later placement still here, else the one above the
        // nearest earlier. With A at 0 and C at 1, B enters at 1 and pushes C to 2.
        for (size_t j = i + 1; j < pls.size() && index < 0; ++j)
            if (auto o = instances_[j].lock(); o && o->parent() == this) index = getChildIndex(o.get());
        if (index < 0) {
            for (size_t j = i; j-- > 0 && index < 0;)
                if (auto o = instances_[j].lock(); o && o->parent() == this) index = getChildIndex(o.get()) + 1;
        }
        if (index < 0) index = 0;
        if (auto mc = std::dynamic_pointer_cast<MovieClip>(obj)) {
            mc->buildIfNeeded();
            made.push_back(mc);
        }
        addChildAt(obj, index);
        instances_[i] = obj;
    }
}

// Keys must be in ascending frame order: a becomes the last one at or before the frame, b the
// first after it. Before the first key the child keeps its placement's values.
void MovieClip::applyKeys(int frame) {
    const auto& pls = def_->placements;
    for (size_t i = 0; i < pls.size(); ++i) {
        const auto& keys = pls[i].keys;
        if (keys.empty()) continue;
        auto inst = instances_[i].lock();
        if (!inst || inst->parent() != this) continue;
        const FrameKey* a = nullptr;
        const FrameKey* b = nullptr;
        for (auto& k : keys) {
            if (k.frame <= frame) a = &k;
            else if (!b) b = &k;
        }
        if (!a) continue;
        FrameKey v = *a;
        if (a->tween && b && b->frame > a->frame) {
            // With x 0 on frame 1 and 100 on frame 11, frame 6 gives t = 0.5 and x = 50. Rotation
            // is blended as a plain number too, so 350 to 10 passes through 180.
            double t = double(frame - a->frame) / double(b->frame - a->frame);
            auto lerp = [t](double p, double q) { return p + (q - p) * t; };
            v.x = lerp(a->x, b->x); v.y = lerp(a->y, b->y);
            v.scaleX = lerp(a->scaleX, b->scaleX); v.scaleY = lerp(a->scaleY, b->scaleY);
            v.rotation = lerp(a->rotation, b->rotation); v.alpha = lerp(a->alpha, b->alpha);
        }
        inst->setPosition(v.x, v.y);
        inst->setScaleX(v.scaleX);
        inst->setScaleY(v.scaleY);
        inst->setRotation(v.rotation);
        inst->setAlpha(v.alpha);
    }
}

}  // namespace rt
