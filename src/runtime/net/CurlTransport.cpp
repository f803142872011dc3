/*
 * Runs HTTP transfers on one libcurl multi handle without blocking the caller beyond the wait it
 * asks for. start prepares a transfer and queues its id; poll admits queued ones, lets step drive
 * the sockets and the timer, and has collect hand out the outcomes. libcurl reports through
 * onSocket and onTimer which sockets and what time it cares about, and step acts on those records.
 * running_ counts the transfers added to the multi handle, so admit, cancel and collect must keep
 * it in step with each transfer's running flag.
 */
#include "runtime/net/CurlTransport.h"

#include <curl/curl.h>
#include <poll.h>

#include <chrono>
#include <mutex>

namespace rt {

const char* methodName(HttpMethod m) { return m == HttpMethod::Post ? "POST" : "GET"; }

// A transfer owns its easy handle; one that goes while added to the multi handle leaves it
// first.
struct CurlTransport::Transfer {
    ~Transfer() {
        if (running) curl_multi_remove_handle(multi, easy.get());
    }
    Id id = 0;
    CURLM* multi = nullptr;
    CurlEasyPtr easy;
    Done done;
    std::string postBody;
    std::vector<std::uint8_t> body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    bool running = false;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<CurlTransport::Transfer*>(user);
    size_t n = size * count;
    // The subtraction cannot wrap, because this check keeps the body at or below maxBytes. With a
    // bound of 100 and 90 bytes held, a piece of 10 fits and a piece of 11 ends the transfer.
    if (n > t->maxBytes - t->body.size()) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->body.insert(t->body.end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + n);
    return n;
}

std::string tooLargeText(std::size_t max) { return "the answer is larger than " + std::to_string(max) + " bytes"; }
}  // namespace

CurlTransport::CurlTransport() {
    globalInit();
    multi_.reset(curl_multi_init());
    if (CURLM* m = multi_.get()) {
        curl_multi_setopt(m, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &CurlTransport::onSocket);
        curl_multi_setopt(m, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &CurlTransport::onTimer);
        curl_multi_setopt(m, CURLMOPT_TIMERDATA, this);
    }
    // No "Expect: 100-continue" round trip before a form body.
    headers_.reset(curl_slist_append(nullptr, "Expect:"));
}

// Clearing here takes the running transfers off the multi handle while multi_ and sockets_ both
// still exist; a removal can call onSocket, which changes sockets_.
CurlTransport::~CurlTransport() { transfers_.clear(); }

HttpTransport::Id CurlTransport::start(const HttpCall& call, Done done) {
    Id id = nextId_++;
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->done = std::move(done);
    t->maxBytes = call.maxBytes;
    t->multi = multi_.get();
    if (multi_) t->easy.reset(curl_easy_init());
    if (!t->easy) {
        // Here done runs before start has returned the id, so a caller must cope with an outcome
        // for a request whose id it does not know yet.
        t->done(HttpResult::failure("the transfer could not be set up"));
        return id;
    }
    CURL* e = t->easy.get();
    curl_easy_setopt(e, CURLOPT_URL, call.address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(call.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(call.timeoutMs));
    // Ends an answer early when its announced length is already too big; onBody bounds one that
    // announces no length.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(call.maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    // libcurl keeps this raw pointer, as it does those to the error buffer and the body. They stay
    // valid when the unique_ptr moves into the map, since the Transfer itself does not move.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "tardimo");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_.get());
    if (call.loopback) curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (call.method == HttpMethod::Post) {
        // libcurl does not copy POSTFIELDS, so the transfer keeps its own body for as long as the
        // handle lives. The explicit size below lets a body contain NUL bytes.
        t->postBody = call.body;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->postBody.size()));
    }
    transfers_[id] = std::move(t);
    waiting_.push_back(id);
    return id;
}

void CurlTransport::admit() {
    // Only transfers that really begin count as added. With none running and ten waiting,
    // successive calls admit four and four, and then none until a slot is free; with six running,
    // two are admitted.
    for (std::size_t added = 0; added < kAdmitPerStep && running_ < kMaxActive && !waiting_.empty();) {
        Id id = waiting_.front();
        waiting_.pop_front();
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        if (curl_multi_add_handle(multi_.get(), it->second->easy.get()) != CURLM_OK) {
            // The transfer leaves the map before done runs, so a callback that starts or cancels
            // requests finds the tables consistent. It was never added, so running is false and
            // its destructor skips the removal.
            auto t = std::move(it->second);
            transfers_.erase(it);
            t->easy.reset();
            t->done(HttpResult::failure("the transfer could not be started"));
            continue;
        }
        it->second->running = true;
        ++running_;
        ++added;
    }
}

void CurlTransport::cancel(Id id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    // Only an added transfer holds a slot; one still in line has to leave waiting_ instead.
    if (it->second->running) --running_;
    else std::erase(waiting_, id);
    transfers_.erase(it);  // leaves the multi handle
}

bool CurlTransport::collect() {
    // Callbacks are held back until libcurl's messages are read, because they may start or cancel
    // transfers and so change transfers_ and the multi handle during the loop.
    std::vector<std::pair<Done, HttpResult>> finished;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_.get(), &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &raw);
        if (!raw) continue;
        auto it = transfers_.find(raw->id);
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        long status = 0;
        curl_easy_getinfo(t->easy.get(), CURLINFO_RESPONSE_CODE, &status);
        // The result is copied out while the message is valid; removing the handle, as t.reset()
        // does below, invalidates it.
        CURLcode code = m->data.result;
        HttpResult r;
        if (code == CURLE_OK) {
            r.status = int(status);
            r.body = std::move(t->body);
        } else if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            // When onBody refuses data libcurl reports a plain write error, so the flag is what
            // tells an oversized answer from other failures.
            r = HttpResult::failure(tooLargeText(t->maxBytes), int(status));
            r.tooLarge = true;
        } else {
            std::string why = curl_easy_strerror(code);
            if (t->error[0] && why != t->error) why += std::string(": ") + t->error;
            r = HttpResult::failure(std::move(why), int(status));
        }
        --running_;
        finished.emplace_back(std::move(t->done), std::move(r));
        t.reset();  // leaves the multi handle
    }
    for (auto& [done, r] : finished) done(std::move(r));
    return !finished.empty();
}

int CurlTransport::onSocket(void*, int fd, int what, void* user, void*) {
    auto* self = static_cast<CurlTransport*>(user);
    // sockets_ mirrors what libcurl wants watched: a later call for the same descriptor replaces
    // the earlier wish.
    if (what == CURL_POLL_REMOVE) self->sockets_.erase(fd);
    else self->sockets_[fd] = what;
    return 0;
}

int CurlTransport::onTimer(void*, long timeoutMs, void* user) {
    auto* self = static_cast<CurlTransport*>(user);
    // A negative time-out means libcurl wants no timer. The time is only noted here, and step acts
    // on it later.
    self->timerSet_ = timeoutMs >= 0;
    if (self->timerSet_) self->timerAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return 0;
}

void CurlTransport::step(std::chrono::steady_clock::time_point budgetEnd) {
    int running = 0;
    // Curl's own timer first: it starts new transfers and enforces the time-outs.
    if (timerSet_ && std::chrono::steady_clock::now() >= timerAt_) {
        // Cleared before the call, since libcurl may set a new timer through onTimer during it,
        // and clearing afterwards would lose that one.
        timerSet_ = false;
        curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &running);
    }
    // A copy is polled because the socket actions below can call onSocket, which changes sockets_
    // and would upset a loop over it.
    std::vector<pollfd> fds;
    fds.reserve(sockets_.size());
    for (auto [fd, what] : sockets_) {
        short ev = 0;
        if (what & CURL_POLL_IN) ev |= POLLIN;
        if (what & CURL_POLL_OUT) ev |= POLLOUT;
        fds.push_back({fd, ev, 0});
    }
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return;
    // Sockets that are ready, from a turning start so that none waits behind the others for
    // ever; those left when the budget is spent stay ready for the next step.
    // At least one is served in each step, whatever the timer took.
    std::size_t n = fds.size(), first = rotate_++ % n, served = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const pollfd& p = fds[(first + k) % n];
        if (!p.revents) continue;
        if (served++ > 0 && std::chrono::steady_clock::now() >= budgetEnd) break;
        int mask = (p.revents & POLLIN ? CURL_CSELECT_IN : 0) | (p.revents & POLLOUT ? CURL_CSELECT_OUT : 0) |
                   (p.revents & (POLLERR | POLLHUP | POLLNVAL) ? CURL_CSELECT_ERR : 0);
        curl_multi_socket_action(multi_.get(), p.fd, mask, &running);
    }
}

void CurlTransport::poll(int waitMs) {
    if (transfers_.empty()) return;
    admit();
    auto start = std::chrono::steady_clock::now();
    step(start + kStepBudget);
    // With no wait asked for, one step is all that happens; otherwise the loop below goes on until
    // an outcome arrives, nothing runs or the time is up.
    if (collect() || waitMs <= 0) return;
    auto deadline = start + std::chrono::milliseconds(waitMs);
    while (running_ > 0) {
        auto now = std::chrono::steady_clock::now();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // The rest is cut to whole milliseconds, so with 0.8 ms remaining left is 0 and the wait
        // ends slightly early.
        if (left <= 0) break;
        // Sleeps until a socket is ready or libcurl's own timer is due, at most for the time left,
        // rather than spinning.
        curl_multi_poll(multi_.get(), nullptr, 0, int(left), nullptr);
        step(std::chrono::steady_clock::now() + kStepBudget);
        if (collect()) break;
    }
}

}  // namespace rt
