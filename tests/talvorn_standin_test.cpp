// The cross-promotion client against the services stand-in with the real HTTP client: it
// authorises, takes and caches the more-games list, the banner set and the interstitial data,
// sends its reports, and the stand-in's log shows each request exactly as the client built it.
#include "talvorn_fixture.h"
#include "standin_process.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "runtime/Storage.h"
#include "talvorn/InterstitialDataCache.h"
#include "talvorn/MoreGamesListCache.h"
#include "talvorn/construct/Banner.h"
#include "talvorn/construct/MoreGamesApp.h"
#include "talvorn/construct/MoreGamesAppView.h"
#include "talvorn/construct/MoreGamesInstall.h"
#include "runtime/Stage.h"

using talvorn::TalVorn;

using TalvornStandInTest = TalvornTest;

TEST_F(TalvornStandInTest, AuthorisesCachesAndReportsAgainstTheStandIn) {
    auto log = base_ / "requests.log";
    StandIn server(log, KEY);
    ASSERT_FALSE(server.base.empty()) << "the stand-in did not start";
    useStandIn(server.base);

    grant({});
    start();
    ASSERT_TRUE(until([] { return TalVorn::authGuard() == 1; }));
    EXPECT_NE(0, TalVorn::masterId());
    EXPECT_TRUE(TalVorn::moreGamesEnable());
    EXPECT_FALSE(TalVorn::moreGamesAppList().empty());
    ASSERT_TRUE(TalVorn::preparedBannerSet());
    EXPECT_FALSE((*TalVorn::preparedBannerSet())["games"].empty());
    ASSERT_TRUE(TalVorn::interstitial()->data());
    auto* panel = dynamic_cast<talvorn::MoreGamesListCache*>(TalVorn::panel());
    ASSERT_TRUE(panel);
    std::size_t games = panel->viewList().size();
    EXPECT_GE(games, 1u);

    // The reports, and the more-games route once its guard is free (the authorisation
    // already served the list, so it is not asked for).
    TalVorn::showMoreGamesApp(nullptr);
    panel->tapRow(0);
    TalVorn::showInterstitialAds(nullptr);
    dynamic_cast<talvorn::InterstitialDataCache*>(TalVorn::interstitial())->tapCreative();
    TalVorn::show("horizontal", 0, 0, 780, 300, nullptr, 20, 20, 742, 264);
    ASSERT_TRUE(until([&] { return logLines(log).size() >= 6; }));
    frames(10);

    const std::string tail = std::string("&installed_games=") + KEY + "&age=12%2B";
    const std::string id = "&device_id=AB%3ACD-1234";
    std::vector<std::string> targets;
    for (const auto& line : logLines(log)) targets.push_back(line.value("target", "?"));
    ASSERT_GE(targets.size(), 6u);
    EXPECT_EQ(std::string("/index.php?r=getAuth/index&key=") + KEY + "&install=true&udid=AB%3ACD-1234&instantiate=true" + tail,
              targets[0]);
    // The reports went out together: the stand-in logs them in the order they arrived.
    auto sent = [&](const std::string& prefix) {
        return std::any_of(targets.begin(), targets.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(sent("/index.php?r=sendData/moreappsImpression&id_campaigns=" + TalVorn::moreGamesAppList() +
                     "&master_id=" + std::to_string(TalVorn::masterId()) + id));
    EXPECT_TRUE(sent("/index.php?r=sendData/moreappsClick&id_campaign="));
    EXPECT_TRUE(sent("/index.php?r=sendData/interstitialImpression&id_campaign="));
    EXPECT_TRUE(sent("/index.php?r=sendData/interstitialClick&id_campaign="));
    EXPECT_TRUE(sent(std::string("/index.php?r=campaign/view&key=") + KEY + tail));
    for (const auto& line : logLines(log)) EXPECT_EQ(200, line.value("status", 0)) << line.dump();

    // A second run without the service reads the caches.
    server.child.reset();
    restartProgram();
    rt::HttpClient::get().setTransport(nullptr);
    grant({});
    start();
    EXPECT_TRUE(TalVorn::moreGamesEnable());
    EXPECT_EQ(games, dynamic_cast<talvorn::MoreGamesListCache*>(TalVorn::panel())->viewList().size());
    EXPECT_TRUE(TalVorn::interstitial()->data());
}

TEST_F(TalvornStandInTest, ThePanelAndTheBannerShowTheStandInsGamesAndReportTheirTaps) {
    auto log = base_ / "requests.log";
    StandIn server(log, KEY);
    ASSERT_FALSE(server.base.empty()) << "the stand-in did not start";
    useStandIn(server.base);
    talvorn::construct::installPanelAndBanner();

    grant({});
    start();
    ASSERT_TRUE(until([] { return TalVorn::authGuard() == 1; }));
    auto* panel = dynamic_cast<talvorn::construct::MoreGamesApp*>(TalVorn::panel());
    ASSERT_TRUE(panel);
    ASSERT_GE(panel->viewList().size(), 3u);
    // Every icon comes from the stand-in through the queue.
    ASSERT_TRUE(until([&] { return panel->iconQueue().empty(); }, 1500));
    for (const auto& key : panel->viewList()) EXPECT_TRUE(panel->record(key)->icon_bmp) << key;

    TalVorn::showMoreGamesApp(&rt::stage());
    ASSERT_TRUE(panel->shown());
    frames(2);
    // A tap on the first row: panel y 180, stage y 144 at the panel's 0.8 height scale.
    rt::stage().pointerDown(500, 144);
    frames(1);
    rt::stage().pointerUp(500, 144);
    ASSERT_EQ(1u, opener->opened.size());
    EXPECT_EQ(panel->getGameInfo(0)->market_url, opener->opened[0]);
    EXPECT_TRUE(panel->hide());

    // The banner on a host of the stage; a tap on its icon once the picture is there.
    auto host = std::make_shared<rt::Sprite>();
    rt::stage().addChild(host);
    TalVorn::show("horizontal", 0, 0, 780, 300, host, 20, 20, 742, 264, 242);
    auto* banner = dynamic_cast<talvorn::construct::Banner*>(TalVorn::banner());
    ASSERT_TRUE(banner);
    ASSERT_TRUE(until([&] { return banner->built() && !banner->icons().empty() && banner->icons()[0]->picture(); }));
    auto* icon = banner->icons()[0].get();
    ASSERT_TRUE(icon->stage());
    rt::Point p = icon->localToGlobal({60, 60});
    rt::stage().pointerDown(p.x, p.y);
    rt::stage().pointerUp(p.x, p.y);
    EXPECT_EQ(2u, opener->opened.size());

    auto events = [&] {
        std::vector<std::string> out;
        for (const auto& line : logLines(log)) out.push_back(line.value("event", "?"));
        return out;
    };
    auto has = [&](const char* e) {
        auto all = events();
        return std::find(all.begin(), all.end(), e) != all.end();
    };
    // The reports go out as separate requests: wait for all of them, in whatever order they land.
    const char* reports[] = {"talvorn-moreapps-impression", "talvorn-moreapps-click", "talvorn-banner-impression",
                             "talvorn-banner-click", "talvorn-banners"};
    until([&] { return std::all_of(std::begin(reports), std::end(reports), has); });
    for (const char* e : reports) EXPECT_TRUE(has(e)) << e;
    for (const auto& line : logLines(log)) EXPECT_EQ(200, line.value("status", 0)) << line.dump();
}
