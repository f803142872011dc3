/*
 * Turns one HTTP exchange into a single event on the request object. get() and post() fill an
 * HttpCall and pass it to start(), which cancels whatever is in flight, clears the last answer and
 * hands the call to the shared client. The client's callback leads to finish(), which stores a
 * good answer and dispatches the event. A nonzero id_ marks an outstanding call, and close() and
 * the destructor cancel by it.
 */
#include "runtime/net/HttpRequest.h"

#include <algorithm>

#include "runtime/net/HttpClient.h"

namespace rt {

namespace {
std::span<const std::uint8_t> view(const HttpBody& b) {
    return b ? std::span<const std::uint8_t>(*b) : std::span<const std::uint8_t>();
}
std::string textOf(const HttpBody& b) { return b ? std::string(b->begin(), b->end()) : std::string(); }
}  // namespace

std::string HttpEvent::text() const { return textOf(body); }
std::span<const std::uint8_t> HttpEvent::bytes() const { return view(body); }

HttpRequest::~HttpRequest() {
    // The client's callback captures a bare this, so it must be cancelled before the object is
    // gone.
    if (id_) HttpClient::get().cancel(id_);
}

bool HttpRequest::busy() const { return HttpClient::get().busy(id_); }

std::span<const std::uint8_t> HttpRequest::bytes() const { return view(body_); }
std::string HttpRequest::text() const { return textOf(body_); }

void HttpRequest::get(const std::string& address) {
    HttpCall c;
    c.method = HttpMethod::Get;
    c.address = address;
    start(std::move(c));
}

void HttpRequest::post(const std::string& address, const FormFields& fields) {
    HttpCall c;
    c.method = HttpMethod::Post;
    c.address = address;
    c.form = fields;
    c.body = encodeForm(fields);
    start(std::move(c));
}

void HttpRequest::close() {
    if (!id_) return;
    auto id = id_;
    id_ = 0;
    HttpClient::get().cancel(id);
}

void HttpRequest::start(HttpCall call) {
    close();
    status_ = 0;
    body_.reset();
    call.maxBytes = maxBytes;
    // A time-out of zero would mean none at all to the transfer.
    call.connectTimeoutMs = std::max(1, connectTimeoutMs);
    call.timeoutMs = std::max(1, timeoutMs);
    id_ = HttpClient::get().start(std::move(call), [this](HttpResult r) { finish(std::move(r)); });
}

void HttpRequest::finish(HttpResult result) {
    // Cleared before the dispatch, so a listener may start a new call on this request and its id
    // is not wiped afterwards.
    id_ = 0;
    // A listener may drop the last reference to this request.
    auto hold = weak_from_this().lock();
    if (result.failed) {
        HttpErrorEvent e(ErrorEvent::IO_ERROR);
        e.text = std::move(result.error);
        // Only the event carries a failed answer's status, say 404; status() stays at the 0 that
        // start() set.
        e.status = result.status;
        dispatchEvent(e);
        return;
    }
    status_ = result.status;
    // The event shares this immutable buffer, so a kept copy of it stays valid after the next
    // start() resets body_.
    body_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(result.body));
    HttpEvent e(Event::COMPLETE);
    e.status = status_;
    e.body = body_;
    dispatchEvent(e);
}

}  // namespace rt
