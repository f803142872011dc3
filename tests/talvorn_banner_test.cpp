// The cross-promotion banner: the show sequence (each show uses the set fetched after the one
// before), the carousel's 5-second advance and its pause after an arrow, the impressions of
// both versions, sets of any length, the prepared icons of replaced sets, the click's order,
// and the placed clip `Talvorn` sizing itself.
#include "talvorn_fixture.h"

#include <cmath>

#include "runtime/ImageCodec.h"
#include "runtime/Registry.h"
#include "runtime/Stage.h"
#include "talvorn/construct/Banner.h"
#include "talvorn/construct/MoreGamesInstall.h"

using talvorn::TalVorn;
using talvorn::construct::Banner;
using json = nlohmann::json;

namespace {

std::vector<std::uint8_t> png(unsigned argb) {
    rt::Image img;
    img.width = img.height = 4;
    img.argb.assign(16, argb);
    return rt::encodePng(img);
}

// A banner set of games `first`.. (`count` of them) of campaign 52, listing `total`.
std::string bannerSet(int first, int count, int total = -1) {
    json games = json::array();
    for (int i = 0; i < count; ++i) {
        int g = first + i;
        games.push_back({{"game_id", g}, {"campaign_id", 52}, {"icon", "b" + std::to_string(g) + ".png"},
                         {"market_url", "market://details?id=com.maker.b" + std::to_string(g)}, {"name", "Game " + std::to_string(g)}});
    }
    return json{{"total", total < 0 ? count : total}, {"games", games}}.dump();
}

}  // namespace

class BannerTest : public TalvornTest {
protected:
    void SetUp() override {
        TalvornTest::SetUp();
        talvorn::construct::installPanelAndBanner();
        grant({});
        host = std::make_shared<rt::Sprite>();
        rt::stage().addChild(host);
    }
    // The client started with its first set of three (games 5, 6, 7) prepared.
    void started(int version = 2) {
        transport->clearRoutes();
        transport->route("GET", "https://tv.test/images/uploads/", rt::TestTransport::Reply::bytes(png(0xFF2080FF)));
        answer("sendData", "{\"result\":\"ok\"}");
        std::string extra = version == 1 ? ",\"banner_version\":1" : "";
        answer("getAuth/index", authAnswer(77, 2, extra));
        answer("campaign/view", bannerSet(20, 3), 1000);  // later sets only when a test asks
        start();
        frames(2);
        ASSERT_TRUE(TalVorn::preparedBannerSet());
    }
    void show(const std::string& type = "horizontal") {
        if (type == "horizontal") TalVorn::show(type, 0, 0, 780, 300, host, 20, 20, 742, 264, 242);
        else TalVorn::show(type, 0, 0, 300, 780, host, 18, 28, 264, 742, 242);
    }
    Banner& banner() { return *dynamic_cast<Banner*>(TalVorn::banner()); }
    std::string shownGame() {
        const json* set = TalVorn::shownBannerSet();
        return set ? (*set)["games"][banner().iconInxNow()]["game_id"].dump() : "";
    }
    std::vector<std::string> impressions() {
        std::vector<std::string> out;
        for (const auto& a : addresses("sendData/impression")) {
            auto at = a.find("game_id=");
            out.push_back(at == std::string::npos ? a.substr(a.find("id_campaigns=")) : a.substr(at + 8));
        }
        return out;
    }
    std::shared_ptr<rt::Sprite> host;
};

TEST_F(BannerTest, EachShowUsesTheSetFetchedAfterTheOneBefore) {
    started();
    show();
    EXPECT_FALSE(banner().built()) << "built 100 ms later";
    frames(4);
    ASSERT_TRUE(banner().built());
    EXPECT_EQ("5", shownGame());
    EXPECT_EQ(1u, count("campaign/view"));
    ASSERT_TRUE(banner().bannerMc());
    EXPECT_EQ(host.get(), banner().back()->parent());

    // A second show at once takes the first banner down and, with no new set yet, shows nothing.
    show();
    EXPECT_FALSE(banner().built());
    frames(4);
    EXPECT_FALSE(banner().built());
    EXPECT_EQ(2u, count("campaign/view"));

    // Once the next set has come, the next show shows it.
    TalVorn::onCampaignAnswer(bannerSet(30, 3));
    show();
    frames(4);
    ASSERT_TRUE(banner().built());
    EXPECT_EQ("30", shownGame());
    TalVorn::hide();
    EXPECT_FALSE(banner().built());
    EXPECT_EQ(0, host->numChildren());
}

TEST_F(BannerTest, TheCarouselAdvancesEveryFiveSecondsAndHoldsAfterAnArrow) {
    started();
    show();
    for (int i = 0; i < 10 && !banner().built(); ++i) frames(1);
    ASSERT_TRUE(banner().built());
    ASSERT_EQ(0, banner().iconInxNow());
    // 5 s in ticks of 1 / 30.001 s: the 151st tick advances.
    int counted = int(std::lround(banner().carouselTime() * 30.001));
    frames(150 - counted);
    EXPECT_EQ(0, banner().iconInxNow());
    frames(1);
    EXPECT_EQ(1, banner().iconInxNow());
    EXPECT_EQ("6", shownGame());

    // 60 ticks into the next interval an arrow advances at once and holds for 5 s (151 ticks
    // while the pause is above 0); then the 91 ticks left of the interval run.
    frames(60);
    banner().pressArrow(1);
    EXPECT_EQ(2, banner().iconInxNow());
    frames(151 + 90);
    EXPECT_EQ(2, banner().iconInxNow());
    frames(1);
    EXPECT_EQ(0, banner().iconInxNow()) << "round past the end";
    banner().pressArrow(-1);
    EXPECT_EQ(2, banner().iconInxNow()) << "and back past the start";

    // In the background the carousel neither advances nor counts.
    frames(160);
    double time = banner().carouselTime();
    rt::NativeApplication::instance().dispatchEvent(rt::Event(rt::Event::DEACTIVATE));
    frames(400);
    EXPECT_EQ(time, banner().carouselTime());
    EXPECT_EQ(2, banner().iconInxNow());
    rt::NativeApplication::instance().dispatchEvent(rt::Event(rt::Event::ACTIVATE));
    frames(1);
    EXPECT_GT(banner().carouselTime(), time);
}

TEST_F(BannerTest, Version2ReportsEachEntryOncePerBuild) {
    started();
    show();
    frames(4);
    for (int i = 0; i < 7; ++i) banner().pressArrow(1);
    EXPECT_EQ((std::vector<std::string>{"5", "6", "7"}), impressions());
    TalVorn::onCampaignAnswer(bannerSet(5, 3));
    show();
    frames(4);
    banner().pressArrow(1);
    EXPECT_EQ((std::vector<std::string>{"5", "6", "7", "5", "6"}), impressions()) << "a new build reports again";
}

TEST_F(BannerTest, Version1PlacesThreeIconsAtEqualGapsAndReportsTheSetOnce) {
    started(1);
    ASSERT_EQ(1, TalVorn::bannerVersion());
    TalVorn::onCampaignAnswer(bannerSet(5, 3));  // prepared under version 1
    show();
    frames(4);
    ASSERT_TRUE(banner().built());
    auto& icons = banner().icons();
    ASSERT_EQ(3u, icons.size());
    // 742 wide: thumbs of 242, gaps of (742 - 726) / 4 = 4.
    EXPECT_EQ(242, banner().thumbSize());
    EXPECT_EQ(4, banner().thumbSeparation());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(4 + i * 246, icons[i]->x());
        EXPECT_EQ(11, icons[i]->y());
        EXPECT_EQ(banner().thumbsContainer(), icons[i]->parent());
    }
    EXPECT_EQ((std::vector<std::string>{"id_campaigns=52_5,52_6,52_7&master_id=77&device_id=AB%3ACD-1234"}), impressions());
}

// Icons prepared before any show have no size yet; their pictures, arriving after the banner
// was laid out, take the thumb size of that layout.
TEST_F(BannerTest, Version1IconsWhosePicturesArriveAfterTheLayoutTakeItsThumbSize) {
    started(1);
    transport->clearRoutes();
    transport->route("GET", "https://tv.test/images/uploads/", rt::TestTransport::Reply::bytes(png(0xFF2080FF)).afterFrames(20));
    answer("sendData", "{\"result\":\"ok\"}");
    TalVorn::onCampaignAnswer(bannerSet(5, 3));  // prepared under version 1, before any show
    show();
    frames(4);
    ASSERT_TRUE(banner().built());
    for (auto& icon : banner().icons()) EXPECT_EQ(nullptr, icon->picture()) << "still on its way";
    frames(40);
    for (auto& icon : banner().icons()) {
        ASSERT_TRUE(icon->picture());
        EXPECT_NEAR(242, icon->picture()->width(), 0.5);
        EXPECT_NEAR(242, icon->picture()->height(), 0.5);
    }
}

TEST_F(BannerTest, SetsOfAnyLengthNeverCrash) {
    struct Case {
        int count, total, version;
    } cases[] = {{1, 3, 2}, {2, 10, 2}, {1, 1, 1}, {2, 50, 1}, {5, 5, 2}, {5, 5, 1}, {3, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.total) + ", version " + std::to_string(c.version));
        restartProgram();
        talvorn::construct::installPanelAndBanner();
        grant({});
        host = std::make_shared<rt::Sprite>();
        rt::stage().addChild(host);
        started(c.version);
        TalVorn::onCampaignAnswer(bannerSet(40, c.count, c.total));
        show(c.version == 1 ? "vertical" : "horizontal");
        frames(6);
        int listed = std::min(c.count, c.total);
        EXPECT_EQ(std::size_t(listed), banner().icons().size());
        if (c.version == 2 && listed) {
            for (int i = 0; i < 2 * listed + 1; ++i) banner().pressArrow(1);
            EXPECT_EQ((2 * listed + 1) % listed, banner().iconInxNow());
        }
        frames(200);
        TalVorn::hide();
    }
}

TEST_F(BannerTest, PreparedIconsOfAReplacedSetAreLetGoAndTheirPicturesNeverArrive) {
    started();
    transport->route("GET", "https://tv.test/images/uploads/b2", rt::TestTransport::Reply::bytes(png(0xFFFF0000)).afterFrames(30));
    transport->route("GET", "https://tv.test/images/uploads/b3", rt::TestTransport::Reply::bytes(png(0xFF00FF00)).afterFrames(1));
    TalVorn::onCampaignAnswer(bannerSet(20, 3));  // b20..b22: slow
    TalVorn::onCampaignAnswer(bannerSet(30, 3));  // b30..b32: quick
    ASSERT_EQ(3u, banner().iconsNext().size());
    for (const auto& f : banner().iconsNext()) EXPECT_EQ("52", f->campaign_id());
    EXPECT_EQ("30", banner().iconsNext()[0]->game_id());
    show();
    frames(60);
    ASSERT_EQ(3u, banner().icons().size());
    for (const auto& f : banner().icons()) {
        ASSERT_TRUE(f->picture());
        EXPECT_EQ(0xFF00FF00u, f->picture()->bitmapData->getPixel32(1, 1));
    }
    for (const auto& c : transport->callsTo("https://tv.test/images/uploads/b2"))
        EXPECT_TRUE(c.cancelled) << c.address;
}

TEST_F(BannerTest, AnIconTapAnnouncesThenReportsThenOpensTheStorePage) {
    started();
    show();
    frames(10);
    std::vector<std::string> order;
    TalVorn::DISPACHER().addEventListener(TalVorn::BANNER_CLICKED, rt::ListenerKey::unique(), [&](rt::Event&) {
        order.push_back("clicked:" + std::to_string(count("sendData/click")) + ":" + std::to_string(opener->opened.size()));
    });
    auto& icons = banner().icons();
    ASSERT_FALSE(icons.empty());
    auto* icon = icons[0].get();
    ASSERT_TRUE(icon->stage());
    rt::Point p = icon->localToGlobal({70, 70});
    rt::stage().pointerDown(p.x, p.y);
    rt::stage().pointerUp(p.x, p.y);
    EXPECT_EQ((std::vector<std::string>{"clicked:0:0"}), order);
    auto posts = transport->callsTo(std::string(URL) + "sendData/click&");
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("POST", posts[0].method);
    EXPECT_EQ((std::vector<std::string>{"market://x"}), opener->opened);
}

TEST_F(BannerTest, ThePlacedClipSizesItselfAndAsksForItsBanner) {
    started();
    auto clip = rt::ClassRegistry::create("Talvorn");
    ASSERT_TRUE(clip);
    clip->name = "talvorn_mc";
    clip->setScale(0.5);  // half its base: 390 x 150, horizontal
    host->addChild(clip);
    const auto& p = banner().showPlace();
    EXPECT_EQ("horizontal", p.type);
    EXPECT_EQ(390, p.width);
    EXPECT_EQ(150, p.height);
    EXPECT_EQ(10, p.containerX);
    EXPECT_EQ(10, p.containerY);
    EXPECT_EQ(371, p.containerWidth);
    EXPECT_EQ(132, p.containerHeight);
    EXPECT_EQ(121, p.thumbSize);
    EXPECT_EQ(1, clip->scaleX());
    frames(4);
    EXPECT_TRUE(banner().built());
    host->removeChild(clip.get());
    EXPECT_FALSE(banner().built());

    // A tall clip takes the vertical layout.
    TalVorn::onCampaignAnswer(bannerSet(5, 3));
    auto tall = rt::ClassRegistry::create("Talvorn");
    tall->setScaleX(250.0 / 780);
    host->addChild(tall);
    EXPECT_EQ("vertical", banner().showPlace().type);
    EXPECT_EQ(std::floor(264 * 250.0 / 300), banner().showPlace().containerWidth);
    EXPECT_EQ(std::floor(242 * 300.0 / 780), banner().showPlace().thumbSize);
}
