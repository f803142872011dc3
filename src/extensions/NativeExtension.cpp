/*
 * Answers calls by function name on behalf of a native plug-in and sends status notices back as
 * events. The simulated plug-in ties the two together through notices_: a call to
 * "addEventListener" records the wanted type, and notifyPackageRemoved() sends nothing until it is
 * there. Device ids go through FormState, so they outlast the context. The scripted context
 * answers from its tables and logs what it was asked.
 */
#include "extensions/NativeExtension.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "extensions/FormState.h"
#include "extensions/Reply.h"
#include "runtime/Log.h"

namespace extensions {

namespace {

constexpr const char* kLog = "[NativeExtension] ";

// An id type the plug-in takes: 1 to 32 letters.
bool usableIdType(const std::string& t) {
    if (t.empty() || t.size() > 32) return false;
    // The characters are taken as unsigned because std::isalpha is undefined for negative values.
    for (unsigned char c : t)
        if (!std::isalpha(c)) return false;
    return true;
}

// A missing argument and a none value both give the fallback, while a value of another type
// throws. The message counts from 1, so index 0 is "argument 1".
std::string textArg(const std::vector<rt::Value>& args, std::size_t i, const std::string& fallback) {
    if (i >= args.size() || args[i].isNone()) return fallback;
    if (!args[i].isString()) throw std::runtime_error("argument " + std::to_string(i + 1) + " is not a text");
    return args[i].asString();
}

}  // namespace

// Dispatches at once; a caller that wants a later turn has to schedule this call itself.
void IExtensionContext::sendStatus(const std::string& code, const std::string& level) {
    rt::StatusEvent e(rt::StatusEvent::STATUS);
    e.code = code;
    e.level = level;
    dispatchEvent(e);
}

// ---------------------------------------------------------------- simulated Android plug-in

rt::Value SimulatedTalvornPlugin::call(const std::string& name, const std::vector<rt::Value>& args) {
    // Tested before the name, so even "isSupported" throws after dispose().
    if (disposed_) throw std::runtime_error("the extension context is disposed");
    if (name == "isSupported") return true;
    if (name == "version") return NATIVE_VERSION;
    if (name == "implementation") return "android";
    if (name == "deviceUniqueId") {
        const std::string type = textArg(args, 0, "vendor");
        // The type becomes part of a store key, so it is checked first: "vendor" is kept under
        // "deviceUniqueId.vendor", and each type has its own id.
        if (!usableIdType(type)) throw std::runtime_error("unknown id type");
        FormState state("talvornPlugin");
        const std::string id = stableId(state, "deviceUniqueId." + type, newHexId16);
        rt::log(std::string(kLog) + "deviceUniqueId(" + type + ") = " + rt::maskId(id));
        return id;
    }
    if (name == "addEventListener") {
        const std::string type = textArg(args, 0, "");
        if (type != PACKAGE_REMOVED) throw std::runtime_error("unknown event type");
        // A set, so asking twice still sends one notice per removal.
        notices_.insert(type);
        return rt::Value();
    }
    // The name is cut to 64 characters to keep the message short.
    throw std::runtime_error("the extension has no function \"" + name.substr(0, 64) + "\"");
}

bool SimulatedTalvornPlugin::notifyPackageRemoved(const std::string& packageName) {
    if (disposed_ || !notices_.count(PACKAGE_REMOVED)) return false;
    // Built as JSON and not by joining strings, so that quotes in the name are escaped; "a.b"
    // gives {"packageName":"a.b"}.
    const std::string level = nlohmann::json{{"packageName", packageName}}.dump();
    rt::log(std::string(kLog) + "package removed: " + packageName);
    // The level text is captured by value, as the notice goes out after this function has
    // returned.
    runFor(*this, When::NextTurn, 0, [level](rt::EventDispatcher& self) {
        static_cast<SimulatedTalvornPlugin&>(self).sendStatus(PACKAGE_REMOVED, level);
    });
    // True means that the notice is scheduled, not that a listener has seen it.
    return true;
}

std::shared_ptr<IExtensionContext> makeSimulatedAndroidContext(const std::string& id, const std::string&) {
    if (id != SimulatedTalvornPlugin::EXTENSION_ID) return nullptr;
    return std::make_shared<SimulatedTalvornPlugin>();
}

// ---------------------------------------------------------------- test form

rt::Value TestExtensionContext::call(const std::string& name, const std::vector<rt::Value>& args) {
    std::string line = name;
    for (const auto& a : args) line += " " + a.toString();
    // Logged before any check, so refused and failing calls appear in the log too.
    calls.push_back(line);
    if (disposed_) throw std::runtime_error("the extension context is disposed");
    // A name in `failing` throws even when it also has an answer.
    if (failing.count(name)) throw std::runtime_error("scripted failure of " + name);
    auto it = answers.find(name);
    if (it == answers.end()) throw std::runtime_error("the extension has no function \"" + name + "\"");
    return it->second;
}

void TestExtensionContext::dispose() {
    calls.push_back("dispose");
    disposed_ = true;
}

}  // namespace extensions
