#pragma once
// Tweens: properties of a display object moved over time with an ease, and the zoom and fly
// transitions. Tweens step once a frame tick, after the enter-frame listeners. A new tween
// of a target takes over the properties it names from older tweens of that target; their
// other properties go on, and an older tween left with no property is dropped without
// completing. A tween whose target has died ends without completing.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/Display.h"

namespace rt {

using Ease = std::function<double(double)>;  // 0..1 -> eased progress

// Where the jitter of a rough ease is strongest: the same everywhere, fading in, fading out
// towards the end, or strongest in the middle.
enum class RoughTaper { None, In, Out, Both };

// A rough ease: a template ease with jitter laid over it at `points` points (evenly spaced,
// or at random places when `randomize`), alternately above and below the template. The
// jitter's size is strength x 0.04 of the whole move, shaped by the taper. The ends stay at
// 0 and 1; values between may leave 0..1 unless `clamp`.
struct RoughEase {
    std::function<double(double)> templ;  // none: linear
    double strength = 1;
    int points = 20;
    bool clamp = false;
    RoughTaper taper = RoughTaper::Out;
    bool randomize = false;
    unsigned seed = 1;
};

namespace Eases {
double linear(double t);
double quadOut(double t);
double strongOut(double t);  // quintic
double expoOut(double t);
double elasticOut(double t);
double bounceOut(double t);
// A rough ease: the path to 1 with seeded jitter (strength 0..1, points of jitter).
Ease rough(double strength = 1, int points = 20, unsigned seed = 1);
Ease rough(const RoughEase& params);
}  // namespace Eases

struct TweenProps {
    std::vector<std::pair<std::string, double>> values;
    TweenProps() = default;
    TweenProps(std::initializer_list<std::pair<std::string, double>> v) : values(v) {}
};

class Tweens {
public:
    // Starts a tween; the default ease is the exponential ease-out.
    static void to(const std::shared_ptr<DisplayObject>& target, double seconds, TweenProps props, Ease ease = nullptr,
                   std::function<void()> onComplete = nullptr, double delaySeconds = 0);
    static void killTweensOf(const DisplayObject* target);
    static bool isTweening(const DisplayObject* target);
    static void step(double nowMs);
    static void clear();
    static size_t count();
};

enum class TransitionType { Zoom, Fly };
enum class TransitionDirection { In, Out };

// An effect that brings a clip in makes it visible; one that takes it out hides it at the
// end and puts back its scale, place and alpha. Zoom scales the clip from nothing to its size
// (in) or back (out) about its registration point; fly moves it in from (or out to) one of nine start points around the stage:
// 1 top left, 2 top, 3 top right, 4 left, 5 centre, 6 right, 7 bottom left, 8 bottom,
// 9 bottom right.
struct Transition {
    TransitionType type = TransitionType::Zoom;
    TransitionDirection direction = TransitionDirection::In;
    double seconds = 1;
    Ease ease;
    int startPoint = 5;
};
void startTransition(const std::shared_ptr<DisplayObject>& target, const Transition& t, std::function<void()> onDone = nullptr);

}  // namespace rt
