#pragma once
// The IAB TCF version 2 keys that the ad network's consent form leaves in the shared
// preferences, made from the player's choice the way the platform's form writes them.
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace extensions {

struct TcfChoice {
    bool storeAndAccess = true;  // purpose 1
    bool personalised = true;    // purposes 2 to 11 and the special features
};

using TcfValue = std::variant<int, std::string>;
using TcfKeys = std::vector<std::pair<std::string, TcfValue>>;

class AdNetworkTcf {
public:
    static constexpr int CMP_SDK_ID = 300;     // the ad network's own consent platform
    static constexpr int CMP_SDK_VERSION = 2;
    static constexpr int POLICY_VERSION = 4;
    static constexpr int PURPOSES = 11;
    static constexpr int AD_NETWORK_VENDOR_ID = 755;
    static constexpr const char* PURPOSE_LEGITIMATE_INTERESTS = "01000011111";

    // Every key of a completed form, in the order the form writes them. `nowMs`: the time of
    // the choice (milliseconds since 1970), coded into the TC string.
    static TcfKeys keysFor(const TcfChoice& choice, long long nowMs);
    // The key a consent information update writes: IABTCF_gdprApplies 1 or 0.
    static std::pair<std::string, TcfValue> gdprAppliesKey(bool applies);
    // Every key the form may write (to clear them).
    static std::vector<std::string> allKeys();

    // The purpose consents as a text of '0' and '1', purpose 1 first.
    static std::string purposeConsents(const TcfChoice& choice);
    // The core segment of a TC string (version 2) in unpadded base64url.
    static std::string tcString(const TcfChoice& choice, long long nowMs);
};

}  // namespace extensions
