/*
 * Checks a request of the cross-promotion routes against a table and answers it as JSON built from
 * the three data files. A request passes through the route, method, required pairs and value forms
 * before any file is read, then through the game key, so the builders behind can rely on their
 * input. The builders join the campaigns' game ids to the catalogue and leave out installed games.
 * The master ids and the two turn counters are shared by all requests under one mutex and last as
 * long as the service object.
 */
#include "TalvornService.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <set>

#ifndef TARDIMO_GAME_KEY
// A key defined by the build wins, since this line counts only when there is none.
#define TARDIMO_GAME_KEY ""
#endif

namespace services {

namespace {

using nlohmann::json;

// Once the table is full a new device id still gets a number, but it is not remembered.
constexpr size_t kMaxDevices = 10000;  // master ids kept for this many device ids
// Also bounds the set of installed keys taken from one request.
constexpr size_t kMaxListed = 1000;    // games of one list in an answer

// What each route needs in its query (or, for the banner click, its form) and what it is.
struct RouteRule {
    const char* route;
    const char* method;
    const char* event;
    bool keyed;  // carries the game key
    // Only presence is checked by this list; an empty value passes it.
    std::vector<const char*> required;
};

// The table is built once and returned by reference, so begin() and end() of separate calls belong
// to the same vector and a found rule stays valid.
const std::vector<RouteRule>& routeRules() {
    // A keyed route must list "key", and a route whose answer filters games must list
    // "installed_games": the builders fetch that with at(), which throws when it is absent.
    static const std::vector<RouteRule> rules = {
        {"getAuth/index", "GET", "talvorn-auth", true, {"key", "install", "instantiate", "installed_games", "age"}},
        {"campaign/viewMoreapps", "GET", "talvorn-moreapps", true, {"key", "installed_games", "age"}},
        {"campaign/view", "GET", "talvorn-banners", true, {"key", "installed_games", "age"}},
        {"sendData/moreappsClick", "GET", "talvorn-moreapps-click", false, {"id_campaign", "game_id", "master_id"}},
        {"sendData/moreappsImpression", "GET", "talvorn-moreapps-impression", false, {"id_campaigns", "master_id"}},
        {"sendData/interstitialClick", "GET", "talvorn-interstitial-click", true,
         {"id_campaign", "master_id", "interstitial_creative_id", "game_id", "key"}},
        {"sendData/interstitialImpression", "GET", "talvorn-interstitial-impression", true,
         {"id_campaign", "master_id", "interstitial_creative_id", "game_id", "key", "age", "installed_games"}},
        {"sendData/impression", "GET", "talvorn-banner-impression", false, {"master_id"}},
        {"sendData/click", "POST", "talvorn-banner-click", false, {"id_game", "creative_id", "master_id"}},
        {"sendData/packageRemove", "GET", "talvorn-package-removed", false, {"package_id"}},
    };
    return rules;
}

// The whole text must be used up, so "12a" fails because parsing stops at the "a". An empty text,
// a lone "-", a "+5" and a number too large for long long fail as well.
bool isInteger(const std::string& s) {
    long long v = 0;
    const char* begin = s.data() + (!s.empty() && s[0] == '-');
    auto r = std::from_chars(begin, s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "C_G,C_G,...": campaign-game pairs of whole numbers (an empty list is allowed).
bool isPairList(const std::string& s) {
    if (s.empty()) return true;
    size_t start = 0;
    // The "<=" makes a trailing comma count as one more, empty piece: in "1_2," the second round
    // starts at 4, the size, finds no "_" and refuses the list.
    while (start <= s.size()) {
        size_t end = std::min(s.find(',', start), s.size());
        std::string pair = s.substr(start, end - start);
        auto cut = pair.find('_');
        // The cut is at the first "_", so "1_2_3" leaves "2_3" as the second number and is
        // refused.
        if (cut == std::string::npos || !isInteger(pair.substr(0, cut)) || !isInteger(pair.substr(cut + 1))) return false;
        start = end + 1;
    }
    return true;
}

// The word "null" means nothing installed, and empty pieces are dropped, so "a,,b" gives two keys.
// Since no empty key gets in, a catalogue game without a key is never filtered out.
std::set<std::string> installedKeys(const std::string& list) {
    std::set<std::string> keys;
    if (list == "null") return keys;
    size_t start = 0;
    while (start < list.size() && keys.size() < kMaxListed) {
        size_t end = std::min(list.find(',', start), list.size());
        if (end > start) keys.insert(list.substr(start, end - start));
        start = end + 1;
    }
    return keys;
}

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// A missing field, a field of another type, or a j that is no object gives an empty text, so gaps
// in the data files do not throw.
std::string text(const json& j, const char* field) {
    auto it = j.find(field);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Falls back to 0 in the same way; a number written with a fraction, such as 2.0, is no integer
// and gives 0 too.
long long number(const json& j, const char* field) {
    auto it = j.find(field);
    return it != j.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

// The result refers into j or to the shared empty array, so j must outlive it.
const json& list(const json& j, const char* field) {
    static const json empty = json::array();
    auto it = j.find(field);
    return it != j.end() && it->is_array() ? *it : empty;
}

// A picture name of the data folder as a full address at the stand-in; an address stays.
std::string pictureAddress(const std::string& base, const std::string& name) {
    return name.find("://") != std::string::npos ? name : base + "images/uploads/" + name;
}

}  // namespace

struct TalvornService::Data {
    json catalogue, campaigns, config;
    // The pointers lead into the catalogue member, which must not be moved or changed once this
    // map is filled.
    std::map<long long, const json*> games;  // the catalogue's by id_game
    bool ios = false;                        // store pages of the App Store

    // Null stands for an id that is no integer or is not in the catalogue; callers skip such
    // entries.
    const json* game(const json& id) const {
        if (!id.is_number_integer()) return nullptr;
        auto it = games.find(id.get<long long>());
        return it == games.end() ? nullptr : it->second;
    }
    std::string marketUrl(const json& game) const {
        return ios ? "https://apps.apple.com/app/id" + text(game, "ios_store_id")
                   : "market://details?id=" + text(game, "android_package");
    }
};

// The error text is set only on failure. Parsing with exceptions off turns bad JSON into a
// discarded value, which the check below catches.
std::optional<json> TalvornService::readJson(const std::string& name, std::string& error) const {
    auto content = standIn_.readDataFile("talvorn/" + name);
    if (!content) {
        error = "talvorn/" + name + " cannot be read";
        return std::nullopt;
    }
    json j = json::parse(*content, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "talvorn/" + name + " is not a JSON object";
        return std::nullopt;
    }
    return j;
}

bool TalvornService::knownKey(const Data& data, const std::string& key) const {
    // The sources replace one another and are not merged: with any command line key given, the
    // configured list and the build's key are not consulted.
    if (!commandLineKeys_.empty())
        return std::find(commandLineKeys_.begin(), commandLineKeys_.end(), key) != commandLineKeys_.end();
    const json& configured = list(data.config, "game_keys");
    if (!configured.empty()) {
        for (const auto& k : configured)
            if (k.is_string() && k.get<std::string>() == key) return true;
        // A configured list that is not empty settles the matter, so the build's key is not tried
        // after it.
        return false;
    }
    return !key.empty() && key == TARDIMO_GAME_KEY;
}

void TalvornService::answer(const httplib::Request& req, httplib::Response& res, RouteNote& note) {
    Fields f;
    // emplace keeps the first value of a repeated name. As the form is added later in the same
    // way, a query pair also wins over a form pair of that name.
    for (auto& [k, v] : queryPairs(req.target)) f.emplace(k, v);
    std::string route = f.count("r") ? f["r"] : std::string();
    // Brings the spelling with a trailing "&" to the plain name, so that the table lookup and the
    // later comparisons need to know one form; without it the request would end in 404.
    if (route == "sendData/click&") route = "sendData/click";
    auto rule = std::find_if(routeRules().begin(), routeRules().end(),
                             [&](const RouteRule& s) { return route == s.route; });
    if (rule == routeRules().end()) {
        note.event = "talvorn-unknown-route";
        return sendJson(res, 404, {{"success", false}, {"error", "unknown route \"" + route.substr(0, 80) + "\""}});
    }
    // Set before the remaining checks, so that a request refused with 400 or 405 is still logged
    // under its route's event.
    note.event = rule->event;
    std::string method = req.method == "HEAD" ? "GET" : req.method;
    if (method != rule->method)
        return sendJson(res, 405, {{"success", false}, {"error", route + " takes " + rule->method}});
    if (method == "POST") {
        httplib::Params form;
        // Reads the body as form pairs without looking at its content type. The function is from
        // the library's internal namespace, so look here when updating the library.
        httplib::detail::parse_query_text(req.body, form);
        for (auto& [k, v] : form) f.emplace(k, v);
    }
    for (const char* field : rule->required)
        if (!f.count(field)) return sendJson(res, 400, {{"success", false}, {"error", std::string("missing ") + field}});
    // These are checked wherever they appear, even on routes that do not require them. An empty
    // value, which the presence check lets through, is refused here.
    for (const char* field : {"id_campaign", "game_id", "master_id", "id_game", "creative_id", "interstitial_creative_id"})
        if (f.count(field) && !isInteger(f[field]))
            return sendJson(res, 400, {{"success", false}, {"error", std::string(field) + " is not a whole number"}});
    if (f.count("id_campaigns") && !isPairList(f["id_campaigns"]))
        return sendJson(res, 400, {{"success", false}, {"error", "id_campaigns is not a list of campaign_game pairs"}});
    // The rule table cannot express a choice between fields, so this route's either-or is checked
    // here; id_campaign without game_id is not enough.
    if (route == "sendData/impression" && !f.count("id_campaigns") && !(f.count("id_campaign") && f.count("game_id")))
        return sendJson(res, 400, {{"success", false}, {"error", "missing id_campaigns, or id_campaign and game_id"}});

    Data data;
    std::string error;
    auto catalogue = readJson("catalogue.json", error);
    // A file is read only if the one before it succeeded, so error keeps the first failure and
    // testing config alone covers all three.
    auto campaigns = catalogue ? readJson("campaigns.json", error) : std::nullopt;
    auto config = campaigns ? readJson("config.json", error) : std::nullopt;
    if (!config) {
        std::cerr << "tardimo-services: " << error << std::endl;
        return sendJson(res, 500, {{"success", false}, {"error", error}});
    }
    // The moves must come before the map is filled, because the map points into data.catalogue.
    data.catalogue = std::move(*catalogue);
    data.campaigns = std::move(*campaigns);
    data.config = std::move(*config);
    // Entries without an integer id are skipped, and of two games with the same id the first
    // stays.
    for (const auto& g : list(data.catalogue, "games"))
        if (g.is_object() && g.contains("id_game") && g["id_game"].is_number_integer())
            data.games.emplace(g["id_game"].get<long long>(), &g);
    std::string ua = req.get_header_value("User-Agent");
    // An "os" pair decides alone, and only the exact "IOS" means the App Store: os=ANDROID from an
    // iPhone still gets Android pages. Without it the User-Agent decides, and last the configured
    // store.
    data.ios = f.count("os") ? f["os"] == "IOS"
               : ua.find("iPhone") != std::string::npos || ua.find("iPad") != std::string::npos
                   ? true
                   : text(data.config, "store") == "ios";

    // This waits until the files are read because the known keys may come from the configuration.
    // The refusal goes out with status 200, and its master id 0 cannot be mistaken for an issued
    // one, as those start at 1001.
    if (rule->keyed && !knownKey(data, f["key"])) {
        note.event = "talvorn-refused";
        return sendJson(res, 200, {{"success", false}, {"master_id", 0}, {"error", "unknown game key"}});
    }
    const std::string base = baseAddress(req);
    if (route == "getAuth/index") return sendJson(res, 200, authorisation(data, f, base));
    if (route == "campaign/viewMoreapps") return sendJson(res, 200, moreGames(data, f, base));
    if (route == "campaign/view") return sendJson(res, 200, bannerSet(data, f));
    if (route == "sendData/packageRemove") {
        const std::string& package = f["package_id"];
        // The cast to unsigned char in the lambda's parameter matters: isalnum is undefined for
        // negative char values.
        bool plainName = !package.empty() && package.size() <= 255 &&
                         std::all_of(package.begin(), package.end(),
                                     [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_'; });
        if (!plainName) return sendJson(res, 400, {{"success", false}, {"error", "package_id is not a package name"}});
        return sendJson(res, 200, packageRemoved(data, package));
    }
    if (route == "sendData/interstitialImpression") {
        size_t turn;
        {
            std::lock_guard lock(mutex_);
            // Counts up before use, so the first impression gets turn 1. The authorisation before
            // it used turn 0, and the game thus receives the next advert in front.
            turn = ++interstitialTurn_;
        }
        return sendJson(res, 200, {{"result", "ok"}, {"interstitials", interstitials(data, f, base, turn)}});
    }
    // The remaining click and impression routes are acknowledged here once their pairs are
    // checked; they change no state of the service.
    sendJson(res, 200, {{"result", "ok"}});
}

json TalvornService::authorisation(const Data& data, const Fields& f, const std::string& base) {
    long long masterId;
    size_t turn;
    {
        // The lock must end with this block: bannerSet below takes the same mutex, which is not
        // recursive, and would block for good.
        std::lock_guard lock(mutex_);
        auto udid = f.find("udid");
        if (udid != f.end() && !udid->second.empty() &&
            (masterIds_.count(udid->second) || masterIds_.size() < kMaxDevices)) {
            // An id already known keeps its number, and the counter moves only for a new one: the
            // first device gets 1001, asks again and gets 1001, and the second gets 1002.
            auto [it, added] = masterIds_.emplace(udid->second, nextMasterId_);
            if (added) ++nextMasterId_;
            masterId = it->second;
        } else {
            // Reached without a device id or with a full table; the number is new at each request.
            masterId = nextMasterId_++;
        }
        // Read but not advanced, so authorisations with no impression in between lead with the
        // same turn.
        turn = interstitialTurn_;
    }
    json answer = {{"success", true}, {"master_id", masterId}};
    // This advances the banner turn, so authorisations and campaign/view requests move through one
    // common rotation.
    answer["banners"] = bannerSet(data, f);
    answer["moreapps"] = moreGames(data, f, base);
    answer["interstitials"] = interstitials(data, f, base, turn);
    answer["banner_version"] = number(data.config, "banner_version");
    answer["banner_align"] = number(data.config, "banner_align");
    answer["image_h"] = text(data.config, "image_h");
    answer["image_v"] = text(data.config, "image_v");
    return answer;
}

json TalvornService::moreGames(const Data& data, const Fields& f, const std::string& base) const {
    auto installed = installedKeys(f.at("installed_games"));
    // The conditional yields a copy, which the reference keeps alive to the end of the method.
    // contains must come first, since [] on a const object needs the key to exist.
    const json& campaign = data.campaigns.contains("moreapps") ? data.campaigns["moreapps"] : json::object();
    json games = json::array();
    for (const auto& id : list(campaign, "games")) {
        const json* g = data.game(id);
        if (!g || installed.count(text(*g, "key")) || games.size() >= kMaxListed) continue;
        games.push_back({{"campaign_id", number(campaign, "campaign_id")},
                         {"id_game", number(*g, "id_game")},
                         {"title", text(*g, "title")},
                         {"icon_url", pictureAddress(base, text(*g, "icon"))},
                         {"icon_last_update", text(*g, "icon_last_update")},
                         {"market_url", data.marketUrl(*g)},
                         {"priority", number(*g, "priority")},
                         {"featured", number(*g, "featured")}});
    }
    return {{"total", games.size()}, {"games", games}};
}

json TalvornService::bannerSet(const Data& data, const Fields& f) {
    auto installed = installedKeys(f.at("installed_games"));
    const json& campaign = data.campaigns.contains("banners") ? data.campaigns["banners"] : json::object();
    std::vector<const json*> shown;
    for (const auto& id : list(campaign, "games")) {
        const json* g = data.game(id);
        if (g && !installed.count(text(*g, "key")) && shown.size() < kMaxListed) shown.push_back(g);
    }
    // The clamp comes before the cast, as a negative number would turn into a huge size. A missing
    // per_set reads as 0 and becomes 1.
    size_t perSet = static_cast<size_t>(std::clamp<long long>(number(campaign, "per_set"), 1, 12));
    // Keeps a short list from repeating a game within one set.
    size_t count = std::min(perSet, shown.size());
    size_t start = 0;
    {
        // Each set starts where the last one ended, so that the banner goes round the list.
        std::lock_guard lock(mutex_);
        // The remainder is needed because the list's length differs with the games installed. With
        // five games and sets of three, the first set is 0, 1, 2 and stores 3; the next is 3, 4, 0
        // and stores 6, which then starts at 1.
        if (!shown.empty()) start = bannerTurn_ % shown.size();
        bannerTurn_ = start + count;
    }
    json games = json::array();
    for (size_t i = 0; i < count; ++i) {
        const json& g = *shown[(start + i) % shown.size()];
        // The icon goes out as the bare name here, while moreGames sends a full address.
        games.push_back({{"game_id", number(g, "id_game")},
                         {"campaign_id", number(campaign, "campaign_id")},
                         {"icon", text(g, "icon")},
                         {"market_url", data.marketUrl(g)},
                         {"name", text(g, "title")}});
    }
    return {{"total", games.size()}, {"games", games}};
}

// The turn is passed in by the caller, who read it under the lock, so this method touches no
// shared state.
json TalvornService::interstitials(const Data& data, const Fields& f, const std::string& base, size_t turn) const {
    auto installed = installedKeys(f.at("installed_games"));
    // The turn is taken modulo the adverts left after filtering: with three left, turn 4 puts the
    // one at index 1 first and the order becomes 1, 2, 0.
    std::vector<json> adverts;
    for (const auto& c : list(data.campaigns, "interstitials")) {
        if (!c.is_object()) continue;
        // A missing game_id becomes a JSON null, for which game() finds nothing, and the campaign
        // is skipped.
        const json* g = data.game(c.value("game_id", json()));
        if (!g || installed.count(text(*g, "key"))) continue;
        json creatives = json::array();
        for (const auto& cr : list(c, "creatives"))
            if (cr.is_object())
                creatives.push_back({{"ratio", number(cr, "ratio")}, {"creative_url", pictureAddress(base, text(cr, "picture"))}});
        adverts.push_back({{"campaign_id", number(c, "campaign_id")},
                           {"game_id", number(*g, "id_game")},
                           {"interstitial_creative_id", number(c, "interstitial_creative_id")},
                           {"market_url", data.marketUrl(*g)},
                           {"creative_set", creatives}});
    }
    // The advert of this turn comes first: it is the one the game shows.
    if (!adverts.empty()) std::rotate(adverts.begin(), adverts.begin() + turn % adverts.size(), adverts.end());
    // This is a copy, so the picture names can be rewritten in place while the loaded data stays
    // as it was.
    json frame = data.campaigns.contains("frame_template") && data.campaigns["frame_template"].is_object()
                     ? data.campaigns["frame_template"]
                     : json::object();
    // The contains test also keeps [] from adding a null field to the frame.
    for (const char* field : {"pic_frame", "pic_btn_close"})
        if (frame.contains(field) && frame[field].is_array())
            for (auto& name : frame[field])
                if (name.is_string()) name = pictureAddress(base, name.get<std::string>());
    if (frame.contains("additional_elements") && frame["additional_elements"].is_array())
        for (auto& e : frame["additional_elements"])
            if (e.is_object() && e.contains("bmd") && e["bmd"].is_string())
                e["bmd"] = pictureAddress(base, e["bmd"].get<std::string>());
    return {{"games", adverts}, {"frame_template", frame}};
}

json TalvornService::packageRemoved(const Data& data, const std::string& package) const {
    json keys = json::array();
    // Several games may share a package, and their keys come in the order of their ids; no match
    // gives an empty list. A game without a package cannot match, since answer() has refused an
    // empty name.
    for (const auto& [id, g] : data.games)
        if (text(*g, "android_package") == package) keys.push_back(text(*g, "key"));
    return {{"keys", keys}};
}

}  // namespace services
