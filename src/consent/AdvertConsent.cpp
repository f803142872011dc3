/*
 * Runs the ad network's consent dialogue as a chain of events and answers the permission checks
 * from the strings it leaves in the preferences. init() builds the one shared object, fixes its
 * region and age flags and reads the stored strings. loadConsent() then asks for the consent
 * information; success leads to loading a form, a loaded form is shown if the status fits, and its
 * dismissal re-reads the strings. A stage puts its listeners on before the call they wait for, and
 * a step that stops early also ends in complete().
 */
#include "consent/AdvertConsent.h"

#include <stdexcept>

#include "consent/BootUpGetters.h"
#include "extensions/Extensions.h"
#include "runtime/Log.h"

namespace consent {

using extensions::ConsentEvent;
using extensions::ConsentRequestParameters;

namespace {
std::shared_ptr<AdvertConsent>& single() {
    static std::shared_ptr<AdvertConsent> s;
    return s;
}
// True only while init() is constructing; the constructor tests it, so an object made any other
// way throws.
bool& making() {
    static bool m = false;
    return m;
}
}  // namespace

void AdvertConsent::init() {
    if (single()) return;
    // Cleared on the failing path as well, so that after a throw from construction the constructor
    // refuses direct use again and a later init() can retry.
    making() = true;
    try {
        single() = std::make_shared<AdvertConsent>(Token{});
    } catch (...) {
        making() = false;
        throw;
    }
    making() = false;
    // The object is the instance before its construction runs, so that listeners that run
    // during construction can reach it.
    AdvertConsent& self = *single();
    BootUpGetters boot = bootUp();
    // Any one of the three child flags clears the age flag. With region "EU" and no child flag,
    // allEnabled_ is false and the checks look at the slots; with another region, or none, and no
    // child flag, allEnabled_ is true and every check passes.
    self.ageToConsent_ = !(boot.isCoppaWR || boot.isCoppa || boot.isCoppaEU);
    self.gdprSupported_ = boot.approximativeRegion && *boot.approximativeRegion == "EU";
    self.allEnabled_ = !self.gdprSupported_ && self.ageToConsent_;
    self.loadTFCSettings();
    // Comes after the flags and lists are set, because a listener attached before init() may call
    // instance() and ask the checks from inside this COMPLETED.
    if (!isSupported()) complete();
    log("country code : " + boot.country.value_or("null"));
}

AdvertConsent::AdvertConsent(Token) {
    if (!making()) throw std::logic_error("Instantiate with init() first");
}

AdvertConsent::~AdvertConsent() { unlistenAll(); }

void AdvertConsent::unlistenAll() {
    // No platform was ever adopted, so no handler can be attached.
    if (!network_) return;
    for (auto [type, fn] : {std::pair{ConsentEvent::INFO_UPDATE_SUCCESS, &AdvertConsent::onUpdateSuccess},
                            std::pair{ConsentEvent::INFO_UPDATE_FAILURE, &AdvertConsent::onUpdateFailure},
                            std::pair{ConsentEvent::FORM_LOAD_SUCCESS, &AdvertConsent::onFormLoaded},
                            std::pair{ConsentEvent::FORM_LOAD_FAILURE, &AdvertConsent::onFormLoadFailed},
                            std::pair{ConsentEvent::FORM_DISMISSED, &AdvertConsent::onFormDismissed}})
        unlisten(type, fn);
}

bool AdvertConsent::isSupported() {
    auto net = extensions::adNetwork();
    return net->isSupported() && net->ump().isSupported();
}


void AdvertConsent::complete() {
    rt::Event e(COMPLETED);
    dispatchEvent(e);
}

// The handler holds a weak pointer, so a listener left on the platform neither keeps this object
// alive nor calls into a destroyed one. The key is built from the object and the method, which
// lets unlisten() name the same listener again. network_ must be set first, and weak_from_this()
// is empty during construction, so this cannot be called from the constructor.
void AdvertConsent::listen(const char* type, Handler fn) {
    std::weak_ptr<AdvertConsent> weak = weak_from_this();
    network_->ump().addEventListener(type, rt::ListenerKey::of(this, fn), [weak, fn](rt::Event& e) {
        if (auto self = weak.lock()) ((*self).*fn)(e);
    });
}

void AdvertConsent::unlisten(const char* type, Handler fn) {
    if (network_) network_->ump().removeEventListener(type, rt::ListenerKey::of(this, fn));
}

void AdvertConsent::loadConsent(int showContentStatus) {
    // Kept for onFormLoaded(), which runs later and compares the platform's status with it.
    showStatus_ = showContentStatus;
    if (!isSupported()) {
        loadTFCSettings();
        complete();
        return;
    }
    rt::log("Adverts is supported");
    rt::log("Show Consent Status : " + std::to_string(showContentStatus));
    ConsentRequestParameters params;
    auto region = bootUp().approximativeRegion;
    // The tag is sent just for a region of "EU" with a child flag set; otherwise the parameters
    // keep their defaults.
    if (region && *region == "EU" && !ageToConsent_) {
        rt::log("[AdvertConsent] setTagForUnderAgeOfConsent() : true");
        params.tagForUnderAgeOfConsent = true;
    }
    auto net = extensions::adNetwork();
    if (network_ != net) {
        // Must precede the assignment: unlisten() works on network_, so after the switch the
        // handlers on the old platform could no longer be reached.
        unlistenAll();
        network_ = net;
    }
    // Attached before the request, since an answer given inside the call would otherwise be missed
    // and the step would not end.
    listen(ConsentEvent::INFO_UPDATE_SUCCESS, &AdvertConsent::onUpdateSuccess);
    listen(ConsentEvent::INFO_UPDATE_FAILURE, &AdvertConsent::onUpdateFailure);
    network_->ump().requestConsentInfoUpdate(params);
}

// Each answer ends its stage: the handlers of a stage are taken off once one of them ran, so
// that a later answer of the platform to some other caller cannot end a step twice.
void AdvertConsent::onUpdateFailure(rt::Event& e) {
    unlisten(ConsentEvent::INFO_UPDATE_SUCCESS, &AdvertConsent::onUpdateSuccess);
    unlisten(ConsentEvent::INFO_UPDATE_FAILURE, &AdvertConsent::onUpdateFailure);
    // An event of another type gives a null pointer here and is logged as error 0 with an empty
    // message. The lists are not re-read on this path, so the checks go on answering from the last
    // values loaded.
    auto* ev = dynamic_cast<ConsentEvent*>(&e);
    log("ERROR: [" + std::to_string(ev ? ev->errorId : 0) + "] " + (ev ? ev->message : std::string()));
    complete();
}

void AdvertConsent::onUpdateSuccess(rt::Event&) {
    unlisten(ConsentEvent::INFO_UPDATE_SUCCESS, &AdvertConsent::onUpdateSuccess);
    unlisten(ConsentEvent::INFO_UPDATE_FAILURE, &AdvertConsent::onUpdateFailure);
    log("SUCCESS: _consentInformation Success");
    if (network_->ump().isConsentFormAvailable()) {
        log("SUCCESS: consent Available");
        listen(ConsentEvent::FORM_LOAD_SUCCESS, &AdvertConsent::onFormLoaded);
        listen(ConsentEvent::FORM_LOAD_FAILURE, &AdvertConsent::onFormLoadFailed);
        network_->ump().loadConsentForm();
    } else {
        log("FAILED: consent NOT Available");
        loadTFCSettings();
        complete();
    }
}

void AdvertConsent::onFormLoaded(rt::Event&) {
    unlisten(ConsentEvent::FORM_LOAD_SUCCESS, &AdvertConsent::onFormLoaded);
    unlisten(ConsentEvent::FORM_LOAD_FAILURE, &AdvertConsent::onFormLoadFailed);
    const int status = network_->ump().consentStatus();
    log("consentLoadFormSuccessHandler() consent status returned : " + std::to_string(status));
    // The status is read after the form has loaded. If 2 was asked for and the platform now
    // reports 3, the form stays hidden, the stored strings are re-read and the step ends here.
    if (status == showStatus_) {
        listen(ConsentEvent::FORM_DISMISSED, &AdvertConsent::onFormDismissed);
        network_->ump().showConsentForm();
    } else {
        loadTFCSettings();
        complete();
    }
}

void AdvertConsent::onFormLoadFailed(rt::Event&) {
    unlisten(ConsentEvent::FORM_LOAD_SUCCESS, &AdvertConsent::onFormLoaded);
    unlisten(ConsentEvent::FORM_LOAD_FAILURE, &AdvertConsent::onFormLoadFailed);
    // Ends the step with the lists as they were before it.
    complete();
}

void AdvertConsent::onFormDismissed(rt::Event&) {
    unlisten(ConsentEvent::FORM_DISMISSED, &AdvertConsent::onFormDismissed);
    // Written before COMPLETED is sent, so listeners of that event run after the write. The
    // player's detailed choices come from the strings re-read next.
    writeConsentValue("int_agree", "1");
    loadTFCSettings();
    complete();
}

void AdvertConsent::showConsentForm() {
    auto net = extensions::adNetwork();
    // Adds no listener, so closing this form brings no re-read and no COMPLETED unless a running
    // step is already waiting for a dismissal.
    if (net->isSupported() && net->ump().isSupported()) net->ump().showConsentForm();
}

int AdvertConsent::consentStatus() {
    if (!isSupported()) return -1;
    const int status = extensions::adNetwork()->ump().consentStatus();
    log("get consent status : " + std::to_string(status));
    return status;
}

AdvertConsent& AdvertConsent::instance() {
    if (!single()) throw std::logic_error("Call init method first");
    return *single();
}

bool AdvertConsent::exists() { return single() != nullptr; }

void AdvertConsent::resetForTests() {
    // Drops the bus's share of ownership; a reference taken earlier from instance() dangles once
    // no other owner is left.
    single().reset();
    removeAllBusListeners();
}

AdvertConsent::Slots AdvertConsent::slotsFromText(std::string_view text) {
    Slots s{};
    // Stops at the shorter of the two lengths: "1011" sets slots 0, 2 and 3 and leaves the rest
    // false, and characters past the tenth are ignored.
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
    // For an EU player of consenting age, slot 0 in either list is enough. An EU player with a
    // child flag gets false whatever the strings hold.
    return allEnabled_ || (eu && age && (publisherConsent_[0] || publisherLegitimateInterest_[0])) || (!eu && !age);
}

bool AdvertConsent::createPersonalisedAdsSupported() const {
    bool eu = gdprSupported_, age = ageToConsent_;
    // In the EU branch storage permission is needed as well: consent "1" with legitimate interests
    // "001" passes, while "001" alone fails because slot 0 is unset in both lists.
    return allEnabled_ || (eu && age && storageSupported() && publisherLegitimateInterest_[2]) || (!eu && !age);
}

bool AdvertConsent::selectPersonalisedAdsSupported() const {
    bool eu = gdprSupported_, age = ageToConsent_;
    return allEnabled_ || (eu && age && storageSupported() && basicAdsSupported() && publisherLegitimateInterest_[3]) ||
           (!eu && !age);
}

bool AdvertConsent::measureAdPerformanceSupported() const {
    bool eu = gdprSupported_, age = ageToConsent_;
    // Read at the moment of the call, so this answer can change without a new consent step, unlike
    // the flags fixed in init().
    return allEnabled_ || (eu && age && storageSupported() && publisherLegitimateInterest_[6]) ||
           bootUp().isUniqueIdAnalyticsAllowed;
}

void AdvertConsent::log(std::string_view message) {
    rt::log(std::string(78, '=') + " [AdvertConsent] " + std::string(message));
}

}  // namespace consent
