#pragma once
// Which addresses the HTTP client may reach.
//
// https goes anywhere (certificates are checked); plain http only to the loopback addresses
// (127.0.0.0/8, ::1 and "localhost", never with an IPv6 zone); every other scheme is refused.
// The address is parsed by libcurl's own URL parser, the one the transfer uses, so the host
// checked is the host reached. This is the one loopback rule of the program: the build
// settings' addresses follow it too.
#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

struct AddressCheck {
    bool allowed = false;
    bool loopback = false;  // the host is a loopback address
    std::string scheme;     // as the parser reads it ("http", "https"); empty when unparsable
    std::string reason;     // why it was refused
    std::string origin;     // "scheme://host:port" for logs: no path, no query, no user
};

inline constexpr std::size_t kMaxAddressLength = 64 * 1024;

AddressCheck checkAddress(std::string_view address);

// True for "localhost", a dotted IPv4 address in 127.0.0.0/8 and an IPv6 address equal to ::1
// (with or without brackets).
bool isLoopbackHost(std::string_view host);

}  // namespace rt
