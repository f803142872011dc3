/*
 * Turns a finished request into one JSON line of the log file. The line is built before the lock
 * is taken, so mutex_ guards just file_ and keeps the lines of concurrent requests whole. Until
 * open() has succeeded, write() drops its lines.
 */
#include "RequestLog.h"

#include <nlohmann/json.hpp>
#include <set>

namespace services {

RequestLog::~RequestLog() {
    if (file_) std::fclose(file_);
}

bool RequestLog::open(const std::string& file) {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    // "w" empties an earlier log; "e" closes the file on exec, so child processes do not inherit
    // it.
    file_ = std::fopen(file.c_str(), "we");
    return file_ != nullptr;
}

void RequestLog::write(const LoggedRequest& r) {
    nlohmann::ordered_json j;
    j["method"] = r.method;
    j["path"] = r.path;
    auto q = r.target.find('?');
    j["query"] = q == std::string::npos ? std::string() : r.target.substr(q + 1);
    j["target"] = r.target;
    j["pairs"] = nlohmann::ordered_json::object();
    std::set<std::string> named;
    // insert() reports false for a name seen before: a=1&a=2 logs a as 1.
    for (const auto& [k, v] : r.pairs)
        if (named.insert(k).second) j["pairs"][k] = v;
    j["form"] = nlohmann::ordered_json::object();
    for (const auto& [k, v] : r.form) j["form"][k] = v;
    j["status"] = r.status ? nlohmann::ordered_json(*r.status) : nlohmann::ordered_json(nullptr);
    j["mode"] = r.mode;
    if (!r.event.empty()) j["event"] = r.event;
    // Requests carry any bytes; invalid UTF-8 is replaced rather than refused.
    std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    if (!file_) return;
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace services
