/*
 * Holds the program's settings in two function-local statics: the values compiled in, which stay
 * as built, and the copy this run works with, which setBuildSettings and useServiceBase change.
 * Both are made on first use, the run's copy from the built-in one. The address checks below them
 * use libcurl's URL parser and the HTTP client's own address rule. useServiceBase stores what it
 * is given, so an address from outside goes through serviceBaseAddress first. The setters take no
 * lock.
 */
#include "runtime/BuildSettings.h"

#include <memory>

#include "runtime/Log.h"
#include "runtime/net/AddressCheck.h"
#include "runtime/net/CurlPtr.h"

// The build passes the settings as definitions to this file alone (see CMakeLists.txt), so
// that changing a setting rebuilds one file.
#if !defined(TARDIMO_CONSENT_URL) || !defined(TARDIMO_TALVORN_URL) || !defined(TARDIMO_GAME_KEY) || \
    !defined(TARDIMO_ANDROID_BANNER_ID) || !defined(TARDIMO_ANDROID_INTERSTITIAL_ID) ||            \
    !defined(TARDIMO_ANDROID_REWARDED_ID) || !defined(TARDIMO_ANDROID_REWARDED_INTERSTITIAL_ID) || \
    !defined(TARDIMO_IOS_BANNER_ID) || !defined(TARDIMO_IOS_INTERSTITIAL_ID) ||                    \
    !defined(TARDIMO_IOS_REWARDED_ID) || !defined(TARDIMO_IOS_REWARDED_INTERSTITIAL_ID) ||         \
    !defined(TARDIMO_AD_TEST_MODE) || !defined(TARDIMO_AD_TEST_DEVICE_IDS) || !defined(TARDIMO_APP_GROUP_SETUP_CODE)
#error "the build settings are passed by CMakeLists.txt"
#endif

namespace rt {

namespace {

// A comma-separated list without blanks around its entries; empty entries are dropped.
std::vector<std::string> splitList(std::string_view text) {
    // "a, ,b," gives "a" and "b": the blank entry and the one after the last comma trim down to
    // nothing and are dropped.
    std::vector<std::string> out;
    size_t start = 0;
    // A trailing comma leaves start equal to the size, which gives one last empty entry. The step
    // past it makes start size + 1 and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = text.substr(start, end - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (!item.empty()) out.emplace_back(item);
        start = end + 1;
    }
    return out;
}

BuildSettings makeBuiltIn() {
    BuildSettings s;
    s.consentUrl = TARDIMO_CONSENT_URL;
    s.talvornUrl = TARDIMO_TALVORN_URL;
    s.gameKey = TARDIMO_GAME_KEY;
    // The order must follow the members of AdUnitIds. All four are strings, so a swapped pair
    // would still compile.
    s.androidUnits = {TARDIMO_ANDROID_BANNER_ID, TARDIMO_ANDROID_INTERSTITIAL_ID, TARDIMO_ANDROID_REWARDED_ID,
                      TARDIMO_ANDROID_REWARDED_INTERSTITIAL_ID};
    s.iosUnits = {TARDIMO_IOS_BANNER_ID, TARDIMO_IOS_INTERSTITIAL_ID, TARDIMO_IOS_REWARDED_ID,
                  TARDIMO_IOS_REWARDED_INTERSTITIAL_ID};
    s.adTestMode = TARDIMO_AD_TEST_MODE != 0;
    s.testDeviceIds = splitList(TARDIMO_AD_TEST_DEVICE_IDS);
    s.appGroupSetupCode = TARDIMO_APP_GROUP_SETUP_CODE;
    return s;
}

BuildSettings& current() {
    // A copy, so changes made for this run leave builtInSettings() as it was.
    static BuildSettings s = builtInSettings();
    return s;
}

// The longest address the settings take.
constexpr size_t kMaxUrlLength = 2048;

// Gives no handle for an empty or overlong address, one with a NUL inside, or one libcurl rejects.
// With flags of 0 a scheme must be written out; none is guessed.
CurlUrlPtr parse(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlLength) return nullptr;
    CurlUrlPtr u(curl_url());
    if (!u) return nullptr;
    std::string text(url);
    // c_str() would end at an embedded NUL, and libcurl would then judge only the part before it.
    if (text.find('\0') != std::string::npos) return nullptr;
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return u;
}

}  // namespace

std::string BuildSettings::maskedGameKey() const { return maskId(gameKey); }

const BuildSettings& builtInSettings() {
    static const BuildSettings s = makeBuiltIn();
    return s;
}

const BuildSettings& buildSettings() { return current(); }

// References from buildSettings() stay valid and show the new values; pointers into the old
// strings do not survive.
void setBuildSettings(BuildSettings settings) { current() = std::move(settings); }

void useServiceBase(const std::string& base) {
    current().consentUrl = base;
    current().talvornUrl = base;
    log("services: " + base);
}

const AdUnitIds& adNetworkSampleUnits(bool ios) {
    static const AdUnitIds android{"ca-app-pub-3940256099942544/6300978111", "ca-app-pub-3940256099942544/1033173712",
                                   "ca-app-pub-3940256099942544/5224354917", "ca-app-pub-3940256099942544/5354046379"};
    static const AdUnitIds apple{"ca-app-pub-3940256099942544/2934735716", "ca-app-pub-3940256099942544/4411468910",
                                 "ca-app-pub-3940256099942544/1712485313", "ca-app-pub-3940256099942544/6978759866"};
    return ios ? apple : android;
}

bool isLoopbackHttpUrl(std::string_view url) {
    if (url.size() > kMaxUrlLength) return false;
    AddressCheck check = checkAddress(url);
    return check.allowed && check.loopback && check.scheme == "http";
}

std::optional<std::string> serviceBaseAddress(std::string_view url, std::string& error) {
    CurlUrlPtr u = parse(url);
    if (!u) {
        error = "\"" + std::string(url.substr(0, 200)) + "\" is not a web address";
        return std::nullopt;
    }
    std::string scheme = curlUrlPart(u.get(), CURLUPART_SCHEME);
    std::string host = curlUrlPart(u.get(), CURLUPART_HOST);
    if (scheme != "https" && scheme != "http") {
        error = "the services need an https address (plain http only to this machine)";
        return std::nullopt;
    }
    // The raw text is checked as well, since libcurl puts up with a third slash after the scheme
    // and takes what follows as the host.
    auto authority = url.find("://");
    if (host.empty() || authority == std::string_view::npos || url.substr(authority + 3, 1) == "/") {
        error = "the address names no host";
        return std::nullopt;
    }
    if (scheme == "http" && !isLoopbackHttpUrl(url)) {
        error = "plain http goes only to this machine (127.0.0.1, ::1, localhost); use https";
        return std::nullopt;
    }
    if (!curlUrlPart(u.get(), CURLUPART_USER).empty() || !curlUrlPart(u.get(), CURLUPART_PASSWORD).empty()) {
        error = "the address must not hold a user name or password";
        return std::nullopt;
    }
    // A bare "?" or "#" at the end has an empty part, so only the search of the raw text finds it.
    if (!curlUrlPart(u.get(), CURLUPART_QUERY).empty() || !curlUrlPart(u.get(), CURLUPART_FRAGMENT).empty() ||
        url.find_first_of("?#") != std::string_view::npos) {
        error = "a base address has no query or fragment";
        return std::nullopt;
    }
    // "/api" becomes "/api/", so that a name appended to the base lands below that directory.
    std::string path = curlUrlPart(u.get(), CURLUPART_PATH);
    if (path.empty() || path.back() != '/') {
        path += '/';
        if (curl_url_set(u.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) {
            error = "the address's path cannot end in \"/\"";
            return std::nullopt;
        }
    }
    // Put together again by libcurl from its parts, so the spelling may differ from the input.
    return curlUrlPart(u.get(), CURLUPART_URL);
}

}  // namespace rt
