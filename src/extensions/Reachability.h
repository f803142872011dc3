#pragma once
// Network reachability with its change event, and the runtime's own network-change notice
// (rt::Event::NETWORK_CHANGE on rt::NativeApplication) with the list of network interfaces
// and their hardware addresses.
//
// Desktop form: the OS's view, polled every POLL_MS on the frame tick: the interfaces from
// getifaddrs (AF_PACKET gives the hardware addresses), reachable while /proc/net/route holds
// a default route that is up.
// Simulated phone: one Wi-Fi interface "wlan0" with a random, locally administered hardware
// address made on the first run and kept under the data root, and "lo"; reachable until set
// otherwise.
// Test form: scripted state and interfaces, with a call log.
// Every form can be forced on or off (the driver's `net off` / `net on`); a change sends
// CHANGE_EVENT on the form and then the network-change notice.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Events.h"

namespace extensions {

struct NetworkInterface {
    std::string name;             // "eth0", "wlan0"
    std::string hardwareAddress;  // "02:1A:2B:3C:4D:5E"; empty when the interface has none (loopback)
    bool active = false;          // up and running
    std::vector<std::string> addresses;  // numeric IPv4 and IPv6 addresses

    bool operator==(const NetworkInterface&) const = default;
};

class IReachability : public rt::EventDispatcher {
public:
    static constexpr const char* CHANGE_EVENT = "reachabilityChange";

    virtual bool isSupported() const = 0;
    virtual bool isReachable() const = 0;
    // The runtime's list of network interfaces, in the system's order.
    virtual std::vector<NetworkInterface> networkInterfaces() const = 0;
    // Forces the state for scripted runs (none: back to the form's own view where it has one).
    virtual void setReachable(std::optional<bool> reachable) = 0;

protected:
    // CHANGE_EVENT on this form, then the runtime's network-change notice.
    void announceChange();
};

// The interfaces as a log shows them, hardware addresses masked: "eth0 up 02:1A****, lo up".
std::string describeInterfaces(const std::vector<NetworkInterface>& list);

// Whether a text in the form of /proc/net/route holds a default route (destination and mask
// 0) whose flags say it is up. Malformed lines are skipped.
bool hasDefaultRoute(std::string_view routeTable);
// A hardware address as "AA:BB:...": empty for no bytes or all zero bytes.
std::string formatHardwareAddress(const unsigned char* bytes, std::size_t count);

struct NetworkSnapshot {
    bool defaultRoute = false;
    std::vector<NetworkInterface> interfaces;
    bool operator==(const NetworkSnapshot&) const = default;
};
// The OS's view now (getifaddrs and /proc/net/route).
NetworkSnapshot systemNetworkSnapshot();

class DesktopReachability final : public IReachability {
public:
    static constexpr double POLL_MS = 2000;
    using Probe = std::function<NetworkSnapshot()>;

    explicit DesktopReachability(Probe probe = systemNetworkSnapshot);
    ~DesktopReachability() override;
    bool isSupported() const override { return true; }
    bool isReachable() const override;
    std::vector<NetworkInterface> networkInterfaces() const override { return snapshot_.interfaces; }
    void setReachable(std::optional<bool> reachable) override;
    // Asks the OS now; announces a change. Called by the frame tick every POLL_MS.
    void poll();

private:
    void onFrame(rt::Event&);
    Probe probe_;
    NetworkSnapshot snapshot_;
    std::optional<bool> forced_;
    double lastPoll_ = 0;
};

class SimulatedReachability final : public IReachability {
public:
    SimulatedReachability();
    bool isSupported() const override { return true; }
    bool isReachable() const override { return reachable_; }
    std::vector<NetworkInterface> networkInterfaces() const override;
    void setReachable(std::optional<bool> reachable) override;

private:
    bool reachable_ = true;
    std::string wifiAddress_;
};

class TestReachability final : public IReachability {
public:
    bool supported = true;
    bool reachable = true;
    std::vector<NetworkInterface> interfaces;
    mutable std::vector<std::string> calls;  // "isReachable", "networkInterfaces", "setReachable on|off|auto"

    bool isSupported() const override { return supported; }
    bool isReachable() const override;
    std::vector<NetworkInterface> networkInterfaces() const override;
    void setReachable(std::optional<bool> value) override;
};

}  // namespace extensions
