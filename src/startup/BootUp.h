#pragma once
// The start-up orchestrator: a singleton clip without visible content, made through init(),
// and the one place where the rest of the system reads the consent state. Every getter reads
// the consent value store of the privacy facade at the moment it is called.
//
// The start-up road, from the first frame tick on:
//   initRoot         the app group, the privacy component on the design canvas (its popups in
//                    the orchestrator's parent, the root), str_os; then at once when int_agree
//                    holds a value, else when the popups end with the return to the game
//   hndFormsClosed   the ad network's consent form when int_fundingchoice is 1 (unless skipped)
//   requestIDFA      the advertising identifier
//   startApp         advertiserId, trackingId, int_iba and isIBA, the forced TCF publisher
//                    strings of the old consent method; the first run only: the callback to
//                    the consent server, the installed-games scan, the network watcher,
//                    CONSENT_ACQUIRE and isInit. Later runs only refresh.
// A step that waits for an answer (the consent form's COMPLETED, the identifier's
// IDFA_RECEIVED) waits at most STEP_WAIT_MS; then it logs and the road goes on as for a failed
// step. A rerun asked for while a run waits (the settings menu's popups) runs once that run has
// ended. Identifiers and consent values are masked in the road's log lines.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/MovieClip.h"
#include "startup/PreloaderActive.h"

namespace privacy {
class PlatformPrivacy;
}
namespace ads {
class AdMobAsV3;
}

namespace startup {

class NetworkInfoState;

class BootUp : public rt::MovieClip {
public:
    static constexpr const char* CONSENT_ACQUIRE = "CONSENT_ACQUIRE";
    static constexpr int STAGE_WIDTH = 1280;
    static constexpr int STAGE_HEIGHT = 768;
    // The longest wait for the consent form's or the identifier's answer.
    static constexpr double STEP_WAIT_MS = 60000;

    // Makes the instance on the first call; every call answers it.
    static std::shared_ptr<BootUp> init();
    // The instance; throws std::logic_error("Call init method first") before init().
    static BootUp& instance();
    static bool exists();
    // Drops the instance (a fresh run in tests).
    static void resetForTests();

    // The consent steps again (the settings menu's consent popups have ended with the return
    // to the game): the same step as the privacy component's allFormsClosedFun. Nothing before
    // init().
    static void rerunConsentSteps();

    // Makes the network watcher on the root's ad wrapper in place of the default
    // NetworkInfoState over it (tests; none: the default).
    using NetworkWatcherMaker = std::function<std::shared_ptr<NetworkInfoState>(const std::shared_ptr<ads::AdMobAsV3>&)>;
    static void setNetworkWatcherMaker(NetworkWatcherMaker make);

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
    std::shared_ptr<NetworkInfoState> networkState;

    // A road run is waiting for an answer.
    bool waiting() const { return waiting_; }

    // The road's steps (private in spirit: the road and its tests call them).
    void initRoot(rt::Event& e);
    void hndSeverStringLoaded();
    void hndFormsClosed();
    void requestIDFA(rt::Event& e);
    void requestIDFA();
    void startApp(rt::Event& e);
    void startApp();

private:
    void finishStartApp(bool identifierTimedOut);
    void endRun();
    void forceOldConsentMethod();
    void tcfDump(const char* heading) const;
    void storeDump() const;
    void consentSummary() const;
    void stopWait(unsigned& timer);

    bool waiting_ = false;       // between the start of a wait and the end of the final step
    bool rerunPending_ = false;  // a rerun was asked for while waiting
    unsigned consentTimer_ = 0;  // the bounded waits (timeout ids; 0: none)
    unsigned idfaTimer_ = 0;
    PreloaderActive::Hold consentHold_;  // the ad network's consent step is a full-screen phase
};

}  // namespace startup
