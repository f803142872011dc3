/*
 * Tells whether the network is reachable and which interfaces exist, and announces changes of
 * either. The desktop form compares a fresh snapshot of routes and interfaces with the stored one
 * on a timer driven by frame events; the simulated and test forms change only through
 * setReachable(). Each form stores its new state before it calls announceChange(), so a listener
 * that asks back sees the new values. A forced state on the desktop overrides the answer of
 * isReachable() but leaves the snapshot and its polling alone.
 */
#include "extensions/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "extensions/FormState.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"

namespace extensions {

namespace {

constexpr const char* kLog = "[Reachability] ";
constexpr std::size_t kMaxRouteTable = 256 * 1024;
constexpr std::size_t kMaxInterfaces = 64;

// Files under /proc do not report a useful size, so a full buffer is offered and then cut to the
// bytes that arrived. A read that ends early sets the stream's fail bit, yet gcount() still holds
// the right count. A file that cannot be opened gives an empty string.
std::string readProcFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::string out(kMaxRouteTable, '\0');
    f.read(out.data(), std::streamsize(out.size()));
    out.resize(std::size_t(f.gcount()));
    return out;
}

// getifaddrs lists an interface once per address, so entries are merged by name here. The
// reference is valid only until the list grows again.
NetworkInterface& interfaceNamed(std::vector<NetworkInterface>& list, const std::string& name) {
    for (auto& i : list)
        if (i.name == name) return i;
    list.push_back(NetworkInterface{name, "", false, {}});
    return list.back();
}

}  // namespace

void IReachability::announceChange() {
    dispatchEvent(rt::Event(CHANGE_EVENT));
    rt::NativeApplication::instance().dispatchEvent(rt::Event(rt::Event::NETWORK_CHANGE));
}

std::string describeInterfaces(const std::vector<NetworkInterface>& list) {
    std::string out;
    for (const auto& i : list) {
        if (!out.empty()) out += ", ";
        out += i.name + (i.active ? " up" : " down");
        if (!i.hardwareAddress.empty()) out += " " + rt::maskId(i.hardwareAddress);
    }
    return out.empty() ? "no interfaces" : out;
}

// Example: the line "eth0 00000000 0100A8C0 0003 0 0 100 00000000" has destination and mask 0 and
// flags 3, whose lowest bit is set, so the answer is true. With flags 0002 the line would not
// count.
bool hasDefaultRoute(std::string_view table) {
    std::istringstream in{std::string(table.substr(0, kMaxRouteTable))};
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {  // "Iface Destination Gateway Flags ..."
            header = false;
            continue;
        }
        std::istringstream fields(line);
        std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
        if (!(fields >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
        unsigned long f = 0;
        try {
            std::size_t used = 0;
            f = std::stoul(flags, &used, 16);
            // stoul stops at the first character that is not a hex digit: "3x" would pass as 3
            // without this check.
            if (used != flags.size()) continue;
        } catch (const std::exception&) {
            continue;
        }
        if (dest == "00000000" && mask == "00000000" && (f & 0x1u)) return true;  // RTF_UP
    }
    return false;
}

std::string formatHardwareAddress(const unsigned char* bytes, std::size_t count) {
    // All zero bytes is what Linux gives for the loopback interface; it counts as having no
    // address. Otherwise each byte becomes two digits, high half first: 0x1A gives hex[1] and
    // hex[10], "1A".
    if (!bytes || count == 0 || std::all_of(bytes, bytes + count, [](unsigned char b) { return b == 0; })) return {};
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ':';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

NetworkSnapshot systemNetworkSnapshot() {
    NetworkSnapshot snap;
    snap.defaultRoute = hasDefaultRoute(readProcFile("/proc/net/route"));
    struct ifaddrs* list = nullptr;
    // The route is already stored, so a failure here still answers reachability, with an empty
    // interface list.
    if (::getifaddrs(&list) != 0) return snap;
    for (struct ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        const std::string name = a->ifa_name;
        // The limit counts names, not entries: once 64 are known, new names are skipped while
        // known ones go on collecting addresses.
        if (snap.interfaces.size() >= kMaxInterfaces && std::none_of(snap.interfaces.begin(), snap.interfaces.end(),
                                                                  [&](const NetworkInterface& i) { return i.name == name; }))
            continue;
        NetworkInterface& ni = interfaceNamed(snap.interfaces, name);
        ni.active = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        // Some entries carry no address. The interface has been listed and its state set above, so
        // nothing is lost by skipping the rest.
        if (!a->ifa_addr) continue;
        const int family = a->ifa_addr->sa_family;
        if (family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
            // The length comes from the entry, so it is capped at the size of the array it
            // describes.
            const std::size_t len = std::min<std::size_t>(ll->sll_halen, sizeof ll->sll_addr);
            ni.hardwareAddress = formatHardwareAddress(ll->sll_addr, len);
        } else if (family == AF_INET || family == AF_INET6) {
            char buf[INET6_ADDRSTRLEN] = {};
            const void* src = family == AF_INET ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr)
                                                : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr);
            if (::inet_ntop(family, src, buf, sizeof buf) && ni.addresses.size() < 16) ni.addresses.push_back(buf);
        }
    }
    ::freeifaddrs(list);
    return snap;
}

// ---------------------------------------------------------------- desktop form

DesktopReachability::DesktopReachability(Probe probe) : probe_(std::move(probe)) {
    // The first snapshot is the baseline for poll(). It is logged but not announced.
    snapshot_ = probe_();
    lastPoll_ = rt::Runtime::get().nowMs();
    rt::log(std::string(kLog) + (snapshot_.defaultRoute ? "reachable" : "not reachable") + "; " +
            describeInterfaces(snapshot_.interfaces));
    on(rt::Event::ENTER_FRAME, this, &DesktopReachability::onFrame);
}

DesktopReachability::~DesktopReachability() = default;

bool DesktopReachability::isReachable() const { return forced_.value_or(snapshot_.defaultRoute); }

void DesktopReachability::onFrame(rt::Event&) {
    // Example with a 30 ms frame: 1980 ms after the last poll gives 1980 + 15 = 1995, too early;
    // the next tick gives 2010 + 15 = 2025 and polls.
    const double now = rt::Runtime::get().nowMs();
    if (now < lastPoll_) lastPoll_ = now;  // a fresh clock
    // Half a frame of slack: the frame clock does not land on POLL_MS exactly.
    if (now - lastPoll_ + rt::Runtime::get().frameIntervalMs() / 2 < POLL_MS) return;
    // Counted from this tick and not from the planned time, so a long pause leads to one poll, not
    // a burst.
    lastPoll_ = now;
    poll();
}

void DesktopReachability::poll() {
    NetworkSnapshot now = probe_();
    // The whole snapshot is compared, including the order of interfaces and addresses. A new
    // address alone is therefore announced, even when reachability stays the same or is forced.
    if (now == snapshot_) return;
    snapshot_ = std::move(now);
    rt::log(std::string(kLog) + "network changed: " + (snapshot_.defaultRoute ? "reachable" : "not reachable") + "; " +
            describeInterfaces(snapshot_.interfaces));
    announceChange();
}

void DesktopReachability::setReachable(std::optional<bool> reachable) {
    // The effective answer is compared before and after: forcing "on" while the system is
    // reachable anyway sends no event.
    const bool was = isReachable();
    forced_ = reachable;
    rt::log(std::string(kLog) + (reachable ? (*reachable ? "forced on" : "forced off") : "back to the system's view"));
    if (isReachable() != was) announceChange();
}

// ---------------------------------------------------------------- simulated phone

SimulatedReachability::SimulatedReachability() {
    FormState state("reachability");
    wifiAddress_ = stableId(state, "wlan0", [] {
        std::string hex = newHexId16().substr(0, 12);
        unsigned char bytes[6];
        for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
        // Example: 0xAF & 0xFC is 0xAC, and | 0x02 makes it 0xAE.
        bytes[0] = static_cast<unsigned char>((bytes[0] & 0xFC) | 0x02);  // locally administered, unicast
        return formatHardwareAddress(bytes, 6);
    });
}

std::vector<NetworkInterface> SimulatedReachability::networkInterfaces() const {
    // Without a network wlan0 stays listed with its hardware address, but inactive and without
    // addresses; lo does not change.
    return {NetworkInterface{"wlan0", wifiAddress_, reachable_, reachable_ ? std::vector<std::string>{"192.168.1.23"} : std::vector<std::string>{}},
            NetworkInterface{"lo", "", true, {"127.0.0.1", "::1"}}};
}

void SimulatedReachability::setReachable(std::optional<bool> reachable) {
    // There is no system view to return to, so an empty value means on.
    const bool next = reachable.value_or(true);
    if (next == reachable_) return;
    reachable_ = next;
    rt::log(std::string(kLog) + (next ? "network on" : "network off"));
    announceChange();
}

// ---------------------------------------------------------------- test form

bool TestReachability::isReachable() const {
    calls.push_back("isReachable");
    return reachable;
}

std::vector<NetworkInterface> TestReachability::networkInterfaces() const {
    calls.push_back("networkInterfaces");
    return interfaces;
}

void TestReachability::setReachable(std::optional<bool> value) {
    // Logged before the comparison, so calls that change nothing are recorded too.
    calls.push_back(std::string("setReachable ") + (value ? (*value ? "on" : "off") : "auto"));
    const bool next = value.value_or(true);
    if (next == reachable) return;
    reachable = next;
    announceChange();
}

}  // namespace extensions
