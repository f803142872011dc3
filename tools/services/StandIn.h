#pragma once
// The services stand-in: a small HTTP server on 127.0.0.1 that answers the game's requests to
// the maker's services. It serves the files of its data folder, the routes of its route table
// (ServiceRoutes.cpp) and a control route, logs each request as a JSON line, and lets each path
// be told how to behave (RouteBehaviours.h).
//
// A behaviour may name a path ("/index.php") or a path with its route ("/index.php?r=getAuth/index",
// for a request whose query or form has that "r"); the route's own comes first.
//
// Control (loopback peers only; never subject to a behaviour):
//     POST /_control/route   fields path, mode, status, delay_ms, body, content_type
//     GET|POST /_control/reset   forgets every behaviour set through /_control/route
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "RequestLog.h"
#include "RouteBehaviours.h"

namespace services {

// What a route adds to its request's log line: a word naming what the request was ("event").
struct RouteNote {
    std::string event;
};

// A route answers like a cpp-httplib handler: it fills the response (status 200 unless set).
using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&, RouteNote&)>;

// The pairs of a request's query in their order, names and values percent-decoded ("+" is a
// blank, as a form decodes it); a piece without "=" is a name with an empty value.
std::vector<std::pair<std::string, std::string>> queryPairs(const std::string& target);

// The address the request reached the stand-in at, "http://HOST:PORT/", for addresses inside
// answers (pictures, pages); taken from the Host header when it is a plain host name or address.
std::string baseAddress(const httplib::Request& req);

class StandIn {
public:
    explicit StandIn(std::filesystem::path dataDir);
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // A route for an exact method ("GET", "POST", ...; GET routes also answer HEAD) and path.
    void addRoute(const std::string& method, const std::string& path, RouteHandler handler);

    bool openLog(const std::string& file) { return log_.open(file); }

    // A file of the data folder by its name relative to the folder ("consent/privacy.html"),
    // refused when the name or a link leads out of the folder; none when it cannot be served.
    std::optional<std::string> readDataFile(const std::string& rel) const;
    // Answers with that file (its content type from its extension), or 403 / 404.
    void serveDataFile(const std::string& rel, httplib::Response& res) const;

    // Binds to 127.0.0.1 (port 0: a free one) and answers the bound port, or -1.
    int bind(int port);
    // Answers requests until stop(); false when the server could not run.
    bool run();
    // Ends waits and holds, then the server. Safe from any thread, also before run().
    void stop();
    bool stopping() const { return stopping_; }

private:
    void handle(const httplib::Request& req, httplib::Response& res);
    void control(const httplib::Request& req, httplib::Response& res);
    void answer(const httplib::Request& req, httplib::Response& res, RouteNote& note);
    // The real name of a data file, or the status that refuses it (403, 404).
    std::variant<std::string, int> resolveDataFile(const std::string& rel) const;
    bool waitMs(int ms);                           // false when stopped meanwhile
    void hold(const httplib::Request& req);        // until the peer closes or stop()
    void record(const httplib::Request& req, std::optional<int> status, Mode mode, const std::string& event = {});

    std::filesystem::path dataDir_;  // absolute and resolved
    RouteBehaviours behaviours_;
    RequestLog log_;
    std::map<std::pair<std::string, std::string>, RouteHandler> routes_;
    httplib::Server server_;
    int listenSocket_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex waitMutex_;
    std::condition_variable waitCv_;
};

// What the command line tells the service routes.
struct ServiceSettings {
    // The game keys the cross-promotion service knows (--game-key); none given: those of the data
    // folder's talvorn/config.json, else the build's default game key.
    std::vector<std::string> gameKeys;
};

// Adds every service route of the stand-in (ServiceRoutes.cpp).
void addServiceRoutes(StandIn& standIn, const ServiceSettings& settings);

}  // namespace services
