#pragma once
// What the start-up orchestrator tells the services about the player's consent state.
//
// The orchestrator installs a function that reads its getters at the moment of each call;
// until it does, every reader sees the values of a store that holds no data: no child flags,
// no region, unique-id analytics not allowed, an empty content rating, an empty tracking id,
// no advertising id, interest-based ads allowed, and no orchestrator at all.
#include <functional>
#include <optional>
#include <string>

namespace consent {

struct BootUpGetters {
    bool exists = false;  // the orchestrator has been made
    bool isCoppa = false;
    bool isCoppaEU = false;
    bool isCoppaWR = false;
    std::optional<std::string> approximativeRegion;  // none: the store holds no country
    bool isUniqueIdAnalyticsAllowed = false;
    std::string contentRating;                 // getContentRating
    std::optional<std::string> trackingId = std::string();  // none where app services are unsupported
    std::optional<std::string> advertiserId;
    bool isIBA = true;
    std::optional<std::string> country;  // str_country, for the consent component's log line
    std::string os;                      // the OS tag ("IOS", "AND", ...); empty: no orchestrator
    // The consent values int_skip_fundingchoice, int_skip_fundingchoice_idfa_form and
    // int_ask_idfa hold a value other than 0.
    bool skipFundingChoice = false;
    bool skipFundingChoiceIdfaForm = false;
    bool askIdfa = false;
};

// Installs the reader (empty: back to the no-data values).
void setBootUpGetters(std::function<BootUpGetters()> reader);
// The getters as they read now.
BootUpGetters bootUp();

// Writes a consent value through the privacy facade once one is installed; until then the
// write goes nowhere.
void setConsentValueWriter(std::function<void(const std::string& key, const std::string& value)> writer);
void writeConsentValue(const std::string& key, const std::string& value);

}  // namespace consent
