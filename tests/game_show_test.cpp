// The outfit's save and load buttons and the show screen, on the real root scene: the bytes of
// the one slot, save and load across a restart, refused outfits, the press sounds, the album,
// desktop and wallpaper roads with the scripted extension forms, the picture's content and
// the print offered by the show screen.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Program.h"
#include "extensions/Extensions.h"
#include "gallery/GallerySymbols.h"
#include "gallery/GalleryWallpaper.h"
#include "game/RootScene.h"
#include "game/ShowScreen.h"
#include "game/Install.h"
#include "library/DollSymbols.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Device.h"
#include "runtime/ImageCodec.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"

namespace fs = std::filesystem;
using extensions::Outcome;
using extensions::Reply;
using game::RootScene;
using game::ShowScreen;
using gallery::GalleryWallpaper;
using Ints = std::vector<int>;

namespace {

// Clothes and makeup from every category but 2 (a dress would hide categories 3 and 4).
const Ints kDressed = {28, 5, 0, 7, 9, 3, 4, 2, 6, 8, 10, 1, 14, 27, 28, 20};
// A second valid outfit, put on so that a load which changes the list can be told from one that
// leaves it alone. It differs from kDressed in most categories, for instance 1 against 5 in
// category 1; categories 2 and 7 hold the same number in both.
const Ints kOther = {28, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// Builds the text form that the slot stores: numbers with a comma between them and none at either
// end, so {28, 5} gives "28,5". Expected slot contents are compared with this text, so a space or
// a trailing comma here would break those tests.
std::string join(const Ints& list) {
    std::string s;
    for (std::size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + std::to_string(list[i]);
    return s;
}

// Whether two colours are near each other (JPEG and smoothing blur a little).
bool near(unsigned a, unsigned b, int tol = 40) {
    // Takes blue, green and red in turn from the low three bytes; alpha is left out. The tolerance
    // is inclusive and applies to each channel alone: with 40, 0x50 against 0x78 passes and 0x50
    // against 0x79 fails.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tol) return false;
    return true;
}

// Eight upper-case digits with leading zeros, used in failure messages. The buffer has room for
// them and the terminating zero.
std::string hex(unsigned argb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", argb);
    return buf;
}

// Pixels lie row after row, so in a picture 1280 wide the point (10, 2) is entry 2 * 1280 + 10 =
// 2570. There is no bounds check: the caller keeps x and y inside the picture.
unsigned pixelOf(const rt::Image& img, int x, int y) { return img.argb[std::size_t(y) * std::size_t(img.width) + std::size_t(x)]; }

// Drives the program frame by frame through the stage's pointer. No program runs until a test
// calls start() itself, because device and language vary by test. The data folder lives as long as
// the test, while start() resets the process-wide state, so a second start() acts as a restart
// that finds the earlier files.
class Show : public ::testing::Test {
protected:
    // Keeps the device found before the test, since start() runs the program as another one and
    // TearDown has to put this one back.
    void SetUp() override {
        device_ = rt::device();
        dir_ = makeTempDir("tardimo_show_");
        fs::create_directories(dir_);
    }
    // Undoes what is shared by the whole process: gallery, extensions, banner texts, write hooks,
    // runtime, stores, catalogue, device and data root. Whatever is missed here carries over into
    // the next test. The folder goes last, and a failure to remove it is ignored through the error
    // code.
    void TearDown() override {
        GalleryWallpaper::resetForTests();
        extensions::resetForTests();
        gallery::setMessageTextSource({});
        rt::files::resetWriteHooks();
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        rt::setDevice(device_);
        rt::setDataRoot({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A fresh start of the program on a device, with the same data folder each time.
    void start(const std::string& device = "desktop", const std::string& lang = "en") {
        // Drops what an earlier start() in the same test left in the process, before the new
        // program is set up. The extensions go too, so test forms have to be installed again after
        // each start().
        GalleryWallpaper::resetForTests();
        extensions::resetForTests();
        rt::LocalStore::resetAllForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        app::setRootSceneFactory(game::install());
        app::Options o;
        o.headless = true;
        o.device = device;
        o.lang = lang;
        o.dataDir = dir_.string();
        app::startProgram(o);
        // The recorder goes in once the program has started. Sounds from before this point are not
        // among its events, and each start() fetches the pointer anew.
        recorder_ = &rt::useRecordingBackend();
        root_ = std::dynamic_pointer_cast<RootScene>(rt::stage().getChildAtShared(0));
        // A fatal assertion ends just the helper it stands in. The test that called start() runs
        // on and has to notice the recorded failure by itself.
        ASSERT_TRUE(root_);
        step(3);  // start-up, then the title
    }

    // Time in these tests is a count of frames, so waits such as a banner's length or an answer's
    // time-out are exact and need no clock.
    void step(int n = 1) { rt::Runtime::get().stepFrames(n); }

    // Enters a screen and lets its set-up run.
    void goTo(int frame) {
        // Jumps straight to the frame without its forward button. The two frames let the screen's
        // set-up find its marker and wire the buttons; the check after them catches a screen that
        // has moved on by itself.
        root_->gotoAndStop(frame);
        step(2);
        ASSERT_EQ(frame, root_->currentFrame());
    }

    // A press, one frame, a release, at the centre of a visible named object.
    void tap(const std::string& name) {
        // The lookup fails for a hidden object, so a tap also asks that the button is showing. The
        // pointer aims at the centre of the bounds on the stage. No frame runs after the release,
        // so a test that looks at a banner or a delayed answer steps further itself.
        rt::DisplayObject* d = app::findByPath(name);
        ASSERT_NE(nullptr, d) << name;
        rt::Stage& st = rt::stage();
        rt::Rect b = d->getBounds(&st);
        const double x = b.x + b.width / 2, y = b.y + b.height / 2;
        st.pointerMove(x, y);
        st.pointerDown(x, y);
        step();
        st.pointerUp(x, y);
    }

    // Finds hidden children as well, unlike the path lookup in tap(), so that a test can ask a
    // button whether it is visible.
    rt::DisplayObject* child(const char* name) const { return root_->getChildByName(name); }
    ShowScreen& show() const { return *root_->show; }
    std::shared_ptr<GalleryWallpaper> gallery() const { return GalleryWallpaper::instance(); }
    // The same file that writeUTFFile and readUTFFile reach through Folder::Private, as a plain
    // path for tests that need the raw bytes or put something other than a file there.
    fs::path slotFile() const { return dir_ / "private" / ShowScreen::SLOT; }

    // The message clip rests on its last frame; one that played lately stands before it.
    bool played(const char* symbol) const {
        // A missing clip counts as not played. The answer holds just while the banner runs: once
        // it has come to rest, it looks the same as one that was not started, so tests ask within
        // a few frames of the cause.
        rt::MovieClip* clip = gallery()->messageClip(symbol);
        return clip && clip->currentFrame() < clip->totalFrames();
    }

    void expectDollShows(const Ints& outfit) const {
        // Layer p1 stands for entry 1, up to p15; entry 0 is no category and is skipped. An item
        // is the layer's frame number, and 0 means the last frame, which shows nothing. For {28,
        // 5}, p1 must stand on frame 5 and p2 to p15 on their last frames.
        rt::MovieClip* doll = root_->personMc();
        ASSERT_NE(nullptr, doll);
        for (int k = 1; k <= 15; ++k) {
            auto* layer = doll->child<rt::MovieClip>("p" + std::to_string(k));
            ASSERT_NE(nullptr, layer) << k;
            const int item = std::size_t(k) < outfit.size() ? outfit[std::size_t(k)] : 0;  // short: nothing worn
            const int want = item ? item : layer->totalFrames();
            EXPECT_EQ(want, layer->currentFrame()) << "category " << k;
        }
    }

    // Looks through every event since the recorder was last cleared, so a test clears it right
    // before the tap it wants to judge.
    bool heard(const std::string& sound) const {
        for (const auto& e : recorder_->events())
            if (e.kind == "play" && e.name == sound) return true;
        return false;
    }

    // Test forms of the extensions, installed after the program installed the device's own.
    std::shared_ptr<extensions::TestPhotoAlbum> useTestAlbum(Reply reply, bool supported = true) {
        // The caller keeps a share of the album, and reads from its calls afterwards what the game
        // asked of it.
        auto album = std::make_shared<extensions::TestPhotoAlbum>();
        album->reply = reply;
        album->supported = supported;
        extensions::installPhotoAlbum(album);
        return album;
    }
    std::shared_ptr<extensions::TestWallpaper> useTestWallpaper(Reply reply, bool supported = true) {
        auto w = std::make_shared<extensions::TestWallpaper>();
        w->reply = reply;
        w->supported = supported;
        extensions::installWallpaper(w);
        return w;
    }
    // The factory hands out one and the same dialog on each request, so lastName and lastData tell
    // of the latest save, and a test can follow several saves through a single object.
    std::shared_ptr<extensions::TestFileSaveDialog> useTestDialog() {
        auto d = std::make_shared<extensions::TestFileSaveDialog>();
        d->reply = Reply::nextTurn();
        extensions::installFileSaveDialogs([d] { return d; });
        return d;
    }

    rt::DeviceInfo device_;
    fs::path dir_;
    std::shared_ptr<RootScene> root_;
    // Not owned here. It is set by start() and is null before that.
    rt::RecordingBackend* recorder_ = nullptr;
};

// ---- The slot --------------------------------------------------------------------------------

TEST_F(Show, ASavedOutfitIsTheLengthPrefixedListOfItsSixteenNumbers) {
    start();
    goTo(RootScene::FRAME_FACE_CARE);
    root_->personArray = RootScene::newOutfit();
    root_->personArray[1] = 5;
    tap("btnSave2");
    // 28, 5 and fourteen zeros: 32 bytes of text after a big-endian count of 32.
    const std::string text = "28,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    // The count is 0x0020 = 32: two digits of 28, fifteen commas and fifteen single digits.
    std::vector<std::uint8_t> want = {0x00, 0x20};
    want.insert(want.end(), text.begin(), text.end());
    // A missing file reads as an empty list here, so it fails the comparison with a message and
    // does not stop the test.
    EXPECT_EQ(want, rt::files::readBytesAt(slotFile()).value_or(std::vector<std::uint8_t>{}));
    step();
    EXPECT_TRUE(played(gallery::SYMBOL_MSG_SAVED));
    EXPECT_FALSE(played(gallery::SYMBOL_MSG_ERROR));

    // A second save replaces the first: one slot, nothing else beside it.
    root_->personArray = kDressed;
    tap("btnSave2");
    auto again = rt::files::readBytesAt(slotFile());
    ASSERT_TRUE(again);
    // Decoding checks the length prefix as well as the text. The "?" stands in for a slot that
    // cannot be decoded and equals no outfit.
    EXPECT_EQ(join(kDressed), rt::decodeUTF(*again).value_or("?"));
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(dir_ / "private")) files.insert(e.path().filename().string());
    EXPECT_EQ(std::set<std::string>{ShowScreen::SLOT}, files);
}

TEST_F(Show, AnOutfitSavedOnFaceCareComesBackOnDressUpAfterARestart) {
    start();
    goTo(RootScene::FRAME_FACE_CARE);
    root_->personArray = kDressed;
    tap("btnSave2");
    // The outfit is in its file as soon as the tap is done, as the test above shows. This writes
    // out the stores before start() resets them, so the second run meets the data folder as the
    // first one left it.
    rt::LocalStore::flushAll();

    start();  // a new run: fresh stores, gallery and root scene
    // The restarted game must begin undressed; otherwise the outfit found after the load could be
    // a leftover in memory and not what the slot held.
    EXPECT_EQ(RootScene::newOutfit(), root_->personArray);
    goTo(RootScene::FRAME_TITLE);
    goTo(RootScene::FRAME_FACE_CARE);
    goTo(RootScene::FRAME_DRESS_UP);
    tap("btnLoad2");
    EXPECT_EQ(kDressed, root_->personArray);
    expectDollShows(kDressed);
}

TEST_F(Show, LoadingBeforeAnySaveChangesNothing) {
    start();
    goTo(RootScene::FRAME_FACE_CARE);
    // A dressed doll, so that a load which wrongly falls back to a new outfit would show in the
    // list and on the layers.
    root_->personArray = kOther;
    rt::LogCapture log;
    tap("btnLoad2");
    EXPECT_EQ(kOther, root_->personArray);
    expectDollShows(kOther);
    EXPECT_TRUE(log.contains("[ShowScreen] no outfit is saved yet"));
}

TEST_F(Show, AStoredListThatIsNoOutfitIsRefusedAndTheOutfitStays) {
    // A new outfit with one entry replaced, so the fault named in the log can come from that
    // category alone: (1, 39) gives "28,39,0,0" and so on up to sixteen numbers.
    auto outfitWith = [](int category, int item) {
        Ints o = RootScene::newOutfit();
        o[std::size_t(category)] = item;
        return join(o);
    };
    const std::string notWhole = "cannot be read: it is not a list of whole numbers";
    struct Case {
        const char* what;
        std::string stored;
        std::string why;  // part of the log line
    };
    // Items past a range are one above the highest that the edge test below accepts: 39 after 38,
    // 32 after 31, 28 after 27. Number limits are tested from both sides: -2147483648 still fits
    // an int and is refused as an item, while 2147483648 and -2147483649 do not fit and make the
    // whole list unreadable. It is written as -2147483647 - 1 because its positive literal does
    // not fit an int.
    const std::vector<Case> cases = {
        {"item past the clothes range", outfitWith(1, 39), "holds no outfit: category 1 has no item 39"},
        {"item past a shorter range", outfitWith(7, 32), "category 7 has no item 32"},
        {"the missing item 13", outfitWith(12, 13), "category 12 has no item 13"},
        {"item past the makeup range", outfitWith(15, 28), "category 15 has no item 28"},
        {"negative item", outfitWith(3, -1), "category 3 has no item -1"},
        {"most negative item", outfitWith(4, -2147483647 - 1), "category 4 has no item -2147483648"},
        {"a short list with an item past its range", "28,39", "category 1 has no item 39"},
        {"a long list with an item past its range", outfitWith(15, 28) + ",1,2", "category 15 has no item 28"},
        {"a number past 32 bits", "28,2147483648," + join(Ints(14, 0)), notWhole},
        {"a huge number", "28,99999999999999999999," + join(Ints(14, 0)), notWhole},
        {"a huge negative number", "28,-2147483649," + join(Ints(14, 0)), notWhole},
        {"a huge leading number", "99999999999," + join(Ints(15, 0)), notWhole},
        {"a word", "28,a," + join(Ints(14, 0)), notWhole},
        {"a real number", "28,5.5," + join(Ints(14, 0)), notWhole},
        {"a space", "28, 5," + join(Ints(14, 0)), notWhole},
        {"a trailing comma", join(RootScene::newOutfit()) + ",", notWhole},
        {"an exponent", "28,1e1," + join(Ints(14, 0)), notWhole},
        {"a lone comma", ",", notWhole},
        {"no numbers", "", "holds no outfit: it holds no numbers"},
    };
    start();
    goTo(RootScene::FRAME_FACE_CARE);
    // Assigns the list directly and runs no frame before looking at the doll, so even a refused
    // load has to leave the layers matching personArray. The log is captured anew for each call,
    // so a line from an earlier case cannot satisfy this one.
    auto expectRefused = [&](const std::string& why) {
        root_->personArray = kDressed;
        rt::LogCapture log;
        EXPECT_FALSE(show().loadOutfit());
        EXPECT_EQ(kDressed, root_->personArray);
        expectDollShows(kDressed);
        const std::string want = std::string("[ShowScreen] the saved outfit is refused: ") + ShowScreen::SLOT + " ";
        EXPECT_TRUE(log.contains(want)) << (log.lines().empty() ? "(no log)" : log.lines().back());
        EXPECT_TRUE(log.contains(why)) << (log.lines().empty() ? "(no log)" : log.lines().back());
        // A refused slot and an absent one are different answers. Mixing them up would hide a
        // damaged save behind the message for a player who has not saved.
        EXPECT_FALSE(log.contains("no outfit is saved yet"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written with a correct length prefix, so that just the content is at fault. Damaged
        // prefixes and things that are no file belong to the next test.
        ASSERT_TRUE(rt::writeUTFFile(rt::Folder::Private, ShowScreen::SLOT, c.stored));
        expectRefused(c.why);
    }
}

TEST_F(Show, ASlotThatExistsButCannotBeReadIsRefusedNotTakenForNoSave) {
    const std::string noText = "cannot be read: it is not a length-prefixed UTF-8 text";
    const std::string noFile = "cannot be read: it is not a regular file";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string why;
    };
    // The first count promises 0x0040 = 64 bytes and two follow. In the UTF-8 case the count of 2
    // is right, but 0xC3 opens a two-byte character and 0x28 cannot continue it. A plain open for
    // reading would wait on a FIFO without a writer, so its kind has to be checked first. The
    // dangling link looks absent to a check that follows links, yet it must not pass for an empty
    // slot.
    const std::vector<Case> cases = {
        {"fewer bytes than its count", [](const fs::path& f) { rt::files::writeBytesAtomicAt(f, std::vector<std::uint8_t>{0x00, 0x40, '2', '8'}); }, noText},
        {"an empty file", [](const fs::path& f) { rt::files::writeBytesAtomicAt(f, {}); }, noText},
        {"not UTF-8", [](const fs::path& f) { rt::files::writeBytesAtomicAt(f, std::vector<std::uint8_t>{0x00, 0x02, 0xC3, 0x28}); }, noText},
        {"a folder", [](const fs::path& f) { fs::create_directories(f); }, noFile},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(0, ::mkfifo(f.c_str(), 0600)); }, noFile},
        {"a link to nothing", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone", f); }, noFile},
    };
    start();
    goTo(RootScene::FRAME_DRESS_UP);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(slotFile(), ec);
        // The cases create their entry with bare system calls that make no parent folder, so it
        // has to be there already. The line before clears away the previous case, whatever kind of
        // entry it was.
        fs::create_directories(slotFile().parent_path());
        c.make(slotFile());
        root_->personArray = kDressed;
        rt::LogCapture log;
        EXPECT_FALSE(show().loadOutfit());
        EXPECT_EQ(kDressed, root_->personArray);
        EXPECT_TRUE(log.contains(std::string("[ShowScreen] the saved outfit is refused: ") + ShowScreen::SLOT + " " + c.why))
            << (log.lines().empty() ? "(no log)" : log.lines().back());
        EXPECT_FALSE(log.contains("no outfit is saved yet"));
    }
}

TEST_F(Show, OutfitsAtTheEdgesOfTheRangesAreTaken) {
    // Sixteen real entries followed by 984 copies of the largest int, none of which belongs to a
    // category, so the item ranges do not apply to them.
    Ints thousand = kDressed;
    thousand.resize(1000, 2147483647);  // entries after the last category: kept, never shown
    // Entry 16 lies just past the last category, 15. A negative number there is accepted, though
    // -1 in category 3 is refused above.
    Ints seventeen = RootScene::newOutfit();
    seventeen.push_back(-7);
    // The second list has the highest accepted item in each category, such as 38 in category 1 and
    // 31 in category 7. Category 12 takes 12 here and 14 in kDressed, the neighbours of the
    // missing 13.
    const std::vector<Ints> good = {
        RootScene::newOutfit(),
        {28, 38, 38, 38, 38, 37, 37, 31, 38, 38, 37, 27, 28, 27, 28, 27},
        {28, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 12, 1, 14, 1},
        kDressed,
        // Any length from 1 up: the categories a short list lacks wear nothing.
        {28},
        {0},
        {28, 5},
        {28, 5, 0, 7, 9, 3, 4, 2, 6, 8, 10, 1, 14, 27, 28},  // fifteen numbers
        seventeen,
        thousand,
        // Any leading value.
        {27, 5, 0, 7, 9, 3, 4, 2, 6, 8, 10, 1, 14, 27, 28, 20},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {-2147483647 - 1, 1},
        {2147483647, 1, 1},
    };
    // Asks the rule directly, before a program is running. The loop below then sends the same
    // lists through the file, the load and the doll.
    for (const Ints& o : good) EXPECT_EQ(std::nullopt, ShowScreen::outfitFault(o)) << join(o);

    start();
    goTo(RootScene::FRAME_DRESS_UP);
    for (const Ints& o : good) {
        // Cuts the trace to 60 characters, as the longest list has a thousand numbers.
        SCOPED_TRACE(join(o).substr(0, 60));
        ASSERT_TRUE(rt::writeUTFFile(rt::Folder::Private, ShowScreen::SLOT, join(o)));
        // Another outfit goes on first, so a load that reports success without taking the list is
        // caught.
        root_->personArray = kOther;
        EXPECT_TRUE(show().loadOutfit());
        EXPECT_EQ(o, root_->personArray) << "the whole list, as it was read";
        expectDollShows(o);
        // The game goes on with it: dressing the doll, a reset and a save.
        tap("reset_btn");
        // A loaded list may be as short as {28}. The reset has to lengthen it to at least eleven
        // entries, or categories 1 to 10 would have no place to be cleared in.
        EXPECT_GE(root_->personArray.size(), std::size_t(11));
        for (int k = 1; k <= 10; ++k) EXPECT_EQ(0, root_->personArray[std::size_t(k)]) << k;
        tap("btnSave2");
        // Saves whatever the list has become, so entries past the last category must reach the
        // file too.
        EXPECT_EQ(join(root_->personArray), rt::readUTFFile(rt::Folder::Private, ShowScreen::SLOT).value_or("?"));
    }
}

TEST_F(Show, AFailedSaveIsNotReportedAsSavedAndKeepsTheOldSlot) {
    start();
    goTo(RootScene::FRAME_FACE_CARE);
    root_->personArray = kDressed;
    ASSERT_TRUE(show().saveOutfit());
    // Without this wait the banner of the good save would still be running, and the check below
    // that no saved banner plays could not tell the two saves apart.
    step(gallery::MESSAGE_FRAMES + 2);  // the saved banner is over
    ASSERT_FALSE(played(gallery::SYMBOL_MSG_SAVED));

    struct Case {
        const char* what;
        void (*hook)(int);
    };
    // Both hooks are armed for one write, right before the tap, so the write they hit is the save
    // itself. The first stands for a write that fails outright, the second for one that stops part
    // of the way.
    for (const Case& c : {Case{"the write fails", rt::files::failNextWrites}, Case{"the write is cut short", rt::files::interruptNextWrites}}) {
        SCOPED_TRACE(c.what);
        root_->personArray = kOther;
        c.hook(1);
        rt::LogCapture log;
        tap("btnSave2");
        step();
        EXPECT_TRUE(played(gallery::SYMBOL_MSG_ERROR));
        EXPECT_FALSE(played(gallery::SYMBOL_MSG_SAVED));
        EXPECT_TRUE(log.contains("[ShowScreen] the outfit was not saved in tardimo.svf"));
        // The earlier outfit is still there to be loaded.
        EXPECT_TRUE(show().loadOutfit());
        // personArray held kOther until this load, so kDressed can only have come from the slot:
        // the failed write did not damage it.
        EXPECT_EQ(kDressed, root_->personArray);
        // Disarms the hook and lets the error banner run out, so that the second case starts with
        // both banners at rest.
        rt::files::resetWriteHooks();
        step(gallery::MESSAGE_FRAMES + 2);
    }
}

// ---- Sounds ------------------------------------------------------------------------------------

TEST_F(Show, ThePressSoundsFollowTheEffectsToggle) {
    struct Case {
        int screen;
        const char* button;
        const char* sound;
    };
    const Case cases[] = {
        {RootScene::FRAME_FACE_CARE, "btnSave2", ShowScreen::SAVE_SOUND},
        {RootScene::FRAME_FACE_CARE, "btnLoad2", ShowScreen::SAVE_SOUND},
        {RootScene::FRAME_SHOW, "btnSave", ShowScreen::BUTTON_SOUND},
    };
    start();
    for (const Case& c : cases) {
        // The silent round is needed as much as the loud one: together they show that the toggle
        // decides, and not just that the button makes a sound.
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.button) + (on ? " effects on" : " effects off"));
            goTo(RootScene::FRAME_TITLE);
            goTo(RootScene::FRAME_FACE_CARE);  // sndFx is made here
            if (c.screen == RootScene::FRAME_SHOW) {
                goTo(RootScene::FRAME_DRESS_UP);
                goTo(RootScene::FRAME_SHOW);
            }
            auto* effects = root_->clip("music_mc1");
            ASSERT_NE(nullptr, effects);
            // Frame 1 of the toggle is effects on, frame 2 is off. It is set after the last screen
            // change, and the recorder is cleared after it, so the tap is the one source of the
            // sounds counted.
            effects->gotoAndStop(on ? 1 : 2);
            recorder_->clear();
            tap(c.button);
            EXPECT_EQ(on, heard(c.sound));
        }
    }
}

// ---- The show screen -----------------------------------------------------------------------------

TEST_F(Show, TheShowScreenPresentsTheDollAndWiresItsButtonsByDevice) {
    // The middle four flags say which extensions are installed and whether they report themselves
    // supported; the last two say which buttons must then be visible.
    struct Case {
        const char* what;
        const char* device;
        bool album, albumSupported, wallpaper, wallpaperSupported;
        bool saveShown, wallShown;
    };
    // The wallpaper button needs both android and a supported extension, so the desktop hides it
    // even with one installed. The save button needs a supported album on android and ios, but
    // shows on the desktop without any, where the picture goes to the save dialog.
    const Case cases[] = {
        {"desktop", "desktop", false, false, false, false, true, false},
        {"desktop with a wallpaper extension", "desktop", false, false, true, true, true, false},
        {"android", "android", true, true, true, true, true, true},
        {"android without the extension", "android", true, true, false, false, true, false},
        {"android whose extension cannot", "android", true, true, true, false, true, false},
        {"android without an album", "android", false, false, true, true, false, true},
        {"ios", "ios", true, true, false, false, true, false},
        {"ios whose album takes no pictures", "ios", true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.device);
        // Replaces the album of the device, and the null in the other branch takes it away, so the
        // table decides and not the device's own set.
        if (c.album) useTestAlbum(Reply::nextTurn(), c.albumSupported);
        else extensions::installPhotoAlbum(nullptr);
        // Stays null in the rows without a wallpaper extension, so the comparison with wpMng below
        // also asks that the screen holds none there.
        std::shared_ptr<extensions::TestWallpaper> w;
        if (c.wallpaper) w = useTestWallpaper(Reply::nextTurn(), c.wallpaperSupported);
        else extensions::installWallpaper(nullptr);

        goTo(RootScene::FRAME_FACE_CARE);
        root_->personArray = kDressed;
        goTo(RootScene::FRAME_DRESS_UP);
        goTo(RootScene::FRAME_SHOW);
        ASSERT_NE(nullptr, child("btnSave"));
        ASSERT_NE(nullptr, child("btnWall"));
        EXPECT_EQ(c.saveShown, child("btnSave")->visible());
        EXPECT_EQ(c.wallShown, child("btnWall")->visible());
        EXPECT_EQ(w, show().wpMng);
        EXPECT_EQ(gallery(), show().wp);
        EXPECT_EQ(gallery(), show().wp2);
        expectDollShows(kDressed);
        // A little longer than the walk, so position and scale are read after it has ended and not
        // on the way.
        step(32);  // the doll's one-second walk to the middle of the runway
        EXPECT_DOUBLE_EQ(-200, root_->personMc()->x());
        EXPECT_DOUBLE_EQ(1.33, root_->personMc()->scaleX());
    }
}

TEST_F(Show, TheWallpaperExtensionFoundOnceIsKeptWhenItGoesMissing) {
    start("android");
    auto w = useTestWallpaper(Reply::nextTurn());
    goTo(RootScene::FRAME_SHOW);
    EXPECT_EQ(w, show().wpMng);
    extensions::installWallpaper(nullptr);
    // Leaving and coming back runs the show screen's set-up again, now with no extension to find.
    // It must keep the one from the first visit, and the wallpaper button with it.
    goTo(RootScene::FRAME_TITLE);
    goTo(RootScene::FRAME_SHOW);
    EXPECT_EQ(w, show().wpMng);
    EXPECT_TRUE(child("btnWall")->visible());
}

TEST_F(Show, TheAlbumAndWallpaperRoadsEndWithTheirAnswers) {
    enum Kind { Album, Wallpaper };
    struct Case {
        const char* what;
        const char* device;
        Kind kind;
        Reply reply;
        const char* message;  // the banner that must play; every other one stays at rest
    };
    const Case cases[] = {
        {"android wallpaper set", "android", Wallpaper, Reply::nextTurn(), gallery::SYMBOL_MSG_WALLPAPER},
        {"android wallpaper refused", "android", Wallpaper, Reply::nextTurn(Outcome::Error), gallery::SYMBOL_MSG_ERROR},
        {"android wallpaper silent", "android", Wallpaper, Reply::never(), gallery::SYMBOL_MSG_ERROR},
        {"android album saved", "android", Album, Reply::afterFrames(5), gallery::SYMBOL_MSG_ALBUM},
        {"ios album saved", "ios", Album, Reply::nextTurn(), gallery::SYMBOL_MSG_ALBUM},
        {"ios album failed", "ios", Album, Reply::nextTurn(Outcome::IoError), gallery::SYMBOL_MSG_ERROR},
        {"ios album silent", "ios", Album, Reply::never(), gallery::SYMBOL_MSG_ERROR},
    };
    const char* all[] = {gallery::SYMBOL_MSG_WALLPAPER, gallery::SYMBOL_MSG_ALBUM, gallery::SYMBOL_MSG_SAVED,
                         gallery::SYMBOL_MSG_ERROR};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.device);
        // Only the road under test gets the case's reply; the other extension is installed and
        // willing. A call that goes the wrong way then lands in its calls list, which must stay
        // empty.
        auto album = useTestAlbum(c.kind == Album ? c.reply : Reply::nextTurn());
        auto w = useTestWallpaper(c.kind == Wallpaper ? c.reply : Reply::nextTurn());
        goTo(RootScene::FRAME_SHOW);
        const char* controls[] = {"btnSave", "btnWall", "replay_btn", "more_btn", "music_mc", "person_mc"};
        std::vector<bool> shown;
        // Recorded before the tap and not written into the table, because which buttons show
        // depends on the device. The path lookup gives null for a hidden one.
        for (const char* name : controls) shown.push_back(app::findByPath(name) != nullptr);
        recorder_->clear();
        tap(c.kind == Album ? "btnSave" : "btnWall");
        step(10);
        // A silent extension must cause no banner yet, neither success nor error. After the
        // further wait the time-out has passed by about ten frames, and the error banner it
        // started must still be running. An answer after 5 frames falls inside the 10 already
        // stepped.
        if (c.reply.when == extensions::When::Never) {
            for (const char* m : all) EXPECT_FALSE(played(m)) << m << " before the time-out";
            step(GalleryWallpaper::ANSWER_TIMEOUT_FRAMES);
        }
        // Compares both ways at once: the expected banner has to play and the other three have to
        // be at rest.
        for (const char* m : all) EXPECT_EQ(std::string(m) == c.message, played(m)) << m;
        const bool success = std::string(c.message) != gallery::SYMBOL_MSG_ERROR;
        EXPECT_EQ(success, heard(GalleryWallpaper::SUCCESS_SOUND));
        if (c.kind == Wallpaper) {
            EXPECT_EQ(std::vector<std::string>{"setWallpaper " + (dir_ / "private" / "bg1.png").string()}, w->calls);
            EXPECT_TRUE(album->calls.empty());
        } else {
            EXPECT_EQ(std::vector<std::string>{"addBitmapData 1280x768"}, album->calls);
            EXPECT_TRUE(w->calls.empty());
        }
        // Every control and the doll are back as they were before the capture.
        for (std::size_t i = 0; i < std::size(controls); ++i)
            EXPECT_EQ(shown[i], app::findByPath(controls[i]) != nullptr) << controls[i];
    }
}

TEST_F(Show, OnTheDesktopThePictureGoesToTheSaveDialogNamedByTheGameTitle) {
    start();
    auto dialog = useTestDialog();
    // Lets the dialog write into the user folder, so that the picture can be read back and decoded
    // below and not just its name checked.
    dialog->outputFolder = rt::folderPath(rt::Folder::User);
    goTo(RootScene::FRAME_FACE_CARE);
    goTo(RootScene::FRAME_DRESS_UP);
    goTo(RootScene::FRAME_SHOW);
    tap("btnSave");
    step();
    EXPECT_EQ("tardimo_1.jpg", dialog->lastName);
    tap("btnSave");
    step();
    EXPECT_EQ("tardimo_2.jpg", dialog->lastName);
    for (const char* name : {"tardimo_1.jpg", "tardimo_2.jpg"}) {
        auto bytes = rt::files::readBytes(rt::Folder::User, name);
        ASSERT_TRUE(bytes) << name;
        auto img = rt::decodeImage(*bytes);
        ASSERT_TRUE(img) << name;
        EXPECT_EQ(1280, img->width);
        EXPECT_EQ(768, img->height);
    }
    EXPECT_FALSE(child("btnWall")->visible());  // hidden on the desktop, and stays so

    // The counter goes on after a restart.
    start();
    dialog = useTestDialog();
    goTo(RootScene::FRAME_FACE_CARE);
    goTo(RootScene::FRAME_DRESS_UP);
    goTo(RootScene::FRAME_SHOW);
    tap("btnSave");
    // Read without a further frame: the name is handed over when the dialog is asked, before it
    // answers. The number 3 follows 2 because start() keeps the data folder.
    EXPECT_EQ("tardimo_3.jpg", dialog->lastName);
}

TEST_F(Show, ThePictureLeavesOutTheControlsAndHoldsTheDollAtItsPlacement) {
    start();
    auto dialog = useTestDialog();
    goTo(RootScene::FRAME_FACE_CARE);
    root_->personArray = kDressed;
    goTo(RootScene::FRAME_DRESS_UP);
    goTo(RootScene::FRAME_SHOW);
    step(32);  // the doll has walked to her place
    tap("btnSave");
    auto picture = rt::decodeImage(dialog->lastData);
    ASSERT_TRUE(picture);
    ASSERT_EQ(1280, picture->width);

    rt::MovieClip* saveMc = root_->saveMc();
    rt::MovieClip* doll = root_->personMc();
    ASSERT_NE(nullptr, saveMc);
    ASSERT_NE(nullptr, doll);
    // What the screen shows, the runway without the doll, and the runway with the doll drawn
    // by itself at 100 % and shifted by (700, 330) from her own position.
    rt::BitmapData screen(1280, 768, false, 0xFF000000);
    // Taken after the save, so it shows the screen with its controls back in view.
    screen.draw(rt::stage());
    rt::BitmapData runway(1280, 768, false, 0xFF000000);
    // Hidden just for this one drawing and shown again at once, because the doll is drawn by
    // herself next.
    doll->setVisible(false);
    // Drawing takes the matrix given here and not the object's own place on the stage, so the
    // container's position has to be passed in. In the same way the doll below comes out at 100 %
    // although she is scaled on the screen: from x = -200 she lands at -200 + 700 = 500.
    runway.draw(*saveMc, rt::Matrix::translation(saveMc->x(), saveMc->y()));
    doll->setVisible(true);
    rt::BitmapData placed(1280, 768, false, 0xFF000000);
    placed.copyPixels(runway, runway.rect(), {0, 0});
    placed.draw(*doll, rt::Matrix::translation(doll->x() + ShowScreen::DOLL_DX, doll->y() + ShowScreen::DOLL_DY));

    // Each control of the hide list, where the screen shows it, is runway in the picture.
    for (const char* name : {"btnSave", "replay_btn", "more_btn", "music_mc"}) {
        rt::DisplayObject* control = child(name);
        ASSERT_NE(nullptr, control) << name;
        const rt::Rect b = control->getBounds(&rt::stage());
        const int x = int(b.x + b.width / 2), y = int(b.y + b.height / 2);
        // Makes sure that the control really changes this pixel on the screen. If it looked like
        // the runway, the picture could match with the control still in it. The tolerance is
        // tighter than for the JPEG, as both sides are drawn directly.
        ASSERT_FALSE(near(runway.getPixel32(x, y), screen.getPixel32(x, y), 10)) << name << " is not drawn on the screen";
        EXPECT_TRUE(near(runway.getPixel32(x, y), pixelOf(*picture, x, y)))
            << name << ": runway " << hex(runway.getPixel32(x, y)) << ", picture " << hex(pixelOf(*picture, x, y));
    }
    // The doll's face where the placement puts it; the runway where the screen shows her.
    const rt::Point face = {doll->x() + ShowScreen::DOLL_DX + 100, doll->y() + ShowScreen::DOLL_DY - 105};
    // The same spot on the doll, but through her real scale and place on the stage, which differ
    // from those in the picture.
    const rt::Point onScreen = doll->localToGlobal({100, -105});
    const int fx = int(face.x), fy = int(face.y), sx = int(onScreen.x), sy = int(onScreen.y);
    // As with the controls, the doll has to stand out from the runway here, or finding her in the
    // picture would prove nothing.
    ASSERT_FALSE(near(runway.getPixel32(fx, fy), placed.getPixel32(fx, fy), 10));
    EXPECT_TRUE(near(placed.getPixel32(fx, fy), pixelOf(*picture, fx, fy)))
        << "face: placed " << hex(placed.getPixel32(fx, fy)) << ", picture " << hex(pixelOf(*picture, fx, fy));
    // Holds the picture to the separate placement at the spot where the screen shows her face,
    // which catches a doll drawn in her on-screen place. The check is skipped if the screen does
    // not differ from the runway there.
    if (!near(runway.getPixel32(sx, sy), screen.getPixel32(sx, sy), 10)) {  // the screen's face is there
        EXPECT_TRUE(near(placed.getPixel32(sx, sy), pixelOf(*picture, sx, sy)))
            << "on-screen face: placed " << hex(placed.getPixel32(sx, sy)) << ", picture " << hex(pixelOf(*picture, sx, sy));
    }
    EXPECT_TRUE(doll->visible());
}

TEST_F(Show, TheBannersSpeakTheGamesLanguage) {
    start("desktop", "de");
    goTo(RootScene::FRAME_FACE_CARE);
    tap("btnSave2");
    step();
    rt::MovieClip* banner = gallery()->messageClip(gallery::SYMBOL_MSG_SAVED);
    ASSERT_NE(nullptr, banner);
    // The text sits two levels down, in msg_txt inside msg_mc. The lookup by name gives a plain
    // display object, so it is cast before it can be asked for its own child.
    auto* msg = dynamic_cast<rt::DisplayObjectContainer*>(banner->getChildByName("msg_mc"));
    ASSERT_NE(nullptr, msg);
    auto* text = msg->child<rt::TextField>("msg_txt");
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("Erfolgreich gespeichert!", text->text());
}

// A print job that tells its calls (and the container's scale at the page) to the test.
struct RecordingPrintJob final : extensions::IPrintJob {
    // Points at the test's list, which must be set before the first call and outlive the job.
    std::vector<std::string>* calls = nullptr;
    bool startAnswer = true, failPage = false, failSend = false;
    bool isSupported() const override { return true; }
    bool start() override {
        calls->push_back("start");
        return startAnswer;
    }
    double pageWidth() const override { return 842; }
    double pageHeight() const override { return 595; }
    void addPage(const rt::DisplayObject& object, const rt::Rect& area) override {
        // Throws before noting anything, so a failed page leaves no entry and the expected calls
        // end at "start". send() works the same way.
        if (failPage) throw std::runtime_error("no paper");
        char buf[160];
        // Notes the scale at the moment of the call, since the container is back at scale 1 by the
        // time print() returns.
        std::snprintf(buf, sizeof buf, "addPage %s %g %g %g %g at %.4f", object.name.c_str(), area.x, area.y, area.width,
                      area.height, object.scaleX());
        calls->push_back(buf);
    }
    void send() override {
        if (failSend) throw std::runtime_error("offline");
        calls->push_back("send");
    }
};

TEST_F(Show, PrintingTheStageAddsOnePageOfTheDollContainer) {
    start();
    goTo(RootScene::FRAME_SHOW);
    rt::MovieClip* saveMc = root_->saveMc();
    ASSERT_NE(nullptr, saveMc);
    // The container at scale 1 is scaled to fit the page by its smaller ratio.
    saveMc->setVisible(true);
    char at[32];
    // The smaller ratio keeps the whole container on the page. Were it 1280 by 768, the ratios
    // would be 0.6578 and 0.7747, and 0.6578 would be used. The size is read while the container
    // is still at scale 1.
    std::snprintf(at, sizeof at, "%.4f", std::min(842 / saveMc->width(), 595 / saveMc->height()));
    const std::string page = std::string("addPage save_mc -640 -384 1280 768 at ") + at;
    struct Case {
        const char* what;
        bool startAnswer, failPage, failSend;
        bool sent;
        std::vector<std::string> calls;
    };
    // A refused start must be followed by neither page nor send. In the two failing cases the job
    // throws, and print() has to turn that into false and not let it out.
    const Case cases[] = {
        {"printed", true, false, false, true, {"start", page, "send"}},
        {"refused", false, false, false, false, {"start"}},
        {"page fails", true, true, false, false, {"start"}},
        {"send fails", true, false, true, false, {"start", page}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> calls;
        // Makes a new job for each request. It refers to this round's case and list, so print()
        // has to be called within the round; the next round replaces the factory.
        extensions::installPrintJobs([&c, &calls] {
            auto job = std::make_unique<RecordingPrintJob>();
            job->calls = &calls;
            job->startAnswer = c.startAnswer;
            job->failPage = c.failPage;
            job->failSend = c.failSend;
            return job;
        });
        // Hidden on purpose, so that the last check shows print() leaving the container visible.
        // That and the scale of 1 are asked for after failures as well as after success.
        saveMc->setVisible(false);
        EXPECT_EQ(c.sent, show().print());
        EXPECT_EQ(c.calls, calls);
        EXPECT_DOUBLE_EQ(1, saveMc->scaleX());
        EXPECT_TRUE(saveMc->visible());
    }
}

}  // namespace
