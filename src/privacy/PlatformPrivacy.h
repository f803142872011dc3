#pragma once
// What the privacy component sends with every request: the OS tag (gallery's platform
// detection) and the application id ("none" when the runtime gives none). Making one writes
// "[Platform]   APP|BROWSER, MOBILE|DESKTOP, TAG, APP_ID:id".
#include <string>

namespace privacy {

class PlatformPrivacy {
public:
    PlatformPrivacy();

    std::string platformOS;
    std::string applicationID;
    bool mobile = false;
    bool appRuntime = false;
};

}  // namespace privacy
