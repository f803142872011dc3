#pragma once
// The native-extension bridge: a context made by extension id, calls by name with arguments
// and answers as rt::Value, and status notices (rt::StatusEvent of type "status" with a code
// and a level text).
//
// Desktop and simulated iOS: no native contexts (making one answers none).
// Simulated Android: the maker's plug-in "com.talvorn.Plugin" (SimulatedTalvornPlugin).
// Test form: TestExtensionContext, scripted answers and failures with a call log.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/Events.h"
#include "runtime/Value.h"

namespace extensions {

class IExtensionContext : public rt::EventDispatcher {
public:
    virtual const std::string& extensionId() const = 0;
    // Calls a function of the native side. Throws std::runtime_error when it fails (a name the
    // extension does not know, arguments it cannot take, a disposed context).
    virtual rt::Value call(const std::string& name, const std::vector<rt::Value>& args = {}) = 0;
    virtual void dispose() = 0;
    virtual bool disposed() const = 0;

protected:
    // A status notice as the native side sends it.
    void sendStatus(const std::string& code, const std::string& level);
};

// Makes the context of an extension id, or none where the extension has no native part.
using ExtensionContextMaker = std::function<std::shared_ptr<IExtensionContext>(const std::string& id, const std::string& contextType)>;

// The simulated Android side of "com.talvorn.Plugin".
//   "isSupported" -> true; "version" -> NATIVE_VERSION; "implementation" -> "android";
//   "deviceUniqueId" (type text, default "vendor") -> a random id per type, made on the first
//   run and kept under the data root; "addEventListener" (event type) -> the plug-in starts
//   sending that notice. Any other name throws.
// notifyPackageRemoved sends, on the next turn, the "packagemanager:packageremoved" notice
// with {"packageName": NAME} as its level, once "addEventListener" asked for it.
class SimulatedTalvornPlugin final : public IExtensionContext {
public:
    static constexpr const char* EXTENSION_ID = "com.talvorn.Plugin";
    static constexpr const char* NATIVE_VERSION = "1.1.129";
    static constexpr const char* PACKAGE_REMOVED = "packagemanager:packageremoved";

    const std::string& extensionId() const override { return id_; }
    rt::Value call(const std::string& name, const std::vector<rt::Value>& args = {}) override;
    void dispose() override { disposed_ = true; }
    bool disposed() const override { return disposed_; }

    // False when nobody asked for the notice (then nothing is sent).
    bool notifyPackageRemoved(const std::string& packageName);

private:
    std::string id_ = EXTENSION_ID;
    bool disposed_ = false;
    std::set<std::string> notices_;
};

// The simulated Android's contexts: SimulatedTalvornPlugin for its id, none for others.
std::shared_ptr<IExtensionContext> makeSimulatedAndroidContext(const std::string& id, const std::string& contextType);

class TestExtensionContext final : public IExtensionContext {
public:
    explicit TestExtensionContext(std::string id) : id_(std::move(id)) {}
    std::map<std::string, rt::Value> answers;  // by function name; a name not here throws
    std::set<std::string> failing;             // these names throw
    std::vector<std::string> calls;            // "NAME", then each argument's text form

    const std::string& extensionId() const override { return id_; }
    rt::Value call(const std::string& name, const std::vector<rt::Value>& args = {}) override;
    void dispose() override;
    bool disposed() const override { return disposed_; }
    // Sends a status notice now, as the native side would.
    void notify(const std::string& code, const std::string& level) { sendStatus(code, level); }

private:
    std::string id_;
    bool disposed_ = false;
};

}  // namespace extensions
