#pragma once
// The root's preloaderActive flag: a full-screen phase is up, so that leaving the app raises
// no resume dialog. The preloader owns its own phase (true from the start frame until the game
// starts); every other full-screen phase (an interstitial, the in-app review, the ad network's
// consent form) takes a Hold while it is up. The flag reads the number 1 while any hold is
// taken and the preloader's true or false otherwise, so that the end of one phase never wipes
// out another one, and a phase that ends always gives back what was there before it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/Value.h"

namespace startup {

class PreloaderActive {
public:
    // One taken hold; move-only, given back when released or destroyed. A hold of an earlier
    // run (before reset()) gives back nothing.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();
        void release();
        bool held() const;

    private:
        friend class PreloaderActive;
        explicit Hold(std::uint64_t id) : id_(id) {}
        std::uint64_t id_ = 0;
    };

    // The flag of this run.
    static PreloaderActive& INS();

    // Takes a hold for a full-screen phase; `owner` names it in the log and in owners().
    [[nodiscard]] Hold hold(std::string owner);

    // A claim taken on demand: each call takes a hold of this run's flag and answers the
    // function that gives it back (the form the services' seams take).
    using Release = std::function<void()>;
    using Claim = std::function<Release()>;
    static Claim claim(std::string owner);
    // The preloader's own phase.
    void setPreloader(bool up);
    bool preloader() const { return preloader_; }

    // 1 while any hold is taken, else the preloader's true or false.
    rt::Value value() const;
    bool toBoolean() const { return !holds_.empty() || preloader_; }
    std::vector<std::string> owners() const;

    // A new run: no holds, no preloader.
    void reset();

private:
    void give(std::uint64_t id);
    std::map<std::uint64_t, std::string> holds_;
    std::uint64_t nextId_ = 0;
    std::uint64_t firstIdOfRun_ = 1;
    bool preloader_ = false;
};

}  // namespace startup
