#pragma once
// The device-capabilities query: the screen's diagonal in inches and whether the device is
// a tablet.
//
// Desktop and simulated-phone form: DeviceInfoCapabilities, which answers what rt::device()
// describes (--device and --screen set it: a phone's diagonal comes from its pixel size at
// 160 pixels per inch, tablets from 7 inches on; the desktop is a 15.6-inch screen).
// Test form: scripted, with a call log.
#include <string>
#include <vector>

namespace extensions {

class IDeviceCapabilities {
public:
    virtual ~IDeviceCapabilities() = default;
    // Prepares the query (the ad wrapper passes the stage; the answer does not depend on it).
    virtual void init() = 0;
    virtual double screenInches() const = 0;
    virtual bool isTablet() const = 0;
};

class DeviceInfoCapabilities final : public IDeviceCapabilities {
public:
    void init() override {}
    double screenInches() const override;
    bool isTablet() const override;
};

class TestDeviceCapabilities final : public IDeviceCapabilities {
public:
    double inches = 5.5;
    bool tablet = false;
    mutable std::vector<std::string> calls;  // "init", "screenInches", "isTablet"

    void init() override { calls.push_back("init"); }
    double screenInches() const override;
    bool isTablet() const override;
};

}  // namespace extensions
