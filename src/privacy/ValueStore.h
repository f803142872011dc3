#pragma once
// The consent value store: name -> value, typed by the name's prefix (the text before its
// first "_"): "int" whole numbers, "num" real numbers, "str" texts, "bol" truth values. An
// entry may hold no value (rt::Value::null()); it is then still listed. Names with any other
// prefix are never stored through setVal.
//
// The conversions are the runtime's (rt::Value), with one rule of the store on top: no value
// (null or undefined) reads as 0, as false and as the text "null".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/Value.h"

namespace privacy {

// The four conversions of the store, the attributes and the command language.
double numberOf(const rt::Value& v);
std::int32_t wholeOf(const rt::Value& v);
std::string textOf(const rt::Value& v);
bool truthOf(const rt::Value& v);

class ValueStore {
public:
    // Bounds on what a stored or hostile store may hold.
    static constexpr std::size_t MAX_ENTRIES = 4096;
    static constexpr std::size_t MAX_NAME = 256;

    // "int", "num", "str", "bol", or "" for a name without one of them.
    static std::string_view typedPrefix(std::string_view name);

    // The entry converted to the prefix's kind; no value for an absent entry or one without a
    // value. Other names give the entry unchanged (absent: no value); an entry whose text form
    // is "null" gives no value with the log line "\t[GET NULL]: 1111111".
    rt::Value getVal(std::string_view name) const;
    // No value or a value whose text form is "null" becomes no value (log "\t[SET NULL]:
    // 2222222"); then typed names store the value converted to their kind, other names nothing.
    void setVal(std::string_view name, const rt::Value& value);
    // A write past the typing (the consent button's scale, the callback's 0).
    void setRaw(std::string_view name, rt::Value value);

    bool has(std::string_view name) const { return index_.count(std::string(name)) > 0; }
    // The raw entry, or none when absent.
    std::optional<rt::Value> entry(std::string_view name) const;
    // Entries in the order they were first written.
    const std::vector<std::pair<std::string, rt::Value>>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    void clear();

    // Stored form: an array of [name, value] pairs, each value with its JSON kind (integer,
    // real, text, truth value, null). fromJson skips what is malformed and keeps the bounds.
    nlohmann::json toJson() const;
    static ValueStore fromJson(const nlohmann::json& j);

private:
    void put(std::string_view name, rt::Value value);

    std::vector<std::pair<std::string, rt::Value>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace privacy
