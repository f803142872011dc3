/*
 * Drives the program's time: one task list holds the due times of timers and delays, and each
 * frame first fires what is due and then ticks clips, frame listeners, tweens, sounds and
 * rendering. The clock is either virtual, moved by advanceMs and stepFrame, or real, with
 * pumpRealTime called repeatedly. Timers and delays do not repeat inside the task list; each
 * firing schedules the next one. Callbacks may start, stop or destroy things freely, so the code
 * detaches or holds what it is using before calling out.
 */
#include "runtime/Runtime.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/net/HttpClient.h"
#include "runtime/Audio.h"
#include "runtime/Tween.h"

namespace rt {

// ---------------------------------------------------------------- NativeApplication

NativeApplication& NativeApplication::instance() {
    static auto* app = new NativeApplication();
    return *app;
}

bool NativeApplication::deliverKey(unsigned keyCode) {
    KeyboardEvent e(KeyboardEvent::KEY_DOWN, false, true);
    e.keyCode = keyCode;
    dispatchEvent(e);
    // True means that a listener prevented the default action.
    return e.isDefaultPrevented();
}

void NativeApplication::setActive(bool a) {
    if (a == active_) return;
    // Set before the event goes out, so listeners already see the new state; setting the same
    // state again sends nothing.
    active_ = a;
    Event e(a ? Event::ACTIVATE : Event::DEACTIVATE);
    dispatchEvent(e);
}

void NativeApplication::requestClose() {
    Event e(Event::EXITING, false, true);
    dispatchEvent(e);
    if (!e.isDefaultPrevented()) exit(0);
}

void NativeApplication::exit(int code) {
    // This only records the request and its code; the process goes on until something acts on
    // them.
    exitRequested_ = true;
    exitCode_ = code;
}

void NativeApplication::resetForTests() {
    removeAllListeners();
    active_ = true;
    exitRequested_ = false;
    exitCode_ = 0;
}

// ---------------------------------------------------------------- Runtime

namespace {
std::set<Timer*>& runningTimers() {
    static auto* s = new std::set<Timer*>();
    return *s;
}
void clearDelays();
}  // namespace

Runtime& Runtime::get() {
    static auto* r = new Runtime();
    return *r;
}

Runtime::Runtime() { reset(); }

// Starts again with an empty stage and clock zero. Task ids keep counting, so an id kept from
// before cannot cancel a newer task.
void Runtime::reset(int w, int h, bool virtualClock) {
    tasks_.clear();
    clearDelays();
    // Stop every running timer; the last references they held go after the loop.
    std::vector<std::shared_ptr<Timer>> released;
    auto timers = runningTimers();
    for (Timer* t : timers) {
        // Moving the self-references out delays destruction: a timer dying inside the loop could
        // leave a later pointer in the copied set dangling.
        released.push_back(std::move(t->keepAlive_));
        t->running_ = false;
        t->task_ = 0;
    }
    runningTimers().clear();
    released.clear();
    Tweens::clear();
    HttpClient::get().dropAll();
    // The old stage goes without removal events: their listeners may belong to what is being
    // thrown away. Its children lose their parent link with it.
    stage_ = std::make_shared<Stage>(w, h);
    virtual_ = virtualClock;
    virtualNow_ = 0;
    nextFrameAt_ = 0;
    frames_ = 0;
    start_ = std::chrono::steady_clock::now();
}

double Runtime::nowMs() const {
    if (virtual_) return virtualNow_;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

// Tasks due at the same time run by order, then by id. Timers and delays pass the same order at
// every re-arm, so they keep their place among equals; 0 means use the new id.
Runtime::TaskId Runtime::schedule(double dueMs, std::function<void()> fn, unsigned long long order) {
    TaskId id = nextId_++;
    tasks_.push_back({dueMs, order ? order : id, id, std::move(fn)});
    return id;
}

void Runtime::cancel(TaskId id) {
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [id](const Task& t) { return t.id == id; }), tasks_.end());
}

void Runtime::fireDue(double upTo) {
    while (true) {
        // Searched afresh each round, because a callback may add or cancel tasks.
        auto it = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
            if (a.due != b.due) return a.due < b.due;
            return a.order != b.order ? a.order < b.order : a.id < b.id;
        });
        if (it == tasks_.end() || it->due > upTo) break;
        // Taken out of the list before it runs, since a callback that schedules would otherwise
        // invalidate the iterator.
        Task t = std::move(*it);
        tasks_.erase(it);
        // The virtual clock stops at each task's own time, so a 10 ms interval started at 0 fires
        // at 10, 20 and 30 when running up to 35.
        if (virtual_ && t.due > virtualNow_) virtualNow_ = t.due;
        try {
            t.fn();
        } catch (const std::exception& e) {
            rt::log(std::string("[Timer] handler failed: ") + e.what());
        }
    }
}

namespace {
void collectClips(DisplayObject* obj, std::vector<std::shared_ptr<MovieClip>>& out) {
    if (auto* mc = dynamic_cast<MovieClip*>(obj)) out.push_back(std::static_pointer_cast<MovieClip>(mc->shared_from_this()));
    if (auto* c = dynamic_cast<DisplayObjectContainer*>(obj))
        for (auto& k : c->children()) collectClips(k.get(), out);
}
}  // namespace

void Runtime::tick() {
    ++frames_;
    HttpClient::get().poll();
    // The clips are collected with strong references first, because advancing one may change the
    // tree being walked.
    std::vector<std::shared_ptr<MovieClip>> clips;
    collectClips(stage_.get(), clips);
    for (auto& mc : clips) {
        // An earlier clip in this loop may have taken this one off the stage.
        if (!mc->onStage()) continue;
        try {
            mc->tickAdvance();
        } catch (const std::exception& e) {
            rt::log(std::string("[MovieClip] advance failed: ") + e.what());
        }
    }
    EventDispatcher::broadcastEnterFrame();
    Tweens::step(nowMs());
    // Sounds that played out end once a frame; the silent back-end keeps time with the frames.
    if (auto* rec = dynamic_cast<RecordingBackend*>(&SoundMixer::backend())) rec->advance(frameIntervalMs());
    SoundMixer::poll();
    if (onRender) onRender();
}

namespace {
// Frame times are whole multiples of the frame interval: snap away the drift of adding it.
double snapToFrame(double t, double rate) {
    // At 30 frames a second, 99.9999999 rounds to frame 3 and becomes exactly 100. A time not
    // within 1e-6 of a frame is left alone, such as one set after skipped frames.
    double k = std::round(t * rate / 1000.0);
    double exact = k * 1000.0 / rate;
    return std::abs(exact - t) < 1e-6 ? exact : t;
}
}  // namespace

void Runtime::stepFrame() {
    double target = snapToFrame(nextFrameAt_ + frameIntervalMs(), stage_->frameRate);
    if (virtual_) {
        fireDue(target);
        // fireDue moves the clock only as far as the last task, so the rest of the frame is added
        // here.
        virtualNow_ = target;
    } else {
        fireDue(nowMs());
    }
    nextFrameAt_ = target;
    tick();
}

void Runtime::advanceMs(double ms) {
    // Whole frames run first, with a small tolerance for rounding, then the tasks in the remaining
    // part of a frame. The final max keeps the clock from going back when that tolerance let a
    // frame end just past the target.
    double end = virtualNow_ + ms;
    while (nextFrameAt_ + frameIntervalMs() <= end + 1e-6) stepFrame();
    fireDue(end);
    virtualNow_ = std::max(virtualNow_, end);
}

double Runtime::pumpRealTime() {
    double now = nowMs();
    fireDue(now);
    if (now >= nextFrameAt_ + frameIntervalMs()) {
        // Skip frames that were missed instead of racing to catch up.
        if (now - nextFrameAt_ > 4 * frameIntervalMs()) nextFrameAt_ = now - frameIntervalMs();
        // One call ticks at most once. With a 40 ms interval, the last frame at 0 and now at 500,
        // the skip moves the frame time to 460 and this line to 500.
        nextFrameAt_ += frameIntervalMs();
        tick();
    }
    // The result is how many milliseconds the caller may wait: until the next frame or the
    // earliest task, and 0 if either is overdue.
    double next = nextFrameAt_ + frameIntervalMs();
    for (auto& t : tasks_) next = std::min(next, t.due);
    return std::max(0.0, next - nowMs());
}

// ---------------------------------------------------------------- Timer

Timer::Timer(double delayMs, int repeatCount)
    : delay(delayMs), repeatCount(repeatCount), order_(Runtime::get().newOrder()) {}

Timer::~Timer() {
    runningTimers().erase(this);
    if (task_) Runtime::get().cancel(task_);
}

void Timer::arm() {
    auto& rtm = Runtime::get();
    std::weak_ptr<EventDispatcher> weak = weak_from_this();
    Timer* raw = this;
    std::uint64_t id = dispatcherId();
    task_ = rtm.schedule(rtm.nowMs() + std::max(1.0, delay), [weak, raw, id]() {
        // A timer owned by shared_ptr is held here while it fires. One that is not has an empty
        // weak pointer, so its dispatcher id tells whether it still exists before the raw pointer
        // is used.
        auto hold = weak.lock();
        if (!hold && !EventDispatcher::isAlive(id)) return;
        raw->fire();
    }, order_);
}

void Timer::start() {
    if (running_) return;
    running_ = true;
    runningTimers().insert(this);
    auto w = weak_from_this().lock();
    // A running timer owns itself, so it goes on after its other owners let go; stopping breaks
    // this cycle.
    if (w) keepAlive_ = std::static_pointer_cast<Timer>(w);
    arm();
}

// Leaves keepAlive_ alone, so that fire can still send the completion event from a living object.
void Timer::halt() {
    running_ = false;
    runningTimers().erase(this);
    if (task_) Runtime::get().cancel(task_);
    task_ = 0;
}

void Timer::stop() {
    if (!running_) return;
    halt();
    keepAlive_.reset();  // may be the last reference: do nothing after this
}

void Timer::reset() {
    // Cleared before stop, which may destroy this timer.
    count_ = 0;
    stop();
}

void Timer::fire() {
    task_ = 0;
    if (!running_) return;
    // A listener may stop the timer and so drop its self-reference; this copy keeps the object
    // alive to the end of the method.
    auto hold = keepAlive_;
    ++count_;
    bool last = repeatCount > 0 && count_ >= repeatCount;
    // Armed before the event, so a listener's stop cancels the next firing and a listener that
    // throws does not end the repetition. A repeat count of 0 goes on without end.
    if (!last) arm();
    TimerEvent e(TimerEvent::TIMER);
    dispatchEvent(e);
    // The listener may already have stopped the timer, and then no completion event is sent.
    if (last && running_) {
        halt();
        TimerEvent c(TimerEvent::TIMER_COMPLETE);
        dispatchEvent(c);
        keepAlive_.reset();
    }
}

// ---------------------------------------------------------------- delays

namespace {
struct Delay {
    Runtime::TaskId task;
    double ms;
    bool repeat;
    std::function<void()> fn;
    unsigned long long order;
};
std::map<unsigned, Delay>& delays() {
    static auto* d = new std::map<unsigned, Delay>();
    return *d;
}
// Not set back by a reset, so an id from before cannot clear a newer delay.
unsigned g_nextDelay = 1;

void clearDelays() { delays().clear(); }

void armDelay(unsigned id) {
    auto it = delays().find(id);
    if (it == delays().end()) return;
    auto& rtm = Runtime::get();
    // The task captures just the id and looks the delay up when it fires. At least 1 ms must pass,
    // so a zero interval cannot keep fireDue looping at one virtual moment.
    it->second.task = rtm.schedule(rtm.nowMs() + std::max(1.0, it->second.ms), [id]() {
        auto jt = delays().find(id);
        if (jt == delays().end()) return;
        // Copied because the entry may be erased before or during the call. The entry is re-armed
        // or removed first, so the function can clear its own interval.
        auto fn = jt->second.fn;
        if (jt->second.repeat) armDelay(id);
        else delays().erase(jt);
        fn();
    }, it->second.order);
}
}  // namespace

unsigned setTimeout(std::function<void()> fn, double ms) {
    unsigned id = g_nextDelay++;
    delays()[id] = {0, ms, false, std::move(fn), Runtime::get().newOrder()};
    armDelay(id);
    return id;
}

void clearTimeout(unsigned id) {
    auto it = delays().find(id);
    if (it == delays().end()) return;
    // The pending task goes together with the entry. An unknown or already fired id does nothing.
    Runtime::get().cancel(it->second.task);
    delays().erase(it);
}

unsigned setInterval(std::function<void()> fn, double ms) {
    unsigned id = g_nextDelay++;
    delays()[id] = {0, ms, true, std::move(fn), Runtime::get().newOrder()};
    armDelay(id);
    return id;
}

void clearInterval(unsigned id) { clearTimeout(id); }

}  // namespace rt
