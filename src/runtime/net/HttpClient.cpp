/*
 * Keeps the table of open requests between the callers and a transport, and turns each raw outcome
 * into a success or a failure. start checks the address and hands the call on; the transport's
 * callback leads to ready, which judges the answer and queues it; poll later calls the listener.
 * An entry stays in active_ until delivery, cancel or dropAll, and its finished flag marks an
 * outcome already queued. loopbackWaiting_ must fall exactly once for each unfinished loopback
 * request that ends.
 */
#include "runtime/net/HttpClient.h"

#include <algorithm>

#include "runtime/Log.h"
#include "runtime/net/AddressCheck.h"
#include "runtime/net/CurlTransport.h"
#include "runtime/Runtime.h"

namespace rt {

HttpClient& HttpClient::get() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static auto* c = new HttpClient();
    return *c;
}

HttpTransport& HttpClient::transport() {
    if (!transport_) transport_ = std::make_shared<CurlTransport>();
    return *transport_;
}

void HttpClient::setTransport(std::shared_ptr<HttpTransport> t) {
    for (auto& [id, a] : active_) {
        if (a.finished) continue;
        // Cancelled before ready, which resets transportId to 0.
        if (transport_ && a.transportId) transport_->cancel(a.transportId);
        ready(id, HttpResult::failure("the transport was replaced"));
    }
    transport_ = std::move(t);
}

HttpClient::Id HttpClient::start(HttpCall call, Deliver deliver) {
    Id id = nextId_++;
    AddressCheck check = checkAddress(call.address);
    Active a;
    a.deliver = std::move(deliver);
    a.maxBytes = call.maxBytes;
    if (!check.allowed) {
        rt::log(std::string("[Http] refused ") + methodName(call.method) + " " +
                (check.origin.empty() ? std::string("(unparsable address)") : check.origin) + ": " + check.reason);
        a.finished = true;
        active_[id] = std::move(a);
        // Queued directly: ready would ignore an entry that is already finished.
        ready_.emplace_back(id, HttpResult::failure("refused: " + check.reason));
        return id;
    }
    call.loopback = a.loopback = check.loopback;
    active_[id] = std::move(a);
    if (call.loopback) ++loopbackWaiting_;
    auto tid = transport().start(call, [this, id](HttpResult r) { ready(id, std::move(r)); });
    // The transport may report a failure from inside its start. The entry is then finished, and
    // its transportId has to stay 0.
    if (auto it = active_.find(id); it != active_.end() && !it->second.finished) it->second.transportId = tid;
    return id;
}

HttpClient::Id HttpClient::deliverLater(HttpResult result, Deliver deliver) {
    Id id = nextId_++;
    Active a;
    a.deliver = std::move(deliver);
    // The bound equals the body's own size, so the size check in ready passes; the status check
    // still applies, and a 404 given here arrives as a failure.
    a.maxBytes = result.body.size();
    active_[id] = std::move(a);
    ready(id, std::move(result));
    return id;
}

void HttpClient::ready(Id id, HttpResult r) {
    auto it = active_.find(id);
    // Drops an outcome for a cancelled request and a second one for the same id, which would also
    // lower loopbackWaiting_ twice.
    if (it == active_.end() || it->second.finished) return;
    Active& a = it->second;
    a.finished = true;
    a.transportId = 0;
    if (a.loopback) --loopbackWaiting_;
    if (!r.failed) {
        if (r.body.size() > a.maxBytes) {
            r = HttpResult::failure("the answer is larger than " + std::to_string(a.maxBytes) + " bytes", r.status);
            r.tooLarge = true;
        } else if (r.status < 200 || r.status > 299) {
            r = HttpResult::failure("the answer's status is " + std::to_string(r.status), r.status);
        }
    }
    ready_.emplace_back(id, std::move(r));
}

void HttpClient::cancel(Id id) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    if (!it->second.finished) {
        if (it->second.loopback) --loopbackWaiting_;
        if (transport_ && it->second.transportId) transport_->cancel(it->second.transportId);
    }
    active_.erase(it);
    // An outcome may already be queued. If poll has moved it into its batch, the missing active_
    // entry stops the delivery instead.
    std::erase_if(ready_, [id](const auto& r) { return r.first == id; });
}

void HttpClient::poll() {
    if (active_.empty()) return;
    int wait = loopbackWaiting_ > 0 && Runtime::get().virtualClock() ? headlessWaitMs : 0;
    if (transport_) transport_->poll(wait);
    // Taking the whole queue leaves ready_ free for outcomes that listeners cause, which then wait
    // for the next poll.
    auto batch = std::move(ready_);
    ready_.clear();
    for (auto& [id, r] : batch) {
        auto it = active_.find(id);
        if (it == active_.end()) continue;  // closed by an earlier listener of this step
        Deliver deliver = std::move(it->second.deliver);
        // Erased before the call, so busy is false inside the listener and an exception leaves no
        // entry behind.
        active_.erase(it);
        try {
            deliver(std::move(r));
        } catch (const std::exception& e) {
            rt::log(std::string("[Http] listener failed: ") + e.what());
        }
    }
}

void HttpClient::dropAll() {
    for (auto& [id, a] : active_) {
        if (!a.finished && transport_ && a.transportId) transport_->cancel(a.transportId);
    }
    active_.clear();
    ready_.clear();
    loopbackWaiting_ = 0;
}

}  // namespace rt
