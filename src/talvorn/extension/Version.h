#pragma once
// The native plug-in bridge's own version.
namespace talvorn::extension {

struct Version {
    static constexpr const char* VERSION = "1.1.129";
};

}  // namespace talvorn::extension
