/*
 * Turns the JSON text of a run script into a checked ExtensionScript and answers typed look-ups on
 * it. load reads the file's bytes and hands them to parse, which checks size, depth and syntax,
 * then holds parts, keys and values against the table in schema(). The first problem found ends
 * the work with one message in error, so a script is accepted whole or not at all. The typed
 * getters go through value() and give none both for an absent entry and for one of another type,
 * leaving the default to the caller.
 */
#include "extensions/ExtensionScript.h"

#include <fstream>
#include <vector>

namespace extensions {

namespace {

// How checkValue judges a value: Truth takes a JSON boolean, Whole an integer within limits,
// Choice one string from a list.
enum class Kind { Truth, Whole, Choice };

// choices is read for Choice only, min and max for Whole only; both limits are inclusive.
struct Key {
    const char* name;
    Kind kind;
    std::vector<const char*> choices = {};
    int min = 0, max = 0;
};

struct Part {
    const char* name;
    std::vector<Key> keys;
};

// Built on the first call and never changed, so the Part and Key pointers that parse takes into it
// stay valid. A name added here is only accepted by parse; it has an effect once some code looks
// it up.
const std::vector<Part>& schema() {
    static const std::vector<Part> parts = [] {
        const std::vector<const char*> fullScreen = {"load", "fail", "never", "throw", "failToShow"};
        const std::vector<const char*> tracking = {"notDetermined", "authorised", "denied", "restricted"};
        return std::vector<Part>{
            {"adNetwork",
             {{"supported", Kind::Truth},
              {"consent", Kind::Choice, {"required", "obtained", "notRequired", "fail"}},
              {"gdprApplies", Kind::Truth},
              {"consentForm", Kind::Choice, {"available", "unavailable", "fail"}},
              {"interstitial", Kind::Choice, fullScreen},
              {"rewardedVideo", Kind::Choice, fullScreen},
              {"rewardedInterstitial", Kind::Choice, fullScreen},
              {"banner", Kind::Choice, {"load", "fail", "never"}},
              {"loadFrames", Kind::Whole, {}, 0, 1800},
              {"dismissFrames", Kind::Whole, {}, -1, 1800}}},
            {"advertisingId",
             {{"supported", Kind::Truth},
              {"tracking", Kind::Choice, tracking},
              {"prompt", Kind::Choice, tracking},
              {"limitAdTracking", Kind::Truth}}},
            {"appServices", {{"supported", Kind::Truth}}},
            {"reachability", {{"reachable", Kind::Truth}}},
            {"appGroup", {{"supported", Kind::Truth}}},
            {"appRater",
             {{"supported", Kind::Truth},
              {"store", Kind::Choice, {"amazon", "googlePlay", "appStore", "unknown"}},
              {"inAppReview", Kind::Truth},
              {"dialogChoice", Kind::Choice, {"rate", "later", "never"}}}},
            {"urlOpener", {{"supported", Kind::Truth}}},
            {"nativeExtension", {{"available", Kind::Truth}}},
        };
    }();
    return parts;
}

// A name from the file as a message shows it: cut short, with control characters replaced.
std::string shown(const std::string& s) {
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, count
    // as below 0x20 and turn into '?'. A name of 45 bytes shows its first 40 followed by "...".
    std::string out;
    for (unsigned char c : s.substr(0, 40)) out += c < 0x20 || c == 0x7F ? '?' : char(c);
    if (s.size() > 40) out += "...";
    return "\"" + out + "\"";
}

std::string names(const std::vector<std::string>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i];
    return out;
}

// Returns an empty string for a good value, else the message, which starts with the place, such as
// "adNetwork.loadFrames".
std::string checkValue(const Part& part, const Key& key, const nlohmann::json& v) {
    const std::string where = std::string(part.name) + "." + key.name;
    switch (key.kind) {
        case Kind::Truth:
            if (!v.is_boolean()) return where + " must be true or false";
            break;
        case Kind::Whole: {
            const std::string range = std::to_string(key.min) + " to " + std::to_string(key.max);
            // The JSON type decides, not the numeric value: 5 passes, while 5.0 and "5" are
            // refused.
            if (!v.is_number_integer()) return where + " must be a whole number from " + range;
            // Compared as long long so that 4294967296 is refused here and not first narrowed to
            // an int 0.
            const long long n = v.get<long long>();
            if (n < key.min || n > key.max) return where + " must be from " + range;
            break;
        }
        case Kind::Choice: {
            std::vector<std::string> choices;
            for (const char* c : key.choices) choices.push_back(c);
            // The type test must come first because get_ref demands a string. A value of another
            // type and an unlisted string both fall through to the same message; the comparison is
            // exact, including case.
            if (v.is_string())
                for (const auto& c : choices)
                    if (v.get_ref<const std::string&>() == c) return "";
            return where + " must be one of " + names(choices);
        }
    }
    return "";
}

}  // namespace

std::optional<ExtensionScript> ExtensionScript::parse(std::string_view text, std::string& error) {
    if (text.size() > MAX_BYTES) {
        error = "the file is larger than " + std::to_string(MAX_BYTES / 1024) + " KiB";
        return std::nullopt;
    }
    // Nothing below a part's values is ever valid, so deeper nesting is refused while parsing.
    bool tooDeep = false;
    // The root object starts at depth 0, a part at 1 and a part's values at 2, so
    // {"adNetwork":{"banner":[1]}} trips on the 1 at depth 3. An empty [] there stays at depth 2
    // and is left to checkValue. The final false turns exceptions off: bad syntax yields a
    // discarded value.
    nlohmann::json j = nlohmann::json::parse(
        text.begin(), text.end(),
        [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > 2) tooDeep = true;
            return !tooDeep;
        },
        false);
    // Tested before j, because refused events are dropped from j and the later checks would then
    // report a different problem.
    if (tooDeep) {
        error = "values nest deeper than a part's keys";
        return std::nullopt;
    }
    if (j.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        error = "the file must hold one JSON object";
        return std::nullopt;
    }
    std::vector<std::string> partNames;
    for (const auto& p : schema()) partNames.push_back(p.name);
    // The JSON object iterates in sorted key order, so of several problems the one reported is
    // first by name, not by place in the file.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const Part* part = nullptr;
        for (const auto& p : schema())
            if (it.key() == p.name) part = &p;
        if (!part) {
            error = "unknown part " + shown(it.key()) + " (known: " + names(partNames) + ")";
            return std::nullopt;
        }
        if (!it.value().is_object()) {
            error = std::string(part->name) + " must be an object";
            return std::nullopt;
        }
        std::vector<std::string> keyNames;
        for (const auto& k : part->keys) keyNames.push_back(k.name);
        for (auto kv = it.value().begin(); kv != it.value().end(); ++kv) {
            const Key* key = nullptr;
            for (const auto& k : part->keys)
                if (kv.key() == k.name) key = &k;
            if (!key) {
                error = "unknown key " + shown(kv.key()) + " in " + part->name + " (known: " + names(keyNames) + ")";
                return std::nullopt;
            }
            if (std::string e = checkValue(*part, *key, kv.value()); !e.empty()) {
                error = e;
                return std::nullopt;
            }
        }
    }
    // data_ is filled only here, after every value has passed, so {} gives a valid, empty script.
    ExtensionScript s;
    s.data_ = std::move(j);
    return s;
}

std::optional<ExtensionScript> ExtensionScript::load(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // The error_code overload reports failure without throwing; a directory gets this message too.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "no such file: " + file.string();
        return std::nullopt;
    }
    // The size is checked before the buffer is allocated. ec is tested first, since on failure the
    // returned size means nothing.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > MAX_BYTES) {
        error = ec ? "cannot read " + file.string() : "the file is larger than " + std::to_string(MAX_BYTES / 1024) + " KiB";
        return std::nullopt;
    }
    // Binary mode avoids newline translation, so the bytes read match the size from file_size. A
    // file that has shrunk since then fails the read; an empty one reads fine and is refused by
    // parse as invalid JSON.
    std::ifstream in(file, std::ios::binary);
    std::string text(std::size_t(size), '\0');
    if (!in || !in.read(text.data(), std::streamsize(text.size()))) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    return parse(text, error);
}

// The pointer leads into data_, so it holds only while this script lives unchanged. An absent part
// and an absent key both give null.
const nlohmann::json* ExtensionScript::value(std::string_view part, std::string_view key) const {
    auto p = data_.find(part);
    if (p == data_.end() || !p->is_object()) return nullptr;
    auto k = p->find(key);
    return k == p->end() ? nullptr : &*k;
}

bool ExtensionScript::has(std::string_view part, std::string_view key) const { return value(part, key) != nullptr; }

std::optional<bool> ExtensionScript::truth(std::string_view part, std::string_view key) const {
    auto* v = value(part, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<int> ExtensionScript::whole(std::string_view part, std::string_view key) const {
    auto* v = value(part, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    // Narrowing loses nothing for a parsed script: checkValue held the number between two int
    // limits.
    return int(v->get<long long>());
}

std::optional<std::string> ExtensionScript::text(std::string_view part, std::string_view key) const {
    auto* v = value(part, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

}  // namespace extensions
