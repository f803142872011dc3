// Fuzzes the query helper: whatever the value, the encoded form holds only plain bytes and
// "%XX" escapes, decodes back to the value, and cannot change the shape of a query.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/net/Query.h"

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower-case hex is never written
}

std::string decodeOrDie(std::string_view encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '%') {
            if (i + 2 >= encoded.size()) std::abort();
            int hi = hexValue(encoded[i + 1]), lo = hexValue(encoded[i + 2]);
            if (hi < 0 || lo < 0) std::abort();
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            if (!rt::isPlainQueryByte(static_cast<unsigned char>(c))) std::abort();
            out += c;
        }
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string encoded = rt::encodeQueryValue(input);
    if (decodeOrDie(encoded) != input) std::abort();

    // The first byte splits the rest into a name and a value.
    std::string_view rest = input.empty() ? input : input.substr(1);
    std::size_t cut = input.empty() ? 0 : std::size_t(static_cast<unsigned char>(input[0])) % (rest.size() + 1);
    std::string name(rest.substr(0, cut)), value(rest.substr(cut));
    std::string body = rt::encodeForm({{name, value}, {value, name}});
    std::size_t amps = 0, equals = 0;
    for (char c : body) {
        amps += c == '&';
        equals += c == '=';
        if (c == '#' || c == '?' || c == '+' || c == ' ') std::abort();
    }
    if (amps != 1 || equals != 2) std::abort();

    std::string address = rt::appendQuery("https://h/p?a=1#f", {{name, value}});
    if (address != "https://h/p?a=1&" + rt::encodeQueryValue(name) + "=" + rt::encodeQueryValue(value) + "#f") std::abort();
    return 0;
}
