#include "consent/BootUpGetters.h"

namespace consent {

namespace {
std::function<BootUpGetters()>& reader() {
    static std::function<BootUpGetters()> r;
    return r;
}
}  // namespace

void setBootUpGetters(std::function<BootUpGetters()> r) { reader() = std::move(r); }

BootUpGetters bootUp() {
    auto& r = reader();
    return r ? r() : BootUpGetters{};
}

}  // namespace consent
