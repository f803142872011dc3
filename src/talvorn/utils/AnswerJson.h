#pragma once
// Reading the cross-promotion service's answers and the client's own cache files, which are
// outside data: bounded in size and nesting before they are parsed, never throwing, and read
// field by field with a type check on each.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talvorn {

class AnswerJson {
public:
    static constexpr std::size_t MAX_BYTES = 2u * 1024 * 1024;
    static constexpr int MAX_DEPTH = 32;
    static constexpr std::size_t MAX_LIST = 1000;  // entries read from any one list

    // The parsed text, or none when it is too large, nested too deep or not JSON.
    static std::optional<nlohmann::json> parse(std::string_view text);
    // The same, and only when it is an object.
    static std::optional<nlohmann::json> parseObject(std::string_view text);

    // The field of an object, or none (also when `j` is not an object).
    static const nlohmann::json* field(const nlohmann::json& j, std::string_view name);
    // A list field (none when missing or not a list).
    static const nlohmann::json* list(const nlohmann::json& j, std::string_view name);
    // An object field.
    static const nlohmann::json* object(const nlohmann::json& j, std::string_view name);
    // A text field (none when missing or not text).
    static std::optional<std::string> text(const nlohmann::json& j, std::string_view name);
    // A whole-number field: an integer in the 32-bit range (none otherwise).
    static std::optional<std::int32_t> integer(const nlohmann::json& j, std::string_view name);

    // Present and not false, 0, empty text or null.
    static bool truthy(const nlohmann::json* v);
    // A value cut to a whole number: a finite number truncated, or the leading sign and digits
    // of a text; none when there is no number (or it leaves the 32-bit range).
    static std::optional<std::int32_t> cutToInt(const nlohmann::json* v);
    // A value as the service gave it, as text: texts as they are, whole numbers in decimal,
    // other numbers in their shortest form, true/false; empty text for anything else.
    static std::string asGiven(const nlohmann::json* v);
};

}  // namespace talvorn
