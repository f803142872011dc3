/*
 * Carries the name of a removed package to listeners, as an optional value because a notice may
 * come without one.
 */
#pragma once
// The plug-in's notice that a package was removed from the device.
#include <memory>
#include <optional>
#include <string>

#include "runtime/Events.h"

namespace talvorn::extension {

class PackageManagerEvent : public rt::Event {
public:
    static constexpr const char* PACKAGE_REMOVED = "packagemanager:packageremoved";

    explicit PackageManagerEvent(std::string type, std::optional<std::string> packageName = std::nullopt,
                                 bool bubbles = false, bool cancelable = false)
        : rt::Event(std::move(type), bubbles, cancelable), packageName(std::move(packageName)) {}

    std::optional<std::string> packageName;  // none by default

    // Builds a new event from the type, name and two flags; the state of a dispatch under way,
    // such as its target, is not passed on.
    std::unique_ptr<PackageManagerEvent> clone() const {
        return std::make_unique<PackageManagerEvent>(type, packageName, bubbles, cancelable);
    }

private:
    static constexpr const char* TAG = "PackageManagerEvent";
};

}  // namespace talvorn::extension
