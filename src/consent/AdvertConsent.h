#pragma once
// The ad-network consent component: the publisher parts of the IAB TCF v2 consent that the
// ad network's consent form stores in the shared preferences, and the permission checks that
// the rest of the system asks before it stores data on the device, builds or uses a
// personalised profile, or sends a device identifier.
//
// Slot i of a list stands for TCF purpose i + 1 (slot 0: store and access information on a
// device; slot 2: create a personalised ads profile; slot 3: select personalised ads; slot 6:
// measure ad performance). The region and age flags are fixed when the singleton is made.
//
// A consent step asks the ad network's user-messaging platform for the consent information
// and shows its form when the platform's status is the one asked for; every step ends with
// exactly one COMPLETED on the class's static bus, possibly before loadConsent returns, so
// listeners register first (they may do so before init()).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "consent/StaticEventBus.h"
#include "runtime/Events.h"

namespace extensions {
class IAdNetwork;
}

namespace consent {

class AdvertConsent : public std::enable_shared_from_this<AdvertConsent>, public StaticEventBus<AdvertConsent> {
public:
    static constexpr const char* COMPLETED = "COMPLETED";
    static constexpr int SLOTS = 10;
    using Slots = std::array<bool, SLOTS>;

    // The shared-preference keys of the TCF strings.
    static constexpr const char* PUBLISHER_CONSENT_KEY = "IABTCF_PublisherConsent";
    static constexpr const char* PUBLISHER_LEGITIMATE_INTERESTS_KEY = "IABTCF_PublisherLegitimateInterests";
    static constexpr const char* SPECIAL_FEATURES_KEY = "IABTCF_SpecialFeaturesOptIns";

    // Makes the singleton when none exists; later calls do nothing.
    static void init();
    // The singleton; throws std::logic_error("Call init method first") before init().
    static AdvertConsent& instance();
    static bool exists();
    // Forgets the singleton and every listener of the bus.
    static void resetForTests();
    // The ad extension's support flag.
    static bool isSupported();


    // One consent step: the form shows when the platform's status equals showContentStatus
    // (2: consent required, 3: consent obtained). Ends with one COMPLETED.
    void loadConsent(int showContentStatus = 2);
    // Shows the platform's consent form with no handler of its own.
    void showConsentForm();
    // The platform's consent status (logged); -1 where the ad extension is unsupported.
    int consentStatus();

    // Slots from a text: slot i is true exactly when the text has "1" at position i.
    static Slots slotsFromText(std::string_view text);

    // Re-reads the three TCF strings from the application-services extension's shared
    // preferences (a missing key reads as empty text; an unsupported extension keeps the lists).
    void loadTFCSettings();

    void setPublisherConsent(std::string_view text) { publisherConsent_ = slotsFromText(text); }
    void setPublisherLegitimateInterest(std::string_view text) { publisherLegitimateInterest_ = slotsFromText(text); }
    void setAdvertSpecialFeatures(std::string_view text) { advertSpecialFeatures_ = slotsFromText(text); }
    const Slots& publisherConsent() const { return publisherConsent_; }
    const Slots& publisherLegitimateInterest() const { return publisherLegitimateInterest_; }
    const Slots& advertSpecialFeatures() const { return advertSpecialFeatures_; }

    bool gdprSupported() const { return gdprSupported_; }
    bool ageToConsent() const { return ageToConsent_; }
    bool allEnabled() const { return allEnabled_; }

    void setTrackingId(std::optional<std::string> id) { trackingId_ = std::move(id); }
    const std::optional<std::string>& getTrackingId() const { return trackingId_; }

    // The permission checks.
    bool storageSupported() const;
    bool basicAdsSupported() const { return true; }
    bool createPersonalisedAdsSupported() const;
    bool selectPersonalisedAdsSupported() const;
    bool measureAdPerformanceSupported() const;

    // The component's log line: 78 "=", " [AdvertConsent] " and the message.
    static void log(std::string_view message);

    ~AdvertConsent();

private:
    struct Token {};

public:
    explicit AdvertConsent(Token);

private:
    using Handler = void (AdvertConsent::*)(rt::Event&);
    void listen(const char* type, Handler fn);
    void unlisten(const char* type, Handler fn);
    void unlistenAll();
    static void complete();
    void onUpdateSuccess(rt::Event& e);
    void onUpdateFailure(rt::Event& e);
    void onFormLoaded(rt::Event& e);
    void onFormLoadFailed(rt::Event& e);
    void onFormDismissed(rt::Event& e);

    std::shared_ptr<extensions::IAdNetwork> network_;  // whose platform the handlers are on
    int showStatus_ = 2;
    bool gdprSupported_ = false;
    bool ageToConsent_ = true;
    bool allEnabled_ = true;
    std::optional<std::string> trackingId_;
    Slots publisherConsent_{};
    Slots publisherLegitimateInterest_{};
    Slots advertSpecialFeatures_{};
};

}  // namespace consent
