// The service's answers as the client applies them: in order, each step ending the handling
// when its field is missing or of the wrong kind, keeping what the steps before applied; and
// answers that are not what they should be (not JSON, too deep, wrong kinds) never crash.
#include "talvorn_fixture.h"

#include "runtime/Log.h"
#include "talvorn/MoreGamesListCache.h"
#include "talvorn/utils/AnswerJson.h"

using talvorn::TalVorn;

namespace {
// What an answer left behind.
struct Applied {
    int masterId;
    bool bannerSet;   // a banner set was prepared
    int listGuard;
    std::size_t panelGames;
    bool interstitialData;
    bool moreGamesEnable;
    int bannerVersion, bannerAlign;
};

Applied applied() {
    // The cast gives null when there is no panel or one of another type, and the game count then
    // reads 0.
    auto* panel = dynamic_cast<talvorn::MoreGamesListCache*>(TalVorn::panel());
    return {TalVorn::masterId(),
            TalVorn::preparedBannerSet() != nullptr,
            TalVorn::listGuard(),
            panel ? panel->viewList().size() : 0,
            TalVorn::interstitial() && TalVorn::interstitial()->data(),
            TalVorn::moreGamesEnable(),
            TalVorn::bannerVersion(),
            TalVorn::bannerAlign()};
}

std::string without(std::string answer, const std::string& field) {
    // Renames the field, so that the answer no longer has it.
    auto at = answer.find("\"" + field + "\"");
    // The new name has the same length, as in "success" to "xuccess", so the answer stays valid
    // JSON and lacks just this field. Only the first place is changed, and an answer without the
    // field comes back as it was.
    if (at != std::string::npos) answer.replace(at + 1, field.size(), "x" + field.substr(1));
    return answer;
}
}  // namespace

TEST_F(TalvornTest, AuthorisationAnswersApplyInOrderUntilAFieldIsMissing) {
    const std::string full = authAnswer(77, 2, ",\"banner_version\":1,\"banner_align\":-1");
    // The wanted values show how far the handling got: master_id, success, banners, moreapps,
    // interstitials, then the panel switch and the banner settings. What was not reached keeps its
    // starting value: list guard -1, banner version 2, alignment 0. Without "interstitials", for
    // example, the guard is 1 and two games are listed, but the version stays 2. A version of 9 or
    // an alignment of 5 is passed over in the same way.
    struct Case {
        const char* name;
        std::string body;
        Applied want;
    } cases[] = {
        {"whole answer", full, {77, true, 1, 2, true, true, 1, -1}},
        {"refused, no master_id", "{\"success\":false}", {0, false, -1, 0, false, false, 2, 0}},
        {"refused keeps its master_id", "{\"success\":false,\"master_id\":12}", {12, false, -1, 0, false, false, 2, 0}},
        {"no success", without(full, "success"), {77, false, -1, 0, false, false, 2, 0}},
        {"no banners", without(full, "banners"), {77, false, -1, 0, false, false, 2, 0}},
        {"no moreapps: the list guard stays", without(full, "moreapps"), {77, true, -1, 0, false, false, 2, 0}},
        {"moreapps of the wrong kind", "{\"success\":true,\"banners\":{\"games\":[]},\"moreapps\":\"x\"}",
         {0, true, -1, 0, false, false, 2, 0}},
        {"no interstitials", without(full, "interstitials"), {77, true, 1, 2, false, false, 2, 0}},
        {"total 0 turns the panel off", authAnswer(77, 0, ",\"banner_align\":0"), {77, true, 1, 0, true, false, 2, 0}},
        {"master_id of the wrong kind", "{\"success\":false,\"master_id\":\"77\"}", {0, false, -1, 0, false, false, 2, 0}},
        {"out-of-range version", authAnswer(77, 1, ",\"banner_version\":9,\"banner_align\":5"), {77, true, 1, 1, true, true, 2, 0}},
        {"not JSON", "<html><body>502</body></html>", {0, false, -1, 0, false, false, 2, 0}},
        {"not an object", "[1,2,3]", {0, false, -1, 0, false, false, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartProgram();
        // The list store and both folders are emptied, so that a list kept from the case before
        // can't fill the panel of one whose answer has none.
        rt::LocalStore::open(talvorn::MoreGamesListCache::DIRECTORY)->clear();
        std::filesystem::remove_all(base_ / "private");
        std::filesystem::remove_all(base_ / "documents");
        transport->clearRoutes();
        answer("getAuth", c.body);
        grant({});
        start();
        frames(2);
        Applied got = applied();
        // The fields are compared one by one, so a failure names the step that went wrong.
        EXPECT_EQ(c.want.masterId, got.masterId);
        EXPECT_EQ(c.want.bannerSet, got.bannerSet);
        EXPECT_EQ(c.want.listGuard, got.listGuard);
        EXPECT_EQ(c.want.panelGames, got.panelGames);
        EXPECT_EQ(c.want.interstitialData, got.interstitialData);
        EXPECT_EQ(c.want.moreGamesEnable, got.moreGamesEnable);
        EXPECT_EQ(c.want.bannerVersion, got.bannerVersion);
        EXPECT_EQ(c.want.bannerAlign, got.bannerAlign);
    }
}

TEST_F(TalvornTest, ARefusedAuthorisationRaisesTheKeyError) {
    grant({});
    answer("getAuth", "{\"success\":false}");
    rt::LogCapture log;
    start();
    frames(2);
    EXPECT_TRUE(log.contains("Cant't load the TalVorn API. Put a correct game key."));
}

TEST_F(TalvornTest, ListAndImpressionAnswers) {
    grant({});
    answer("getAuth", authAnswer(3, 2));
    answer("sendData/interstitialImpression", "{\"result\":\"no\",\"interstitials\":{\"games\":[]}}");
    start();
    frames(2);
    // The impression list follows the service's order of the last list.
    TalVorn::onMoreAppsAnswer("{\"total\":0,\"games\":[{\"campaign_id\":5,\"id_game\":1},{\"campaign_id\":\"4\",\"id_game\":2}]}");
    // Each entry is campaign_id and id_game joined by an underscore. The campaign may be a number
    // or a text, as 5 and "4" show.
    EXPECT_EQ("5_1,4_2", TalVorn::moreGamesAppList());
    // The total of 0 in this answer does not turn the panel off, unlike a total of 0 in the
    // authorisation answer.
    EXPECT_TRUE(TalVorn::moreGamesEnable());
    // A copy, since the data behind the pointer may be replaced by the answer that follows.
    nlohmann::json before = *TalVorn::interstitial()->data();
    TalVorn::showInterstitialAds(nullptr);
    frames(2);
    // The impression was answered with a result other than "ok", so its empty list must not
    // replace the interstitials in use.
    EXPECT_EQ(before, *TalVorn::interstitial()->data());
    TalVorn::onInterstitialImpressionAnswer("{\"result\":\"ok\",\"interstitials\":{\"games\":[{\"campaign_id\":1}]}}");
    EXPECT_EQ(1, (*TalVorn::interstitial()->data())["games"][0]["campaign_id"]);
    // Banner sets: a set without games is refused and the prepared one stays.
    TalVorn::onCampaignAnswer("{\"total\":3}");
    EXPECT_EQ(3u, (*TalVorn::preparedBannerSet())["games"].size());
    TalVorn::onCampaignAnswer("{\"total\":1,\"games\":[{\"game_id\":1}]}");
    EXPECT_EQ(1u, (*TalVorn::preparedBannerSet())["games"].size());
}

TEST_F(TalvornTest, HostileAnswersAreBoundedAndNeverThrow) {
    grant({});
    start();
    std::string deep(100000, '[');
    // Spaces inside the array keep this valid JSON, so its size is the one reason to refuse it.
    std::string big = "{\"games\":[" + std::string(3 * 1024 * 1024, ' ') + "]}";
    for (const std::string& text : {deep, big, std::string("{\"games\":[{\"campaign_id\":1e400}]}"),
                                    std::string("\xff\xfe{}"), std::string("{\"keys\":[1,null,\"a\"]}")}) {
        // Every text goes to every handler, also where its fields belong to another kind of
        // answer.
        EXPECT_NO_THROW(TalVorn::onAuthAnswer(text));
        EXPECT_NO_THROW(TalVorn::onMoreAppsAnswer(text));
        EXPECT_NO_THROW(TalVorn::onCampaignAnswer(text));
        EXPECT_NO_THROW(TalVorn::onInterstitialImpressionAnswer(text));
        EXPECT_NO_THROW(TalVorn::onPackageRemovedAnswer(text));
    }
    EXPECT_FALSE(talvorn::AnswerJson::parse(deep));
    EXPECT_FALSE(talvorn::AnswerJson::parse(big));
    // Fractions are cut towards zero, so 12.9 gives 12 and -3.5 gives -3. A text counts by its
    // leading number, after spaces if there are some. 1e12 does not fit an int and gives nothing,
    // and neither do null, a truth value or a text that starts with a letter.
    struct Cut {
        nlohmann::json v;
        std::optional<int> want;
    } cuts[] = {{12, 12}, {12.9, 12}, {-3.5, -3}, {"42abc", 42}, {" 7", 7}, {"x1", std::nullopt},
                {1e12, std::nullopt}, {nullptr, std::nullopt}, {true, std::nullopt}};
    for (const auto& c : cuts) EXPECT_EQ(c.want, talvorn::AnswerJson::cutToInt(&c.v)) << c.v.dump();
}
