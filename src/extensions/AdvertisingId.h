#pragma once
// The advertising-identifier extension: the tracking authorisation status and its request,
// and the identifier with the platform's limit-ad-tracking flag.
//
// Desktop form: unsupported; a request of the identifier answers no identifier with tracking
// limited, on the next turn.
// Simulated phone: the identifier is a random UUID made on the first run and kept under the
// data root. Android knows no authorisation prompt: the status is authorised. iOS starts "not
// determined"; the prompt answers, on the next turn, what the setting `promptAnswer` says,
// and the answer is kept, so a second run sees it. A denied or restricted iOS device answers
// the zero identifier with tracking limited, as the platform does.
// Test form: scripted, with a call log.
#include <optional>
#include <string>
#include <vector>

#include "extensions/Reply.h"
#include "runtime/Events.h"

namespace extensions {

enum class TrackingStatus { NotDetermined, Restricted, Denied, Authorised };
// "notDetermined", "restricted", "denied", "authorised".
const char* trackingStatusName(TrackingStatus s);
std::optional<TrackingStatus> trackingStatusFromName(std::string_view name);

// The answer of the authorisation prompt.
class AuthorisationEvent : public rt::Event {
public:
    static constexpr const char* CHANGED = "authorisationChanged";
    explicit AuthorisationEvent(TrackingStatus s) : rt::Event(CHANGED), status(s) {}
    TrackingStatus status;
};

// The answer of an identifier request.
class AdvertisingIdEvent : public rt::Event {
public:
    static constexpr const char* COMPLETE = "advertisingIdComplete";
    AdvertisingIdEvent(std::string id, bool limited) : rt::Event(COMPLETE), advertisingId(std::move(id)), isLimitAdTrackingEnabled(limited) {}
    std::string advertisingId;  // empty: none
    bool isLimitAdTrackingEnabled;
};

inline constexpr const char* ZERO_ADVERTISING_ID = "00000000-0000-0000-0000-000000000000";

class IAdvertisingId : public rt::EventDispatcher {
public:
    virtual bool isSupported() const = 0;
    virtual std::string version() const = 0;
    virtual TrackingStatus trackingAuthorisationStatus() const = 0;
    // Asks the player; the answer is an AuthorisationEvent, never inside the call.
    virtual void requestAuthorisation() = 0;
    // The answer is an AdvertisingIdEvent, never inside the call.
    virtual void getAdvertisingId() = 0;
};

class DesktopAdvertisingId final : public IAdvertisingId {
public:
    bool isSupported() const override { return false; }
    std::string version() const override { return "0"; }
    TrackingStatus trackingAuthorisationStatus() const override { return TrackingStatus::Denied; }
    void requestAuthorisation() override;
    void getAdvertisingId() override;
};

class SimulatedAdvertisingId final : public IAdvertisingId {
public:
    explicit SimulatedAdvertisingId(bool ios);
    bool isSupported() const override { return true; }
    std::string version() const override { return "6.2.0"; }
    TrackingStatus trackingAuthorisationStatus() const override;
    void requestAuthorisation() override;
    void getAdvertisingId() override;

    // Settings of a run (the --extensions file): the prompt's answer on iOS, a forced status
    // and the limit-ad-tracking flag of Android.
    TrackingStatus promptAnswer = TrackingStatus::Authorised;
    std::optional<TrackingStatus> forcedStatus;
    bool limitAdTracking = false;

    std::string identifier();  // the kept UUID

private:
    bool ios_;
};

class TestAdvertisingId final : public IAdvertisingId {
public:
    bool supported = true;
    std::string versionText = "1.0";
    TrackingStatus status = TrackingStatus::NotDetermined;
    TrackingStatus promptAnswer = TrackingStatus::Authorised;
    bool promptUpdatesStatus = true;  // the answer becomes the status
    std::string advertisingId = "TEST-ADVERTISING-ID";
    bool limitAdTracking = false;
    Reply authorisationReply;  // when the prompt answers (the outcome is not used)
    Reply idReply;             // when the identifier comes (the outcome is not used)
    mutable std::vector<std::string> calls;  // "trackingAuthorisationStatus", "requestAuthorisation", "getAdvertisingId"

    bool isSupported() const override { return supported; }
    std::string version() const override { return versionText; }
    TrackingStatus trackingAuthorisationStatus() const override;
    void requestAuthorisation() override;
    void getAdvertisingId() override;
    // Late answers by hand (for replies that were When::Never).
    void answerAuthorisation(TrackingStatus s);
    void answerAdvertisingId();
};

}  // namespace extensions
