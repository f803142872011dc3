#pragma once
// Scripted extension answers for a whole run (`tardimo --extensions FILE.json`), so that an
// end-to-end run can take a road a phone would take. The file is one JSON object; every part
// and key is optional, and anything not listed here is refused with a message that names it:
//
//   "adNetwork":       "supported" true|false,
//                      "consent" "required"|"obtained"|"notRequired"|"fail" (the status the
//                        consent information answers; "fail": the update fails),
//                      "gdprApplies" true|false,
//                      "consentForm" "available"|"unavailable"|"fail" (the form's load fails),
//                      "interstitial", "rewardedVideo", "rewardedInterstitial":
//                        "load"|"fail"|"never"|"throw"|"failToShow",
//                      "banner" "load"|"fail"|"never",
//                      "loadFrames" 0..1800, "dismissFrames" -1..1800 (-1: never by itself)
//   "advertisingId":   "supported", "tracking" "notDetermined"|"authorised"|"denied"|"restricted",
//                      "prompt" (the iOS prompt's answer, the same names), "limitAdTracking"
//   "appServices":     "supported"
//   "reachability":    "reachable" true|false (the state at start)
//   "appGroup":        "supported"
//   "appRater":        "supported", "store" "amazon"|"googlePlay"|"appStore"|"unknown",
//                      "inAppReview" true|false, "dialogChoice" "rate"|"later"|"never"
//   "urlOpener":       "supported"
//   "nativeExtension": "available" true|false
//
// "supported": false puts the desktop (unsupported) form in place; true puts the simulated
// phone's form in place, also on a desktop. The file is read as hostile input: at most
// MAX_BYTES, no nesting below a part's values.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace extensions {

class ExtensionScript {
public:
    static constexpr std::size_t MAX_BYTES = 64 * 1024;

    // None, with `error` set, when the text is not a valid script.
    static std::optional<ExtensionScript> parse(std::string_view text, std::string& error);
    static std::optional<ExtensionScript> load(const std::filesystem::path& file, std::string& error);

    bool empty() const { return data_.empty(); }
    bool has(std::string_view part, std::string_view key) const;
    std::optional<bool> truth(std::string_view part, std::string_view key) const;
    std::optional<int> whole(std::string_view part, std::string_view key) const;
    std::optional<std::string> text(std::string_view part, std::string_view key) const;

private:
    const nlohmann::json* value(std::string_view part, std::string_view key) const;
    nlohmann::json data_ = nlohmann::json::object();
};

}  // namespace extensions
