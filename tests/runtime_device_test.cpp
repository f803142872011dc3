// Device and application description, and the random source.
#include "runtime/Device.h"
#include "runtime/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(DeviceFor, Kinds) {
    struct Case {
        const char* kind;
        int w, h;
        const char* version;
        const char* manufacturer;
        const char* osTag;
        double inches;
        bool tablet;
    };
    const std::vector<Case> cases = {
        {"android", 800, 480, "AND 32,0,0,0", "Android Linux", "AND", 5.831, false},
        {"android", 1024, 600, "AND 32,0,0,0", "Android Linux", "AND", 7.418, true},
        {"android", 1280, 800, "AND 32,0,0,0", "Android Linux", "AND", 9.434, true},
        {"ios", 960, 640, "IOS 32,0,0,0", "iOS", "IOS", 7.211, true},
        {"ios", 640, 480, "IOS 32,0,0,0", "iOS", "IOS", 5.0, false},
        {"desktop", 1280, 768, "LNX 32,0,0,0", "Linux", "LNX", 15.6, false},
        {"desktop", 3840, 2160, "LNX 32,0,0,0", "Linux", "LNX", 15.6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        rt::DeviceInfo d = rt::deviceFor(c.kind, c.w, c.h, "fr");
        EXPECT_EQ(c.version, d.version);
        EXPECT_EQ(c.manufacturer, d.manufacturer);
        EXPECT_EQ(c.osTag, d.osTag());
        EXPECT_EQ("fr", d.language);
        EXPECT_EQ(c.w, d.screenWidth);
        EXPECT_EQ(c.h, d.screenHeight);
        EXPECT_NEAR(c.inches, d.inches, 0.001);
        EXPECT_EQ(c.tablet, d.tablet);
    }
}

TEST(DeviceFor, UnknownKindThrows) {
    EXPECT_THROW(rt::deviceFor("windows", 800, 600, "en"), std::invalid_argument);
    EXPECT_THROW(rt::deviceFor("", 800, 600, "en"), std::invalid_argument);
}

TEST(DeviceInfo, OsTagOfAShortVersion) {
    rt::DeviceInfo d;
    EXPECT_EQ("", d.osTag());
    d.version = "MA";
    EXPECT_EQ("MA", d.osTag());
}

TEST(DeviceInfo, Replacement) {
    const rt::DeviceInfo savedDevice = rt::device();
    const rt::AppInfo savedApp = rt::appInfo();

    rt::setDevice(rt::deviceFor("android", 800, 480, "de"));
    EXPECT_EQ("AND 32,0,0,0", rt::device().version);
    EXPECT_EQ("de", rt::device().language);

    EXPECT_EQ("air.com.talvorn.tardimo", rt::AppInfo{}.id);
    EXPECT_EQ("1.0.0", rt::AppInfo{}.version);
    rt::setAppInfo({"air.com.example", "2.3.4"});
    EXPECT_EQ("air.com.example", rt::appInfo().id);
    EXPECT_EQ("2.3.4", rt::appInfo().version);

    rt::setDevice(savedDevice);
    rt::setAppInfo(savedApp);
}

class SystemLanguageTest : public ::testing::Test {
protected:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    void SetUp() override {
        for (const char* n : kNames) {
            const char* v = std::getenv(n);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < 3; ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    static void set(const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(SystemLanguageTest, ReadsTheLocaleVariablesInOrder) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, "pt_BR.UTF-8", "de_DE.UTF-8", "pt"},
        {"fr_FR", "pt_BR", "de_DE", "fr"},
        {"", "", "es_AR.UTF-8", "es"},  // empty values do not count
        {"C", nullptr, "de_DE", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, "ZH_cn", "zh"},
        {nullptr, nullptr, "x", "en"},
        {nullptr, nullptr, "1234", "en"},
    };
    for (const auto& c : cases) {
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        EXPECT_EQ(c.expected, rt::systemLanguage())
            << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-") << " / "
            << (c.lang ? c.lang : "-");
    }
}

class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { rt::resetRandomSource(); }
};

TEST_F(RandomTest, InjectedSourceIsUsedAndKeptInRange) {
    std::vector<double> answers = {0.25, 0.0, 0.999, 1.0, 7.0, -0.5, std::nan("")};
    std::size_t next = 0;
    rt::setRandomSource([&] { return answers[next++]; });
    EXPECT_EQ(0.25, rt::random());
    EXPECT_EQ(0.0, rt::random());
    EXPECT_EQ(0.999, rt::random());
    for (int i = 0; i < 2; ++i) {  // 1 and 7
        double d = rt::random();
        EXPECT_LT(d, 1.0);
        EXPECT_GT(d, 0.999);
    }
    EXPECT_EQ(0.0, rt::random());  // -0.5
    EXPECT_EQ(0.0, rt::random());  // NaN
}

TEST_F(RandomTest, DefaultSourceDrawsInRange) {
    rt::setRandomSource([] { return 0.5; });
    rt::resetRandomSource();
    double first = rt::random();
    bool varied = false;
    for (int i = 0; i < 1000; ++i) {
        double d = rt::random();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        varied = varied || d != first;
    }
    EXPECT_TRUE(varied);
}

}  // namespace
