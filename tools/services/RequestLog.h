#pragma once
// The stand-in's request log: one JSON object per line, flushed at once, so that a test or a
// person can follow the requests while the stand-in runs:
//     {"method":"GET","path":"/consent.php","query":"a=1&b=%20c","target":"/consent.php?a=1&b=%20c",
//      "pairs":{"a":"1","b":" c"},"form":{"name":"value"},"status":200,"mode":"answer",
//      "event":"consent-callback"}
// "pairs" are the query's pairs decoded, in their order (the first of a repeated name); "form" the
// fields of a form body. "status" is null for a request that got no answer (hold, drop). "event"
// names what a service route took the request for; it is left out for other requests.
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace services {

struct LoggedRequest {
    std::string method;
    std::string target;  // path and query as the request line gave them
    std::string path;    // decoded path
    std::vector<std::pair<std::string, std::string>> pairs;  // the query's, decoded
    std::map<std::string, std::string> form;  // fields of a form body
    std::optional<int> status;
    std::string mode;
    std::string event;  // empty: none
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
