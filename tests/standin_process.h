#pragma once
// The services stand-in as a child process on a free loopback port, and its request log.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "extensions/Process.h"

// The stand-in on a free port, logging into `log`, accepting the game key `key`.
struct StandIn {
    static constexpr int kStartBoundMs = 10000;
    explicit StandIn(const std::filesystem::path& log, const std::string& key) {
        child = extensions::ChildProcess::start(TARDIMO_SERVICES_BINARY,
                                                {"tardimo-services", "--port", "0", "--log", log.string(), "--game-key", key});
        if (!child) return;
        const std::string prefix = "listening on http://127.0.0.1:";
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
        while (std::chrono::steady_clock::now() < until && !child->poll()) {
            const std::string& out = child->output();
            auto end = out.find('\n');
            if (end != std::string::npos && out.rfind(prefix, 0) == 0) {
                std::size_t from = std::string("listening on ").size();
                base = out.substr(from, end - from);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::optional<extensions::ChildProcess> child;
    std::string base;  // "http://127.0.0.1:PORT/"
};

// The stand-in's log: one JSON record a line.
inline std::vector<nlohmann::json> logLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream f(file);
    for (std::string line; std::getline(f, line);) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}
