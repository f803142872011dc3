// Timeline clips: frames, labels, spanning placements, synchronous go to and frame scripts.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"

namespace {

// The runtime is reached through one global accessor, so it is reset on both sides of each test;
// without that, clips one test leaves on the stage could be stepped by the next.
class Timeline : public ::testing::Test {
protected:
    void SetUp() override { rt::Runtime::get().reset(); }
    void TearDown() override { rt::Runtime::get().reset(); }
};

// Builds a placement whose factory hands out a new sprite on each call and notes the call in
// `made`, so the length of that list counts instances. The factory keeps the raw `made` pointer,
// so the list must outlive every use of the placement. It leaves the sprite unnamed: the name seen
// on the child comes from the placement.
rt::Placement sprite(const std::string& name, int from, int to, std::vector<std::string>* made = nullptr) {
    rt::Placement p;
    p.name = name;
    p.from = from;
    p.to = to;
    p.make = [name, made]() -> rt::DisplayObjectPtr {
        if (made) made->push_back(name);
        auto s = std::make_shared<rt::Sprite>();
        return s;
    };
    return p;
}

// A five-frame clip: "a" on 1-5, "b" on 2-3, "c" on 4-5 and again (a second span) on 1;
// labels "start" (1) and "end" (4); each frame's script is recorded in `log`.
struct Fixture {
    // The factories point at `made` and the scripts capture `this`, so a Fixture must not be
    // copied or moved, and it must outlive its clips. The tests declare it before the clip, which
    // is then destroyed first.
    std::vector<std::string> log, made;
    std::shared_ptr<rt::TimelineDef> def = std::make_shared<rt::TimelineDef>();
    Fixture() {
        def->frames(5).label("start", 1).label("end", 4);
        def->place(sprite("a", 1, 5, &made));
        def->place(sprite("b", 2, 3, &made));
        def->place(sprite("c", 4, 5, &made));
        // This is a separate placement from the "c" on 4-5, although both share a name. A clip
        // going from frame 1 to frame 5 therefore gets a different object under the same name.
        def->place(sprite("c", 1, 1, &made));
        for (int f = 1; f <= 5; ++f) def->script(f, [this, f](rt::MovieClip&) { log.push_back("f" + std::to_string(f)); });
    }
    // Each call makes another clip over the same definition, so several clips from one Fixture
    // would mix their entries in `log` and `made`.
    std::shared_ptr<rt::MovieClip> clip() { return rt::create<rt::MovieClip>(def); }
};

// Lists the names from the bottom of the stack to the top, so comparing the result checks stacking
// order as well as presence.
std::vector<std::string> childNames(const rt::DisplayObjectContainer& c) {
    std::vector<std::string> v;
    for (auto& k : c.children()) v.push_back(k->name);
    return v;
}

TEST_F(Timeline, FramesLabelsAndFirstFrameChildren) {
    Fixture fx;
    auto mc = fx.clip();
    EXPECT_EQ(1, mc->currentFrame());
    EXPECT_EQ(5, mc->totalFrames());
    EXPECT_TRUE(mc->isPlaying());
    EXPECT_EQ("start", mc->currentLabel());
    EXPECT_EQ("start", mc->currentFrameLabel());
    // Frame 1 lies in the spans of "a" (1-5) and the second "c" (1-1), while "b" starts at 2. The
    // children are there without any tick, because creating the clip already builds them.
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), childNames(*mc));
    EXPECT_TRUE(fx.log.empty());  // the first frame's script waits for the stage or a go to
    mc->gotoAndStop(3);
    EXPECT_EQ("start", mc->currentLabel());  // the nearest label before
    EXPECT_EQ("", mc->currentFrameLabel());
    mc->gotoAndStop("end");
    EXPECT_EQ(4, mc->currentFrame());
    EXPECT_EQ("end", mc->currentFrameLabel());
    EXPECT_FALSE(mc->isPlaying());
}

// The child of that name, held (a raw pointer to a removed child would dangle).
rt::DisplayObjectPtr held(const rt::MovieClip& mc, const std::string& name) {
    rt::DisplayObject* d = mc.getChildByName(name);
    // An absent child gives null. Holding the object also keeps its address from being reused, so
    // a later check that two instances differ cannot be upset by a new sprite landing in freed
    // memory.
    return d ? d->self() : nullptr;
}

TEST_F(Timeline, GoToIsSynchronousAndSpansKeepIdentity) {
    Fixture fx;
    auto mc = fx.clip();
    auto a1 = held(*mc, "a");
    auto c1 = held(*mc, "c");
    mc->gotoAndStop(2);
    // On return the frame's children exist and its script has run.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), childNames(*mc));
    EXPECT_EQ(std::vector<std::string>{"f2"}, fx.log);
    EXPECT_EQ(a1, held(*mc, "a"));      // placed on both frames: same object
    // `c1` keeps the removed sprite alive, which is what makes asking for its parent valid here.
    EXPECT_EQ(nullptr, c1->parent());   // its span ended: removed
    auto b2 = held(*mc, "b");
    mc->gotoAndStop(3);
    EXPECT_EQ(b2, held(*mc, "b"));
    mc->gotoAndStop(5);
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), childNames(*mc));
    EXPECT_EQ(a1, held(*mc, "a"));
    EXPECT_NE(c1, held(*mc, "c"));      // another placement of the same name
    mc->gotoAndStop(2);
    // Re-entering a span makes a fresh instance.
    EXPECT_NE(b2, held(*mc, "b"));
    // The factory calls trace the whole walk: "a" and "c" on creation, "b" on 2, nothing on 3, the
    // other "c" on 5, then "b" again on 2. "a" appears once because its span covers every frame
    // visited.
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b", "c", "b"}), fx.made);
}

TEST_F(Timeline, ChildrenKeepTheirPlacementOrderWithCodeChildrenUntouched) {
    Fixture fx;
    auto mc = fx.clip();
    auto mine = std::make_shared<rt::Sprite>();
    mine->name = "mine";
    mc->addChild(mine);
    // These jumps remove and rebuild "b" and both "c" children around `mine`. The timeline must
    // only touch children it placed itself, and must insert its own beneath the one added by code,
    // which stays last in the list.
    mc->gotoAndStop(2);
    mc->gotoAndStop(4);
    mc->gotoAndStop(1);
    EXPECT_EQ(mc.get(), mine->parent());
    EXPECT_EQ("mine", mc->children().back()->name);
    mc->gotoAndStop(3);
    // "b" (placement 2) stacks above "a" (placement 1).
    EXPECT_LT(mc->getChildIndex(mc->getChildByName("a")), mc->getChildIndex(mc->getChildByName("b")));
    EXPECT_EQ(mc.get(), mine->parent());
}

TEST_F(Timeline, AChildRemovedByCodeStaysAwayForTheRestOfItsSpan) {
    Fixture fx;
    auto mc = fx.clip();
    mc->gotoAndStop(2);
    mc->removeChild(mc->getChildByName("b"));
    mc->gotoAndStop(3);
    EXPECT_EQ(nullptr, mc->getChildByName("b"));
    // Frame 1 is outside the 2-3 span of "b", so going there ends the span and, with it, the
    // effect of the removal. On frame 3 the span was still the same one, so the child stayed away.
    mc->gotoAndStop(1);
    mc->gotoAndStop(2);
    EXPECT_NE(nullptr, mc->getChildByName("b"));  // a new span: a fresh instance
}

TEST_F(Timeline, GoToTheCurrentFrameChangesNothing) {
    Fixture fx;
    auto mc = fx.clip();
    mc->gotoAndStop(2);
    auto b = held(*mc, "b");
    // The first arrival on frame 2 has already logged "f2"; clearing the log means that any entry
    // found later comes from a repeated go to.
    fx.log.clear();
    mc->gotoAndStop(2);
    mc->gotoAndStop(2);
    EXPECT_TRUE(fx.log.empty());
    EXPECT_EQ(b, held(*mc, "b"));
    // Three factory calls in all: "a" and "c" for frame 1, "b" for frame 2. A rebuild on the
    // repeated calls would raise the count.
    EXPECT_EQ(3u, fx.made.size());
}

TEST_F(Timeline, SkippedFramesScriptsDoNotRun) {
    Fixture fx;
    auto mc = fx.clip();
    mc->gotoAndStop(5);
    mc->gotoAndPlay(2);
    EXPECT_EQ((std::vector<std::string>{"f5", "f2"}), fx.log);
    EXPECT_TRUE(mc->isPlaying());
    // Frame 1's script never runs: the clip went elsewhere first.
    rt::stage().addChild(mc);
    // The clip has already run the script of frame 2, so this tick advances it to 3 at once. A
    // clip still waiting on its first frame would spend the tick running that frame's script
    // instead.
    rt::Runtime::get().stepFrame();
    EXPECT_EQ((std::vector<std::string>{"f5", "f2", "f3"}), fx.log);
}

TEST_F(Timeline, OutOfRangeFramesAndUnknownLabelsThrow) {
    Fixture fx;
    auto mc = fx.clip();
    mc->gotoAndStop(3);
    EXPECT_THROW(mc->gotoAndStop(0), std::out_of_range);
    EXPECT_THROW(mc->gotoAndStop(6), std::out_of_range);
    EXPECT_THROW(mc->gotoAndPlay(-1), std::out_of_range);
    EXPECT_THROW(mc->gotoAndStop("nowhere"), std::out_of_range);
    EXPECT_THROW(mc->gotoAndPlay("nowhere"), std::out_of_range);
    // A rejected go to must leave the clip where it was: the target is checked against 1 to 5, or
    // against the labels, before anything changes.
    EXPECT_EQ(3, mc->currentFrame());
}

TEST_F(Timeline, PlayStopNextAndPrevious) {
    Fixture fx;
    auto mc = fx.clip();
    rt::stage().addChild(mc);
    auto& rtm = rt::Runtime::get();
    // The first tick runs the waiting script without advancing, so the two ticks that follow reach
    // frame 3, not 4.
    rtm.stepFrame();  // frame 1's script
    EXPECT_EQ(1, mc->currentFrame());
    rtm.stepFrames(2);
    EXPECT_EQ(3, mc->currentFrame());
    mc->stop();
    rtm.stepFrame();
    EXPECT_EQ(3, mc->currentFrame());
    mc->nextFrame();
    EXPECT_EQ(4, mc->currentFrame());
    mc->prevFrame();
    mc->prevFrame();
    EXPECT_EQ(2, mc->currentFrame());
    // Stepping by hand runs the scripts of the frames it lands on but does not set a stopped clip
    // playing again.
    EXPECT_FALSE(mc->isPlaying());
    mc->gotoAndPlay(5);
    rtm.stepFrame();  // wraps to frame 1
    EXPECT_EQ(1, mc->currentFrame());
    EXPECT_EQ((std::vector<std::string>{"f1", "f2", "f3", "f4", "f3", "f2", "f5", "f1"}), fx.log);
    // At the ends next and previous stay put.
    mc->prevFrame();
    EXPECT_EQ(1, mc->currentFrame());
    mc->gotoAndStop(5);
    mc->nextFrame();
    EXPECT_EQ(5, mc->currentFrame());
}

TEST_F(Timeline, AClipRemovedByItsOwnScriptLivesUntilTheScriptReturns) {
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(2);
    std::weak_ptr<rt::MovieClip> watch;
    bool aliveAfterRemoval = false;
    int frameAfterRemoval = 0;
    // The script records what it sees in locals and the test checks them after the tick. Reading
    // the frame and calling stop() after the removal both need the clip to be still alive.
    def->script(2, [&](rt::MovieClip& self) {
        self.parent()->removeChild(&self);
        aliveAfterRemoval = !watch.expired();
        frameAfterRemoval = self.currentFrame();
        self.stop();
    });
    {
        // The inner scope drops the test's own reference, leaving the clip to be kept by the
        // stage. `watch` is weak, so it can report the clip's end without delaying it.
        auto mc = rt::create<rt::MovieClip>(def);
        watch = mc;
        rt::stage().addChild(mc);
    }
    rt::Runtime::get().stepFrame();  // frame 1
    rt::Runtime::get().stepFrame();  // frame 2: removes itself
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_EQ(2, frameAfterRemoval);
    EXPECT_TRUE(watch.expired());
}

TEST_F(Timeline, FirstFrameScriptsRunParentFirstOnTheFirstTick) {
    std::vector<std::string> log;
    auto grandDef = std::make_shared<rt::TimelineDef>();
    grandDef->frames(2).script(1, [&](rt::MovieClip& m) { log.push_back("grand:" + std::to_string(m.currentFrame())); });
    auto childDef = std::make_shared<rt::TimelineDef>();
    rt::Placement g;
    g.name = "grand";
    // The span covers both frames, so the same grandchild survives when its parent moves to frame
    // 2. The raw `grand` pointer read after the second tick depends on this.
    g.to = 2;
    g.make = [grandDef]() { return std::make_shared<rt::MovieClip>(grandDef); };
    childDef->place(g);
    childDef->frames(2).script(1, [&](rt::MovieClip&) { log.push_back("child"); });
    auto rootDef = std::make_shared<rt::TimelineDef>();
    rt::Placement c;
    c.name = "child";
    c.make = [childDef]() { return std::make_shared<rt::MovieClip>(childDef); };
    rootDef->place(c);
    rootDef->frames(1).script(1, [&](rt::MovieClip& m) {
        // The parent's script sees its first frame's children, built but not yet run.
        log.push_back(std::string("root sees ") + (m.getChildByName("child") ? "child" : "nothing"));
    });
    auto root = rt::create<rt::MovieClip>(rootDef);
    rt::stage().addChild(root);
    // Both lookups come before the first tick, so they also show that the nested clips are already
    // built. The pointers do not own the clips; they stay valid while the parents keep them.
    auto* child = root->child<rt::MovieClip>("child");
    auto* grand = child->child<rt::MovieClip>("grand");
    rt::Runtime::get().stepFrame();
    EXPECT_EQ((std::vector<std::string>{"root sees child", "child", "grand:1"}), log);
    // Each clip shows its first frame for one tick before it advances.
    EXPECT_EQ(1, child->currentFrame());
    EXPECT_EQ(1, grand->currentFrame());
    rt::Runtime::get().stepFrame();
    EXPECT_EQ(2, child->currentFrame());
    EXPECT_EQ(2, grand->currentFrame());
}

TEST_F(Timeline, ClipsMadeByAGoToRunTheirFirstScriptAfterTheParentsScript) {
    std::vector<std::string> log;
    auto childDef = std::make_shared<rt::TimelineDef>();
    childDef->script(1, [&](rt::MovieClip&) { log.push_back("child"); });
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(2);
    rt::Placement c;
    c.name = "kid";
    c.from = c.to = 2;
    c.make = [childDef]() { return std::make_shared<rt::MovieClip>(childDef); };
    def->place(c);
    def->script(2, [&](rt::MovieClip& m) { log.push_back(std::string("parent, kid ") + (m.getChildByName("kid") ? "there" : "missing")); });
    auto mc = rt::create<rt::MovieClip>(def);
    // The clip is not on the stage and no tick follows, so the go to itself must run the parent's
    // script and then the first script of the new child before it returns.
    mc->gotoAndStop(2);
    EXPECT_EQ((std::vector<std::string>{"parent, kid there", "child"}), log);
}

TEST_F(Timeline, AGoToInsideAFrameScriptGoesOnFromThere) {
    std::vector<std::string> log;
    auto kidDef = std::make_shared<rt::TimelineDef>();
    kidDef->script(1, [&](rt::MovieClip&) { log.push_back("kid"); });
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(4);
    rt::Placement kid;
    kid.name = "kid";
    kid.from = kid.to = 2;
    kid.make = [kidDef]() { return std::make_shared<rt::MovieClip>(kidDef); };
    def->place(kid);
    def->script(2, [&](rt::MovieClip& m) {
        log.push_back("f2");
        // The inner go to completes before the script carries on: it removes the kid, runs the
        // script of frame 4 and returns. Hence "f4" is logged ahead of "f2 after, at 4".
        m.gotoAndStop(4);
        log.push_back("f2 after, at " + std::to_string(m.currentFrame()));
    });
    def->script(4, [&](rt::MovieClip&) { log.push_back("f4"); });
    auto mc = rt::create<rt::MovieClip>(def);
    mc->gotoAndPlay(2);
    EXPECT_EQ(4, mc->currentFrame());
    // The inner gotoAndStop has the last word; the outer gotoAndPlay must not set the clip playing
    // again once the script returns.
    EXPECT_FALSE(mc->isPlaying());
    EXPECT_EQ(nullptr, mc->getChildByName("kid"));
    // The kid of frame 2 was gone before its first script could run.
    EXPECT_EQ((std::vector<std::string>{"f2", "f4", "f2 after, at 4"}), log);
}

TEST_F(Timeline, AFailingScriptIsLoggedAndTheClipGoesOn) {
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(3).script(2, [](rt::MovieClip&) { throw std::runtime_error("boom"); });
    auto mc = rt::create<rt::MovieClip>(def);
    rt::LogCapture logs;
    // The exception must be caught inside the go to, since one that escaped would fail the test
    // here. Its message reaches the log, and the clip still counts as being on frame 2.
    mc->gotoAndStop(2);
    EXPECT_EQ(2, mc->currentFrame());
    EXPECT_TRUE(logs.contains("boom"));
    mc->gotoAndStop(3);
    EXPECT_EQ(3, mc->currentFrame());
}

TEST_F(Timeline, InstanceScriptsReplaceTheTimelinesScript) {
    Fixture fx;
    auto mc = fx.clip();
    std::vector<std::string> own;
    mc->addFrameScript(3, [&] { own.push_back("own3"); });
    mc->gotoAndStop(3);
    // Frame 2 has no instance script, so the timeline's own still runs there. The missing "f3" in
    // `fx.log` shows that frame 3 ran the replacement alone, not both.
    mc->gotoAndStop(2);
    EXPECT_EQ(std::vector<std::string>{"own3"}, own);
    EXPECT_EQ(std::vector<std::string>{"f2"}, fx.log);
}

TEST_F(Timeline, KeysAnimateAPlacementLinearly) {
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(5);
    // The reference matters: the keys are set on the placement stored in the definition, and a
    // copy would leave that one without them. They are set before the clip is created, as its
    // first frame already uses them.
    auto& p = def->place(sprite("mover", 1, 5));
    p.keys = {{1, 0, 0, 1, 1, 0, 1, true}, {5, 100, 40, 2, 2, 0, 0, true}};
    auto mc = rt::create<rt::MovieClip>(def);
    auto* mover = mc->getChildByName("mover");
    EXPECT_EQ(0, mover->x());
    // Frame 3 is (3 - 1) / (5 - 1) = 0.5 of the way between the keys, so x is 50 of 100, y is 20
    // of 40, scale is 1.5 between 1 and 2, and alpha is 0.5 between 1 and 0.
    mc->gotoAndStop(3);
    EXPECT_NEAR(50, mover->x(), 1e-9);
    EXPECT_NEAR(20, mover->y(), 1e-9);
    EXPECT_NEAR(1.5, mover->scaleX(), 1e-9);
    EXPECT_NEAR(0.5, mover->alpha(), 1e-9);
    mc->gotoAndStop(5);
    EXPECT_NEAR(100, mover->x(), 1e-9);
}

TEST_F(Timeline, AFailingChildFactoryIsLoggedAndSkipped) {
    auto def = std::make_shared<rt::TimelineDef>();
    rt::Placement bad;
    bad.name = "bad";
    bad.make = []() -> rt::DisplayObjectPtr { throw std::runtime_error("no art"); };
    // The failing placement comes first, so finding "good" shows that one bad factory does not
    // stop the placements after it.
    def->place(bad);
    def->place(sprite("good", 1, 1));
    // The capture must exist before the clip does, because the factories run while the clip is
    // being created.
    rt::LogCapture logs;
    auto mc = rt::create<rt::MovieClip>(def);
    EXPECT_EQ(std::vector<std::string>{"good"}, childNames(*mc));
    EXPECT_TRUE(logs.contains("no art"));
}

}  // namespace
