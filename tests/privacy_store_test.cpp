// The consent value store: conversions, typing by prefix, persistence in talEU.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "privacy/CtrlEU.h"
#include "privacy/ValueStore.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "temp_dir.h"

namespace {

using privacy::CtrlEU;
using privacy::ValueStore;
using rt::Value;

// Checks how a consent store converts loose script-style values, how a name's prefix decides what
// is stored and read back, and what survives in local storage. The first tests work on bare values
// and on stores built in memory. The persistence tests run a CtrlEU against a temporary data root:
// one object parses settings text, a simulated restart drops the cached stores, and a second
// object must load the same state. That only works if the first object is released and the stores
// are flushed before the second is made.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// NaN compares unequal even to itself, so two NaNs are matched explicitly. Plain equality also
// treats -0.0 and 0.0 as the same, which the -0.0 row relies on, since its text "0" reads back as
// positive zero.
bool sameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(PrivacyConversions, TableOfCases) {
    struct Case {
        Value v;
        double number;
        std::int32_t whole;
        const char* text;
        bool truth;
    };
    // The whole column cuts toward zero, then wraps to signed 32 bits; NaN and infinity give 0. So
    // 123456789012 leaves 3197704724 modulo 2^32, which is above the signed range and becomes
    // -1097262572. Truth of a string depends only on its being non-empty, hence "false" and "0"
    // are true although the number 0 is false.
    const Case cases[] = {
        {Value::null(), 0, 0, "null", false},
        {Value(), 0, 0, "null", false},
        {Value(true), 1, 1, "true", true},
        {Value(false), 0, 0, "false", false},
        {Value(""), 0, 0, "", false},
        {Value(" \t12 "), 12, 12, " \t12 ", true},
        {Value("-1.5e2"), -150, -150, "-1.5e2", true},
        {Value("+.5"), 0.5, 0, "+.5", true},
        {Value("0x1F"), 31, 31, "0x1F", true},
        {Value("0b11"), kNaN, 0, "0b11", true},  // binary and octal are no notation here
        {Value("0o7"), kNaN, 0, "0o7", true},
        {Value("-0x10"), kNaN, 0, "-0x10", true},
        {Value("abc"), kNaN, 0, "abc", true},
        {Value("1x"), kNaN, 0, "1x", true},
        {Value("false"), kNaN, 0, "false", true},
        {Value("0"), 0, 0, "0", true},
        {Value("null"), kNaN, 0, "null", true},
        {Value(2.7), 2.7, 2, "2.7", true},
        {Value(-2.7), -2.7, -2, "-2.7", true},
        {Value(std::int32_t(5)), 5, 5, "5", true},
        {Value(5.0), 5, 5, "5", true},
        {Value(-0.0), -0.0, 0, "0", false},
        {Value(2147483648.0), 2147483648.0, -2147483647 - 1, "2147483648", true},
        {Value(4294967297.0), 4294967297.0, 1, "4294967297", true},
        {Value(kNaN), kNaN, 0, "NaN", false},
        {Value(kInf), kInf, 0, "Infinity", true},
        {Value(0.1 + 0.2), 0.1 + 0.2, 0, "0.30000000000000004", true},
        {Value(1e21), 1e21, -559939584, "1e+21", true},
        {Value(123456789012.0), 123456789012.0, -1097262572, "123456789012", true},
        {Value(1e-7), 1e-7, 0, "1e-7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.v));
        EXPECT_TRUE(sameNumber(privacy::numberOf(c.v), c.number)) << privacy::numberOf(c.v);
        EXPECT_EQ(privacy::wholeOf(c.v), c.whole);
        EXPECT_EQ(privacy::textOf(c.v), c.text);
        EXPECT_EQ(privacy::truthOf(c.v), c.truth);
        // Every number's text reads back as the same number.
        if (c.v.isNumber()) EXPECT_TRUE(sameNumber(rt::stringToNumber(privacy::textOf(c.v)), c.v.toNumber()));
    }
}

TEST(PrivacyStore, TypingTable) {
    struct Case {
        const char* name;
        Value set;
        Value got;      // what getVal gives
        bool listed;    // the entry exists afterwards
    };
    // The prefix before the underscore picks the conversion: 4294967298 is 2^32 + 2, so an int
    // name reads 2, and a bol name turns the non-empty string "false" into true. For int names,
    // null, no value and the string "null" all leave an entry that reads as null. Names with no
    // known prefix, "_int" among them, create no entry at all.
    const Case cases[] = {
        {"int_age", Value("null"), Value::null(), true},
        {"int_age", Value::null(), Value::null(), true},
        {"int_age", Value(), Value::null(), true},
        {"int_age", Value(2.7), Value(std::int32_t(2)), true},
        {"int_age", Value("0x10"), Value(std::int32_t(16)), true},
        {"int_age", Value("abc"), Value(std::int32_t(0)), true},
        {"int_age", Value(true), Value(std::int32_t(1)), true},
        {"int_age", Value(4294967298.0), Value(std::int32_t(2)), true},
        {"bol_x", Value("false"), Value(true), true},
        {"bol_x", Value(""), Value(false), true},
        {"bol_x", Value(0.0), Value(false), true},
        {"str_x", Value(5.0), Value("5"), true},
        {"str_x", Value(true), Value("true"), true},
        {"str_x", Value(0.1), Value("0.1"), true},
        {"num_x", Value("abc"), Value(kNaN), true},
        {"num_x", Value("1.5"), Value(1.5), true},
        {"num_x", Value(std::int32_t(3)), Value(3.0), true},
        {"plain", Value(5.0), Value::null(), false},
        {"foo_bar", Value(5.0), Value::null(), false},
        {"_int", Value(5.0), Value::null(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + ::testing::PrintToString(c.set));
        // A fresh store for each row, so has() reflects this one setVal and not an earlier row
        // with the same name.
        ValueStore s;
        s.setVal(c.name, c.set);
        EXPECT_TRUE(s.getVal(c.name).identical(c.got)) << s.getVal(c.name);
        EXPECT_EQ(s.has(c.name), c.listed);
    }
}

TEST(PrivacyStore, NullLogsAndRawEntries) {
    rt::LogCapture log;
    ValueStore s;
    // Reading a name that was never set gives no value and must not create an entry for it;
    // setting that result still creates int_age and logs the null.
    s.setVal("int_age", s.getVal("int_never"));
    EXPECT_TRUE(log.contains("\t[SET NULL]: 2222222"));
    EXPECT_TRUE(s.has("int_age"));
    EXPECT_FALSE(s.has("int_never"));
    // A name without a type reads its raw entry, and "null" as no value.
    s.setRaw("plain", Value(7.5));
    EXPECT_TRUE(s.getVal("plain").identical(Value(7.5)));
    s.setRaw("plain", Value("null"));
    EXPECT_TRUE(s.getVal("plain").isNone());
    EXPECT_TRUE(log.contains("\t[GET NULL]: 1111111"));
    // A typed name keeps a raw value of another kind and reads it converted.
    s.setRaw("int_btn_consent", Value(0.75));
    EXPECT_TRUE(s.entry("int_btn_consent")->identical(Value(0.75)));
    // The conversion happens on reading: 0.75 is cut to 0 here while the entry itself stays 0.75.
    EXPECT_TRUE(s.getVal("int_btn_consent").identical(Value(std::int32_t(0))));
}

TEST(PrivacyStore, StoredFormSkipsWhatIsMalformed) {
    // Three of the eight items are kept: int_a, num_c and int_n, whose null is a legitimate value.
    // The others fail by a name that is no string, a missing value, not being a pair, an object as
    // value, and an empty name. One bad item must not cost its neighbours.
    nlohmann::json j = nlohmann::json::parse(
        R"([["int_a", 5], [1, 2], ["x"], "abc", ["str_b", {"o": 1}], ["num_c", 1.5], ["int_n", null], ["", 1]])");
    ValueStore s = ValueStore::fromJson(j);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(s.entry("int_a")->identical(Value(std::int32_t(5))));
    EXPECT_TRUE(s.entry("num_c")->identical(Value(1.5)));
    EXPECT_TRUE(s.entry("int_n")->isNull());
    // A document that is not an array gives an empty store instead of an error.
    EXPECT_EQ(ValueStore::fromJson(nlohmann::json::object()).size(), 0u);
    // Kinds survive the round trip, entries without a value included.
    ValueStore t = ValueStore::fromJson(s.toJson());
    EXPECT_TRUE(t.entry("int_a")->identical(Value(std::int32_t(5))));
    EXPECT_TRUE(t.entry("int_n")->isNull());
}

// Gives each test its own data directory and clears the process-wide state, so nothing stored by
// one test reaches the next.
class PrivacyPersistence : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = makeTempDir("tardimo-talEU-");
        rt::setDataRoot(data_);
        // Drops stores cached under an earlier root, so that those opened from here on belong to
        // the new directory.
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
    }
    void TearDown() override {
        // The stores go while the root still names the temporary directory; only then is the root
        // cleared and the directory deleted.
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        std::error_code ec;
        // With an error code, a failed removal is ignored instead of throwing out of the teardown.
        std::filesystem::remove_all(data_, ec);
    }
    // Stands in for ending and starting the program. Flushing comes first, because the reset
    // discards the in-memory stores and later reads must come from disk. Callers let their CtrlEU
    // go out of scope beforehand.
    static void restart() {
        rt::LocalStore::flushAll();
        rt::LocalStore::resetAllForTests();
    }
    std::filesystem::path data_;
};

TEST_F(PrivacyPersistence, StoreAndDataSurviveARestart) {
    // Covers several forms at once: str_EU is read back as "EU", null leaves an entry without a
    // value, and btnMainConsent ends up under int_btn_consent with its raw 0.5.
    const std::string data = "onStart:'int_age=7; str_country=str_EU; int_agree=null; btnMainConsent=0.5; save=1;'";
    {
        auto e = CtrlEU::make(true);
        e->parse(data);
        e->setVal("num_later", Value(2.5));  // after the save: committed with the store
    }
    restart();
    {
        auto e = CtrlEU::make(true);
        EXPECT_EQ(e->defaultSettingsData, data);
        EXPECT_TRUE(e->getVal("int_age").identical(Value(std::int32_t(7))));
        EXPECT_TRUE(e->getVal("str_country").identical(Value("EU")));
        EXPECT_TRUE(e->dicVal.has("int_agree"));
        EXPECT_TRUE(e->getVal("int_agree").isNone());
        // The fraction has to survive on disk, although getVal on the next line cuts it to 0.
        EXPECT_TRUE(e->dicVal.entry("int_btn_consent")->identical(Value(0.5)));
        EXPECT_TRUE(e->getVal("int_btn_consent").identical(Value(std::int32_t(0))));
        EXPECT_TRUE(e->getVal("num_later").identical(Value(2.5)));
    }
    {
        // Without loading: the built-in data and an empty store.
        auto e = CtrlEU::make(false);
        EXPECT_EQ(e->defaultSettingsData, CtrlEU::BUILT_IN_DATA);
        EXPECT_EQ(e->dicVal.size(), 0u);
    }
}

TEST_F(PrivacyPersistence, DataParsedAfterAgreementIsNotKept) {
    {
        auto e = CtrlEU::make(true);
        e->parse("onStart:'int_agree=1; save=1;'");
        // int_agree is already 1, so this text does not replace the kept settings data, neither in
        // memory nor after the restart.
        e->parse("onStart:'int_age=3;'");
        EXPECT_EQ(e->defaultSettingsData, "onStart:'int_agree=1; save=1;'");
    }
    restart();
    auto e = CtrlEU::make(true);
    EXPECT_EQ(e->defaultSettingsData, "onStart:'int_agree=1; save=1;'");
}

TEST_F(PrivacyPersistence, HostileStoredStateLeavesTheBuiltInData) {
    {
        // Writes both entries directly, bypassing CtrlEU: a level that is plain text, and data one
        // character over MAX_DATA, the shortest length beyond the limit. Loading must then fall
        // back to the built-in data and an empty store.
        auto store = rt::LocalStore::open(CtrlEU::STORE_NAME);
        store->set(CtrlEU::ENTRY_LEVEL, "not a store");
        store->set(CtrlEU::ENTRY_DEFAULT_DATA, std::string(privacy::PopupText::MAX_DATA + 1, 'a'));
    }
    restart();
    auto e = CtrlEU::make(true);
    EXPECT_EQ(e->defaultSettingsData, CtrlEU::BUILT_IN_DATA);
    EXPECT_EQ(e->dicVal.size(), 0u);
}

}  // namespace
