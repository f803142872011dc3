#pragma once
// How each route of the stand-in behaves: answer normally, answer late, hold the request without
// ever answering, fail with a status, drop the connection without a byte, or cut the answer
// off after its headers. Behaviours come from the data folder's routes.json (re-read whenever
// it changes) and from the control route, which takes precedence until a reset.
//
// routes.json maps a request path (without its query) or "*" (every path without a behaviour
// of its own) to a behaviour:
//     { "/consent.php": { "mode": "delay", "delay_ms": 400 },
//       "/index.php":   { "mode": "fail", "status": 503 },
//       "/agree.ptx":   { "mode": "answer", "body": "...", "content_type": "text/plain" } }
// "delay_ms" applies before any mode; "delay" is "answer" after the delay.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace services {

enum class Mode { Answer, Hold, Fail, Drop, Cut };

struct Behaviour {
    Mode mode = Mode::Answer;
    int status = 0;    // the answer's status; 0: the route's own (Fail: 500)
    int delayMs = 0;   // waited before the mode applies
    std::optional<std::string> body;  // answer this text instead of the route's own answer
    std::string contentType;          // with `body`; default text/plain
};

const char* modeName(Mode mode);

// Reads one behaviour from JSON; none with `error` when it is not one.
std::optional<Behaviour> behaviourFromJson(const nlohmann::json& j, std::string& error);

// Reads one behaviour from the control route's text fields (an absent field is empty).
std::optional<Behaviour> behaviourFromFields(const std::string& mode, const std::string& status,
                                             const std::string& delayMs, const std::optional<std::string>& body,
                                             const std::string& contentType, std::string& error);

class RouteBehaviours {
public:
    explicit RouteBehaviours(std::filesystem::path configFile);

    // The behaviour of a request known by its keys, the most particular first (a path with its
    // route, then the path): for each key a control setting, else routes.json's entry; else their
    // "*" entries, else a plain answer. Re-reads routes.json when it has changed.
    Behaviour lookup(const std::vector<std::string>& keys);

    void set(const std::string& path, const Behaviour& b);
    void reset();  // forgets every control setting

private:
    void reloadIfChanged();  // with mutex_ held

    struct Stamp {  // what tells a changed file: its identity, size and time of change
        bool exists = false;
        long long inode = 0, size = 0, mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const Stamp&) const = default;
    };

    std::filesystem::path configFile_;
    std::mutex mutex_;
    std::optional<Stamp> stamp_;  // of the file last read; none before the first read
    std::map<std::string, Behaviour> fromFile_;
    std::map<std::string, Behaviour> fromControl_;
};

}  // namespace services
