#pragma once
// The consent server's routes in the stand-in, answering from consent/ of the data folder:
//     GET /consent.php?&application_id=ID&os=OS   the popup data, consent/popup-data.txt
//     GET /consent.php?name=value&...              a callback with the consent answers: logged
//                                                  (the log line's "pairs"), answered "ok"
//     GET /privacy.mobile.html                     the privacy text page, consent/privacy.html
//     GET /cookie.privacy.php                      the EU cookie bar's answer, consent/cookie.json
//                                                  ("{{base}}" in it becomes the stand-in's address)
#include "StandIn.h"

namespace services {

class ConsentServer {
public:
    explicit ConsentServer(const StandIn& standIn) : standIn_(standIn) {}

    void consent(const httplib::Request& req, httplib::Response& res, RouteNote& note) const;
    void privacyPage(const httplib::Request& req, httplib::Response& res, RouteNote& note) const;
    void cookieBar(const httplib::Request& req, httplib::Response& res, RouteNote& note) const;

    // A popup-data request names the application (and the OS) and nothing else; any other query,
    // also an empty one, is a callback.
    static bool isPopupDataRequest(const std::vector<std::pair<std::string, std::string>>& pairs);

private:
    const StandIn& standIn_;
};

}  // namespace services
