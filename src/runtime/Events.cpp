/*
 * Keeps each dispatcher's listeners, runs them for an event, and sends the frame tick to the
 * dispatchers that listen for it. Adding and removing edit a sorted list of shared entries, while
 * deliver() works on a copy of the matching ones, so handlers may change the list as it runs.
 * Changes to enter-frame listeners pass through updateFrameRegistration() into a process-wide
 * registry, which broadcastEnterFrame() walks. The registry, the set of live ids and the id
 * counter have no lock, so dispatchers must be used from one thread.
 */
#include "runtime/Events.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <unordered_set>

#include "runtime/Log.h"

namespace rt {

namespace {
unsigned long long g_order = 0;

// The dispatchers listening to the frame tick, in the order in which they first listened,
// each with its id: a dispatcher destroyed during a tick is known by its id, not its address.
struct FrameListener {
    EventDispatcher* dispatcher;
    std::uint64_t id;
};
// `list` gives the tick order and `live` a quick test by id during a broadcast; the two must
// always change together.
struct FrameRegistry {
    std::vector<FrameListener> list;
    std::unordered_set<std::uint64_t> live;
    void remove(std::uint64_t id) {
        live.erase(id);
        list.erase(std::remove_if(list.begin(), list.end(), [id](const FrameListener& f) { return f.id == id; }),
                   list.end());
    }
};
FrameRegistry& frameRegistry() {
    static FrameRegistry* r = new FrameRegistry();  // never destroyed: dispatchers may outlive statics
    return *r;
}
}  // namespace

ListenerKey ListenerKey::unique() {
    static std::atomic<unsigned long long> n{0};
    // Gives "unique:1", then "unique:2"; such a tag cannot equal a member-function key, whose tag
    // starts with "mf:".
    return {nullptr, "unique:" + std::to_string(++n)};
}

namespace {
std::unordered_set<std::uint64_t>& liveDispatchers() {
    static auto* s = new std::unordered_set<std::uint64_t>();
    return *s;
}
// The first id is 1, which leaves 0 free to mean "no dispatcher" in ListenerKey.
std::uint64_t nextDispatcherId() {
    static std::uint64_t n = 0;
    return ++n;
}
}  // namespace

EventDispatcher::EventDispatcher() : id_(nextDispatcherId()) { liveDispatchers().insert(id_); }

bool EventDispatcher::isAlive(std::uint64_t id) { return liveDispatchers().count(id) > 0; }

EventDispatcher::~EventDispatcher() {
    liveDispatchers().erase(id_);
    if (inFrameList_) frameRegistry().remove(id_);
}

void EventDispatcher::addEventListener(const std::string& type, ListenerKey key, EventHandler handler, int priority) {
    // A repeated add returns here, so the first handler and priority stay and the new ones are
    // dropped.
    for (auto& e : entries_)
        if (!e->removed && e->type == type && e->key == key) return;  // counted once
    auto entry = std::make_shared<Entry>(Entry{type, std::move(key), std::move(handler), priority, ++g_order});
    // Keep entries sorted: higher priority first, then registration order.
    auto pos = std::find_if(entries_.begin(), entries_.end(),
                            [&](const std::shared_ptr<Entry>& e) { return e->priority < priority; });
    // The position is the first entry of strictly lower priority: with priorities 5, 0, 0, a new 3
    // goes after the 5 and a new 0 goes last.
    entries_.insert(pos, std::move(entry));
    if (type == Event::ENTER_FRAME) updateFrameRegistration();
}

void EventDispatcher::removeEventListener(const std::string& type, const ListenerKey& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->type == type && (*it)->key == key && !(*it)->removed) {
            (*it)->removed = true;
            // The flag is set before the erase because a running deliver() may still hold this
            // entry in its snapshot. The erase invalidates the iterator, and duplicates are
            // refused on adding, so the loop ends here.
            entries_.erase(it);
            break;
        }
    }
    if (type == Event::ENTER_FRAME) updateFrameRegistration();
}

void EventDispatcher::removeAllListeners() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
    updateFrameRegistration();
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    for (auto& e : entries_)
        if (!e->removed && e->type == type) return true;
    return false;
}

std::size_t EventDispatcher::listenerCount(const std::string& type) const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(),
                                     [&](const std::shared_ptr<Entry>& e) { return !e->removed && e->type == type; }));
}

bool EventDispatcher::hasListener(const std::string& type, const ListenerKey& key) const {
    for (auto& e : entries_)
        if (!e->removed && e->type == type && e->key == key) return true;
    return false;
}

// Does nothing unless the wanted state differs from inFrameList_. A dispatcher that drops its last
// enter-frame listener and later adds one rejoins at the end of the tick order.
void EventDispatcher::updateFrameRegistration() {
    bool want = hasEventListener(Event::ENTER_FRAME);
    auto& reg = frameRegistry();
    if (want && !inFrameList_) {
        reg.list.push_back({this, id_});
        reg.live.insert(id_);
        inFrameList_ = true;
    } else if (!want && inFrameList_) {
        reg.remove(id_);
        inFrameList_ = false;
    }
}

void EventDispatcher::deliver(Event& e) {
    if (entries_.empty()) return;
    // Hold this object while its listeners run: a listener may drop the last reference.
    auto self = weak_from_this().lock();
    // The shared entries keep a handler alive while it runs, even if it removes itself.
    std::vector<std::shared_ptr<Entry>> snapshot;
    snapshot.reserve(entries_.size());
    for (auto& en : entries_)
        if (en->type == e.type) snapshot.push_back(en);
    e.currentTarget = this;
    for (auto& en : snapshot) {
        if (en->removed) continue;
        try {
            en->handler(e);
        } catch (const std::exception& ex) {
            rt::log("[Event] listener of \"" + e.type + "\" failed: " + ex.what());
        } catch (...) {
            rt::log("[Event] listener of \"" + e.type + "\" failed");
        }
        // Only an immediate stop ends the loop; after stopPropagation() this object's other
        // listeners still run.
        if (e.immediateStopped()) break;
    }
}

bool EventDispatcher::dispatchEvent(Event& e) {
    // A target set beforehand is kept.
    if (!e.target) e.target = this;
    e.eventPhase = EventPhase::AtTarget;
    deliver(e);
    return !e.isDefaultPrevented();
}

void EventDispatcher::broadcastEnterFrame() {
    auto& reg = frameRegistry();
    // Copied because handlers can add to or remove from the registry's list, which would
    // invalidate iteration over it.
    std::vector<FrameListener> snapshot = reg.list;
    for (const FrameListener& f : snapshot) {
        // This test must come before f.dispatcher is used, since the pointer may dangle by now.
        if (!reg.live.count(f.id)) continue;  // destroyed or stopped listening meanwhile
        // A fresh event for each dispatcher keeps one's stop flags from reaching the next.
        Event ev(Event::ENTER_FRAME);
        ev.target = f.dispatcher;
        f.dispatcher->deliver(ev);
    }
}

}  // namespace rt
