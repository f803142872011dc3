// Reachability and the runtime's network-change notice: the routing table rule, hardware
// addresses, the desktop form's polling, the simulated phone and the driver's net steps.
#include "extensions_fixture.h"

#include <cmath>

#include "app/HeadlessDriver.h"
#include "runtime/Log.h"

using namespace extensions;

namespace {

// Checks how reachability is worked out, cached and announced. Pure helpers are fed tables and
// addresses directly, while the forms are watched at two points: their own change event and the
// application-wide notice. The desktop form learns of changes by polling a probe as frames pass,
// whereas the simulated and scripted ones are switched by setReachable(). The driver tests go
// through parsed step text to reach the same form and the key events.
class NetworkTest : public ExtensionTest {
protected:
    // Counts the form's change events and the runtime's network-change notices.
    void watch(IReachability& r) {
        r.addEventListener(IReachability::CHANGE_EVENT, rt::ListenerKey::unique(), [this](rt::Event&) { ++changes; });
        rt::NativeApplication::instance().addEventListener(rt::Event::NETWORK_CHANGE, rt::ListenerKey::unique(),
                                                           [this](rt::Event&) { ++notices; });
    }
    // Running totals for the whole test, never set back between its steps.
    int changes = 0, notices = 0;
};

// A route counts only if its destination is 00000000 and the lowest bit of its hexadecimal flags,
// the "up" bit, is set. So 0003 passes, while 0002 has a gateway but is down.
TEST_F(NetworkTest, DefaultRouteFromTheRoutingTable) {
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case {
        const char* name;
        std::string table;
        bool reachable;
    };
    // Malformed rows must count as no route rather than throw. The noise row gives its length, 7,
    // because it begins with a NUL that would otherwise end the string at once.
    const std::vector<Case> cases = {
        {"default route up", header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", true},
        {"only a local net", header + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", false},
        {"default route down", header + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", false},
        {"default after others", header + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n" +
                                     "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n", true},
        {"header only", header, false},
        {"empty", "", false},
        {"garbage flags", header + "eth0\t00000000\t0102A8C0\tzz\t0\t0\t100\t00000000\t0\t0\t0\n", false},
        {"short line", header + "eth0\t00000000\n", false},
        {"no header: first line is skipped", "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n", false},
        {"binary noise", header + std::string("\0\xff\x01\n\n\t\t", 7), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.reachable, hasDefaultRoute(c.table)) << c.name;
}

TEST_F(NetworkTest, HardwareAddressesAreFormattedAndMasked) {
    const unsigned char mac[] = {0x02, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    const unsigned char zero[] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ("02:1A:2B:3C:4D:5E", formatHardwareAddress(mac, 6));
    EXPECT_EQ("", formatHardwareAddress(zero, 6)) << "loopback has none";
    EXPECT_EQ("", formatHardwareAddress(mac, 0));
    // An interface without an address is described by name and state alone, with no gap where the
    // mask would be.
    const std::string shown = describeInterfaces({{"eth0", "02:1A:2B:3C:4D:5E", true, {}}, {"lo", "", true, {}}});
    EXPECT_EQ(std::string::npos, shown.find("02:1A:2B:3C:4D:5E"));
    EXPECT_EQ("eth0 up " + rt::maskId("02:1A:2B:3C:4D:5E") + ", lo up", shown);
}

TEST_F(NetworkTest, DesktopFormPollsTheSystemEveryTwoSeconds) {
    NetworkSnapshot os;
    os.defaultRoute = true;
    os.interfaces = {{"eth0", "02:1A:2B:3C:4D:5E", true, {"192.168.1.5"}}};
    int probes = 0;
    // The probe reads os and probes by reference, so the test changes the system's state simply by
    // editing os. Both are declared before the form and so outlive it.
    auto form = std::make_shared<DesktopReachability>([&] {
        ++probes;
        return os;
    });
    watch(*form);
    EXPECT_TRUE(form->isReachable());
    // Asking for the state reads the remembered snapshot; it does not probe again.
    EXPECT_EQ(1, probes);
    os.defaultRoute = false;
    // Frames in one polling period, rounded to the nearest whole. With a period of 2000 ms and
    // frames of 25 ms this would be 80: no second probe by frame 78, one by frame 80.
    const int perPoll = int(std::lround(DesktopReachability::POLL_MS / rt::Runtime::get().frameIntervalMs()));
    frames(perPoll - 2);
    EXPECT_TRUE(form->isReachable()) << "not asked again yet";
    frames(2);
    EXPECT_EQ(2, probes);
    EXPECT_FALSE(form->isReachable());
    EXPECT_EQ(1, changes);
    EXPECT_EQ(1, notices);
    frames(perPoll);
    EXPECT_EQ(1, changes) << "no change, no event";
    // A new interface is a network change too.
    os.interfaces.push_back({"wlan0", "02:00:00:00:00:01", true, {}});
    frames(perPoll);
    EXPECT_EQ(2, notices);
    EXPECT_EQ(2u, form->networkInterfaces().size());
    // Forced state, and back to the system's view.
    form->setReachable(true);
    EXPECT_TRUE(form->isReachable());
    // Forcing takes effect inside the call, with no poll needed. The notices so far are the lost
    // route, the new interface and the forced state.
    EXPECT_EQ(3, notices);
    form->setReachable(std::nullopt);
    // The system still has no default route, so lifting the forced state is itself a change and
    // brings the fourth notice.
    EXPECT_FALSE(form->isReachable());
    EXPECT_EQ(4, notices);
}

// The result depends on the machine running the test, so only the shape is checked and an empty
// list passes. A full address has 17 characters: six pairs and five colons.
TEST_F(NetworkTest, TheSystemsOwnViewHasAnInterfaceList) {
    const NetworkSnapshot snap = systemNetworkSnapshot();
    for (const auto& i : snap.interfaces) {
        EXPECT_FALSE(i.name.empty());
        if (!i.hardwareAddress.empty()) EXPECT_EQ(17u, i.hardwareAddress.size()) << i.hardwareAddress;
    }
}

TEST_F(NetworkTest, SimulatedPhoneKeepsItsWifiAddress) {
    std::string address;
    {
        auto r = std::make_shared<SimulatedReachability>();
        watch(*r);
        auto list = r->networkInterfaces();
        ASSERT_EQ(2u, list.size());
        EXPECT_EQ("wlan0", list[0].name);
        address = list[0].hardwareAddress;
        ASSERT_EQ(17u, address.size());
        const int first = std::stoi(address.substr(0, 2), nullptr, 16);
        // Of the two lowest bits of the first byte, 2 marks a local address and 1 a group address.
        // So 02 and 06 pass, while 00 and 03 fail.
        EXPECT_EQ(0x02, first & 0x03) << "locally administered, unicast";
        EXPECT_EQ("", list[1].hardwareAddress);
        r->setReachable(false);
        // Repeating the same state must be silent, which is why both totals below stay at 1.
        r->setReachable(false);
        EXPECT_FALSE(r->isReachable());
        EXPECT_FALSE(r->networkInterfaces()[0].active);
        EXPECT_EQ(1, changes);
        EXPECT_EQ(1, notices);
    }
    restart();
    EXPECT_EQ(address, std::make_shared<SimulatedReachability>()->networkInterfaces()[0].hardwareAddress);
}

TEST_F(NetworkTest, DriverTurnsTheNetworkOffAndOn) {
    useDevice("android");
    installDeviceForms();
    // Fetched after the installation, so that it is the form the driver's net steps will switch.
    auto r = reachability();
    watch(*r);
    std::string error;
    auto steps = app::parseSteps("net off; wait 1; net off; net on", error);
    ASSERT_TRUE(steps.has_value()) << error;
    std::vector<bool> seen;
    // Reads the state from inside the event, so it also requires the form to update itself before
    // it announces the change. The second "net off" adds no entry.
    r->addEventListener(IReachability::CHANGE_EVENT, rt::ListenerKey::unique(), [&](rt::Event&) { seen.push_back(r->isReachable()); });
    app::Driver d;
    EXPECT_EQ(0, d.run(*steps)) << d.error();
    EXPECT_EQ((std::vector<bool>{false, true}), seen);
    EXPECT_EQ(2, notices);
    EXPECT_TRUE(r->isReachable());
}

TEST_F(NetworkTest, DriverDeliversAnyKeyByName) {
    std::vector<unsigned> keys;
    rt::NativeApplication::instance().addEventListener(rt::KeyboardEvent::KEY_DOWN, rt::ListenerKey::unique(), [&](rt::Event& e) {
        keys.push_back(static_cast<rt::KeyboardEvent&>(e).keyCode);
    });
    std::string error;
    auto steps = app::parseSteps("key menu; key search; key a; key Z; key 7; key space; key enter; key f12; key LEFT", error);
    ASSERT_TRUE(steps.has_value()) << error;
    app::Driver d;
    EXPECT_EQ(0, d.run(*steps)) << d.error();
    // Names ignore case: "a" gives 'A' and "LEFT" gives 37. Function keys count up from 112 for
    // f1, so f12 is 123.
    EXPECT_EQ((std::vector<unsigned>{rt::Keyboard::MENU, rt::Keyboard::SEARCH, 'A', 'Z', '7', 32, 13, 123, 37}), keys);
    // Bad names and missing arguments are refused while parsing, before any step has run.
    for (const char* bad : {"key f13", "key f0", "key ab", "key", "net", "net sideways"})
        EXPECT_FALSE(app::parseSteps(bad, error).has_value()) << bad;
}

TEST_F(NetworkTest, TestFormIsScripted) {
    auto t = std::make_shared<TestReachability>();
    watch(*t);
    t->interfaces = {{"eth9", "02:00:00:00:00:09", true, {}}};
    t->setReachable(false);
    EXPECT_FALSE(t->isReachable());
    EXPECT_EQ("eth9", t->networkInterfaces().at(0).name);
    // Reads are logged as well as changes, in call order, so any extra query in this test would
    // break the comparison.
    EXPECT_EQ((std::vector<std::string>{"setReachable off", "isReachable", "networkInterfaces"}), t->calls);
    EXPECT_EQ(1, notices);
}

}  // namespace
