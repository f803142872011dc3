/*
 * An HTTP server on the loopback address that answers from registered routes and from the files of
 * a data folder, and can misbehave on request. Every request goes through handle(): control paths
 * are served directly, others get a behaviour from behaviours_, which may delay, hold, drop, fail
 * or cut them. What remains goes to answer(), which tries the routes first and then the files.
 * Each path ends in one log record. Routes are added first, then bind(), then run(), which blocks
 * until stop(); stopping_ and waitCv_ wake the requests that are still waiting.
 */
#include "StandIn.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace services {

namespace {

constexpr size_t kMaxFileBytes = 64u << 20;
constexpr size_t kMaxBodyBytes = 8u << 20;  // request bodies
// So up to 128 requests can be held at once; further connections wait in the pool's queue.
constexpr size_t kThreads = 128;            // held requests each keep a thread
constexpr int kBacklog = 128;
constexpr size_t kMaxLoggedField = 4096;

struct Endpoint {
    std::string addr;
    int port = -1;
};

// Numeric host and port avoid name lookups and give text that can be compared with the addresses
// cpp-httplib stores in the request.
std::optional<Endpoint> endpoint(const sockaddr_storage& sa, socklen_t len) {
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&sa), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return std::nullopt;
    return Endpoint{host, std::atoi(serv)};
}

// The socket of the connection a request came on: the one whose two ends are the request's.
// cpp-httplib does not hand it to handlers; holding and dropping need it.
int connectionSocket(const httplib::Request& req) {
    // Walks the process's open descriptors. Returns -1 when none matches, which callers must
    // expect.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor of this directory listing
        // itself.
        if (end == e->d_name || *end || fd < 0 || fd > INT_MAX || fd == ::dirfd(dir)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t llen = sizeof local, plen = sizeof peer;
        // Fails for files and pipes; getpeername below fails for the listening socket, which has
        // no peer.
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &llen) != 0) continue;
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &plen) != 0) continue;
        auto l = endpoint(local, llen), p = endpoint(peer, plen);
        // Both ends must match: the connections share the server's address and port, and just the
        // peer's side tells them apart.
        if (l && p && l->port == req.local_port && p->port == req.remote_port && l->addr == req.local_addr &&
            p->addr == req.remote_addr) {
            found = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool isLoopbackPeer(const std::string& addr) {
    return addr.rfind("127.", 0) == 0 || addr == "::1" || addr.rfind("::ffff:127.", 0) == 0;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

const char* contentTypeFor(const std::string& path) {
    static const std::map<std::string, const char*> types{
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"}, {".ptx", "text/plain; charset=utf-8"},
        {".json", "application/json"},        {".jsn", "application/json"},
        {".js", "text/javascript"},            {".css", "text/css"},
        {".xml", "application/xml"},           {".svg", "image/svg+xml"},
        {".png", "image/png"},                 {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},               {".gif", "image/gif"},
        {".webp", "image/webp"},               {".php", "text/html; charset=utf-8"},
    };
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
    auto it = types.find(lower(path.substr(dot)));
    return it == types.end() ? "application/octet-stream" : it->second;
}

void plain(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// A file's whole content, when it is a regular file of bounded size; opened without following
// a last symbolic link and without blocking (a FIFO would wait for a writer).
std::optional<std::string> readRegularFile(const std::string& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && out.size() <= kMaxFileBytes) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    // A read error gives nothing at all, not the part read so far.
    if (n < 0 || out.size() > kMaxFileBytes) return std::nullopt;
    return out;
}

}  // namespace

// Splits before decoding, so an encoded "&" or "=" stays inside its name or value. Empty pieces
// are skipped: "?&a=1&b" gives (a, 1) and (b, empty). Repeated names are kept in order, and "+"
// decodes to a space.
std::vector<std::pair<std::string, std::string>> queryPairs(const std::string& target) {
    std::vector<std::pair<std::string, std::string>> pairs;
    auto q = target.find('?');
    if (q == std::string::npos) return pairs;
    size_t start = q + 1;
    while (start <= target.size()) {
        size_t end = std::min(target.find('&', start), target.size());
        if (end > start) {
            std::string piece = target.substr(start, end - start);
            auto eq = piece.find('=');
            std::string name = eq == std::string::npos ? piece : piece.substr(0, eq);
            std::string value = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
            pairs.emplace_back(httplib::detail::decode_url(name, true), httplib::detail::decode_url(value, true));
        }
        // When no "&" is left, end is the target's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return pairs;
}

// Uses the name by which the client reached the server. The Host header is the client's own text
// and gets copied into answers, so one that is empty, too long or has characters outside host and
// port syntax is replaced by the connection's local address.
std::string baseAddress(const httplib::Request& req) {
    std::string host = req.get_header_value("Host");
    bool plainHost = !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
    if (!plainHost) host = req.local_addr + ":" + std::to_string(req.local_port);
    return "http://" + host + "/";
}

// The folder is made canonical because resolveDataFile compares realpath results with it as a
// prefix. behaviours_ is built from dataDir_, so dataDir_ has to be declared before it.
StandIn::StandIn(std::filesystem::path dataDir)
    : dataDir_(std::filesystem::weakly_canonical(std::filesystem::absolute(dataDir))),
      behaviours_(dataDir_ / "routes.json") {
    server_.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server_.set_payload_max_length(kMaxBodyBytes);
    // An idle kept-alive connection occupies a pool thread, so it is let go after a second.
    server_.set_keep_alive_timeout(1);
    server_.set_read_timeout(5);
    // This callback is where the listening socket is caught; bind() and stop() need it later.
    server_.set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket_ = sock;
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    // The patterns match all paths, leaving the choice to handle(). The library also sends HEAD
    // requests to the Get handler, which answer() allows for.
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Patch(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);
}

// Request threads read routes_ without a lock, so routes must be added before run(). The same
// method and path again replaces the earlier handler.
void StandIn::addRoute(const std::string& method, const std::string& path, RouteHandler handler) {
    routes_[{method, path}] = std::move(handler);
}

// Port 0 lets the system choose a free port. The result is the port in use, or -1 on failure.
int StandIn::bind(int port) {
    int bound = port == 0 ? server_.bind_to_any_port("127.0.0.1") : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
    // The library listens with a short queue; many clients connecting at once need more.
    if (bound > 0 && listenSocket_ >= 0) ::listen(listenSocket_, kBacklog);
    return bound > 0 ? bound : -1;
}

bool StandIn::run() {
    bool ok = server_.listen_after_bind();
    // Shutting the listening socket down can make the library report a failure; stopping_ marks
    // that as an intended end.
    return ok || stopping_;
}

void StandIn::stop() {
    {
        // The flag changes under the mutex, or a thread in waitMs() could test it, miss the
        // notification and sleep out its full time.
        std::lock_guard lock(waitMutex_);
        stopping_ = true;
    }
    waitCv_.notify_all();
    // Shutting the listening socket down also ends a server that is only about to run.
    if (listenSocket_ >= 0) ::shutdown(listenSocket_, SHUT_RDWR);
    server_.stop();
}

void StandIn::handle(const httplib::Request& req, httplib::Response& res) {
    // Comes before the lookup, so that a "*" behaviour such as hold cannot lock out the reset that
    // would lift it.
    if (req.path.rfind("/_control/", 0) == 0) {
        control(req, res);
        record(req, res.status, Mode::Answer);
        return;
    }
    std::vector<std::string> keys;
    // The more particular key goes first: r=a on /index.php gives "/index.php?r=a", then
    // "/index.php".
    if (req.has_param("r")) keys.push_back(req.path + "?r=" + req.get_param_value("r"));
    keys.push_back(req.path);
    Behaviour b = behaviours_.lookup(keys);
    if (b.delayMs > 0 && !waitMs(b.delayMs)) b.mode = Mode::Drop;  // stopped while waiting
    switch (b.mode) {
        case Mode::Hold:
            // Logged before holding, because hold() may last until the client leaves or the server
            // stops.
            record(req, std::nullopt, b.mode);
            hold(req);
            return;
        case Mode::Drop: {
            record(req, std::nullopt, b.mode);
            int fd = connectionSocket(req);
            // With the connection shut down, whatever response the library still tries to write
            // does not reach the client. The descriptor stays the library's to close.
            if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
            return;
        }
        case Mode::Fail:
            plain(res, b.status ? b.status : 500, b.body ? *b.body : "failed by the stand-in\n");
            record(req, res.status, b.mode);
            return;
        case Mode::Answer:
        case Mode::Cut:
            break;
    }
    RouteNote note;
    if (b.body) {
        res.status = 200;
        res.set_content(*b.body, b.contentType.empty() ? "text/plain; charset=utf-8" : b.contentType);
    } else {
        answer(req, res, note);
    }
    // Applied after the route has run, so its own body goes out under the configured status.
    if (b.status) res.status = b.status;
    if (b.mode == Mode::Cut) {
        // Headers and the first half of the body go out, then the connection closes.
        auto body = std::make_shared<std::string>(std::move(res.body));
        // The text now lives in shared storage, because the provider below runs after handle() has
        // returned.
        res.body.clear();
        std::string type = res.get_header_value("Content-Type");
        // An empty body would announce length 0 and count as complete. Announcing 2 bytes and
        // sending none keeps it cut.
        size_t length = std::max<size_t>(body->size(), 2);
        res.set_content_provider(length, type.empty() ? "text/plain" : type,
                                 [body](size_t, size_t, httplib::DataSink& sink) {
                                     sink.write(body->data(), body->size() / 2);
                                     // Returning false makes the library give up the connection: a
                                     // 10-byte body is announced as 10 bytes and ends after 5.
                                     return false;
                                 });
    }
    record(req, res.status, b.mode, note.event);
}

void StandIn::answer(const httplib::Request& req, httplib::Response& res, RouteNote& note) {
    // HEAD finds the routes and files registered for GET.
    std::string method = req.method == "HEAD" ? "GET" : req.method;
    if (auto it = routes_.find({method, req.path}); it != routes_.end()) {
        // Set beforehand, so a handler that sets no status answers 200.
        res.status = 200;
        it->second(req, res, note);
        return;
    }
    // The path is already percent-decoded: it is checked as the name it will be on disk.
    if (method == "GET") return serveDataFile(req.path.empty() ? std::string() : req.path.substr(1), res);
    plain(res, 405, "no such route\n");
}

// Gives the real path of a servable file, or the status to refuse with. The name is checked as
// text first and then again as resolved on disk, since a link can lead out of the folder without
// any "..".
std::variant<std::string, int> StandIn::resolveDataFile(const std::string& rel) const {
    // The configuration shares the folder but is reported as not found.
    if (rel.empty() || rel == "routes.json") return 404;
    // An absolute name would replace dataDir_ in the path join below. A NUL would end the name
    // early for the system calls, so they would see another name than the one checked here.
    if (rel.front() == '/' || rel.find('\0') != std::string::npos) return 403;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = std::min(rel.find('/', start), rel.size());
        // Compares whole path components: "a/../b" is refused, "a..b" passes.
        if (rel.compare(start, end - start, "..") == 0) return 403;
        start = end + 1;
    }
    // Symbolic links may point anywhere: the resolved name must still lie inside the folder.
    char resolved[PATH_MAX];
    std::string candidate = (dataDir_ / rel).string();
    if (candidate.size() >= PATH_MAX || !::realpath(candidate.c_str(), resolved)) return 404;
    std::string real = resolved;
    std::string root = dataDir_.string();
    // The slash test matters: with root "/data", the path "/data2/x" shares the prefix but has "2"
    // where the slash must be. The folder itself is refused by the length test.
    if (real.size() <= root.size() || real.compare(0, root.size(), root) != 0 || real[root.size()] != '/') return 403;
    return real;
}

// For callers that want the text and not a response; refused, missing and unreadable files all
// give none.
std::optional<std::string> StandIn::readDataFile(const std::string& rel) const {
    auto real = resolveDataFile(rel);
    if (!std::holds_alternative<std::string>(real)) return std::nullopt;
    return readRegularFile(std::get<std::string>(real));
}

void StandIn::serveDataFile(const std::string& rel, httplib::Response& res) const {
    auto real = resolveDataFile(rel);
    if (const int* status = std::get_if<int>(&real)) return plain(res, *status, *status == 403 ? "refused\n" : "not found\n");
    auto content = readRegularFile(std::get<std::string>(real));
    if (!content) return plain(res, 404, "not found\n");
    res.status = 200;
    // The type follows the requested name, not the name a symbolic link resolves to.
    res.set_content(std::move(*content), contentTypeFor(rel));
}

void StandIn::control(const httplib::Request& req, httplib::Response& res) {
    if (!isLoopbackPeer(req.remote_addr)) return plain(res, 403, "control is for this machine only\n");
    if (req.path == "/_control/reset" && (req.method == "GET" || req.method == "POST")) {
        behaviours_.reset();
        return plain(res, 200, "ok\n");
    }
    if (req.path == "/_control/route" && req.method == "POST") {
        std::string path = req.get_param_value("path");
        // Behaviours are not looked up for control paths, so a setting for one would have no
        // effect.
        if (path != "*" && (path.empty() || path.front() != '/' || path.rfind("/_control/", 0) == 0))
            return plain(res, 400, "path must be \"*\" or begin with \"/\" (and not be a control route)\n");
        std::string error;
        std::optional<std::string> body;
        // Absent and empty differ: an empty body replaces the route's answer with empty text, an
        // absent one leaves the answer alone.
        if (req.has_param("body")) body = req.get_param_value("body");
        auto b = behaviourFromFields(req.get_param_value("mode"), req.get_param_value("status"),
                                     req.get_param_value("delay_ms"), body, req.get_param_value("content_type"), error);
        if (!b) return plain(res, 400, error + "\n");
        behaviours_.set(path, *b);
        return plain(res, 200, "ok\n");
    }
    plain(res, 404, "no such control route\n");
}

// True when the full time has passed, false when stop() cut the wait short.
bool StandIn::waitMs(int ms) {
    std::unique_lock lock(waitMutex_);
    return !waitCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void StandIn::hold(const httplib::Request& req) {
    int fd = connectionSocket(req);
    while (!stopping_) {
        // Without the socket the client's leaving cannot be noticed, so the request waits for
        // stop().
        if (fd < 0) {
            waitMs(100);
            continue;
        }
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        // The short timeout lets the loop see stopping_ soon, as stop() does not wake a poll.
        int n = ::poll(&p, 1, 50);
        if (n > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) break;  // the peer closed
        // Unread bytes make the next poll return at once; this pause keeps the loop from spinning.
        if (n > 0) waitMs(50);  // more bytes from the peer: not an end, wait on
    }
    // Whatever ended the hold, the request gets no answer.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// Without a status the line gets null, which marks held and dropped requests. Names and values of
// the query, and values of form fields, are cut to 4096 bytes to keep lines short.
void StandIn::record(const httplib::Request& req, std::optional<int> status, Mode mode, const std::string& event) {
    LoggedRequest r;
    r.method = req.method;
    r.target = req.target;
    r.path = req.path;
    r.event = event;
    for (auto& [k, v] : queryPairs(req.target)) r.pairs.emplace_back(k.substr(0, kMaxLoggedField), v.substr(0, kMaxLoggedField));
    std::string type = lower(req.get_header_value("Content-Type"));
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
        httplib::Params fields;
        httplib::detail::parse_query_text(req.body, fields);
        // A later value of a repeated field replaces the earlier one, unlike the query's pairs,
        // where the first is logged.
        for (const auto& [k, v] : fields) r.form[k] = v.substr(0, kMaxLoggedField);
    } else if (req.is_multipart_form_data()) {
        // Parts with a file name are uploads, not fields, and stay out of the log.
        for (const auto& [k, f] : req.files)
            if (f.filename.empty()) r.form[k] = f.content.substr(0, kMaxLoggedField);
    }
    r.status = status;
    r.mode = modeName(mode);
    log_.write(r);
}

}  // namespace services
