// Tweens: stepping, per-property overwrite, completion, eases and the zoom and fly transitions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Tween.h"

namespace {

// Tweens advance only as the runtime is stepped, so the tests count time in frames: at 30 frames a
// second, a duration of 0.5 takes 15. The reset around each test keeps unfinished tweens from
// running on into the next.
class Tweening : public ::testing::Test {
protected:
    void SetUp() override { rt::Runtime::get().reset(); }
    void TearDown() override { rt::Runtime::get().reset(); }
    static void frames(int n) { rt::Runtime::get().stepFrames(n); }
};

TEST_F(Tweening, ToMovesPropertiesOverItsDurationAndCompletesOnce) {
    auto s = std::make_shared<rt::Sprite>();
    int done = 0;
    // The sprite is never put on the stage; a tween needs only its target and the ticks. Alpha
    // starts at its default of 1, so halfway through it stands at 0.5.
    rt::Tweens::to(s, 1, {{"x", 300}, {"alpha", 0}}, rt::Eases::linear, [&] { ++done; });
    EXPECT_TRUE(rt::Tweens::isTweening(s.get()));
    frames(15);  // half a second at 30 frames a second
    EXPECT_NEAR(150, s->x(), 1e-6);
    EXPECT_NEAR(0.5, s->alpha(), 1e-6);
    EXPECT_EQ(0, done);
    frames(15);
    EXPECT_NEAR(300, s->x(), 1e-9);
    EXPECT_NEAR(0, s->alpha(), 1e-9);
    EXPECT_EQ(1, done);
    EXPECT_FALSE(rt::Tweens::isTweening(s.get()));
    // Stepping on past the end would expose a callback that fires again on later ticks.
    frames(10);
    EXPECT_EQ(1, done);
}

TEST_F(Tweening, ANewTweenTakesOverOnlyThePropertiesItNames) {
    auto s = std::make_shared<rt::Sprite>();
    int firstDone = 0;
    rt::Tweens::to(s, 1, {{"x", 300}, {"y", 300}}, rt::Eases::linear, [&] { ++firstDone; });
    frames(15);
    // At this point x and y are both at 150. The new tween takes x from 150 to 0 in 15 frames, the
    // same 15 the first one needs to bring y to 300, so both end together and the first still
    // completes.
    rt::Tweens::to(s, 0.5, {{"x", 0}}, rt::Eases::linear);
    frames(15);
    EXPECT_NEAR(0, s->x(), 1e-9);    // the new tween owns x
    EXPECT_NEAR(300, s->y(), 1e-9);  // the old one went on with y
    EXPECT_EQ(1, firstDone);
    // A tween that loses every property is dropped without completing.
    int lostDone = 0;
    rt::Tweens::to(s, 1, {{"scaleX", 2}}, rt::Eases::linear, [&] { ++lostDone; });
    frames(3);
    // The second tween takes the only property the first one had. Forty frames cover the full 30
    // of either tween, so a late completion of the first would show up in `lostDone`.
    rt::Tweens::to(s, 1, {{"scaleX", 3}}, rt::Eases::linear);
    frames(40);
    EXPECT_NEAR(3, s->scaleX(), 1e-9);
    EXPECT_EQ(0, lostDone);
}

TEST_F(Tweening, DelaysKillsAndDeadTargets) {
    auto s = std::make_shared<rt::Sprite>();
    // The delay is in seconds like the duration: 30 frames of waiting with x untouched, then 15 of
    // movement.
    rt::Tweens::to(s, 0.5, {{"x", 100}}, rt::Eases::linear, nullptr, 1);
    frames(30);
    EXPECT_NEAR(0, s->x(), 1e-9);
    frames(15);
    EXPECT_NEAR(100, s->x(), 1e-9);
    rt::Tweens::to(s, 1, {{"y", 100}}, rt::Eases::linear, [] { ADD_FAILURE() << "killed tweens do not complete"; });
    // The kill comes before any tick, so y must still be exactly 0 afterwards, and the callback
    // fails the test if it runs at all.
    rt::Tweens::killTweensOf(s.get());
    frames(40);
    EXPECT_EQ(0, s->y());
    bool done = false;
    rt::Tweens::to(s, 1, {{"y", 100}}, rt::Eases::linear, [&] { done = true; });
    // This drops the only handle to the sprite. A tween that owned its target would run to the end
    // and set `done`; instead it must be discarded without completing, leaving the count at zero.
    s.reset();
    frames(40);
    EXPECT_FALSE(done);
    EXPECT_EQ(0u, rt::Tweens::count());
}

TEST_F(Tweening, UnknownPropertiesAreLoggedOnceWhenTheTweenIsMade) {
    auto s = std::make_shared<rt::Sprite>();
    rt::LogCapture logs;
    // "visible" is a display property, but not a number a tween can move.
    rt::Tweens::to(s, 0.1, {{"sparkle", 1}, {"x", 5}, {"visible", 0}});
    EXPECT_EQ((std::vector<std::string>{"[Tween] unknown property sparkle", "[Tween] unknown property visible"}),
              logs.lines());
    frames(5);
    // Still two lines after the tween has run its 3 frames, so the warning is not repeated on each
    // tick.
    EXPECT_EQ(2u, logs.lines().size());
    EXPECT_NEAR(5, s->x(), 1e-9);
    EXPECT_TRUE(s->visible());
}

TEST_F(Tweening, EasesStartAtZeroAndEndAtOne) {
    struct Case {
        const char* name;
        rt::Ease ease;
    };
    const std::vector<Case> cases = {
        {"linear", rt::Eases::linear},         {"quadOut", rt::Eases::quadOut},       {"strongOut", rt::Eases::strongOut},
        {"expoOut", rt::Eases::expoOut},       {"elasticOut", rt::Eases::elasticOut}, {"bounceOut", rt::Eases::bounceOut},
        {"rough", rt::Eases::rough(1, 20, 7)},
        {"rough over elastic", rt::Eases::rough(rt::RoughEase{rt::Eases::elasticOut, 10, 10})},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(0, c.ease(0), 1e-3) << c.name;
        // The end is held to a tighter tolerance because it decides where a tween lands: an ease
        // finishing at 0.999 would leave a move from 0 to 300 short at 299.7.
        EXPECT_NEAR(1, c.ease(1), 1e-9) << c.name;
    }
}

TEST_F(Tweening, EaseShapes) {
    // Out-eases run ahead of linear; the stronger the ease, the further ahead.
    const double t = 0.25;
    // The expected values follow from the formulas at t = 0.25: 1 - 0.75^2 = 0.4375, 1 - 0.75^5 is
    // about 0.763, and 1 - 2^-2.5 is about 0.823.
    EXPECT_NEAR(0.4375, rt::Eases::quadOut(t), 1e-9);
    EXPECT_NEAR(1 - std::pow(0.75, 5), rt::Eases::strongOut(t), 1e-9);
    EXPECT_NEAR(1 - std::pow(2, -2.5), rt::Eases::expoOut(t), 1e-9);
    EXPECT_LT(rt::Eases::linear(t), rt::Eases::quadOut(t));
    EXPECT_LT(rt::Eases::quadOut(t), rt::Eases::strongOut(t));
    // Elastic overshoots 1 before it settles.
    double peak = 0;
    for (int i = 1; i < 100; ++i) peak = std::max(peak, rt::Eases::elasticOut(i / 100.0));
    EXPECT_GT(peak, 1.1);
    // Every out-ease is monotonic except the elastic and rough ones.
    for (auto ease : {rt::Eases::quadOut, rt::Eases::strongOut, rt::Eases::expoOut, rt::Eases::linear}) {
        double prev = 0;
        for (int i = 1; i <= 100; ++i) {
            double v = ease(i / 100.0);
            // The small slack absorbs floating-point rounding where the curve is nearly flat.
            EXPECT_GE(v, prev - 1e-12);
            prev = v;
        }
    }
    // The rough ease wanders around its template and settles towards the end; the same seed
    // gives the same curve.
    rt::RoughEase params{rt::Eases::elasticOut, 10, 10};
    rt::Ease rough = rt::Eases::rough(params), again = rt::Eases::rough(params);
    double wander = 0, late = 0;
    for (int i = 1; i < 100; ++i) {
        double x = i / 100.0;
        // Measures the distance from the template, not from linear, so the overshoot of the
        // elastic curve does not count as roughness. `wander` takes the largest distance in the
        // first half, `late` the largest over the last few samples.
        double d = std::abs(rough(x) - rt::Eases::elasticOut(x));
        EXPECT_EQ(rough(x), again(x));
        if (x < 0.5) wander = std::max(wander, d);
        if (x > 0.95) late = std::max(late, d);
    }
    EXPECT_GT(wander, 0.1);
    EXPECT_LT(late, wander / 4);
    // Clamped, it stays within 0..1.
    params.clamp = true;
    // A new ease is built from the changed parameters. The elastic template rises above 1 by
    // itself, so the clamp has something to cut even without the roughness.
    rt::Ease clamped = rt::Eases::rough(params);
    for (int i = 0; i <= 100; ++i) {
        EXPECT_GE(clamped(i / 100.0), 0.0);
        EXPECT_LE(clamped(i / 100.0), 1.0);
    }
}

TEST_F(Tweening, ZoomInGrowsAHiddenClipFromNothingAndOutShrinksAndHidesIt) {
    auto s = std::make_shared<rt::Sprite>();
    // The two scales differ from each other and from 1, so the checks at the end can tell a return
    // to the clip's own scale from a reset to 1.
    s->setScaleX(2);
    s->setScaleY(3);
    s->setVisible(false);
    bool inDone = false;
    rt::startTransition(s, {rt::TransitionType::Zoom, rt::TransitionDirection::In, 0.7, rt::Eases::strongOut}, [&] { inDone = true; });
    EXPECT_TRUE(s->visible());
    EXPECT_EQ(0, s->scaleX());
    frames(5);
    EXPECT_GT(s->scaleX(), 0);
    EXPECT_LT(s->scaleX(), 2);
    // With the 5 frames before, this makes 25, enough for the 21 that 0.7 seconds take.
    frames(20);
    EXPECT_TRUE(inDone);
    EXPECT_NEAR(2, s->scaleX(), 1e-9);
    EXPECT_NEAR(3, s->scaleY(), 1e-9);
    bool outDone = false;
    rt::startTransition(s, {rt::TransitionType::Zoom, rt::TransitionDirection::Out, 0.7, rt::Eases::strongOut}, [&] { outDone = true; });
    frames(5);
    EXPECT_LT(s->scaleX(), 2);
    EXPECT_TRUE(s->visible());
    frames(20);
    EXPECT_TRUE(outDone);
    EXPECT_FALSE(s->visible());
    // Once hidden, the clip gets its full scale back. If it stayed at 0, the next zoom in would
    // have no size to grow to.
    EXPECT_NEAR(2, s->scaleX(), 1e-9);  // ready to come in again
}

TEST_F(Tweening, FlyComesInFromOffTheStageOnTheStartPointsSide) {
    struct Case {
        int point;
        bool left, right, above, below;
    };
    // The points are numbered in rows of three from the top left: 1-3 lie above the stage, 7-9
    // below it, and 4 and 6 to either side. A corner counts for two sides at once. The centre, 5,
    // has no side and is tested separately.
    const std::vector<Case> cases = {
        {1, true, false, true, false}, {2, false, false, true, false}, {3, false, true, true, false},
        {4, true, false, false, false}, {6, false, true, false, false}, {7, true, false, false, true},
        {8, false, false, false, true}, {9, false, true, false, true},
    };
    for (const auto& c : cases) {
        // Each case starts from a reset runtime, so the stage does not keep the sprite of the case
        // before.
        rt::Runtime::get().reset();
        auto s = std::make_shared<rt::Sprite>();
        s->graphics().beginFill(0);
        // The drawing gives the sprite real bounds, centred on its position: at (640, 384) it
        // covers 590 to 690 across and 334 to 434 down. The off-stage checks rely on this size.
        s->graphics().drawRect(-50, -50, 100, 100);
        s->setPosition(640, 384);
        rt::stage().addChild(s);
        s->setVisible(false);
        rt::startTransition(s, {rt::TransitionType::Fly, rt::TransitionDirection::In, 0.7, rt::Eases::strongOut, c.point});
        EXPECT_TRUE(s->visible()) << c.point;
        rt::Rect b = s->getBounds(&rt::stage());
        // The clip starts wholly off the stage, on the named side.
        EXPECT_EQ(c.left, b.right() <= 0) << c.point;
        EXPECT_EQ(c.right, b.left() >= 1280) << c.point;
        EXPECT_EQ(c.above, b.bottom() <= 0) << c.point;
        EXPECT_EQ(c.below, b.top() >= 768) << c.point;
        EXPECT_FALSE(rt::Rect({0, 0, 1280, 768}).intersects(b)) << c.point;
        frames(25);
        EXPECT_NEAR(640, s->x(), 1e-9) << c.point;
        EXPECT_NEAR(384, s->y(), 1e-9) << c.point;
        // Out goes back the same way and leaves the clip hidden at its place.
        bool done = false;
        rt::startTransition(s, {rt::TransitionType::Fly, rt::TransitionDirection::Out, 0.7, rt::Eases::strongOut, c.point},
                            [&] { done = true; });
        frames(25);
        EXPECT_TRUE(done) << c.point;
        EXPECT_FALSE(s->visible()) << c.point;
        // The position is restored after the clip is hidden, so a later fly in again ends at the
        // same place.
        EXPECT_NEAR(640, s->x(), 1e-9) << c.point;
    }
}

TEST_F(Tweening, FlyFromTheCentreFadesIn) {
    auto s = std::make_shared<rt::Sprite>();
    s->setPosition(100, 100);
    rt::startTransition(s, {rt::TransitionType::Fly, rt::TransitionDirection::In, 0.5, rt::Eases::linear, 5});
    EXPECT_EQ(0, s->alpha());
    // The fade lasts 15 frames, so after 8 alpha is about 0.53. The 10 that follow run past the
    // end, and x stays at 100 throughout because the centre point involves no movement.
    frames(8);
    EXPECT_GT(s->alpha(), 0);
    EXPECT_LT(s->alpha(), 1);
    frames(10);
    EXPECT_NEAR(1, s->alpha(), 1e-9);
    EXPECT_EQ(100, s->x());
}

}  // namespace
