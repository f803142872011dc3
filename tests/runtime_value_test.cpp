/*
 * Pins down how rt::Value converts, compares, prints and passes through JSON, by running tables of
 * inputs with their expected results. The rules are close to JavaScript's: texts are trimmed and
 * read as numbers, numbers wrap to 32 bits, and equality has a loose and a strict form. The text
 * and number tables feed the same rows to the member conversions and to the free functions of rt,
 * so the two must agree. Rows share no state and can be added in any order. Most failure messages
 * print the input, often through the stream operator of Value, which names its type.
 */
#include "runtime/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using rt::Value;

// NaN is unequal even to itself, so a row that expects it cannot be checked with EXPECT_EQ and
// goes through expectSameNumber().
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// These three are settled by the compiler: a constructor change that breaks one stops the build
// before any test runs.
static_assert(std::is_constructible_v<Value, const char*>);
// C++ converts an object pointer to bool on its own, so a plain bool constructor would take a
// std::string* and store true whatever the text says. The constructors must block that way in and
// still accept a char pointer.
static_assert(!std::is_constructible_v<Value, const std::string*>,
              "pointers must not turn into truth values");
static_assert(!std::is_constructible_v<Value, const int*>);

// Compares doubles as the same number: NaN matches NaN, and the sign of zero counts.
void expectSameNumber(double expected, double actual, const std::string& what) {
    // Needs its own branch because EXPECT_EQ fails for two NaNs.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual;
    } else {
        EXPECT_EQ(expected, actual) << what;
        // 0.0 == -0.0 holds, so the comparison above cannot tell them apart; the sign bit can. It
        // is what makes the "-0" row fail if the minus gets lost.
        EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << what << " (sign of zero)";
    }
}

// The text must be a number as a whole once the white space at its ends is gone: " 42 " is 42, but
// "1 2" and "12abc" are NaN rather than 1 and 12. Blank text counts as 0, not as NaN.
TEST(ValueToNumber, Texts) {
    struct Case {
        std::string text;
        double expected;
    };
    // Values out of range saturate instead of failing: 1e400 lies above the largest double and
    // gives infinity, 1e-400 lies below the smallest and gives 0. Halfway cases round to the even
    // neighbour: 9007199254740993 is 2^53 + 1 and falls to 2^53, while the hexadecimal 2^53 + 3
    // rises to 2^53 + 4. A sign is allowed before decimal digits and Infinity, but not before 0x.
    const std::vector<Case> cases = {
        {"", 0},
        {"   ", 0},
        {"42", 42},
        {" 42 ", 42},
        {"\t\n\v\f\r42\r\n", 42},
        {"\u00A042\u3000", 42},       // no-break space and ideographic space
        {"\uFEFF7\u2028", 7},         // byte-order mark, line separator
        {"\u2003-3\u205F", -3},       // em space, medium mathematical space
        {"-0", -0.0},
        {"+5", 5},
        {"-2.5", -2.5},
        {"1.5", 1.5},
        {".5", 0.5},
        {"5.", 5},
        {"-.5e1", -5},
        {"00012", 12},
        {"0.1", 0.1},
        {"1e3", 1000},
        {"1E-3", 0.001},
        {"1e+3", 1000},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0xFFFFFFFF", 4294967295.0},
        {"0x20000000000003", 9007199254740996.0},  // 2^53 + 3 rounds to even
        {"9007199254740993", 9007199254740992.0},
        {"Infinity", kInf},
        {"+Infinity", kInf},
        {"-Infinity", -kInf},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0},
        {"0.000001e-400", 0},
        {"5e-324", 5e-324},
        // Not numbers.
        {"0x", kNaN},
        {"0x1G", kNaN},
        {"-0x10", kNaN},
        {"+0x10", kNaN},
        {"0x1p3", kNaN},
        {"0b101", kNaN},  // binary and octal texts are no notation of the platform
        {"0B11", kNaN},
        {"0o17", kNaN},
        {"0O7", kNaN},
        {"0b102", kNaN},
        {"0o8", kNaN},
        {"0b", kNaN},
        {"infinity", kNaN},
        {"inf", kNaN},
        {"NaN", kNaN},
        {"1_000", kNaN},
        {"12abc", kNaN},
        {"1 2", kNaN},
        {".", kNaN},
        {"+", kNaN},
        {"e5", kNaN},
        {"1e", kNaN},
        {"1e+", kNaN},
        {"--1", kNaN},
        {"1,5", kNaN},
        {"abc", kNaN},
    };
    for (const auto& c : cases) {
        expectSameNumber(c.expected, Value(c.text).toNumber(), "\"" + c.text + "\"");
        expectSameNumber(c.expected, rt::stringToNumber(c.text), "stringToNumber \"" + c.text + "\"");
    }
}

// Undefined and null part ways here: undefined has no number and gives NaN, null gives 0.
TEST(ValueToNumber, OtherTypes) {
    expectSameNumber(kNaN, Value::undefined().toNumber(), "undefined");
    expectSameNumber(0, Value::null().toNumber(), "null");
    expectSameNumber(1, Value(true).toNumber(), "true");
    expectSameNumber(0, Value(false).toNumber(), "false");
    expectSameNumber(-7, Value(-7).toNumber(), "int");
    expectSameNumber(2.5, Value(2.5).toNumber(), "double");
}

TEST(ValueToString, Numbers) {
    struct Case {
        double number;
        const char* expected;
    };
    // The digits are the fewest that still name the same double, hence 0.1 but 0.30000000000000004
    // for the sum. Exponents start at 1e21 upwards and below 0.000001 downwards: 1e20 is written
    // out in full, and 1e-7 is the first row on the small side to switch.
    const std::vector<Case> cases = {
        {0, "0"},
        {-0.0, "0"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
        {1, "1"},
        {-1, "-1"},
        {100, "100"},
        {2147483648.0, "2147483648"},
        {4294967296.5, "4294967296.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123.456, "123.456"},
        {-2.5, "-2.5"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {-1e21, "-1e+21"},
        {1.25e300, "1.25e+300"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.000001, "0.000001"},
        {0.000001234, "0.000001234"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-1.5e-9, "-1.5e-9"},
        {5e-324, "5e-324"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, rt::numberToString(c.number)) << c.number;
        EXPECT_EQ(c.expected, Value(c.number).toString()) << c.number;
    }
}

TEST(ValueToString, ReadsBackAsTheSameNumber) {
    // The list mixes values printed plainly with values printed with an exponent.
    // 9007199254740993.0 is already rounded to 2^53 by the compiler, so that is the number which
    // makes the trip.
    for (double d : {0.1, 1.0 / 3, 2.0 / 3e10, 6.02214076e23, 9007199254740993.0, 1e-300, 4.35,
                     -123456.789e-20}) {
        // The comparison is exact on purpose: one digit too few in the text would read back as a
        // neighbouring double.
        EXPECT_EQ(d, rt::stringToNumber(rt::numberToString(d))) << rt::numberToString(d);
    }
}

TEST(ValueToString, OtherTypes) {
    EXPECT_EQ("undefined", Value::undefined().toString());
    EXPECT_EQ("null", Value::null().toString());
    EXPECT_EQ("true", Value(true).toString());
    EXPECT_EQ("false", Value(false).toString());
    EXPECT_EQ("-5", Value(-5).toString());
    // The smallest int32 has no positive counterpart in 32 bits, so a conversion that negates
    // first and then prints digits would overflow on this value.
    EXPECT_EQ("-2147483648", Value(std::numeric_limits<std::int32_t>::min()).toString());
    // A Double without a fraction prints like an Int, so the text alone does not show which kind a
    // Value holds.
    EXPECT_EQ("2", Value(2.0).toString());
    EXPECT_EQ(" as is ", Value(" as is ").toString());
}

TEST(ValueToInt32, Numbers) {
    struct Case {
        double number;
        std::int32_t int32;
        std::uint32_t uint32;
    };
    // The fraction is cut towards zero, then the number is taken modulo 2^32, and for the signed
    // result the upper half counts as negative. So -2.7 becomes -2, or 4294967294 unsigned, and
    // -2147483649 + 4294967296 gives 2147483647. NaN and the infinities give 0. A plain cast would
    // not do, since C++ leaves it undefined for doubles outside the target's range.
    const std::vector<Case> cases = {
        {0, 0, 0},
        {-0.0, 0, 0},
        {kNaN, 0, 0},
        {kInf, 0, 0},
        {-kInf, 0, 0},
        {2.7, 2, 2},
        {-2.7, -2, 4294967294u},
        {-1, -1, 4294967295u},
        {2147483647, 2147483647, 2147483647u},
        {2147483648.0, -2147483648, 2147483648u},
        {4294967296.0, 0, 0},
        {4294967297.0, 1, 1},
        {-2147483649.0, 2147483647, 2147483647u},
        {1e20, 1661992960, 1661992960u},
        {-4294967296.5, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.int32, Value(c.number).toInt32()) << c.number;
        EXPECT_EQ(c.uint32, Value(c.number).toUint32()) << c.number;
        EXPECT_EQ(c.int32, rt::doubleToInt32(c.number)) << c.number;
    }
}

TEST(ValueToInt32, OtherTypes) {
    struct Case {
        Value value;
        std::int32_t expected;
    };
    // Texts take the route through toNumber() first: "0x10" becomes 16, "4294967297" wraps to 1,
    // and "abc" becomes NaN and so 0.
    const std::vector<Case> cases = {
        {Value("0x10"), 16},    {Value(" 12.9 "), 12}, {Value("-12.9"), -12},
        {Value("abc"), 0},      {Value(""), 0},        {Value(true), 1},
        {Value::null(), 0},     {Value::undefined(), 0}, {Value("4294967297"), 1},
        {Value(-5), -5},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.value.toInt32()) << c.value;
    EXPECT_EQ(4294967295u, Value(-1).toUint32());
}

TEST(ValueToBoolean, AllTypes) {
    struct Case {
        Value value;
        bool expected;
    };
    // Texts are not read as numbers here: just the empty one is false, so "0", "false" and a
    // single blank are true, although toNumber() gives 0 for "0" and for the blank.
    const std::vector<Case> cases = {
        {Value::undefined(), false}, {Value::null(), false}, {Value(false), false},
        {Value(true), true},         {Value(0), false},      {Value(7), true},
        {Value(0.0), false},         {Value(-0.0), false},   {Value(kNaN), false},
        {Value(0.1), true},          {Value(-kInf), true},   {Value(""), false},
        {Value(" "), true},          {Value("0"), true},     {Value("false"), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.value.toBoolean()) << c.value;
}

TEST(ValueTypes, QueriesAndTypeOf) {
    struct Case {
        Value value;
        Value::Type type;
        const char* typeOf;
        // `none` covers both undefined and null, `number` covers both Int and Double.
        bool none, number;
    };
    const std::vector<Case> cases = {
        {Value(), Value::Type::Undefined, "undefined", true, false},
        {Value::null(), Value::Type::Null, "object", true, false},
        {Value(nullptr), Value::Type::Null, "object", true, false},
        {Value(true), Value::Type::Bool, "boolean", false, false},
        {Value(3), Value::Type::Int, "number", false, true},
        {Value(3.5), Value::Type::Double, "number", false, true},
        {Value("x"), Value::Type::String, "string", false, false},
        {Value(std::string_view("x")), Value::Type::String, "string", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, c.value.type()) << c.value;
        // typeOf() answers a C string, so the characters are compared; EXPECT_EQ would compare the
        // two addresses.
        EXPECT_STREQ(c.typeOf, c.value.typeOf()) << c.value;
        EXPECT_EQ(c.none, c.value.isNone()) << c.value;
        EXPECT_EQ(c.number, c.value.isNumber()) << c.value;
    }
}

TEST(ValueEquality, LooseAndStrict) {
    struct Case {
        Value a, b;
        bool loose, strict;
    };
    // Null and undefined loosely equal each other and none of 0, "" or false. Two texts compare as
    // texts, so "1" and "1.0" differ, while a text against a number or a bool compares as numbers:
    // "2" against true is 2 against 1. Strict equality wants the same kind, but counts Int and
    // Double as one.
    const std::vector<Case> cases = {
        {Value::null(), Value::undefined(), true, false},
        {Value::null(), Value::null(), true, true},
        {Value::undefined(), Value::undefined(), true, true},
        {Value::undefined(), Value(0), false, false},
        {Value::null(), Value(0), false, false},
        {Value::null(), Value(""), false, false},
        {Value::null(), Value(false), false, false},
        {Value::null(), Value("null"), false, false},
        {Value(1), Value(1.0), true, true},
        {Value(1), Value("1"), true, false},
        {Value(0), Value(""), true, false},
        {Value(0), Value(" \n"), true, false},
        {Value(0), Value("0"), true, false},
        {Value(16), Value("0x10"), true, false},
        {Value(0.0), Value(-0.0), true, true},
        {Value(kNaN), Value(kNaN), false, false},
        {Value(kNaN), Value("abc"), false, false},
        {Value(""), Value(" "), false, false},
        {Value("abc"), Value("abc"), true, true},
        {Value("1"), Value("1.0"), false, false},
        {Value("0"), Value(false), true, false},
        {Value("1"), Value(true), true, false},
        {Value("2"), Value(true), false, false},
        {Value(true), Value(true), true, true},
        {Value(true), Value(1), true, false},
        {Value(false), Value(0.0), true, false},
        {Value(true), Value(false), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.loose, c.a.looseEquals(c.b)) << c.a << " == " << c.b;
        // Both orders are tried because the two operands may take different branches when their
        // kinds differ.
        EXPECT_EQ(c.loose, c.b.looseEquals(c.a)) << c.b << " == " << c.a;
        EXPECT_EQ(c.strict, c.a.strictEquals(c.b)) << c.a << " === " << c.b;
        EXPECT_EQ(c.strict, c.b.strictEquals(c.a)) << c.b << " === " << c.a;
    }
}

// The finest of the three comparisons: it separates Int from Double and the two zeros, which
// strictEquals() does not, and it matches NaN with NaN.
TEST(ValueEquality, IdenticalKeepsKindsApart) {
    EXPECT_TRUE(Value(kNaN).identical(Value(kNaN)));
    EXPECT_FALSE(Value(0.0).identical(Value(-0.0)));
    EXPECT_FALSE(Value(1).identical(Value(1.0)));
    EXPECT_FALSE(Value::null().identical(Value::undefined()));
    EXPECT_TRUE(Value("a").identical(Value("a")));
}

TEST(ValueJson, RoundTripKeepsKinds) {
    // 2.0 is the telling entry: the JSON has to keep it a floating-point number, or it would
    // return as Int 2 and fail identical().
    const std::vector<Value> values = {Value::null(), Value(true), Value(-5),
                                       Value(2.0),    Value(0.1),  Value("text")};
    for (const auto& v : values) {
        auto back = Value::fromJson(v.toJson());
        ASSERT_TRUE(back.has_value()) << v;
        EXPECT_TRUE(back->identical(v)) << v << " came back as " << *back;
    }
    // JSON has no undefined, so this kind does not survive the trip and returns as null.
    EXPECT_TRUE(Value::fromJson(Value::undefined().toJson())->isNull());
}

TEST(ValueJson, FromOtherJson) {
    // 2^40 does not fit the 32 bits of an Int, so it becomes a Double; the unsigned 7 below fits
    // and becomes an Int.
    EXPECT_TRUE(Value::fromJson(nlohmann::json(std::int64_t{1} << 40))->identical(Value(1099511627776.0)));
    EXPECT_TRUE(Value::fromJson(nlohmann::json(std::uint64_t{7}))->identical(Value(7)));
    // Arrays and objects have no Value to match, which is answered with an empty optional.
    EXPECT_FALSE(Value::fromJson(nlohmann::json::array({1})).has_value());
    EXPECT_FALSE(Value::fromJson(nlohmann::json::object()).has_value());
}

TEST(ValuePrinting, NamesTheType) {
    // The type in front of the content lets a failure message tell Value(5) from Value("5").
    std::ostringstream os;
    os << Value(5) << ' ' << Value("a") << ' ' << Value::null();
    EXPECT_EQ("int(5) string(\"a\") null", os.str());
}

}  // namespace
