// Painted makeup on the face-care screen: the coverage rule on small bitmaps, painting an area
// until it is done, a second press on the same item, the stroke listener's lifetime and the
// makeup cursor.
#include "game/FacePaint.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/Outfit.h"
#include "game/RootScene.h"
#include "library/DollSymbols.h"
#include "library/Library.h"
#include "library/ScreenSymbols.h"
#include "runtime/MovieClip.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"

namespace painttest {
namespace {

using game::Coverage;
using game::FacePaint;
using game::MaskRecord;
using rt::MovieClip;

// ---- The coverage rule -----------------------------------------------------------------------

struct Px {
    int x, y;
    // Alpha is in the top byte, so 0x10000000 is alpha 16 with black.
    unsigned argb;
};

// One pair of small bitmaps and the counts expected from them. Each bitmap is a fill with single
// pixels set on top. wantPainted counts only painted pixels that lie inside the shape, so it
// cannot exceed wantShape.
struct CoverageCase {
    const char* name;
    int w, h;
    unsigned shapeFill;  // every pixel of the reference, before `shape`
    std::vector<Px> shape;
    unsigned paintFill;
    std::vector<Px> paint;
    long long wantShape, wantPainted;
    bool wantDone;
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

// n pixels of a w-wide bitmap, row by row from the top left.
std::vector<Px> firstPixels(int n, int w, unsigned argb) {
    std::vector<Px> v;
    // The column is the remainder and the row the quotient: with n = 49 and w = 10 the last pixel
    // is i = 48, at (8, 4).
    for (int i = 0; i < n; ++i) v.push_back({i % w, i / w, argb});
    return v;
}

std::shared_ptr<rt::BitmapData> bitmap(int w, int h, unsigned fill, const std::vector<Px>& px) {
    // The third argument keeps the alpha channel. Without it the alpha values that these cases
    // turn on would be lost.
    auto b = std::make_shared<rt::BitmapData>(w, h, true, fill);
    for (auto& p : px) b->setPixel32(p.x, p.y, p.argb);
    return b;
}

class CoverageRule : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(CoverageRule, CountsShapeAndPaintedPixels) {
    const auto& c = GetParam();
    auto shape = bitmap(c.w, c.h, c.shapeFill, c.shape);
    auto paint = bitmap(c.w, c.h, c.paintFill, c.paint);
    // The order of the arguments matters: first the reference that defines the shape, then the
    // paint measured against it.
    Coverage got = game::measureCoverage(*shape, *paint);
    EXPECT_EQ(c.wantShape, got.shape);
    EXPECT_EQ(c.wantPainted, got.painted);
    EXPECT_EQ(c.wantDone, got.done());
}

// kClear has white colour bits but alpha 0. As a whole number it is still below 0x0FFFFFFF, the
// largest value with alpha 15, so it counts as outside.
constexpr unsigned kClear = 0x00FFFFFF, kWhite = 0xFFFFFFFF;

INSTANTIATE_TEST_SUITE_P(
    Paint, CoverageRule,
    ::testing::Values(
        // 0x0FFFFFFF is not greater than 0x0FFFFFFF; 0x10000000 is.
        CoverageCase{"ShapeAlpha15IsOutsideAnd16Inside", 2, 1, kClear, {{0, 0, 0x0FFFFFFF}, {1, 0, 0x10000000}},
                     kWhite, {}, 1, 1, true},
        CoverageCase{"PaintAlpha15DoesNotCountAnd16Does", 2, 1, kWhite, {},
                     kClear, {{0, 0, 0x0FFFFFFF}, {1, 0, 0x10000000}}, 2, 1, false},
        // Read signed, an opaque white pixel would be negative and fall out of the shape.
        CoverageCase{"OpaqueWhiteIsReadUnsigned", 3, 1, kWhite, {}, kWhite, {}, 3, 3, true},
        CoverageCase{"Exactly98PercentIsNotDone", 10, 5, kWhite, {}, kClear, firstPixels(49, 10, kWhite), 50, 49, false},
        CoverageCase{"Above98PercentIsDone", 10, 10, kWhite, {}, kClear, firstPixels(99, 10, kWhite), 100, 99, true},
        CoverageCase{"PaintOutsideTheShapeCountsForNothing", 4, 1, kClear, {{0, 0, kWhite}}, kClear,
                     {{1, 0, kWhite}, {2, 0, kWhite}, {3, 0, kWhite}}, 1, 0, false},
        CoverageCase{"AnEmptyShapeIsNeverDone", 4, 4, 0x0FFFFFFF, {}, kWhite, {}, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Paint, AnEmptyShapeHasNoRatio) {
    Coverage none;
    // With no pixels the ratio would be 0 divided by 0, so it has to come back as a plain 0.0 that
    // compares normally.
    EXPECT_EQ(0.0, none.ratio());
    EXPECT_FALSE(none.done());
}

// ---- The face-care screen ---------------------------------------------------------------------

// The face-care screen reduced to what painting needs: the doll in save_mc (frames 4 to 6) and
// the makeup cursor (frame 4) at their places on the root scene.
std::shared_ptr<const rt::TimelineDef> faceCareTimeline() {
    auto d = std::make_shared<rt::TimelineDef>();
    d->frames(8);
    d->place(library::symbolAt("SaveMc", "save_mc", 4, 6, library::SAVE_MC_X, library::SAVE_MC_Y));
    d->place(library::symbolAt(game::MakeupCursor::STAND_IN_SYMBOL, "sb_mc", 4, 4, 790, 700));
    return d;
}

// Fixture holding the root scene on its face-care frame. Its members are public because the
// StopCase functions further down receive it by reference and act on it from outside the class.
class FaceCare : public ::testing::Test {
public:
    void SetUp() override {
        rt::Runtime::get().reset();
        // The symbols have to be registered before the root scene is created, because its timeline
        // places clips by symbol.
        library::defineScreens();
        library::registerDollSymbols();
        game::registerPaintSymbols();
        root = rt::create<game::RootScene>(faceCareTimeline());
        root->gotoAndStop(game::RootScene::FRAME_FACE_CARE);
        rt::stage().addChild(root);
        step();
        auto* person = root->personMc();
        ASSERT_TRUE(person);
        // The framing is set directly instead of through the tween, so areas are at their final
        // place on the stage before any stroke is aimed at them.
        person->setPosition(game::kFaceCareFraming.x, game::kFaceCareFraming.y);
        person->setScale(game::kFaceCareFraming.scale);
        // The fixture keeps its own pointer, so a test can still look at the painting object after
        // the scene has moved to another frame.
        paint = root->paint;
        ASSERT_TRUE(paint);
    }
    // Resetting here as well keeps a remaining stroke listener or a hidden pointer from reaching
    // the next test.
    void TearDown() override { rt::Runtime::get().reset(); }

    void step(int frames = 1) { rt::Runtime::get().stepFrames(frames); }
    // The timeline places sb_mc on frame 4 only, so this may be called only while the root stands
    // there. The doll is placed on frames 4 to 6 and can be reached for longer.
    MovieClip& cursor() { return *root->clip("sb_mc"); }
    rt::DisplayObjectContainer& doll() { return *root->personMc(); }
    MovieClip& layer(int category) { return *doll().child<MovieClip>("p" + std::to_string(category)); }
    MovieClip& guides() { return *doll().child<MovieClip>("xx_mc"); }

    // What the item panel does on a press of a painted item, then the set-up.
    void press(int m, int n) {
        // The order matters. The list is displayed first, because maskFun needs the item's areas
        // to be on the doll. The cursor goes to rest before it follows, so a second press also
        // enters the following frame anew, and resting ends any painting still going on. sbFlag is
        // set before that frame is entered. The guides then move to the frame of this category,
        // and maskFun comes last, when everything it works with is in place.
        root->personArray[std::size_t(m)] = n;
        game::displayPerson(root->personArray, &doll());
        cursor().gotoAndStop(FacePaint::CURSOR_RESTS);
        root->sbFlag = FacePaint::toolLook(m);
        cursor().gotoAndStop(FacePaint::CURSOR_FOLLOWS);
        guides().gotoAndStop(FacePaint::toolLook(m));
        root->maskFun(m);
    }

    // The area's bounds on the stage.
    static rt::Rect onStage(const MaskRecord& rec) { return rec.mc.lock()->globalMatrix().apply(rec.r); }

    // Pointer moves in rows over the part [from, to) of the area's width, and a margin around.
    void stroke(const MaskRecord& rec, double from = 0, double to = 1) {
        // Rows and columns are 12 units apart, and the rows start 10 above the area and end 10
        // below it. The side margin is added only at a true edge: for an area 100 wide at x = 0,
        // the part 0 to 0.5 runs from -10 to at most 50. With from equal to to, each row is a
        // single move. The clock does not advance in here.
        rt::Rect s = onStage(rec);
        for (double y = s.y - 10; y <= s.bottom() + 10; y += 12)
            for (double x = s.x + s.width * from - (from == 0 ? 10 : 0); x <= s.x + s.width * to + (to == 1 ? 10 : 0); x += 12)
                rt::stage().pointerMove(x, y);
    }
    // The clock moves on past the throttle and one more move measures the coverage.
    void checkAt(const MaskRecord& rec) {
        // The move at the area's centre is needed because time alone triggers no check. It also
        // draws, like any other stroke move.
        rt::Runtime::get().advanceMs(FacePaint::CHECK_INTERVAL_MS);
        rt::Rect s = onStage(rec);
        rt::stage().pointerMove(s.x + s.width / 2, s.y + s.height / 2);
    }

    static long long painted(const MaskRecord& rec) {
        // Returns -1 when the draw layer has no coverage bitmap, so a missing bitmap cannot pass
        // for an unpainted one. Only paint inside the area's shape is counted.
        auto* cov = rec.drawLayer->coverage();
        return cov ? game::measureCoverage(*rec.matchBmp, *cov).painted : -1;
    }
    // Measuring a bitmap against itself uses the same alpha limit as the coverage rule, so these
    // counts can be compared with those of the records.
    static long long shapePixels(const rt::BitmapData& b) { return game::measureCoverage(b, b).shape; }

    // Pixels of the painted layer of `category` that show over the area of `rec`, as drawn.
    long long showing(int category, const MaskRecord& rec) {
        // The bitmap has the size of the area rounded up to whole pixels, and the shift moves the
        // area's top left corner to (0, 0). The background must count as outside the shape, or
        // empty places would be counted as showing.
        rt::BitmapData out(int(std::ceil(rec.r.width)), int(std::ceil(rec.r.height)), true, FacePaint::SNAPSHOT_FILL);
        out.draw(layer(category), rt::Matrix::translation(-rec.r.x, -rec.r.y));
        return shapePixels(out);
    }

    bool listening() {
        // Asks for this exact event, object and method, so other listeners for pointer moves, such
        // as the cursor's, do not count.
        return rt::stage().hasOn(rt::MouseEvent::MOUSE_MOVE, paint.get(), &FacePaint::move_and_draw);
    }

    std::shared_ptr<game::RootScene> root;
    std::shared_ptr<FacePaint> paint;
};

TEST_F(FaceCare, StrokesFinishingAnAreaHideItsGuideAndShowTheWholeLook) {
    press(13, 2);
    ASSERT_EQ(2u, paint->arrMask.size());
    // These refer to entries of arrMask, which another press would replace. Tests that press twice
    // copy the record instead.
    const MaskRecord& a1 = paint->arrMask[0];
    const MaskRecord& a2 = paint->arrMask[1];
    ASSERT_GT(shapePixels(*a1.matchBmp), 0);
    // The look is masked by its paint layer, so with no paint yet nothing of it shows.
    EXPECT_EQ(0, showing(13, a1)) << "the look hides behind its empty paint layer";
    EXPECT_TRUE(guides().getChildByName("p1")->visible());

    stroke(a1, 0, 0.5);
    checkAt(a1);
    // The limits are wide because the share depends on the outline of the shape and on the brush,
    // not just on the half of the width that was stroked.
    EXPECT_GT(a1.percent, 0.2);
    EXPECT_LT(a1.percent, 0.98);
    EXPECT_GT(showing(13, a1), 0);
    EXPECT_LT(showing(13, a1), shapePixels(*a1.matchBmp));

    stroke(a1);
    checkAt(a1);
    auto mc1 = a1.mc.lock();
    // Anything above 0.98 finishes an area, and the record must then read exactly 1.0. With the
    // mask and the paint layer gone, spots the brush missed show too.
    EXPECT_EQ(1.0, a1.percent);
    EXPECT_FALSE(guides().getChildByName("p1")->visible());
    EXPECT_EQ(nullptr, mc1->getChildAt(0)->mask());
    EXPECT_EQ(1, mc1->numChildren()) << "the paint layer leaves the area";
    EXPECT_EQ(shapePixels(*a1.matchBmp), showing(13, a1)) << "the whole look shows";

    // The other cheek was dotted at the same points of its own space, all outside its shape.
    EXPECT_EQ(0.0, a2.percent);
    EXPECT_TRUE(guides().getChildByName("p2")->visible());
    // One area is still open, so the listener has to stay. It goes only once the second area is
    // finished too.
    EXPECT_TRUE(listening());

    stroke(a2);
    checkAt(a2);
    EXPECT_EQ(1.0, a2.percent);
    EXPECT_FALSE(guides().getChildByName("p2")->visible());
    EXPECT_FALSE(listening()) << "painting of the category ends";
}

TEST_F(FaceCare, CoverageIsMeasuredOnlyOnAMoveAHundredMillisecondsAfterTheLastCheck) {
    press(11, 4);
    const MaskRecord& a1 = paint->arrMask[0];
    stroke(a1);
    // The whole area is already covered here, so a percent of 0 proves that the check was held
    // back, not that paint was missing.
    EXPECT_EQ(0.0, a1.percent) << "no time has passed since the set-up";
    // One millisecond short of the interval; the single millisecond added below completes it.
    rt::Runtime::get().advanceMs(FacePaint::CHECK_INTERVAL_MS - 1);
    stroke(a1);
    EXPECT_EQ(0.0, a1.percent);
    rt::Runtime::get().advanceMs(1);
    EXPECT_EQ(0.0, a1.percent) << "the clock alone checks nothing";
    // One move per row down the middle is enough to set off the check. The 1.0 comes from the
    // paint laid down by the earlier strokes.
    stroke(a1, 0.5, 0.5);
    EXPECT_EQ(1.0, a1.percent);
}

TEST_F(FaceCare, AMoveOutsideThePaintAreaDrawsNothingAndChecksNothing) {
    press(15, 1);
    int setUp = paint->lastCheck;
    // Well past the check interval, so the throttle cannot be the reason that lastCheck stays the
    // same. Both points lie outside the doll's paint area.
    rt::Runtime::get().advanceMs(500);
    rt::stage().pointerMove(1200, 60);
    rt::stage().pointerMove(40, 740);
    EXPECT_EQ(setUp, paint->lastCheck);
    EXPECT_EQ(0, painted(paint->arrMask[0]));
    EXPECT_EQ(0, painted(paint->arrMask[1]));
}

TEST_F(FaceCare, ASecondPressSnapshotsTheWholeLookAfterTheOldPaintIsGone) {
    press(11, 2);
    stroke(paint->arrMask[0], 0, 0.45);
    checkAt(paint->arrMask[0]);
    // A copy, because the second press replaces the records.
    MaskRecord first = paint->arrMask[0];
    long long whole = shapePixels(*first.matchBmp);
    ASSERT_GT(first.percent, 0.2);
    ASSERT_LT(first.percent, 0.98);
    // The record holds the area only weakly. Keeping a strong pointer here ensures that the
    // comparison after the second press is with the same clip, not a new one at the same address.
    auto mc = first.mc.lock();

    press(11, 2);
    const MaskRecord& again = paint->arrMask[0];
    EXPECT_EQ(mc, again.mc.lock()) << "the same item stays on, with the same area clips";
    EXPECT_EQ(first.r.x, again.r.x);
    EXPECT_EQ(first.r.width, again.r.width);
    EXPECT_EQ(first.r.height, again.r.height);
    EXPECT_EQ(whole, shapePixels(*again.matchBmp)) << "the snapshot holds the whole shape, not the part painted";
    // A count of 3 would mean that the old paint layer was left in the area beside the new one.
    EXPECT_EQ(2, mc->numChildren()) << "look and one fresh paint layer";
    EXPECT_EQ(again.drawLayer, mc->getChildAt(0)->mask());
    EXPECT_EQ(0, painted(again));
    EXPECT_EQ(0, showing(11, again)) << "the look hides again";

    stroke(again, 0, 0.45);
    checkAt(again);
    EXPECT_NEAR(first.percent, again.percent, 0.05) << "the same strokes cover the same share";
}

TEST_F(FaceCare, AnotherPaintedCategoryKeepsThePaintOfTheFirst) {
    press(11, 1);
    // Copied so that the first category's draw layer can still be reached after the press on
    // category 15 replaces the records.
    MaskRecord eyes = paint->arrMask[0];
    stroke(eyes, 0, 0.5);
    checkAt(eyes);
    long long before = painted(eyes);
    ASSERT_GT(before, 0);
    press(15, 3);
    EXPECT_EQ(15, paint->arrMask[0].m);
    // These moves cross the area of category 11 while 15 is being painted. Its pixel count and its
    // mask must both stay as they were.
    stroke(eyes);
    EXPECT_EQ(before, painted(eyes)) << "strokes go to the category being painted only";
    EXPECT_EQ(eyes.drawLayer, eyes.mc.lock()->getChildAt(0)->mask());
}

// An area whose look has no pixel of alpha 16 or more.
TEST_F(FaceCare, AnAreaWithAnEmptyShapeIsNeverDone) {
    press(13, 1);
    auto area = rt::create<MovieClip>();
    auto faint = std::make_shared<rt::Shape>();
    // An opacity of 0.05 is about 13 out of 255, below the limit of 16, so the area draws
    // something yet has no pixel in its shape.
    faint->graphics().beginFill(0xFF0000, 0.05);
    faint->graphics().drawRect(60, -110, 30, 30);
    area->addChild(faint);
    layer(13).addChild(area);
    auto guide = rt::create<MovieClip>();
    // The press above started the listener. Swapping in this single record makes the following
    // strokes work on the faint area alone. The two local pointers keep area and guide alive for
    // the rest of the test.
    paint->arrMask = {paint->fun(area.get(), guide.get(), 13, 1)};
    stroke(paint->arrMask[0]);
    checkAt(paint->arrMask[0]);
    // With an empty shape no amount of paint finishes the area, so its guide stays and painting
    // goes on.
    EXPECT_EQ(0.0, paint->arrMask[0].percent);
    EXPECT_TRUE(guide->visible());
    EXPECT_TRUE(listening());
}

TEST_F(FaceCare, ASetUpWithoutTheItemsAreasListensToNothing) {
    // Nothing of category 11 is worn: its layer stands on the frame without areas.
    game::displayPerson(root->personArray, &doll());
    // Called directly, without press(), which would have put an item on first. With no areas found
    // there must be neither records nor a listener.
    paint->maskFun(11);
    EXPECT_TRUE(paint->arrMask.empty());
    EXPECT_FALSE(listening());
}

TEST_F(FaceCare, ANewGameStartsWithoutRecords) {
    press(11, 1);
    ASSERT_FALSE(paint->arrMask.empty());
    // Going to the title drops the records. Leaving for the dress-up screen only ends the
    // listening: the cases below still read the first record after that.
    root->gotoAndStop(game::RootScene::FRAME_TITLE);
    EXPECT_TRUE(paint->arrMask.empty());
    EXPECT_FALSE(listening());
}

// ---- The stroke listener's lifetime -------------------------------------------------------------

struct StopCase {
    const char* name;
    std::function<void(FaceCare&)> act;
    bool areasStay;  // the areas are still on the doll afterwards
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class PaintingStops : public FaceCare, public ::testing::WithParamInterface<StopCase> {};

// Paints part of an area, ends the painting in one of several ways, and then moves the pointer to
// show that nothing more is drawn or finished.
TEST_P(PaintingStops, RemovesTheStrokeListenerAndTouchesNothingAfterwards) {
    press(13, 5);
    MaskRecord a1 = paint->arrMask[0];
    stroke(a1, 0, 0.4);
    long long before = painted(a1);
    ASSERT_TRUE(listening());

    GetParam().act(*this);
    EXPECT_FALSE(listening());
    // The record's link to the area is weak, so it expires once the doll lets the area go. This
    // test must not hold a strong pointer to the area, or the result would be wrong.
    EXPECT_EQ(GetParam().areasStay, !a1.mc.expired());

    // Enough time for a check to be due, so a listener left behind would both draw and measure
    // during the sweep below.
    rt::Runtime::get().advanceMs(1000);
    rt::stage().pointerMove(300, 300);
    for (double x = 100; x < 900; x += 15) rt::stage().pointerMove(x, 380);
    EXPECT_EQ(before, painted(a1));
    EXPECT_LT(paint->arrMask[0].percent, 1.0);
}

// In the first two cases the areas stay on the doll, in the last two they are gone. Taking the
// item off does not touch the cursor, so there the listener goes with the next pointer move. That
// move is part of the action, which is why listening() is already false when the test asks.
INSTANTIATE_TEST_SUITE_P(
    Paint, PaintingStops,
    ::testing::Values(
        StopCase{"TheCursorRests", [](FaceCare& t) { t.cursor().gotoAndStop(2); }, true},
        StopCase{"TheScreenIsLeft", [](FaceCare& t) { t.root->gotoAndStop(game::RootScene::FRAME_DRESS_UP); }, true},
        StopCase{"TheMakeupIsReset",
                 [](FaceCare& t) {
                     game::resetGame(t.root->personArray, game::kPersonFlagFaceCare, &t.doll(), &t.cursor());
                 },
                 false},
        // The areas go while the cursor still follows: the next move must not reach them.
        StopCase{"TheItemIsTakenOff",
                 [](FaceCare& t) {
                     t.root->personArray[13] = 0;
                     game::displayPerson(t.root->personArray, &t.doll());
                     rt::stage().pointerMove(400, 420);
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaceCare, LeavingTheScreenWhileTheBrushFollowsShowsThePointer) {
    press(11, 1);
    // The system pointer is hidden while the brush follows. Leaving the screen without first
    // putting the brush to rest must still bring it back.
    EXPECT_TRUE(rt::Mouse::hidden());
    root->gotoAndStop(game::RootScene::FRAME_DRESS_UP);
    EXPECT_FALSE(rt::Mouse::hidden());
}

// ---- The makeup cursor --------------------------------------------------------------------------

TEST_F(FaceCare, TheCursorFollowsWithTheToolOfItsCategoryAndRestsInItsPlace) {
    MovieClip& sb = cursor();
    EXPECT_EQ(game::MakeupCursor::SYMBOL, sb.symbolName());
    EXPECT_EQ(2, sb.currentFrame()) << "face care starts with the cursor at rest";
    // The resting place is read before the first press, since following the pointer changes the
    // clip's position.
    double homeX = sb.x(), homeY = sb.y();

    for (int m : {11, 13, 15}) {
        // The pointer is moved before the press, so the position checks after it show that the
        // cursor jumps to the pointer at once, without waiting for another move.
        rt::stage().pointerMove(400, 300);
        press(m, 1);
        ASSERT_EQ(1, sb.currentFrame());
        EXPECT_EQ(FacePaint::toolLook(m), sb.child<MovieClip>("aa_mc")->currentFrame()) << m;
        // The brush lies right under the pointer, so it must not take mouse events meant for what
        // is beneath it.
        EXPECT_FALSE(sb.mouseEnabled);
        EXPECT_FALSE(sb.mouseChildren);
        EXPECT_TRUE(rt::Mouse::hidden());
        EXPECT_EQ(400, sb.x());
        EXPECT_EQ(300, sb.y());
        rt::stage().pointerMove(520, 610);
        EXPECT_EQ(520, sb.x());
        EXPECT_EQ(610, sb.y());

        // Back on its resting frame the clip returns to its first position, and the pointer move
        // that follows must not carry it along.
        sb.gotoAndStop(2);
        rt::stage().pointerMove(100, 100);
        EXPECT_EQ(homeX, sb.x());
        EXPECT_EQ(homeY, sb.y());
    }
}

TEST_F(FaceCare, TheBrushKeepsFollowingWhileSomethingElseIsDragged) {
    press(15, 2);
    auto copy = rt::create<MovieClip>();
    root->addChild(copy);
    // The other clip now holds the drag. The brush must still follow, so its movement may not
    // depend on being the clip that is dragged.
    copy->startDrag();
    rt::stage().pointerMove(333, 444);
    EXPECT_EQ(333, cursor().x());
    EXPECT_EQ(444, cursor().y());
    copy->stopDrag();
}

}  // namespace
}  // namespace painttest
