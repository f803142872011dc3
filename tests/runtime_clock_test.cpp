// The frame tick's order, the virtual clock, timers, delays and intervals.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"
#include "runtime/Tween.h"

namespace {

class Clock : public ::testing::Test {
protected:
    void SetUp() override { rt::Runtime::get().reset(); }
    void TearDown() override {
        rt::Runtime::get().onRender = nullptr;
        rt::Runtime::get().reset();
    }
};

TEST_F(Clock, OneTickAdvancesClipsThenEnterFrameThenTweensThenRenders) {
    std::vector<std::string> log;
    auto& rtm = rt::Runtime::get();
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(3).script(2, [&](rt::MovieClip&) { log.push_back("script 2"); });
    auto mc = rt::create<rt::MovieClip>(def);
    rt::stage().addChild(mc);
    rtm.stepFrame();  // the first tick runs the (empty) first-frame script
    // Off the display list and on it; in the order in which they first listened.
    auto off = std::make_shared<rt::Sprite>();
    off->addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(), [&](rt::Event&) {
        log.push_back("enterFrame off, clip at " + std::to_string(mc->currentFrame()));
    });
    mc->addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(), [&](rt::Event&) { log.push_back("enterFrame on"); });
    auto moving = std::make_shared<rt::Sprite>();
    rt::Tweens::to(moving, 0, {{"x", 10}}, rt::Eases::linear, [&] { log.push_back("tween"); });
    rtm.onRender = [&] { log.push_back("render"); };
    rtm.stepFrame();
    EXPECT_EQ((std::vector<std::string>{"script 2", "enterFrame off, clip at 2", "enterFrame on", "tween", "render"}), log);
    EXPECT_EQ(10, moving->x());
}

TEST_F(Clock, EnterFrameReachesObjectsOffTheDisplayListUntilTheyStopListeningOrDie) {
    int heard = 0;
    auto key = rt::ListenerKey::unique();
    auto loner = std::make_shared<rt::EventDispatcher>();
    loner->addEventListener(rt::Event::ENTER_FRAME, key, [&](rt::Event& e) {
        ++heard;
        EXPECT_EQ(loner.get(), e.target);
    });
    auto& rtm = rt::Runtime::get();
    rtm.stepFrames(2);
    loner->removeEventListener(rt::Event::ENTER_FRAME, key);
    rtm.stepFrame();
    EXPECT_EQ(2, heard);
    loner->addEventListener(rt::Event::ENTER_FRAME, key, [&](rt::Event&) { ++heard; });
    rtm.stepFrame();
    loner.reset();
    rtm.stepFrame();
    EXPECT_EQ(3, heard);
}

TEST_F(Clock, TheVirtualClockMovesOneFrameTimePerTick) {
    auto& rtm = rt::Runtime::get();
    EXPECT_TRUE(rtm.virtualClock());
    EXPECT_EQ(30, rt::stage().frameRate);
    EXPECT_EQ(0, rt::getTimer());
    rtm.stepFrame();
    EXPECT_NEAR(1000.0 / 30, rtm.nowMs(), 1e-9);
    EXPECT_EQ(33, rt::getTimer());
    EXPECT_EQ(1, rtm.frameCount());
    rtm.stepFrames(29);
    EXPECT_EQ(1000, rt::getTimer());  // exactly, no drift
    EXPECT_EQ(30, rtm.frameCount());
    rtm.stepFrames(30 * 59);
    EXPECT_EQ(60000, rt::getTimer());
    // Advancing by milliseconds ticks the frames whose time comes.
    rtm.advanceMs(100);
    EXPECT_EQ(30 * 60 + 3, rtm.frameCount());
    EXPECT_EQ(60100, rt::getTimer());
    rtm.advanceMs(10);
    EXPECT_EQ(30 * 60 + 3, rtm.frameCount());
    EXPECT_EQ(60110, rt::getTimer());
}

TEST_F(Clock, TimersFireInDueOrderThenCreationOrderBetweenTicks) {
    std::vector<std::string> log;
    auto& rtm = rt::Runtime::get();
    auto frames = std::make_shared<rt::EventDispatcher>();
    frames->addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(),
                             [&](rt::Event&) { log.push_back("tick@" + std::to_string(rt::getTimer())); });
    auto fast = std::make_shared<rt::Timer>(25, 2);  // made first: fires at 25 and 50
    auto slow = std::make_shared<rt::Timer>(50, 1);  // made second: fires at 50
    for (auto& [t, n] : std::vector<std::pair<std::shared_ptr<rt::Timer>, std::string>>{{fast, "fast"}, {slow, "slow"}}) {
        std::string name = n;
        t->addEventListener(rt::TimerEvent::TIMER, rt::ListenerKey::unique(),
                            [&log, name](rt::Event&) { log.push_back(name + "@" + std::to_string(rt::getTimer())); });
    }
    slow->start();
    fast->start();
    rt::setTimeout([&] { log.push_back("delay@" + std::to_string(rt::getTimer())); }, 40);
    rtm.stepFrames(2);
    EXPECT_EQ((std::vector<std::string>{"fast@25", "tick@33", "delay@40", "fast@50", "slow@50", "tick@66"}), log);
}

TEST_F(Clock, TimerCountsRepeatsAndCompletes) {
    auto& rtm = rt::Runtime::get();
    auto timer = std::make_shared<rt::Timer>(100, 3);
    std::vector<std::string> log;
    timer->addEventListener(rt::TimerEvent::TIMER, rt::ListenerKey::unique(), [&](rt::Event& e) {
        EXPECT_EQ(timer.get(), e.target);
        log.push_back("timer " + std::to_string(timer->currentCount()) + "@" + std::to_string(rt::getTimer()));
    });
    timer->addEventListener(rt::TimerEvent::TIMER_COMPLETE, rt::ListenerKey::unique(), [&](rt::Event&) {
        log.push_back(std::string("complete, running ") + (timer->running() ? "yes" : "no"));
    });
    EXPECT_FALSE(timer->running());
    timer->start();
    EXPECT_TRUE(timer->running());
    rtm.advanceMs(1000);
    EXPECT_EQ((std::vector<std::string>{"timer 1@100", "timer 2@200", "timer 3@300", "complete, running no"}), log);
    EXPECT_EQ(3, timer->currentCount());
    EXPECT_FALSE(timer->running());
    // Reset: count back to 0; a new start waits a whole delay from now.
    timer->reset();
    EXPECT_EQ(0, timer->currentCount());
    log.clear();
    timer->start();
    rtm.advanceMs(150);
    EXPECT_EQ(std::vector<std::string>{"timer 1@1100"}, log);
    timer->stop();
    rtm.advanceMs(1000);
    EXPECT_EQ(1, timer->currentCount());
    timer->start();  // stop keeps the count
    rtm.advanceMs(100);
    EXPECT_EQ(2, timer->currentCount());
    timer->reset();
    rtm.advanceMs(1000);
    EXPECT_EQ(0, timer->currentCount());
}

TEST_F(Clock, ARunningTimerIsKeptAliveAndRepeatsForEverWithCountZero) {
    int fired = 0;
    std::weak_ptr<rt::Timer> watch;
    {
        auto timer = std::make_shared<rt::Timer>(10);
        watch = timer;
        timer->addEventListener(rt::TimerEvent::TIMER, rt::ListenerKey::unique(), [&](rt::Event& e) {
            if (++fired == 50) static_cast<rt::Timer*>(e.target)->stop();
        });
        timer->start();
    }
    EXPECT_FALSE(watch.expired());
    rt::Runtime::get().advanceMs(2000);
    EXPECT_EQ(50, fired);
    EXPECT_TRUE(watch.expired());  // stopped: nothing holds it any more
}

TEST_F(Clock, DelaysAndIntervals) {
    auto& rtm = rt::Runtime::get();
    std::vector<std::string> log;
    unsigned once = rt::setTimeout([&] { log.push_back("once@" + std::to_string(rt::getTimer())); }, 100);
    unsigned cancelled = rt::setTimeout([&] { log.push_back("cancelled"); }, 50);
    unsigned every = 0;
    int n = 0;
    every = rt::setInterval([&] {
        log.push_back("every@" + std::to_string(rt::getTimer()));
        if (++n == 3) rt::clearInterval(every);
    }, 40);
    EXPECT_NE(0u, once);
    EXPECT_NE(once, cancelled);
    EXPECT_NE(cancelled, every);
    rt::clearTimeout(cancelled);
    rt::clearTimeout(9999999);  // unknown ids are ignored
    rtm.advanceMs(500);
    EXPECT_EQ((std::vector<std::string>{"every@40", "every@80", "once@100", "every@120"}), log);
    // A delay made inside a delay waits from that moment.
    log.clear();
    rt::setTimeout([&] { rt::setTimeout([&] { log.push_back("inner@" + std::to_string(rt::getTimer())); }, 30); }, 20);
    rtm.advanceMs(100);
    EXPECT_EQ(std::vector<std::string>{"inner@550"}, log);
}

TEST_F(Clock, AFailingDelayIsLoggedAndOthersStillFire) {
    rt::LogCapture logs;
    bool later = false;
    rt::setTimeout([] { throw std::runtime_error("delay broke"); }, 10);
    rt::setTimeout([&] { later = true; }, 10);
    rt::Runtime::get().advanceMs(20);
    EXPECT_TRUE(later);
    EXPECT_TRUE(logs.contains("delay broke"));
}

TEST_F(Clock, ResetDropsPendingDelaysAndTimers) {
    bool fired = false;
    rt::setTimeout([&] { fired = true; }, 10);
    auto timer = std::make_shared<rt::Timer>(10);
    timer->addEventListener(rt::TimerEvent::TIMER, rt::ListenerKey::unique(), [&](rt::Event&) { fired = true; });
    timer->start();
    rt::Runtime::get().reset();
    EXPECT_FALSE(timer->running());
    rt::Runtime::get().advanceMs(100);
    EXPECT_FALSE(fired);
}

}  // namespace
