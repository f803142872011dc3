#pragma once
// What carries the HTTP client's requests: libcurl in a run, a scripted stand-in in tests.
//
// The client checks every address and every answer (status, size) itself; a transport only
// moves bytes. It may report a result inside start() (the client holds it for a later turn),
// and it reports each request at most once, never after cancel().
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/net/Query.h"

namespace rt {

enum class HttpMethod { Get, Post };

const char* methodName(HttpMethod m);  // "GET", "POST"

struct HttpCall {
    HttpMethod method = HttpMethod::Get;
    std::string address;
    FormFields form;        // POST: the fields of the body, in order
    std::string body;       // POST: the encoded body (application/x-www-form-urlencoded)
    bool loopback = false;  // the host is a loopback address
    std::size_t maxBytes = 0;
    int connectTimeoutMs = 0;
    int timeoutMs = 0;
};

struct HttpResult {
    bool failed = false;  // no whole answer: refused, unreachable, timed out, cut off, too large
    int status = 0;       // the answer's status; 0 when none came
    std::vector<std::uint8_t> body;
    std::string error;  // what went wrong, when failed
    bool tooLarge = false;

    static HttpResult failure(std::string why, int status = 0) {
        HttpResult r;
        r.failed = true;
        r.status = status;
        r.error = std::move(why);
        return r;
    }
};

class HttpTransport {
public:
    using Id = std::uint64_t;
    using Done = std::function<void(HttpResult)>;

    virtual ~HttpTransport() = default;
    // Starts a request; `done` runs once with its result unless the request is cancelled first.
    virtual Id start(const HttpCall& call, Done done) = 0;
    virtual void cancel(Id id) = 0;
    // One step of the frame tick: moves the transfers on and reports those that finished.
    // When none finishes at once, it may wait up to waitMs of real time for one to (0: never
    // waits).
    virtual void poll(int waitMs) = 0;
    virtual std::size_t inFlight() const = 0;
};

}  // namespace rt
