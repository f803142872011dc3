// The house interstitial and its picture cache: the ratio choice, the picture schedule on
// the virtual clock, the disk cache, and the advert's display, animation, presses and
// safety rules.
#include "talvorn_fixture.h"
#include "standin_process.h"

#include <fstream>

#include "app/HeadlessDriver.h"
#include "runtime/ImageCodec.h"
#include "runtime/PropertyTable.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"
#include "talvorn/construct/InterstitialAds.h"
#include "talvorn/construct/PicLoader.h"

using nlohmann::json;
using talvorn::InterstitialAds;
using talvorn::PicLoader;
using talvorn::TalVorn;

namespace {

constexpr const char* PICS = "https://tv.test/images/uploads/";

// Produces real encoded bytes, so the loader's decoder and its disk cache work on a true PNG. The
// colour is ARGB, with the alpha in the top byte.
std::vector<std::uint8_t> png(int w, int h, std::uint32_t argb) {
    rt::Image img;
    img.width = w;
    img.height = h;
    img.argb.assign(std::size_t(w) * h, argb);
    return rt::encodePng(img);
}

std::shared_ptr<rt::Bitmap> bitmap() { return std::make_shared<rt::Bitmap>(); }

// Interstitial data in the service's form; `tpl` fields replace the template's.
json interstitialData(const json& tplFields = json::object(), const json& creatives = json()) {
    json tpl = {{"fill_width", 90},   {"fill_height", 90},      {"x_offset", 0},         {"y_offset", 0},
                {"x_align", "center"}, {"y_align", "center"},    {"btn_close_x", 97},     {"btn_close_y", 5},
                {"btn_close_scale", 100}, {"bg_color", 0x3B1F5C}, {"bg_alpha", 80},
                {"pic_frame", "default"}, {"pic_btn_close", "default"}};
    // Replaces whole values and also adds keys that the template lacks, such as
    // "additional_elements".
    for (auto& [k, v] : tplFields.items()) tpl[k] = v;
    // Only a null argument selects the two default creatives; an empty array is passed on as an
    // empty set.
    json set = creatives.is_null() ? json::array({{{"ratio", 100}, {"creative_url", std::string(PICS) + "c_100.png"}},
                                                  {{"ratio", 177}, {"creative_url", std::string(PICS) + "c_177.png"}}})
                                   : creatives;
    return {{"games", json::array({{{"campaign_id", 63}, {"game_id", 101}, {"interstitial_creative_id", 9001},
                                    {"market_url", "https://play.google.com/store/apps/details?id=com.maker.g"},
                                    {"creative_set", set}}})},
            {"frame_template", tpl}};
}

}  // namespace

// ---- rules ---------------------------------------------------------------------------------------

TEST(InterstitialRules, DefaultRatioAndNearestCreative) {
    // The built-in pictures come in ratios 150 and 177. The switch lies between 123 and 124, so
    // 133 already gets 177 although 150 is nearer.
    for (auto [screen, expected] : {std::pair{133, 177}, {100, 150}, {123, 150}, {124, 177}})
        EXPECT_EQ(expected, InterstitialAds::defaultRatio(screen)) << screen;

    // `expected` is the index of the chosen creative in the set, not its ratio.
    struct Case {
        std::vector<json> ratios;
        int screen;
        std::size_t expected;
    };
    for (const Case& c : std::vector<Case>{
             {{100, 150, 177}, 133, 1},        // 150 is 17 away, 177 44, 100 33
             {{120, 146}, 133, 1},             // a tie goes to the later entry
             {{5000, 7000}, 133, 0},           // none under 1000 away: the first
             {{"abc", 133}, 133, 1},           // a ratio that is no number reads as 0
             {{"177", 100}, 177, 0},           // a ratio given as text is read as a number
             {{100}, 177, 0},
         }) {
        json set = json::array();
        for (auto& r : c.ratios) set.push_back({{"ratio", r}, {"creative_url", "x"}});
        EXPECT_EQ(c.expected, InterstitialAds::nearestCreative(set, c.screen)) << set.dump() << " @" << c.screen;
    }

    // The ratio is the three digits in front of the extension. A name with another character among
    // them, or one too short to hold them, gives 0 and not an error.
    for (auto [address, ratio] : {std::pair{"https://a/frame_177.png", 177}, {"close_133.jpg", 133},
                                  {"frame_1a7.png", 0}, {"ab.png", 0}, {"", 0}})
        EXPECT_EQ(ratio, InterstitialAds::ratioOfAddress(address)) << address;
    std::vector<std::string> frames = {"f_100.png", "f_133.png", "f_177.png"};
    EXPECT_EQ(1u, InterstitialAds::findNearestRatioJpg(frames, 133));
    EXPECT_EQ(2u, InterstitialAds::findNearestRatioJpg(frames, 160));  // 27 from 133, 17 from 177
    // Neither name has a readable ratio, so both count as 0 and lie 5000 away; as with the
    // creatives, the first entry is the fallback.
    EXPECT_EQ(0u, InterstitialAds::findNearestRatioJpg({"a.png", "b.png"}, 5000));
}

TEST(PicLoaderNames, CacheFileNamesAreOneShortElementAndNeverShared) {
    // Chosen to collide under a careless naming rule: addresses that already contain the
    // replacement characters, an escape beside the character it stands for, and two long ones that
    // differ only in the last byte, which plain shortening would cut off.
    std::vector<std::string> addresses = {
        "https://tv.test/images/uploads/a.png", "https://tv.test/images/uploads/a$png", "https@##tv$test",
        "https://tv.test/a:b.png",              "https://tv.test/a@b.png",              "https://tv.test/a%40b.png",
        "https://tv.test/a#b.png",              "https://tv.test/a?x=1&y=..",           std::string(600, 'a'),
        std::string(600, 'a') + "b",           std::string(300, '/') + "x",           "",
    };
    std::set<std::string> seen;
    for (const auto& a : addresses) {
        std::string name = PicLoader::cacheFileName(a);
        EXPECT_FALSE(name.empty());
        EXPECT_LE(name.size(), PicLoader::MAX_FILE_NAME_BYTES) << a;
        // A separator would put the file in another folder, and a dot could form a parent-folder
        // element.
        EXPECT_EQ(std::string::npos, name.find_first_of("/:.")) << name;
        EXPECT_NE(".", name);
        EXPECT_TRUE(rt::safeRelativePath(name)) << name;
        EXPECT_TRUE(seen.insert(name).second) << "shared name " << name << " for " << a;
    }
    // An ordinary address stays readable: ':' becomes '@', '/' becomes '#' and '.' becomes '$'.
    EXPECT_EQ("https@##tv$test#a$png", PicLoader::cacheFileName("https://tv.test/a.png"));
}

// ---- the picture cache ---------------------------------------------------------------------------

class PicLoaderTest : public TalvornTest {};

TEST_F(PicLoaderTest, TriesOnTheScheduleThenGivesUpAndStartsAgainWhenAskedAgain) {
    std::string address = std::string(PICS) + "missing.png";
    transport->route("GET", address, rt::TestTransport::Reply::fail("unreachable"));
    PicLoader pic(false);
    auto bmp = bitmap();
    long long start = rt::Runtime::get().frameCount();
    pic.replaceBmd(bmp, 10, 10, address);
    // Well past the last try at tick 601, so a sixth try would show up in the list. The waits grow
    // by 60 ticks each time: 60, 120, 180, 240.
    frames(1000);
    std::vector<long long> at;
    for (const auto& c : transport->callsTo(address)) at.push_back(c.frame - start);
    // The first try on the first tick after the request, then 60, 180, 360 and 600 ticks later.
    EXPECT_EQ((std::vector<long long>{1, 61, 181, 361, 601}), at);
    // Giving up has to remove the entry, or the later request for the same address would not begin
    // a new schedule.
    EXPECT_TRUE(pic.queue().empty());
    EXPECT_FALSE(bmp->bitmapData);

    // Asked again: five new tries, and this time the third one succeeds.
    transport->clearRoutes();
    transport->route("GET", address, rt::TestTransport::Reply::fail("unreachable"));
    transport->route("GET", address, rt::TestTransport::Reply::fail("unreachable"));
    transport->route("GET", address, rt::TestTransport::Reply::bytes(png(8, 6, 0xFF00FF00)));
    // The five tries of the first round would otherwise be counted below.
    transport->clearCalls();
    pic.replaceBmd(bmp, -1, 12, address);
    // The third try falls on tick 181, so 200 frames cover the successful one and leave a margin
    // for the picture to arrive.
    frames(200);
    EXPECT_EQ(3u, transport->callsTo(address).size());
    ASSERT_TRUE(bmp->bitmapData);
    EXPECT_DOUBLE_EQ(8, bmp->width());  // -1 keeps the picture's width
    EXPECT_DOUBLE_EQ(12, bmp->height());
    EXPECT_TRUE(pic.queue().empty());
}

TEST_F(PicLoaderTest, BuiltInsTouchNothingAndTwoWaitersShareOneDownloadWithTheirOwnSizes) {
    PicLoader pic(false);
    for (const char* name : {"frame_default_150", "frame_default_177", "close_default_150", "close_default_177", "ads_default"}) {
        auto b = bitmap();
        pic.replaceBmd(b, -1, -1, name);
        // Checked before any frame is stepped: a built-in picture is set within replaceBmd()
        // itself.
        EXPECT_TRUE(b->bitmapData) << name;
    }
    frames(5);
    EXPECT_TRUE(transport->calls().empty());
    // Not even the cache folder is created as long as nothing was downloaded.
    EXPECT_FALSE(std::filesystem::exists(rt::folderPath(rt::Folder::Private) / PicLoader::DIRECTORY));

    std::string address = std::string(PICS) + "shared.png";
    transport->route("GET", address, rt::TestTransport::Reply::bytes(png(20, 10, 0xFFFF0000)).afterFrames(3));
    auto a = bitmap(), b = bitmap();
    // Both requests are made before the first tick, so the second one finds the address already
    // queued.
    pic.replaceBmd(a, 40, 20, address);
    pic.replaceBmd(b, 10, -1, address);
    frames(10);
    EXPECT_EQ(1u, transport->callsTo(address).size());
    ASSERT_TRUE(a->bitmapData && b->bitmapData);
    // The pixels are one shared object, and the sizes belong to the two bitmaps. From the 20 x 10
    // picture the first bitmap is stretched to 40 x 20, while the second becomes 10 wide and keeps
    // the height of 10. Changing the shared pixels would alter both.
    EXPECT_EQ(a->bitmapData, b->bitmapData);
    EXPECT_DOUBLE_EQ(40, a->width());
    EXPECT_DOUBLE_EQ(20, a->height());
    EXPECT_DOUBLE_EQ(10, b->width());
    EXPECT_DOUBLE_EQ(10, b->height());
}

TEST_F(PicLoaderTest, ALatePictureOfAnOlderRequestDoesNotReplaceTheNewerOne) {
    std::string slow = std::string(PICS) + "slow.png", fast = std::string(PICS) + "fast.png";
    // The older request is answered 18 frames after the newer one, so its picture arrives when the
    // bitmap already shows the right one.
    transport->route("GET", slow, rt::TestTransport::Reply::bytes(png(4, 4, 0xFF0000FF)).afterFrames(20));
    transport->route("GET", fast, rt::TestTransport::Reply::bytes(png(6, 6, 0xFFFF0000)).afterFrames(2));
    PicLoader pic(false);
    auto bmp = bitmap();
    pic.replaceBmd(bmp, -1, -1, slow);
    pic.replaceBmd(bmp, -1, -1, fast);
    frames(40);
    ASSERT_TRUE(pic.has(slow));  // it came, and is kept for the next one asking
    ASSERT_TRUE(bmp->bitmapData);
    EXPECT_EQ(pic.picture(fast), bmp->bitmapData);
    // The loader remembers the latest address asked for by each bitmap; a picture is only handed
    // to a bitmap that still wants that address.
    EXPECT_EQ(fast, pic.requested(bmp.get()));

    // The same with the newer picture in memory already.
    auto other = bitmap();
    std::string slow2 = std::string(PICS) + "slow2.png";
    transport->route("GET", slow2, rt::TestTransport::Reply::bytes(png(4, 4, 0xFF0000FF)).afterFrames(5));
    pic.replaceBmd(other, -1, -1, slow2);
    // Here the newer picture needs no download. The bitmap's wish must be updated on this path
    // too, or the answer for the older address would overwrite it some frames later.
    pic.replaceBmd(other, -1, -1, fast);
    frames(20);
    EXPECT_EQ(pic.picture(fast), other->bitmapData);
}

TEST_F(PicLoaderTest, TheDiskCacheKeepsThePictureAsItCame) {
    std::string address = std::string(PICS) + "sticker.png";
    auto bytes = png(16, 16, 0x80FF8000);  // half transparent
    transport->route("GET", address, rt::TestTransport::Reply::bytes(bytes));
    {
        // The loader lives in its own block so that its pictures in memory are gone before the
        // second one is made; only the file can serve that one.
        PicLoader pic(false);
        auto bmp = bitmap();
        pic.replaceBmd(bmp, -1, -1, address);
        frames(5);
        ASSERT_TRUE(bmp->bitmapData);
    }
    auto file = rt::folderPath(rt::Folder::Private) / PicLoader::DIRECTORY / PicLoader::cacheFileName(address);
    auto stored = rt::files::readBytesAt(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(bytes, *stored);  // a PNG stays the PNG it was

    // The next run reads it from the disk, with its transparency, and asks nobody.
    restartProgram();
    transport->clearCalls();
    PicLoader again(false);
    auto bmp = bitmap();
    again.replaceBmd(bmp, -1, -1, address);
    frames(3);
    ASSERT_TRUE(bmp->bitmapData);
    // Only the alpha byte is compared, 0x80 on both sides. A cache that stored the picture in a
    // format without alpha would give 0xFF.
    EXPECT_EQ(0x80FF8000u >> 24, bmp->bitmapData->getPixel32(3, 3) >> 24);
    EXPECT_TRUE(transport->calls().empty());
}

TEST_F(PicLoaderTest, BadCacheFilesAndBadPicturesEndInADownloadOrNothing) {
    std::string address = std::string(PICS) + "bad.png";
    auto folder = rt::folderPath(rt::Folder::Private) / PicLoader::DIRECTORY;
    // The loader has not run yet, so the folder for the planted file must be made by hand.
    std::filesystem::create_directories(folder);
    // A PNG header that claims a picture far beyond the decoder's bounds, then garbage.
    std::vector<std::uint8_t> huge = png(1, 1, 0xFFFFFFFF);
    // Byte 16 is the first of the four width bytes in a PNG, after the 8-byte signature and the
    // chunk's length and type. The width of 1 becomes 0x7F000001, or 2130706433.
    huge[16] = 0x7F;  // width 2^31 - ...
    std::ofstream(folder / PicLoader::cacheFileName(address), std::ios::binary)
        .write(reinterpret_cast<const char*>(huge.data()), std::streamsize(huge.size()));
    // The request itself succeeds here; it is the decoding that fails, and that has to count as a
    // failed try like a lost connection does.
    transport->route("GET", address, rt::TestTransport::Reply::text("<html>not a picture</html>"));
    transport->route("GET", address, rt::TestTransport::Reply::bytes(png(3, 3, 0xFF123456)));
    PicLoader pic(false);
    auto bmp = bitmap();
    pic.replaceBmd(bmp, -1, -1, address);
    frames(3);
    EXPECT_EQ(1u, transport->callsTo(address).size());  // the file was refused: a download
    EXPECT_FALSE(bmp->bitmapData);                       // the answer was no picture
    // The second try is due 60 ticks after the first, at tick 61, and 3 + 70 frames reach beyond
    // it.
    frames(70);
    ASSERT_TRUE(bmp->bitmapData);
    EXPECT_EQ(3, bmp->bitmapData->width());

    // A write that fails leaves no file and still hands the picture out.
    std::string other = std::string(PICS) + "other.png";
    transport->route("GET", other, rt::TestTransport::Reply::bytes(png(2, 2, 0xFF000000)));
    // Makes just the next file write fail. The hook is shared by the whole process, so it is reset
    // as soon as the download is through.
    rt::files::interruptNextWrites(1);
    auto second = bitmap();
    pic.replaceBmd(second, -1, -1, other);
    frames(3);
    rt::files::resetWriteHooks();
    EXPECT_TRUE(second->bitmapData);
    EXPECT_FALSE(std::filesystem::exists(folder / PicLoader::cacheFileName(other)));
}

// ---- the advert ------------------------------------------------------------------------------------

class InterstitialTest : public TalvornTest {
protected:
    void SetUp() override {
        TalvornTest::SetUp();
        rt::stage().setScreenSize(1920, 1080);  // ratio 133
        for (const char* name : {"c_100.png", "c_177.png", "close_x_133.png"})
            transport->route("GET", std::string(PICS) + name, rt::TestTransport::Reply::bytes(png(64, 48, 0xFF3366CC)));
        // `game` is what the advert has to hide and show again; `hiddenBefore` is a sibling that
        // was invisible from the start and must not be made visible at the end. With these two the
        // stage holds two children whenever no advert is up.
        game = std::make_shared<rt::Sprite>();
        hiddenBefore = std::make_shared<rt::Sprite>();
        hiddenBefore->setVisible(false);
        rt::stage().addChild(game);
        rt::stage().addChild(hiddenBefore);
        // Records the client's events in the order they arrive; the click handler in make() adds
        // its own mark to the same list.
        events.listen(TalVorn::DISPACHER(), {TalVorn::INTERSTITIAL_CLICKED, TalVorn::INTERSTITIAL_DISPLAYED,
                                             TalVorn::INTERSTITIAL_DISMISSED});
    }
    void TearDown() override {
        // The advert is destroyed before the base class resets the client and takes the transport
        // away, since it works with both.
        ads.reset();
        TalvornTest::TearDown();
    }
    InterstitialAds& make() {
        // Plays the facade's part on a click. The mark is written before the event goes out, so
        // the list shows the handler running ahead of the event and of the dismissal. The entry
        // may be null and is copied, so `clicked` stays valid when the advert's data is replaced.
        ads = std::make_unique<InterstitialAds>(KEY, [this](const json* entry) {
            events.types.push_back("click handler");
            TalVorn::DISPACHER().dispatchEvent(rt::Event(TalVorn::INTERSTITIAL_CLICKED));
            clicked = entry ? *entry : json();
        });
        return *ads;
    }
    void press(rt::DisplayObject& target) {
        // Aims 4 units inside the top left corner of the target's own bounds and converts that to
        // stage coordinates, so it hits whatever the advert's scale and position are. It needs a
        // target that is opaque to presses at that corner.
        rt::Point p = target.localToGlobal({target.getBounds(&target).x + 4, target.getBounds(&target).y + 4});
        rt::stage().pointerDown(p.x, p.y);
        rt::stage().pointerUp(p.x, p.y);
    }
    std::unique_ptr<InterstitialAds> ads;
    std::shared_ptr<rt::Sprite> game, hiddenBefore;
    EventLog events;
    json clicked;
};

TEST_F(InterstitialTest, ArrivesOverAScreenshotAndLeavesByTheCloseButton) {
    auto& a = make();
    EXPECT_EQ(133, a.screenRatio());
    a.newGamesListFromServer(nullptr);  // no data: logged, ignored
    json data = interstitialData();
    a.newGamesListFromServer(&data);
    frames(3);
    auto& v = a.view();
    EXPECT_EQ(std::string(PICS) + "c_100.png", v.creativeName());  // 33 from 133 against 44
    a.show(game.get(), 100);
    a.show(game.get(), 100);  // within the delay: no second display
    EXPECT_TRUE(v.expectVisible());
    // The delay of 100 ms is 3 frames at 30 frames a second, so after 4 the advert is up.
    frames(4);
    ASSERT_TRUE(v.visible());
    EXPECT_FALSE(game->visible());
    EXPECT_FALSE(hiddenBefore->visible());
    EXPECT_DOUBLE_EQ(0.8, v.mc()->scaleY());
    // The background fades in first while the advert waits below, then the advert slides up.
    EXPECT_GT(v.mc()->y(), 1000);
    // Long enough for the fade and the slide to end: the background then stands near its bg_alpha
    // of 80 percent and the advert near y = 0.
    frames(60);
    EXPECT_NEAR(0.8, v.bgAlpha(), 0.1);
    EXPECT_LT(std::abs(v.mc()->y()), 3);

    // The Back key does not close it.
    rt::NativeApplication::instance().deliverKey(rt::Keyboard::BACK);
    frames(2);
    EXPECT_TRUE(v.visible());

    press(*v.closeMc());
    // The close button only begins the way out. The advert stays visible until the animation is
    // over, so a test has to step frames before it checks the stage.
    EXPECT_TRUE(v.hideAnimation());
    frames(120);
    EXPECT_FALSE(v.visible());
    EXPECT_TRUE(game->visible());
    EXPECT_FALSE(hiddenBefore->visible());  // invisible before, invisible after
    // The screenshot and the advert's own layers must be gone from the stage, leaving the two
    // sprites of SetUp().
    EXPECT_EQ(2, rt::stage().numChildren());
    // There is no displayed event because show() is called directly; the facade is what sends it,
    // in showInterstitialAds().
    EXPECT_EQ((std::vector<std::string>{TalVorn::INTERSTITIAL_DISMISSED}), events.types);
}

TEST_F(InterstitialTest, APressOnTheCreativeClicksAndDismissesAtOnce) {
    auto& a = make();
    json data = interstitialData();
    a.newGamesListFromServer(&data);
    frames(3);
    a.show(game.get(), 100);
    frames(40);
    ASSERT_TRUE(a.view().visible());
    press(*a.view().creativeMc());
    // No frame is stepped after the press: unlike the close button, a click takes the advert away
    // without an animation, and the game is back before the player leaves for the shop.
    EXPECT_FALSE(a.view().visible());
    EXPECT_EQ((std::vector<std::string>{"click handler", TalVorn::INTERSTITIAL_CLICKED, TalVorn::INTERSTITIAL_DISMISSED}),
              events.types);
    EXPECT_EQ(101, clicked.value("game_id", 0));
    EXPECT_TRUE(game->visible());
}

TEST_F(InterstitialTest, NeverCoversTheGameWithoutItsCreativeAndClosePicture) {
    auto& a = make();
    // The close picture cannot be had: the advert would have no way out.
    transport->route("GET", std::string(PICS) + "close_gone_133.png", rt::TestTransport::Reply::fail("gone"));
    // The creatives keep their working routes, so the close picture is the only thing missing.
    json data = interstitialData({{"pic_btn_close", json::array({std::string(PICS) + "close_gone_133.png"})}});
    a.newGamesListFromServer(&data);
    // Called before any picture was loaded. The delay runs out while the close picture is still
    // absent, and that ends the display.
    a.show(game.get(), 100);
    frames(10);
    EXPECT_FALSE(a.view().visible());
    EXPECT_TRUE(game->visible());
    EXPECT_EQ(2, rt::stage().numChildren());
    // The display the facade announced is ended for the game.
    EXPECT_EQ((std::vector<std::string>{TalVorn::INTERSTITIAL_DISMISSED}), events.types);

    // A creative that never comes: the same.
    events.types.clear();
    // The template is back to the built-in close picture, so this time only the creative is
    // missing.
    json noCreative = interstitialData({}, json::array({{{"ratio", 133}, {"creative_url", std::string(PICS) + "none.png"}}}));
    transport->route("GET", std::string(PICS) + "none.png", rt::TestTransport::Reply::fail("gone"));
    a.newGamesListFromServer(&noCreative);
    a.show(game.get(), 100);
    frames(10);
    EXPECT_FALSE(a.view().visible());
    EXPECT_EQ((std::vector<std::string>{TalVorn::INTERSTITIAL_DISMISSED}), events.types);
}

TEST_F(InterstitialTest, TheCloseButtonStaysOnTopOnTheCanvasAndPressable) {
    auto& a = make();
    // An element of 2000 x 2000 starting far up and left of its anchor, large enough to lie over
    // the whole advert including the close button.
    json elements = json::array({{{"type", "bmp"}, {"bmd", "ads_default"}, {"xi", 97}, {"yi", 5}, {"x", -500},
                                  {"y", -500}, {"width", 2000}, {"height", 2000}}});
    // Three templates that would each take the button from the player: far outside and scaled to 1
    // percent, in the middle and hugely enlarged, and buried under the element above.
    for (const json& fields : {json{{"btn_close_x", 5000}, {"btn_close_y", -900}, {"btn_close_scale", 1}},
                               json{{"btn_close_x", 50}, {"btn_close_y", 50}, {"btn_close_scale", 100000}},
                               json{{"btn_close_x", 97}, {"btn_close_y", 5}, {"additional_elements", elements}}}) {
        json data = interstitialData(fields);
        a.newGamesListFromServer(&data);
        a.show(game.get(), 100);
        frames(60);
        auto& v = a.view();
        ASSERT_TRUE(v.visible()) << fields.dump();
        // Measured in the advert's own coordinates, which makes the limits independent of the
        // screen size. The tolerance of 1 allows for rounding.
        rt::Rect r = v.closeMc()->getBounds(v.mc().get());
        EXPECT_GE(r.x, -1);
        EXPECT_GE(r.y, -1);
        EXPECT_LE(r.x + r.width, InterstitialAds::DEFAULT_MC_WIDTH + 1) << fields.dump();
        EXPECT_LE(r.y + r.height, InterstitialAds::DEFAULT_MC_HEIGHT + 1) << fields.dump();
        // A scale of 1 percent must still leave a button whose longer side is at least 56 units.
        EXPECT_GE(std::max(r.width, r.height), 56) << fields.dump();
        // The last child is drawn on top and is the first to receive presses, so nothing may be
        // added to the advert after the button.
        EXPECT_EQ(v.mc()->numChildren() - 1, v.mc()->getChildIndex(v.closeMc().get()));
        // The button's origin is its middle, so this asks the stage what a press on the centre
        // would really reach.
        rt::Point centre = v.closeMc()->localToGlobal({0, 0});
        rt::DisplayObject* hit = rt::stage().pointerTargetAt(centre.x, centre.y);
        EXPECT_TRUE(hit == v.closeMc().get() || hit == v.closeBmp().get()) << fields.dump();
        v.pressClose();
        // Waits for the advert to be gone, because the next case loads new data and shows it from
        // the start.
        frames(120);
        ASSERT_FALSE(v.visible());
    }
}

TEST_F(InterstitialTest, ElementRecordsSetOnlyTheMembersOfTheTables) {
    auto& a = make();
    // The records come from the service, so each one mixes members that may be set with others
    // that must be ignored: "name", "mouseEnabled" and the unknown "bogus".
    json elements = json::array({
        {{"type", "txt"}, {"xi", 50}, {"yi", 50}, {"x", 10}, {"y", 20}, {"text", "NEW!"}, {"alpha", 0.5},
         {"size", 40}, {"bold", true}, {"color", 0xFF00FF}, {"name", "renamed"}, {"mouseEnabled", true},
         {"bogus", 1}, {"filtersArr", json::array({{{"type", "glow"}}, {{"type", "blur"}}, {{"type", "shadow"}, {"alpha", nullptr}}})}},
        {{"type", "bmp"}, {"bmd", "ads_default"}, {"xi", 0}, {"yi", 0}, {"width", 100}, {"height", 50}, {"visible", false}},
        {{"type", "movie"}, {"x", 1}},
    });
    json data = interstitialData({{"additional_elements", elements}});
    a.newGamesListFromServer(&data);
    frames(3);
    auto& list = a.view().additionalElements();
    // Three records give two elements, since the type "movie" is unknown and is left out without
    // stopping the rest.
    ASSERT_EQ(2u, list.size());
    auto* tf = dynamic_cast<rt::TextField*>(list[0].get());
    ASSERT_TRUE(tf);
    EXPECT_EQ("NEW!", tf->text());
    EXPECT_DOUBLE_EQ(0.5, tf->alpha());
    EXPECT_EQ("", tf->name);  // not a member of the tables
    // The record asks for true. An element that took presses could catch those meant for the
    // creative or the close button beneath it.
    EXPECT_FALSE(tf->mouseEnabled);
    EXPECT_FALSE(tf->selectable);
    EXPECT_EQ(40, tf->getTextFormat().size.value_or(0));
    EXPECT_TRUE(tf->getTextFormat().bold.value_or(false));
    EXPECT_EQ(0xFF00FFu, tf->textColor());
    // The anchor: the frame's corner (64, 48) + half of its 1152 x 864; then the offsets.
    EXPECT_DOUBLE_EQ(64 + 576 + 10, tf->x());
    // "xi" and "yi" are percentages of the frame, not of the whole canvas, while "x" and "y" are
    // added as plain units: 50 percent of 864 is 432, plus the corner at 48 and the offset of 20
    // gives 500.
    EXPECT_DOUBLE_EQ(48 + 432 + 20, tf->y());
    ASSERT_EQ(2u, tf->filterList().size());  // the blur is skipped
    EXPECT_TRUE(std::holds_alternative<rt::GlowFilter>(tf->filterList()[0]));
    // The shadow moved up to index 1 in place of the skipped blur. Its alpha is null in the
    // record, which keeps the default of 1 and does not read as 0.
    EXPECT_DOUBLE_EQ(1, std::get<rt::DropShadowFilter>(tf->filterList()[1]).alpha);
    auto* bmp = dynamic_cast<rt::Bitmap*>(list[1].get());
    ASSERT_TRUE(bmp && bmp->bitmapData);
    EXPECT_DOUBLE_EQ(100, bmp->width());
    EXPECT_DOUBLE_EQ(50, bmp->height());
    EXPECT_FALSE(bmp->visible());
}

TEST_F(InterstitialTest, DataFromAnImpressionAnswerShowsNextTimeAndTheCacheOutlivesTheRun) {
    grant({});  // the storage right
    auto& a = make();
    json first = interstitialData();
    a.newGamesListFromServer(&first);
    frames(3);
    a.show(game.get(), 100);
    frames(40);
    ASSERT_TRUE(a.view().visible());
    json second = interstitialData({}, json::array({{{"ratio", 133}, {"creative_url", std::string(PICS) + "c_100.png"}}}));
    second["games"][0]["game_id"] = 202;
    // With false the data is stored but the advert on screen keeps its own, so a click still
    // belongs to the game the player sees.
    a.newGamesListFromServer(&second, false);
    EXPECT_EQ(101, a.view().currentGame()->value("game_id", 0));
    a.view().pressClose();
    frames(120);
    // The waiting data is taken over once the advert has been dismissed.
    EXPECT_EQ(202, a.view().currentGame()->value("game_id", 0));

    // "data.jst" holds it for the next run.
    ads.reset();
    restartProgram();
    // The restart dropped the consent component, and with it the storage right that the file
    // needs.
    grant({});
    auto& b = make();
    // No list was handed over in this run, so the data can only come from the file read while the
    // advert was being made.
    ASSERT_TRUE(b.data());
    EXPECT_EQ(202, (*b.data())["games"][0].value("game_id", 0));

    // Data too long for the file's 16-bit count: kept for the run, the file keeps the last.
    json big = interstitialData();
    // A 16-bit count ends at 65535, so 70000 characters cannot be written with their length.
    big["games"][0]["padding"] = std::string(70000, 'x');
    b.newGamesListFromServer(&big);
    EXPECT_TRUE(b.data()->contains("games"));
    ads.reset();
    restartProgram();
    grant({});
    // The oversized data has game 101, so finding 202 shows that the file was left as it was,
    // neither cut short nor overwritten.
    EXPECT_EQ(202, (*make().data())["games"][0].value("game_id", 0));
}

// ---- against the stand-in --------------------------------------------------------------------------

TEST_F(InterstitialTest, ShowsFromTheStandInAndReportsItsImpressionAndClick) {
    auto log = base_ / "requests.log";
    StandIn server(log, KEY);
    ASSERT_FALSE(server.base.empty()) << "the stand-in did not start";
    // Must come before start(), or the first authorisation request would go to the scripted
    // transport.
    useStandIn(server.base);
    // Registers the advert with the facade, so it is there when the authorisation answer brings
    // its data.
    talvorn::installInterstitialAds();
    grant({});
    start();
    ASSERT_TRUE(until([] { return TalVorn::authGuard() == 1; }));
    // This local hides the fixture's member of the same name, which stays empty here because the
    // facade owns the advert.
    auto* ads = dynamic_cast<InterstitialAds*>(TalVorn::interstitial());
    ASSERT_TRUE(ads);
    // The pictures arrive over a real connection. Showing the advert before they are ready would
    // end it at once with a dismissal.
    ASSERT_TRUE(until([&] { return ads->view().ready(); }));

    TalVorn::showInterstitialAds(game.get());
    // Waits for the slide to end as well, so that the press lands on a creative that has stopped
    // moving.
    ASSERT_TRUE(until([&] { return ads->view().visible() && std::abs(ads->view().mc()->y()) < 3; }, 200));
    // Read before the press, since the dismissal may put other data in place.
    int gameId = ads->view().currentGame()->value("game_id", 0);
    press(*ads->view().creativeMc());
    EXPECT_FALSE(ads->view().visible());
    EXPECT_EQ((std::vector<std::string>{TalVorn::INTERSTITIAL_DISPLAYED, TalVorn::INTERSTITIAL_CLICKED,
                                        TalVorn::INTERSTITIAL_DISMISSED}),
              events.types);
    ASSERT_EQ(1u, opener->opened.size());
    // The reports leave after the press and reach the log later, so the file is read again on each
    // poll until both the impression and the click are in it.
    ASSERT_TRUE(until([&] {
        int reports = 0;
        for (const auto& line : logLines(log)) {
            std::string event = line.value("event", "");
            reports += event == "talvorn-interstitial-impression" || event == "talvorn-interstitial-click";
        }
        return reports >= 2;
    }));
    for (const auto& line : logLines(log)) {
        // Holds for all logged requests, the authorisation and the pictures included, so one that
        // the server refuses fails the test by its own line.
        EXPECT_EQ(200, line.value("status", 0)) << line.dump();
        if (line.value("event", "") == "talvorn-interstitial-click")
            EXPECT_NE(std::string::npos, line.value("target", "").find("&game_id=" + std::to_string(gameId)));
    }
}

// The facade reaches the advert as the game will: the headless driver's step asks for it.
TEST_F(InterstitialTest, TheDriverStepShowsItThroughTheFacade) {
    talvorn::installInterstitialAds();
    grant({});
    // The creative is a built-in picture, so the advert is ready without a download and a few
    // frames are enough.
    json data = interstitialData({}, json::array({{{"ratio", 133}, {"creative_url", "ads_default"}}}));
    json auth = json::parse(authAnswer());
    // Puts the data into a complete authorisation answer, which makes it travel the same way as in
    // the game: answer, facade, advert.
    auth["interstitials"] = data;
    answer("getAuth/index", auth.dump());
    start();
    frames(3);
    auto* ads = dynamic_cast<InterstitialAds*>(TalVorn::interstitial());
    ASSERT_TRUE(ads && ads->data());
    std::string error;
    // An unreadable script gives no steps and the reason in `error`.
    auto steps = app::parseSteps("house-interstitial; wait 30", error);
    ASSERT_TRUE(steps) << error;
    app::Driver driver;
    EXPECT_EQ(0, driver.run(*steps)) << driver.error();
    EXPECT_TRUE(ads->view().visible());
    EXPECT_EQ(1u, count("sendData/interstitialImpression"));
    // The facade announces the display exactly once, and after 30 frames nothing has dismissed it.
    EXPECT_EQ((std::vector<std::string>{TalVorn::INTERSTITIAL_DISPLAYED}), events.types);
}
