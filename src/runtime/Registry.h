#pragma once
// Run-time lookup of classes by name: library symbols and the system's own classes that
// other parts find by name. Making an instance may fail (unknown name, or its factory
// threw): the answer is then none. Each instance knows the name it was made from, so a new
// instance from the class of an instance is `create(obj.symbolName())`.
#include <functional>
#include <memory>
#include <string>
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

// Non-display classes found by name (services that look each other up).
class ServiceRegistry {
public:
    static void add(const std::string& name, std::function<std::shared_ptr<void>()> getter);
    static bool has(const std::string& name);
    template <class T> static std::shared_ptr<T> get(const std::string& name) { return std::static_pointer_cast<T>(getRaw(name)); }
    static std::shared_ptr<void> getRaw(const std::string& name);
    static void remove(const std::string& name);
};

}  // namespace rt
