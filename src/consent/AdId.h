#pragma once
// The device's advertising identifier and the platform's limit-ad-tracking flag, asking the
// player for tracking authorisation on iOS when the consent data allows it.
//
// Every loadIDFA() ends with exactly one IDFA_RECEIVED on the class's static bus, inside the
// call (extension unsupported, denied, undetermined without a prompt) or later (the prompt,
// the identifier request); listeners register before the call.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "consent/StaticEventBus.h"
#include "runtime/Events.h"

namespace extensions {
class IAdvertisingId;
}

namespace consent {

class AdId : public std::enable_shared_from_this<AdId>, public StaticEventBus<AdId> {
public:
    static constexpr const char* IDFA_RECEIVED = "IDFA_RECEIVED";

    // Makes the singleton when none exists; later calls do nothing.
    static void init();
    // The singleton; throws std::logic_error("Call init method first") before init().
    static AdId& instance();
    static bool exists();
    // Forgets the singleton and every listener of the bus.
    static void resetForTests();
    // The advertising-identifier extension's support flag.
    static bool isSupported();


    // One identifier step, ending with one IDFA_RECEIVED.
    void loadIDFA();
    // The identifier of the last answer; none when there was none.
    const std::optional<std::string>& id() const { return id_; }
    // True when ad tracking is limited (also whenever no identifier could be had).
    bool trackingEnabled() const { return trackingEnabled_; }

    // "[AdId] " and the message.
    static void log_trace(std::string_view msg);

    ~AdId();

private:
    struct Token {};

public:
    explicit AdId(Token);

private:
    void onIdentifier(rt::Event& e);
    void onAuthorisation(rt::Event& e);
    void concludeWithoutIdentifier();
    static bool promptAllowed();
    void attach(const std::shared_ptr<extensions::IAdvertisingId>& ext);
    void detach();

    std::shared_ptr<extensions::IAdvertisingId> extension_;  // whose answers are listened to
    bool awaitingPrompt_ = false;
    std::optional<std::string> id_;
    bool trackingEnabled_ = false;
};

}  // namespace consent
