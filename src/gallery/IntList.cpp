/*
 * Turns integer lists into comma-joined decimal text and back. joinIntList writes the text, and
 * two readers take it apart: lenientIntList puts 0 for a piece it cannot use and goes on, while
 * parseIntList gives up at the first character, value or count that does not fit. No state is
 * shared between calls.
 */
#include "gallery/IntList.h"

#include <cmath>
#include <limits>

#include "runtime/Value.h"

namespace gallery {

std::string joinIntList(const std::vector<int>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out.push_back(',');
        out += std::to_string(list[i]);
    }
    return out;
}

int lenientInt(double number) {
    if (!std::isfinite(number)) return 0;
    const double t = std::trunc(number);
    // Compared as doubles before the cast, because casting a double outside the range of int is
    // undefined. 2147483647.9 is cut to 2147483647 first and passes.
    if (t < double(std::numeric_limits<std::int32_t>::min()) || t > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return static_cast<int>(t);
}

int lenientInt(std::string_view text) { return lenientInt(rt::stringToNumber(text)); }

std::vector<int> lenientIntList(std::string_view text) {
    std::vector<int> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        out.push_back(lenientInt(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

std::optional<std::vector<int>> parseIntList(std::string_view text, std::size_t maxCount) {
    std::vector<int> out;
    if (text.empty()) return out;
    std::size_t i = 0;
    for (;;) {
        // Tested before an element is read: with maxCount 2, "1,2,3" fails at the third number,
        // and with maxCount 0 only the empty text is accepted.
        if (out.size() >= maxCount) return std::nullopt;
        bool negative = false;
        if (i < text.size() && text[i] == '-') {
            negative = true;
            ++i;
        }
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Ten digits give at most 9999999999, which fits 64 bits, so value cannot overflow
            // before the range check. Leading zeros count as digits.
            if (++digits > 10) return std::nullopt;
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        if (digits == 0) return std::nullopt;
        if (negative) value = -value;
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        out.push_back(static_cast<int>(value));
        if (i == text.size()) return out;
        if (text[i] != ',') return std::nullopt;
        ++i;  // a "," must be followed by another number
    }
}

}  // namespace gallery
