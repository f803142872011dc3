#pragma once
// What the program knows of the device and of itself. The desktop run describes the desktop;
// a simulated phone (--device) sets a phone's description with setDevice.
#include <string>
#include <string_view>

namespace rt {

struct DeviceInfo {
    std::string version;       // runtime version, e.g. "AND 32,0,0,0"; first three letters: OS tag
    std::string manufacturer;  // e.g. "Android Linux", "iOS", "Linux"
    std::string language;      // two-letter code, e.g. "en"
    int screenWidth = 0, screenHeight = 0;  // pixels
    double inches = 0;                      // screen diagonal
    bool tablet = false;

    std::string osTag() const { return version.substr(0, 3); }
};

struct AppInfo {
    std::string id = "air.com.talvorn.tardimo";
    std::string version = "1.0.0";
};

// Until setDevice: deviceFor("desktop", 1280, 768, systemLanguage()).
const DeviceInfo& device();
void setDevice(DeviceInfo info);

const AppInfo& appInfo();
void setAppInfo(AppInfo info);

// A device of a kind: "android" (version "AND 32,0,0,0", manufacturer "Android Linux"),
// "ios" ("IOS 32,0,0,0", "iOS") or "desktop" ("LNX 32,0,0,0", "Linux"). Phones and tablets
// get their diagonal from the pixel size at 160 pixels per inch and are tablets from 7 inches
// on; the desktop has a 15.6-inch screen and is never a tablet. Any other kind throws
// std::invalid_argument.
DeviceInfo deviceFor(std::string_view kind, int width, int height, std::string language);

// The language of the user's locale (LC_ALL, else LC_MESSAGES, else LANG): its first two
// letters in lower case; "en" when none is set, for "C" and "POSIX", or when the value does
// not start with two letters.
std::string systemLanguage();

}  // namespace rt
