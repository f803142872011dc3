#pragma once
// The start-up orchestrator: a singleton clip without visible content, made through init(),
// and the one place where the rest of the system reads the consent state. Every getter reads
// the consent value store of the privacy facade at the moment it is called.
#include <memory>
#include <optional>
#include <string>

#include "runtime/MovieClip.h"

namespace privacy {
class PlatformPrivacy;
}

namespace startup {

class BootUp : public rt::MovieClip {
public:
    static constexpr const char* CONSENT_ACQUIRE = "CONSENT_ACQUIRE";
    static constexpr int STAGE_WIDTH = 1280;
    static constexpr int STAGE_HEIGHT = 768;

    // Makes the instance on the first call; every call answers it.
    static std::shared_ptr<BootUp> init();
    // The instance; throws std::logic_error("Call init method first") before init().
    static BootUp& instance();
    // Drops the instance (a fresh run in tests).
    static void resetForTests();

    // Only init() holds the token that makes an orchestrator; any other throws
    // std::logic_error("Instantiate with init() first").
    explicit BootUp(const void* token);
    ~BootUp() override;

    bool isInit() const { return _isInit; }
    bool isIBA() const { return _IBA; }
    bool isCoppa() const;
    bool isCoppaEU() const;
    bool isCoppaWR() const;
    bool isFundingChoice() const;
    bool isSkipFundingChoice() const;
    bool isUniqueIdAnalyticsAllowed() const;
    std::string getContentRating() const;
    std::optional<std::string> approximativeRegion() const;
    int agree() const;
    std::optional<std::string> os() const;
    const std::optional<std::string>& advertiserId() const { return _advertiserId; }
    const std::optional<std::string>& trackingId() const { return _trackingId; }

    // The game's settings slot: the settings menu is added to the host here.
    void addConfigBtn(rt::DisplayObjectContainer& host);

    static void log_trace(const std::string& msg);

    // Written by the start-up road only.
    bool _isInit = false;
    bool _IBA = true;
    std::optional<std::string> _advertiserId;
    std::optional<std::string> _trackingId = std::string();
    bool _startAppStarted = false;
    std::shared_ptr<privacy::PlatformPrivacy> _platform;
};

}  // namespace startup
