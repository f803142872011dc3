#pragma once
// A fresh data root, runtime and set of extension forms for each extension test, and a
// recorder of the events a form sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "extensions/Extensions.h"
#include "runtime/Device.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "temp_dir.h"

// Taps the centre of a visible object of the stage by name, as a finger would (press and
// release in one turn).
inline void tap(const std::string& name) {
    rt::DisplayObject* d = app::findByPath(name);
    ASSERT_NE(nullptr, d) << name;
    rt::Rect b = d->getBounds(&rt::stage());
    const double x = b.x + b.width / 2, y = b.y + b.height / 2;
    rt::stage().pointerMove(x, y);
    rt::stage().pointerDown(x, y);
    rt::stage().pointerUp(x, y);
}

class ExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = rt::device();
        base_ = makeTempDir("tardimo-extension-");
        rt::setDataRoot(base_);
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
        rt::NativeApplication::instance().resetForTests();
        extensions::resetForTests();
    }
    void TearDown() override {
        extensions::resetForTests();
        rt::NativeApplication::instance().resetForTests();
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        rt::setDevice(device_);
        rt::setDataRoot({});
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }
    static void useDevice(const char* kind) { rt::setDevice(rt::deviceFor(kind, 1280, 768, "en")); }
    // The program ends and starts again on the same data root: stores are read anew.
    static void restart() {
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
    }
    static void frames(int n) { rt::Runtime::get().stepFrames(n); }

    std::filesystem::path base_;
    rt::DeviceInfo device_;
};

// Records the types of the events of the listed types, in order.
struct EventLog {
    std::vector<std::string> types;
    void listen(rt::EventDispatcher& d, std::initializer_list<const char*> list) {
        for (const char* t : list)
            d.addEventListener(t, rt::ListenerKey::unique(), [this](rt::Event& e) { types.push_back(e.type); });
    }
};
