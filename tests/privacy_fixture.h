#pragma once
// Test fixtures of the consent engine: a fresh data root and runtime for each test, and the
// engine itself on the stage.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "privacy/CtrlEU.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "temp_dir.h"

// A fresh data root, local stores and runtime; `engine_` is dropped before they go.
class PrivacyRuntimeTest : public ::testing::Test {
protected:
    explicit PrivacyRuntimeTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        data_ = makeTempDir(prefix_);
        rt::setDataRoot(data_);
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
    }
    void TearDown() override {
        engine_.reset();
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }
    std::string prefix_;
    std::filesystem::path data_;
    std::shared_ptr<privacy::CtrlEU> engine_;
};

// The same with an engine made without the stored state, on the stage.
class PrivacyEngineTest : public PrivacyRuntimeTest {
protected:
    using PrivacyRuntimeTest::PrivacyRuntimeTest;
    void SetUp() override {
        PrivacyRuntimeTest::SetUp();
        engine_ = privacy::CtrlEU::make(false);
        rt::stage().addChild(engine_);
    }
};
