/*
 * Answers the consent routes out of the data folder. The shared path /consent.php is told apart by
 * its query alone: one that names the application gets the popup data, others count as callbacks.
 * Handlers set note.event for the log line and let serveDataFile fill in the answer, error
 * statuses included.
 */
#include "ConsentServer.h"

#include <algorithm>

namespace services {

bool ConsentServer::isPopupDataRequest(const std::vector<std::pair<std::string, std::string>>& pairs) {
    bool named = false;
    for (const auto& [name, value] : pairs) {
        if (name == "application_id") named = true;
        else if (name != "os") return false;
    }
    return named;
}

void ConsentServer::consent(const httplib::Request& req, httplib::Response& res, RouteNote& note) const {
    if (isPopupDataRequest(queryPairs(req.target))) {
        note.event = "consent-popup-data";
        return standIn_.serveDataFile("consent/popup-data.txt", res);
    }
    note.event = "consent-callback";
    res.set_content("ok", "text/plain; charset=utf-8");
}

void ConsentServer::privacyPage(const httplib::Request&, httplib::Response& res, RouteNote& note) const {
    note.event = "consent-privacy-page";
    standIn_.serveDataFile("consent/privacy.html", res);
}

void ConsentServer::cookieBar(const httplib::Request& req, httplib::Response& res, RouteNote& note) const {
    note.event = "consent-cookie-bar";
    standIn_.serveDataFile("consent/cookie.json", res);
    // A file that could not be served already has its plain text error, which must not go out as
    // JSON.
    if (res.status != 200) return;
    const std::string mark = "{{base}}", base = baseAddress(req);
    std::string body = std::move(res.body);
    // The search resumes behind the inserted address, so inserted text is not scanned again.
    for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at + base.size()))
        body.replace(at, mark.size(), base);
    res.set_content(std::move(body), "application/json");
}

}  // namespace services
