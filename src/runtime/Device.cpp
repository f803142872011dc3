/*
 * Keeps the descriptions of the device and the program in function-local statics, replaced as a
 * whole by the setters. If no device was set, the first call of device() builds a desktop one with
 * deviceFor and the language from systemLanguage, and keeps it. No lock guards either.
 */
#include "runtime/Device.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace rt {

namespace {

std::optional<DeviceInfo>& currentDevice() {
    static std::optional<DeviceInfo> info;
    return info;
}

AppInfo& currentApp() {
    static AppInfo info;
    return info;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const DeviceInfo& device() {
    // The locale is read once at most: later changes of the environment do not alter a stored
    // device.
    if (!currentDevice()) currentDevice() = deviceFor("desktop", 1280, 768, systemLanguage());
    return *currentDevice();
}

void setDevice(DeviceInfo info) { currentDevice() = std::move(info); }

const AppInfo& appInfo() { return currentApp(); }

void setAppInfo(AppInfo info) { currentApp() = std::move(info); }

DeviceInfo deviceFor(std::string_view kind, int width, int height, std::string language) {
    DeviceInfo d;
    d.screenWidth = width;
    d.screenHeight = height;
    d.language = std::move(language);
    const bool desktop = kind == "desktop";
    if (kind == "android") {
        d.version = "AND 32,0,0,0";
        d.manufacturer = "Android Linux";
    } else if (kind == "ios") {
        d.version = "IOS 32,0,0,0";
        d.manufacturer = "iOS";
    } else if (desktop) {
        d.version = "LNX 32,0,0,0";
        d.manufacturer = "Linux";
    } else {
        throw std::invalid_argument("unknown device kind \"" + std::string(kind) + "\"");
    }
    if (desktop) {
        d.inches = 15.6;
        d.tablet = false;
    } else {
        // 800 x 480 has a diagonal of about 933 pixels, so 5.8 inches and a phone; 1280 x 768 has
        // about 1493, so 9.3 inches and a tablet.
        d.inches = std::hypot(static_cast<double>(width), static_cast<double>(height)) / 160.0;
        d.tablet = d.inches >= 7.0;
    }
    return d;
}

std::string systemLanguage() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // An empty variable counts as unset. The first one with a value decides alone: LC_ALL=C
        // gives "en" even when LANG is de_DE.
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value) return "en";
    // "C.UTF-8" and the like fail the letter test.
    const std::string_view s(value);
    // The size test comes before the letter tests, which read the first two characters.
    if (s == "C" || s == "POSIX" || s.size() < 2 || !isAsciiLetter(s[0]) || !isAsciiLetter(s[1]))
        return "en";
    return {toLowerAscii(s[0]), toLowerAscii(s[1])};
}

}  // namespace rt
