#pragma once
// A dynamic value with ECMAScript semantics: undefined, null, a truth value, a 32-bit whole
// number, a real number or a text. Whole and real numbers are one "number" type as far as
// conversions and equality go; the whole-number form only remembers how the value was made.
//
// Conversions follow the ECMAScript abstract operations ToNumber, ToString (shortest
// round-trip digits), ToInt32, ToUint32 and ToBoolean; looseEquals is ==, strictEquals ===.
// Texts read as numbers in the platform's notations only: decimal (with sign, fraction,
// exponent, Infinity) and hexadecimal after "0x"; "0b" and "0o" texts are not numbers.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace rt {

class Value {
public:
    enum class Type { Undefined, Null, Bool, Int, Double, String };

    Value() = default;  // undefined
    Value(std::nullptr_t) : v_(NullTag{}) {}
    Value(bool b) : v_(b) {}
    Value(std::int32_t i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    // Any other pointer would silently become a truth value.
    template <class T> Value(const T*) = delete;

    static Value undefined() { return Value(); }
    static Value null() { return Value(nullptr); }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isUndefined() const { return type() == Type::Undefined; }
    bool isNull() const { return type() == Type::Null; }
    bool isNone() const { return isUndefined() || isNull(); }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    // The ECMAScript typeof text: "undefined", "object" (null), "boolean", "number", "string".
    const char* typeOf() const;

    // Raw contents; throw std::bad_variant_access when the value is of another type.
    bool asBool() const { return std::get<bool>(v_); }
    std::int32_t asInt() const { return std::get<std::int32_t>(v_); }
    double asDouble() const { return std::get<double>(v_); }
    const std::string& asString() const { return std::get<std::string>(v_); }

    double toNumber() const;
    std::string toString() const;
    std::int32_t toInt32() const;
    std::uint32_t toUint32() const;
    bool toBoolean() const;

    bool looseEquals(const Value& other) const;   // ==
    bool strictEquals(const Value& other) const;  // ===

    // Same type and same contents (NaN matches NaN, 0 does not match -0); for tests and
    // containers, not a language operator.
    bool identical(const Value& other) const;

    // JSON form: undefined and null both become json null; an int stays an integer and a
    // double a floating value. fromJson gives none for arrays, objects and binary data;
    // integers outside 32 bits become doubles.
    nlohmann::json toJson() const;
    static std::optional<Value> fromJson(const nlohmann::json& j);

private:
    struct UndefinedTag {};
    struct NullTag {};
    std::variant<UndefinedTag, NullTag, bool, std::int32_t, double, std::string> v_;
};

// The ECMAScript conversions on plain numbers and texts.
double stringToNumber(std::string_view text);  // StringToNumber
std::string numberToString(double d);          // Number::toString(10)
std::int32_t doubleToInt32(double d);          // ToInt32
std::uint32_t doubleToUint32(double d);        // ToUint32

std::ostream& operator<<(std::ostream& os, const Value& v);  // e.g. int(5), string("a")

}  // namespace rt
