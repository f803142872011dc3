/*
 * Decides how a request is treated, from two tables: one filled by set(), one read from the config
 * file. Both sources of a behaviour, JSON and text fields, end in makeBehaviour, so they obey the
 * same limits. Each lookup first compares the file's stamp with the last one and reloads the table
 * if it differs. One mutex covers both tables and the stamp, since request threads look up while
 * control requests change settings.
 */
#include "RouteBehaviours.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>

namespace services {

namespace {

constexpr int kMaxDelayMs = 600000;
constexpr long long kMaxConfigBytes = 1 << 20;
constexpr size_t kMaxBodyBytes = 8 << 20;

// "delay" has no Mode of its own: it becomes Answer with `delayed` set, so that makeBehaviour can
// insist on a delay. An empty name means Answer, which lets an entry give just a status or a body.
std::optional<Mode> modeFromName(const std::string& name, bool& delayed) {
    delayed = false;
    if (name.empty() || name == "answer") return Mode::Answer;
    if (name == "delay") {
        delayed = true;
        return Mode::Answer;
    }
    if (name == "hold") return Mode::Hold;
    if (name == "fail") return Mode::Fail;
    if (name == "drop") return Mode::Drop;
    if (name == "cut") return Mode::Cut;
    return std::nullopt;
}

// Checks the parts common to both sources of a behaviour.
std::optional<Behaviour> makeBehaviour(const std::string& modeText, long long status, long long delayMs,
                                       std::optional<std::string> body, std::string contentType, std::string& error) {
    bool delayed = false;
    auto mode = modeFromName(modeText, delayed);
    if (!mode) {
        error = "unknown mode \"" + modeText.substr(0, 40) + "\" (answer, delay, hold, fail, drop, cut)";
        return std::nullopt;
    }
    // 0 stands for "not given" and passes, leaving the status to the route.
    if (status != 0 && (status < 200 || status > 599)) {
        error = "status " + std::to_string(status) + " is not between 200 and 599";
        return std::nullopt;
    }
    if (delayMs < 0 || delayMs > kMaxDelayMs) {
        error = "delay_ms must be 0 to " + std::to_string(kMaxDelayMs);
        return std::nullopt;
    }
    if (delayed && delayMs == 0) {
        error = "mode delay needs delay_ms";
        return std::nullopt;
    }
    if (body && body->size() > kMaxBodyBytes) {
        error = "body is larger than 8 MiB";
        return std::nullopt;
    }
    Behaviour b;
    b.mode = *mode;
    // The range checks above make both narrowing casts lossless.
    b.status = static_cast<int>(status);
    b.delayMs = static_cast<int>(delayMs);
    b.body = std::move(body);
    b.contentType = std::move(contentType);
    return b;
}

// The number must fill the whole text: "12x" stops at the x and fails, and a value too large for
// long long fails through r.ec. Empty text, an absent field, counts as 0.
bool parseWhole(const std::string& text, long long& out) {
    if (text.empty()) {
        out = 0;
        return true;
    }
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Answer: return "answer";
        case Mode::Hold: return "hold";
        case Mode::Fail: return "fail";
        case Mode::Drop: return "drop";
        case Mode::Cut: return "cut";
    }
    return "answer";
}

std::optional<Behaviour> behaviourFromJson(const nlohmann::json& j, std::string& error) {
    if (!j.is_object()) {
        error = "a behaviour is an object";
        return std::nullopt;
    }
    std::string mode;
    long long status = 0, delay = 0;
    std::optional<std::string> body;
    std::string contentType;
    // A known key with a value of the wrong kind falls through to the last branch like an unknown
    // key, so "status": "503" is refused because it is a string.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        if (key == "mode" && v.is_string()) mode = v.get<std::string>();
        else if (key == "status" && v.is_number_integer()) status = v.get<long long>();
        else if (key == "delay_ms" && v.is_number_integer()) delay = v.get<long long>();
        else if (key == "body" && v.is_string()) body = v.get<std::string>();
        else if (key == "content_type" && v.is_string()) contentType = v.get<std::string>();
        else {
            error = "field \"" + key.substr(0, 40) + "\" is unknown or of the wrong kind";
            return std::nullopt;
        }
    }
    return makeBehaviour(mode, status, delay, std::move(body), std::move(contentType), error);
}

std::optional<Behaviour> behaviourFromFields(const std::string& mode, const std::string& status,
                                             const std::string& delayMs, const std::optional<std::string>& body,
                                             const std::string& contentType, std::string& error) {
    long long s = 0, d = 0;
    if (!parseWhole(status, s)) {
        error = "status is not a whole number";
        return std::nullopt;
    }
    if (!parseWhole(delayMs, d)) {
        error = "delay_ms is not a whole number";
        return std::nullopt;
    }
    return makeBehaviour(mode, s, d, body, contentType, error);
}

RouteBehaviours::RouteBehaviours(std::filesystem::path configFile) : configFile_(std::move(configFile)) {
    // reloadIfChanged() expects the lock to be held. Reading here reports a bad file at start
    // instead of at the first request.
    std::lock_guard lock(mutex_);
    reloadIfChanged();
}

// Keys outrank tables: with keys "/index.php?r=a" and "/index.php", a file entry for the first
// beats a control setting for the second. "*" is tried after all keys have failed. The result is a
// copy, so a later reload or reset does not touch a request under way.
Behaviour RouteBehaviours::lookup(const std::vector<std::string>& keys) {
    std::lock_guard lock(mutex_);
    reloadIfChanged();
    for (const auto& key : keys) {
        for (const auto* table : {&fromControl_, &fromFile_}) {
            if (auto it = table->find(key); it != table->end()) return it->second;
        }
    }
    for (const auto* table : {&fromControl_, &fromFile_}) {
        if (auto it = table->find("*"); it != table->end()) return it->second;
    }
    return {};
}

void RouteBehaviours::set(const std::string& path, const Behaviour& b) {
    std::lock_guard lock(mutex_);
    fromControl_[path] = b;
}

void RouteBehaviours::reset() {
    std::lock_guard lock(mutex_);
    fromControl_.clear();
}

void RouteBehaviours::reloadIfChanged() {
    Stamp now;
    struct stat st{};
    if (::stat(configFile_.c_str(), &st) == 0) {
        now = {true, static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
               static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec)};
    }
    // A missing file has a stamp too (exists is false), so its absence is also handled once and
    // then skipped.
    if (stamp_ && *stamp_ == now) return;
    // Stored before the file is read, so a refused file is reported once and not at each lookup;
    // it is tried again when its stamp changes.
    stamp_ = now;
    // Cleared up front, so entries of the earlier file do not outlive its deletion or a refused
    // successor.
    fromFile_.clear();
    if (!now.exists) return;

    auto refuse = [&](const std::string& why) {
        std::cerr << "tardimo-services: " << configFile_.string() << " ignored: " << why << std::endl;
    };
    // Open without blocking (a FIFO would wait for a writer) and take only a regular file.
    int fd = ::open(configFile_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse("cannot be opened");
    struct stat fst{};
    // Checks the opened descriptor, because the name may point to another file by now than at the
    // stat() above.
    if (::fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode) || fst.st_size > kMaxConfigBytes) {
        ::close(fd);
        return refuse("not a regular file of at most 1 MiB");
    }
    std::string text;
    char buf[8192];
    ssize_t n;
    // The file may grow after the size check, so the loop has its own bound and stops at most one
    // buffer beyond the limit.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && static_cast<long long>(text.size()) <= kMaxConfigBytes)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    if (static_cast<long long>(text.size()) > kMaxConfigBytes) return refuse("larger than 1 MiB");

    // With exceptions turned off, a syntax error gives a discarded value, tested below.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return refuse("not a JSON object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string error;
        auto b = behaviourFromJson(it.value(), error);
        // One bad entry rejects the whole file: entries taken before it are cleared again, so half
        // a configuration is not applied.
        if (!b) {
            refuse("route \"" + it.key().substr(0, 80) + "\": " + error);
            fromFile_.clear();
            return;
        }
        fromFile_[it.key()] = *b;
    }
}

}  // namespace services
