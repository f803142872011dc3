#pragma once
// Events and the dispatcher.
//
// Listeners are keyed by (type, listener identity): adding the same identity twice for
// a type keeps one registration. Identities are an owner plus a tag; `on()` builds one from
// an object and a member function. Every dispatcher gets an id at construction that no
// later dispatcher receives, and a listener knows its owner by that id: a listener whose
// owner is gone never runs, even when a new object now lives at the owner's address. Higher priority runs first, then registration
// order. A dispatch runs over a snapshot of the listeners: listeners added during a dispatch
// wait for the next one, listeners removed before their turn are skipped. An exception
// thrown by a listener is caught and logged, and the next listener still runs.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {

class EventDispatcher;

enum class EventPhase { AtTarget = 2, Bubbling = 3 };

class Event {
public:
    // Display list and lifecycle
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* ADDED = "added";
    static constexpr const char* REMOVED = "removed";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* DEACTIVATE = "deactivate";
    static constexpr const char* EXITING = "exiting";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* CHANGE = "change";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* CLOSE = "close";
    static constexpr const char* NETWORK_CHANGE = "networkChange";

    explicit Event(std::string type, bool bubbles = false, bool cancelable = false)
        : type(std::move(type)), bubbles(bubbles), cancelable(cancelable) {}
    virtual ~Event() = default;
    Event(const Event&) = default;

    std::string type;
    bool bubbles = false;
    bool cancelable = false;
    EventDispatcher* target = nullptr;         // valid during the dispatch
    EventDispatcher* currentTarget = nullptr;  // valid during the dispatch
    EventPhase eventPhase = EventPhase::AtTarget;

    void stopPropagation() { stopped_ = true; }
    void stopImmediatePropagation() { stopped_ = stoppedNow_ = true; }
    void preventDefault() { if (cancelable) prevented_ = true; }
    bool isDefaultPrevented() const { return prevented_; }
    bool propagationStopped() const { return stopped_; }
    bool immediateStopped() const { return stoppedNow_; }

    template <class T> T* targetAs() const { return dynamic_cast<T*>(target); }
    template <class T> T* currentTargetAs() const { return dynamic_cast<T*>(currentTarget); }

private:
    bool stopped_ = false, stoppedNow_ = false, prevented_ = false;
};

class MouseEvent : public Event {
public:
    static constexpr const char* CLICK = "click";
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    static constexpr const char* MOUSE_MOVE = "mouseMove";
    static constexpr const char* MOUSE_OVER = "mouseOver";
    static constexpr const char* MOUSE_OUT = "mouseOut";
    static constexpr const char* ROLL_OVER = "rollOver";
    static constexpr const char* ROLL_OUT = "rollOut";

    using Event::Event;
    double stageX = 0, stageY = 0;  // design (stage) coordinates
    double localX = 0, localY = 0;  // in the target's coordinates
    bool buttonDown = false;
    EventDispatcher* relatedObject = nullptr;
};

class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";
    using Event::Event;
    unsigned keyCode = 0;
};

// Key codes of the device keys.
namespace Keyboard {
inline constexpr unsigned BACK = 0x01000016;
inline constexpr unsigned MENU = 0x01000012;
inline constexpr unsigned SEARCH = 0x0100001F;
inline constexpr unsigned ESCAPE = 27;
}  // namespace Keyboard

class TimerEvent : public Event {
public:
    static constexpr const char* TIMER = "timer";
    static constexpr const char* TIMER_COMPLETE = "timerComplete";
    using Event::Event;
};

// A status or error event carrying a code and a level text (extensions, network).
class StatusEvent : public Event {
public:
    static constexpr const char* STATUS = "status";
    using Event::Event;
    std::string code, level;
};

class ErrorEvent : public Event {
public:
    static constexpr const char* IO_ERROR = "ioError";
    static constexpr const char* SECURITY_ERROR = "securityError";
    using Event::Event;
    std::string text;
};

using EventHandler = std::function<void(Event&)>;

// The identity of a listener: an owner and a tag naming the handler. A dispatcher owner is
// also known by its id, so that a new object at a dead owner's address is another owner.
struct ListenerKey {
    const void* owner = nullptr;
    std::string tag;
    std::uint64_t ownerId = 0;  // the owner's dispatcher id; 0 when the owner is no dispatcher
    bool operator==(const ListenerKey& o) const {
        return owner == o.owner && ownerId == o.ownerId && tag == o.tag;
    }

    template <class C, class E>
    static ListenerKey of(const C* obj, void (C::*fn)(E&));
    // A fresh identity for a lambda that must be removable later.
    static ListenerKey unique();
};

class EventDispatcher : public std::enable_shared_from_this<EventDispatcher> {
public:
    EventDispatcher();
    // This object's id: unique for the life of the program, never reused.
    std::uint64_t dispatcherId() const { return id_; }
    // True while the dispatcher with this id exists.
    static bool isAlive(std::uint64_t id);

    virtual ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void addEventListener(const std::string& type, ListenerKey key, EventHandler handler, int priority = 0);
    void removeEventListener(const std::string& type, const ListenerKey& key);
    bool hasEventListener(const std::string& type) const;
    // How many listeners of the type this object has.
    std::size_t listenerCount(const std::string& type) const;
    bool hasListener(const std::string& type, const ListenerKey& key) const;
    void removeAllListeners();

    // Member-function listener: on(type, this, &Class::handler). When the object is owned by
    // a shared pointer the handler holds it weakly while it runs; a dispatcher owner is known
    // by its id, and the handler is skipped once that owner is gone.
    template <class C, class E>
    void on(const std::string& type, C* obj, void (C::*fn)(E&), int priority = 0) {
        auto key = ListenerKey::of(obj, fn);
        std::weak_ptr<const void> alive;
        if constexpr (std::is_base_of_v<EventDispatcher, C>) {
            auto w = static_cast<const EventDispatcher*>(obj)->weak_from_this();
            if (!w.expired()) alive = std::shared_ptr<const void>(w.lock(), obj);
        }
        bool tracked = !alive.expired();
        std::uint64_t ownerId = key.ownerId;
        addEventListener(type, std::move(key), [obj, fn, alive, tracked, ownerId](Event& e) {
            std::shared_ptr<const void> hold;
            if (tracked) { hold = alive.lock(); if (!hold) return; }
            if (ownerId != 0 && !isAlive(ownerId)) return;
            E* ev = dynamic_cast<E*>(&e);
            if (ev) (obj->*fn)(*ev);
        }, priority);
    }
    template <class C, class E>
    void off(const std::string& type, C* obj, void (C::*fn)(E&)) {
        removeEventListener(type, ListenerKey::of(obj, fn));
    }
    template <class C, class E>
    bool hasOn(const std::string& type, C* obj, void (C::*fn)(E&)) const {
        return hasListener(type, ListenerKey::of(obj, fn));
    }

    // Dispatches to this object's listeners only (no bubbling). Sets target when unset.
    // Returns false when the event was cancelable and its default was prevented.
    virtual bool dispatchEvent(Event& e);
    bool dispatchEvent(Event&& e) { return dispatchEvent(e); }

    // Runs this object's listeners for the event as it stands (used by bubbling).
    void deliver(Event& e);

    // Every dispatcher with an enter-frame listener receives the frame tick, on the
    // display list or not, in the order in which they first listened.
    static void broadcastEnterFrame();

private:
    struct Entry {
        std::string type;
        ListenerKey key;
        EventHandler handler;
        int priority;
        unsigned long long order;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    void updateFrameRegistration();
    bool inFrameList_ = false;
    const std::uint64_t id_;
};

template <class C, class E>
ListenerKey ListenerKey::of(const C* obj, void (C::*fn)(E&)) {
    std::string bytes(sizeof(fn), '\0');
    std::memcpy(bytes.data(), &fn, sizeof(fn));
    std::uint64_t id = 0;
    if constexpr (std::is_base_of_v<EventDispatcher, C>) id = static_cast<const EventDispatcher*>(obj)->dispatcherId();
    return {static_cast<const void*>(obj), "mf:" + bytes, id};
}

// A pointer to a dispatcher that is not owned, which reads as null once the dispatcher is
// gone (known by its id, so a new object at the same address is not mistaken for it).
template <class T>
class LiveRef {
public:
    LiveRef() = default;
    LiveRef(T* p) : ptr_(p), id_(p ? p->dispatcherId() : 0) {}
    T* get() const { return ptr_ && EventDispatcher::isAlive(id_) ? ptr_ : nullptr; }

private:
    T* ptr_ = nullptr;
    std::uint64_t id_ = 0;
};

}  // namespace rt
