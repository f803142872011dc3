/*
 * Keeps typed values in a named JSON store that is opened anew at each access. Readers check the
 * JSON type, so a missing value and one of the wrong type both come back as none, while changes
 * are flushed to disk at once. stableId() joins this to the random id makers: it makes an id once,
 * stores it and returns the kept one from then on.
 */
#include "extensions/FormState.h"

#include <cstdio>
#include <random>

#include "runtime/Log.h"
#include "runtime/Storage.h"

namespace extensions {

namespace {

std::optional<nlohmann::json> read(const std::string& store, std::string_view key) {
    return rt::LocalStore::open(store)->get(key);
}

void write(const std::string& store, const std::function<void(rt::LocalStore&)>& change) {
    auto s = rt::LocalStore::open(store);
    change(*s);
    // A failed flush is only logged; callers of set(), remove() and clear() get no sign of it.
    if (!s->flush()) rt::log("[Extensions] the state of " + store + " could not be written");
}

std::string randomHex(int bytes, bool upper) {
    std::random_device rd;
    std::string out;
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int i = 0; i < bytes; ++i) {
        // One byte gives two digits, high half first: 0xAF is split into 10 and 15 and becomes
        // "AF".
        const unsigned b = rd() & 0xFFu;
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

std::optional<std::string> FormState::text(std::string_view key) const {
    auto v = read(name_, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<int> FormState::whole(std::string_view key) const {
    auto v = read(name_, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    const auto n = v->get<long long>();
    // Checked while still a long long, so 3000000000 gives none and not a wrapped int.
    if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return int(n);
}

std::optional<bool> FormState::truth(std::string_view key) const {
    auto v = read(name_, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

bool FormState::has(std::string_view key) const { return rt::LocalStore::open(name_)->has(key); }

void FormState::set(std::string_view key, nlohmann::json value) {
    write(name_, [&](rt::LocalStore& s) { s.set(key, std::move(value)); });
}

void FormState::remove(std::string_view key) {
    write(name_, [&](rt::LocalStore& s) { s.remove(key); });
}

void FormState::clear() {
    write(name_, [](rt::LocalStore& s) { s.clear(); });
}

std::string newUuid() {
    std::string h = randomHex(16, true);
    // Of the 32 digits, index 12 opens the third group and index 16 the fourth, where a UUID
    // carries its version and variant.
    h[12] = '4';                                // version 4
    h[16] = "89AB"[std::random_device{}() & 3];  // RFC 4122 variant
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string newHexId16() { return randomHex(8, false); }

std::string stableId(FormState& state, std::string_view key, std::string (*make)()) {
    // A kept text that is empty or longer than 64 characters does not count as an id; a new one is
    // made and stored over it.
    if (auto id = state.text(key); id && !id->empty() && id->size() <= 64) return *id;
    std::string id = make();
    state.set(key, id);
    return id;
}

}  // namespace extensions
