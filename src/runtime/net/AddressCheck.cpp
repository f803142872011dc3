/*
 * Decides whether a request may go to an address by letting libcurl split it and then judging the
 * pieces. checkAddress stops at the first rule that fails and leaves a reason, with allowed still
 * false. An https address passes with any host, while http depends on isLoopbackHost, which judges
 * the host's text and looks up no names.
 */
#include "runtime/net/AddressCheck.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cstring>

#include "runtime/net/CurlPtr.h"

namespace rt {

namespace {
bool equalsNoCase(std::string_view a, const char* b) {
    // The lengths are compared first because a view need not end in NUL, and so that a mere prefix
    // such as "local" does not match.
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}
}  // namespace

bool isLoopbackHost(std::string_view host) {
    if (equalsNoCase(host, "localhost")) return true;
    std::string h(host);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') {
        h = h.substr(1, h.size() - 2);
        in6_addr a6{};
        return inet_pton(AF_INET6, h.c_str(), &a6) == 1 && std::memcmp(&a6, &in6addr_loopback, sizeof a6) == 0;
    }
    in_addr a4{};
    if (inet_pton(AF_INET, h.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    return inet_pton(AF_INET6, h.c_str(), &a6) == 1 && std::memcmp(&a6, &in6addr_loopback, sizeof a6) == 0;
}

AddressCheck checkAddress(std::string_view address) {
    AddressCheck c;
    if (address.size() > kMaxAddressLength) {
        c.reason = "the address is longer than " + std::to_string(kMaxAddressLength) + " characters";
        return c;
    }
    // libcurl takes a C string and would stop at the NUL, so only the front of the address would
    // be checked.
    if (address.find('\0') != std::string_view::npos) {
        c.reason = "the address holds a NUL character";
        return c;
    }
    CurlUrlPtr url(curl_url());
    if (!url) {
        c.reason = "out of memory";
        return c;
    }
    std::string text(address);
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        c.reason = "not a valid absolute address";
        return c;
    }
    std::string scheme = curlUrlPart(url.get(), CURLUPART_SCHEME);
    std::string host = curlUrlPart(url.get(), CURLUPART_HOST);
    std::string port = curlUrlPart(url.get(), CURLUPART_PORT);
    // Scheme and origin are filled in before the remaining rules, so a caller can log where a
    // refused address pointed.
    c.scheme = scheme;
    c.origin = scheme + "://" + host + (port.empty() ? "" : ":" + port);
    bool https = equalsNoCase(scheme, "https");
    if (!https && !equalsNoCase(scheme, "http")) {
        c.reason = "only http and https addresses are allowed";
        return c;
    }
    if (host.empty()) {
        c.reason = "the address names no host";
        return c;
    }
    // A zone names an interface, which a loopback address never needs: such an address is refused.
    c.loopback = isLoopbackHost(host) && curlUrlPart(url.get(), CURLUPART_ZONEID).empty();
    c.allowed = https || c.loopback;
    if (!c.allowed) c.reason = "plain http is allowed to loopback addresses only";
    return c;
}

}  // namespace rt
