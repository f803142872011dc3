// Services found by name hand out only the type they were registered with.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/Log.h"
#include "runtime/Registry.h"

namespace {

// Registers shared objects by name and asks for them back with the right type and with a wrong
// one, while a LogCapture shows what each lookup logs. Clock and Counter are unrelated types, so
// handing one out as the other would misread its memory. The registry outlives a test, so each
// test removes the name it added.
struct Clock {
    int ticks = 7;
};
struct Counter {
    long count = 0;
};

TEST(ServiceRegistry, AServiceIsHandedOutOnlyAsItsOwnType) {
    auto clock = std::make_shared<Clock>();
    rt::ServiceRegistry::add<Clock>("test.clock", [clock] { return clock; });
    rt::LogCapture log;
    EXPECT_EQ(clock, rt::ServiceRegistry::get<Clock>("test.clock"));
    EXPECT_TRUE(log.lines().empty());

    // A wrong type gives null and one log line naming the service and both types.
    EXPECT_EQ(nullptr, rt::ServiceRegistry::get<Counter>("test.clock"));
    ASSERT_EQ(1u, log.lines().size());
    const std::string& line = log.lines()[0];
    EXPECT_NE(std::string::npos, line.find("test.clock")) << line;
    EXPECT_NE(std::string::npos, line.find("Clock")) << line;
    EXPECT_NE(std::string::npos, line.find("Counter")) << line;

    // An unknown name is none, without a word.
    EXPECT_EQ(nullptr, rt::ServiceRegistry::get<Clock>("test.nothing"));
    EXPECT_EQ(1u, log.lines().size());
    rt::ServiceRegistry::remove("test.clock");
    EXPECT_FALSE(rt::ServiceRegistry::has("test.clock"));
}

TEST(ServiceRegistry, ARegistrationUnderTheSameNameReplacesTheTypeToo) {
    auto clock = std::make_shared<Clock>();
    auto counter = std::make_shared<Counter>();
    rt::ServiceRegistry::add<Clock>("test.same", [clock] { return clock; });
    // The second add takes over factory and type together: Counter now succeeds and Clock, right a
    // moment ago, gets null.
    rt::ServiceRegistry::add<Counter>("test.same", [counter] { return counter; });
    rt::LogCapture log;
    EXPECT_EQ(counter, rt::ServiceRegistry::get<Counter>("test.same"));
    EXPECT_EQ(nullptr, rt::ServiceRegistry::get<Clock>("test.same"));
    rt::ServiceRegistry::remove("test.same");
}

}  // namespace
