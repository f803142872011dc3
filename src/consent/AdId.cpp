/*
 * Obtains the device's advertising identifier and announces the outcome with one event type,
 * whether or not an identifier was found. A single shared instance is made by init and reached
 * through instance. loadIDFA checks support and the authorisation status, then asks for the
 * identifier, prompts the user first, or concludes without one. Answers come back as events from
 * the extension, and their handlers update the stored fields before telling this object's own
 * listeners.
 */
#include "consent/AdId.h"

#include <stdexcept>

#include "consent/BootUpGetters.h"
#include "extensions/Extensions.h"
#include "runtime/Log.h"

namespace consent {

using extensions::AdvertisingIdEvent;
using extensions::AuthorisationEvent;
using extensions::TrackingStatus;

namespace {
std::shared_ptr<AdId>& single() {
    static std::shared_ptr<AdId> s;
    return s;
}
// True only while init is constructing the instance; the constructor throws otherwise.
bool& making() {
    static bool m = false;
    return m;
}
bool authorisedOrRestricted(TrackingStatus s) { return s == TrackingStatus::Authorised || s == TrackingStatus::Restricted; }
}  // namespace

// A second call keeps the existing instance. The flag is cleared on a throw as well, so a failed
// construction does not leave the constructor open.
void AdId::init() {
    if (single()) return;
    making() = true;
    try {
        single() = std::make_shared<AdId>(Token{});
    } catch (...) {
        making() = false;
        throw;
    }
    making() = false;
}

AdId::AdId(Token) {
    if (!making()) throw std::logic_error("Instantiate with init() first");
    rt::log("AdId called Constructor");
}

AdId::~AdId() { detach(); }

AdId& AdId::instance() {
    if (!single()) throw std::logic_error("Call init method first");
    return *single();
}

bool AdId::exists() { return single() != nullptr; }

void AdId::resetForTests() {
    single().reset();
    removeAllBusListeners();
}

bool AdId::isSupported() { return extensions::advertisingId()->isSupported(); }


void AdId::log_trace(std::string_view msg) { rt::log("[AdId] " + std::string(msg)); }

// Staying on the same extension keeps its listeners. A different one first loses them, so a
// replaced extension no longer reports here.
void AdId::attach(const std::shared_ptr<extensions::IAdvertisingId>& ext) {
    if (extension_ == ext) return;
    detach();
    extension_ = ext;
}

void AdId::detach() {
    if (!extension_) return;
    extension_->removeEventListener(AdvertisingIdEvent::COMPLETE, rt::ListenerKey::of(this, &AdId::onIdentifier));
    extension_->removeEventListener(AuthorisationEvent::CHANGED, rt::ListenerKey::of(this, &AdId::onAuthorisation));
    extension_.reset();
}

namespace {
// The handler holds only a weak pointer: an event that arrives after the instance is gone does
// nothing, and the lock keeps the instance alive while the member runs. The key is built from the
// object and the member, which lets detach remove the listener without keeping the lambda.
void listenOn(rt::EventDispatcher& d, const char* type, AdId* self, std::weak_ptr<AdId> weak, void (AdId::*fn)(rt::Event&)) {
    d.addEventListener(type, rt::ListenerKey::of(self, fn), [weak, fn](rt::Event& e) {
        if (auto s = weak.lock()) ((*s).*fn)(e);
    });
}
}  // namespace

// Decides whether the system prompt may be shown. The os must be "IOS" and at least one of the two
// skip flags set. Any of the three Coppa flags then blocks the prompt unless askIdfa is set: with
// skipFundingChoice and isCoppa true, askIdfa false gives false and askIdfa true gives true.
bool AdId::promptAllowed() {
    BootUpGetters boot = bootUp();
    if (boot.os != "IOS") return false;
    if (!boot.skipFundingChoice && !boot.skipFundingChoiceIdfaForm) return false;
    return !(boot.isCoppaEU || boot.isCoppa || boot.isCoppaWR) || boot.askIdfa;
}

// Listeners for IDFA_RECEIVED must be added before this call, because the paths without an
// identifier dispatch it before returning. The others dispatch it when the extension answers.
void AdId::loadIDFA() {
    auto ext = extensions::advertisingId();
    if (!ext->isSupported()) {
        log_trace("IDFA not supported");
        concludeWithoutIdentifier();
        return;
    }
    // Must come before the listeners are added, since switching extensions removes those on the
    // old one.
    attach(ext);
    log_trace("IDFA is supported");
    log_trace("IDFA Supported: true");
    log_trace("IDFA Version:   " + ext->version());
    // The identifier handler stays on: every identifier answer updates the fields.
    listenOn(*ext, AdvertisingIdEvent::COMPLETE, this, weak_from_this(), &AdId::onIdentifier);
    const TrackingStatus status = ext->trackingAuthorisationStatus();
    log_trace(std::string("IDFA Authorisation Status : ") + extensions::trackingStatusName(status));
    if (status == TrackingStatus::NotDetermined) {
        log_trace("rackingAuthorisationStatus.NOT_DETERMINED");
        if (promptAllowed()) {
            log_trace("Ask For Authorization we skip funding choice");
            // Set before the request, so an answer delivered during the call itself is not dropped
            // by onAuthorisation.
            awaitingPrompt_ = true;
            listenOn(*ext, AuthorisationEvent::CHANGED, this, weak_from_this(), &AdId::onAuthorisation);
            ext->requestAuthorisation();
        } else {
            concludeWithoutIdentifier();
        }
    } else if (authorisedOrRestricted(status)) {
        ext->getAdvertisingId();
    } else {
        concludeWithoutIdentifier();
    }
}

void AdId::onAuthorisation(rt::Event& e) {
    // One answer a prompt: the handler goes once it has run.
    if (extension_) extension_->removeEventListener(AuthorisationEvent::CHANGED, rt::ListenerKey::of(this, &AdId::onAuthorisation));
    // An answer nobody is waiting for is ignored, so one prompt leads to one outcome.
    if (!awaitingPrompt_) return;
    awaitingPrompt_ = false;
    auto* ev = dynamic_cast<AuthorisationEvent*>(&e);
    // An event of another type counts as undetermined and ends without an identifier, so listeners
    // still hear back.
    const TrackingStatus answer = ev ? ev->status : TrackingStatus::NotDetermined;
    log_trace(std::string("Authorization received : ") + extensions::trackingStatusName(answer));
    if (ev && authorisedOrRestricted(answer) && extension_) {
        listenOn(*extension_, AdvertisingIdEvent::COMPLETE, this, weak_from_this(), &AdId::onIdentifier);
        extension_->getAdvertisingId();
    } else {
        concludeWithoutIdentifier();
    }
}

void AdId::onIdentifier(rt::Event& e) {
    auto* ev = dynamic_cast<AdvertisingIdEvent*>(&e);
    if (!ev) return;
    // The identifier is personal data: the log shows it masked.
    rt::log("identifier: " + rt::maskId(ev->advertisingId));
    rt::log(std::string("limit ad tracking: ") + (ev->isLimitAdTrackingEnabled ? "true" : "false"));
    // An empty identifier is stored as none, so a present id_ is never an empty string.
    if (ev->advertisingId.empty()) id_.reset();
    else id_ = ev->advertisingId;
    trackingEnabled_ = ev->isLimitAdTrackingEnabled;
    rt::Event done(IDFA_RECEIVED);
    dispatchEvent(done);
}

// Drops any identifier from an earlier load before announcing, so listeners do not read a stale
// one.
void AdId::concludeWithoutIdentifier() {
    id_.reset();
    trackingEnabled_ = true;
    rt::Event done(IDFA_RECEIVED);
    dispatchEvent(done);
}

}  // namespace consent
