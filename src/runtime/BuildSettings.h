#pragma once
// The settings a build of the game is made with: where the maker's services live, the game
// key, the ad network's unit ids and test set-up. Their values come from the build (CMake cache
// variables, compiled into one source file); a run may point both service addresses elsewhere
// (`tardimo --services URL`). The game key is a secret of the publisher: log it only through
// maskedGameKey().
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// One unit id per ad format; an empty id means no unit of that format.
struct AdUnitIds {
    std::string banner;
    std::string interstitial;
    std::string rewarded;              // rewarded video
    std::string rewardedInterstitial;

    bool operator==(const AdUnitIds&) const = default;
};

struct BuildSettings {
    std::string consentUrl;  // the consent server's base address: https, ends in "/"
    std::string talvornUrl;  // the cross-promotion service's base address: https, ends in "/"
    std::string gameKey;     // 32 lowercase hexadecimal digits, the same on every platform
    AdUnitIds androidUnits;  // the build's own units on Android
    AdUnitIds iosUnits;      // ... and on iOS
    bool adTestMode = false;                 // the ad network serves test ads only
    std::vector<std::string> testDeviceIds;  // devices the ad network treats as test devices
    std::string appGroupSetupCode;           // eight decimal digits, for the shared app group

    std::string maskedGameKey() const;  // the game key fit for a log line
};

// The settings as the build made them.
const BuildSettings& builtInSettings();

// The settings of this run: the built-in ones until setBuildSettings.
const BuildSettings& buildSettings();
void setBuildSettings(BuildSettings settings);

// Points both service base addresses of this run at `base` (checked by serviceBaseAddress).
void useServiceBase(const std::string& base);

// The ad network's published sample units, which always serve test ads.
const AdUnitIds& adNetworkSampleUnits(bool ios);

// True when `url` is a plain-http address of this machine by the HTTP client's rule
// (checkAddress: "localhost", 127.0.0.0/8 or ::1) and no longer than a settings address.
// Anything unparsable is false.
bool isLoopbackHttpUrl(std::string_view url);

// Checks an address given for the services: https anywhere, plain http to loopback only, no
// user name, password, query or fragment. Answers the base address ending in "/" (one is
// added to the path when missing), or none with `error` saying what is wrong.
std::optional<std::string> serviceBaseAddress(std::string_view url, std::string& error);

}  // namespace rt
