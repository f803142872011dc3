#pragma once
// The network watcher: when the device's connection comes back, it asks the ad wrapper for a
// new interstitial (a preload) and rewarded ad, and the cross-promotion client for a new
// authorisation, so that what failed to load while offline is fetched again.
//
// It listens to the reachability extension's change notice (when the extension is
// supported). The first notice is only remembered. A later notice that finds the network
// reachable where the last one did not reloads at once, or, while the ad wrapper is in the
// background (`deactivateMode`), on the wrapper's next "ACTIVATE_ON": one reload however
// many regains came meanwhile.
//
// The ad wrapper is reached through AdWrapperSeam, which the start-up road fills from the
// root's `adMob`.
#include <functional>
#include <memory>

#include "runtime/Events.h"

namespace ads {
class AdMobAsV3;
}

namespace startup {

struct AdWrapperSeam {
    static constexpr const char* ACTIVATE_ON = "ACTIVATE_ON";
    std::weak_ptr<rt::EventDispatcher> events;  // the wrapper: sends ACTIVATE_ON
    std::function<bool()> deactivateMode;       // the wrapper's `deactivateMode`
    std::function<void()> loadInterstitialAd;   // loadInterstitialAd(false, 0, true)
    std::function<void()> rewardVideoLoadNewOne;
};

class NetworkInfoState : public rt::EventDispatcher {
    struct Token {};

public:
    // `hndNewWork`: the cross-promotion client's new authorisation (none: TalVorn::hndNewWork).
    static std::shared_ptr<NetworkInfoState> create(AdWrapperSeam admobInstance, std::function<void()> hndNewWork = {});
    // The watcher on the root's ad wrapper (none: no wrapper calls, the client still asked).
    static std::shared_ptr<NetworkInfoState> create(const std::shared_ptr<ads::AdMobAsV3>& admob);
    static AdWrapperSeam seamOf(const std::shared_ptr<ads::AdMobAsV3>& admob);
    // Makes the orchestrator's final step build the watcher with create(admob).
    static void install();
    NetworkInfoState(Token, AdWrapperSeam admobInstance, std::function<void()> hndNewWork);
    ~NetworkInfoState() override;

    // The reachability extension's answer now.
    bool isConnected() const;

    void networkInfoChangeHandler(rt::Event& e);
    void admobActivateBackOn(rt::Event& e);

    bool inited() const { return _inited; }
    bool previousNetworkState() const { return _previousNetworkState; }
    bool waitingForActivation() const { return waiting_; }

private:
    void reload();

    AdWrapperSeam _admob;
    std::function<void()> hndNewWork_;
    bool _inited = false;
    bool _previousNetworkState = false;
    bool waiting_ = false;
};

}  // namespace startup
