/*
 * Fills the fields once, in the constructor, from gallery's platform detection and the runtime's
 * application info, then logs them in one line; nothing here refreshes them later.
 */
#include "privacy/PlatformPrivacy.h"

#include "gallery/Platform.h"
#include "runtime/Device.h"
#include "runtime/Log.h"

namespace privacy {

PlatformPrivacy::PlatformPrivacy() {
    gallery::Platform p(rt::device().version, gallery::Platform::Quiet{});
    platformOS = p.platformOS();
    mobile = p.mobile();
    appRuntime = p.appRuntime();
    applicationID = rt::appInfo().id.empty() ? "none" : rt::appInfo().id;
    rt::log(std::string("[Platform]   ") + (appRuntime ? "APP" : "BROWSER") + ", " + (mobile ? "MOBILE" : "DESKTOP") + ", " +
            platformOS + ", APP_ID:" + applicationID);
}

}  // namespace privacy
