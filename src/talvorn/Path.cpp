/*
 * Builds the service's addresses and decides which addresses may be fetched or opened. Path holds
 * the stateless rules, and RouteAddress grows one request in two parallel texts, one to send and
 * one to log.
 */
#include "talvorn/Path.h"

#include <strings.h>

#include "extensions/UrlOpener.h"
#include "runtime/BuildSettings.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/net/Query.h"

namespace talvorn {

namespace {
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    // The length test comes first because a string_view need not end in a zero byte.
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool pictureNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}
}  // namespace

// The base address is joined without a separator, so the setting must end in "/".
std::string Path::url() { return rt::buildSettings().talvornUrl + "index.php?r="; }

std::optional<std::string> Path::icon(std::string_view name) {
    if (name.empty() || name.size() > 512) return std::nullopt;
    std::size_t start = 0;
    // The "<=" lets a trailing slash produce one last empty part: "a/" is refused, while "a/b.png"
    // passes.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        for (char c : part)
            if (!pictureNameByte(c)) return std::nullopt;
        start = end + 1;
    }
    return rt::buildSettings().talvornUrl + "images/uploads/" + std::string(name);
}

bool Path::pictureAllowed(std::string_view address) {
    if (!extensions::urlOpenable(address)) return false;  // blanks, control bytes, no host
    return startsWithNoCase(address, "https://") || rt::isLoopbackHttpUrl(address);
}

// https passes on every device; a store scheme passes only on its own platform, and elsewhere the
// answer is no.
bool Path::storePageAllowed(std::string_view address) {
    if (!extensions::urlOpenable(address)) return false;
    if (startsWithNoCase(address, "https://")) return true;
    std::string os = rt::device().osTag();
    const std::string& maker = rt::device().manufacturer;
    if (os == "AND") return startsWithNoCase(address, "market:");
    if (os == "IOS" || maker.find("iOS") != std::string::npos || maker.find("Mac") != std::string::npos)
        return startsWithNoCase(address, "itms-apps:");
    return false;
}

RouteAddress::RouteAddress(std::string_view route) : text_(Path::url() + std::string(route)), logText_(text_) {}

// Only the value is encoded, so the name must already be plain query text. Masking touches
// logText_ alone; text_ carries the real value.
RouteAddress& RouteAddress::add(std::string_view name, std::string_view value, bool secret) {
    std::string pair = "&" + std::string(name) + "=";
    text_ += pair + rt::encodeQueryValue(value);
    logText_ += pair + (secret ? rt::maskId(value) : rt::encodeQueryValue(value));
    return *this;
}

}  // namespace talvorn
