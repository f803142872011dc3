/*
 * Stores typed preferences, a device id and an external files folder for the simulated phone, and
 * answers the same calls from memory in the test form. Simulated reads go through readPref and
 * then a kind check, while writes and removals all end in writePrefs, which checks, applies and
 * flushes. Each call picks the store by the current useDefault_ flag, so switching moves no values
 * between the two. writeDefaults and removeDefaults go to the default store whatever the flag
 * says.
 */
#include "extensions/AppServices.h"

#include "extensions/FormState.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Storage.h"

namespace extensions {

namespace {

// Keys and values from callers are bounded so that a store stays small.
constexpr std::size_t kMaxKey = 256;
// Measured in bytes and applied to strings only; exactly 65536 bytes still pass.
constexpr std::size_t kMaxValue = 64 * 1024;

// Applies the same key limits as writing, but without a log line: a key that could never have been
// stored simply reads as missing.
std::optional<nlohmann::json> readPref(const char* store, std::string_view key) {
    if (key.empty() || key.size() > kMaxKey) return std::nullopt;
    return rt::LocalStore::open(store)->get(key);
}

bool usableKey(std::string_view key) {
    if (!key.empty() && key.size() <= kMaxKey) return true;
    rt::log("[AppServices] a shared-preferences key of " + std::to_string(key.size()) + " bytes is refused");
    return false;
}

// Sets (or, for null, removes) the values, then writes the store once.
bool writePrefs(const char* store, const std::vector<std::pair<std::string_view, nlohmann::json>>& values) {
    auto s = rt::LocalStore::open(store);
    // Turns false when an entry is refused. A failed flush is logged but does not change it.
    bool all = true;
    for (const auto& [key, value] : values) {
        if (!usableKey(key)) {
            // A refused entry is skipped and the rest of the batch is still applied, so a batch is
            // not all or nothing.
            all = false;
            continue;
        }
        if (value.is_string() && value.get_ref<const std::string&>().size() > kMaxValue) {
            rt::log("[AppServices] a shared-preferences value for " + std::string(key) + " is too long");
            all = false;
            continue;
        }
        // Null serves as the mark for removal, which lets sets and removals share this loop; a
        // null can therefore not be stored as a value.
        if (value.is_null()) s->remove(key);
        else s->set(key, value);
    }
    // The flush is skipped when the store reports no pending change, as when each entry was
    // refused.
    if (s->dirty() && !s->flush()) rt::log("[AppServices] the shared preferences could not be written");
    return all;
}

bool writePref(const char* store, std::string_view key, nlohmann::json value) { return writePrefs(store, {{key, std::move(value)}}); }

// A number is not turned into text: the wrong kind reads as none, just like a missing key.
std::optional<std::string> asText(const std::optional<nlohmann::json>& v) {
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// Numbers with a fraction part and text give none. The range is checked before narrowing, so a
// stored 2147483648 gives none instead of wrapping to a negative int.
std::optional<int> asInt(const std::optional<nlohmann::json>& v) {
    if (!v || !v->is_number_integer()) return std::nullopt;
    const long long n = v->get<long long>();
    if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return int(n);
}

}  // namespace

// ---------------------------------------------------------------- simulated phone

SimulatedAppServices::SimulatedAppServices(bool android) : android_(android) {}

std::optional<std::string> SimulatedAppServices::getString(std::string_view key) const {
    return asText(readPref(storeName(), key));
}

std::optional<int> SimulatedAppServices::getInt(std::string_view key) const { return asInt(readPref(storeName(), key)); }

// Looks at presence only, so it can be true for a key where getString gives none because the value
// is a number.
bool SimulatedAppServices::contains(std::string_view key) const { return readPref(storeName(), key).has_value(); }

// A refused key or an overlong value is only logged; the caller gets no sign of it, and an earlier
// value under that key stays.
void SimulatedAppServices::setString(std::string_view key, std::string value) { writePref(storeName(), key, std::move(value)); }

void SimulatedAppServices::setInt(std::string_view key, int value) { writePref(storeName(), key, value); }

// The nullptr becomes a JSON null, which writePrefs takes as a removal.
void SimulatedAppServices::remove(std::string_view key) { writePref(storeName(), key, nullptr); }

void SimulatedAppServices::writeDefaults(const std::vector<std::pair<std::string, std::variant<int, std::string>>>& values) {
    std::vector<std::pair<std::string_view, nlohmann::json>> json;
    // Bound by reference on purpose: the views placed in `json` point into the caller's strings,
    // and copies made for each turn of the loop would leave them dangling.
    for (const auto& [key, value] : values) {
        // The variant holds either an int or a string, so once the int test fails the std::get
        // below cannot throw.
        if (auto* i = std::get_if<int>(&value)) json.emplace_back(key, *i);
        else json.emplace_back(key, std::get<std::string>(value));
    }
    writePrefs(DEFAULT_PREFERENCES_STORE, json);
}

void SimulatedAppServices::removeDefaults(const std::vector<std::string>& keys) {
    std::vector<std::pair<std::string_view, nlohmann::json>> json;
    for (const auto& key : keys) json.emplace_back(key, nullptr);
    writePrefs(DEFAULT_PREFERENCES_STORE, json);
}

std::string SimulatedAppServices::deviceUniqueId() {
    FormState state("appServices");
    // Each platform form has its own key and generator, so an id made by one is not handed out by
    // the other from the same state.
    return android_ ? stableId(state, "androidId", newHexId16) : stableId(state, "identifierForVendor", newUuid);
}

std::string SimulatedAppServices::externalFilesDirectory() {
    if (!android_) return {};
    // The app id becomes part of a path, so it must first pass as a relative one: joining an
    // absolute path with the / operator would drop the data root in front of it. An id that does
    // not pass gives an empty answer.
    auto rel = rt::safeRelativePath(rt::appInfo().id);
    if (!rel) return {};
    const std::filesystem::path dir = rt::dataRoot() / "external" / "Android" / "data" / *rel / "files";
    // A failure is only logged and the path is returned all the same, so a non-empty answer does
    // not prove that the folder exists.
    if (!rt::files::createDirectoriesAt(dir)) rt::log("[AppServices] cannot make " + dir.string());
    return dir.string();
}

// ---------------------------------------------------------------- test form

void TestAppServices::useDefaultSharedPreferences() {
    calls.push_back("useDefaultSharedPreferences");
    // Only records the switch; the one `preferences` map serves before and after it.
    usesDefault = true;
}

std::optional<std::string> TestAppServices::getString(std::string_view key) const {
    // The map's std::less<> lets the view be looked up directly, without building a string.
    auto it = preferences.find(key);
    // The kind is tested first because std::get throws on the other one; a mismatch gives none, as
    // in the simulated form.
    if (it == preferences.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
    return std::get<std::string>(it->second);
}

std::optional<int> TestAppServices::getInt(std::string_view key) const {
    auto it = preferences.find(key);
    if (it == preferences.end() || !std::holds_alternative<int>(it->second)) return std::nullopt;
    return std::get<int>(it->second);
}

bool TestAppServices::contains(std::string_view key) const { return preferences.find(key) != preferences.end(); }

void TestAppServices::setString(std::string_view key, std::string value) {
    // Only the key is logged; a test reads the value from `preferences`. The key and value limits
    // of the simulated form do not apply here.
    calls.push_back("setString " + std::string(key));
    preferences.insert_or_assign(std::string(key), std::move(value));
}

void TestAppServices::setInt(std::string_view key, int value) {
    calls.push_back("setInt " + std::string(key));
    // Replaces a value of either kind, so a key that held text becomes a number.
    preferences.insert_or_assign(std::string(key), value);
}

void TestAppServices::remove(std::string_view key) {
    calls.push_back("remove " + std::string(key));
    // A missing key is no error, though the call is still logged.
    if (auto it = preferences.find(key); it != preferences.end()) preferences.erase(it);
}

std::string TestAppServices::deviceUniqueId() {
    calls.push_back("deviceUniqueId");
    // The call is logged even when unsupported, and the answer is then empty whatever uniqueId
    // holds.
    return supported ? uniqueId : std::string();
}

std::string TestAppServices::externalFilesDirectory() {
    calls.push_back("externalFilesDirectory");
    return supported ? externalFiles : std::string();
}

}  // namespace extensions
