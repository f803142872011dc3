#pragma once
// TEMPORARY: starts the cross-promotion client at program start when the run names a services
// address, doing what the start-up road will do (make the ad-consent component, give it the
// device's tracking id, then init and initByEvent of the client), until that road exists.
// Remove with the start-up road.
#include "app/Options.h"

namespace app {

void startCrossPromotionUntilStartUpRoadExists(const Options& o);

}  // namespace app
