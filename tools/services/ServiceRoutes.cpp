// The routes the stand-in answers besides the files of its data folder. A service adds its
// routes to this table; files (popup data, pages, pictures) go into the data folder.
#include <memory>

#include "ConsentServer.h"
#include "StandIn.h"
#include "TalvornService.h"

namespace services {

namespace {

struct Route {
    const char* method;
    const char* path;
    RouteHandler handler;
};

void health(const httplib::Request&, httplib::Response& res, RouteNote&) {
    res.set_content("ok", "text/plain; charset=utf-8");
}

// A route handler calling `member` of a service that the table's routes share.
template <typename Service, typename Member>
RouteHandler on(std::shared_ptr<Service> service, Member member) {
    return [service, member](const httplib::Request& req, httplib::Response& res, RouteNote& note) {
        ((*service).*member)(req, res, note);
    };
}

}  // namespace

void addServiceRoutes(StandIn& standIn, const ServiceSettings& settings) {
    auto consent = std::make_shared<ConsentServer>(standIn);
    auto talvorn = std::make_shared<TalvornService>(standIn, settings.gameKeys);
    const Route routes[] = {
        {"GET", "/health", health},
        // The consent server
        {"GET", "/consent.php", on(consent, &ConsentServer::consent)},
        {"GET", "/privacy.mobile.html", on(consent, &ConsentServer::privacyPage)},
        {"GET", "/cookie.privacy.php", on(consent, &ConsentServer::cookieBar)},
        // The cross-promotion service: every route in the query's "r"; the banner click is a POST
        {"GET", "/index.php", on(talvorn, &TalvornService::answer)},
        {"POST", "/index.php", on(talvorn, &TalvornService::answer)},
    };
    for (const auto& r : routes) standIn.addRoute(r.method, r.path, r.handler);
}

}  // namespace services
