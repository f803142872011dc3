// The cross-promotion client's requests: exact addresses over the consent rights, the reports
// with and without a device id, the percent-encoding of outside values, and the log lines,
// which never show the device id or the game key in the clear.
#include "talvorn_fixture.h"

#include "talvorn/InterstitialDataCache.h"
#include "talvorn/MoreGamesListCache.h"
#include "runtime/Log.h"
#include "talvorn/Data.h"
#include "talvorn/Path.h"

using talvorn::TalVorn;

namespace {

// One row of the rights table. The name goes to SCOPED_TRACE, so a failing comparison says which
// row it came from. The Rights values stand in the order EU, child flag, consent string, interest
// string, analytics allowed.
struct RightsCase {
    const char* name;
    Rights rights;
    std::string auth;  // the first authorisation address after URL
};

}  // namespace

// Three parts of the address move independently. The install flag needs the storage right, the
// udid part needs the measure right, and installed_games needs the select right to be read and the
// create right to gain the own key. The whole address is compared, so a changed order of parts
// fails too.
TEST_F(TalvornTest, TheAuthorisationAddressFollowsTheRights) {
    const std::string head = "getAuth/index&key=0123456789abcdef0123456789abcdef&install=";
    const std::string tail = "&instantiate=true&installed_games=";
    // In the interest string the third character stands for create and the fourth for select. With
    // "1" and "0001" storage and select hold but create does not: the list is read, is empty on a
    // fresh installation and gives "installed_games=" with nothing after it. Without select the
    // value is the word null instead.
    const RightsCase cases[] = {
        {"outside the EU, no child flag: every right", {false, false, std::nullopt, std::nullopt, false},
         head + "true&udid=AB%3ACD-1234" + tail + KEY + "&age=12%2B"},
        {"outside the EU, a child flag: every right", {false, true, std::nullopt, std::nullopt, false},
         head + "true" + tail + KEY + "&age=12%2B"},
        {"EU without TCF strings: no right", {true, false, std::nullopt, std::nullopt, false},
         head + "false" + tail + "null&age=12%2B"},
        {"EU, forced 1 and 1111111111: every right", {true, false, "1", "1111111111", false},
         head + "true&udid=AB%3ACD-1234" + tail + KEY + "&age=12%2B"},
        {"EU, storage by interest only", {true, false, std::nullopt, "1", false},
         head + "true" + tail + "null&age=12%2B"},
        {"EU, select without create: the own key is not added", {true, false, "1", "0001", false},
         head + "true" + tail + "&age=12%2B"},
        {"EU with a child flag, analytics allowed: only the id", {true, true, "1", "1111111111", true},
         head + "false&udid=AB%3ACD-1234" + tail + "null&age=12%2B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The restart alone is not enough for independent rows, because what is on disk outlives
        // it. The stores and folders are therefore emptied before start() reads them.
        restartProgram();
        // A fresh installation each time.
        for (const char* store : {talvorn::Data::STORE_NAME, "marvost/installedList"}) rt::LocalStore::open(store)->clear();
        // A list left by an earlier row would put the key into the row that expects an empty list,
        // and a stored UDID entry would turn install=true into false.
        for (const char* folder : {"private", "documents", "user"}) std::filesystem::remove_all(base_ / folder);
        transport->clearCalls();
        grant(c.rights);
        start();
        auto sent = addresses("getAuth");
        // Exactly one request per start. This must stop the test on failure, since sent[0] is read
        // next.
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(std::string(URL) + c.auth, sent[0]);
    }
}

TEST_F(TalvornTest, ReportsCarryTheDeviceIdOnlyWithTheMeasureRight) {
    for (bool measure : {true, false}) {
        SCOPED_TRACE(measure ? "measure right" : "no measure right");
        restartProgram();
        transport->clearCalls();
        // The interest string "1111" grants storage, create and select but not measure, so the two
        // rounds differ in the device id while installed_games stays the same.
        grant(measure ? Rights{} : Rights{true, false, "1", "1111", false});
        answer("getAuth", authAnswer(77));
        answer("sendData/interstitialImpression", "{}");
        start();
        frames(2);
        // The reports below carry master_id=77, so the authorisation answer must have been taken
        // in before the first of them is sent.
        ASSERT_EQ(77, TalVorn::masterId());
        const std::string id = measure ? "&device_id=AB%3ACD-1234" : "";
        const std::string games = KEY;
        opener->opened.clear();

        TalVorn::showMoreGamesApp(nullptr);
        TalVorn::showInterstitialAds(nullptr);
        auto* panel = dynamic_cast<talvorn::MoreGamesListCache*>(TalVorn::panel());
        ASSERT_TRUE(panel);
        // Rows count from zero: row 1 is the second entry of "11_1,12_2", hence campaign 12 and
        // game 2 in the click report.
        panel->tapRow(1);
        dynamic_cast<talvorn::InterstitialDataCache*>(TalVorn::interstitial())->tapCreative();
        nlohmann::json set = *TalVorn::preparedBannerSet();
        // V1 reports the whole set in one request with campaign_game pairs, while V2 reports a
        // single game with separate id_campaign and game_id parts.
        TalVorn::impressionBannerV1(set);
        TalVorn::impressionBannerV2(set["games"][0]);
        TalVorn::impressionBannerV2(set["games"][0]);  // once per build
        // The master id passed here, 55, goes into the click's form in place of the 77 from the
        // authorisation.
        TalVorn::bannerClick(set["games"][1], 55);
        TalVorn::packageRemovedHandler("com.maker.g&1");

        // The order is that of the calls above, as the vectors are compared element by element.
        // The second V2 call adds no line, and the package name's & arrives as %26 so that it
        // cannot start a new parameter.
        std::vector<std::string> expected = {
            "sendData/moreappsImpression&id_campaigns=11_1,12_2&master_id=77" + id,
            "sendData/interstitialImpression&id_campaign=3&master_id=77&interstitial_creative_id=c%201&game_id=4&key=" +
                std::string(KEY) + id + "&age=12%2B&installed_games=" + games,
            "sendData/moreappsClick&id_campaign=12&game_id=2&master_id=77" + id,
            "sendData/interstitialClick&id_campaign=3&master_id=77&interstitial_creative_id=c%201&game_id=4&key=" +
                std::string(KEY) + id,
            "sendData/impression&id_campaigns=9_5,8_6,7_7&master_id=77" + id,
            "sendData/impression&id_campaign=9&master_id=77" + id + "&game_id=5",
            "sendData/click&",
            "sendData/packageRemove&package_id=com.maker.g%261",
        };
        std::vector<std::string> sent;
        for (const auto& c : transport->calls())
            if (c.address.find("sendData") != std::string::npos) sent.push_back(c.address.substr(std::string(URL).size()));
        EXPECT_EQ(expected, sent);
        const auto click = transport->callsTo(std::string(URL) + "sendData/click&").at(0);
        EXPECT_EQ("POST", click.method);
        // The fields are compared in order, so device_id has to sit between id_game and
        // creative_id. Its colon is plain here, whereas the addresses carry it as %3A.
        rt::FormFields form{{"id_game", "6"}};
        if (measure) form.emplace_back("device_id", "AB:CD-1234");
        form.emplace_back("creative_id", "8");
        form.emplace_back("master_id", "55");
        EXPECT_EQ(form, click.form);
        // The store pages: the answer's market: address on Android, the https one anywhere.
        EXPECT_EQ((std::vector<std::string>{"market://details?id=com.maker.g2", "https://store.test/g4", "market://y"}),
                  opener->opened);
    }
}

// The refused authorisation delivers no more-games list, so opening the panel has to ask the list
// route itself.
TEST_F(TalvornTest, ListAndBannerRoutesAndTheirLogLines) {
    grant({});
    answer("getAuth", "{\"success\":false}");
    // The capture starts before start(), because the device id line checked at the end is logged
    // during the start.
    rt::LogCapture log;
    start();
    frames(60);  // past the list guard's first window
    TalVorn::showMoreGamesApp(nullptr);
    TalVorn::show("horizontal", 0, 0, 780, 300, nullptr, 20, 20, 742, 264);
    rt::Runtime::get().advanceMs(150);
    const std::string tail = std::string("&key=") + KEY + "&installed_games=" + KEY + "&age=12%2B";
    EXPECT_EQ(std::vector<std::string>{std::string(URL) + "campaign/viewMoreapps" + tail}, addresses("campaign/viewMoreapps"));
    // The trailing & matters: "campaign/view" alone would also match campaign/viewMoreapps.
    EXPECT_EQ(std::vector<std::string>{std::string(URL) + "campaign/view" + tail}, addresses("campaign/view&"));
    EXPECT_TRUE(log.contains("[TALVORN] \t\t[++++++++REQUST  TO  SERVER]:getMoreApps"));
    EXPECT_TRUE(log.contains("[TALVORN] [Request : getCampaign()()]:https://tv.test/index.php?r=campaign/view&key=0123****"));
    // The id is looked for both plain and percent-encoded, since a logged address would hold the
    // second form and a search for the first would miss it. The plug-in's own id is covered as
    // well.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(std::string::npos, line.find(KEY)) << line;
        EXPECT_EQ(std::string::npos, line.find("AB:CD-1234")) << line;
        EXPECT_EQ(std::string::npos, line.find("AB%3ACD-1234")) << line;
        EXPECT_EQ(std::string::npos, line.find("PLUGIN-DEVICE-ID")) << line;
    }
    // The first four characters of PLUGIN-DEVICE-ID stay readable and stars follow, as with the
    // key's 0123**** above.
    EXPECT_TRUE(log.contains("[TALVORN] [TalVorn] Device Id : PLUG********"));
}

TEST_F(TalvornTest, OnlySafeStorePagesArePicturesAndNames) {
    struct Case {
        const char* address;
        bool android, ios, picture;
    } cases[] = {
        {"https://play.test/store/apps?id=a", true, true, true},
        {"market://details?id=com.maker.a", true, false, false},
        {"itms-apps://apps.apple.com/app/id1", false, true, false},
        {"http://store.test/a", false, false, false},
        {"http://127.0.0.1:8080/images/uploads/a.png", false, false, true},
        {"javascript:alert(1)", false, false, false},
        {"file:///etc/passwd", false, false, false},
        {"intent://x#Intent;end", false, false, false},
        {"https://a b/", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        useDevice("android");
        EXPECT_EQ(c.android, talvorn::Path::storePageAllowed(c.address));
        useDevice("ios");
        EXPECT_EQ(c.ios, talvorn::Path::storePageAllowed(c.address));
        EXPECT_EQ(c.picture, talvorn::Path::pictureAllowed(c.address));
    }
    // An accepted relative path is joined to the uploads folder of the service. A refused one
    // would become an empty text here and fail the comparison.
    EXPECT_EQ("https://tv.test/images/uploads/a/b.png", talvorn::Path::icon("a/b.png").value_or(""));
    // Refused are an empty path, parent steps, an empty segment, a query, a space, a leading slash
    // and percent-encoded dots.
    for (const char* bad : {"", "../x.png", "a/../../x", "a//b", "x.png?q=1", "a b.png", "/abs.png", "%2e%2e/x"})
        EXPECT_FALSE(talvorn::Path::icon(bad)) << bad;
}
