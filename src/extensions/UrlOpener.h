#pragma once
// Opening an address in the system's browser or store.
//
// Only http, https and the store schemes market: and itms-apps: are opened (urlOpenable);
// anything else is refused and logged.
// Desktop form: `xdg-open` with the address as its one argument (a child process, never a
// shell); the opener does not wait for it and reaps it on the frame tick.
// Simulated phone: records and logs the address.
// Test form: supported or not, records the address, with a call log.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/Process.h"
#include "runtime/Events.h"

namespace extensions {

// Whether an address may be opened: at most 4096 bytes, no control characters, blanks or
// backslashes; the scheme (case-insensitive) is http or https followed by "//" and a host, or
// market: or itms-apps: followed by something.
bool urlOpenable(std::string_view address);

class IUrlOpener : public rt::EventDispatcher {
public:
    virtual bool isSupported() const = 0;
    // True when the address was handed to the system.
    virtual bool open(const std::string& address) = 0;
};

class DesktopUrlOpener final : public IUrlOpener {
public:
    // The program that opens addresses; default: xdg-open on PATH.
    explicit DesktopUrlOpener(std::optional<std::filesystem::path> program = std::nullopt);
    ~DesktopUrlOpener() override;  // openers still running go on (a browser they started stays)
    bool isSupported() const override;
    bool open(const std::string& address) override;
    std::size_t running() const { return children_.size(); }
    void reap();  // drops children that have ended

private:
    void onFrame(rt::Event&);
    std::optional<std::filesystem::path> program_;
    std::vector<ChildProcess> children_;
};

class SimulatedUrlOpener final : public IUrlOpener {
public:
    bool isSupported() const override { return true; }
    bool open(const std::string& address) override;
    const std::vector<std::string>& opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
};

class TestUrlOpener final : public IUrlOpener {
public:
    bool supported = true;
    std::vector<std::string> calls;   // "open ADDRESS", every call
    std::vector<std::string> opened;  // the addresses accepted

    bool isSupported() const override { return supported; }
    bool open(const std::string& address) override;
};

}  // namespace extensions
