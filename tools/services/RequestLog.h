#pragma once
// The stand-in's request log: one JSON object per line, flushed at once, so that a test or a
// person can follow the requests while the stand-in runs:
//     {"method":"POST","path":"/consent.php","query":"a=1","target":"/consent.php?a=1",
//      "form":{"name":"value"},"status":200,"mode":"answer"}
// "status" is null for a request that got no answer (hold, drop).
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace services {

struct LoggedRequest {
    std::string method;
    std::string target;  // path and query as the request line gave them
    std::string path;    // decoded path
    std::map<std::string, std::string> form;  // fields of a form body
    std::optional<int> status;
    std::string mode;
};

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Starts a fresh log file; false when it cannot be written.
    bool open(const std::string& file);
    void write(const LoggedRequest& r);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

}  // namespace services
