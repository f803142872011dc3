#include "consent/AdvertConsent.h"

#include <stdexcept>

#include "consent/BootUpGetters.h"
#include "extensions/Extensions.h"
#include "runtime/Log.h"

namespace consent {

namespace {
std::shared_ptr<AdvertConsent>& single() {
    static std::shared_ptr<AdvertConsent> s;
    return s;
}
bool& making() {
    static bool m = false;
    return m;
}
}  // namespace

void AdvertConsent::init() {
    if (single()) return;
    making() = true;
    try {
        // The object is the instance before its construction runs, so that whatever runs
        // during construction can reach it.
        single() = std::shared_ptr<AdvertConsent>(new AdvertConsent(Token{}));
    } catch (...) {
        making() = false;
        throw;
    }
    making() = false;
}

AdvertConsent::AdvertConsent(Token) {
    if (!making()) throw std::logic_error("Instantiate with init() first");
    BootUpGetters boot = bootUp();
    ageToConsent_ = !(boot.isCoppaWR || boot.isCoppa || boot.isCoppaEU);
    gdprSupported_ = boot.approximativeRegion && *boot.approximativeRegion == "EU";
    allEnabled_ = !gdprSupported_ && ageToConsent_;
    loadTFCSettings();
    log("country code : " + boot.country.value_or("null"));
}

AdvertConsent::~AdvertConsent() = default;

AdvertConsent& AdvertConsent::instance() {
    if (!single()) throw std::logic_error("Call init method first");
    return *single();
}

bool AdvertConsent::exists() { return single() != nullptr; }

void AdvertConsent::resetForTests() { single().reset(); }

AdvertConsent::Slots AdvertConsent::slotsFromText(std::string_view text) {
    Slots s{};
    for (std::size_t i = 0; i < s.size() && i < text.size(); ++i) s[i] = text[i] == '1';
    return s;
}

void AdvertConsent::loadTFCSettings() {
    auto services = extensions::appServices();
    if (!services->isSupported()) return;
    setPublisherConsent(services->getString(PUBLISHER_CONSENT_KEY).value_or(""));
    setPublisherLegitimateInterest(services->getString(PUBLISHER_LEGITIMATE_INTERESTS_KEY).value_or(""));
    setAdvertSpecialFeatures(services->getString(SPECIAL_FEATURES_KEY).value_or(""));
}

bool AdvertConsent::storageSupported() const {
    bool eu = gdprSupported_, age = ageToConsent_;
    return allEnabled_ || (eu && age && (publisherConsent_[0] || publisherLegitimateInterest_[0])) || (!eu && !age);
}

bool AdvertConsent::createPersonalisedAdsSupported() const {
    bool eu = gdprSupported_, age = ageToConsent_;
    return allEnabled_ || (eu && age && storageSupported() && publisherLegitimateInterest_[2]) || (!eu && !age);
}

bool AdvertConsent::selectPersonalisedAdsSupported() const {
    bool eu = gdprSupported_, age = ageToConsent_;
    return allEnabled_ || (eu && age && storageSupported() && basicAdsSupported() && publisherLegitimateInterest_[3]) ||
           (!eu && !age);
}

bool AdvertConsent::measureAdPerformanceSupported() const {
    bool eu = gdprSupported_, age = ageToConsent_;
    return allEnabled_ || (eu && age && storageSupported() && publisherLegitimateInterest_[6]) ||
           bootUp().isUniqueIdAnalyticsAllowed;
}

void AdvertConsent::log(std::string_view message) {
    rt::log(std::string(78, '=') + " [AdvertConsent] " + std::string(message));
}

}  // namespace consent
