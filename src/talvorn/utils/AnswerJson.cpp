/*
 * Reads JSON answers without throwing on malformed text. Parsing first checks size and nesting,
 * then yields a value or none; the lookups take that value and return a pointer or a typed copy,
 * none when the field is absent or of another type. The strict readers accept one kind of value,
 * while truthy, cutToInt and asGiven convert between kinds.
 */
#include "talvorn/utils/AnswerJson.h"

#include <cmath>
#include <limits>

namespace talvorn {

namespace {
// The deepest nesting of lists and objects, counted outside strings; stops counting past
// `limit`.
int nestingDepth(std::string_view text, int limit) {
    // Brackets inside strings don't count: [{"a":"["}] has depth 2.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote doesn't end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            // May fall below zero on unmatched brackets; the parser refuses such text afterwards.
            --depth;
        }
    }
    return deepest;
}
}  // namespace

std::optional<nlohmann::json> AnswerJson::parse(std::string_view text) {
    if (text.size() > MAX_BYTES) return std::nullopt;
    // Done before parsing, so text nested too deeply never reaches the parser.
    if (nestingDepth(text, MAX_DEPTH) > MAX_DEPTH) return std::nullopt;
    try {
        // The last argument turns parse exceptions off; bad text gives a discarded value instead.
        // The catch is for other failures, such as running out of memory.
        nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<nlohmann::json> AnswerJson::parseObject(std::string_view text) {
    auto j = parse(text);
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// The pointer leads into j, so it holds only while j lives and is not changed. A j that is no
// object gives null.
const nlohmann::json* AnswerJson::field(const nlohmann::json& j, std::string_view name) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(name);
    return it == j.end() ? nullptr : &*it;
}

const nlohmann::json* AnswerJson::list(const nlohmann::json& j, std::string_view name) {
    const nlohmann::json* v = field(j, name);
    return v && v->is_array() ? v : nullptr;
}

const nlohmann::json* AnswerJson::object(const nlohmann::json& j, std::string_view name) {
    const nlohmann::json* v = field(j, name);
    return v && v->is_object() ? v : nullptr;
}

std::optional<std::string> AnswerJson::text(const nlohmann::json& j, std::string_view name) {
    const nlohmann::json* v = field(j, name);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::int32_t> AnswerJson::integer(const nlohmann::json& j, std::string_view name) {
    const nlohmann::json* v = field(j, name);
    if (!v) return std::nullopt;
    // Unsigned comes first because the library's integer test is true for unsigned values too.
    // 2147483647 passes and 2147483648 gives none.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        return std::int32_t(u);
    }
    if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        return std::int32_t(i);
    }
    // A number written with a fraction, even 3.0, is a float and gives none.
    return std::nullopt;
}

// Follows script-like truth: 0, NaN, null and the empty string are false, but the string "0" is
// true, and so is an empty list.
bool AnswerJson::truthy(const nlohmann::json* v) {
    if (!v || v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_integer() || v->is_number_unsigned()) return v->get<std::int64_t>() != 0 || v->get<std::uint64_t>() != 0;
    if (v->is_number_float()) {
        double d = v->get<double>();
        return d != 0 && !std::isnan(d);
    }
    if (v->is_string()) return !v->get_ref<const std::string&>().empty();
    return true;  // lists and objects
}

// Numbers are cut towards zero, so -3.9 gives -3. Strings are read up to the first character that
// is no digit, after blanks and one sign: " 42px" gives 42 and "12.7" gives 12.
std::optional<std::int32_t> AnswerJson::cutToInt(const nlohmann::json* v) {
    if (!v) return std::nullopt;
    double d;
    if (v->is_number()) {
        d = v->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        d = std::trunc(d);
    } else if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        std::size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
        std::size_t start = i;
        // Reading stops once the value passes 1e10, far beyond the int range, so a long run of
        // digits can't grow it further and the last check refuses it.
        d = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && d <= 1e10) d = d * 10 + (s[i++] - '0');
        // No digit at all, as in "-" or "abc", gives none, not zero.
        if (i == start) return std::nullopt;
        if (negative) d = -d;
    } else {
        return std::nullopt;
    }
    // Must come before the cast, which is undefined for a double outside the int range.
    if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return std::int32_t(d);
}

// Strings come back without quotes and floats in JSON form. Null, lists and objects give the same
// empty string as an absent value.
std::string AnswerJson::asGiven(const nlohmann::json* v) {
    if (!v) return {};
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
    if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
    if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
    if (v->is_number_float()) return v->dump();
    return {};
}

}  // namespace talvorn
