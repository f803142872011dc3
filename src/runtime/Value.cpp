/*
 * Converts and compares dynamic values (undefined, null, bool, 32-bit int, double, string) by
 * ECMAScript's rules, and maps them to and from JSON. Text becomes a number through
 * stringToNumber, which trims white space and then reads hexadecimal or decimal; numberToString
 * goes the other way with the shortest digits that read back the same. The integer conversions and
 * mixed comparisons go through toNumber, so a change there reaches them too. Int and Double are
 * two representations of one number type, which strictEquals ignores and identical tells apart.
 * The functions share no mutable state.
 */
#include "runtime/Value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace rt {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Decodes one UTF-8 code point at s[i]; sets len to its byte count. Invalid bytes decode as
// themselves with length 1 (they are never white space, so trimming stops there).
char32_t codePointAt(std::string_view s, std::size_t i, std::size_t& len) {
    // The index must lie inside the text; it is not checked here.
    auto b = static_cast<unsigned char>(s[i]);
    len = 1;
    if (b < 0x80) return b;
    std::size_t n = (b >= 0xF0) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC0) ? 2 : 0;
    // A stray continuation byte, or a sequence cut off by the end of the text, gives U+FFFD with
    // len still 1.
    if (n == 0 || i + n > s.size()) return 0xFFFD;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four. E3 80 80 thus starts with 3 and ends as U+3000.
    char32_t cp = b & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Set only once every continuation byte has been checked, so a broken sequence advances by one
    // byte.
    len = n;
    return cp;
}

// WhiteSpace and LineTerminator of ECMAScript.
bool isEsSpace(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view trimEsSpace(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t len;
        if (!isEsSpace(codePointAt(s, begin, len))) break;
        begin += len;
    }
    s.remove_prefix(begin);
    // From the end: step back to the start of the last code point.
    while (!s.empty()) {
        std::size_t start = s.size() - 1;
        // Steps back over at most three continuation bytes, since a UTF-8 character has at most
        // four bytes.
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 &&
               s.size() - start < 4)
            --start;
        std::size_t len;
        char32_t cp = codePointAt(s, start, len);
        // The decoded character must end exactly at the end of the text; otherwise the tail is
        // malformed and trimming stops.
        if (start + len != s.size() || !isEsSpace(cp)) break;
        s.remove_suffix(len);
    }
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses hexadecimal digits (no prefix) into the nearest double.
double parseHexDigits(std::string_view digits) {
    // The caller has checked that there are only hexadecimal digits, which matters because
    // from_chars would also take a point or a p exponent. Whole numbers can only be too large, so
    // out of range means infinity.
    double d = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), d,
                             std::chars_format::hex);
    if (r.ec == std::errc::result_out_of_range) return kInf;
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return kNaN;
    return d;
}

// StrUnsignedDecimalLiteral without "Infinity": digits [. digits] [e [sign] digits], or
// . digits [e [sign] digits]. Gives NaN when the text does not match.
double parseUnsignedDecimal(std::string_view s) {
    // The grammar is checked by hand first because from_chars alone would also accept "inf", "nan"
    // and a leading minus.
    std::size_t i = 0, intDigits = 0, fracDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
    }
    // Digits may be missing on one side of the point but not on both: "5." and ".5" pass, "." does
    // not.
    if (intDigits + fracDigits == 0) return kNaN;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            // The exponent stops growing once it has nine digits, so a very long one cannot
            // overflow; the digits are still consumed and counted.
            if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
            ++i, ++expDigits;
        }
        // An exponent mark needs digits after it, so "1e" and "1e+" are NaN.
        if (expDigits == 0) return kNaN;
        if (negExp) exponent = -exponent;
    }
    if (i != s.size()) return kNaN;

    double d = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return d;
    if (r.ec != std::errc::result_out_of_range) return kNaN;
    // Out of range: decide overflow or underflow from the position of the first significant
    // digit (an all-zero mantissa never gets here).
    long long lead = 0;  // decimal exponent of the first significant digit, plus one
    std::size_t k = 0;
    for (; k < intDigits && s[k] == '0'; ++k) {}
    if (k < intDigits) {
        lead = static_cast<long long>(intDigits - k);
    } else {
        // The whole part is all zeros here, so the first significant digit is in the fraction; the
        // extra 1 skips the point.
        std::size_t f = intDigits + 1;
        long long zeros = 0;
        while (f < s.size() && s[f] == '0') ++f, ++zeros;
        lead = -zeros;
    }
    // The sign is enough, because values out of range lie far from exponent 0. "123e400" gives 3 +
    // 400, infinity; "0.001e-400" gives -2 - 400, zero.
    return (lead + exponent > 0) ? kInf : 0.0;
}

std::string int32ToString(std::int32_t i) {
    // The longest result, -2147483648, has 11 characters. to_chars writes no terminator, so the
    // string is built from the end pointer.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    return std::string(buf, r.ptr);
}

}  // namespace

double stringToNumber(std::string_view text) {
    std::string_view s = trimEsSpace(text);
    // Empty text and text of white space alone count as 0, not NaN.
    if (s.empty()) return 0.0;
    // A bare "0x" is too short for this branch and becomes NaN in the decimal parser.
    if (s.size() > 2 && s[0] == '0') {
        char p = s[1];
        std::string_view digits = s.substr(2);
        if (p == 'x' || p == 'X') {
            for (char c : digits)
                if (hexValue(c) < 0) return kNaN;
            return parseHexDigits(digits);
        }
    }
    bool negative = false;
    // Handled after the hexadecimal branch, so "-0x10" is NaN. Only one sign is removed, and "+-5"
    // fails in the parser.
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    double d = (s == "Infinity") ? kInf : parseUnsignedDecimal(s);
    // Negating the result keeps the sign of zero: "-0" gives negative zero.
    return negative ? -d : d;
}

std::string numberToString(double d) {
    if (std::isnan(d)) return "NaN";
    // Covers negative zero too, which prints without its sign.
    if (d == 0) return "0";
    if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
    std::string out;
    if (d < 0) {
        out.push_back('-');
        d = -d;
    }
    // Shortest round-trip digits in the form d[.ddd]e±x.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits.push_back(c);
    int exp10 = 0;
    std::string_view expText = sci.substr(ePos + 1);
    // from_chars does not accept a leading plus for integers.
    if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exp10);

    const int k = static_cast<int>(digits.size());
    // For 123.45 the digits are 12345, so k = 5, exp10 = 2 and n = 3, and the point goes after the
    // third digit.
    const int n = exp10 + 1;  // value = 0.digits * 10^n
    // Whole numbers are padded with zeros up to 21 digits: 1e20 prints in full, while 1e21 has n =
    // 22 and prints as "1e+21".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out.push_back('.');
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        out.push_back(n - 1 >= 0 ? '+' : '-');
        out += int32ToString(std::abs(n - 1));
    }
    return out;
}

std::uint32_t doubleToUint32(double d) {
    // NaN and the infinities become 0, and they have to be caught before the arithmetic below.
    if (!std::isfinite(d)) return 0;
    double t = std::trunc(d);
    double m = std::fmod(t, 4294967296.0);
    // fmod keeps the sign of its first argument, so negatives are moved up into range: -1 becomes
    // 4294967295. The cast then always gets a value that fits.
    if (m < 0) m += 4294967296.0;
    return static_cast<std::uint32_t>(m);
}

std::int32_t doubleToInt32(double d) {
    // The upper half of the unsigned range wraps to negatives: 4294967295 becomes -1 and
    // 2147483648 becomes -2147483648.
    return static_cast<std::int32_t>(doubleToUint32(d));  // modular since C++20
}

const char* Value::typeOf() const {
    switch (type()) {
        case Type::Undefined: return "undefined";
        // Null reports "object", as in ECMAScript.
        case Type::Null: return "object";
        case Type::Bool: return "boolean";
        case Type::Int:
        case Type::Double: return "number";
        case Type::String: return "string";
    }
    return "undefined";
}

double Value::toNumber() const {
    switch (type()) {
        case Type::Undefined: return kNaN;
        case Type::Null: return 0.0;
        case Type::Bool: return asBool() ? 1.0 : 0.0;
        case Type::Int: return asInt();
        case Type::Double: return asDouble();
        case Type::String: return stringToNumber(asString());
    }
    return kNaN;
}

std::string Value::toString() const {
    switch (type()) {
        case Type::Undefined: return "undefined";
        case Type::Null: return "null";
        case Type::Bool: return asBool() ? "true" : "false";
        case Type::Int: return int32ToString(asInt());
        case Type::Double: return numberToString(asDouble());
        case Type::String: return asString();
    }
    return {};
}

std::int32_t Value::toInt32() const {
    // An Int needs no detour through double. Other types do: text that is not a number becomes NaN
    // and so 0.
    return isInt() ? asInt() : doubleToInt32(toNumber());
}

std::uint32_t Value::toUint32() const {
    return isInt() ? static_cast<std::uint32_t>(asInt()) : doubleToUint32(toNumber());
}

bool Value::toBoolean() const {
    switch (type()) {
        case Type::Undefined:
        case Type::Null: return false;
        case Type::Bool: return asBool();
        case Type::Int: return asInt() != 0;
        case Type::Double: return !(asDouble() == 0 || std::isnan(asDouble()));
        // Only the empty text is false; "0" and "false" are both true.
        case Type::String: return !asString().empty();
    }
    return false;
}

bool Value::strictEquals(const Value& o) const {
    // Compared by value across Int and Double, so int 1 equals double 1.0. NaN equals nothing,
    // itself included, and the two zeros are equal.
    if (isNumber() && o.isNumber()) return toNumber() == o.toNumber();
    if (type() != o.type()) return false;
    switch (type()) {
        case Type::Undefined:
        case Type::Null: return true;
        case Type::Bool: return asBool() == o.asBool();
        case Type::String: return asString() == o.asString();
        default: return false;
    }
}

bool Value::looseEquals(const Value& o) const {
    // Decided before any conversion: null converts to 0 and would otherwise equal the number 0.
    if (isNone() || o.isNone()) return isNone() && o.isNone();
    if ((isNumber() && o.isNumber()) || type() == o.type()) return strictEquals(o);
    // Mixed primitive types: everything compares as numbers (a truth value becomes 0 or 1,
    // a text is read as a number).
    return toNumber() == o.toNumber();
}

bool Value::identical(const Value& o) const {
    // Stricter than strictEquals: int 1 and double 1.0 are not identical. Among doubles, NaN
    // matches NaN and the two zeros differ.
    if (type() != o.type()) return false;
    if (isDouble()) {
        double a = asDouble(), b = o.asDouble();
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
        return a == b && std::signbit(a) == std::signbit(b);
    }
    return strictEquals(o);
}

nlohmann::json Value::toJson() const {
    switch (type()) {
        case Type::Undefined:
        // Undefined and null both become JSON null, so an undefined value comes back from fromJson
        // as null.
        case Type::Null: return nullptr;
        case Type::Bool: return asBool();
        case Type::Int: return asInt();
        case Type::Double: return asDouble();
        case Type::String: return asString();
    }
    return nullptr;
}

std::optional<Value> Value::fromJson(const nlohmann::json& j) {
    using T = nlohmann::json::value_t;
    switch (j.type()) {
        case T::null: return Value::null();
        case T::boolean: return Value(j.get<bool>());
        case T::number_integer: {
            auto i = j.get<std::int64_t>();
            // Integers that fit 32 bits become Int and the rest Double, which is exact only up to
            // 2^53 in size.
            if (i >= std::numeric_limits<std::int32_t>::min() &&
                i <= std::numeric_limits<std::int32_t>::max())
                return Value(static_cast<std::int32_t>(i));
            return Value(static_cast<double>(i));
        }
        // The JSON parser stores non-negative integers as unsigned, so ordinary counts arrive
        // here. Only the upper bound needs checking.
        case T::number_unsigned: {
            auto u = j.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return Value(static_cast<std::int32_t>(u));
            return Value(static_cast<double>(u));
        }
        case T::number_float: return Value(j.get<double>());
        case T::string: return Value(j.get<std::string>());
        // Arrays, objects and other kinds have no Value. The empty result differs from JSON null,
        // which gives a null Value.
        default: return std::nullopt;
    }
}

std::ostream& operator<<(std::ostream& os, const Value& v) {
    // The type is printed with the value, so int(1) and double(1) can be told apart in output.
    // Strings are quoted but not escaped.
    switch (v.type()) {
        case Value::Type::Undefined: return os << "undefined";
        case Value::Type::Null: return os << "null";
        case Value::Type::Bool: return os << "bool(" << v.toString() << ")";
        case Value::Type::Int: return os << "int(" << v.toString() << ")";
        case Value::Type::Double: return os << "double(" << v.toString() << ")";
        case Value::Type::String: return os << "string(\"" << v.asString() << "\")";
    }
    return os;
}

}  // namespace rt
