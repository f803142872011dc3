#pragma once
// Run-time lookup of classes by name: library symbols and the system's own classes that
// other parts find by name. Making an instance may fail (unknown name, or its factory
// threw): the answer is then none. Each instance knows the name it was made from, so a new
// instance from the class of an instance is `create(obj.symbolName())`.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "runtime/Display.h"

namespace rt {

class ClassRegistry {
public:
    using Factory = std::function<DisplayObjectPtr()>;
    static void add(const std::string& name, Factory f);
    static bool has(const std::string& name);
    static DisplayObjectPtr create(const std::string& name);
    template <class T> static std::shared_ptr<T> createAs(const std::string& name) {
        return std::dynamic_pointer_cast<T>(create(name));
    }
    static std::vector<std::string> names();
    static void remove(const std::string& name);
};

// Non-display classes found by name (services that look each other up). Each service is
// registered with the type it hands out, and `get<T>` gives it only as that type: asked as
// another type it answers none and logs one line naming both.
class ServiceRegistry {
public:
    template <class T>
    static void add(const std::string& name, std::function<std::shared_ptr<std::type_identity_t<T>>()> getter) {
        static_assert(!std::is_void_v<T>, "a service is registered with the type it hands out");
        addTyped(name, typeid(T), [g = std::move(getter)]() -> std::shared_ptr<void> { return g(); });
    }
    static bool has(const std::string& name);
    template <class T> static std::shared_ptr<T> get(const std::string& name) {
        return std::static_pointer_cast<T>(getTyped(name, typeid(T)));
    }
    static void remove(const std::string& name);

private:
    static void addTyped(const std::string& name, std::type_index type, std::function<std::shared_ptr<void>()> getter);
    static std::shared_ptr<void> getTyped(const std::string& name, std::type_index type);
};

// A type's readable name ("rt::SoundLibrary"), for messages.
std::string typeName(std::type_index type);

}  // namespace rt
