// The display list: transforms, matrices, coordinates, bounds, size setters, hit tests,
// containers and the stage notifications.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Display.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"

namespace {

// The tests share one runtime and one stage, reached through rt::Runtime::get() and rt::stage().
// Resetting on both sides of each test keeps children left on the stage, or a screen size set by a
// test (2560 x 384 below), from leaking into the next one.
class DisplayList : public ::testing::Test {
protected:
    void SetUp() override { rt::Runtime::get().reset(); }
    void TearDown() override { rt::Runtime::get().reset(); }
};

// A negative line width means no lineStyle call at all; 0 would still set one. The style goes
// before drawRect because it applies to what is drawn after it. The shape is returned in a shared
// pointer so that a container can take it in.
std::shared_ptr<rt::Shape> box(double x, double y, double w, double h, double line = -1) {
    auto s = std::make_shared<rt::Shape>();
    if (line >= 0) s->graphics().lineStyle(line, 0x000000);
    s->graphics().beginFill(0xFF0000);
    s->graphics().drawRect(x, y, w, h);
    s->graphics().endFill();
    return s;
}

// The text in what goes into the failure message, because the line gtest reports is the one in
// here and not the caller's. The tolerance absorbs rounding: the cosine of 90 degrees, for one,
// does not come out as exactly 0.
void expectPoint(rt::Point want, rt::Point got, const std::string& what) {
    EXPECT_NEAR(want.x, got.x, 1e-9) << what;
    EXPECT_NEAR(want.y, got.y, 1e-9) << what;
}

// The default tolerance is looser than the one for points, and a caller can widen it further, as
// the circle test does with 1e-3.
void expectRect(rt::Rect want, rt::Rect got, const std::string& what, double tol = 1e-6) {
    EXPECT_NEAR(want.x, got.x, tol) << what;
    EXPECT_NEAR(want.y, got.y, tol) << what;
    EXPECT_NEAR(want.width, got.width, tol) << what;
    EXPECT_NEAR(want.height, got.height, tol) << what;
}

TEST_F(DisplayList, LocalToGlobalAppliesScaleThenRotationThenTranslationUpTheTree) {
    // Each row reads position, scale and rotation in degrees, first for the parent and then for
    // the child, followed by a point in the child's space and the same point in global space.
    struct Case {
        const char* what;
        double px, py, psx, psy, prot;  // parent
        double cx, cy, csx, csy, crot;  // child
        rt::Point local, global;
    };
    // Two rows traced: for "scale before rotation", {10, 0} is scaled to {20, 0}, turned to {0,
    // 20} and moved by 5 to {5, 20}; turning first would give {5, 10}. For "parent scale", the
    // child's offset makes {1, 1} into {11, 11}, which the parent scales by 2 and 3 to {22, 33}.
    const std::vector<Case> cases = {
        {"identity", 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, {3, 4}, {3, 4}},
        {"translations add", 100, 50, 1, 1, 0, 10, 20, 1, 1, 0, {1, 1}, {111, 71}},
        {"parent scale scales the child's offset", 0, 0, 2, 3, 0, 10, 10, 1, 1, 0, {1, 1}, {22, 33}},
        {"rotation 90 turns x into y (y down)", 0, 0, 1, 1, 0, 0, 0, 1, 1, 90, {10, 0}, {0, 10}},
        {"scale before rotation", 0, 0, 1, 1, 0, 5, 0, 2, 1, 90, {10, 0}, {5, 20}},
        {"rotated parent moves the child", 0, 0, 1, 1, 180, 10, 0, 1, 1, 0, {1, 0}, {-11, 0}},
        {"negative scale mirrors", 50, 0, -1, 1, 0, 0, 0, 1, 1, 0, {10, 5}, {40, 5}},
    };
    for (const auto& c : cases) {
        auto parent = std::make_shared<rt::Sprite>();
        auto child = std::make_shared<rt::Sprite>();
        parent->setPosition(c.px, c.py);
        parent->setScaleX(c.psx);
        parent->setScaleY(c.psy);
        parent->setRotation(c.prot);
        child->setPosition(c.cx, c.cy);
        child->setScaleX(c.csx);
        child->setScaleY(c.csy);
        child->setRotation(c.crot);
        parent->addChild(child);
        rt::stage().addChild(parent);
        expectPoint(c.global, child->localToGlobal(c.local), c.what);
        // The result can be empty, so it is tested before it is dereferenced. ASSERT_TRUE leaves
        // the test at once, where EXPECT_TRUE would carry on into the dereference.
        ASSERT_TRUE(child->globalToLocal(c.global)) << c.what;
        expectPoint(c.local, *child->globalToLocal(c.global), std::string(c.what) + " (back)");
        // Each row starts with an empty stage and a fresh pair of sprites, so no transform carries
        // over.
        rt::stage().removeChildren();
    }
}

TEST_F(DisplayList, RotationIsKeptBetweenMinus180And180) {
    // Whole turns are taken off or added until the angle fits: 270 - 360 = -90, -190 + 360 = 170,
    // 720 - 2 * 360 = 0. The upper end 180 stays 180 and does not flip to -180.
    const std::vector<std::pair<double, double>> cases = {{90, 90}, {270, -90}, {-270, 90}, {720, 0}, {180, 180}, {-190, 170}};
    rt::Sprite s;
    for (auto [set, want] : cases) {
        s.setRotation(set);
        EXPECT_NEAR(want, s.rotation(), 1e-9) << set;
    }
}

TEST_F(DisplayList, ConcatenatedMatrixIncludesTheStageExactFitScale) {
    // The design size is 1280 x 768, which stageWidth and stageHeight go on reporting whatever the
    // screen is. The scale follows from the two sizes: 2560 / 1280 = 2 and 384 / 768 = 0.5.
    rt::Runtime::get().reset(2560, 384);  // twice as wide, half as high as the design
    auto s = std::make_shared<rt::Sprite>();
    s->setPosition(100, 100);
    s->setScale(2);
    rt::stage().addChild(s);
    EXPECT_EQ(1280, rt::stage().stageWidth());
    EXPECT_EQ(768, rt::stage().stageHeight());
    EXPECT_EQ(2560, rt::stage().fullScreenWidth());
    EXPECT_EQ(384, rt::stage().fullScreenHeight());
    // Design space: no stage scale.
    expectPoint({110, 110}, s->globalMatrix().apply(5, 5), "global");
    // The point 5 is scaled by 2 and moved by 100, giving 110 on both axes. The concatenated
    // matrix then multiplies that by the stage scale: 110 * 2 = 220 and 110 * 0.5 = 55.
    expectPoint({110, 110}, s->localToGlobal({5, 5}), "localToGlobal");
    // Screen pixels: the exact-fit scale 2 x 0.5 comes last.
    expectPoint({220, 55}, s->concatenatedMatrix().apply(5, 5), "concatenated");
    // Off the stage there is no stage scale.
    rt::Sprite off;
    // Only the offset counts here: 1 + 7 = 8 and 1 + 0 = 1. With the stage scale the result would
    // be {16, 0.5}.
    off.setX(7);
    expectPoint({8, 1}, off.concatenatedMatrix().apply(1, 1), "off stage");
}

TEST_F(DisplayList, SettingTheLocalMatrixDecomposesIt) {
    rt::Sprite s;
    // The arguments are x, y, scaleX, scaleY and the rotation in degrees. The five values all
    // differ, so a mix-up of two of them in composing or decomposing shows.
    s.setLocalMatrix(rt::Matrix::compose(10, 20, 2, 3, 30));
    EXPECT_NEAR(10, s.x(), 1e-9);
    EXPECT_NEAR(20, s.y(), 1e-9);
    EXPECT_NEAR(2, s.scaleX(), 1e-9);
    EXPECT_NEAR(3, s.scaleY(), 1e-9);
    EXPECT_NEAR(30, s.rotation(), 1e-9);
}

TEST_F(DisplayList, BoundsWithAndWithoutStrokes) {
    // A stroke is centred on the outline, so a width of 10 adds 5 on each side: 100 x 50 becomes
    // 110 x 60 and the corner moves to -5, -5.
    auto s = box(0, 0, 100, 50, 10);
    expectRect({0, 0, 100, 50}, s->getRect(s.get()), "rect without strokes");
    expectRect({-5, -5, 110, 60}, s->getBounds(s.get()), "bounds with strokes");
    // In the parent's space the transform applies.
    auto parent = std::make_shared<rt::Sprite>();
    parent->addChild(s);
    s->setPosition(10, 20);
    s->setScaleX(2);
    expectRect({10, 20, 200, 50}, s->getRect(parent.get()), "scaled rect in parent");
    s->setScaleX(1);
    s->setRotation(90);
    // Turning by 90 degrees takes (x, y) to (-y, x), so the 100 x 50 content covers x from -50 to
    // 0 and y from 0 to 100. The position (10, 20) then moves the corner to (-40, 20).
    expectRect({-40, 20, 50, 100}, s->getRect(parent.get()), "rotated rect in parent");
    // A container's bounds hold its children's, in its own space.
    auto other = box(200, 200, 10, 10);
    parent->addChild(other);
    // The union runs from x = -40 to 210 and from y = 20 to 210, which makes 250 x 190. The second
    // box has its offset of 200 in its drawing and not in its position.
    expectRect({-40, 20, 250, 190}, parent->getRect(parent.get()), "container");
}

TEST_F(DisplayList, BoundsOfLinesCircleAndEmptyGraphics) {
    rt::Shape line;
    line.graphics().lineStyle(4, 0);
    line.graphics().moveTo(0, 0);
    line.graphics().lineTo(100, 0);
    rt::Rect withStroke = line.getBounds(&line);
    EXPECT_NEAR(0 - 2, withStroke.x, 1e-6);
    EXPECT_NEAR(104, withStroke.width, 1e-6);  // round caps reach half the width past each end
    EXPECT_NEAR(4, withStroke.height, 1e-6);
    // Without strokes only the path from 0 to 100 counts, so the caps are left out.
    EXPECT_NEAR(100, line.getRect(&line).width, 1e-6);

    rt::Shape circle;
    circle.graphics().beginFill(0);
    circle.graphics().drawCircle(50, 50, 25);
    expectRect({25, 25, 50, 50}, circle.getBounds(&circle), "circle", 1e-3);

    rt::Shape empty;
    EXPECT_TRUE(empty.getBounds(&empty).isEmpty());
    // Clearing takes the extent away with the drawing: a shape that measured 50 x 50 is as empty
    // as one never drawn on.
    circle.graphics().clear();
    EXPECT_TRUE(circle.getBounds(&circle).isEmpty());
}

TEST_F(DisplayList, BoundsInAnotherObjectsSpace) {
    auto a = std::make_shared<rt::Sprite>();
    auto b = std::make_shared<rt::Sprite>();
    auto s = box(0, 0, 10, 10);
    a->setPosition(100, 0);
    b->setPosition(0, 50);
    b->setScale(2);
    a->addChild(s);
    rt::stage().addChild(a);
    rt::stage().addChild(b);
    expectRect({100, 0, 10, 10}, s->getBounds(&rt::stage()), "in stage space");
    // Going from stage space into b's space undoes b's transform: subtract the position (0, 50),
    // then divide by the scale 2. So (100, 0) becomes (50, -25) and the size 10 becomes 5.
    expectRect({50, -25, 5, 5}, s->getBounds(b.get()), "in a scaled sibling's space");
}

TEST_F(DisplayList, WidthAndHeightAreInTheParentsSpaceAndSettingThemScales) {
    auto s = box(0, 0, 100, 40);
    EXPECT_NEAR(100, s->width(), 1e-9);
    // The setter finds the scale that gives the wanted size: 250 / 100 = 2.5 here, and 20 / 40 =
    // 0.5 for the height. Each setter changes its own axis only.
    s->setWidth(250);
    EXPECT_NEAR(2.5, s->scaleX(), 1e-9);
    EXPECT_NEAR(250, s->width(), 1e-9);
    s->setHeight(20);
    EXPECT_NEAR(0.5, s->scaleY(), 1e-9);
    EXPECT_NEAR(20, s->height(), 1e-9);
    // The size counts the object's own scale also when it has no parent.
    auto lone = box(0, 0, 10, 10);
    lone->setScale(3);
    EXPECT_NEAR(30, lone->width(), 1e-9);
    EXPECT_NEAR(30, lone->height(), 1e-9);
    // Strokes count.
    auto stroked = box(0, 0, 100, 40, 10);
    EXPECT_NEAR(110, stroked->width(), 1e-6);
    // The size being scaled includes the stroke, so the factor is 55 / 110 = 0.5 and not 55 / 100.
    stroked->setWidth(55);
    EXPECT_NEAR(0.5, stroked->scaleX(), 1e-9);
    // Rotated by 90 degrees, width is the height of the content.
    auto turned = box(0, 0, 100, 40);
    auto parent = std::make_shared<rt::Sprite>();
    parent->addChild(turned);
    turned->setRotation(90);
    EXPECT_NEAR(40, turned->width(), 1e-6);
    EXPECT_NEAR(100, turned->height(), 1e-6);
    // An empty object cannot be sized.
    rt::Sprite none;
    // With a content width of 0 no scale can give 50, so the call leaves the scale at 1 instead of
    // storing the result of a division by zero.
    none.setWidth(50);
    EXPECT_EQ(1, none.scaleX());
}

TEST_F(DisplayList, HitTestPointByBoxAndByShape) {
    auto holder = std::make_shared<rt::Sprite>();
    auto circle = std::make_shared<rt::Shape>();
    circle->graphics().beginFill(0x00FF00);
    circle->graphics().drawCircle(0, 0, 50);
    circle->graphics().endFill();
    holder->addChild(circle);
    // The circle stays at the holder's origin, so its centre is at (200, 100) on the stage. The
    // hit points below are given in global coordinates, and would miss if taken as the circle's
    // own.
    holder->setPosition(200, 100);
    rt::stage().addChild(holder);
    struct Case {
        double x, y;
        bool box, shape;
    };
    // The third row is the one that tells the two tests apart: (245, 145) is 45 off the centre on
    // both axes, inside the box of 50 each way, but about 63.6 away from the centre and so outside
    // the radius of 50.
    const std::vector<Case> cases = {
        {200, 100, true, true},   // centre
        {240, 100, true, true},   // inside, near the edge
        {245, 145, true, false},  // the bounding box's corner, outside the circle
        {260, 100, false, false}, // outside both
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.box, circle->hitTestPoint(c.x, c.y, false)) << c.x << "," << c.y;
        EXPECT_EQ(c.shape, circle->hitTestPoint(c.x, c.y, true)) << c.x << "," << c.y;
        // The holder draws nothing itself, so a hit on it can only come from its child.
        EXPECT_EQ(c.shape, holder->hitTestPoint(c.x, c.y, true)) << "container " << c.x << "," << c.y;
    }
    // Invisible children are not hit by the shape test.
    circle->setVisible(false);
    // The same point hit the holder in the first row above, so only the visibility can make the
    // difference.
    EXPECT_FALSE(holder->hitTestPoint(200, 100, true));
}

TEST_F(DisplayList, HitTestObjectComparesGlobalBoxes) {
    auto a = box(0, 0, 10, 10);
    auto b = box(0, 0, 10, 10);
    auto holder = std::make_shared<rt::Sprite>();
    holder->addChild(b);
    rt::stage().addChild(a);
    rt::stage().addChild(holder);
    // The boxes now span 0 to 10 and 5 to 15 in x and overlap. At 11 the second spans 11 to 21 and
    // misses.
    holder->setX(5);
    EXPECT_TRUE(a->hitTestObject(*b));
    holder->setX(11);
    EXPECT_FALSE(a->hitTestObject(*b));
    // The holder still sits at 11, and mirroring makes b's box run from 1 to 11, which overlaps a
    // again. This needs a box with its corners put back in order after a negative scale.
    holder->setScaleX(-1);  // mirrored back over a
    EXPECT_TRUE(a->hitTestObject(*b));
}

// Names come out by index from 0 up, so comparing the list checks the order as well as which
// children are there.
std::vector<std::string> names(const rt::DisplayObjectContainer& c) {
    std::vector<std::string> v;
    for (int i = 0; i < c.numChildren(); ++i) v.push_back(c.getChildAt(i)->name);
    return v;
}

std::shared_ptr<rt::Sprite> named(const std::string& n) {
    auto s = std::make_shared<rt::Sprite>();
    s->name = n;
    return s;
}

TEST_F(DisplayList, ContainersAddRemoveAndReorder) {
    auto owner = std::make_shared<rt::Sprite>();
    rt::Sprite& c = *owner;
    auto a = named("a"), b = named("b"), d = named("d"), e = named("e");
    c.addChild(a);
    c.addChild(b);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), names(c));
    c.addChildAt(d, 0);
    EXPECT_EQ((std::vector<std::string>{"d", "a", "b"}), names(c));
    // For adding, an index equal to the child count is valid and appends; looking up or removing
    // at that index throws, as the misuse test shows.
    c.addChildAt(e, 3);  // at the end
    EXPECT_EQ((std::vector<std::string>{"d", "a", "b", "e"}), names(c));
    EXPECT_EQ(4, c.numChildren());
    EXPECT_EQ(b.get(), c.getChildByName("b"));
    EXPECT_EQ(nullptr, c.getChildByName("zz"));
    EXPECT_EQ(a.get(), c.getChildAt(1));
    EXPECT_EQ(2, c.getChildIndex(b.get()));
    EXPECT_EQ(&c, a->parent());

    // The index is the place the child has after the move, so 3 is the last of four. Unlike when
    // adding, the child count itself is out of range here.
    c.setChildIndex(d.get(), 3);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "e", "d"}), names(c));
    c.addChild(a);  // re-adding moves to the top
    EXPECT_EQ((std::vector<std::string>{"b", "e", "d", "a"}), names(c));

    // Removing hands back the shared pointer, so the caller can keep the child alive after the
    // container has let go of it.
    EXPECT_EQ(e, c.removeChild(e.get()));
    EXPECT_EQ(nullptr, e->parent());
    EXPECT_EQ((std::vector<std::string>{"b", "d", "a"}), names(c));
    EXPECT_EQ(b, c.removeChildAt(0));
    EXPECT_EQ((std::vector<std::string>{"d", "a"}), names(c));
    c.removeChildren();
    EXPECT_EQ(0, c.numChildren());
    EXPECT_EQ(nullptr, a->parent());
    // A container must be shared-owned to hold children (they keep a weak link to it).
    rt::Sprite onTheStack;
    EXPECT_THROW(onTheStack.addChild(named("x")), std::logic_error);
}

TEST_F(DisplayList, ContainerMisuseThrowsAndChangesNothing) {
    auto c = named("c");
    auto a = named("a");
    auto other = named("other");
    c->addChild(a);
    // With one child, 0 and 1 are the valid places to add. Bad indices give out_of_range, while a
    // wrong object (a null, a stranger, the container itself or an ancestor) gives
    // invalid_argument.
    EXPECT_THROW(c->addChildAt(named("x"), 5), std::out_of_range);
    EXPECT_THROW(c->addChildAt(named("x"), -1), std::out_of_range);
    EXPECT_THROW(c->getChildAt(1), std::out_of_range);
    EXPECT_THROW(c->removeChildAt(3), std::out_of_range);
    EXPECT_THROW(c->removeChild(other.get()), std::invalid_argument);
    EXPECT_THROW(c->setChildIndex(a.get(), 1), std::out_of_range);
    EXPECT_THROW(c->setChildIndex(other.get(), 0), std::invalid_argument);
    EXPECT_THROW(c->addChild(nullptr), std::invalid_argument);
    EXPECT_THROW(c->addChild(c), std::invalid_argument);
    // Containers own their children, so letting this through would make c and a own each other:
    // neither would be freed, and a walk up the parents would not end.
    EXPECT_THROW(a->addChild(c), std::invalid_argument);  // its own ancestor
    // A child that belongs elsewhere stays there when adding it at a bad index fails.
    other->addChild(named("kept"));
    // After the temporary is gone, other is the only owner of this child, so an owning pointer is
    // taken to look at it after the failed call.
    auto kept = other->getChildAtShared(0);
    EXPECT_THROW(c->addChildAt(kept, 9), std::out_of_range);
    EXPECT_EQ(other.get(), kept->parent());
    EXPECT_EQ(1, c->numChildren());
}

TEST_F(DisplayList, AddingAChildThatHasAParentMovesIt) {
    auto p1 = named("p1"), p2 = named("p2"), k = named("k");
    p1->addChild(k);
    p2->addChild(k);
    EXPECT_EQ(0, p1->numChildren());
    EXPECT_EQ(p2.get(), k->parent());
    EXPECT_TRUE(p2->contains(k.get()));
    // A container counts as containing itself.
    EXPECT_TRUE(p2->contains(p2.get()));
    EXPECT_FALSE(p1->contains(k.get()));
}

// A container tells each child it takes in, with the child already let go by its old parent;
// moving a child within its parent takes nothing in.
TEST_F(DisplayList, AContainerTellsAChildItTakesIn) {
    // The hook runs before the new parent link is set, so a subclass that overrides it cannot use
    // parent() to find its new container.
    struct Probe : rt::Sprite {
        std::vector<const rt::DisplayObject*> parentsSeen;  // the parent at each call: none yet
        void onAddedToParent() override { parentsSeen.push_back(parent()); }
    };
    auto p1 = named("p1"), p2 = named("p2");
    auto k = std::make_shared<Probe>();
    p1->addChild(k);
    p1->addChild(named("other"));
    p1->addChildAt(k, 1);  // a move within p1
    p2->addChild(k);
    // Two entries stand for the two containers that took k in; the move within p1 would have made
    // a third. The null in the second entry shows that p1 had already let go.
    EXPECT_EQ(k->parentsSeen, (std::vector<const rt::DisplayObject*>{nullptr, nullptr}));
    EXPECT_EQ(p2.get(), k->parent());
}

TEST_F(DisplayList, ParentLinkIsWeak) {
    auto k = named("k");
    {
        auto p = named("p");
        // At the end of this block p loses its only owner and is destroyed, although k lives on.
        // If k held its parent strongly, the two would keep each other alive.
        p->addChild(k);
    }
    EXPECT_EQ(nullptr, k->parent());
}

TEST_F(DisplayList, RootAndStage) {
    auto scene = named("scene"), inner = named("inner"), leaf = named("leaf");
    scene->addChild(inner);
    inner->addChild(leaf);
    EXPECT_EQ(scene.get(), leaf->root());  // off the stage: the topmost ancestor
    EXPECT_EQ(nullptr, leaf->stage());
    rt::stage().addChild(scene);
    // On the stage the root is still the topmost object below the stage, not the stage itself, so
    // adding scene does not change the answer.
    EXPECT_EQ(scene.get(), leaf->root());
    EXPECT_EQ(&rt::stage(), leaf->stage());
    EXPECT_TRUE(leaf->onStage());
}

// Records the stage notifications an object receives.
struct Recorder {
    std::vector<std::string>* log;
    void listen(rt::DisplayObject& d) {
        std::string n = d.name;
        for (const char* type : {rt::Event::ADDED, rt::Event::REMOVED, rt::Event::ADDED_TO_STAGE, rt::Event::REMOVED_FROM_STAGE}) {
            std::string t = type;
            auto* l = log;
            rt::DisplayObject* self = &d;
            // The added event bubbles, so a parent also hears about its descendants; the check on
            // the target keeps those out of the log. A "?" at the end of an entry would mean that
            // the current target was some other object.
            d.addEventListener(type, rt::ListenerKey::unique(), [l, n, t, self](rt::Event& e) {
                if (e.target == self) l->push_back(n + ":" + t + (e.currentTarget == self ? "" : "?"));
            });
        }
    }
};

TEST_F(DisplayList, AddedAndRemovedFromStageReachTheWholeSubtree) {
    std::vector<std::string> log;
    Recorder rec{&log};
    auto scene = named("scene"), leaf = named("leaf");
    rec.listen(*scene);
    rec.listen(*leaf);
    scene->addChild(leaf);
    EXPECT_EQ(std::vector<std::string>{"leaf:added"}, log);  // not on the stage yet
    log.clear();
    rt::stage().addChild(scene);
    // The object being added hears first that it was added, then the stage news goes down the
    // tree, parent before child. The leaf gets no second "added" because its own parent has not
    // changed.
    EXPECT_EQ((std::vector<std::string>{"scene:added", "scene:addedToStage", "leaf:addedToStage"}), log);
    log.clear();
    // Removal is announced while the object is still on the stage.
    bool stillOnStage = false;
    leaf->addEventListener(rt::Event::REMOVED_FROM_STAGE, rt::ListenerKey::unique(),
                           [&](rt::Event&) { stillOnStage = leaf->stage() != nullptr; });
    rt::stage().removeChild(scene.get());
    EXPECT_EQ((std::vector<std::string>{"scene:removed", "scene:removedFromStage", "leaf:removedFromStage"}), log);
    EXPECT_TRUE(stillOnStage);
    log.clear();
    // Moving between two containers on the stage: removed, then added again.
    auto a = named("a"), b = named("b");
    rt::stage().addChild(a);
    rt::stage().addChild(b);
    a->addChild(leaf);
    // The leaf was still a child of scene, so moving it to a logs events of its own. They are
    // dropped here to leave only the move from a to b.
    log.clear();
    b->addChild(leaf);
    EXPECT_EQ((std::vector<std::string>{"leaf:removed", "leaf:removedFromStage", "leaf:added", "leaf:addedToStage"}), log);
}

TEST_F(DisplayList, AddedBubblesToTheParent) {
    auto parent = named("parent"), child = named("child");
    std::vector<std::string> seen;
    // While the event bubbles, the target stays the child that was added and the current target is
    // the object whose listener runs.
    parent->addEventListener(rt::Event::ADDED, rt::ListenerKey::unique(), [&](rt::Event& e) {
        seen.push_back(static_cast<rt::DisplayObject*>(e.target)->name + "@" + static_cast<rt::DisplayObject*>(e.currentTarget)->name);
    });
    parent->addChild(child);
    EXPECT_EQ(std::vector<std::string>{"child@parent"}, seen);
}

TEST_F(DisplayList, ColorTransformTint) {
    rt::ColorTransform none = rt::ColorTransform::tint(0xFF8000, 0);
    EXPECT_TRUE(none.isIdentity());
    // The multipliers become 1 - amount and the offsets the colour's channels times the amount. At
    // 1 the original colour is gone and 0xFF8000 gives 255, 128 and 0; alpha is left alone.
    rt::ColorTransform full = rt::ColorTransform::tint(0xFF8000, 1);
    EXPECT_EQ(0, full.redMultiplier);
    EXPECT_EQ(255, full.redOffset);
    EXPECT_EQ(128, full.greenOffset);
    EXPECT_EQ(0, full.blueOffset);
    EXPECT_EQ(1, full.alphaMultiplier);
    rt::ColorTransform half = rt::ColorTransform::tint(0x0000FF, 0.5);
    EXPECT_EQ(0.5, half.blueMultiplier);
    // 255 * 0.5 stays 127.5, because offsets are not rounded to whole numbers.
    EXPECT_EQ(127.5, half.blueOffset);
}

TEST_F(DisplayList, PropertiesByName) {
    auto s = box(0, 0, 10, 20);
    // Each value differs from the default of its property, so a setter that reports success
    // without storing anything fails the comparison after it.
    for (auto [prop, v] : std::vector<std::pair<const char*, double>>{
             {"x", 3}, {"y", 4}, {"scaleX", 2}, {"scaleY", 0.5}, {"rotation", 45}, {"alpha", 0.25}}) {
        EXPECT_TRUE(s->setProperty(prop, v)) << prop;
        EXPECT_NEAR(v, s->getProperty(prop).value(), 1e-9) << prop;
    }
    // The rotation of 45 from the loop has to go first: width is measured in the parent's space,
    // where a turned box is not simply 10 times the scale wide. Upright, 40 / 10 gives the scale
    // 4.
    s->setRotation(0);
    EXPECT_TRUE(s->setProperty("width", 40));
    EXPECT_NEAR(4, s->scaleX(), 1e-9);
    // Unknown names are reported through the return value, false or empty, and do not throw.
    EXPECT_FALSE(s->setProperty("colour", 1));
    EXPECT_FALSE(s->getProperty("colour").has_value());
}

}  // namespace
