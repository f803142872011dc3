/*
 * Carries a regained connection from the reachability extension to three reload calls. create()
 * builds the watcher and subscribes networkInfoChangeHandler, which compares the answer of
 * isConnected() with _previousNetworkState. On a regain it either calls reload() directly or
 * leaves it to admobActivateBackOn, which runs on the wrapper's activation event.
 */
#include "startup/NetworkInfoState.h"

#include "ads/AdMobAsV3.h"
#include "extensions/Extensions.h"
#include "startup/BootUp.h"
#include "runtime/Log.h"
#include "talvorn/TalVorn.h"

namespace startup {

namespace {

void log(const std::string& line) { rt::log("[NetworkInfoState] " + line); }
const char* word(bool b) { return b ? "true" : "false"; }

}  // namespace

std::shared_ptr<NetworkInfoState> NetworkInfoState::create(AdWrapperSeam admobInstance, std::function<void()> hndNewWork) {
    auto w = std::make_shared<NetworkInfoState>(Token{}, std::move(admobInstance), std::move(hndNewWork));
    auto reach = extensions::reachability();
    if (reach->isSupported())
        reach->on(extensions::IReachability::CHANGE_EVENT, w.get(), &NetworkInfoState::networkInfoChangeHandler);
    return w;
}

AdWrapperSeam NetworkInfoState::seamOf(const std::shared_ptr<ads::AdMobAsV3>& admob) {
    AdWrapperSeam seam;
    if (!admob) return seam;
    // The lambdas capture a weak pointer: once the wrapper is gone the two load calls do nothing
    // and deactivateMode answers false. A strong capture would keep the wrapper alive as long as
    // the seam.
    std::weak_ptr<ads::AdMobAsV3> w = admob;
    seam.events = admob;
    seam.deactivateMode = [w] {
        auto a = w.lock();
        return a && a->deactivateMode;
    };
    seam.loadInterstitialAd = [w] {
        if (auto a = w.lock()) a->loadInterstitialAd(false, 0, true);
    };
    seam.rewardVideoLoadNewOne = [w] {
        if (auto a = w.lock()) a->rewardVideoLoadNewOne();
    };
    return seam;
}

std::shared_ptr<NetworkInfoState> NetworkInfoState::create(const std::shared_ptr<ads::AdMobAsV3>& admob) {
    return create(seamOf(admob));
}

void NetworkInfoState::install() {
    BootUp::setNetworkWatcherMaker([](const std::shared_ptr<ads::AdMobAsV3>& admob) { return create(admob); });
}

NetworkInfoState::NetworkInfoState(Token, AdWrapperSeam admobInstance, std::function<void()> hndNewWork)
    : _admob(std::move(admobInstance)), hndNewWork_(std::move(hndNewWork)) {
    if (!hndNewWork_) hndNewWork_ = [] { talvorn::TalVorn::hndNewWork(); };
}

NetworkInfoState::~NetworkInfoState() = default;

bool NetworkInfoState::isConnected() const {
    try {
        return extensions::reachability()->isReachable();
    } catch (const std::exception&) {
        // An extension that throws counts as offline, so a later answer of true is taken for a
        // regain.
        return false;
    }
}

void NetworkInfoState::networkInfoChangeHandler(rt::Event&) {
    log("inApp_networkInfo_changeHandler calle");
    const bool now = isConnected();
    log(std::string("inApp_networkInfo_changeHandler calle state : ") + word(now) + " - previous state : " +
        word(_previousNetworkState));
    // The first notice sets the baseline. Without this step the initial false of
    // _previousNetworkState would make a start with a working network look like a regain and
    // reload at once.
    if (!_inited) {
        log("network null");
        _inited = true;
        _previousNetworkState = now;
        return;
    }
    // Only the step from false to true counts: notices of true, false, true reload once, at the
    // third, while true, true reloads nothing.
    if (now && !_previousNetworkState) {
        log("connection is back on");
        const bool background = _admob.deactivateMode && _admob.deactivateMode();
        auto events = _admob.events.lock();
        // With the wrapper gone there is no event to wait for, so the reload runs at once.
        if (background && events) {
            waiting_ = true;
            events->on(AdWrapperSeam::ACTIVATE_ON, this, &NetworkInfoState::admobActivateBackOn);
        } else {
            log("reload admob now");
            reload();
        }
    }
    _previousNetworkState = now;
}

void NetworkInfoState::admobActivateBackOn(rt::Event&) {
    log("reload admobActivateBackOn");
    waiting_ = false;
    if (auto events = _admob.events.lock()) events->off(AdWrapperSeam::ACTIVATE_ON, this, &NetworkInfoState::admobActivateBackOn);
    reload();
}

void NetworkInfoState::reload() {
    // Each call is the other side's affair: a refusal or a failure there stops nothing here.
    auto guarded = [](const char* what, const std::function<void()>& fn) {
        // Seam functions are unset when there is no wrapper; calling one would throw
        // std::bad_function_call and be logged below as a failure.
        if (!fn) return;
        try {
            fn();
        } catch (const std::exception& e) {
            log(std::string(what) + ": " + e.what());
        }
    };
    guarded("loadInterstitialAd", _admob.loadInterstitialAd);
    guarded("rewardVideoLoadNewOne", _admob.rewardVideoLoadNewOne);
    guarded("hndNewWork", hndNewWork_);
}

}  // namespace startup
