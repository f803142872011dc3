#pragma once
// The maker's apps' shared key-value store over the app-group extension, under the group id
// "group.marvost". It is switched on only on iOS and Mac, once the extension has started.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "extensions/AppGroup.h"

namespace talvorn {

class AppGroup {
public:
    static constexpr const char* GROUP_IDENTIFIER = "group.marvost";

    // Makes the singleton when none exists: it starts the extension with the build's setup
    // code, the group id and the content-provider storage.
    static void init();
    // Throws std::logic_error("Call init method first") before init().
    static AppGroup& instance();
    static bool exists();
    static void resetForTests();

    bool isEnabled() const { return enable_; }
    std::optional<std::string> getKeyValue(std::string_view key) const;
    bool setKeyValue(std::string_view key, const std::string& val);
    bool RemoveKeyValue(std::string_view key);
    bool RemoveAll();

    // Refuses every caller but init(): std::logic_error("Instantiate with init() first").
    AppGroup();
    ~AppGroup();

private:
    void onInitialised();
    std::shared_ptr<extensions::IAppGroup> ext_;
    bool enable_ = false;
};

}  // namespace talvorn
