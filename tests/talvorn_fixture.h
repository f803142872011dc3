/*
 * Puts a cross-promotion client, whose state lives in process-wide singletons, into a known
 * condition around each test. SetUp() points the build settings at a test address, installs the
 * scripted transport and services, then clears the singletons; TearDown() undoes the settings and
 * the transport. A test normally calls grant() to set the consent rights, start() to send the
 * first request, then steps frames and reads back the calls that the transport recorded. Grant
 * must come before start, because the client is started under the rights in force at that moment.
 * The same reset also serves restartProgram(), which models a second run over the files left by
 * the first.
 */
#pragma once
// A fresh cross-promotion client for each test: its own data root, the scripted transport,
// scripted extension forms, a known service address and game key, and the consent rights of a
// chosen case.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "consent/AdvertConsent.h"
#include "consent/BootUpGetters.h"
#include "extensions_fixture.h"
#include "runtime/BuildSettings.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/TestTransport.h"
#include "talvorn/CrossPromotionViews.h"
#include "talvorn/TalVorn.h"
#include "talvorn/extension/Talvorn.h"
#include "talvorn/utils/AppGroup.h"

// The rights of one case: the orchestrator's flags and the TCF strings in the shared
// preferences (none: the key is missing).
struct Rights {
    bool eu = false;
    bool child = false;
    // No value and an empty string are different cases: grant() erases the preference for the
    // first and stores an empty text for the second.
    std::optional<std::string> consent;    // IABTCF_PublisherConsent
    std::optional<std::string> interests;  // IABTCF_PublisherLegitimateInterests
    bool uniqueIdAnalytics = false;
};

// A derived fixture that overrides SetUp() or TearDown() has to call these versions too: first in
// SetUp(), last in TearDown(), so that its own objects live inside the client's lifetime.
class TalvornTest : public ExtensionTest {
protected:
    static constexpr const char* KEY = "0123456789abcdef0123456789abcdef";
    static constexpr const char* BASE = "https://tv.test/";
    // Must stay BASE plus the route parameter: the client builds its addresses from BASE, while
    // routes and call counts are matched against this prefix.
    static constexpr const char* URL = "https://tv.test/index.php?r=";

    void SetUp() override {
        ExtensionTest::SetUp();
        useDevice("android");
        rt::BuildSettings s = rt::builtInSettings();
        s.talvornUrl = BASE;
        s.gameKey = KEY;
        rt::setBuildSettings(s);
        rt::HttpClient::get().setTransport(transport);
        extensions::installAppServices(services);
        extensions::installReachability(reachability);
        extensions::installUrlOpener(opener);
        // Runs whenever an extension context is created. The answers are filled in before the
        // context is handed over, so even the first call on it finds them; `plugin` then points to
        // the latest context made.
        extensions::installExtensionContexts([this](const std::string& id, const std::string&) {
            auto c = std::make_shared<extensions::TestExtensionContext>(id);
            c->answers["deviceUniqueId"] = rt::Value("PLUGIN-DEVICE-ID");
            c->answers["isSupported"] = rt::Value(true);
            plugin = c;
            return c;
        });
        // Comes last, so that singletons left over from an earlier test are dropped once the new
        // settings and services are in place.
        resetClient();
    }
    void TearDown() override {
        // The client goes first, while its transport, settings and consent getters are still the
        // ones it was running with.
        resetClient();
        consent::setBootUpGetters({});
        rt::HttpClient::get().setTransport(nullptr);
        rt::setBuildSettings(rt::builtInSettings());
        ExtensionTest::TearDown();
    }
    // Clears what a process would lose when it ends. A new singleton of the client has to be added
    // here, or its state leaks into the next test and survives a simulated restart.
    static void resetClient() {
        talvorn::TalVorn::resetForTests();
        consent::AdvertConsent::resetForTests();
        talvorn::extension::Talvorn::resetForTests();
        talvorn::AppGroup::resetForTests();
        talvorn::CrossPromotionViews::install({});
    }

    // Makes the ad-consent component for the case, with the orchestrator's getters.
    void grant(const Rights& r, std::optional<std::string> trackingId = std::string("AB:CD-1234"),
               std::string contentRating = "12+") {
        for (auto [key, value] : {std::pair{consent::AdvertConsent::PUBLISHER_CONSENT_KEY, r.consent},
                                  std::pair{consent::AdvertConsent::PUBLISHER_LEGITIMATE_INTERESTS_KEY, r.interests}}) {
            // A missing value removes the key instead of skipping it, so a second grant() in one
            // test does not inherit a string from the first.
            if (value) services->preferences[key] = *value;
            else services->preferences.erase(std::string(key));
        }
        // Captures copies, because the getters are called long after the arguments of grant() are
        // gone.
        consent::setBootUpGetters([r, trackingId, contentRating] {
            consent::BootUpGetters g;
            g.exists = true;
            g.isCoppa = r.child;
            g.approximativeRegion = r.eu ? "EU" : "US";
            g.isUniqueIdAnalyticsAllowed = r.uniqueIdAnalytics;
            g.contentRating = contentRating;
            g.trackingId = trackingId;
            return g;
        });
        // The component is made anew only after the preferences and getters are set, so it starts
        // from the rights of this case and not from those of an earlier one.
        consent::AdvertConsent::resetForTests();
        consent::AdvertConsent::init();
        consent::AdvertConsent::instance().setTrackingId(trackingId);
    }
    // The client as the game starts it.
    static void start() {
        // init() alone sends no request; initByEvent() is the step that asks for the
        // authorisation, so both are needed in this order.
        talvorn::TalVorn::init(nullptr, KEY);
        talvorn::TalVorn::initByEvent();
    }
    // The program ends and starts again on the same data root.
    void restartProgram() {
        // This also drops the consent component, so a test that needs rights in the second run
        // calls grant() again. The transport object is the same one, so its recorded calls span
        // both runs until clearCalls().
        resetClient();
        restart();
        rt::HttpClient::get().setTransport(transport);
    }
    // Sends the client's requests over libcurl to a running stand-in at `base`.
    static void useStandIn(const std::string& base) {
        rt::HttpClient::get().setTransport(nullptr);
        // Starts from the current settings, not the built-in ones, so the game key set in SetUp()
        // is kept and only the address changes. Call it before start().
        rt::BuildSettings s = rt::buildSettings();
        s.talvornUrl = base;
        rt::setBuildSettings(s);
    }
    // Steps frames until the condition holds (each poll waits a little for loopback answers).
    template <class F>
    static bool until(F done, int maxFrames = 900) {
        // The condition is tested before each frame, so one that already holds steps no frame. It
        // is evaluated once more for the result, which means it must tolerate repeated calls;
        // after maxFrames the result is simply its last state.
        for (int i = 0; i < maxFrames && !done(); ++i) frames(1);
        return done();
    }
    std::vector<std::string> addresses(const std::string& route) const {
        std::vector<std::string> out;
        for (const auto& c : transport->callsTo(std::string(URL) + route)) out.push_back(c.address);
        return out;
    }
    std::size_t count(const std::string& route) const { return transport->callsTo(std::string(URL) + route).size(); }
    void answer(const std::string& route, const std::string& body, int frames = 1) {
        // Inside this method `frames` is the delay of the answer and hides the fixture's
        // frame-stepping function. Routes for one address are used up in the order they were
        // added, so a second answer() does not replace the first; call clearRoutes() for that.
        transport->route("*", std::string(URL) + route, rt::TestTransport::Reply::text(body).afterFrames(frames));
    }

    std::shared_ptr<rt::TestTransport> transport = std::make_shared<rt::TestTransport>();
    std::shared_ptr<extensions::TestAppServices> services = std::make_shared<extensions::TestAppServices>();
    std::shared_ptr<extensions::TestReachability> reachability = std::make_shared<extensions::TestReachability>();
    std::shared_ptr<extensions::TestUrlOpener> opener = std::make_shared<extensions::TestUrlOpener>();
    // Null until the client creates its first extension context.
    std::shared_ptr<extensions::TestExtensionContext> plugin;
};

// An authorisation answer of the service with a list of `games` more games.
inline std::string authAnswer(int masterId = 77, int games = 2, const std::string& extra = "") {
    // Entry i gets campaign 10 + i and game i, so the default of two gives campaigns 11 and 12 for
    // games 1 and 2. With games = 0 the list is empty and its total is 0.
    std::string list;
    for (int i = 1; i <= games; ++i)
        list += std::string(i > 1 ? "," : "") + "{\"campaign_id\":" + std::to_string(10 + i) + ",\"id_game\":" +
                std::to_string(i) + ",\"title\":\"Game " + std::to_string(i) +
                "\",\"icon_url\":\"https://tv.test/images/uploads/i.png\",\"icon_last_update\":\"100\","
                "\"market_url\":\"market://details?id=com.maker.g" + std::to_string(i) + "\",\"priority\":1,\"featured\":0}";
    // Banners and the interstitial are the same whatever `games` is. One banner has its campaign
    // id as text and the others as numbers, so both forms get read. `extra` is pasted in front of
    // the last brace and therefore has to begin with a comma.
    return "{\"success\":true,\"master_id\":" + std::to_string(masterId) +
           ",\"image_h\":\"bh.png\",\"image_v\":\"bv.png\","
           "\"banners\":{\"total\":3,\"games\":[{\"game_id\":5,\"campaign_id\":\"9\",\"icon\":\"a.png\",\"market_url\":\"market://x\",\"name\":\"A\"},"
           "{\"game_id\":6,\"campaign_id\":8,\"icon\":\"b.png\",\"market_url\":\"market://y\",\"name\":\"B\"},"
           "{\"game_id\":7,\"campaign_id\":7,\"icon\":\"c.png\",\"market_url\":\"market://z\",\"name\":\"C\"}]},"
           "\"moreapps\":{\"total\":" + std::to_string(games) + ",\"games\":[" + list + "]},"
           "\"interstitials\":{\"games\":[{\"campaign_id\":3,\"game_id\":4,\"interstitial_creative_id\":\"c 1\",\"market_url\":\"https://store.test/g4\",\"creative_set\":[]}],\"frame_template\":{}}" +
           extra + "}";
}
