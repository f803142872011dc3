#include "runtime/net/CurlTransport.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace rt {

const char* methodName(HttpMethod m) { return m == HttpMethod::Post ? "POST" : "GET"; }

struct CurlTransport::Transfer {
    Id id = 0;
    CURL* easy = nullptr;
    Done done;
    std::string postBody;
    std::vector<std::uint8_t> body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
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
    multi_ = curl_multi_init();
    // No "Expect: 100-continue" round trip before a form body.
    headers_ = curl_slist_append(nullptr, "Expect:");
}

CurlTransport::~CurlTransport() {
    for (auto& [id, t] : transfers_) {
        curl_multi_remove_handle(multi_, t->easy);
        curl_easy_cleanup(t->easy);
    }
    transfers_.clear();
    curl_slist_free_all(headers_);
    if (multi_) curl_multi_cleanup(multi_);
}

HttpTransport::Id CurlTransport::start(const HttpCall& call, Done done) {
    Id id = nextId_++;
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->done = std::move(done);
    t->maxBytes = call.maxBytes;
    t->easy = multi_ ? curl_easy_init() : nullptr;
    if (!t->easy) {
        t->done(HttpResult::failure("the transfer could not be set up"));
        return id;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, call.address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(call.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(call.timeoutMs));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(call.maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "tardimo");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
    if (call.loopback) curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (call.method == HttpMethod::Post) {
        t->postBody = call.body;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->postBody.size()));
    }
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
        curl_easy_cleanup(e);
        t->done(HttpResult::failure("the transfer could not be started"));
        return id;
    }
    transfers_[id] = std::move(t);
    return id;
}

void CurlTransport::cancel(Id id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    curl_multi_remove_handle(multi_, it->second->easy);
    curl_easy_cleanup(it->second->easy);
    transfers_.erase(it);
}

bool CurlTransport::collect() {
    std::vector<std::pair<Done, HttpResult>> finished;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &raw);
        if (!raw) continue;
        auto it = transfers_.find(raw->id);
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        CURLcode code = m->data.result;
        HttpResult r;
        if (code == CURLE_OK) {
            r.status = int(status);
            r.body = std::move(t->body);
        } else if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r = HttpResult::failure(tooLargeText(t->maxBytes), int(status));
            r.tooLarge = true;
        } else {
            std::string why = curl_easy_strerror(code);
            if (t->error[0] && why != t->error) why += std::string(": ") + t->error;
            r = HttpResult::failure(std::move(why), int(status));
        }
        curl_multi_remove_handle(multi_, t->easy);
        curl_easy_cleanup(t->easy);
        finished.emplace_back(std::move(t->done), std::move(r));
    }
    for (auto& [done, r] : finished) done(std::move(r));
    return !finished.empty();
}

void CurlTransport::poll(int waitMs) {
    if (transfers_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);
    if (collect() || waitMs <= 0) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!transfers_.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        curl_multi_poll(multi_, nullptr, 0, int(left), nullptr);
        curl_multi_perform(multi_, &running);
        if (collect()) break;
    }
}

}  // namespace rt
