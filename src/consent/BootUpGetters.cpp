/*
 * Keeps two replaceable functions, one that reads the start-up values and one that writes consent
 * values. Both live in function-local statics, so they can be installed before this file's own
 * globals would be ready.
 */
#include "consent/BootUpGetters.h"

namespace consent {

namespace {
std::function<BootUpGetters()>& reader() {
    static std::function<BootUpGetters()> r;
    return r;
}
std::function<void(const std::string&, const std::string&)>& writer() {
    static std::function<void(const std::string&, const std::string&)> w;
    return w;
}
}  // namespace

void setConsentValueWriter(std::function<void(const std::string&, const std::string&)> w) { writer() = std::move(w); }

void writeConsentValue(const std::string& key, const std::string& value) {
    if (auto& w = writer()) w(key, value);
}

void setBootUpGetters(std::function<BootUpGetters()> r) { reader() = std::move(r); }

BootUpGetters bootUp() {
    auto& r = reader();
    // Runs the reader anew on each call; nothing is cached.
    return r ? r() : BootUpGetters{};
}

}  // namespace consent
