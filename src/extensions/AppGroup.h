#pragma once
// The app-group shared-defaults extension: a key-value store shared by the maker's apps under
// a group id.
//
// Desktop form (also the simulated Android's): unsupported; setup never reports a start,
// reads answer none and writes fail.
// Simulated iOS: started on the next turn after setup; the values of a group are kept under
// the data root (one store per group id), so that they outlive the run.
// Test form: scripted, in memory, with a call log.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/Reply.h"

namespace extensions {

enum class AppGroupStorage { UserDefaults, ContentProvider };

class IAppGroup : public rt::EventDispatcher {
public:
    static constexpr const char* INITIALISED_EVENT = "appGroupInitialised";

    virtual bool isSupported() const = 0;
    // Starts the extension for a group; INITIALISED_EVENT follows once it has started.
    virtual void setup(const std::string& setupCode, const std::string& groupId, AppGroupStorage storage) = 0;
    virtual bool started() const = 0;
    virtual std::optional<std::string> getKeyValue(std::string_view key) const = 0;
    virtual bool setKeyValue(std::string_view key, const std::string& value) = 0;
    virtual bool removeKeyValue(std::string_view key) = 0;
    virtual bool removeAll() = 0;
};

// A group id the forms accept: 1 to 128 characters of letters, digits, ".", "-" and "_".
bool validGroupId(std::string_view id);

class DesktopAppGroup final : public IAppGroup {
public:
    bool isSupported() const override { return false; }
    void setup(const std::string&, const std::string&, AppGroupStorage) override {}
    bool started() const override { return false; }
    std::optional<std::string> getKeyValue(std::string_view) const override { return std::nullopt; }
    bool setKeyValue(std::string_view, const std::string&) override { return false; }
    bool removeKeyValue(std::string_view) override { return false; }
    bool removeAll() override { return false; }
};

class SimulatedAppGroup final : public IAppGroup {
public:
    bool isSupported() const override { return true; }
    void setup(const std::string& setupCode, const std::string& groupId, AppGroupStorage storage) override;
    bool started() const override { return started_; }
    std::optional<std::string> getKeyValue(std::string_view key) const override;
    bool setKeyValue(std::string_view key, const std::string& value) override;
    bool removeKeyValue(std::string_view key) override;
    bool removeAll() override;

private:
    std::string group_;
    bool started_ = false;
};

class TestAppGroup final : public IAppGroup {
public:
    bool supported = true;
    Reply setupReply;       // when INITIALISED_EVENT comes (an outcome other than Success: never)
    bool writesSucceed = true;
    std::map<std::string, std::string, std::less<>> values;
    mutable std::vector<std::string> calls;  // "setup CODE GROUP", "getKeyValue KEY", "setKeyValue KEY VALUE", ...

    bool isSupported() const override { return supported; }
    void setup(const std::string& setupCode, const std::string& groupId, AppGroupStorage storage) override;
    bool started() const override { return started_; }
    std::optional<std::string> getKeyValue(std::string_view key) const override;
    bool setKeyValue(std::string_view key, const std::string& value) override;
    bool removeKeyValue(std::string_view key) override;
    bool removeAll() override;
    void answerSetup();  // a late start by hand

private:
    bool started_ = false;
};

}  // namespace extensions
