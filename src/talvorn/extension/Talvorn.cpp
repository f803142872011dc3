/*
 * Owns the single bridge object and its native context. Every route to the object goes through
 * make, which constructs it, attaches the status listener and only then stores it. Calls go out by
 * name through the context, and its status notices come back through onStatus as events. Disposing
 * closes the context and empties the slot, so the next use builds a new bridge.
 */
#include "talvorn/extension/Talvorn.h"

#include <stdexcept>

#include "extensions/Extensions.h"
#include "runtime/Device.h"
#include "talvorn/extension/PackageManagerEvent.h"
#include "talvorn/extension/Version.h"
#include "talvorn/utils/AnswerJson.h"

namespace talvorn::extension {

namespace {
constexpr const char* ERROR_CREATION = "The native extension context could not be created";
constexpr const char* ERROR_SINGLETON_NATIVE =
    "The singleton has already been created. Use Talvorn.service to access the functionality";
constexpr const char* ERROR_SINGLETON_DEFAULT =
    "The extension has already been created. Use ExtensionClass.service to access the functionality of the class";

std::shared_ptr<Talvorn>& instanceSlot() {
    static std::shared_ptr<Talvorn> s;
    return s;
}
// Raised only while make constructs. The constructor must be public for make_shared, and this flag
// is what stops direct use.
bool& shouldCreateInstance() {
    static bool b = false;
    return b;
}
std::optional<Talvorn::Form>& forcedForm() {
    static std::optional<Talvorn::Form> f;
    return f;
}
}  // namespace

Talvorn::Form Talvorn::form() {
    if (forcedForm()) return *forcedForm();
    return rt::device().osTag() == "AND" ? Form::Native : Form::Default;
}

void Talvorn::useForm(std::optional<Form> f) { forcedForm() = f; }

const char* Talvorn::VERSION() { return form() == Form::Native ? Version::VERSION : "1"; }

Talvorn::Talvorn() {
    bool native = form() == Form::Native;
    if (!shouldCreateInstance()) throw std::runtime_error(native ? ERROR_SINGLETON_NATIVE : ERROR_SINGLETON_DEFAULT);
    if (!native) return;
    extensionId_ = EXT_CONTEXT_ID;
    // The default form returns before this, so its context stays null; other methods test for
    // that.
    extContext_ = extensions::createExtensionContext(EXT_CONTEXT_ID, "");
    if (!extContext_) throw std::runtime_error(ERROR_CREATION);
}

Talvorn::~Talvorn() {
    // The key must match the one used in make, the object's address with the same name. After
    // dispose there is no context and nothing to remove.
    if (extContext_) extContext_->removeEventListener(rt::StatusEvent::STATUS, {this, "talvorn.status"});
}

std::shared_ptr<Talvorn> Talvorn::make() {
    auto& slot = instanceSlot();
    if (slot) return slot;
    shouldCreateInstance() = true;
    std::shared_ptr<Talvorn> made;
    try {
        made = std::make_shared<Talvorn>();
    } catch (...) {
        // Lowered on failure as well, or a later direct construction would be let through.
        shouldCreateInstance() = false;
        throw;
    }
    shouldCreateInstance() = false;
    // Attached here and not in the constructor, because a weak pointer needs the finished shared
    // one.
    if (made->extContext_) {
        // Held weakly: the context never keeps the bridge alive.
        std::weak_ptr<Talvorn> weak = made;
        made->extContext_->addEventListener(rt::StatusEvent::STATUS, {made.get(), "talvorn.status"}, [weak](rt::Event& e) {
            if (auto self = weak.lock()) self->onStatus(e);
        });
    }
    // Stored last, so a throw above leaves the slot empty.
    slot = made;
    return slot;
}

Talvorn& Talvorn::service() { return *make(); }

void Talvorn::init(std::string_view) { make(); }

bool Talvorn::isSupported() {
    if (form() == Form::Default) return true;
    // Outside the try: a context that can't be created throws to the caller, while a failed call
    // gives false.
    auto self = make();
    try {
        return self->extContext_->call("isSupported").toBoolean();
    } catch (...) {
        return false;
    }
}

bool Talvorn::exists() { return instanceSlot() != nullptr; }

void Talvorn::resetForTests() {
    instanceSlot().reset();
    forcedForm().reset();
}

// A second call finds no context and does nothing more. References from service end here unless
// someone else holds the object.
void Talvorn::dispose() {
    auto keep = instanceSlot();  // this object stays alive until the call returns
    if (extContext_) {
        // The listener goes first, so notices sent while the context closes don't reach this
        // object.
        extContext_->removeEventListener(rt::StatusEvent::STATUS, {this, "talvorn.status"});
        extContext_->dispose();
        extContext_.reset();
    }
    // Clears the slot only when it holds this very object.
    if (instanceSlot().get() == this) instanceSlot().reset();
}

std::string Talvorn::nativeVersion() {
    // True in the default form and after dispose; both give "0".
    if (!extContext_) return VERSION_DEFAULT;
    try {
        return extContext_->call("version").toString();
    } catch (...) {
        return VERSION_DEFAULT;
    }
}

std::string Talvorn::implementation() {
    if (form() == Form::Default) return "default";
    if (!extContext_) return IMPLEMENTATION_DEFAULT;
    try {
        return extContext_->call("implementation").toString();
    } catch (...) {
        return IMPLEMENTATION_DEFAULT;
    }
}

std::string Talvorn::uniqueId(const std::string& type) {
    // The type plays no part in this form, and the result is empty when no interface has an
    // address.
    if (form() == Form::Default) {
        for (const auto& i : extensions::reachability()->networkInterfaces())
            if (!i.hardwareAddress.empty()) return i.hardwareAddress;
        return {};
    }
    // After dispose the native form throws here instead of giving an empty id.
    if (!extContext_) throw std::runtime_error(ERROR_CREATION);
    return extContext_->call("deviceUniqueId", {rt::Value(type)}).toString();
}

void Talvorn::addEventListener(const std::string& type, rt::ListenerKey key, rt::EventHandler handler, int priority) {
    // The listener is registered before the plug-in is asked, so it stays when that call fails.
    // The request is repeated for each such registration.
    rt::EventDispatcher::addEventListener(type, std::move(key), std::move(handler), priority);
    if (type == PackageManagerEvent::PACKAGE_REMOVED && extContext_) {
        try {
            extContext_->call("addEventListener", {rt::Value(type)});
        } catch (...) {
        }
    }
}

void Talvorn::onStatus(rt::Event& e) {
    // The try also covers the dispatches, so an exception a listener lets out through them ends
    // here.
    try {
        auto* status = dynamic_cast<rt::StatusEvent*>(&e);
        if (!status) return;
        if (status->code == "extension:error") {
            rt::ErrorEvent err(ERROR_EVENT);
            err.text = status->level;
            dispatchEvent(err);
        } else if (status->code == PackageManagerEvent::PACKAGE_REMOVED) {
            // The notice's level holds a JSON object. Other text drops the notice, but an object
            // without a string "packageName" still sends the event, with no name.
            auto j = AnswerJson::parseObject(status->level);
            if (!j) return;
            auto name = AnswerJson::text(*j, "packageName");
            PackageManagerEvent pe(PackageManagerEvent::PACKAGE_REMOVED, name);
            dispatchEvent(pe);
        }
    } catch (...) {
        // A notice that cannot be handled is dropped.
    }
}

}  // namespace talvorn::extension
