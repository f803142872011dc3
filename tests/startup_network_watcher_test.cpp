// The network watcher: the first notice, regains, background regains waiting for the ad
// wrapper's activation, on the virtual clock with the scripted reachability.
#include <gtest/gtest.h>

#include "extensions_fixture.h"
#include "startup/NetworkInfoState.h"

namespace {

using startup::AdWrapperSeam;
using startup::NetworkInfoState;

// Drives NetworkInfoState with scripted reachability and records in calls which loaders and which
// hook it runs. make() wires the watcher to the fixture, net() changes the network and runs a
// frame, and activateOn() sends the wrapper's activation event. Tests compare calls with reload,
// the ordered trio expected from one regain.
class NetworkWatcherTest : public ExtensionTest {
protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        extensions::installReachability(reach);
    }
    // The callbacks capture the fixture, so a later change of background is seen by a watcher
    // already made, and no callback may run after the fixture is gone.
    std::shared_ptr<NetworkInfoState> make() {
        AdWrapperSeam seam;
        seam.events = wrapper;
        seam.deactivateMode = [this] { return background; };
        seam.loadInterstitialAd = [this] { calls.push_back("loadInterstitialAd"); };
        seam.rewardVideoLoadNewOne = [this] { calls.push_back("rewardVideoLoadNewOne"); };
        return NetworkInfoState::create(seam, [this] { calls.push_back("hndNewWork"); });
    }
    // The network goes on or off; the form announces the change.
    void net(bool on) {
        reach->setReachable(on);
        // The frame gives a deferred notice its turn before the next change.
        frames(1);
    }
    void activateOn() { wrapper->dispatchEvent(rt::Event(AdWrapperSeam::ACTIVATE_ON)); }

    std::shared_ptr<extensions::TestReachability> reach = std::make_shared<extensions::TestReachability>();
    std::shared_ptr<rt::EventDispatcher> wrapper = std::make_shared<rt::EventDispatcher>();
    bool background = false;
    std::vector<std::string> calls;
    const std::vector<std::string> reload{"loadInterstitialAd", "rewardVideoLoadNewOne", "hndNewWork"};
};

TEST_F(NetworkWatcherTest, TransitionsAfterTheFirstNotice) {
    struct Case {
        const char* name;
        std::vector<bool> notices;
        int reloads;
    };
    const Case cases[] = {
        {"first notice with a regained network", {true}, 0},
        {"first off, then on", {false, true}, 1},
        {"on, on", {true, true}, 0},
        {"on, off", {true, false}, 0},
        {"off, on, off, on", {false, true, false, true}, 2},
        {"off, off, on, on", {false, false, true, true}, 1},
    };
    for (const Case& c : cases) {
        calls.clear();
        // The field is written directly, before the watcher exists, so it starts from the opposite
        // state.
        reach->reachable = !c.notices.front();  // a change on each notice below
        auto w = make();
        for (bool on : c.notices) {
            reach->reachable = !on;  // every notice is sent, also without a change of state
            net(on);
        }
        EXPECT_TRUE(w->inited()) << c.name;
        EXPECT_EQ(c.notices.back(), w->previousNetworkState()) << c.name;
        std::vector<std::string> want;
        // For "off, on, off, on" there are two regains, so want holds the trio twice, six entries;
        // "off, off, on, on" has one regain and three entries.
        for (int i = 0; i < c.reloads; ++i) want.insert(want.end(), reload.begin(), reload.end());
        EXPECT_EQ(want, calls) << c.name;
    }
}

TEST_F(NetworkWatcherTest, RegainsInTheBackgroundGiveOneReloadAtTheNextActivation) {
    auto w = make();
    net(false);  // the first notice
    background = true;
    net(true);
    net(false);
    net(true);
    // Time alone must not release the waiting reload. The two background regains add up to one,
    // not two.
    frames(30);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(w->waitingForActivation());
    background = false;
    activateOn();
    EXPECT_EQ(reload, calls);
    activateOn();
    EXPECT_EQ(reload, calls) << "the wait is disarmed by the reload";
    EXPECT_FALSE(w->waitingForActivation());
}

// The same changes on a supported source would give two reloads; here not even the first notice is
// taken.
TEST_F(NetworkWatcherTest, UnsupportedReachabilityNeverActs) {
    reach->supported = false;
    auto w = make();
    net(false);
    net(true);
    net(false);
    net(true);
    EXPECT_FALSE(w->inited());
    EXPECT_TRUE(calls.empty());
}

TEST_F(NetworkWatcherTest, AFailingCallDoesNotStopTheOthers) {
    AdWrapperSeam seam;
    // The exception must stay inside the watcher, with the remaining calls still made in order.
    // The events and deactivateMode members are left unset, and the regain still reloads at once.
    seam.loadInterstitialAd = [] { throw std::runtime_error("capped"); };
    seam.rewardVideoLoadNewOne = [this] { calls.push_back("rewardVideoLoadNewOne"); };
    auto w = NetworkInfoState::create(seam, [this] { calls.push_back("hndNewWork"); });
    net(false);
    net(true);
    EXPECT_EQ((std::vector<std::string>{"rewardVideoLoadNewOne", "hndNewWork"}), calls);
}

}  // namespace
