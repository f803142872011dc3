#pragma once
// The bridge to the maker's native plug-in "com.talvorn.Plugin": a singleton event source that
// passes calls by name to the plug-in's native context and turns its status notices into
// events ("error" with the notice's level as text; PackageManagerEvent::PACKAGE_REMOVED).
//
// Two forms with one face. The native form opens the plug-in's context; the default form needs
// no native part and answers from the runtime alone (the device id is the first non-empty
// hardware address of the network interfaces). The form is the native one on devices whose
// build carries the plug-in's native part (Android), the default one everywhere else.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "extensions/NativeExtension.h"
#include "runtime/Events.h"

namespace talvorn::extension {

class Talvorn : public rt::EventDispatcher {
public:
    enum class Form { Native, Default };

    static constexpr const char* EXT_CONTEXT_ID = "com.talvorn.Plugin";
    static constexpr const char* VERSION_DEFAULT = "0";
    static constexpr const char* IMPLEMENTATION_DEFAULT = "unknown";
    static constexpr const char* VENDOR = "vendor";
    static constexpr const char* ERROR_EVENT = "error";

    // The form in use: the one forced by useForm, else chosen from the device.
    static Form form();
    static void useForm(std::optional<Form> form);  // tests; none: from the device
    // "1.1.129" (native form) or "1" (default form).
    static const char* VERSION();

    // Make the singleton on first use. The native form throws std::runtime_error with
    // "The native extension context could not be created" when the context cannot be made;
    // no singleton is left then, so the next use tries again.
    static Talvorn& service();
    static void init(std::string_view key = "");
    // Native form: the plug-in's "isSupported" (making the singleton); default form: true.
    static bool isSupported();
    static bool exists();
    static void resetForTests();

    // Constructing outside service/init/isSupported throws the singleton error text.
    Talvorn();
    ~Talvorn() override;

    void dispose();
    std::string version() const { return VERSION(); }
    std::string nativeVersion();
    std::string implementation();
    // Throws std::runtime_error when the plug-in's call fails (native form).
    std::string uniqueId(const std::string& type = VENDOR);
    const std::string& extensionId() const { return extensionId_; }

    // Registers as usual; for PACKAGE_REMOVED the native form also asks the plug-in to send
    // that notice (a failure of that call is ignored).
    void addEventListener(const std::string& type, rt::ListenerKey key, rt::EventHandler handler, int priority = 0);

private:
    static std::shared_ptr<Talvorn> make();
    void onStatus(rt::Event& e);

    std::string extensionId_;
    std::shared_ptr<extensions::IExtensionContext> extContext_;
};

}  // namespace talvorn::extension
