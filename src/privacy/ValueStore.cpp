/*
 * Keeps named values in a vector, in order of first write, with a map from name to position for
 * lookup. Writes end in put, which guards the size limits; setVal converts by prefix beforehand,
 * while setRaw and fromJson store values as they come. For that reason getVal converts again on
 * reading. Entries are never removed singly, so positions in the map stay valid until clear
 * empties both.
 */
#include "privacy/ValueStore.h"

#include <nlohmann/json.hpp>

#include "runtime/Log.h"

namespace privacy {

double numberOf(const rt::Value& v) { return v.isNone() ? 0.0 : v.toNumber(); }
std::int32_t wholeOf(const rt::Value& v) { return v.isNone() ? 0 : v.toInt32(); }
std::string textOf(const rt::Value& v) { return v.isNone() ? "null" : v.toString(); }
bool truthOf(const rt::Value& v) { return v.toBoolean(); }

// "int_agree" gives "int", while "integer_x" and a bare "int" give nothing. The result points into
// the caller's text and must not outlive it.
std::string_view ValueStore::typedPrefix(std::string_view name) {
    std::size_t us = name.find('_');
    if (us == std::string_view::npos) return {};
    std::string_view p = name.substr(0, us);
    if (p == "int" || p == "num" || p == "str" || p == "bol") return p;
    return {};
}

namespace {

rt::Value convertTo(std::string_view prefix, const rt::Value& v) {
    // No value stays no value here; the plain conversions would turn it into 0, false or "null".
    if (v.isNone()) return rt::Value::null();
    if (prefix == "int") return rt::Value(wholeOf(v));
    if (prefix == "num") return rt::Value(numberOf(v));
    if (prefix == "str") return rt::Value(textOf(v));
    // Reached for "bol", the one prefix left, as callers pass nothing but the four typed ones.
    return rt::Value(truthOf(v));
}

}  // namespace

rt::Value ValueStore::getVal(std::string_view name) const {
    std::optional<rt::Value> e = entry(name);
    std::string_view prefix = typedPrefix(name);
    if (!prefix.empty()) {
        if (!e || e->isNone()) return rt::Value::null();
        // A 1 stored raw under bol_x is read as true.
        return convertTo(prefix, *e);
    }
    if (!e) return rt::Value::null();
    if (textOf(*e) == "null") {
        rt::log("\t[GET NULL]: 1111111");
        return rt::Value::null();
    }
    return *e;
}

void ValueStore::setVal(std::string_view name, const rt::Value& value) {
    rt::Value v = value;
    // The text "null" counts as no value, even for a "str" name.
    if (v.isNone() || textOf(v) == "null") {
        rt::log("\t[SET NULL]: 2222222");
        v = rt::Value::null();
    }
    std::string_view prefix = typedPrefix(name);
    if (prefix.empty()) return;
    put(name, convertTo(prefix, v));
}

void ValueStore::setRaw(std::string_view name, rt::Value value) { put(name, std::move(value)); }

void ValueStore::put(std::string_view name, rt::Value value) {
    std::string key(name);
    // Existing names are handled before the limits, so a full store still accepts updates.
    if (auto it = index_.find(key); it != index_.end()) {
        entries_[it->second].second = std::move(value);
        return;
    }
    if (entries_.size() >= MAX_ENTRIES || key.size() > MAX_NAME) {
        rt::log("\t!!!\t[CtrlEU]:value store full, \"" + key.substr(0, 64) + "\" not stored");
        return;
    }
    // The size before appending is the new entry's position, and the key is copied here before the
    // next line moves it away.
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

// Hands out a copy, which later writes do not change.
std::optional<rt::Value> ValueStore::entry(std::string_view name) const {
    auto it = index_.find(std::string(name));
    if (it == index_.end()) return std::nullopt;
    return entries_[it->second].second;
}

void ValueStore::clear() {
    entries_.clear();
    index_.clear();
}

nlohmann::json ValueStore::toJson() const {
    nlohmann::json arr = nlohmann::json::array();
    // Pairs in an array keep the write order, which a JSON object with sorted keys would lose.
    for (auto& [name, value] : entries_) arr.push_back(nlohmann::json::array({name, value.toJson()}));
    return arr;
}

ValueStore ValueStore::fromJson(const nlohmann::json& j) {
    ValueStore s;
    if (!j.is_array()) return s;
    for (const auto& item : j) {
        if (s.size() >= MAX_ENTRIES) break;
        if (!item.is_array() || item.size() != 2 || !item[0].is_string()) continue;
        const std::string& name = item[0].get_ref<const std::string&>();
        if (name.empty() || name.size() > MAX_NAME) continue;
        std::optional<rt::Value> v = rt::Value::fromJson(item[1]);
        if (!v) continue;
        // A repeated name keeps its first position and takes the later value.
        s.put(name, v->isNone() ? rt::Value::null() : std::move(*v));
    }
    return s;
}

}  // namespace privacy
