#pragma once
// The cross-promotion client's local store "TalVorn_data". Its one entry is "UDID".
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talvorn {

class Data {
public:
    static constexpr const char* STORE_NAME = "TalVorn_data";
    static constexpr const char* UDID = "UDID";

    // Sets the entry and writes the store to disk at once (a failed write is ignored).
    static void save(std::string_view name, nlohmann::json value);
    // The entry's value (json null when written without a value), or none when never written.
    static std::optional<nlohmann::json> load(std::string_view name);
    static void clear();
};

}  // namespace talvorn
