/*
 * Keeps numbered holds in a map beside the preloader's own boolean and derives the flag from both
 * at each read. A Hold carries just an id, which release() or the destructor hands to give() to
 * erase the entry.
 */
#include "startup/PreloaderActive.h"

#include <utility>

namespace startup {

PreloaderActive& PreloaderActive::INS() {
    static PreloaderActive flag;
    return flag;
}

PreloaderActive::Hold::Hold(Hold&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

PreloaderActive::Hold& PreloaderActive::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        // The hold already owned goes back first; overwriting its id would leave its entry in the
        // map and the flag at 1 until reset().
        release();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

PreloaderActive::Hold::~Hold() { release(); }

void PreloaderActive::Hold::release() {
    if (id_ == 0) return;
    PreloaderActive::INS().give(std::exchange(id_, 0));
}

bool PreloaderActive::Hold::held() const { return id_ != 0 && PreloaderActive::INS().holds_.count(id_) != 0; }

PreloaderActive::Hold PreloaderActive::hold(std::string owner) {
    const std::uint64_t id = ++nextId_;
    holds_.emplace(id, std::move(owner));
    return Hold(id);
}

void PreloaderActive::give(std::uint64_t id) {
    // Ids go on rising over reset(): after three holds firstIdOfRun_ becomes 4, so a leftover id 2
    // is ignored.
    if (id >= firstIdOfRun_) holds_.erase(id);
}

void PreloaderActive::setPreloader(bool up) { preloader_ = up; }

rt::Value PreloaderActive::value() const {
    if (!holds_.empty()) return rt::Value(1);
    return rt::Value(preloader_);
}

std::vector<std::string> PreloaderActive::owners() const {
    std::vector<std::string> out;
    for (const auto& [id, owner] : holds_) out.push_back(owner);
    return out;
}

void PreloaderActive::reset() {
    holds_.clear();
    firstIdOfRun_ = nextId_ + 1;
    preloader_ = false;
}

PreloaderActive::Claim PreloaderActive::claim(std::string owner) {
    return [owner = std::move(owner)] {
        // std::function needs a copyable target, so the move-only Hold sits in a shared_ptr.
        auto taken = std::make_shared<Hold>(INS().hold(owner));
        return Release([taken] { taken->release(); });
    };
}

}  // namespace startup
