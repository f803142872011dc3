// The facade's requests to the cross-promotion service, the answers it applies and its reports.
//
// Every request is Path::url() + the route, then "&name=value" pairs in the fixed order of
// the route (RouteAddress percent-encodes values that would change the query; the device id
// and the game key show masked in the log). Answers are applied step by step; a step whose
// field is missing or of the wrong kind ends the handling of that answer, keeping what the
// steps before it applied.
#include <algorithm>

#include "consent/AdvertConsent.h"
#include "consent/BootUpGetters.h"
#include "extensions/Extensions.h"
#include "runtime/Log.h"
#include "talvorn/Data.h"
#include "talvorn/Path.h"
#include "talvorn/TalVorn.h"
#include "talvorn/TalVornState.h"
#include "talvorn/extension/Talvorn.h"
#include "talvorn/utils/AnswerJson.h"

namespace talvorn {

namespace {
// Only its address matters: it is the owner half of the listener keys below, while the string
// beside it tells the listeners of one request apart.
int routesOwner;
constexpr std::size_t kLoggedAnswer = 1000;  // bytes of an answer shown in a log line

using json = nlohmann::json;

// An answer fit for a log line: cut, control bytes as "?".
std::string shown(const std::string& text) {
    std::string out = text.substr(0, kLoggedAnswer);
    // The cast keeps bytes from 0x80 up, such as the parts of UTF-8 letters, out of the control
    // range; as a signed char they would be negative and turn into "?".
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    // The mark comes on top of the limit, so an answer of 1500 bytes gives 1000 bytes and three
    // dots.
    if (text.size() > kLoggedAnswer) out += "...";
    return out;
}

// No id gives the word "null", so the log tells a missing id from a present one without showing
// the id.
std::string masked(const std::optional<std::string>& id) { return id ? rt::maskId(*id) : "null"; }

// Writes a log line and returns; it does not throw, so a handler that calls it must end itself
// with its own return.
void raise(const std::string& message) { rt::log("Error: " + message); }

// Runs an answer handler; nothing it throws gets past here.
template <class F>
void guarded(const char* what, F&& f) {
    // What the handler applied before it threw stays applied, since nothing is rolled back here;
    // the catch only turns the failure into a debug line.
    try {
        f();
    } catch (const std::exception& e) {
        TalVorn::debugLog(std::string("[TalVorn] ") + what + ": " + e.what());
    } catch (...) {
        TalVorn::debugLog(std::string("[TalVorn] ") + what + ": failed");
    }
}

// The request of a slot, made with its listeners on first use.
rt::HttpRequest& slot(std::shared_ptr<rt::HttpRequest>& request, const char* name, void (*onText)(const std::string&)) {
    // The listeners are added once per slot, so the name and handler of the first call stay in
    // force for as long as the request object lives. The error listener keeps the bare name
    // pointer, so callers must pass a literal or other text that outlives the request.
    if (!request) {
        request = std::make_shared<rt::HttpRequest>();
        request->maxBytes = AnswerJson::MAX_BYTES;  // a larger answer is a failure, never read
        request->addEventListener(rt::Event::COMPLETE, {&routesOwner, std::string(name)}, [onText](rt::Event& e) {
            // The handler works on its own copy of the text and not on the event's.
            std::string text = static_cast<rt::HttpEvent&>(e).text();
            guarded("answer", [&] { onText(text); });
        });
        request->addEventListener(rt::ErrorEvent::IO_ERROR, {&routesOwner, std::string(name) + ".error"},
                                  [name](rt::Event& e) {
                                      TalVorn::debugLog(std::string("[TalVorn] ") + name + " failed: " +
                                                        static_cast<rt::ErrorEvent&>(e).text);
                                  });
    }
    return *request;
}

// A null entry, an entry without a text "market_url" and an address that Path::storePageAllowed
// rejects all end the same way, with a log line and no page opened. The address comes from a
// server answer, so this check must stay ahead of the opener.
void openStorePage(const json* entry) {
    auto url = entry ? AnswerJson::text(*entry, "market_url") : std::nullopt;
    if (!url || !Path::storePageAllowed(*url)) {
        TalVorn::debugLog("[TalVorn] store page refused: " + shown(url.value_or("")));
        return;
    }
    extensions::urlOpener()->open(*url);
}

// A new report request, kept alive until it has ended; the ones that ended are let go here
// (never inside their own dispatch).
rt::HttpRequest& newReport() {
    // Pruning goes by busy(), so a caller has to start the returned request before it asks for
    // another one; an idle request would be dropped by the next call. The reference survives
    // growth of the vector, because the vector holds shared pointers and not the requests
    // themselves.
    auto& reports = TalVornState::get().reports;
    reports.erase(std::remove_if(reports.begin(), reports.end(), [](const auto& r) { return !r->busy(); }), reports.end());
    reports.push_back(std::make_shared<rt::HttpRequest>());
    reports.back()->maxBytes = 64 * 1024;  // report answers are only logged
    return *reports.back();
}

// A field that yields no number is sent as "0", so the pair is present in the report either way.
std::string cutId(const json& entry, const char* name) {
    return std::to_string(AnswerJson::cutToInt(AnswerJson::field(entry, name)).value_or(0));
}

// The device id pair, when there is an id.
void addDeviceId(RouteAddress& a, const char* name) {
    // Without an id the whole pair is left out of the query, not sent with an empty value.
    if (auto id = TalVorn::getGUID()) a.add(name, *id, true);
}
}  // namespace

// The word "null" stands in the query when there is no store of installed games or the select
// right is missing, so the list leaves the device only with that right.
std::string TalVorn::installedGamesValue() {
    auto& s = TalVornState::get();
    if (!s.storageInstalledGames || !selectRight()) return "null";
    return s.storageInstalledGames->istalledGames();
}

// Sends one report that has no answer to apply. The listeners go on before get starts the request,
// and they capture by value or not at all, since they run after this call has returned.
void TalVorn::sendReport(const std::string& tag, const RouteAddress& address) {
    debugLog(tag + address.logText());
    auto& request = newReport();
    // The tag doubles as a switch: only the tag of impressionBannerV1 contains this word, and only
    // its answer is logged. Changing that tag's text would silently end the logging.
    bool bannerV1 = tag.find("impressionBannerV1") != std::string::npos;
    request.addEventListener(rt::Event::COMPLETE, {&routesOwner, "report"}, [bannerV1](rt::Event& e) {
        if (bannerV1) log("Impression: " + shown(static_cast<rt::HttpEvent&>(e).text()));
    });
    request.addEventListener(rt::ErrorEvent::IO_ERROR, {&routesOwner, "report.error"},
                             [](rt::Event& e) { log("report failed: " + static_cast<rt::ErrorEvent&>(e).text); });
    request.get(address.text());
}

// ------------------------------------------------------------------ authorisation

void TalVorn::getAuth() {
    // Settles the device id first, because addDeviceId below reads it when the query is built. The
    // stored id is touched only with the storage right; without it udid stays empty after the
    // reset and nothing is loaded or saved.
    auto& s = TalVornState::get();
    debugLog("\t\t[++++++++REQUST  TO  SERVER]:getAuth : " + std::to_string(s.getAuthLoaded));
    consent::BootUpGetters boot = consent::bootUp();
    std::optional<std::string> trackingId = boot.exists ? boot.trackingId : std::nullopt;
    bool install = false;
    s.udid.reset();
    bool storage = storageRight();
    if (storage) {
        // No stored entry means a first run: install is sent as true and the tracking id, or a
        // JSON null when there is none, is stored so that the next run finds an entry. An entry
        // that is not a string leaves udid empty.
        auto entry = Data::load(Data::UDID);
        if (!entry) {
            install = true;
            Data::save(Data::UDID, trackingId ? json(*trackingId) : json(nullptr));
            s.udid = trackingId;
            log("Registered Device");
        } else if (entry->is_string()) {
            s.udid = entry->get<std::string>();
        }
    }
    log("Advertiser Id : " + masked(boot.advertiserId));
    try {
        log("Device Id : " + rt::maskId(extension::Talvorn::service().uniqueId()));
    } catch (...) {
        // The plug-in's failure only skips the line.
    }
    log("UDID : " + masked(s.udid));
    log(std::string("IBA : ") + (boot.isIBA ? "true" : "false"));
    // The tracking id of this run wins over the stored one. With "A" stored and "B" given, udid is
    // "A" in the first log line and "B" after this; with "A" stored and none given, a null is
    // saved and udid becomes empty. The install flag stays false in both cases.
    if (trackingId != s.udid && storage) {
        Data::save(Data::UDID, trackingId ? json(*trackingId) : json(nullptr));
        s.udid = trackingId;
    }
    log("UDID AFTER : " + masked(s.udid));

    RouteAddress a("getAuth/index");
    a.add("key", s.paramsKey.value_or(""), true).add("install", install ? "true" : "false");
    addDeviceId(a, "udid");
    a.add("instantiate", "true").add("installed_games", installedGamesValue()).add("age", s.age);
    debugLog("[Request : getAuth()]:" + a.logText());
    slot(s.authRequest, "getAuth", &TalVorn::onAuthAnswer).get(a.text());
}

void TalVorn::onAuthAnswer(const std::string& text) {
    auto& s = TalVornState::get();
    // A value of 1 means an answer was already taken in the current window, so a second one is
    // dropped whole.
    if (s.getAuthLoaded == 1) return;
    // An answer within its window closes the guard until the window ends; one that comes after
    // the window has closed leaves it free, as no timer would free it again.
    s.getAuthLoaded = s.getAuthLoaded == -1 ? 1 : 0;
    guarded("getAuth", [&] {
        auto answer = AnswerJson::parseObject(text);
        if (!answer) {
            raise("TalVorn.getAuth: " + shown(text));
            return;
        }
        // Taken before the success check, so a refused answer sets it too, to 0 if the field is
        // missing. It must also come before the banner set is prepared, as Banner::prepare hands
        // the master id to each icon it makes.
        s.masterId = AnswerJson::integer(*answer, "master_id").value_or(0);
        if (!AnswerJson::truthy(AnswerJson::field(*answer, "success"))) {
            raise(AUTH_REFUSED);
            return;
        }
        // The banner is made on first need, here or in prepareBannerSet, whichever comes first,
        // and the same object is kept afterwards.
        if (!s.banner) s.banner = CrossPromotionViews::current().banner();
        s.banner->makeBackgrounds(AnswerJson::text(*answer, "image_h").value_or(""),
                                  AnswerJson::text(*answer, "image_v").value_or(""));
        const json* banners = AnswerJson::object(*answer, "banners");
        // Each return from here on leaves the later fields of the answer unread: without a banner
        // list, the more-games list, the interstitials, the version and the alignment all keep
        // their old values.
        if (!banners || !AnswerJson::list(*banners, "games")) return;
        prepareBannerSet(*banners);
        const json* moreapps = AnswerJson::object(*answer, "moreapps");
        if (!moreapps || !AnswerJson::list(*moreapps, "games")) return;  // not a served list
        s.moreGameListloaded = 1;
        if (s.panel) s.panel->takeList(*moreapps);
        const json* interstitials = AnswerJson::object(*answer, "interstitials");
        if (!interstitials) return;
        if (s.interstitial) s.interstitial->takeData(*interstitials, true);
        // The total decides here, not the length of the list. With a total of 0 or none the panel
        // is hidden and moreGamesAppList keeps its earlier text.
        if (AnswerJson::integer(*moreapps, "total").value_or(0) <= 0) {
            s.moreGamesEnable = false;
            if (s.panel) s.panel->hide();
        } else {
            s.moreGamesEnable = true;
            makeMoreGamesAppList(*moreapps);
        }
        const json* version = AnswerJson::field(*answer, "banner_version");
        if (AnswerJson::truthy(version)) {
            auto v = AnswerJson::integer(*answer, "banner_version");
            // Other numbers are ignored and the current version stays, so the banner code sees
            // only 1 or 2 from this path.
            if (v && (*v == 1 || *v == 2)) s.bannerVersion = *v;
        }
        const json* align = AnswerJson::field(*answer, "banner_align");
        if (AnswerJson::truthy(align)) {
            auto v = AnswerJson::integer(*answer, "banner_align");
            // Only the two edge alignments can arrive this way; a missing or other value keeps the
            // current alignment.
            if (v && (*v == -1 || *v == 1)) s.bannerAlign = *v;
        }
    });
}

// ------------------------------------------------------------------ lists

void TalVorn::getMoreApps() {
    // Asks for the more-games list alone. The answer goes to onMoreAppsAnswer, which updates the
    // same state as the "moreapps" part of the authorisation answer.
    auto& s = TalVornState::get();
    debugLog("\t\t[++++++++REQUST  TO  SERVER]:getMoreApps");
    RouteAddress a("campaign/viewMoreapps");
    a.add("key", s.paramsKey.value_or(""), true).add("installed_games", installedGamesValue()).add("age", s.age);
    debugLog("[getMoreApps]:" + a.logText());
    debugLog("[Request : getMoreApps()()]:" + a.logText());
    slot(s.moreAppsRequest, "getMoreApps", &TalVorn::onMoreAppsAnswer).get(a.text());
}

void TalVorn::onMoreAppsAnswer(const std::string& text) {
    auto& s = TalVornState::get();
    debugLog("\t\t[++++++++ANSWER FROM  SERVER]:getMoreApps:" + shown(text));
    guarded("getMoreApps", [&] {
        auto answer = AnswerJson::parseObject(text);
        if (!answer || !AnswerJson::list(*answer, "games")) {
            // Not a list: the guard stays open for the next ask.
            raise("TalVorn.getMoreApps: " + shown(text));
            return;
        }
        // Set only once a list has really come. The campaign text is rebuilt before the panel gets
        // the list, so an impression report sent from then on names the new games.
        s.moreGameListloaded = 1;
        makeMoreGamesAppList(*answer);
        if (s.panel) s.panel->takeList(*answer);
    });
}

// Applies a fresh banner set and nothing else. The set only waits in dataNextLoaded with its icons
// loading; what is on screen does not change here.
void TalVorn::onCampaignAnswer(const std::string& text) {
    guarded("getCampaign", [&] {
        auto answer = AnswerJson::parseObject(text);
        if (!answer || !AnswerJson::list(*answer, "games")) {
            raise("TalVorn.getCampaign: " + shown(text));
            return;
        }
        prepareBannerSet(*answer);
    });
}

void TalVorn::prepareBannerSet(const json& set) {
    auto& s = TalVornState::get();
    // The set is copied into the state first and the banner is given that copy, so the waiting
    // data and the waiting icons come from the same answer. An earlier waiting set is overwritten.
    s.dataNextLoaded = set;
    if (!s.banner) s.banner = CrossPromotionViews::current().banner();
    s.banner->prepare(*s.dataNextLoaded, s.bannerVersion);
}

void TalVorn::makeMoreGamesAppList(const json& list) {
    // Builds the value that moreAppSendImpressions sends as "id_campaigns". Games with campaign 5,
    // id 9 and campaign 6, id 2 give "5_9,6_2"; a missing list gives an empty text, which replaces
    // the old one.
    std::string out;
    const json* games = AnswerJson::list(list, "games");
    std::size_t n = 0;
    if (games)
        for (const json& g : *games) {
            // The count goes up before the test, so exactly MAX_LIST games are written and the
            // rest are dropped.
            if (++n > AnswerJson::MAX_LIST) break;
            if (n > 1) out += ',';
            out += AnswerJson::asGiven(AnswerJson::field(g, "campaign_id")) + "_" + AnswerJson::asGiven(AnswerJson::field(g, "id_game"));
        }
    TalVornState::get().moreGamesAppList = out;
}

// ------------------------------------------------------------------ reports

void TalVorn::moreAppSendClick(const json& record) {
    // Tells the listeners, opens the store page, then reports; a refused store page does not stop
    // the report. Records of this list keep the game under "id_game", while banner and
    // interstitial entries use "game_id".
    auto& s = TalVornState::get();
    DISPACHER().dispatchEvent(rt::Event(MOREAPPS_CLICKED));
    openStorePage(&record);
    RouteAddress a("sendData/moreappsClick");
    a.add("id_campaign", cutId(record, "campaign_id")).add("game_id", cutId(record, "id_game")).add("master_id", s.masterId);
    addDeviceId(a, "device_id");
    sendReport("[Request : moreAppSendClick()()]:", a);
}

void TalVorn::interstitialClick(const json* entry) {
    auto& s = TalVornState::get();
    DISPACHER().dispatchEvent(rt::Event(INTERSTITIAL_CLICKED));
    // The click event has already gone out at this point, so listeners hear of a click even when
    // there is no entry to open or report.
    if (!entry || !entry->is_object()) return;
    openStorePage(entry);
    RouteAddress a("sendData/interstitialClick");
    a.add("id_campaign", AnswerJson::asGiven(AnswerJson::field(*entry, "campaign_id")))
        .add("master_id", s.masterId)
        .add("interstitial_creative_id", AnswerJson::asGiven(AnswerJson::field(*entry, "interstitial_creative_id")))
        .add("game_id", AnswerJson::asGiven(AnswerJson::field(*entry, "game_id")))
        .add("key", s.paramsKey.value_or(""), true);
    addDeviceId(a, "device_id");
    sendReport("[Request : interstitialClick()()]:", a);
}

void TalVorn::interstitialSendImpressions() {
    auto& s = TalVornState::get();
    const json* data = s.interstitial ? s.interstitial->data() : nullptr;
    // Without interstitial data neither the event nor the request goes out. With data but no
    // usable first game, the event still does.
    if (!data) return;
    DISPACHER().dispatchEvent(rt::Event(INTERSTITIAL_DISPLAYED));
    const json* games = AnswerJson::list(*data, "games");
    if (!games || games->empty() || !(*games)[0].is_object()) return;
    // Only the first game of the list is reported.
    const json& entry = (*games)[0];
    RouteAddress a("sendData/interstitialImpression");
    a.add("id_campaign", AnswerJson::asGiven(AnswerJson::field(entry, "campaign_id")))
        .add("master_id", s.masterId)
        .add("interstitial_creative_id", AnswerJson::asGiven(AnswerJson::field(entry, "interstitial_creative_id")))
        .add("game_id", AnswerJson::asGiven(AnswerJson::field(entry, "game_id")))
        .add("key", s.paramsKey.value_or(""), true);
    addDeviceId(a, "device_id");
    a.add("age", s.age).add("installed_games", installedGamesValue());
    debugLog("[Request : interstitialSendImpressions()()]:" + a.logText());
    // This goes through a slot and not through sendReport, because its answer carries the
    // interstitial data that onInterstitialImpressionAnswer applies.
    slot(s.impressionRequest, "interstitialImpression", &TalVorn::onInterstitialImpressionAnswer).get(a.text());
}

void TalVorn::onInterstitialImpressionAnswer(const std::string& text) {
    auto& s = TalVornState::get();
    guarded("interstitialImpression", [&] {
        auto answer = AnswerJson::parseObject(text);
        // A missing "result" compares unequal to "ok" as well, so it ends here like any other
        // value and the current interstitial data stays.
        if (!answer || AnswerJson::text(*answer, "result") != std::optional<std::string>("ok")) return;
        const json* interstitials = AnswerJson::object(*answer, "interstitials");
        if (interstitials && s.interstitial) s.interstitial->takeData(*interstitials, false);
    });
}

void TalVorn::moreAppSendImpressions() {
    auto& s = TalVornState::get();
    // Reports the whole list at once, from the text that makeMoreGamesAppList last built; it must
    // have run before, or the campaign value is empty.
    RouteAddress a("sendData/moreappsImpression");
    a.add("id_campaigns", s.moreGamesAppList).add("master_id", s.masterId);
    addDeviceId(a, "device_id");
    sendReport("[Request : moreAppSendImpressions()()]:", a);
}

void TalVorn::impressionBannerV1(const json& set) {
    auto& s = TalVornState::get();
    const json* games = AnswerJson::list(set, "games");
    int total = AnswerJson::integer(set, "total").value_or(0);
    std::string pairs;
    if (games)
        for (int i = 0; i < total && i < int(games->size()) && i < int(AnswerJson::MAX_LIST); ++i) {
            if (i) pairs += ',';
            pairs += cutId((*games)[i], "campaign_id") + "_" + cutId((*games)[i], "game_id");
        }
    // The report is sent even when no pair was collected, for example when "total" is missing and
    // counts as 0. With a total of 5 and 3 games, three pairs are sent.
    RouteAddress a("sendData/impression");
    a.add("id_campaigns", pairs).add("master_id", s.masterId);
    addDeviceId(a, "device_id");
    sendReport("[Request : impressionBannerV1()()]:", a);
}

void TalVorn::impressionBannerV2(const json& entry) {
    auto& s = TalVornState::get();
    std::string campaign = cutId(entry, "campaign_id"), game = cutId(entry, "game_id");
    // Banner::showEntry calls this each time it shows an entry, also when an icon arrives late, so
    // the set lets a campaign and game pair through only the first time. The pair is noted before
    // sending, so a failed report is not repeated.
    if (!s.bannerAlreadySendedImpressions.insert(campaign + "_" + game).second) return;
    RouteAddress a("sendData/impression");
    a.add("id_campaign", campaign).add("master_id", s.masterId);
    addDeviceId(a, "device_id");
    a.add("game_id", game);
    sendReport("[Request : impressionBannerV2()()]:", a);
}

// The master id is a parameter because a later authorisation answer may have changed the one in
// the state; the report has to name the one that was current when the icon was made.
void TalVorn::bannerClick(const json& entry, int masterIdAtPrepare) {
    DISPACHER().dispatchEvent(rt::Event(BANNER_CLICKED));
    rt::FormFields fields{{"id_game", cutId(entry, "game_id")}};
    if (auto id = getGUID()) fields.emplace_back("device_id", *id);
    // The campaign id travels under the name "creative_id" in this form.
    fields.emplace_back("creative_id", cutId(entry, "campaign_id"));
    fields.emplace_back("master_id", std::to_string(masterIdAtPrepare));
    // Only the address is logged; the form fields hold the device id in full and are left out of
    // the line.
    debugLog("[Request : bannerClick()()]:" + Path::url() + "sendData/click&");
    auto& request = newReport();
    request.addEventListener(rt::ErrorEvent::IO_ERROR, {&routesOwner, "click.error"},
                             [](rt::Event& e) { log("report failed: " + static_cast<rt::ErrorEvent&>(e).text); });
    request.post(Path::url() + "sendData/click&", fields);
    openStorePage(&entry);
}

void TalVorn::packageRemovedHandler(const std::string& packageName) {
    // Reports the removed package; the answer names the keys to strike from the stored list of
    // installed games.
    auto& s = TalVornState::get();
    RouteAddress a("sendData/packageRemove");
    a.add("package_id", packageName);
    slot(s.packageRequest, "packageRemove", &TalVorn::onPackageRemovedAnswer).get(a.text());
}

void TalVorn::onPackageRemovedAnswer(const std::string& text) {
    auto& s = TalVornState::get();
    guarded("packageRemove", [&] {
        auto answer = AnswerJson::parseObject(text);
        const json* keys = answer ? AnswerJson::list(*answer, "keys") : nullptr;
        if (!keys || !s.storageInstalledGames) return;
        std::size_t n = std::min(keys->size(), AnswerJson::MAX_LIST);
        // Testing before the decrement lets the unsigned index run down to 0 without wrapping
        // inside the loop: 3 keys are visited as 2, 1, 0, and an empty list not at all. Keys that
        // are not strings are skipped.
        for (std::size_t i = n; i-- > 0;)
            if ((*keys)[i].is_string()) s.storageInstalledGames->installedGamesRemoveThis((*keys)[i].get<std::string>());
    });
}

}  // namespace talvorn
