/*
 * Answers requests for tracking permission and for an advertising identifier in three
 * interchangeable forms. A request works out or looks up its answer and hands runFor a callback,
 * which dispatches the result as an event through sendStatus or sendId. The simulated form keeps
 * its identifier and the prompt's answer in the "advertisingId" FormState, so both requests build
 * on the same stored state. The test form logs its calls and lets its Reply settings decide when
 * the answer comes.
 */
#include "extensions/AdvertisingId.h"

#include "extensions/FormState.h"
#include "runtime/Log.h"

namespace extensions {

namespace {

constexpr const char* kLog = "[AdvertisingId] ";

void sendStatus(rt::EventDispatcher& self, TrackingStatus s) {
    AuthorisationEvent e(s);
    self.dispatchEvent(e);
}

void sendId(rt::EventDispatcher& self, const std::string& id, bool limited) {
    AdvertisingIdEvent e(id, limited);
    self.dispatchEvent(e);
}

}  // namespace

// These names are also what the simulated form stores, so renaming one makes an answer kept
// earlier unreadable. The return after the switch covers values outside the enum.
const char* trackingStatusName(TrackingStatus s) {
    switch (s) {
        case TrackingStatus::NotDetermined: return "notDetermined";
        case TrackingStatus::Restricted: return "restricted";
        case TrackingStatus::Denied: return "denied";
        case TrackingStatus::Authorised: return "authorised";
    }
    return "notDetermined";
}

std::optional<TrackingStatus> trackingStatusFromName(std::string_view name) {
    // Compares with the output of trackingStatusName, so the two directions cannot drift apart.
    // The match is exact: "Denied" finds nothing.
    for (TrackingStatus s : {TrackingStatus::NotDetermined, TrackingStatus::Restricted, TrackingStatus::Denied, TrackingStatus::Authorised})
        if (name == trackingStatusName(s)) return s;
    return std::nullopt;
}

// ---------------------------------------------------------------- desktop form

void DesktopAdvertisingId::requestAuthorisation() {
    runFor(*this, When::NextTurn, 0, [](rt::EventDispatcher& self) { sendStatus(self, TrackingStatus::Denied); });
}

void DesktopAdvertisingId::getAdvertisingId() {
    runFor(*this, When::NextTurn, 0, [](rt::EventDispatcher& self) { sendId(self, "", true); });
}

// ---------------------------------------------------------------- simulated phone

SimulatedAdvertisingId::SimulatedAdvertisingId(bool ios) : ios_(ios) {}

std::string SimulatedAdvertisingId::identifier() {
    FormState state("advertisingId");
    return stableId(state, "advertisingId", newUuid);
}

TrackingStatus SimulatedAdvertisingId::trackingAuthorisationStatus() const {
    // A forced status wins over everything, then Android's fixed answer, then the kept text.
    // Missing or unknown text counts as not determined.
    if (forcedStatus) return *forcedStatus;
    if (!ios_) return TrackingStatus::Authorised;
    auto kept = FormState("advertisingId").text("trackingStatus");
    return kept ? trackingStatusFromName(*kept).value_or(TrackingStatus::NotDetermined) : TrackingStatus::NotDetermined;
}

void SimulatedAdvertisingId::requestAuthorisation() {
    TrackingStatus answer = trackingAuthorisationStatus();
    // Only an undetermined iOS status leads to the prompt; otherwise the present status is sent
    // again. If promptAnswer is Denied, the first request stores "denied", and later requests
    // repeat that even after the setting changes.
    if (answer == TrackingStatus::NotDetermined && ios_) {
        // The prompt shows once; its answer stays.
        answer = promptAnswer;
        // A forced status is a setting of the run, so an answer given under it is not written to
        // the kept state.
        if (!forcedStatus) FormState("advertisingId").set("trackingStatus", trackingStatusName(answer));
        rt::log(std::string(kLog) + "tracking prompt answered: " + trackingStatusName(answer));
    }
    // The answer is captured by value, so changing the settings before the event goes out does not
    // alter it.
    runFor(*this, When::NextTurn, 0, [answer](rt::EventDispatcher& self) { sendStatus(self, answer); });
}

void SimulatedAdvertisingId::getAdvertisingId() {
    const TrackingStatus s = trackingAuthorisationStatus();
    std::string id = identifier();
    bool limited = limitAdTracking;
    // Only iOS withholds the identifier. On Android a forced Denied still answers the real one,
    // with the flag taken from limitAdTracking.
    if (ios_ && s != TrackingStatus::Authorised) {
        id = ZERO_ADVERTISING_ID;
        limited = true;
    }
    rt::log(std::string(kLog) + "identifier " + rt::maskId(id) + (limited ? ", tracking limited" : ""));
    runFor(*this, When::NextTurn, 0, [id, limited](rt::EventDispatcher& self) { sendId(self, id, limited); });
}

// ---------------------------------------------------------------- test form

TrackingStatus TestAdvertisingId::trackingAuthorisationStatus() const {
    calls.push_back("trackingAuthorisationStatus");
    return status;
}

void TestAdvertisingId::requestAuthorisation() {
    calls.push_back("requestAuthorisation");
    // Fixes the answer at the time of the request, whereas getAdvertisingId reads its fields only
    // when the reply runs.
    const TrackingStatus answer = promptAnswer;
    runFor(*this, authorisationReply, [answer](rt::EventDispatcher& self) { static_cast<TestAdvertisingId&>(self).answerAuthorisation(answer); });
}

void TestAdvertisingId::getAdvertisingId() {
    calls.push_back("getAdvertisingId");
    runFor(*this, idReply, [](rt::EventDispatcher& self) { static_cast<TestAdvertisingId&>(self).answerAdvertisingId(); });
}

void TestAdvertisingId::answerAuthorisation(TrackingStatus s) {
    // The status changes before the event goes out, so a listener that asks for it already sees
    // the new value.
    if (promptUpdatesStatus) status = s;
    sendStatus(*this, s);
}

void TestAdvertisingId::answerAdvertisingId() { sendId(*this, advertisingId, limitAdTracking); }

}  // namespace extensions
