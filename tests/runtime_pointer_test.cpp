// Pointer input on the stage: targets, bubbling, over/out, click, the drag slot and cursors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/TextField.h"

namespace {

// Each test starts with an empty stage. Tests fetch rt::stage() after the reset, and those that
// reset again inside a loop fetch it again as well.
class Pointer : public ::testing::Test {
protected:
    void SetUp() override { rt::Runtime::get().reset(); }
    void TearDown() override { rt::Runtime::get().reset(); }
};

// The paint starts at the local origin, so the position is the top left corner and the painted
// area equals the given size. Hits depend on paint, so the fill is needed for the object to be
// found.
std::shared_ptr<rt::Sprite> button(const std::string& name, double x, double y, double w, double h) {
    auto s = std::make_shared<rt::Sprite>();
    s->name = name;
    s->graphics().beginFill(0x3366FF);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    s->setPosition(x, y);
    return s;
}

// Null is turned into a name, so a missing target shows up as a failed comparison and not as a
// crash.
std::string nameOf(rt::DisplayObject* d) { return d ? d->name : "(none)"; }

// Records every pointer event reaching the listened objects as "object:type(target)".
struct Journal {
    std::vector<std::string> lines;
    // The listener's name is copied now while the target's is read at delivery, so objects need
    // their names before they are listened to. The callbacks keep a pointer to this journal, which
    // must stay alive as long as events can arrive.
    void listen(rt::DisplayObject& d) {
        for (const char* type : {rt::MouseEvent::MOUSE_DOWN, rt::MouseEvent::MOUSE_UP, rt::MouseEvent::CLICK,
                                 rt::MouseEvent::MOUSE_OVER, rt::MouseEvent::MOUSE_OUT}) {
            std::string t = type;
            std::string who = d.name;
            d.addEventListener(type, rt::ListenerKey::unique(), [this, t, who](rt::Event& e) {
                lines.push_back(who + ":" + t + "(" + static_cast<rt::DisplayObject*>(e.target)->name + ")");
            });
        }
    }
};

TEST_F(Pointer, TheTopmostVisiblePointerEnabledObjectIsTheTarget) {
    auto& st = rt::stage();
    auto below = button("below", 0, 0, 200, 200);
    auto above = button("above", 100, 100, 200, 200);
    st.addChild(below);
    st.addChild(above);
    auto label = std::make_shared<rt::TextField>();
    label->name = "label";
    label->setBoxSize(50, 20);
    // Inside `above` at (100, 100) the label covers 110 to 160 across and 110 to 130 down on the
    // stage, so (115, 115) lies on it.
    label->setPosition(10, 10);
    above->addChild(label);
    struct Case {
        const char* what;
        double x, y;
        std::function<void()> change;
        std::string want;
    };
    // The rows run in order on the same objects and their changes add up: the label still ignores
    // the pointer in later rows, and `above` stays hidden until a row shows it again.
    const std::vector<Case> cases = {
        {"only below", 50, 50, [] {}, "below"},
        {"overlap: the upper one", 150, 150, [] {}, "above"},
        {"nothing: the stage", 600, 600, [] {}, "stage"},
        {"a text field is a target", 115, 115, [] {}, "label"},
        {"a text field that ignores the pointer passes it on", 115, 115, [&] { label->mouseEnabled = false; }, "above"},
        {"hidden objects are skipped", 150, 150, [&] { above->setVisible(false); }, "below"},
        {"mouseEnabled false passes to the ancestor", 140, 140,
         [&] {
             above->setVisible(true);
             // Covers 100 to 150 in both directions on the stage, so (140, 140) is on it but below
             // the label.
             auto inner = button("inner", 0, 0, 50, 50);
             inner->mouseEnabled = false;
             above->addChild(inner);
         },
         "above"},
        {"mouseChildren false makes the container the target", 115, 115, [&] { above->mouseChildren = false; }, "above"},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(c.want, nameOf(st.pointerTargetAt(c.x, c.y))) << c.what;
    }
}

TEST_F(Pointer, ShapesHitOnTheirPaintNotTheirBox) {
    auto& st = rt::stage();
    auto round = std::make_shared<rt::Sprite>();
    round->name = "round";
    round->graphics().beginFill(0xFF00FF);
    // The box spans 50 to 150. The point (145, 145) is 45 right of and 45 below the centre, about
    // 63.6 away and so beyond the radius of 50.
    round->graphics().drawCircle(100, 100, 50);
    st.addChild(round);
    EXPECT_EQ("round", nameOf(st.pointerTargetAt(100, 100)));
    EXPECT_EQ("stage", nameOf(st.pointerTargetAt(145, 145)));  // inside the box, outside the circle
}

TEST_F(Pointer, MaskedContentIsHitOnlyInsideTheMask) {
    auto& st = rt::stage();
    auto b = button("b", 0, 0, 200, 200);
    auto m = std::make_shared<rt::Shape>();
    m->graphics().beginFill(0);
    m->graphics().drawRect(0, 0, 50, 50);
    st.addChild(b);
    st.addChild(m);
    // The mask was added after b and lies above it, yet the target at (25, 25) is b and not the
    // mask.
    b->setMask(m);
    EXPECT_EQ("b", nameOf(st.pointerTargetAt(25, 25)));
    EXPECT_EQ("stage", nameOf(st.pointerTargetAt(100, 100)));
}

TEST_F(Pointer, PressAndReleaseBubbleWithStageAndLocalCoordinates) {
    auto& st = rt::stage();
    auto panel = button("panel", 100, 100, 300, 300);
    auto knob = button("knob", 50, 50, 40, 40);
    panel->addChild(knob);
    st.addChild(panel);
    std::vector<std::string> seen;
    // The local coordinates belong to the target, not to the object listening. The knob's origin
    // is at 100 + 50 = 150 on the stage in both directions, so a press at (160, 170) is (10, 20);
    // measured from the panel it would be (60, 70).
    panel->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(), [&](rt::Event& ev) {
        auto& e = static_cast<rt::MouseEvent&>(ev);
        seen.push_back(nameOf(static_cast<rt::DisplayObject*>(e.target)) + " via " + nameOf(static_cast<rt::DisplayObject*>(e.currentTarget)) +
                       " at " + std::to_string(int(e.stageX)) + "," + std::to_string(int(e.stageY)) + " local " +
                       std::to_string(int(e.localX)) + "," + std::to_string(int(e.localY)) + (e.buttonDown ? " down" : ""));
        // The stage is next on the way up, so its listener must stay silent.
        e.stopPropagation();
    });
    bool stageSaw = false;
    st.addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(), [&](rt::Event&) { stageSaw = true; });
    st.pointerDown(160, 170);
    EXPECT_EQ(std::vector<std::string>{"knob via panel at 160,170 local 10,20 down"}, seen);
    EXPECT_FALSE(stageSaw);
    // The press alone updates the stored pointer position; no move came before it.
    EXPECT_EQ(160, st.mouseX());
    EXPECT_EQ(170, st.mouseY());
}

TEST_F(Pointer, ClickOnlyWhenPressAndReleaseHitTheSameTarget) {
    auto& st = rt::stage();
    auto a = button("a", 0, 0, 100, 100);
    auto b = button("b", 200, 0, 100, 100);
    st.addChild(a);
    st.addChild(b);
    Journal j;
    j.listen(*a);
    j.listen(*b);
    // A press also brings the hover state up to date first, so mouseOver arrives before mouseDown
    // although there was no move.
    st.pointerDown(50, 50);
    st.pointerUp(50, 50);
    EXPECT_EQ((std::vector<std::string>{"a:mouseOver(a)", "a:mouseDown(a)", "a:mouseUp(a)", "a:click(a)"}), j.lines);
    j.lines.clear();
    // The pointer still rests on a, so this press brings no second mouseOver.
    st.pointerDown(50, 50);
    st.pointerMove(250, 50);
    // The release goes to whatever is under the pointer now. It is b while the press was on a, so
    // neither gets a click.
    st.pointerUp(250, 50);
    EXPECT_EQ((std::vector<std::string>{"a:mouseDown(a)", "a:mouseOut(a)", "b:mouseOver(b)", "b:mouseUp(b)"}), j.lines);
}

TEST_F(Pointer, OverAndOutFollowThePointer) {
    auto& st = rt::stage();
    auto outer = button("outer", 0, 0, 300, 300);
    auto inner = button("inner", 100, 100, 50, 50);
    outer->addChild(inner);
    st.addChild(outer);
    Journal j;
    j.listen(*outer);
    st.pointerMove(10, 10);
    st.pointerMove(20, 20);  // no change
    // Entering the child counts as leaving the parent: mouseOut for outer comes first, then
    // mouseOver for inner.
    st.pointerMove(120, 120);
    st.pointerMove(500, 500);
    // Over and out bubble: the outer object hears its child's too.
    EXPECT_EQ((std::vector<std::string>{"outer:mouseOver(outer)", "outer:mouseOut(outer)", "outer:mouseOver(inner)",
                                        "outer:mouseOut(inner)"}),
              j.lines);
}

TEST_F(Pointer, TheDragSlotMovesOneSpriteWithThePointer) {
    auto& st = rt::stage();
    auto holder = std::make_shared<rt::Sprite>();
    holder->setPosition(100, 0);
    holder->setScale(2);
    auto piece = button("piece", 10, 10, 20, 20);
    holder->addChild(piece);
    st.addChild(holder);
    st.pointerMove(150, 50);  // local (25, 25): 15 right of and below the piece's origin
    piece->startDrag(false);
    EXPECT_EQ(piece.get(), st.dragged());
    st.pointerMove(170, 90);  // local (35, 45)
    // The offset at the start of the drag is kept: 35 - 15 = 20 and 45 - 15 = 30. It is measured
    // in the holder's space, where a scale of 2 halves distances on the stage.
    EXPECT_NEAR(20, piece->x(), 1e-9);
    EXPECT_NEAR(30, piece->y(), 1e-9);
    // Lock-centre puts the registration point under the pointer at once.
    auto other = button("other", 0, 0, 10, 10);
    st.addChild(other);
    other->startDrag(true);
    EXPECT_EQ(other.get(), st.dragged());  // one slot: the new drag replaces the old
    // Its parent is the stage itself, so stage coordinates apply unchanged and no move is needed
    // for the jump.
    EXPECT_NEAR(170, other->x(), 1e-9);
    EXPECT_NEAR(90, other->y(), 1e-9);
    st.pointerMove(10, 20);
    EXPECT_NEAR(10, other->x(), 1e-9);
    EXPECT_NEAR(30, piece->y(), 1e-9);  // no longer dragged
    piece->stopDrag();                  // not the dragged one: nothing changes
    EXPECT_EQ(other.get(), st.dragged());
    other->stopDrag();
    EXPECT_EQ(nullptr, st.dragged());
    st.pointerMove(400, 400);
    EXPECT_NEAR(10, other->x(), 1e-9);
    // Bounds limit the position.
    other->startDrag(true, rt::Rect{0, 0, 100, 50});
    st.pointerMove(300, 300);
    // Each axis is limited on its own: 300 is cut to 100 across and to 50 down.
    EXPECT_NEAR(100, other->x(), 1e-9);
    EXPECT_NEAR(50, other->y(), 1e-9);
}

TEST_F(Pointer, CursorHandOverButtonModeAndHiddenPointer) {
    auto& st = rt::stage();
    auto b = button("b", 0, 0, 100, 100);
    auto child = button("child", 10, 10, 20, 20);
    b->addChild(child);
    st.addChild(b);
    st.pointerMove(50, 50);
    EXPECT_EQ(rt::Cursor::Arrow, st.cursor());
    b->buttonMode = true;
    // The pointer has not moved since the last check: cursor() takes the flags as they are when it
    // is asked.
    EXPECT_EQ(rt::Cursor::Hand, st.cursor());
    st.pointerMove(15, 15);  // over a child of the button
    // The child has no button mode of its own; that of its ancestor is enough.
    EXPECT_EQ(rt::Cursor::Hand, st.cursor());
    b->useHandCursor = false;
    EXPECT_EQ(rt::Cursor::Arrow, st.cursor());
    b->useHandCursor = true;
    st.pointerMove(500, 500);
    EXPECT_EQ(rt::Cursor::Arrow, st.cursor());
    rt::Mouse::hide();
    EXPECT_TRUE(st.pointerHidden());
    EXPECT_EQ(rt::Cursor::Hidden, st.cursor());
    rt::Mouse::show();
    EXPECT_EQ(rt::Cursor::Arrow, st.cursor());
    // A forced cursor wins over button mode; "auto" goes back to it.
    st.pointerMove(50, 50);
    rt::Mouse::setCursor(rt::Cursor::Arrow);
    EXPECT_EQ(rt::Cursor::Arrow, st.cursor());
    // An empty optional releases the forced cursor. The pointer still rests on b, so the hand
    // returns.
    rt::Mouse::setCursor(std::nullopt);
    EXPECT_EQ(rt::Cursor::Hand, st.cursor());
}

TEST_F(Pointer, AnObjectRemovedOnPressGetsNoClick) {
    auto& st = rt::stage();
    auto b = button("b", 0, 0, 100, 100);
    st.addChild(b);
    int clicks = 0;
    // The local shared pointer keeps b alive after the removal, so the missing click comes from
    // its having left the stage and not from its destruction.
    b->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(), [&](rt::Event&) { st.removeChild(b.get()); });
    b->addEventListener(rt::MouseEvent::CLICK, rt::ListenerKey::unique(), [&](rt::Event&) { ++clicks; });
    st.pointerDown(50, 50);
    st.pointerUp(50, 50);
    EXPECT_EQ(0, clicks);
}

TEST_F(Pointer, ACollapsedObjectIsNeverHit) {
    // A 100 x 100 sprite at (1000, 600) over a background filling the stage, collapsed in
    // different ways; taps far from it, on its origin and inside the box a rotated line spans.
    struct Case {
        const char* what;
        double scaleX, scaleY, rotation;
        bool collapseParent;
    };
    const std::vector<Case> cases = {
        {"scaleX 0", 0, 1, 0, false},
        {"scaleY 0", 1, 0, 0, false},
        {"both 0", 0, 0, 0, false},
        {"scaleX 0, turned 45 degrees", 0, 1, 45, false},
        {"a parent at scale 0", 1, 1, 0, true},
    };
    // Turned by 45 degrees with scaleX 0, the sprite is a line from (1000, 600) to about (929,
    // 671). The point (980, 640) is inside the box around that line but not on it. (1050, 650)
    // would be a hit at full size.
    const std::vector<rt::Point> taps = {{100, 100}, {640, 20}, {1000, 600}, {1050, 650}, {980, 640}};
    for (const auto& c : cases) {
        // Starts each row with a new stage, so no background or sprite of the row before can be
        // hit.
        rt::Runtime::get().reset();
        auto& st = rt::stage();
        auto background = button("background", 0, 0, 1280, 768);
        st.addChild(background);
        auto holder = std::make_shared<rt::Sprite>();
        holder->name = "holder";
        st.addChild(holder);
        auto sprite = button("sprite", 1000, 600, 100, 100);
        holder->addChild(sprite);
        sprite->setScaleX(c.scaleX);
        sprite->setScaleY(c.scaleY);
        sprite->setRotation(c.rotation);
        if (c.collapseParent) {
            // Moves the holder to where the sprite's origin was and the sprite to the holder's
            // origin, so the same taps still test the same spot.
            holder->setPosition(1000, 600);
            holder->setScale(0);
            sprite->setPosition(0, 0);
        }
        Journal j;
        j.listen(*sprite);
        for (rt::Point tap : taps) {
            std::string at = std::string(c.what) + " at (" + std::to_string(int(tap.x)) + ", " + std::to_string(int(tap.y)) + ")";
            EXPECT_EQ("background", nameOf(st.pointerTargetAt(tap.x, tap.y))) << at;
            EXPECT_FALSE(sprite->hitTestPoint(tap.x, tap.y, false)) << at;
            EXPECT_FALSE(sprite->hitTestPoint(tap.x, tap.y, true)) << at;
            EXPECT_FALSE(holder->hitTestPoint(tap.x, tap.y, true)) << at;
            // A scale of 0 cannot be inverted, so there is no local point to return, not even for
            // a tap right on the origin.
            EXPECT_FALSE(sprite->globalToLocal(tap).has_value()) << at;
            // A full press and release per tap; the journal hears only the sprite and must still
            // be empty after all of them.
            st.pointerDown(tap.x, tap.y);
            st.pointerUp(tap.x, tap.y);
        }
        EXPECT_FALSE(sprite->hitTestObject(*background)) << c.what;
        // The first stray event goes into the message. The check before front() is needed because
        // calling it on an empty vector is undefined.
        EXPECT_TRUE(j.lines.empty()) << c.what << ": " << (j.lines.empty() ? "" : j.lines.front());
        // Dragged inside a collapsed parent, the sprite keeps its place.
        if (c.collapseParent) {
            // Locking the centre would place the sprite at the pointer in its parent's space. That
            // space has no inverse here, so neither the start nor the move may change the
            // position.
            sprite->startDrag(true);
            st.pointerMove(300, 200);
            EXPECT_EQ(0, sprite->x()) << c.what;
            EXPECT_EQ(0, sprite->y()) << c.what;
            sprite->stopDrag();
        }
    }
}

TEST_F(Pointer, AnOverHandlerThatRemovesItsTargetSendsNothingIntoTheRemovedBranch) {
    struct Case {
        const char* what;
        bool removeTarget;  // the target leaves its parent as well as the parent the stage
        bool release;       // and nothing keeps them alive any more
    };
    const std::vector<Case> cases = {
        {"the parent removed", false, false},
        {"the target and its parent removed", true, false},
        {"the target and its parent removed and released", true, true},
    };
    for (const auto& c : cases) {
        rt::Runtime::get().reset();
        auto& st = rt::stage();
        auto outer = button("outer", 0, 0, 300, 300);
        auto inner = button("inner", 100, 100, 50, 50);
        outer->addChild(inner);
        st.addChild(outer);
        // These watch the objects without owning them, so the test can tell later whether they
        // were really freed.
        std::weak_ptr<rt::Sprite> outerSeen = outer, innerSeen = inner;
        std::vector<std::string> heard;
        // None of these events may arrive once the branch is off the stage. The mouseOver that
        // does the removing has its own listener below and is not in this list.
        for (auto* d : {outer.get(), inner.get()})
            for (const char* type : {rt::MouseEvent::ROLL_OVER, rt::MouseEvent::ROLL_OUT, rt::MouseEvent::MOUSE_OUT}) {
                std::string line = d->name + ":" + type;
                d->addEventListener(type, rt::ListenerKey::unique(), [&heard, line](rt::Event&) { heard.push_back(line); });
            }
        // Captures `inner` and `outer` by reference. A copied shared pointer inside inner's own
        // listener would keep the objects alive, and the expiry checks could not pass.
        inner->addEventListener(rt::MouseEvent::MOUSE_OVER, rt::ListenerKey::unique(), [&](rt::Event&) {
            heard.push_back("inner:mouseOver");
            if (c.removeTarget) outer->removeChild(inner.get());
            st.removeChild(outer.get());
            if (c.release) {
                // Gives up the test's last references while inner's own listener is running, so
                // the dispatch has to keep the objects alive until the handler returns, and no
                // longer than that.
                inner.reset();
                outer.reset();
            }
        });
        st.pointerMove(120, 120);
        // A single line means that the roll-over due for inner and outer was dropped after the
        // handler had run.
        EXPECT_EQ(std::vector<std::string>{"inner:mouseOver"}, heard) << c.what;
        if (c.release) {
            EXPECT_TRUE(innerSeen.expired()) << c.what;
            EXPECT_TRUE(outerSeen.expired()) << c.what;
        }
        // The pointer goes on over what is left.
        st.pointerMove(130, 130);
        st.pointerDown(130, 130);
        st.pointerUp(130, 130);
        // Where the objects were not released they still exist, but being off the stage they are
        // no longer found.
        EXPECT_EQ(&st, st.pointerTargetAt(130, 130)) << c.what;
    }
}

}  // namespace
