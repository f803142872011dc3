// The routes the stand-in answers besides the files of its data folder. A service adds its
// routes to this table; files (popup data, pictures) go into the data folder.
#include "StandIn.h"

namespace services {

namespace {

struct Route {
    const char* method;
    const char* path;
    RouteHandler handler;
};

void health(const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain; charset=utf-8"); }

}  // namespace

void addServiceRoutes(StandIn& standIn) {
    const Route routes[] = {
        {"GET", "/health", health},
    };
    for (const auto& r : routes) standIn.addRoute(r.method, r.path, r.handler);
}

}  // namespace services
