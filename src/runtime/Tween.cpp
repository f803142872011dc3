/*
 * Moves numeric properties of display objects towards goal values over time, with ease functions
 * shaping the progress. Tweens::to adds a record to one process-wide list and takes the named
 * properties away from older tweens of the same target. Tweens::step then applies the eased
 * values, runs completions and erases finished records. Killing or overwriting a tween only marks
 * its record done, so it stays in the list until the next step. startTransition builds on this: it
 * sets the start state, starts one tween and, for an outgoing effect, restores the target on
 * completion.
 */
#include "runtime/Tween.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <random>

#include "runtime/Log.h"
#include "runtime/PropertyTable.h"
#include "runtime/Runtime.h"

namespace rt {

namespace Eases {
double linear(double t) { return t; }
double quadOut(double t) { return 1 - (1 - t) * (1 - t); }
double strongOut(double t) { double u = 1 - t; return 1 - u * u * u * u * u; }
// The formula reaches only 1 - 1/1024 at t = 1, so the end is returned outright.
double expoOut(double t) { return t >= 1 ? 1 : 1 - std::pow(2, -10 * t); }
double elasticOut(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // With s a quarter of the period, the sine is -1 at t = 0 and the curve starts at 0 without a
    // jump.
    double p = 0.3, s = p / 4;
    return std::pow(2, -10 * t) * std::sin((t - s) * (2 * M_PI) / p) + 1;
}
double bounceOut(double t) {
    // 7.5625 is 2.75 squared, so the first parabola reaches 1 at t = 1/2.75. The later arcs dip to
    // their added constants and meet their neighbours at 1.
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) { t -= 1.5 / 2.75; return 7.5625 * t * t + 0.75; }
    if (t < 2.5 / 2.75) { t -= 2.25 / 2.75; return 7.5625 * t * t + 0.9375; }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}
Ease rough(double strength, int points, unsigned seed) {
    points = std::max(2, points);
    std::vector<double> jitter(points + 1, 0.0);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    for (int i = 1; i < points; ++i) jitter[i] = d(gen) * strength * 0.25;
    return [jitter, points](double t) {
        if (t <= 0) return 0.0;
        if (t >= 1) return 1.0;
        double pos = t * points;
        int i = int(pos);
        double f = pos - i;
        double j = jitter[i] + (jitter[std::min(points, i + 1)] - jitter[i]) * f;
        // The factor 4t(1 - t) is 1 in the middle and 0 at both ends. At t = 0.5 with 20 points
        // the result is 0.5 + jitter[10], at most 0.25 off at strength 1.
        return t + j * (1 - t) * 4 * t;
    };
}
namespace {
// How strong the jitter is at x, by taper.
double taperNone(double) { return 1; }
double taperIn(double x) { return x; }
double taperOut(double x) { return 1 - x; }
double taperBoth(double x) { return 1 - std::abs(2 * x - 1); }
// Indexed by the RoughTaper value, so the order must follow the enum; the assertion checks only
// the number of entries.
constexpr double (*kTapers[])(double) = {taperNone, taperIn, taperOut, taperBoth};
static_assert(std::size(kTapers) == size_t(RoughTaper::Both) + 1, "a shape for every taper");
}  // namespace

Ease rough(const RoughEase& prm) {
    int n = std::max(2, prm.points);
    Ease templ = prm.templ ? prm.templ : Ease(linear);
    std::mt19937 gen(prm.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    // Knots (x, y): the ends on the template, the inner ones jittered.
    std::vector<std::pair<double, double>> knots;
    knots.emplace_back(0.0, templ(0.0));
    for (int i = 1; i < n; ++i) {
        double x = prm.randomize ? unit(gen) : double(i) / n;
        // With strength 1, taper Out, a linear template and 20 points, knot 5 has x = 0.25 and
        // amplitude 0.04 * 0.75 = 0.03; 5 is odd, so its y is 0.28.
        double amp = prm.strength * 0.04 * kTapers[size_t(prm.taper)](x);
        double sign = prm.randomize ? (unit(gen) * 2 - 1) : (i % 2 ? 1.0 : -1.0);
        knots.emplace_back(x, templ(x) + sign * amp);
    }
    knots.emplace_back(1.0, 1.0);
    // Random places come in no order, and the binary search in the returned ease needs ascending
    // x.
    std::sort(knots.begin(), knots.end());
    if (prm.clamp)
        for (auto& k : knots) k.second = std::clamp(k.second, 0.0, 1.0);
    return [knots](double t) {
        if (t <= 0) return knots.front().second;
        if (t >= 1) return 1.0;
        // Here t lies strictly between the end knots at 0 and 1, so the first knot beyond t exists
        // and has a predecessor.
        auto it = std::upper_bound(knots.begin(), knots.end(), t, [](double v, const std::pair<double, double>& k) { return v < k.first; });
        const auto& b = *it;
        const auto& a = *(it - 1);
        double span = b.first - a.first;
        double f = span > 0 ? (t - a.first) / span : 1;
        return a.second + (b.second - a.second) * f;
    };
}
}  // namespace Eases

namespace {
// One property a tween moves: its accessors, found by name when the tween is made.
struct Channel {
    const PropertyTable::Member* member;
    // The start value is read when the tween first moves, not when it is made.
    double from = 0, to;
};
// The accessors of a display property that tweens can move (a number of every display
// object), or none.
const PropertyTable::Member* tweenable(std::string_view name) {
    const PropertyTable::Member* m = PropertyTable::displayObject().find(name);
    return m && m->kind == PropertyKind::Number && m->get && m->set ? m : nullptr;
}
struct TweenRec {
    // Weak, so this reference does not keep the object alive; raw serves only for comparing
    // identity and is not dereferenced.
    std::weak_ptr<DisplayObject> target;
    const DisplayObject* raw;
    double startMs = -1;
    double delayMs = 0;
    double durMs;
    std::vector<Channel> channels;
    Ease ease;
    std::function<void()> onComplete;
    bool started = false;
    bool done = false;
};
std::vector<std::shared_ptr<TweenRec>>& tweens() {
    static auto* v = new std::vector<std::shared_ptr<TweenRec>>();
    return *v;
}
}  // namespace

void Tweens::to(const std::shared_ptr<DisplayObject>& target, double seconds, TweenProps props, Ease ease,
                std::function<void()> onComplete, double delaySeconds) {
    // Without a target nothing is started and onComplete is not called.
    if (!target) return;
    auto rec = std::make_shared<TweenRec>();
    rec->target = target;
    rec->raw = target.get();
    rec->startMs = Runtime::get().nowMs();
    rec->delayMs = delaySeconds * 1000;
    rec->durMs = std::max(0.0, seconds * 1000);
    rec->ease = ease ? std::move(ease) : Ease(Eases::expoOut);
    rec->onComplete = std::move(onComplete);
    for (auto& [n, v] : props.values) {
        const PropertyTable::Member* m = tweenable(n);
        if (!m) {
            // An unknown name is skipped but the tween is still made, so its completion runs on
            // time even if no property is left.
            rt::log("[Tween] unknown property " + n);
            continue;
        }
        rec->channels.push_back({m, 0, v});
    }
    auto named = [&rec](const Channel& c) {
        return std::any_of(rec->channels.begin(), rec->channels.end(),
                           [&c](const Channel& mine) { return mine.member == c.member; });
    };
    // Overwrite: older tweens of this target give up the properties named here.
    for (auto& t : tweens()) {
        if (t->raw != target.get() || t->done) continue;
        auto kept = std::remove_if(t->channels.begin(), t->channels.end(), named);
        // Only a tween that lost a property here may be ended; one made without properties keeps
        // running to its completion.
        bool lost = kept != t->channels.end();
        t->channels.erase(kept, t->channels.end());
        if (lost && t->channels.empty()) t->done = true;
    }
    tweens().push_back(rec);
}

void Tweens::killTweensOf(const DisplayObject* target) {
    for (auto& t : tweens())
        if (t->raw == target) t->done = true;
}

bool Tweens::isTweening(const DisplayObject* target) {
    for (auto& t : tweens())
        if (t->raw == target && !t->done) return true;
    return false;
}

void Tweens::step(double now) {
    // Completions may start tweens, which would invalidate iteration over the live list. Those new
    // tweens first move on the next step.
    auto snapshot = tweens();
    for (auto& t : snapshot) {
        if (t->done) continue;
        auto obj = t->target.lock();
        if (!obj) { t->done = true; continue; }
        // The time must come from the clock that to() reads. Started at 1000 with a delay of 500,
        // a tween at 1600 has 100 ms elapsed.
        double elapsed = now - t->startMs - t->delayMs;
        if (elapsed < 0) continue;
        if (!t->started) {
            t->started = true;
            // Reading the start values only after the delay picks up changes made to the target in
            // the meantime.
            for (auto& c : t->channels) {
                std::optional<Value> v = c.member->get(*obj);
                c.from = v ? v->toNumber() : 0;
            }
        }
        double p = t->durMs <= 0 ? 1 : std::min(1.0, elapsed / t->durMs);
        // At the end the ease is bypassed, so one that does not return exactly 1 still lands on
        // the goal.
        double e = p >= 1 ? 1 : t->ease(p);
        for (auto& c : t->channels) c.member->set(*obj, Value(c.from + (c.to - c.from) * e));
        if (p >= 1) {
            // Marked done before the callback, so a tween the callback starts on this target does
            // not treat this one as running.
            t->done = true;
            if (t->onComplete) {
                try {
                    t->onComplete();
                } catch (const std::exception& ex) {
                    rt::log(std::string("[Tween] completion failed: ") + ex.what());
                }
            }
        }
    }
    // This is the live list, so tweens added by completions are kept.
    auto& v = tweens();
    v.erase(std::remove_if(v.begin(), v.end(), [](const std::shared_ptr<TweenRec>& t) { return t->done; }), v.end());
}

void Tweens::clear() { tweens().clear(); }
size_t Tweens::count() { return tweens().size(); }

void startTransition(const std::shared_ptr<DisplayObject>& target, const Transition& tr, std::function<void()> onDone) {
    if (!target) return;
    bool in = tr.direction == TransitionDirection::In;
    Ease ease = tr.ease ? tr.ease : Ease(Eases::strongOut);
    if (in) target->setVisible(true);
    if (tr.type == TransitionType::Zoom) {
        // The scale at the time of the call counts as the resting scale, for both directions.
        double sx = target->scaleX(), sy = target->scaleY();
        if (in) {
            target->setScaleX(0);
            target->setScaleY(0);
            Tweens::to(target, tr.seconds, {{"scaleX", sx}, {"scaleY", sy}}, ease, onDone);
        } else {
            // The callback holds the target strongly, so the object lives at least until the tween
            // is dropped.
            Tweens::to(target, tr.seconds, {{"scaleX", 0}, {"scaleY", 0}}, ease, [target, sx, sy, onDone]() {
                target->setVisible(false);
                target->setScaleX(sx);
                target->setScaleY(sy);
                if (onDone) onDone();
            });
        }
        return;
    }
    // Fly: the start point lies outside the stage, on the side the point names.
    int sp = std::clamp(tr.startPoint, 1, 9);
    // The points form a 3 by 3 grid read row by row: point 7 gives column 0, row 2.
    int col = (sp - 1) % 3, row = (sp - 1) / 3;
    Rect b = target->getBounds(target->parent());
    double W = Stage::DESIGN_WIDTH, H = Stage::DESIGN_HEIGHT;
    double ox = target->x(), oy = target->y();
    double fx = ox, fy = oy;
    // A clip at x = 100 whose right edge is at 150 starts at -50, which puts that edge at 0.
    if (col == 0) fx = ox - (b.right());
    if (col == 2) fx = ox + (W - b.left());
    if (row == 0) fy = oy - (b.bottom());
    if (row == 2) fy = oy + (H - b.top());
    if (sp == 5) { fx = ox; fy = oy; }
    if (in) {
        // Set before the tween starts, because its first step reads the start values from the
        // target.
        target->setPosition(fx, fy);
        // The centre point has no side to fly from, so the clip stays in place and fades.
        if (sp == 5) target->setAlpha(0);
        TweenProps p{{"x", ox}, {"y", oy}};
        if (sp == 5) p.values.push_back({"alpha", 1});
        Tweens::to(target, tr.seconds, p, ease, onDone);
    } else {
        TweenProps p{{"x", fx}, {"y", fy}};
        if (sp == 5) p.values.push_back({"alpha", 0});
        Tweens::to(target, tr.seconds, p, ease, [target, ox, oy, onDone]() {
            target->setVisible(false);
            target->setPosition(ox, oy);
            target->setAlpha(1);
            if (onDone) onDone();
        });
    }
}

}  // namespace rt
