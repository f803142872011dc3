// The dispatcher (listener identity, priority, changes during a dispatch, failures),
// bubbling through the display list, device keys and the application's lifecycle.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Events.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"

namespace {

// The application object is shared between the tests just like the runtime, and several tests put
// listeners on it that capture their local variables and are not removed. Both objects are
// therefore reset before and after each test.
class Events : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Runtime::get().reset();
        rt::NativeApplication::instance().resetForTests();
    }
    void TearDown() override {
        rt::NativeApplication::instance().resetForTests();
        rt::Runtime::get().reset();
    }
};

// Being a dispatcher itself is what lets a source notice that the owner of a member listener has
// died. The log has to be set before the first event arrives, because the handlers use it without
// a null check.
struct Listener : rt::EventDispatcher {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void onPing(rt::Event&) { log->push_back(tag + ".ping"); }
    void onOther(rt::Event&) { log->push_back(tag + ".other"); }
};

TEST_F(Events, TheSameListenerAddedTwiceCountsOnce) {
    std::vector<std::string> log;
    auto l = std::make_shared<Listener>();
    l->log = &log;
    l->tag = "l";
    rt::EventDispatcher source;
    // A registration is identified by the event type, the owner and the member function, so the
    // second identical call adds nothing.
    source.on("ping", l.get(), &Listener::onPing);
    source.on("ping", l.get(), &Listener::onPing);
    source.on("ping", l.get(), &Listener::onOther);  // another member: another identity
    auto key = rt::ListenerKey::unique();
    source.addEventListener("ping", key, [&](rt::Event&) { log.push_back("lambda"); });
    // The key alone decides the identity for lambdas. The first function registered under it stays
    // and this one is dropped, so "lambda again" does not show up in the log.
    source.addEventListener("ping", key, [&](rt::Event&) { log.push_back("lambda again"); });
    source.dispatchEvent(rt::Event("ping"));
    EXPECT_EQ((std::vector<std::string>{"l.ping", "l.other", "lambda"}), log);
    EXPECT_TRUE(source.hasOn("ping", l.get(), &Listener::onPing));
    source.off("ping", l.get(), &Listener::onPing);
    source.removeEventListener("ping", key);
    EXPECT_FALSE(source.hasOn("ping", l.get(), &Listener::onPing));
    log.clear();
    source.dispatchEvent(rt::Event("ping"));
    EXPECT_EQ(std::vector<std::string>{"l.other"}, log);
    // The same member function of two objects: two identities.
    auto m = std::make_shared<Listener>();
    m->log = &log;
    m->tag = "m";
    source.on("ping", m.get(), &Listener::onPing);
    // The handler was removed above, so adding it again puts it at the end, behind m's, and not
    // back in its old place.
    source.on("ping", l.get(), &Listener::onPing);
    log.clear();
    source.dispatchEvent(rt::Event("ping"));
    EXPECT_EQ((std::vector<std::string>{"l.other", "m.ping", "l.ping"}), log);
}

TEST_F(Events, HigherPriorityFirstThenRegistrationOrder) {
    rt::EventDispatcher source;
    std::vector<std::string> log;
    // The names carry their priorities. Sorted, 9 comes first, then b5 and e5 in the order they
    // were added, then a0 and c0, and the negative one last.
    const std::vector<std::pair<std::string, int>> adds = {{"a0", 0}, {"b5", 5}, {"c0", 0}, {"d-1", -1}, {"e5", 5}, {"f9", 9}};
    for (auto& [name, prio] : adds) {
        // The lambda needs a copy of its own: a structured binding cannot be captured directly in
        // C++17, and the lambda outlives this pass of the loop.
        std::string n = name;
        source.addEventListener("go", rt::ListenerKey::unique(), [&log, n](rt::Event&) { log.push_back(n); }, prio);
    }
    source.dispatchEvent(rt::Event("go"));
    EXPECT_EQ((std::vector<std::string>{"f9", "b5", "e5", "a0", "c0", "d-1"}), log);
}

TEST_F(Events, ChangesDuringADispatchAreSafe) {
    rt::EventDispatcher source;
    std::vector<std::string> log;
    // Both keys are made up front so that the first listener can name the other registrations from
    // inside its handler.
    auto second = rt::ListenerKey::unique();
    auto late = rt::ListenerKey::unique();
    source.addEventListener("go", rt::ListenerKey::unique(), [&](rt::Event&) {
        log.push_back("first");
        source.removeEventListener("go", second);  // removed before its turn: skipped
        source.addEventListener("go", late, [&](rt::Event&) { log.push_back("late"); });  // waits for the next dispatch
    });
    source.addEventListener("go", second, [&](rt::Event&) { log.push_back("second"); });
    source.addEventListener("go", rt::ListenerKey::unique(), [&](rt::Event&) { log.push_back("third"); });
    source.dispatchEvent(rt::Event("go"));
    EXPECT_EQ((std::vector<std::string>{"first", "third"}), log);
    log.clear();
    // The first listener runs again and adds "late" once more under the same key, which counts as
    // a duplicate. That is why it appears once here and not twice.
    source.dispatchEvent(rt::Event("go"));
    EXPECT_EQ((std::vector<std::string>{"first", "third", "late"}), log);
}

TEST_F(Events, AListenerMayDropTheLastReferenceToTheDispatcher) {
    auto source = std::make_shared<rt::EventDispatcher>();
    std::weak_ptr<rt::EventDispatcher> watch = source;
    std::vector<std::string> log;
    source->addEventListener("go", rt::ListenerKey::unique(), [&](rt::Event&) {
        // The lambda captures the test's own pointer by reference, so this drops the only strong
        // reference while the dispatch is still going through the listeners.
        source.reset();
        log.push_back("dropped");
    });
    source->addEventListener("go", rt::ListenerKey::unique(), [&](rt::Event&) { log.push_back("still runs"); });
    // The raw pointer keeps nothing alive, so the dispatcher itself has to hold on until the last
    // listener has run. The expired weak pointer at the end shows that it lets go afterwards.
    auto* raw = source.get();
    raw->dispatchEvent(rt::Event("go"));
    EXPECT_EQ((std::vector<std::string>{"dropped", "still runs"}), log);
    EXPECT_TRUE(watch.expired());
}

TEST_F(Events, AFailingListenerIsLoggedAndTheNextStillRuns) {
    rt::EventDispatcher source;
    std::vector<std::string> log;
    source.addEventListener("go", rt::ListenerKey::unique(), [](rt::Event&) { throw std::runtime_error("broken handler"); });
    // An int is not a std::exception, so catching only that type would let this one escape and end
    // the dispatch before "next".
    source.addEventListener("go", rt::ListenerKey::unique(), [](rt::Event&) { throw 42; });
    source.addEventListener("go", rt::ListenerKey::unique(), [&](rt::Event&) { log.push_back("next"); });
    // The capture is made before the dispatch so that it sees the messages. They have to hold the
    // exception's text and the event type in quotes.
    rt::LogCapture logs;
    source.dispatchEvent(rt::Event("go"));
    EXPECT_EQ(std::vector<std::string>{"next"}, log);
    EXPECT_TRUE(logs.contains("broken handler"));
    EXPECT_TRUE(logs.contains("\"go\""));
}

TEST_F(Events, MemberListenersOfDestroyedObjectsAreSkipped) {
    rt::EventDispatcher source;
    std::vector<std::string> log;
    {
        auto l = std::make_shared<Listener>();
        l->log = &log;
        l->tag = "gone";
        // The source does not own the listener: l is destroyed at the end of this block, and the
        // dispatch after it has to pass over the entry without calling into the dead object.
        source.on("ping", l.get(), &Listener::onPing);
    }
    source.dispatchEvent(rt::Event("ping"));
    EXPECT_TRUE(log.empty());
}

// An owner that is not held by a shared pointer, destroyed, and a new one made in the same
// storage: the new object is another owner and never receives the old one's events.
TEST_F(Events, ANewOwnerAtADeadOwnersAddressIsAnotherOwner) {
    rt::EventDispatcher source;
    std::vector<std::string> log;
    // Building both objects in one buffer guarantees the same address, which two heap allocations
    // would not. The buffer needs the type's alignment, and objects made in it have to be
    // destroyed by hand.
    alignas(Listener) unsigned char storage[sizeof(Listener)];
    auto* old = new (storage) Listener();
    old->log = &log;
    old->tag = "old";
    source.on("ping", old, &Listener::onPing);
    rt::LiveRef<Listener> ref(old);
    const auto oldId = old->dispatcherId();
    // Calling the destructor ends the object but leaves its storage, so the source still has an
    // entry with this address, and so does the reference.
    old->~Listener();
    EXPECT_EQ(nullptr, ref.get());

    auto* fresh = new (storage) Listener();
    ASSERT_EQ(static_cast<void*>(old), static_cast<void*>(fresh));
    // The address and the member function are the same as before, so the id is what tells the two
    // owners apart.
    EXPECT_NE(oldId, fresh->dispatcherId());
    fresh->log = &log;
    fresh->tag = "new";
    EXPECT_EQ(nullptr, ref.get());  // the reference was to the old object
    source.dispatchEvent(rt::Event("ping"));
    EXPECT_TRUE(log.empty());
    // The same member of the new object is its own registration, delivered once.
    EXPECT_FALSE(source.hasOn("ping", fresh, &Listener::onPing));
    source.on("ping", fresh, &Listener::onPing);
    source.dispatchEvent(rt::Event("ping"));
    EXPECT_EQ(std::vector<std::string>{"new.ping"}, log);
    // Nothing destroys an object made by placement new when the buffer goes out of scope, so it is
    // done here.
    fresh->~Listener();
}

// The frame tick: a listener destroys a later frame listener and makes a new one at its
// address that listens too. The new one waits for the next tick like any listener added
// during a tick, and the old one's handler never runs.
TEST_F(Events, AFrameListenerRemadeAtTheSameAddressDuringATickWaitsForTheNext) {
    std::vector<std::string> log;
    alignas(rt::EventDispatcher) unsigned char storage[sizeof(rt::EventDispatcher)];
    auto* victim = new (storage) rt::EventDispatcher();
    rt::EventDispatcher killer;
    bool killed = false;
    // The killer registers before the victim does, so its handler runs first in the tick, while
    // the victim's is still to come.
    killer.addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(), [&](rt::Event&) {
        // Without this guard the second tick would destroy the new listener as well, before its
        // turn, and "new" would not be logged.
        if (killed) return;
        killed = true;
        victim->~EventDispatcher();
        victim = new (storage) rt::EventDispatcher();
        victim->addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(),
                                 [&](rt::Event&) { log.push_back("new"); });
    });
    victim->addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(), [&](rt::Event&) { log.push_back("old"); });
    // The first tick logs nothing: the old listener died before its turn and the new one came too
    // late for this tick. The second tick reaches the new one.
    rt::EventDispatcher::broadcastEnterFrame();
    EXPECT_TRUE(log.empty());
    rt::EventDispatcher::broadcastEnterFrame();
    EXPECT_EQ(std::vector<std::string>{"new"}, log);
    // The handler captured this variable by reference and pointed it at the new object, so it is
    // the new one that is destroyed here.
    victim->~EventDispatcher();
}

TEST_F(Events, StopImmediatePropagationEndsTheDispatchAndPreventDefaultOnlyWhenCancelable) {
    rt::EventDispatcher source;
    std::vector<std::string> log;
    source.addEventListener("go", rt::ListenerKey::unique(), [&](rt::Event& e) {
        log.push_back("one");
        e.preventDefault();
        e.stopImmediatePropagation();
    });
    source.addEventListener("go", rt::ListenerKey::unique(), [&](rt::Event&) { log.push_back("two"); });
    // A named event is used so that its state can be read after the dispatch.
    rt::Event plain("go");
    EXPECT_TRUE(source.dispatchEvent(plain));  // not cancelable: the default stays
    EXPECT_FALSE(plain.isDefaultPrevented());
    // The arguments after the type are whether it bubbles and whether it can be cancelled. The
    // dispatch returns false once the default was prevented, which takes effect only if the event
    // can be cancelled.
    rt::Event cancelable("go", false, true);
    EXPECT_FALSE(source.dispatchEvent(cancelable));
    EXPECT_TRUE(cancelable.isDefaultPrevented());
    EXPECT_EQ((std::vector<std::string>{"one", "one"}), log);
}

// A three-level tree on the stage for bubbling.
struct Tree {
    std::shared_ptr<rt::Sprite> top = std::make_shared<rt::Sprite>(), mid = std::make_shared<rt::Sprite>(),
                                leaf = std::make_shared<rt::Sprite>();
    std::vector<std::string> log;
    Tree() {
        top->name = "top";
        mid->name = "mid";
        leaf->name = "leaf";
        top->addChild(mid);
        mid->addChild(leaf);
        rt::stage().addChild(top);
        // The casts give the list a single element type, which the loop needs to deduce it from a
        // mix of stage and sprite pointers.
        for (rt::DisplayObject* d : {static_cast<rt::DisplayObject*>(&rt::stage()), static_cast<rt::DisplayObject*>(top.get()),
                                     static_cast<rt::DisplayObject*>(mid.get()), static_cast<rt::DisplayObject*>(leaf.get())})
            listen(*d, 0);
    }
    // The entry is written before extra runs, so a listener that stops the event still shows up in
    // the log. An empty extra is skipped.
    void listen(rt::DisplayObject& d, int prio, std::function<void(rt::Event&)> extra = nullptr) {
        d.addEventListener("poke", rt::ListenerKey::unique(), [this, &d, extra](rt::Event& e) {
            auto* t = static_cast<rt::DisplayObject*>(e.target);
            auto* c = static_cast<rt::DisplayObject*>(e.currentTarget);
            // An entry reads: the object listened on, then the target, the current target and the
            // phase. The first and the third name have to agree.
            log.push_back(d.name + "(" + t->name + "," + c->name + "," +
                          (e.eventPhase == rt::EventPhase::AtTarget ? "at" : "up") + ")");
            if (extra) extra(e);
        }, prio);
    }
};

TEST_F(Events, BubblingReachesEachAncestorWithTargetAndCurrentTarget) {
    Tree t;
    rt::Event e("poke", true);
    t.leaf->dispatchEvent(e);
    EXPECT_EQ((std::vector<std::string>{"leaf(leaf,leaf,at)", "mid(leaf,mid,up)", "top(leaf,top,up)", "stage(leaf,stage,up)"}), t.log);
    // An event that does not bubble stays at the target.
    t.log.clear();
    t.leaf->dispatchEvent(rt::Event("poke", false));
    EXPECT_EQ(std::vector<std::string>{"leaf(leaf,leaf,at)"}, t.log);
}

TEST_F(Events, StopPropagationFinishesTheCurrentObjectFirst) {
    struct Case {
        bool immediate;
        std::vector<std::string> want;
    };
    // Both cases stop the event at mid, so top and stage log nothing. With a plain stop mid's
    // second listener still runs, which gives two equal entries; with an immediate stop only the
    // first does.
    const std::vector<Case> cases = {
        {false, {"leaf(leaf,leaf,at)", "mid(leaf,mid,up)", "mid(leaf,mid,up)"}},
        {true, {"leaf(leaf,leaf,at)", "mid(leaf,mid,up)"}},
    };
    for (const auto& c : cases) {
        Tree t;
        bool immediate = c.immediate;
        // Priority 1 puts the stopping listener ahead of the one the Tree added to mid with 0, so
        // there is a listener left on the same object for the two kinds of stop to differ on.
        t.listen(*t.mid, 1, [immediate](rt::Event& e) {
            if (immediate) e.stopImmediatePropagation();
            else e.stopPropagation();
        });
        rt::Event e("poke", true);
        t.leaf->dispatchEvent(e);
        EXPECT_EQ(c.want, t.log) << (immediate ? "immediate" : "plain");
        rt::stage().removeChildren();
    }
}

TEST_F(Events, KeysGoToListenersByPriorityAndCanBeCancelled) {
    auto& app = rt::NativeApplication::instance();
    std::vector<std::string> log;
    app.addEventListener(rt::KeyboardEvent::KEY_DOWN, rt::ListenerKey::unique(), [&](rt::Event& e) {
        auto& k = static_cast<rt::KeyboardEvent&>(e);
        log.push_back("low " + std::to_string(k.keyCode));
    }, 0);
    // This one is registered second but runs first because of its priority of 10.
    app.addEventListener(rt::KeyboardEvent::KEY_DOWN, rt::ListenerKey::unique(), [&](rt::Event& e) {
        auto& k = static_cast<rt::KeyboardEvent&>(e);
        log.push_back("high " + std::to_string(k.keyCode));
        // Preventing the default does not stop the delivery: the low listener still gets BACK, as
        // the comparison in the loop checks for each key.
        if (k.keyCode == rt::Keyboard::BACK) e.preventDefault();
    }, 10);
    struct Case {
        unsigned key;
        bool cancelled;
    };
    for (auto c : std::vector<Case>{{rt::Keyboard::BACK, true}, {rt::Keyboard::MENU, false}, {rt::Keyboard::SEARCH, false}}) {
        log.clear();
        // The return value tells the caller whether a listener cancelled the key.
        EXPECT_EQ(c.cancelled, app.deliverKey(c.key)) << c.key;
        EXPECT_EQ((std::vector<std::string>{"high " + std::to_string(c.key), "low " + std::to_string(c.key)}), log);
    }
    EXPECT_NE(rt::Keyboard::BACK, rt::Keyboard::MENU);
    EXPECT_NE(rt::Keyboard::MENU, rt::Keyboard::SEARCH);
}

TEST_F(Events, ActivationIsAnnouncedOnChangeOnly) {
    auto& app = rt::NativeApplication::instance();
    std::vector<std::string> log;
    for (const char* t : {rt::Event::ACTIVATE, rt::Event::DEACTIVATE}) {
        std::string type = t;
        app.addEventListener(t, rt::ListenerKey::unique(), [&log, type](rt::Event&) { log.push_back(type); });
    }
    EXPECT_TRUE(app.active());
    // The application starts out active, so this call changes nothing and sends nothing. Of the
    // four calls only the second and the fourth change the state, which gives one event each.
    app.setActive(true);
    app.setActive(false);
    app.setActive(false);
    EXPECT_FALSE(app.active());
    app.setActive(true);
    EXPECT_EQ((std::vector<std::string>{"deactivate", "activate"}), log);
}

TEST_F(Events, ExitingCanBePreventedAndExitRecordsTheCode) {
    auto& app = rt::NativeApplication::instance();
    auto key = rt::ListenerKey::unique();
    int asked = 0;
    app.addEventListener(rt::Event::EXITING, key, [&](rt::Event& e) {
        ++asked;
        e.preventDefault();
    });
    // A request to close asks the listeners first, and a prevented default calls it off. Once the
    // listener is removed the same request goes through with exit code 0.
    app.requestClose();
    EXPECT_EQ(1, asked);
    EXPECT_FALSE(app.exitRequested());
    app.removeEventListener(rt::Event::EXITING, key);
    app.requestClose();
    EXPECT_TRUE(app.exitRequested());
    EXPECT_EQ(0, app.exitCode());
    // The exit recorded above has to be cleared, or the next check would pass without exit doing
    // anything.
    app.resetForTests();
    // The call records the request and the code and then returns; it does not end the process, so
    // the checks after it can run.
    app.exit(4);
    EXPECT_TRUE(app.exitRequested());
    EXPECT_EQ(4, app.exitCode());
}

}  // namespace
