#pragma once
// Driver steps (see app/HeadlessDriver.h) run from a test.
#include <gtest/gtest.h>

#include <string>

#include "app/HeadlessDriver.h"

// Runs the steps: "" when every one ran, otherwise why not ("parse: ..." when the script
// does not parse).
inline std::string stepsError(const std::string& script) {
    std::string error;
    auto steps = app::parseSteps(script, error);
    if (!steps) return "parse: " + error;
    app::Driver d;
    return d.run(*steps) == 0 ? "" : d.error();
}

// The same as an assertion naming the script.
inline ::testing::AssertionResult playSteps(const std::string& script) {
    std::string error = stepsError(script);
    if (!error.empty()) return ::testing::AssertionFailure() << error << "\nin: " << script;
    return ::testing::AssertionSuccess();
}
