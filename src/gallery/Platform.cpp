/*
 * Works out the OS tag, the mobile flag and the runtime kind once, at construction. The
 * constructors chain: the default one supplies the device's version, the Quiet one detects, and
 * the one between them adds the log line.
 */
#include "gallery/Platform.h"

#include <exception>

#include "runtime/Device.h"
#include "runtime/Log.h"

namespace gallery {

namespace {
Platform::RuntimeProbe& probe() {
    static Platform::RuntimeProbe p;
    return p;
}
}  // namespace

void Platform::setRuntimeProbe(RuntimeProbe p) { probe() = std::move(p); }

Platform::Platform() : Platform(rt::device().version) {}

Platform::Platform(std::string_view runtimeVersion) : Platform(runtimeVersion, Quiet{}) {
    rt::log(std::string("[Platform]   ") + (appRuntime_ ? "APP" : "BROWSER") + ", " + (mobile_ ? "MOBILE" : "DESKTOP") + ", " + os_);
}

Platform::Platform(std::string_view runtimeVersion, Quiet) {
    os_ = std::string(runtimeVersion.substr(0, 3));
    try {
        appRuntime_ = probe() ? probe()() : true;
    } catch (const std::exception&) {
        appRuntime_ = false;
    }
    // A tag that names none of the three desktop systems counts as mobile, even the empty tag of
    // an empty version string.
    mobile_ = os_.find("WIN") == std::string::npos && os_.find("MAC") == std::string::npos &&
              os_.find("LNX") == std::string::npos;
}

}  // namespace gallery
