#pragma once
// The runtime: one thread, event turns, clocks, timers and the frame tick.
//
// One frame tick, in this order:
//   0. finished HTTP requests are delivered: those whose outcome was ready when the step
//      began, in the order they became ready (net/HttpClient.h; on the virtual clock the
//      step first waits a few ms of real time while a request to loopback is in flight);
//   1. clips on the display list advance one frame (pre-order, parents before children;
//      the entered frames' scripts run; pending first-frame scripts run instead, and a clip
//      does not also advance in the tick in which its first-frame script ran);
//   2. the enter-frame event reaches every listener, on the display list or not, in the
//      order in which they first listened;
//   3. tweens step, and sounds that have played out end;
//   4. the frame is rendered (when a renderer is attached).
// Between ticks, timers and delays that are due fire by the millisecond clock in due-time
// order, then creation order (of the Timer object, the delay or the interval; a repeating
// timer keeps its place); then pointer and key input and lifecycle events are delivered. Under the virtual clock (tests, headless runs) stepping one frame
// moves the clock by 1000 / frame rate ms; the desktop run uses the real clock.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Events.h"
#include "runtime/Stage.h"

namespace rt {

class Timer;

// The application: lifecycle, device keys and exit.
class NativeApplication : public EventDispatcher {
public:
    static NativeApplication& instance();
    // Delivers a device key (Back, Menu, Search). Returns true when a listener cancelled
    // the system's own action.
    bool deliverKey(unsigned keyCode);
    void setActive(bool active);  // dispatches activate / deactivate on change
    bool active() const { return active_; }
    // The system asks the app to close: "exiting" (cancelable), then exit unless prevented.
    void requestClose();
    void exit(int code = 0);
    bool exitRequested() const { return exitRequested_; }
    int exitCode() const { return exitCode_; }
    void resetForTests();

private:
    bool active_ = true;
    bool exitRequested_ = false;
    int exitCode_ = 0;
};

class Runtime {
public:
    static Runtime& get();

    // A fresh stage and clock (tests, program start). Timers, tweens, delays and HTTP requests
    // in flight are dropped (nothing of them is delivered);
    // the old stage is let go without removal events.
    void reset(int screenWidth = Stage::DESIGN_WIDTH, int screenHeight = Stage::DESIGN_HEIGHT, bool virtualClock = true);

    Stage& stage() { return *stage_; }
    std::shared_ptr<Stage> stageShared() { return stage_; }

    // Clocks
    double nowMs() const;
    int getTimer() const { return int(nowMs()); }
    long long frameCount() const { return frames_; }
    bool virtualClock() const { return virtual_; }
    double frameIntervalMs() const { return 1000.0 / stage_->frameRate; }

    // Virtual clock: fire due timers up to the next frame time, then tick.
    void stepFrame();
    void stepFrames(int n) { for (int i = 0; i < n; ++i) stepFrame(); }
    // Virtual clock: advance by ms, firing timers and ticking frames as their times come.
    void advanceMs(double ms);
    // Real clock: fire due timers, tick when the frame time has come. Returns ms to wait.
    double pumpRealTime();

    // The frame tick itself (see above).
    void tick();
    std::function<void()> onRender;

    // Scheduling (timers, delays, intervals). Returns an id. Tasks due at the same time run
    // by `order` (0: a new place after every existing one; see newOrder()).
    using TaskId = unsigned long long;
    TaskId schedule(double dueMs, std::function<void()> fn, unsigned long long order = 0);
    void cancel(TaskId id);
    void fireDue(double upToMs);
    // A place in the creation order, for tasks that reschedule themselves.
    unsigned long long newOrder() { return nextId_++; }

private:
    Runtime();
    struct Task {
        double due;
        unsigned long long order;
        TaskId id;
        std::function<void()> fn;
    };
    std::shared_ptr<Stage> stage_;
    bool virtual_ = true;
    double virtualNow_ = 0;
    double nextFrameAt_ = 0;
    long long frames_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::vector<Task> tasks_;
    TaskId nextId_ = 1;
};

inline int getTimer() { return Runtime::get().getTimer(); }
inline Stage& stage() { return Runtime::get().stage(); }

// The system pointer: hidden or shown, and a cursor forced over the automatic choice.
namespace Mouse {
inline void hide() { stage().hidePointer(); }
inline void show() { stage().showPointer(); }
inline bool hidden() { return stage().pointerHidden(); }
inline void setCursor(std::optional<Cursor> c) { stage().setForcedCursor(c); }  // none: automatic
}  // namespace Mouse

// A repeating timer (delay in ms; repeatCount 0 repeats for ever). A running timer is kept
// alive by the runtime; Runtime::reset stops every timer.
class Timer : public EventDispatcher {
public:
    Timer(double delayMs, int repeatCount = 0);
    ~Timer() override;
    double delay;
    int repeatCount;
    int currentCount() const { return count_; }
    bool running() const { return running_; }
    void start();
    void stop();
    void reset();

private:
    void fire();
    void arm();
    void halt();
    bool running_ = false;
    int count_ = 0;
    unsigned long long order_ = 0;
    Runtime::TaskId task_ = 0;
    std::shared_ptr<Timer> keepAlive_;
    friend class Runtime;
};

// One-shot delays and intervals (ids are never 0).
unsigned setTimeout(std::function<void()> fn, double ms);
void clearTimeout(unsigned id);
unsigned setInterval(std::function<void()> fn, double ms);
void clearInterval(unsigned id);

}  // namespace rt
