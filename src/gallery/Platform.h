#pragma once
// Which runtime runs the app: the OS tag (the first three letters of the runtime's version
// string: "AND", "IOS", "WIN", "MAC", "LNX"), whether the device is mobile (the tag names
// none of the desktop systems) and whether this is the application runtime, which has a
// file system. Making one writes the line "[Platform]   APP|BROWSER, MOBILE|DESKTOP, TAG".
#include <functional>
#include <string>
#include <string_view>

namespace gallery {

class Platform {
public:
    // Answers whether the runtime's application object can be found; a probe that throws
    // answers false.
    using RuntimeProbe = std::function<bool()>;

    // The probe used by platforms made from now on; an empty function restores the default,
    // which answers true: this program always runs as the application runtime.
    static void setRuntimeProbe(RuntimeProbe probe);

    // From rt::device().version.
    Platform();
    explicit Platform(std::string_view runtimeVersion);
    // The same detection without the log line (for a component that writes its own).
    struct Quiet {};
    Platform(std::string_view runtimeVersion, Quiet);

    bool appRuntime() const { return appRuntime_; }
    bool mobile() const { return mobile_; }
    const std::string& platformOS() const { return os_; }

private:
    std::string os_;
    bool appRuntime_ = false;
    bool mobile_ = false;
};

}  // namespace gallery
