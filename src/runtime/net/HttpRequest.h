#pragma once
// One HTTP request: GET or form POST, an event source.
//
// The outcome is an event on a later event turn, never inside the call that started the
// request (not even a refusal of its address):
//   "complete" (HttpEvent): a 2xx answer, with its status and body;
//   "ioError" (HttpErrorEvent): no usable answer: the address was refused, the server could
//       not be reached, the time ran out, the connection broke, the answer was larger than
//       maxBytes, or its status was not 2xx (then `status` holds it).
// close() cancels; nothing is delivered after it. Dropping the request cancels it too. A new
// get() or post() while one is in flight closes the earlier one first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/Events.h"
#include "runtime/net/HttpTransport.h"

namespace rt {

using HttpBody = std::shared_ptr<const std::vector<std::uint8_t>>;

class HttpEvent : public Event {
public:
    using Event::Event;
    int status = 0;
    HttpBody body;
    std::string text() const;
    std::span<const std::uint8_t> bytes() const;
};

class HttpErrorEvent : public ErrorEvent {
public:
    using ErrorEvent::ErrorEvent;
    int status = 0;  // the answer's status when one came, else 0
};

class HttpRequest : public EventDispatcher {
public:
    static constexpr std::size_t kDefaultMaxBytes = 8u * 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 30000;

    HttpRequest() = default;
    ~HttpRequest() override;

    // Settings, read when a request starts.
    std::size_t maxBytes = kDefaultMaxBytes;
    int connectTimeoutMs = kDefaultTimeoutMs;
    int timeoutMs = kDefaultTimeoutMs;  // the whole request

    void get(const std::string& address);
    void post(const std::string& address, const FormFields& fields);
    void close();
    bool busy() const;

    // The last answer (after "complete").
    int status() const { return status_; }
    std::span<const std::uint8_t> bytes() const;
    std::string text() const;

private:
    void start(HttpCall call);
    void finish(HttpResult result);
    std::uint64_t id_ = 0;
    int status_ = 0;
    HttpBody body_;
};

}  // namespace rt
