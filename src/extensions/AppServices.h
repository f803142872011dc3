#pragma once
// The application-services extension: shared preferences (where the ad network's consent
// form keeps the IAB TCF keys), the device's unique id and the app's external files folder.
//
// Desktop form: unsupported; every answer is none or empty and nothing fails.
// Simulated phone: the platform's default shared preferences are the local store
// DEFAULT_PREFERENCES_STORE (the simulated consent form writes its IABTCF_* keys there); until
// useDefaultSharedPreferences() the extension reads and writes its own store
// OWN_PREFERENCES_STORE, as the platform does. The device id is random, made on the first run
// and kept under the data root (16 hexadecimal digits on Android, a UUID on iOS). The external
// files folder is "<data root>/external/Android/data/<app id>/files" on Android (made on
// request) and empty on iOS.
// Test form: scripted, in memory, with a call log.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/Events.h"

namespace extensions {

class IAppServices : public rt::EventDispatcher {
public:
    virtual bool isSupported() const = 0;
    // Switches the shared preferences to the platform's default ones.
    virtual void useDefaultSharedPreferences() = 0;
    // A key's value; none when the key is missing or holds the other kind (a whole number read
    // as text, or the reverse), as the platform's typed reads fail there.
    virtual std::optional<std::string> getString(std::string_view key) const = 0;
    virtual std::optional<int> getInt(std::string_view key) const = 0;
    virtual bool contains(std::string_view key) const = 0;
    virtual void setString(std::string_view key, std::string value) = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    virtual void remove(std::string_view key) = 0;
    // The device's unique id; empty where there is none.
    virtual std::string deviceUniqueId() = 0;
    // The app's external files folder as a native path; empty where there is none.
    virtual std::string externalFilesDirectory() = 0;
};

class DesktopAppServices final : public IAppServices {
public:
    bool isSupported() const override { return false; }
    void useDefaultSharedPreferences() override {}
    std::optional<std::string> getString(std::string_view) const override { return std::nullopt; }
    std::optional<int> getInt(std::string_view) const override { return std::nullopt; }
    bool contains(std::string_view) const override { return false; }
    void setString(std::string_view, std::string) override {}
    void setInt(std::string_view, int) override {}
    void remove(std::string_view) override {}
    std::string deviceUniqueId() override { return {}; }
    std::string externalFilesDirectory() override { return {}; }
};

class SimulatedAppServices final : public IAppServices {
public:
    static constexpr const char* DEFAULT_PREFERENCES_STORE = "extensions.sharedPreferences.default";
    static constexpr const char* OWN_PREFERENCES_STORE = "extensions.sharedPreferences.app";

    // `android` false: the iOS form.
    explicit SimulatedAppServices(bool android);
    bool isSupported() const override { return true; }
    void useDefaultSharedPreferences() override { useDefault_ = true; }
    bool usesDefaultSharedPreferences() const { return useDefault_; }
    std::optional<std::string> getString(std::string_view key) const override;
    std::optional<int> getInt(std::string_view key) const override;
    bool contains(std::string_view key) const override;
    void setString(std::string_view key, std::string value) override;
    void setInt(std::string_view key, int value) override;
    void remove(std::string_view key) override;
    std::string deviceUniqueId() override;
    std::string externalFilesDirectory() override;

    // The platform's default shared preferences, as the simulated platform's own parts (the
    // consent form) write them.
    // Each call writes the store to disk once.
    static void writeDefaults(const std::vector<std::pair<std::string, std::variant<int, std::string>>>& values);
    static void removeDefaults(const std::vector<std::string>& keys);

private:
    const char* storeName() const { return useDefault_ ? DEFAULT_PREFERENCES_STORE : OWN_PREFERENCES_STORE; }
    bool android_;
    bool useDefault_ = false;
};

class TestAppServices final : public IAppServices {
public:
    bool supported = true;
    bool usesDefault = false;
    std::map<std::string, std::variant<int, std::string>, std::less<>> preferences;
    std::string uniqueId = "TEST-DEVICE-ID";
    std::string externalFiles;
    std::vector<std::string> calls;  // "useDefaultSharedPreferences", "setString KEY", ...

    bool isSupported() const override { return supported; }
    void useDefaultSharedPreferences() override;
    std::optional<std::string> getString(std::string_view key) const override;
    std::optional<int> getInt(std::string_view key) const override;
    bool contains(std::string_view key) const override;
    void setString(std::string_view key, std::string value) override;
    void setInt(std::string_view key, int value) override;
    void remove(std::string_view key) override;
    std::string deviceUniqueId() override;
    std::string externalFilesDirectory() override;
};

}  // namespace extensions
