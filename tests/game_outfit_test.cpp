/*
 * Checks how a list of item numbers dresses the doll: entry k of the list picks the frame of layer
 * "pk", and an entry of 0 picks that layer's last, empty frame. The fixture builds a fresh doll on
 * the stage, the tests send lists through game::displayPerson or game::resetGame, and then they
 * read frames, visibility and child clips back from the layers. Tables of cases cover plain
 * display, items with two looks and clips inside a look that follow other categories. Further
 * tests check the artwork these rules lean on, such as frame counts, areas and thumbnails, and the
 * three framings that move the doll.
 */
#include "game/Outfit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "library/DollSymbols.h"
#include "library/Library.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"

namespace {

using rt::MovieClip;

// Fixture with one doll on the stage. The reset comes first because the runtime is one shared
// object and would otherwise carry state from an earlier test. The doll symbols must be registered
// before the registry can create the doll, and one frame is stepped before a test looks at it. A
// failed ASSERT in SetUp keeps the test body from running, so the bodies use doll without checking
// it.
class OutfitTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Runtime::get().reset();
        library::registerDollSymbols();
        doll = rt::ClassRegistry::create(library::kDollSymbol);
        ASSERT_TRUE(doll);
        holder = rt::create<MovieClip>();
        rt::stage().addChild(holder);
        holder->addChild(doll);
        rt::Runtime::get().stepFrame();
    }

    // Throws when the layer is missing, so callers can use the reference directly and a wrong name
    // shows up as a failed test that gives the name.
    MovieClip& layer(const std::string& name) {
        auto* mc = container()->child<MovieClip>(name);
        if (!mc) throw std::runtime_error("no layer " + name);
        return *mc;
    }
    rt::DisplayObjectContainer* container() { return dynamic_cast<rt::DisplayObjectContainer*>(doll.get()); }
    static std::string p(int k) { return "p" + std::to_string(k); }
    // Frames count from 1, so a result of 0 means that the layer's current frame holds no "con"
    // clip. It cannot be mistaken for look 1 or 2.
    int conFrame(const std::string& name) {
        auto* con = layer(name).child<MovieClip>("con");
        return con ? con->currentFrame() : 0;
    }

    // An outfit from {category, item} pairs over a new list.
    static std::vector<int> outfit(std::map<int, int> items) {
        // Starting from newPersonArray keeps entry 0 at its usual 28, so results can be compared
        // with whole lists. Keys must lie within 0 to 15, as the index is not checked.
        auto list = game::newPersonArray();
        for (auto [k, v] : items) list[k] = v;
        return list;
    }

    std::shared_ptr<MovieClip> holder;
    rt::DisplayObjectPtr doll;
};

TEST_F(OutfitTest, ANewOutfitIs28AndNothingWorn) {
    // Sixteen entries: index 0 holds 28, and indexes 1 to 15 are the categories shown on layers p1
    // to p15.
    std::vector<int> expected(16, 0);
    expected[0] = 28;
    EXPECT_EQ(expected, game::newPersonArray());
}

TEST_F(OutfitTest, ANewOutfitShowsEveryLayerOnItsLastFrame) {
    game::displayPerson(game::newPersonArray(), doll.get());
    for (int k = 1; k <= 15; ++k) {
        // Compared with totalFrames rather than a number, because the layers differ in how many
        // items they have.
        EXPECT_EQ(layer(p(k)).totalFrames(), layer(p(k)).currentFrame()) << p(k);
        EXPECT_TRUE(layer(p(k)).visible()) << p(k);
        EXPECT_EQ(0, layer(p(k)).numChildren()) << p(k) << " shows something when nothing is worn";
    }
    // Categories 1, 4 and 7 have a second layer, named with a trailing "n", which has to move
    // together with the first.
    for (int k : {1, 4, 7}) EXPECT_EQ(layer(p(k)).totalFrames(), layer(p(k) + "n").currentFrame()) << p(k) << "n";
}

struct DisplayCase {
    const char* name;
    std::vector<std::vector<int>> lists;  // displayed in order; the last one is checked
    std::map<std::string, int> frames;    // layer -> frame (0: its last frame)
    // Layers left out of this map or of frames are not checked in that case.
    std::map<std::string, bool> visible;
};

// GoogleTest finds this overload by the argument's type and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DisplayTable : public OutfitTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayTable, ShowsTheListOnTheLayers) {
    const DisplayCase& c = GetParam();
    // The lists go onto the same doll one after another, so a case can prove that nothing from an
    // earlier list stays behind.
    for (auto& list : c.lists) game::displayPerson(list, doll.get());
    for (auto& [name, frame] : c.frames) {
        // A frame of 0 cannot be a real frame, which leaves it free to mean the layer's last one.
        int want = frame ? frame : layer(name).totalFrames();
        EXPECT_EQ(want, layer(name).currentFrame()) << name;
    }
    for (auto& [name, vis] : c.visible) EXPECT_EQ(vis, layer(name).visible()) << name;
}

// Unlike outfit(), this sets size and first entry freely, for lists that do not have the normal
// form. The keys must be smaller than size: the short list below uses size 4 with keys 1 and 3.
std::vector<int> list(std::map<int, int> items, int size = 16, int lead = 28) {
    std::vector<int> l(size, 0);
    if (size > 0) l[0] = lead;
    for (auto [k, v] : items) l[k] = v;
    return l;
}

// A worn category 2 hides p3 and p4 but leaves their frames and p4n alone, so {2: 5, 4: 6} still
// has p4 on frame 6. In the last case category 3 asks for frame 99, which p3 lacks. Layers p1 and
// p2 have moved by then, while p8 stays on 4 from the first list although 6 was asked for. Layer
// p5, emptied by the second list, still reaches its last frame, and p3 and p4 stay visible despite
// the item in category 2.
INSTANTIATE_TEST_SUITE_P(
    Outfit, DisplayTable,
    ::testing::Values(
        DisplayCase{"ItemsGoToTheirFrames",
                    {list({{1, 4}, {3, 9}, {4, 2}, {7, 31}, {11, 27}, {12, 28}, {14, 1}})},
                    {{"p1", 4}, {"p1n", 4}, {"p3", 9}, {"p4", 2}, {"p4n", 2}, {"p7", 31}, {"p7n", 31}, {"p11", 27},
                     {"p12", 28}, {"p14", 1}, {"p2", 0}, {"p5", 0}},
                    {{"p3", true}, {"p4", true}}},
        DisplayCase{"ADressHidesTopAndBottomButNotTheBottomsSecondLayer",
                    {list({{4, 6}}), list({{2, 5}, {4, 6}})},
                    {{"p2", 5}, {"p4", 6}, {"p4n", 6}},
                    {{"p3", false}, {"p4", false}, {"p4n", true}}},
        DisplayCase{"TakingTheDressOffShowsThemAgain",
                    {list({{2, 5}}), list({})},
                    {{"p2", 0}, {"p3", 0}, {"p4", 0}},
                    {{"p3", true}, {"p4", true}}},
        DisplayCase{"ALoadedListWithDressAndTopShowsTheDress",
                    {list({{2, 12}, {3, 7}, {4, 3}})},
                    {{"p2", 12}, {"p3", 7}, {"p4", 3}},
                    {{"p2", true}, {"p3", false}, {"p4", false}}},
        DisplayCase{"AShortListWearsNothingInTheCategoriesItLacks",
                    {list({{1, 5}, {2, 3}, {3, 7}, {4, 2}, {9, 9}, {12, 4}}), list({{1, 2}, {3, 6}}, 4, 7)},
                    {{"p1", 2}, {"p1n", 2}, {"p3", 6}, {"p2", 0}, {"p4", 0}, {"p4n", 0}, {"p9", 0}, {"p12", 0}},
                    {{"p3", true}, {"p4", true}}},
        DisplayCase{"AFrameALayerLacksStopsTheDisplayThere",
                    {list({{5, 3}, {8, 4}}), list({{1, 3}, {2, 2}, {3, 99}, {4, 1}, {8, 6}})},
                    {{"p1", 3}, {"p2", 2}, {"p3", 0}, {"p4", 0}, {"p8", 4}, {"p5", 0}},
                    {{"p3", true}, {"p4", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both a clip without any of the layers and a null doll must be accepted. The list wears an item
// in category 1, so there is something to display that has nowhere to go.
TEST_F(OutfitTest, ADollWithoutItsLayersIsLeftAlone) {
    auto bare = rt::create<MovieClip>();
    EXPECT_NO_THROW(game::displayPerson(outfit({{1, 1}}), bare.get()));
    EXPECT_NO_THROW(game::displayPerson(outfit({{1, 1}}), nullptr));
    EXPECT_NO_THROW(game::check(bare.get()));
}

struct CheckCase {
    const char* name;
    std::map<int, int> items;
    int p5Con;  // 0: p5 holds no two-look item
    int p6Con;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckTable : public OutfitTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTable, ChoosesTheLookOfTwoLookItems) {
    const CheckCase& c = GetParam();
    // The test does not call game::check itself, so displayPerson has to make the choice of look
    // as part of its work.
    game::displayPerson(outfit(c.items), doll.get());
    // A 0 in the table skips the comparison, so a case says nothing about the layer it does not
    // name.
    if (c.p5Con) {
        EXPECT_EQ(c.p5Con, conFrame("p5"));
    }
    if (c.p6Con) {
        EXPECT_EQ(c.p6Con, conFrame("p6"));
    }
}

// The look depends on what is visible in category 4, not just on what is listed. Item 17 of
// category 5 takes look 1 with {4: 1}, but adding {2: 3} hides p4 and the look becomes 2. The
// items of category 6 differ: with {4: 20}, item 18 takes look 1, item 20 takes look 2 and item 22
// takes look 1. Item 20 also takes look 2 when category 5 holds item 11.
INSTANTIATE_TEST_SUITE_P(
    Outfit, CheckTable,
    ::testing::Values(
        CheckCase{"BootsUnderTrousers1", {{5, 17}, {4, 1}}, 1, 0},
        CheckCase{"BootsUnderTrousers20", {{5, 17}, {4, 20}}, 1, 0},
        CheckCase{"BootsOverTrousers8", {{5, 17}, {4, 8}}, 2, 0},
        CheckCase{"BootsWithoutBottom", {{5, 17}}, 2, 0},
        CheckCase{"BootsWhenTheDressHidesTrousers1", {{5, 17}, {4, 1}, {2, 3}}, 2, 0},
        CheckCase{"Socks18UnderTrousers1", {{6, 18}, {4, 1}}, 0, 1},
        CheckCase{"Socks18UnderTrousers20", {{6, 18}, {4, 20}}, 0, 1},
        CheckCase{"Socks18WithSkirt", {{6, 18}, {4, 8}}, 0, 2},
        CheckCase{"Socks20WithTrousers20", {{6, 20}, {4, 20}}, 0, 2},
        CheckCase{"Socks20WithShoes11", {{6, 20}, {5, 11}}, 0, 2},
        CheckCase{"Socks20WithTrousers1", {{6, 20}, {4, 1}}, 0, 1},
        CheckCase{"Socks20WhenTheDressHidesTrousers20", {{6, 20}, {4, 20}, {2, 1}}, 0, 1},
        CheckCase{"Socks22WithTrousers8", {{6, 22}, {4, 8}}, 0, 1},
        CheckCase{"Socks22WithTrousers20", {{6, 22}, {4, 20}}, 0, 1},
        CheckCase{"Socks22WithSkirt3", {{6, 22}, {4, 3}}, 0, 2},
        CheckCase{"Socks22WithoutBottom", {{6, 22}}, 0, 2},
        CheckCase{"BootsAndSocksTogether", {{5, 17}, {6, 22}, {4, 20}}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Item 17 is asked for in all three calls and only category 4 changes. Going from 1 to 2 and back
// to 1 shows that the look is chosen again on each display, not just when the item is first put
// on.
TEST_F(OutfitTest, TheTwoLookChoiceFollowsEachDisplay) {
    game::displayPerson(outfit({{5, 17}, {4, 1}}), doll.get());
    ASSERT_EQ(1, conFrame("p5"));
    game::displayPerson(outfit({{5, 17}, {4, 2}}), doll.get());
    EXPECT_EQ(2, conFrame("p5"));
    game::displayPerson(outfit({{5, 17}, {4, 20}}), doll.get());
    EXPECT_EQ(1, conFrame("p5"));
}

TEST_F(OutfitTest, EveryLayerHasAFramePerItemAndALastEmptyFrame) {
    for (int k = 1; k <= 15; ++k) {
        auto& mc = layer(p(k));
        // One frame for each item number plus the empty one at the end, which is what lets an item
        // number serve directly as a frame number.
        ASSERT_EQ(library::dollItemCount(k) + 1, mc.totalFrames()) << p(k);
        for (int i = 1; i <= library::dollItemCount(k); ++i) {
            mc.gotoAndStop(i);
            // A number without an item keeps an empty frame, so the items after it still stand on
            // the frame of their own number.
            if (!library::dollHasItem(k, i)) {
                EXPECT_EQ(0, mc.numChildren()) << p(k) << " item " << i;
                continue;
            }
            ASSERT_GT(mc.numChildren(), 0) << p(k) << " has no look for item " << i;
            // A child that draws nothing would pass the count above, so the bounds are checked as
            // well.
            EXPECT_FALSE(mc.getBounds(&mc).isEmpty()) << p(k) << " item " << i;
            // These are the painted categories. Their looks are split into areas p1 and p2, and
            // each area must hold exactly one child, because painting masks the child at index 0.
            if (k == 11 || k == 13 || k == 15) {
                for (const char* area : {"p1", "p2"}) {
                    auto* a = mc.child<rt::DisplayObjectContainer>(area);
                    ASSERT_TRUE(a) << p(k) << " item " << i << " lacks area " << area;
                    ASSERT_EQ(1, a->numChildren()) << p(k) << " item " << i << " " << area;
                    EXPECT_FALSE(a->getRect(a).isEmpty());
                }
            }
        }
        mc.gotoAndStop(mc.totalFrames());
        EXPECT_EQ(0, mc.numChildren()) << p(k);
    }
    // The same item number is sent to both layers of a pair, so their frame counts have to agree.
    for (int k : {1, 4, 7}) EXPECT_EQ(layer(p(k)).totalFrames(), layer(p(k) + "n").totalFrames()) << p(k) << "n";
}

TEST_F(OutfitTest, TwoLookItemsHoldATwoFrameCon) {
    // The same category and item pairs that the look table above uses. Each needs a "con" clip
    // whose two frames both show something.
    for (auto [k, i] : std::vector<std::pair<int, int>>{{5, 17}, {6, 18}, {6, 20}, {6, 22}}) {
        layer(p(k)).gotoAndStop(i);
        auto* con = layer(p(k)).child<MovieClip>("con");
        ASSERT_TRUE(con) << p(k) << " item " << i;
        EXPECT_EQ(2, con->totalFrames());
        for (int f : {1, 2}) {
            con->gotoAndStop(f);
            EXPECT_EQ(1, con->numChildren()) << p(k) << " item " << i << " look " << f;
        }
    }
}

TEST_F(OutfitTest, PaintGuidesShowPerPaintedCategoryAndNoneOnFrame8) {
    auto& xx = layer("xx_mc");
    ASSERT_EQ(8, xx.totalFrames());
    for (int f = 1; f <= 8; ++f) {
        xx.gotoAndStop(f);
        // Frames 1, 3 and 5 must have both guides. The other five frames, including the last, must
        // be entirely empty.
        bool guides = f == 1 || f == 3 || f == 5;
        EXPECT_EQ(guides, xx.getChildByName("p1") != nullptr) << "frame " << f;
        EXPECT_EQ(guides, xx.getChildByName("p2") != nullptr) << "frame " << f;
        if (!guides) {
            EXPECT_EQ(0, xx.numChildren()) << "frame " << f;
        }
    }
}

TEST_F(OutfitTest, ThePaintAreaCoversTheAreasOfThePaintedMakeup) {
    auto* hit = container()->getChildByName("hit_mc");
    ASSERT_TRUE(hit);
    // Both rectangles are measured in the doll's own space, so its position and scale on the stage
    // do not matter.
    rt::Rect box = hit->getBounds(doll.get());
    for (int k : {11, 13, 15}) {
        layer(p(k)).gotoAndStop(1);
        for (const char* area : {"p1", "p2"}) {
            rt::Rect r = layer(p(k)).getChildByName(area)->getBounds(doll.get());
            // Containing two opposite corners is enough to contain the whole rectangle. Only item
            // 1 of each painted category is measured.
            EXPECT_TRUE(box.contains(r.x, r.y) && box.contains(r.right(), r.bottom())) << p(k) << " " << area;
        }
    }
}

struct FollowCase {
    const char* name;
    int layerCategory, item;     // the look that holds the clip
    std::map<int, int> outfit;   // besides that item
    int frame;
};

void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class FollowTable : public OutfitTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTable, ClipsInsideLooksTakeTheirFrameFromTheOutfit) {
    const FollowCase& c = GetParam();
    auto items = c.outfit;
    // Set after the copy, so the item that holds the clip wins over any entry the case gives for
    // the same category.
    items[c.layerCategory] = c.item;
    // The look is made afresh when its layer comes to it from another frame.
    game::displayPerson(game::newPersonArray(), doll.get());
    game::displayPerson(outfit(items), doll.get());
    auto& mc = layer(p(c.layerCategory));
    MovieClip* follower = nullptr;
    // Clips made from a named symbol are the ones that follow the outfit, so unnamed clips are
    // passed over. If a look held several named clips, the last would be taken.
    for (auto& ch : mc.children())
        if (auto* m = dynamic_cast<MovieClip*>(ch.get()); m && !m->symbolName().empty()) follower = m;
    ASSERT_TRUE(follower);
    EXPECT_EQ(c.frame, follower->currentFrame());
    // A clip left playing could show the right frame now and move off it on the next step.
    EXPECT_FALSE(follower->isPlaying());
}

// The hem in category 3 takes frame 2 with {4: 1} and frame 1 with {4: 2} or nothing. The clips in
// category 10 copy a number instead: item 5 copies category 11, so 9 gives frame 9, and item 12
// copies category 13. The last case wears only category 11 and expects frame 1, which proves that
// item 12 does not read it.
INSTANTIATE_TEST_SUITE_P(
    Outfit, FollowTable,
    ::testing::Values(FollowCase{"HemTuckedIntoTrousers1", 3, 1, {{4, 1}}, 2},
                      FollowCase{"HemLooseOverSkirt", 3, 1, {{4, 2}}, 1},
                      FollowCase{"HemLooseWithoutBottom", 3, 1, {}, 1},
                      FollowCase{"GemLikeEyeshadow", 10, 5, {{11, 9}}, 9},
                      FollowCase{"GemWithoutEyeshadow", 10, 5, {}, 1},
                      FollowCase{"HeartLikeBlush", 10, 12, {{13, 27}}, 27},
                      FollowCase{"HeartWithoutBlush", 10, 12, {{11, 4}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutfitTest, ResetInDressUpClearsTheClothesOnly) {
    auto listNow = outfit({{1, 3}, {2, 4}, {10, 7}, {11, 2}, {15, 5}});
    game::displayPerson(listNow, doll.get());
    // The list is changed in place and the doll is displayed again from it. A null cursor must be
    // accepted here.
    game::resetGame(listNow, game::kPersonFlagDressUp, doll.get(), nullptr);
    EXPECT_EQ(outfit({{11, 2}, {15, 5}}), listNow);
    EXPECT_EQ(layer("p1").totalFrames(), layer("p1").currentFrame());
    EXPECT_EQ(2, layer("p11").currentFrame());
}

// Categories 11, 12 and 15 are cleared while 3 stays. The doll was not displayed beforehand, so
// finding p3 on frame 3 proves that the reset itself shows the list. The cursor must end on frame
// 2, its resting frame, with the pointer visible again.
TEST_F(OutfitTest, ResetInFaceCareClearsTheMakeupAndStopsTheCursor) {
    auto cursorDef = std::make_shared<rt::TimelineDef>();
    cursorDef->frames(2);
    auto cursor = rt::create<MovieClip>(cursorDef);
    rt::stage().hidePointer();
    auto listNow = outfit({{3, 3}, {11, 2}, {12, 4}, {15, 5}});
    game::resetGame(listNow, game::kPersonFlagFaceCare, doll.get(), cursor.get());
    EXPECT_EQ(outfit({{3, 3}}), listNow);
    EXPECT_EQ(2, cursor->currentFrame());
    EXPECT_FALSE(rt::stage().pointerHidden());
    EXPECT_EQ(3, layer("p3").currentFrame());
    EXPECT_EQ(layer("p12").totalFrames(), layer("p12").currentFrame());
}

TEST_F(OutfitTest, ResetOfAShortListFillsTheClearedEntries) {
    std::vector<int> shortList{5, 2};
    game::resetGame(shortList, game::kPersonFlagDressUp, doll.get(), nullptr);
    // The list grows from 2 to 11 entries: index 0 keeps its 5 and indexes 1 to 10 become 0. It is
    // not filled up to the usual 16.
    EXPECT_EQ((std::vector<int>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), shortList);
}

TEST_F(OutfitTest, FramingsTweenTheDollInOneSecond) {
    auto check = [&](double x, double y, double scale) {
        EXPECT_NEAR(x, doll->x(), 1e-6);
        EXPECT_NEAR(y, doll->y(), 1e-6);
        EXPECT_NEAR(scale, doll->scaleX(), 1e-6);
        EXPECT_NEAR(scale, doll->scaleY(), 1e-6);
    };
    game::sfFun1(doll);
    rt::Runtime::get().stepFrames(10);
    // Part of the way through, the scale must not have reached its target, which tells a tween
    // from a jump.
    EXPECT_NE(6.66, doll->scaleX());
    rt::Runtime::get().stepFrames(25);
    check(-856, 953, 6.66);
    // Each framing starts from where the previous one ended, so these checks also show that the
    // targets are absolute. The last two differ only in x.
    game::sfFun(doll);
    rt::Runtime::get().stepFrames(35);
    check(-295, 42, 1.33);
    game::sfFunShow(doll);
    rt::Runtime::get().stepFrames(35);
    check(-200, 42, 1.33);
}

TEST(OutfitArt, EveryItemHasAThumbnailAndNoItem13InCategories12And14) {
    for (int k = 1; k <= 15; ++k)
        for (int i = 1; i <= library::dollItemCount(k); ++i) {
            if (!library::dollHasItem(k, i)) {
                // Reached only for numbers without an item, so a gap anywhere but at item 13 of
                // categories 12 and 14 fails.
                EXPECT_TRUE((k == 12 || k == 14) && i == 13);
                EXPECT_THROW(library::art(library::itemThumbRef(k, i)), std::runtime_error);
                continue;
            }
            auto thumb = library::art(library::itemThumbRef(k, i));
            rt::Rect r = thumb->getRect(nullptr);
            EXPECT_FALSE(r.isEmpty()) << k << "/" << i;
            // Only the horizontal centre is checked, within 1 unit: x = -20 with width 41 has its
            // centre at 0.5 and passes.
            EXPECT_NEAR(0, r.x + r.width / 2, 1) << "thumbnail " << k << "/" << i << " is centred";
        }
}

}  // namespace
