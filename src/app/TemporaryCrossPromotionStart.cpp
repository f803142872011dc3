/*
 * Starts the cross-promotion client by hand, and only when the run names a services address.
 * Consent is set up first, with the device id as tracking id, and then the client is started on
 * the stage's first child, so the root scene should already be there.
 */
#include "app/TemporaryCrossPromotionStart.h"

#include "consent/AdvertConsent.h"
#include "consent/BootUpGetters.h"
#include "extensions/Extensions.h"
#include "runtime/BuildSettings.h"
#include "runtime/Runtime.h"
#include "talvorn/TalVorn.h"

namespace app {

void startCrossPromotionUntilStartUpRoadExists(const Options& o) {
    if (o.services.empty()) return;
    // A fresh program start: the runtime was reset, so nothing of an earlier start is kept.
    talvorn::TalVorn::resetForTests();
    consent::AdvertConsent::resetForTests();
    auto services = extensions::appServices();
    std::optional<std::string> trackingId;
    if (services->isSupported()) trackingId = services->deviceUniqueId();
    // The id is captured by value because the getters outlive this function.
    consent::setBootUpGetters([trackingId] {
        consent::BootUpGetters g;
        g.exists = true;
        g.trackingId = trackingId;
        return g;
    });
    consent::AdvertConsent::init();
    consent::AdvertConsent::instance().setTrackingId(trackingId);
    auto& stage = rt::stage();
    talvorn::TalVorn::init(stage.numChildren() ? stage.getChildAtShared(0) : nullptr, rt::buildSettings().gameKey);
    talvorn::TalVorn::initByEvent();
}

}  // namespace app
