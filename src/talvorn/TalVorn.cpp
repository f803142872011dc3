/*
 * Runs the cross-promotion client from one shared state object that all the static methods read
 * and change. init only stores the start values; initWithData builds the views, timers and app
 * listeners and asks for authorisation. Two integer guards, freed by timer ticks, limit how often
 * authorisation and the more-games list are requested. The banner works one set ahead: show draws
 * the set prepared earlier and then requests the next one.
 */
#include "talvorn/TalVorn.h"

#include "consent/AdvertConsent.h"
#include "consent/BootUpGetters.h"
#include "runtime/BuildSettings.h"
#include "runtime/Log.h"
#include "runtime/net/Query.h"
#include "talvorn/Path.h"
#include "talvorn/TalVornState.h"
#include "talvorn/utils/AnswerJson.h"
#include "talvorn/extension/Talvorn.h"

namespace talvorn {

namespace {
// Only its address matters: listeners are registered under this owner and a name, and reset
// removes them by the same pair.
int stateOwner;  // the identity of the facade's listeners

// Created on first use and never replaced, so references from DISPACHER stay good across a reset,
// which only removes the listeners.
std::shared_ptr<rt::EventDispatcher>& dispatcherSlot() {
    static auto d = std::make_shared<rt::EventDispatcher>();
    return d;
}
}  // namespace

TalVornState& TalVornState::get() {
    static TalVornState s;
    return s;
}

// The pending delay, timers and app listeners are stopped before the state is replaced, because
// their callbacks would otherwise act on the fresh state. The listener names must match those
// given in initWithData.
void TalVornState::reset() {
    auto& s = get();
    if (s.showDelay) rt::clearTimeout(s.showDelay);
    // Both timers are null until initWithData has run.
    for (auto* t : {s.getAuthLoadTimer.get(), s.moreGameListloadTimer.get()})
        if (t) t->stop();
    auto& app = rt::NativeApplication::instance();
    for (const char* type : {rt::Event::NETWORK_CHANGE, rt::Event::ACTIVATE, rt::Event::DEACTIVATE, rt::KeyboardEvent::KEY_DOWN})
        app.removeEventListener(type, {&stateOwner, std::string("talvorn.") + type});
    s = TalVornState{};
    dispatcherSlot()->removeAllListeners();
}

// exists() is tested before instance() in all three rights, so each one is simply false while no
// consent object exists.
bool storageRight() { return consent::AdvertConsent::exists() && consent::AdvertConsent::instance().storageSupported(); }
bool selectRight() {
    return consent::AdvertConsent::exists() && consent::AdvertConsent::instance().selectPersonalisedAdsSupported();
}
bool measureRight() {
    return consent::AdvertConsent::exists() && consent::AdvertConsent::instance().measureAdPerformanceSupported();
}

rt::EventDispatcher& TalVorn::DISPACHER() { return *dispatcherSlot(); }

std::string TalVorn::talvornURL() { return rt::buildSettings().talvornUrl; }

void TalVorn::debugLog(const std::string& str) {
    // The game key (the publisher's secret) and the device id show masked wherever they stand
    // in a line, also inside addresses and error texts.
    std::string line = "[TALVORN] " + str;
    auto& s = TalVornState::get();
    std::vector<std::string> secrets;
    secrets.push_back(s.paramsKey ? *s.paramsKey : s.initData ? s.initData->key : std::string());
    if (consent::AdvertConsent::exists())
        if (const auto& id = consent::AdvertConsent::instance().getTrackingId()) {
            secrets.push_back(*id);
            // Addresses carry the id percent-encoded, so that form has to be searched for too.
            secrets.push_back(rt::encodeQueryValue(*id));
        }
    for (const std::string& secret : secrets) {
        // Also keeps out the empty text used when no key is known, which find would match at every
        // position.
        if (secret.size() < 4) continue;
        std::string shown = rt::maskId(secret);
        // The search resumes behind the inserted mask, so the loop ends even if the mask itself
        // contains the secret.
        for (std::size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at + shown.size()))
            line.replace(at, secret.size(), shown);
    }
    rt::log(line);
    s.testEventText = str;
}

void TalVorn::log(const std::string& txt) { debugLog("[TalVorn] " + txt); }

void TalVorn::init(std::shared_ptr<rt::DisplayObject> stg, const std::string& key, int bannerVersionA, int bannerAlignA) {
    auto& s = TalVornState::get();
    s.stage = std::move(stg);
    s.initData = TalVornState::InitData{key, bannerVersionA, bannerAlignA};
}

// Starts the client with what init stored. It does nothing before init, or once the client is
// started.
void TalVorn::initByEvent() {
    auto& s = TalVornState::get();
    if (s.inited || !s.initData) return;
    TalVornState::InitData d = *s.initData;
    initWithData(d.key, d.bannerVersion, d.bannerAlign);
}

// A repeated call still replaces the age, banner settings and key, then stops at the inited check,
// so views, timers and listeners are set up only once.
void TalVorn::initWithData(const std::string& key, int bannerVersionA, int bannerAlignA) {
    auto& s = TalVornState::get();
    s.age = consent::bootUp().contentRating;
    s.bannerVersion = bannerVersionA;
    s.bannerAlign = bannerAlignA;
    s.paramsKey = key;
    if (s.inited) {
        log("already initiated");
        return;
    }
    log("\t\t+++INIT [v3.7]");
    s.inited = true;

    auto& views = CrossPromotionViews::current();
    s.interstitial = views.interstitial(key, [](const nlohmann::json* entry) { interstitialClick(entry); });
    s.panel = views.panel(key, [](const nlohmann::json& record) { moreAppSendClick(record); });
    // Games read from the cache enable the panel here, before any answer has arrived.
    s.moreGamesEnable = s.panel && s.panel->hasGames();
    // show may have created the banner before the start, and that one is kept.
    if (!s.banner) s.banner = views.banner();

    // The timer has to exist before getAuthHnd below, which resets and starts it. Its first tick
    // stops it and frees the guard whatever the guard held, so a later network change can ask
    // again.
    s.getAuthLoadTimer = std::make_shared<rt::Timer>(AUTH_GUARD_MS);
    s.getAuthLoadTimer->addEventListener(rt::TimerEvent::TIMER, {&stateOwner, "talvorn.authTick"}, [](rt::Event&) {
        // canSendRequstAgainGetAuth
        auto& st = TalVornState::get();
        st.getAuthLoadTimer->stop();
        st.getAuthLoadTimer->reset();
        st.getAuthLoaded = 0;
    });
    s.moreGameListloadTimer = std::make_shared<rt::Timer>(LIST_GUARD_MS);
    s.moreGameListloadTimer->addEventListener(rt::TimerEvent::TIMER, {&stateOwner, "talvorn.listTick"}, [](rt::Event&) {
        // canSendRequstAgain
        auto& st = TalVornState::get();
        st.moreGameListloadTimer->reset();
        // A held list (1) survives the tick; only a request still waiting (-1) is freed.
        if (st.moreGameListloaded != 1) st.moreGameListloaded = 0;
    });

    getAuthHnd();

    auto& app = rt::NativeApplication::instance();
    try {
        app.addEventListener(rt::Event::NETWORK_CHANGE, {&stateOwner, std::string("talvorn.") + rt::Event::NETWORK_CHANGE},
                             [](rt::Event&) { hndNewWork(); });
    } catch (...) {
        log("ERROR:: could not instantiate hndNewWork");
    }
    // A failing extension is logged and the remaining setup goes on.
    try {
        extension::Talvorn::init();
    } catch (const std::exception& e) {
        log(std::string("ERROR::") + e.what());
    }
    // The list guard starts closed, so loadListForMoreGamesApp sends nothing until the tick has
    // set it to 0.
    s.moreGameListloaded = -1;
    s.moreGameListloadTimer->start();
    app.addEventListener(rt::Event::DEACTIVATE, {&stateOwner, std::string("talvorn.") + rt::Event::DEACTIVATE},
                         [](rt::Event&) { TalVornState::get().appDeactivatedNow = true; }, 100);
    app.addEventListener(rt::Event::ACTIVATE, {&stateOwner, std::string("talvorn.") + rt::Event::ACTIVATE},
                         [](rt::Event&) { TalVornState::get().appDeactivatedNow = false; }, 100);
    app.addEventListener(rt::KeyboardEvent::KEY_DOWN, {&stateOwner, std::string("talvorn.") + rt::KeyboardEvent::KEY_DOWN},
                         [](rt::Event& e) { checkKeypress(e); }, 100);
}

// Called at the start and on each network change. Any guard value but 0 ends it, so several
// network events within one 6000 ms window cause a single request.
void TalVorn::getAuthHnd() {
    auto& s = TalVornState::get();
    log("[getAuthHnd]: " + std::to_string(s.getAuthLoaded));
    if (s.getAuthLoaded != 0) return;
    if (!s.storageInstalledGames) s.storageInstalledGames = std::make_unique<StorageInstalledGames>(s.paramsKey.value_or(""));
    // Closed before getAuth runs, so nothing that happens during the request can start a second
    // one.
    s.getAuthLoaded = -1;
    s.getAuthLoadTimer->reset();
    s.getAuthLoadTimer->start();
    getAuth();
}

// A call at 0 ms asks for the list, and one at 800 ms finds -1 and returns. After the tick at 1500
// ms a call may ask again, unless a list is held by then. A null timer means the client was not
// started.
void TalVorn::loadListForMoreGamesApp() {
    auto& s = TalVornState::get();
    if (s.moreGameListloaded != 0 || !s.moreGameListloadTimer) return;
    s.moreGameListloaded = -1;
    s.moreGameListloadTimer->reset();
    s.moreGameListloadTimer->start();
    getMoreApps();
}

void TalVorn::hndNewWork() {
    auto& s = TalVornState::get();
    if (s.paramsKey && s.getAuthLoadTimer) getAuthHnd();
    log("[NTWORK EVENT]:");
}

// Needs both lists, non-empty. Whichever of this and getAuthHnd comes first creates the
// installed-games store, and both then share it.
void TalVorn::scanInstalledGames(const std::optional<std::string>& appIds, const std::optional<std::string>& appKeys) {
    auto& s = TalVornState::get();
    log("scanInstalledGames appIds : " + appIds.value_or("null"));
    log("scanInstalledGames appKeys : " + appKeys.value_or("null"));
    if (!appIds || !appKeys || appIds->empty() || appKeys->empty()) return;
    log("scanInstalledGames length fine");
    std::string key = s.initData ? s.initData->key : s.paramsKey.value_or("");
    if (!s.storageInstalledGames) s.storageInstalledGames = std::make_unique<StorageInstalledGames>(key);
    s.storageInstalledGames->retrieveInstalledGamesFromExternalFilesDir(key, *appIds, *appKeys);
}

// The list is requested even when the panel cannot open yet, so that a later call may find games.
// Impressions are reported only after the panel was shown.
void TalVorn::showMoreGamesApp(rt::DisplayObject* dsp) {
    auto& s = TalVornState::get();
    loadListForMoreGamesApp();
    if (!s.moreGamesEnable || !s.panel) return;
    s.panel->show(dsp);
    moreAppSendImpressions();
}

void TalVorn::showInterstitialAds(rt::DisplayObject* dsp, int delayMilSec) {
    auto& s = TalVornState::get();
    if (!s.interstitial) return;
    s.interstitial->show(dsp, delayMilSec);
    interstitialSendImpressions();
}

void TalVorn::show(const std::string& type, double x, double y, double width, double height,
                   std::shared_ptr<rt::DisplayObject> host, double containerX, double containerY, double containerWidth,
                   double containerHeight, double thumbSize) {
    auto& s = TalVornState::get();
    if (!s.banner) s.banner = CrossPromotionViews::current().banner();
    // hide also closes the more-games panel and drops the set on display.
    if (s.banner->built()) hide();
    s.host = std::move(host);
    s.thumbSize = thumbSize;
    s.banner->place({type, x, y, width, height, containerX, containerY, containerWidth, containerHeight, thumbSize});
    log("banner show " + type);
    // Cancels a build still waiting: with calls at 0 and 60 ms, only the second one builds, at 160
    // ms.
    if (s.showDelay) rt::clearTimeout(s.showDelay);
    s.showDelay = rt::setTimeout([] {
        auto& st = TalVornState::get();
        // The timeout has fired, so its id must not be cleared again by hide or a later show.
        st.showDelay = 0;
        const nlohmann::json* games = st.dataNextLoaded ? AnswerJson::list(*st.dataNextLoaded, "games") : nullptr;
        if (games && !games->empty()) {
            st.dataLoaded = std::move(st.dataNextLoaded);
            // Moving out of an optional leaves it holding a moved-from value; without the reset,
            // preparedBannerSet would still report a set.
            st.dataNextLoaded.reset();
            if (st.bannerVersion != 1) st.bannerAlreadySendedImpressions.clear();
            st.banner->build(*st.dataLoaded, st.bannerVersion, st.host.get());
            // Version 1 reports the whole set at once. The others report the first game here,
            // after the memory of sent impressions was cleared for the new set.
            if (st.bannerVersion == 1) {
                impressionBannerV1(*st.dataLoaded);
            } else {
                const nlohmann::json& first = (*AnswerJson::list(*st.dataLoaded, "games"))[0];
                impressionBannerV2(first);
            }
        }
        // Reached even when no set was ready: that turn draws nothing but still asks for a set for
        // the next show.
        if (st.inited) {
            // getCampaign: the next set
            RouteAddress a("campaign/view");
            a.add("key", st.paramsKey.value_or(""), true).add("installed_games", installedGamesValue()).add("age", st.age);
            debugLog("[Request : getCampaign()()]:" + a.logText());
            // The request object is created once and reused, so its listeners are not added again
            // with each show.
            if (!st.campaignRequest) {
                st.campaignRequest = std::make_shared<rt::HttpRequest>();
                st.campaignRequest->addEventListener(rt::Event::COMPLETE, {&stateOwner, "talvorn.campaign"}, [](rt::Event& e) {
                    onCampaignAnswer(static_cast<rt::HttpEvent&>(e).text());
                });
                st.campaignRequest->addEventListener(rt::ErrorEvent::IO_ERROR, {&stateOwner, "talvorn.campaignError"},
                                                     [](rt::Event& e) { log("getCampaign: " + static_cast<rt::ErrorEvent&>(e).text); });
            }
            st.campaignRequest->get(a.text());
        }
    }, 100);
}

// Can be called at any time, as each part is checked first. The banner is removed before
// dataLoaded is cleared because build was given a reference to that set. The result is false in
// every case.
bool TalVorn::hide() {
    auto& s = TalVornState::get();
    if (s.panel) s.panel->hide();
    if (s.showDelay) {
        rt::clearTimeout(s.showDelay);
        s.showDelay = 0;
    }
    if (s.banner) s.banner->remove();
    s.dataLoaded.reset();
    return false;
}

// measureRight also confirms that the consent object exists, so instance() can be used after it.
std::optional<std::string> TalVorn::getGUID() {
    if (!measureRight()) return std::nullopt;
    return consent::AdvertConsent::instance().getTrackingId();
}

// Back has its default action prevented on each press, with or without an open panel; Menu keeps
// its default. Either key is withheld from further listeners only when it closed the panel.
void TalVorn::checkKeypress(rt::Event& e) {
    auto* key = dynamic_cast<rt::KeyboardEvent*>(&e);
    if (!key) return;
    auto& s = TalVornState::get();
    if (key->keyCode == rt::Keyboard::BACK) {
        e.preventDefault();
        if (s.panel && s.panel->hide()) e.stopImmediatePropagation();
    } else if (key->keyCode == rt::Keyboard::MENU) {
        if (s.panel && s.panel->hide()) e.stopImmediatePropagation();
    }
}

bool TalVorn::inited() { return TalVornState::get().inited; }
// The state keeps ownership: the pointer is null until the store is created, and a reset ends its
// life.
StorageInstalledGames* TalVorn::storageInstalledGames() { return TalVornState::get().storageInstalledGames.get(); }
bool TalVorn::moreGamesEnable() { return TalVornState::get().moreGamesEnable; }
void TalVorn::setMoreGamesEnable(bool on) { TalVornState::get().moreGamesEnable = on; }
std::shared_ptr<rt::DisplayObject> TalVorn::STAGE() { return TalVornState::get().stage; }
bool TalVorn::appDeactivatedNow() { return TalVornState::get().appDeactivatedNow; }
int TalVorn::bannerVersion() { return TalVornState::get().bannerVersion; }
int TalVorn::bannerAlign() { return TalVornState::get().bannerAlign; }
const std::string& TalVorn::testEventText() { return TalVornState::get().testEventText; }
int TalVorn::masterId() { return TalVornState::get().masterId; }
const std::string& TalVorn::age() { return TalVornState::get().age; }
const std::optional<std::string>& TalVorn::udid() { return TalVornState::get().udid; }
int TalVorn::authGuard() { return TalVornState::get().getAuthLoaded; }
int TalVorn::listGuard() { return TalVornState::get().moreGameListloaded; }
const std::string& TalVorn::moreGamesAppList() { return TalVornState::get().moreGamesAppList; }
// Null when no set is waiting. The pointer looks into the state and goes stale once a delayed show
// takes the set over.
const nlohmann::json* TalVorn::preparedBannerSet() {
    auto& s = TalVornState::get();
    return s.dataNextLoaded ? &*s.dataNextLoaded : nullptr;
}
// Null until a set has been drawn, and again after hide, so callers should not keep the pointer.
const nlohmann::json* TalVorn::shownBannerSet() {
    auto& s = TalVornState::get();
    return s.dataLoaded ? &*s.dataLoaded : nullptr;
}
IMoreGamesPanel* TalVorn::panel() { return TalVornState::get().panel.get(); }
IHouseInterstitial* TalVorn::interstitial() { return TalVornState::get().interstitial.get(); }
IBanner* TalVorn::banner() { return TalVornState::get().banner.get(); }

void TalVorn::resetForTests() { TalVornState::reset(); }

}  // namespace talvorn
