/*
 * Percent-encodes names and values and joins them into form bodies or onto the query of an
 * address.
 */
#include "runtime/net/Query.h"

namespace rt {

bool isPlainQueryByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ',' || c == '.';
}

std::string encodeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Made unsigned first: a negative char shifted right would give a negative index into
        // kHex.
        auto c = static_cast<unsigned char>(ch);
        if (isPlainQueryByte(c)) {
            out += ch;
        } else {
            out += '%';
            // High half first: "&" is 0x26 and becomes "%26".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string encodeForm(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Even an empty name and value leave "=" in out, so the second field still gets its
        // separator.
        if (!out.empty()) out += '&';
        out += encodeQueryValue(name);
        out += '=';
        out += encodeQueryValue(value);
    }
    return out;
}

std::string appendQuery(std::string_view address, const FormFields& fields) {
    if (fields.empty()) return std::string(address);
    std::string_view fragment;
    // Cut off before looking for "?", so one inside the fragment does not count: "a?x=1#top" plus
    // b=2 gives "a?x=1&b=2#top".
    if (auto hash = address.find('#'); hash != std::string_view::npos) {
        fragment = address.substr(hash);
        address = address.substr(0, hash);
    }
    std::string out(address);
    if (out.find('?') == std::string::npos) out += '?';
    else if (out.back() != '?' && out.back() != '&') out += '&';
    out += encodeForm(fields);
    out += fragment;
    return out;
}

}  // namespace rt
