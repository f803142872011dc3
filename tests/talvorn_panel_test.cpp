// The more-games panel: the date rule and the merge of service lists (with their files), the
// icon queue's schedule and its late pictures, the scroll limits with the recycled rows, the
// arrows, and taps against drags.
#include "talvorn_fixture.h"

#include <cmath>

#include "runtime/ImageCodec.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "talvorn/construct/MoreGamesApp.h"
#include "talvorn/construct/MoreGamesAppView.h"
#include "talvorn/construct/MoreGamesInstall.h"

using talvorn::TalVorn;
using talvorn::construct::GameInfo;
using talvorn::construct::MoreGamesApp;
using json = nlohmann::json;

namespace {

using View = MoreGamesApp::View;

// One list entry: campaign 41, game `id`, its icon at https://tv.test/images/uploads/i<id>.png.
json entry(int id, const std::string& date = "100", int featured = 0, const std::string& title = "") {
    // The key the panel builds from an entry is campaign and game joined by an underscore, so game
    // 7 here becomes 41_7. An empty title falls back to "Game 7", which lets a test change the
    // title alone by passing one.
    return {{"campaign_id", 41},       {"id_game", id},
            {"title", title.empty() ? "Game " + std::to_string(id) : title},
            {"icon_url", "https://tv.test/images/uploads/i" + std::to_string(id) + ".png"},
            {"icon_last_update", date}, {"market_url", "market://details?id=com.maker.g" + std::to_string(id)},
            {"priority", 1},           {"featured", featured}};
}
// A negative total means the true number of entries. An explicit one may be larger or smaller than
// the array, which is how the merge table tests a total that disagrees with the list.
json listOf(std::vector<json> games, int total = -1) {
    int n = total < 0 ? int(games.size()) : total;
    return {{"total", n}, {"games", games}};
}
json listOfIds(std::initializer_list<int> ids) {
    std::vector<json> g;
    for (int id : ids) g.push_back(entry(id));
    return listOf(g);
}
// Ids run from 1 to n, so the game at list index i has id i + 1. The tap test relies on this.
json listOfCount(int n) {
    std::vector<json> g;
    for (int i = 1; i <= n; ++i) g.push_back(entry(i));
    return listOf(g);
}

// Each pixel has the same colour, so reading one pixel from a record or a stored file is enough to
// tell which download it came from.
std::vector<std::uint8_t> png(unsigned argb, int side = 8) {
    rt::Image img;
    img.width = img.height = side;
    img.argb.assign(std::size_t(side) * side, argb);
    return rt::encodePng(img);
}

std::vector<std::string> keys(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back("41_" + std::to_string(id));
    return out;
}

}  // namespace

// Shared base for the merge, queue and view tests. It supplies a panel whose clicks are recorded
// and looks for files in the folder that the panel itself would write to.
class MoreGamesTest : public TalvornTest {
protected:
    void SetUp() override {
        TalvornTest::SetUp();
        talvorn::construct::installPanelAndBanner();
        grant({});
    }
    std::unique_ptr<MoreGamesApp> make() {
        return std::make_unique<MoreGamesApp>(KEY, [this](const json& r) { clicks.push_back(r); });
    }
    static std::string listFile() { return MoreGamesApp::DIRECTORY + "/list_" + KEY + ".jsn"; }
    // The folder follows the panel's own externalWrite() answer. File checks must go through it,
    // because a fixed folder would look in the wrong place whenever the answer differs.
    rt::Folder folder(const MoreGamesApp& app) const { return app.externalWrite() ? rt::Folder::Documents : rt::Folder::Private; }
    std::optional<std::string> listText(const MoreGamesApp& app) const { return rt::readUTFFile(folder(app), listFile()); }
    // The route is an address prefix, so one call serves the icons of all games with the same
    // colour. The reply arrives the given number of frames after the request, not after the list
    // is merged.
    void icons(unsigned argb = 0xFF20A040, int frames = 1) {
        transport->route("GET", "https://tv.test/images/uploads/", rt::TestTransport::Reply::bytes(png(argb)).afterFrames(frames));
    }

    // Filled by the callback passed in make(), which captures the fixture. It lives in the base
    // class, so it outlasts the app member of the derived view fixture.
    std::vector<json> clicks;
};

// ---- dates --------------------------------------------------------------------------------

TEST(MoreGamesDates, NewerDigitByDigit) {
    // The first position whose digits differ settles the result. For 2024-03-09 against 2024-03-10
    // that is index 8, where 0 is below 1, so the later 9 against 0 is not reached. For 2024-3-10
    // against 2024-03-10 it is index 5, where 3 beats 0 although both name the same day.
    struct Case {
        const char* newer;
        const char* known;
        bool expected;
    } cases[] = {
        {"1700000001", "1700000000", true},
        {"1700000000", "1700000000", false},
        {"1699999999", "1700000000", false},
        {"2024-03-10", "2024-03-09", true},   // a day 10 beats a day 09
        {"2024-03-09", "2024-03-10", false},
        {"2024-03", "2024-03-10", false},     // shorter and equal over its own length
        {"2024-03-10", "2024-03", true},      // past the known end counts as 0
        {"2024/03/10", "2024-03-10", false},  // separators count as 0
        {"2024-3-10", "2024-03-10", true},    // position by position across forms
        {"9", "10", true},                    // the first differing digit decides, not the value
        {"abc", "", false},
        {"", "5", false},
        {"0001", "", true},
        {"0002", "0001x", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, MoreGamesApp::isNewer(c.newer, c.known)) << c.newer << " vs " << c.known;
}

// ---- the merge ----------------------------------------------------------------------------

TEST_F(MoreGamesTest, MergeTable) {
    struct Case {
        const char* what;
        json second;                    // the list merged after 41_1, 41_2, 41_3
        std::vector<std::string> shown;  // the shown list after it
        std::optional<std::string> file;  // the list file after it (none: unchanged)
        std::vector<int> requeued;       // games whose record was replaced and queued
    };
    // The shown list only grows, keeping the order in which keys were first seen, while the file
    // follows the latest server order. Merging 1,4,2,3 after 1,2,3 therefore shows 1,2,3,4 but
    // stores 1,4,2,3. The file is rewritten when the set of keys changes or a record is replaced;
    // a new order or title alone does not cause it.
    std::vector<Case> cases = {
        {"same keys in another order", listOfIds({3, 1, 2}), keys({1, 2, 3}), std::nullopt, {}},
        {"a new key in the middle goes to the end", listOfIds({1, 4, 2, 3}), keys({1, 2, 3, 4}), "41_1,41_4,41_2,41_3", {}},
        {"a dropped key stays shown", listOfIds({1, 3}), keys({1, 2, 3}), "41_1,41_3", {}},
        {"a newer icon date", listOf({entry(1), entry(2, "101"), entry(3)}), keys({1, 2, 3}), "41_1,41_2,41_3", {2}},
        {"an older icon date", listOf({entry(1), entry(2, "099"), entry(3)}), keys({1, 2, 3}), std::nullopt, {}},
        {"featured changes", listOf({entry(1), entry(2), entry(3, "100", 1)}), keys({1, 2, 3}), "41_1,41_2,41_3", {3}},
        {"only the title changes", listOf({entry(1, "100", 0, "Other"), entry(2), entry(3)}), keys({1, 2, 3}), std::nullopt, {}},
        {"total beyond the list", listOf({entry(1), entry(2), entry(3), entry(5)}, 40), keys({1, 2, 3, 5}), "41_1,41_2,41_3,41_5", {}},
        {"total cuts the list", listOf({entry(1), entry(2), entry(3), entry(5)}, 3), keys({1, 2, 3}), std::nullopt, {}},
        {"entries without ids are skipped", listOf({entry(1), json{{"title", "x"}}, entry(2), entry(3)}), keys({1, 2, 3}), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a restarted program with the list file removed from both folders,
        // because a stored list is read back when a panel is built and would add its keys to this
        // case.
        restartProgram();
        grant({});
        rt::files::remove(rt::Folder::Documents, listFile());
        rt::files::remove(rt::Folder::Private, listFile());
        auto app = make();
        app->newGamesListFromServer(listOfIds({1, 2, 3}));
        ASSERT_EQ(std::optional<std::string>("41_1,41_2,41_3"), listText(*app));
        rt::files::remove(folder(*app), listFile());  // "unchanged" shows as still missing
        // Holding the old records by shared pointer keeps them alive through the second merge. A
        // new record can then never occupy an old one's address, so comparing pointers shows
        // reliably whether it was replaced.
        std::map<std::string, std::shared_ptr<GameInfo>> before;
        for (const auto& k : app->viewList()) before[k] = app->record(k);

        app->newGamesListFromServer(c.second);
        EXPECT_EQ(c.shown, app->viewList());
        EXPECT_EQ(c.file, listText(*app));
        for (const auto& [k, rec] : before) {
            bool replaced = app->record(k) != rec;
            bool expected = std::find(c.requeued.begin(), c.requeued.end(), rec->id_game) != c.requeued.end();
            EXPECT_EQ(expected, replaced) << k;
            if (replaced) {
                EXPECT_FALSE(app->record(k)->icon_loaded);
                // A replaced record has to wait in the queue as the new object. Finding only the
                // old pointer there would mean that the new icon is never fetched.
                auto& q = app->iconQueue();
                EXPECT_NE(q.end(), std::find(q.begin(), q.end(), app->record(k)));
            }
        }
    }
}

TEST_F(MoreGamesTest, ListRecordsAndIconsComeBackAfterARestart) {
    icons(0xFF3366CC);
    {
        auto app = make();
        app->newGamesListFromServer(listOfIds({1, 2}));
        // Merging only queues the icons. No request goes out until frames run.
        ASSERT_TRUE(TalvornTest::transport->calls().empty());
        // With two icons queued the requests go out at frames 30 and 45 and the replies come a
        // frame later, so 77 frames cover both.
        frames(30 + 45 + 2);
        ASSERT_TRUE(app->record("41_1")->icon_loaded);
        ASSERT_TRUE(app->record("41_2")->icon_loaded);
        app->newGamesListFromServer(listOfIds({2}));  // 41_1 dropped: shown until the restart
        EXPECT_EQ(keys({1, 2}), app->viewList());
    }
    restartProgram();
    grant({});
    // Downloads from before the restart are cleared, so the check for no calls at the end counts
    // only what the second panel does.
    transport->clearCalls();
    // No server list is merged into this panel. The keys, the record and the picture checked below
    // can only come from the files.
    auto app = make();
    EXPECT_EQ(keys({2}), app->viewList());
    EXPECT_TRUE(TalVorn::moreGamesEnable());
    auto rec = app->record("41_2");
    ASSERT_TRUE(rec && rec->icon_bmp);
    EXPECT_EQ(0xFF3366CCu, rec->icon_bmp->getPixel32(2, 2));
    // A first request would go out after 30 frames, so 100 frames give an unwanted download ample
    // time to show up.
    frames(100);
    EXPECT_TRUE(transport->calls().empty()) << "a known icon is not downloaded again";
}

TEST_F(MoreGamesTest, WithoutTheStorageRightNothingIsReadOrWritten) {
    icons();
    // Without the right the panel still works from memory: the icon loads, but neither the list
    // nor the picture reaches a file. Both folders are checked for the list, since a fallback from
    // one to the other would also be wrong.
    grant({true, false, std::nullopt, std::nullopt, true});
    auto app = make();
    app->newGamesListFromServer(listOfIds({1}));
    frames(40);
    EXPECT_TRUE(app->record("41_1")->icon_loaded);
    EXPECT_FALSE(rt::files::exists(rt::Folder::Private, listFile()));
    EXPECT_FALSE(rt::files::exists(rt::Folder::Documents, listFile()));
    EXPECT_FALSE(rt::files::exists(rt::Folder::Private, MoreGamesApp::DIRECTORY + "/41/1/ico.ibm"));
}

// ---- the icon queue -----------------------------------------------------------------------

TEST_F(MoreGamesTest, IconQueueWaitsThenRetriesWithGrowingWaits) {
    transport->route("GET", "https://tv.test/images/uploads/", rt::TestTransport::Reply::fail("down"));
    auto app = make();
    // Calls carry absolute frame numbers, so the start is subtracted to compare them with the
    // schedule.
    long long start = rt::Runtime::get().frameCount();
    app->newGamesListFromServer(listOfIds({1, 2}));
    // This is the sum of the first game's waits plus one frame, 211 in all. It ends just after
    // that game's fourth request at 210 and before the second game's fourth, due at 135 + 90 =
    // 225.
    frames(30 + 30 + 60 + 90 + 1);
    std::vector<long long> first, second;
    for (const auto& c : transport->calls()) {
        if (c.address.find("/i1.png") != std::string::npos) first.push_back(c.frame - start);
        if (c.address.find("/i2.png") != std::string::npos) second.push_back(c.frame - start);
    }
    // (1 + queue length) x 15 frames first, then tries x 30.
    EXPECT_EQ((std::vector<long long>{30, 60, 120, 210}), first);
    // The second game joins when the queue already holds one, so it starts at (1 + 2) x 15 = 45.
    // Its retries follow after 30 and then 60 frames.
    EXPECT_EQ((std::vector<long long>{45, 75, 135}), second);
    // Failed icons stay queued; four failures do not drop the first one.
    EXPECT_EQ(2u, app->iconQueue().size());
}

TEST_F(MoreGamesTest, ALatePictureOfAReplacedRecordNeverOverwritesTheNewOne) {
    // The old icon's download hangs; the newer record's arrives first.
    transport->route("GET", "https://tv.test/images/uploads/i1.png", rt::TestTransport::Reply::bytes(png(0xFFFF0000)).afterFrames(40));
    // The two pictures differ in colour, so the pixel checks below tell which one ended up in the
    // record and in the file.
    transport->route("GET", "https://tv.test/images/uploads/new1.png", rt::TestTransport::Reply::bytes(png(0xFF00FF00)).afterFrames(1));
    auto app = make();
    app->newGamesListFromServer(listOfIds({1}));
    frames(31);  // the old download is under way
    // Same game with a later icon date, which replaces the record while the first request, sent at
    // frame 30, is still open.
    json newer = entry(1, "200");
    newer["icon_url"] = "https://tv.test/images/uploads/new1.png";
    app->newGamesListFromServer(listOf({newer}));
    // The old reply is due about frame 70 and this runs to frame 111, so the late picture has
    // arrived before anything is checked.
    frames(80);
    auto rec = app->record("41_1");
    ASSERT_TRUE(rec->icon_loaded && rec->icon_bmp);
    EXPECT_EQ(0xFF00FF00u, rec->icon_bmp->getPixel32(1, 1));
    // The picture in memory, the stored picture and the stored date are each checked, since a late
    // reply could spoil the files even when the shown record is right.
    auto bytes = rt::files::readBytes(folder(*app), MoreGamesApp::DIRECTORY + "/41/1/ico.ibm");
    ASSERT_TRUE(bytes);
    auto img = rt::decodeImage(*bytes);
    ASSERT_TRUE(img);
    EXPECT_EQ(0xFF00FF00u, img->argb[0]);
    auto stored = rt::readUTFFile(folder(*app), MoreGamesApp::DIRECTORY + "/41/1/info.jsn");
    ASSERT_TRUE(stored);
    EXPECT_EQ("200", json::parse(*stored)["icon_last_update"]);
}

TEST_F(MoreGamesTest, AReplacedRecordShowsTheLoadingCircleUntilItsIconArrives) {
    icons(0xFF0000FF, 1);
    auto app = make();
    app->newGamesListFromServer(listOfIds({1}));
    frames(32);
    // The row and its circle are fetched once and used across the second merge, so the test also
    // relies on the row object being kept when its record changes.
    auto* row = app->view().rowAt(0);
    auto* circle = row->child<rt::MovieClip>("loadingCircle");
    ASSERT_TRUE(circle);
    EXPECT_FALSE(circle->visible());
    app->newGamesListFromServer(listOf({entry(1, "101")}));
    // No frame runs between the merge and this check: the row must switch to the circle during the
    // merge itself, not at the next tick.
    EXPECT_TRUE(circle->visible());
    frames(32);
    EXPECT_FALSE(circle->visible());
}

// ---- scrolling ----------------------------------------------------------------------------

class MoreGamesViewTest : public MoreGamesTest {
protected:
    // Nothing here clears stored lists, and dropped keys stay shown. A test that opens several
    // panels must therefore use rising sizes, or a smaller count would still show the larger list.
    void open(int n) {
        app = make();
        app->newGamesListFromServer(listOfCount(n));
        app->show(&rt::stage());
        frames(1);
    }
    View& view() { return app->view(); }
    // A drag from y1 to y2 on the stage over `steps` frames (pointer at stage coordinates).
    void drag(double y1, double y2, int steps, double x = 640) {
        // The speed is (y2 - y1) / steps stage pixels a frame, and the release comes with no frame
        // after the last move. The list moves with the pointer, so dragging from 700 to 100 goes
        // towards the end.
        auto& stage = rt::stage();
        stage.pointerDown(x, y1);
        for (int i = 1; i <= steps; ++i) {
            stage.pointerMove(x, y1 + (y2 - y1) * i / steps);
            frames(1);
        }
        stage.pointerUp(x, y2);
    }
    // The panel y of a row's lower edge for list index i, from the row showing it.
    std::optional<double> lowerEdge(int index) {
        // Rows are recycled, so the row showing a game has to be searched for by its current
        // index. An empty result means that no visible row holds that game.
        for (int j = 0; j < View::ROWS; ++j)
            if (view().rowIndex(j) == index && view().rowAt(j)->visible())
                return View::LAYER_Y + view().containerY() + view().rowAt(j)->y() + View::BTN_H;
        return std::nullopt;
    }
    std::unique_ptr<MoreGamesApp> app;
};

// The list starts at panel y 116, rows are 128 high and the last one stops with its lower edge at
// 959. The travel is thus 116 + 128 x n - 959, or 0 when that is negative: 7 games give 116 + 896
// - 959 = 53, while 6 end at 884 and cannot move.
TEST_F(MoreGamesViewTest, ScrollLimits) {
    struct Case {
        int n;
        double travel;  // how far the list can move from its top
    } cases[] = {{3, 0}, {6, 0}, {7, 53}, {8, 181}, {11, 565}, {12, 693}, {30, 2997}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        open(c.n);
        drag(300, 700, 10);  // down at the top: stays at the top
        frames(60);
        EXPECT_EQ(View::TOP_Y, view().containerY());
        // Each drag covers 600 stage pixels, so thirty of them go far beyond the longest travel of
        // 2997 and must be held at the limit.
        for (int i = 0; i < 30; ++i) {
            drag(700, 100, 6);
            frames(2);
        }
        // The list glides on after a release, so it needs time to settle before an exact position
        // can be compared.
        frames(60);
        EXPECT_EQ(View::TOP_Y - c.travel, view().containerY());
        if (c.n > 6) {
            auto edge = lowerEdge(c.n - 1);
            ASSERT_TRUE(edge) << "the last game is shown";
            EXPECT_EQ(959, *edge);
        }
        // Holds for short lists too: a row whose index lies past the last game is hidden but still
        // placed at its index.
        for (int j = 0; j < View::ROWS; ++j) {
            int index = view().rowIndex(j);
            EXPECT_EQ(index < c.n, view().rowAt(j)->visible());
            EXPECT_EQ(index * View::BTN_H, view().rowAt(j)->y()) << "row " << j << " stands at its index";
        }
        for (int i = 0; i < 30; ++i) {
            drag(100, 700, 6);
            frames(2);
        }
        frames(60);
        EXPECT_EQ(View::TOP_Y, view().containerY());
        EXPECT_EQ(0, view().glbTop());
        EXPECT_EQ(0, view().glbTop() % 2);
        // The old panel is destroyed before the next open(). Assigning over it would build the new
        // panel while the old one was still on the stage.
        app.reset();
    }
}

TEST_F(MoreGamesViewTest, ArrowsShowWithMoreThanEightGamesAndMove32PixelsAFrame) {
    // Eight games can already scroll by 181 pixels, yet show no arrows: arrows depend on the
    // number of games, not on whether the list can move.
    open(8);
    frames(2);
    EXPECT_FALSE(view().skin().getChildByName("btnUp")->visible());
    EXPECT_FALSE(view().skin().getChildByName("btnDown")->visible());
    app.reset();

    open(20);
    frames(1);
    auto* down = view().skin().getChildByName("btnDown");
    EXPECT_TRUE(down->visible());
    // At the top there is nothing above, so only the down arrow shows. The up arrow appears once
    // the list has left the top, as checked at the end.
    EXPECT_FALSE(view().skin().getChildByName("btnUp")->visible());
    // btnDown stands at panel (1221, 860): stage (1221, 688) at the panel's 0.8 height scale.
    auto& stage = rt::stage();
    stage.pointerDown(1221, 688);
    // Read after the press, so the checks show that movement comes with each frame while the arrow
    // is held, not with the press itself.
    double y0 = view().containerY();
    frames(1);
    EXPECT_EQ(y0 - 32, view().containerY());
    frames(1);
    EXPECT_EQ(y0 - 64, view().containerY());
    stage.pointerUp(1221, 688);
    frames(1);
    double afterRelease = view().containerY();
    frames(60);
    EXPECT_LT(view().containerY(), afterRelease) << "the list glides on";
    double rest = view().containerY();
    frames(10);
    EXPECT_EQ(rest, view().containerY()) << "and stops";
    EXPECT_TRUE(view().skin().getChildByName("btnUp")->visible());
}

TEST_F(MoreGamesViewTest, TapAgainstDrag) {
    open(12);
    // Row 0 stands at panel y 116..244: stage y 93..195 at the 0.8 height scale.
    struct Case {
        const char* what;
        double from, to;
        int steps;
        bool tap;
    } cases[] = {
        {"a plain tap", 150, 150, 1, true},
        {"a slow drag, 3 pixels a frame", 140, 155, 5, true},
        {"a faster drag", 130, 170, 5, false},
    };
    // The drags move 3 and 8 stage pixels a frame. Even the faster one, from 130 to 170, stays
    // inside row 0, so it is refused for its motion and not for leaving the row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        drag(c.from, c.to, c.steps, 500);
        frames(30);
        ASSERT_EQ(c.tap ? 1u : 0u, clicks.size());
        if (c.tap) {
            EXPECT_EQ(41, clicks[0]["campaign_id"]);
            // List indices start at 0 and game ids at 1, so row index 0 must report game 1.
            EXPECT_EQ(view().rowIndex(0) + 1, clicks[0]["id_game"]);
        }
        EXPECT_TRUE(view().visible()) << "the panel stays open";
        // Back to the top for the next case.
        for (int i = 0; i < 4; ++i) drag(100, 700, 4);
        frames(60);
    }
    // A press on one row and a release on another.
    clicks.clear();
    auto& stage = rt::stage();
    stage.pointerDown(500, 150);
    frames(1);
    // Stage 150 is panel 187.5 in row 0, and stage 250 is panel 312.5 in row 1, which spans 244 to
    // 372. Neither row may count this as a tap.
    stage.pointerMove(500, 250);
    stage.pointerUp(500, 250);
    frames(1);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(MoreGamesViewTest, ClosingAnnouncesOnceAndReopensWhereItWas) {
    open(20);
    EventLog log;
    log.listen(TalVorn::DISPACHER(), {TalVorn::MOREAPPS_DISMISSED});
    for (int i = 0; i < 3; ++i) drag(700, 100, 6);
    frames(60);
    double y = view().containerY();
    // The list must really have left the top, or the check after reopening would also pass for a
    // panel that resets its scroll position.
    ASSERT_LT(y, View::TOP_Y);
    // The close button at panel (1218, 62): stage (1218, 49.6).
    rt::stage().pointerDown(1218, 50);
    rt::stage().pointerUp(1218, 50);
    EXPECT_FALSE(view().visible());
    // Hiding a closed panel returns false and sends no second event, so callers may call it
    // without asking first whether the panel is open.
    EXPECT_FALSE(app->hide());
    EXPECT_EQ(1u, log.types.size());
    // Closing also takes the skin off the stage, beyond making it invisible. The next show() has
    // to attach it again.
    EXPECT_EQ(nullptr, view().skin().parent());
    app->show(&rt::stage());
    EXPECT_EQ(y, view().containerY());
    EXPECT_TRUE(app->hide());
    EXPECT_EQ(2u, log.types.size());
}
