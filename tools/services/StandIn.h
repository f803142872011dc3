#pragma once
// The services stand-in: a small HTTP server on 127.0.0.1 that answers the game's requests to
// the maker's services. It serves the files of its data folder, the routes of its route table
// (ServiceRoutes.cpp) and a control route, logs each request as a JSON line, and lets each path
// be told how to behave (RouteBehaviours.h).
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
#include <string>
#include <utility>

#include "RequestLog.h"
#include "RouteBehaviours.h"

namespace services {

// A route answers like a cpp-httplib handler: it fills the response (status 200 unless set).
using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

class StandIn {
public:
    explicit StandIn(std::filesystem::path dataDir);
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // A route for an exact method ("GET", "POST", ...; GET routes also answer HEAD) and path.
    void addRoute(const std::string& method, const std::string& path, RouteHandler handler);

    bool openLog(const std::string& file) { return log_.open(file); }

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
    void answer(const httplib::Request& req, httplib::Response& res);
    void serveFile(const std::string& path, httplib::Response& res);
    bool waitMs(int ms);                           // false when stopped meanwhile
    void hold(const httplib::Request& req);        // until the peer closes or stop()
    void record(const httplib::Request& req, std::optional<int> status, Mode mode);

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

// Adds every service route of the stand-in (ServiceRoutes.cpp).
void addServiceRoutes(StandIn& standIn);

}  // namespace services
