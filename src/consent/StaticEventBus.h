#pragma once
// The static event bus of a consent singleton: static addEventListener, removeEventListener,
// hasEventListener and dispatchEvent over one private dispatcher per class, which exists before
// the singleton is made (listeners are attached before init()) and lives for the whole program.
#include <string>

#include "runtime/Events.h"

namespace consent {

template <class Owner>
class StaticEventBus {
public:
    // Adds a listener; the same key added twice counts once.
    static void addEventListener(const std::string& type, rt::ListenerKey key, rt::EventHandler handler, int priority = 0) {
        bus().addEventListener(type, std::move(key), std::move(handler), priority);
    }
    // Removes the listener of that key, if any.
    static void removeEventListener(const std::string& type, const rt::ListenerKey& key) { bus().removeEventListener(type, key); }
    // Whether any listener of that type is attached.
    static bool hasEventListener(const std::string& type) { return bus().hasEventListener(type); }
    // The same as hasEventListener: the bus has no parents.
    static bool willTrigger(const std::string& type) { return hasEventListener(type); }
    // Delivers the event to the listeners of its type.
    static bool dispatchEvent(rt::Event& e) { return bus().dispatchEvent(e); }

protected:
    // Forgets every listener (for tests that start over).
    static void removeAllBusListeners() { bus().removeAllListeners(); }

private:
    static rt::EventDispatcher& bus() {
        static auto* d = new std::shared_ptr<rt::EventDispatcher>(std::make_shared<rt::EventDispatcher>());
        return **d;
    }
};

}  // namespace consent
