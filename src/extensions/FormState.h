#pragma once
// What a simulated form keeps between runs: a local store "extensions.<name>" under the data
// root, written to disk at each change (the stores are small), so that a second run of the
// same simulated device sees what the first one left. The store is opened at each access, so
// a "restart" (rt::LocalStore::resetAllForTests) reads the file again.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace extensions {

class FormState {
public:
    explicit FormState(std::string name) : name_("extensions." + std::move(name)) {}

    std::optional<std::string> text(std::string_view key) const;   // none unless a text
    std::optional<int> whole(std::string_view key) const;          // none unless a whole number
    std::optional<bool> truth(std::string_view key) const;         // none unless a truth value
    bool has(std::string_view key) const;
    void set(std::string_view key, nlohmann::json value);
    void remove(std::string_view key);
    void clear();
    const std::string& storeName() const { return name_; }

private:
    std::string name_;
};

// A new random identifier: "8-4-4-4-12" hexadecimal digits of a version-4 UUID in upper case,
// or 16 lower-case hexadecimal digits (the form of an Android device id).
std::string newUuid();
std::string newHexId16();

// The text kept under `key`, made with `make` and stored on first use.
std::string stableId(FormState& state, std::string_view key, std::string (*make)());

}  // namespace extensions
