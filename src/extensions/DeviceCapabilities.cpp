/*
 * Answers both queries from rt::device() anew on each call, while the test form logs the query's
 * name before returning the value preset in its field.
 */
#include "extensions/DeviceCapabilities.h"

#include "runtime/Device.h"

namespace extensions {

double DeviceInfoCapabilities::screenInches() const { return rt::device().inches; }
bool DeviceInfoCapabilities::isTablet() const { return rt::device().tablet; }

double TestDeviceCapabilities::screenInches() const {
    calls.push_back("screenInches");
    return inches;
}

bool TestDeviceCapabilities::isTablet() const {
    calls.push_back("isTablet");
    return tablet;
}

}  // namespace extensions
