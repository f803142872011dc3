#include "startup/BootUp.h"

#include <stdexcept>

#include "consent/BootUpGetters.h"
#include "extensions/AppServices.h"
#include "extensions/Extensions.h"
#include "privacy/BtnConfig.h"
#include "privacy/PlatformPrivacy.h"
#include "privacy/PrivacyPolicy.h"
#include "privacy/ValueStore.h"
#include "runtime/Log.h"

namespace startup {

namespace {
const char kToken = 0;

std::shared_ptr<BootUp>& holder() {
    static std::shared_ptr<BootUp> b;
    return b;
}

rt::Value read(const char* name) { return privacy::PrivacyPolicy::INS().getGlobalValue(name); }

bool flag(const char* name) {
    rt::Value v = read(name);
    return !v.isNone() && privacy::wholeOf(v) != 0;
}

std::optional<std::string> text(const char* name) {
    rt::Value v = read(name);
    if (v.isNone()) return std::nullopt;
    return privacy::textOf(v);
}

consent::BootUpGetters readGetters() {
    consent::BootUpGetters g;
    auto& b = holder();
    if (!b) return g;
    g.exists = true;
    g.isCoppa = b->isCoppa();
    g.isCoppaEU = b->isCoppaEU();
    g.isCoppaWR = b->isCoppaWR();
    g.approximativeRegion = b->approximativeRegion();
    g.isUniqueIdAnalyticsAllowed = b->isUniqueIdAnalyticsAllowed();
    g.contentRating = b->getContentRating();
    g.trackingId = b->trackingId();
    g.advertiserId = b->advertiserId();
    g.isIBA = b->isIBA();
    g.country = text("str_country");
    g.os = b->os().value_or("");
    g.skipFundingChoice = b->isSkipFundingChoice();
    g.skipFundingChoiceIdfaForm = flag("int_skip_fundingchoice_idfa_form");
    g.askIdfa = flag("int_ask_idfa");
    return g;
}
}  // namespace

std::shared_ptr<BootUp> BootUp::init() {
    auto& b = holder();
    if (!b) {
        rt::log("BootUp class");
        b = rt::create<BootUp>(&kToken);
        // The ad network's consent form keeps the IAB TCF keys in the platform's shared defaults.
        extensions::appServices()->useDefaultSharedPreferences();
        consent::setBootUpGetters(readGetters);
        consent::setConsentValueWriter([](const std::string& key, const std::string& value) {
            privacy::PrivacyPolicy::INS().setGlobalValue(key, rt::Value(value));
        });
    }
    rt::log("BootUp instance already created");
    return b;
}

BootUp& BootUp::instance() {
    if (!holder()) throw std::logic_error("Call init method first");
    return *holder();
}

void BootUp::resetForTests() {
    consent::setBootUpGetters({});
    consent::setConsentValueWriter({});
    holder().reset();
}

BootUp::BootUp(const void* token) {
    if (token != &kToken) throw std::logic_error("Instantiate with init() first");
}

BootUp::~BootUp() = default;

bool BootUp::isCoppa() const { return flag("int_coppa"); }
bool BootUp::isCoppaEU() const { return flag("int_coppa_eu"); }
bool BootUp::isCoppaWR() const { return flag("int_coppa_wr"); }
bool BootUp::isFundingChoice() const { return flag("int_fundingchoice"); }
bool BootUp::isSkipFundingChoice() const { return flag("int_skip_fundingchoice"); }
bool BootUp::isUniqueIdAnalyticsAllowed() const { return flag("int_unique_id_analytics_allowed"); }

std::string BootUp::getContentRating() const { return text("str_content_rating").value_or(""); }

std::optional<std::string> BootUp::approximativeRegion() const { return text("str_country"); }

int BootUp::agree() const {
    rt::Value v = read("int_agree");
    return v.isNone() ? 0 : privacy::wholeOf(v);
}

std::optional<std::string> BootUp::os() const { return text("str_os"); }

void BootUp::addConfigBtn(rt::DisplayObjectContainer& host) {
    if (auto mount = privacy::BtnConfig::makeMount()) host.addChild(mount);
}

void BootUp::log_trace(const std::string& msg) { rt::log("[BootUp] " + msg); }

}  // namespace startup
