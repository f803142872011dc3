/*
 * Keeps two process-wide tables by name, one of factories that make display objects and one of
 * getters that hand out services. Both are created on first use and never destroyed, so
 * registering from another file's static initialiser and looking up during exit both work. An
 * unknown name, a mismatched service type or a std::exception from the stored function ends in
 * null instead of reaching the caller; the last two are also logged.
 */
#include "runtime/Registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

#include "runtime/Log.h"
#include "runtime/MovieClip.h"

namespace rt {

namespace {
std::map<std::string, ClassRegistry::Factory>& classes() {
    static auto* m = new std::map<std::string, ClassRegistry::Factory>();
    return *m;
}
struct Service {
    std::type_index type;
    std::function<std::shared_ptr<void>()> getter;
};
std::map<std::string, Service>& services() {
    static auto* m = new std::map<std::string, Service>();
    return *m;
}
}  // namespace

void ClassRegistry::add(const std::string& name, Factory f) { classes()[name] = std::move(f); }
bool ClassRegistry::has(const std::string& name) { return classes().count(name) > 0; }
void ClassRegistry::remove(const std::string& name) { classes().erase(name); }

DisplayObjectPtr ClassRegistry::create(const std::string& name) {
    auto it = classes().find(name);
    if (it == classes().end()) return nullptr;
    try {
        DisplayObjectPtr obj = it->second();
        if (!obj) return nullptr;
        // A name the factory has set itself stays; only an empty one is filled in.
        if (obj->symbolName().empty()) obj->setSymbolName(name);
        // Still inside the try, so a std::exception thrown while building also gives null.
        if (auto* mc = dynamic_cast<MovieClip*>(obj.get())) mc->buildIfNeeded();
        return obj;
    } catch (const std::exception& e) {
        rt::log("[Library] cannot make " + name + ": " + e.what());
        return nullptr;
    }
}

std::vector<std::string> ClassRegistry::names() {
    std::vector<std::string> v;
    for (auto& [k, f] : classes()) v.push_back(k);
    return v;
}

std::string typeName(std::type_index type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> dem(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && dem ? std::string(dem.get()) : std::string(type.name());
}

void ServiceRegistry::addTyped(const std::string& name, std::type_index type, std::function<std::shared_ptr<void>()> getter) {
    // std::type_index has no default constructor, so operator[] would not compile here.
    services().insert_or_assign(name, Service{type, std::move(getter)});
}
bool ServiceRegistry::has(const std::string& name) { return services().count(name) > 0; }
void ServiceRegistry::remove(const std::string& name) { services().erase(name); }
std::shared_ptr<void> ServiceRegistry::getTyped(const std::string& name, std::type_index type) {
    auto it = services().find(name);
    if (it == services().end()) return nullptr;
    // The match must be exact, because get<T> casts the void pointer straight to T. A service
    // added as a derived class and asked for as its base gives null.
    if (it->second.type != type) {
        rt::log("[Library] service " + name + " is a " + typeName(it->second.type) + ", not a " + typeName(type));
        return nullptr;
    }
    try {
        return it->second.getter();
    } catch (const std::exception& e) {
        rt::log("[Library] cannot get " + name + ": " + e.what());
        return nullptr;
    }
}

}  // namespace rt
