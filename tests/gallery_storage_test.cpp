// The gallery's storage back-ends, their byte formats and the platform detection.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gallery/IntList.h"
#include "gallery/Platform.h"
#include "gallery/StorageManagerCookies.h"
#include "gallery/StorageManagerFiles.h"
#include "runtime/Device.h"
#include "runtime/Display.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"

namespace fs = std::filesystem;
using gallery::IStorageManager;
using gallery::StorageManagerCookies;
using gallery::StorageManagerFiles;
using Bytes = std::vector<std::uint8_t>;
using Ints = std::vector<int>;

namespace {

// Joined with commas this is 32 characters: two for "28", fifteen single digits and fifteen
// commas. The byte test expects the length prefix 0x00 0x20 from that, and the strict-load test
// counts on the sixteen elements, so changing either the digits or the length breaks those
// expectations.
const Ints kOutfit = {28, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Gives one test a data directory of its own. The data root, the local stores and the write hooks
// are process-wide, so both ends of the lifetime reset them; otherwise stored values or a write
// failure still armed would reach the next test.
class TempRoot {
public:
    TempRoot() {
        base_ = makeTempDir("tardimo-gallery-");
        // The root lies one level below the temporary directory, so a file that lands just outside
        // the root is still inside base_, where a test can look for it and the destructor removes
        // it.
        rt::setDataRoot(base_ / "root");
        rt::LocalStore::resetAllForTests();
        rt::files::resetWriteHooks();
    }
    ~TempRoot() {
        rt::LocalStore::resetAllForTests();
        rt::files::resetWriteHooks();
        rt::setDataRoot({});
        // With an error_code, remove_all reports a file system error instead of throwing it. An
        // exception leaving this destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    const fs::path& base() const { return base_; }

private:
    fs::path base_;
};

enum class Backend { Files, Cookies };

// The cookie back-end stores nothing until it has a title, so it gets one here. The title also
// names its local store, which is why tests can reach the same entries through
// LocalStore::open("tardimo").
std::unique_ptr<IStorageManager> make(Backend b) {
    if (b == Backend::Files) return std::make_unique<StorageManagerFiles>();
    auto c = std::make_unique<StorageManagerCookies>();
    c->gameTitle("tardimo");
    return c;
}

// A 3 x 2 picture with a different colour in every pixel.
std::shared_ptr<rt::BitmapData> testPicture() {
    auto bmd = std::make_shared<rt::BitmapData>(3, 2, false, 0xFF000000);
    const unsigned colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    // The colours run row by row: column i % 3, row i / 3. Entry 4, for example, is 0xFF00FFFF and
    // lands at (1, 1). Since no colour repeats, swapped axes or a shifted row show up in the
    // comparison.
    for (int i = 0; i < 6; ++i) bmd->setPixel32(i % 3, i / 3, colours[i]);
    return bmd;
}

// A failed ASSERT leaves just this helper, not the calling test. It does keep the loops from
// reading pixels outside the smaller picture when the sizes differ.
void expectSamePixels(const rt::BitmapData& a, const rt::BitmapData& b) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) EXPECT_EQ(a.getPixel32(x, y), b.getPixel32(x, y)) << x << "," << y;
}

// GoogleTest appends this to the test names, so each parameter needs a name of its own. A further
// Backend value would also be called "Cookies" until it gets a branch here.
std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Files ? "Files" : "Cookies";
}

// Runs each TEST_P body once per back-end. Where the two are meant to behave differently, the
// tests branch on files() or use !files() directly as the expected value.
class GalleryStorage : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { rt::Runtime::get().reset(); }
    // A new back-end over the same data, as after a restart of the program.
    std::unique_ptr<IStorageManager> restarted() {
        // Dropping the stores held in memory makes the cookie back-end read its entries from disk
        // again, so a value that was never written out would be lost here. The file back-end just
        // gets a new object over the same folder.
        rt::LocalStore::resetAllForTests();
        return make(GetParam());
    }
    bool files() const { return GetParam() == Backend::Files; }
    TempRoot root_;
};

// ---------------------------------------------------------------- integers and lists

struct IntCase {
    const char* what;
    // Each row does its own saving and checks the result itself, because some saves must succeed,
    // some must be refused, and one row saves nothing.
    std::function<void(IStorageManager&)> store;
    const char* name;
    int expected;  // loaded with the default 9
};

// All rows share one data root and are told apart by file name. "never saved" and "saved 42" both
// use screenNum.svf, so the unsaved row has to stay first.
TEST_P(GalleryStorage, IntegersLoadAsStoredOrTheDefault) {
    const IntCase cases[] = {
        {"never saved", [](IStorageManager&) {}, "screenNum.svf", 9},
        {"saved 42", [](IStorageManager& s) { EXPECT_TRUE(s.saveInt(42, "screenNum.svf")); }, "screenNum.svf", 42},
        {"negative", [](IStorageManager& s) { EXPECT_TRUE(s.saveInt(-7, "n.svf")); }, "n.svf", -7},
        {"extremes", [](IStorageManager& s) { EXPECT_TRUE(s.saveInt(INT_MIN, "m.svf")); }, "m.svf", INT_MIN},
        {"in a subfolder", [](IStorageManager& s) { EXPECT_TRUE(s.saveInt(3, "sub/three.svf")); }, "sub/three.svf", 3},
        {"saved twice", [](IStorageManager& s) { s.saveInt(1, "t.svf"); s.saveInt(2, "t.svf"); }, "t.svf", 2},
        {"absolute name refused", [](IStorageManager& s) { EXPECT_FALSE(s.saveInt(5, "/tmp/abs.svf")); }, "/tmp/abs.svf", 9},
        {"parent name refused", [](IStorageManager& s) { EXPECT_FALSE(s.saveInt(5, "../up.svf")); }, "../up.svf", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = make(GetParam());
        c.store(*s);
        // No row stores 9, so getting 9 back means that the default was used. The second load goes
        // through a restarted back-end and shows that the value outlives the object that saved it.
        EXPECT_EQ(c.expected, s->loadInt(9, c.name));
        EXPECT_EQ(c.expected, restarted()->loadInt(9, c.name));
    }
    // Returning false is not enough for a refused name: nothing may have been written either,
    // beside the root or at the absolute path.
    EXPECT_FALSE(fs::exists(root_.base() / "up.svf"));
    EXPECT_FALSE(fs::exists("/tmp/abs.svf"));
}

// The back-ends need separate expectations because they differ in two rows. An empty list comes
// back as {0} from a file but leaves the caller's list alone with cookies, and a very long list is
// kept by the cookies alone.
struct ListCase {
    const char* what;
    std::function<void(IStorageManager&)> store;
    Ints files, cookies;  // loaded into {7, 7}
};

// 20000 numbers of five digits plus 19999 commas make up that size. A two-byte length prefix can
// count no further than 65535, so this list cannot be stored as prefixed text.
Ints longList() { return Ints(20000, 12345); }  // 119999 bytes of text

TEST_P(GalleryStorage, ListsLoadAsStoredOrLeaveTheCallersList) {
    // No row stores {7, 7}, so finding it after a load means that loadArr did not touch the
    // caller's list.
    const Ints untouched = {7, 7};
    const ListCase cases[] = {
        {"never saved", [](IStorageManager&) {}, untouched, untouched},
        {"an outfit", [](IStorageManager& s) { EXPECT_TRUE(s.saveArr(kOutfit, "tardimo.svf")); }, kOutfit, kOutfit},
        {"negatives and extremes", [](IStorageManager& s) { s.saveArr({-5, INT_MIN, INT_MAX}, "tardimo.svf"); },
         {-5, INT_MIN, INT_MAX}, {-5, INT_MIN, INT_MAX}},
        {"an empty list", [](IStorageManager& s) { s.saveArr({}, "tardimo.svf"); }, {0}, untouched},
        {"the second of two saves", [](IStorageManager& s) { s.saveArr({1}, "tardimo.svf"); s.saveArr({2, 3}, "tardimo.svf"); },
         {2, 3}, {2, 3}},
        // Only the length-prefixed text has a limit; the local store keeps long lists.
        {"a text too long after a good save",
         [](IStorageManager& s) {
             // The short list has to be stored first: the file back-end must refuse the long one
             // without damaging this one, while the cookie back-end replaces it.
             s.saveArr({1, 2, 3}, "tardimo.svf");
             s.saveArr(longList(), "tardimo.svf");
         },
         {1, 2, 3}, longList()},
        {"a refused name", [](IStorageManager& s) { EXPECT_FALSE(s.saveArr({1}, "../tardimo.svf")); }, untouched, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Nearly all rows use the same name, so both the file and the store entry are removed
        // first. What a row then loads can come from its own store step alone.
        rt::files::remove(rt::Folder::Private, "tardimo.svf");
        rt::LocalStore::open("tardimo")->clear();
        auto s = make(GetParam());
        c.store(*s);
        const Ints& expected = files() ? c.files : c.cookies;
        Ints out = untouched;
        // Wrapping the literal in std::string compares the characters; two plain char pointers
        // would be compared by address. The refused row is also loaded under its refused name, so
        // the loading side is tested with it too.
        s->loadArr(out, c.what == std::string("a refused name") ? "../tardimo.svf" : "tardimo.svf");
        EXPECT_EQ(expected, out);
        // loadArr leaves the list as it is when it finds nothing to read, so without this reset
        // the first result would still be there and hide a failed second load.
        out = untouched;
        restarted()->loadArr(out, c.what == std::string("a refused name") ? "../tardimo.svf" : "tardimo.svf");
        EXPECT_EQ(expected, out);
    }
}

TEST_P(GalleryStorage, TooLongTextIsRefusedByTheFileBackEndOnly) {
    auto s = make(GetParam());
    EXPECT_EQ(!files(), s->saveArr(longList(), "long.svf"));
    // The bound of 100000 is well above the 20000 elements, so a missing result comes from the
    // refused save and not from the bound.
    EXPECT_EQ(!files(), s->loadArrStrict("long.svf", 100000).has_value());
}

// The bound is inclusive: sixteen elements pass with 16 and are refused with 15. A list over the
// bound is refused whole, not cut to fit.
TEST_P(GalleryStorage, StrictLoadAcceptsOnlyPlainIntegerListsWithinTheBound) {
    auto s = make(GetParam());
    s->saveArr(kOutfit, "tardimo.svf");
    EXPECT_EQ(kOutfit, s->loadArrStrict("tardimo.svf", 16));
    EXPECT_FALSE(s->loadArrStrict("tardimo.svf", 15).has_value());
    EXPECT_FALSE(s->loadArrStrict("missing.svf", 16).has_value());
    EXPECT_FALSE(s->loadArrStrict("../tardimo.svf", 16).has_value());
}

// ---------------------------------------------------------------- pictures

TEST_P(GalleryStorage, PicturesRoundTripAsPng) {
    auto s = make(GetParam());
    auto picture = testPicture();
    // The file back-end answers with the path of the stored picture. The cookie back-end has no
    // path to give, so an empty result does not mean failure there; the load below proves that the
    // picture was kept.
    auto file = s->saveBmd(*picture, "bg1.png");
    if (files()) {
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(rt::folderPath(rt::Folder::Private) / "bg1.png", *file);
        auto bytes = rt::files::readBytesAt(*file);
        // The size is checked before the bytes are indexed. A PNG starts with an eight-byte
        // signature whose first two bytes are 0x89 and 'P', so a file with content must be longer
        // than eight bytes.
        ASSERT_TRUE(bytes && bytes->size() > 8);
        EXPECT_EQ(0x89, (*bytes)[0]);
        EXPECT_EQ('P', (*bytes)[1]);
    } else {
        EXPECT_FALSE(file.has_value());
    }
    EXPECT_TRUE(s->fileExist("bg1.png"));

    std::shared_ptr<rt::BitmapData> loaded;
    auto again = restarted();
    // Here false is the good answer: stored bytes were found and decoding has begun. loadBmd
    // returns true when there is nothing to load, as the next test shows with a missing and an
    // empty file.
    EXPECT_FALSE(again->loadBmd("bg1.png", [&](gallery::BitmapPtr b) { loaded = std::move(b); }));
    EXPECT_EQ(nullptr, loaded) << "decoding answers on a later turn";
    rt::Runtime::get().stepFrame();
    ASSERT_NE(nullptr, loaded);
    expectSamePixels(*picture, *loaded);
}

TEST_P(GalleryStorage, MissingAndEmptyPictures) {
    auto s = make(GetParam());
    bool called = false;
    EXPECT_TRUE(s->loadBmd("missing.png", [&](gallery::BitmapPtr) { called = true; }));
    // The local store has no notion of a missing file.
    EXPECT_EQ(!files(), s->fileExist("missing.png"));
    // This puts an empty file straight into the private folder. The file back-end must treat it
    // like a missing one, while the cookie back-end answers true for either name without looking
    // there.
    ASSERT_TRUE(rt::files::writeBytesAtomic(rt::Folder::Private, "empty.png", Bytes{}));
    EXPECT_EQ(!files(), s->fileExist("empty.png"));
    if (files()) {
        EXPECT_TRUE(s->loadBmd("empty.png", [&](gallery::BitmapPtr) { called = true; }));
    }
    // One frame is enough for a good picture to arrive, so after two frames a callback that has
    // not run is not merely late.
    rt::Runtime::get().stepFrames(2);
    EXPECT_FALSE(called);
}

// Bytes that cannot be decoded still count as found, so loadBmd returns false as for a good
// picture, but the callback never runs. Code that waits for the picture therefore cannot rely on
// getting an answer.
TEST_P(GalleryStorage, BytesThatAreNoPictureNeverComplete) {
    auto s = make(GetParam());
    if (files()) {
        ASSERT_TRUE(rt::files::writeBytesAtomic(rt::Folder::Private, "bad.png", Bytes{1, 2, 3}));
    } else {
        // The entry is written under the key the back-end derives from the name, as a JSON binary
        // value, so that loadBmd finds it like a saved picture.
        rt::LocalStore::open("tardimo")->set(StorageManagerCookies::entryKey("bad.png"), nlohmann::json::binary({1, 2, 3}));
    }
    bool called = false;
    EXPECT_FALSE(s->loadBmd("bad.png", [&](gallery::BitmapPtr) { called = true; }));
    rt::Runtime::get().stepFrames(2);
    EXPECT_FALSE(called);
}

TEST_P(GalleryStorage, InterruptedSaveLeavesTheOldSlotReadable) {
    auto s = make(GetParam());
    ASSERT_TRUE(s->saveArr(kOutfit, "tardimo.svf"));
    rt::files::interruptNextWrites(1);  // dies after the temporary file, before the rename
    Ints other = kOutfit;
    other[1] = 9;
    // The hook sits in the file layer, yet the cookie back-end must report the failure as well.
    // Its save therefore has to reach the disk before it returns, and the entry on disk has to
    // stay the old one.
    EXPECT_FALSE(s->saveArr(other, "tardimo.svf"));
    Ints out;
    restarted()->loadArr(out, "tardimo.svf");
    EXPECT_EQ(kOutfit, out);
}

TEST_P(GalleryStorage, FailedWriteLeavesTheOldSlot) {
    auto s = make(GetParam());
    ASSERT_TRUE(s->saveInt(3, "screenNum.svf"));
    // The hook covers one write, so it is armed after the first save. Armed earlier, it would hit
    // the saving of 3 and leave no old value to keep.
    rt::files::failNextWrites(1);
    EXPECT_FALSE(s->saveInt(4, "screenNum.svf"));
    EXPECT_EQ(3, restarted()->loadInt(0, "screenNum.svf"));
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, GalleryStorage, ::testing::Values(Backend::Files, Backend::Cookies), backendName);

// ---------------------------------------------------------------- file back-end bytes

class GalleryStorageFiles : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the temporary root is in place
    // for as long as store_ exists.
    TempRoot root_;
    StorageManagerFiles store_;
    Bytes fileBytes(const std::string& name) { return rt::files::readBytes(rt::Folder::Private, name).value_or(Bytes{}); }
};

// Builds the stored form of a text: its byte count in two bytes, high byte first, then the bytes.
// A text of 300 bytes starts with 0x01 0x2C. The count is correct up to 65535 bytes.
Bytes prefixed(const std::string& text) {
    Bytes b;
    b.reserve(text.size() + 2);
    b.push_back(std::uint8_t(text.size() >> 8));
    b.push_back(std::uint8_t(text.size() & 0xFF));
    for (char ch : text) b.push_back(std::uint8_t(ch));
    return b;
}

TEST_F(GalleryStorageFiles, ExactBytesOfIntegersAndLists) {
    store_.saveInt(42, "screenNum.svf");
    EXPECT_EQ((Bytes{0, 2, '4', '2'}), fileBytes("screenNum.svf"));

    // A new outfit with item 5 in category 1.
    store_.saveArr(kOutfit, "tardimo.svf");
    const std::string text = "28,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    EXPECT_EQ(prefixed(text), fileBytes("tardimo.svf"));
    EXPECT_EQ(0x00, fileBytes("tardimo.svf")[0]);
    EXPECT_EQ(0x20, fileBytes("tardimo.svf")[1]);

    // An empty list becomes an empty text, so just the zero count is written. Reading that text
    // leniently gives {0}, not an empty list.
    store_.saveArr({}, "empty.svf");
    EXPECT_EQ((Bytes{0, 0}), fileBytes("empty.svf"));
    store_.saveArr({-1, 300}, "neg.svf");
    EXPECT_EQ(prefixed("-1,300"), fileBytes("neg.svf"));
}

// The defaults 9 and {7} mark what could not be read, because no readable row produces them except
// the empty text, which leaves the integer at 9 but turns the list into {0}.
struct StoredTextCase {
    const char* what;
    Bytes bytes;
    int asInt;   // loadInt with default 9
    Ints asList; // loadArr into {7}
};

TEST_F(GalleryStorageFiles, StoredTextsAreReadLeniently) {
    // A broken frame, such as a count of 10 with three bytes behind it, or 0xC3 followed by 0x28,
    // which is not valid UTF-8, keeps the defaults. A sound frame is converted: "1,x,3" is 0 as
    // one integer but {1, 0, 3} as a list. A number beyond 32 bits becomes 0 and is not clamped.
    const StoredTextCase cases[] = {
        {"decimal", prefixed("42"), 42, {42}},
        {"a fraction is cut towards zero", prefixed("3.9"), 3, {3}},
        {"a negative fraction too", prefixed("-3.9"), -3, {-3}},
        {"spaces around", prefixed(" 12 "), 12, {12}},
        {"no number", prefixed("abc"), 0, {0}},
        {"beyond 32 bits", prefixed("99999999999"), 0, {0}},
        {"an empty text", prefixed(""), 9, {0}},
        {"a non-number piece", prefixed("1,x,3"), 0, {1, 0, 3}},
        {"an empty piece", prefixed("1,,2"), 0, {1, 0, 2}},
        {"truncated: count larger than the bytes", Bytes{0, 10, '1', '2', '3'}, 9, {7}},
        {"a single byte", Bytes{0}, 9, {7}},
        {"not UTF-8", Bytes{0, 2, 0xC3, 0x28}, 9, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rt::files::writeBytesAtomic(rt::Folder::Private, "item.svf", c.bytes));
        EXPECT_EQ(c.asInt, store_.loadInt(9, "item.svf"));
        Ints out = {7};
        store_.loadArr(out, "item.svf");
        EXPECT_EQ(c.asList, out);
    }
}

TEST_F(GalleryStorageFiles, StrictLoadRefusesWhatTheLenientReadingWouldPatch) {
    ASSERT_TRUE(rt::files::writeBytesAtomic(rt::Folder::Private, "t.svf", prefixed("1,x,3")));
    EXPECT_FALSE(store_.loadArrStrict("t.svf", 16).has_value());
    ASSERT_TRUE(rt::files::writeBytesAtomic(rt::Folder::Private, "t.svf", Bytes{0, 10, '1'}));
    EXPECT_FALSE(store_.loadArrStrict("t.svf", 16).has_value());
    ASSERT_TRUE(rt::files::writeBytesAtomic(rt::Folder::Private, "t.svf", prefixed("")));
    // An empty text is the one case where strict loading succeeds with no elements; the lenient
    // reading of the same file gives {0}.
    EXPECT_EQ(Ints{}, store_.loadArrStrict("t.svf", 16));
}

// ---------------------------------------------------------------- local-store back-end

TEST(GalleryStorageCookies, EntryKeysLoseTheFirstDotThenTheFirstSlash) {
    // One dot and one slash go, the first of each: "a/b/c.d.e" becomes "ab/cd.e". Different names
    // can therefore share an entry, as "a.b/c" and "a/b.c" both give "abc", so names used together
    // must stay distinct after this step.
    const std::pair<const char*, const char*> cases[] = {
        {"screenNum.svf", "screenNumsvf"}, {"tardimo.svf", "tardimosvf"}, {"a.b.c", "ab.c"},
        {"dir/x.svf", "dirxsvf"},          {"a.b/c", "abc"},             {"a/b.c", "abc"},
        {"a/b/c.d.e", "ab/cd.e"},          {"plain", "plain"},
    };
    for (auto [name, key] : cases) EXPECT_EQ(key, StorageManagerCookies::entryKey(name)) << name;
}

TEST(GalleryStorageCookies, EntriesLiveInTheStoreNamedByTheTitle) {
    TempRoot root;
    StorageManagerCookies s;
    EXPECT_FALSE(s.saveInt(1, "screenNum.svf")) << "nothing works before the title is set";
    EXPECT_EQ(5, s.loadInt(5, "screenNum.svf"));
    s.gameTitle("tardimo");
    s.saveInt(3, "screenNum.svf");
    s.saveArr({28, 1}, "tardimo.svf");
    // Without this the values would come from the store still in memory. Reopening it shows that
    // they were written out, as a JSON number and a JSON array under the shortened keys.
    rt::LocalStore::resetAllForTests();
    auto store = rt::LocalStore::open("tardimo");
    EXPECT_EQ(nlohmann::json(3), store->get("screenNumsvf"));
    EXPECT_EQ(nlohmann::json({28, 1}), store->get("tardimosvf"));
}

TEST(GalleryStorageCookies, StoredValuesAreConvertedOrRefused) {
    TempRoot root;
    StorageManagerCookies s;
    s.gameTitle("tardimo");
    auto store = rt::LocalStore::open("tardimo");
    // Lenient loading converts element by element: 2.7 is cut to 2, the text "4" becomes 4, and
    // "x" and null become 0. Strict loading refuses the same entry.
    store->set("lsvf", nlohmann::json::array({1, 2.7, "4", "x", nullptr}));
    Ints out;
    s.loadArr(out, "l.svf");
    EXPECT_EQ((Ints{1, 2, 4, 0, 0}), out);
    EXPECT_FALSE(s.loadArrStrict("l.svf", 16).has_value());
    store->set("lsvf", nlohmann::json::array({1, 5000000000LL}));
    EXPECT_FALSE(s.loadArrStrict("l.svf", 16).has_value());
    store->set("lsvf", nlohmann::json::array({-1, 2}));
    EXPECT_EQ((Ints{-1, 2}), s.loadArrStrict("l.svf", 16));
    store->set("isvf", "12.5");
    EXPECT_EQ(12, s.loadInt(0, "i.svf"));
    store->set("lsvf", 3);
    out = {7};
    s.loadArr(out, "l.svf");
    EXPECT_EQ(Ints{7}, out) << "an entry that is no list changes nothing";
}

TEST(GalleryStorageCookies, CheckedReadingTellsMissingFromRefusedAndWhy) {
    using Status = gallery::ListRead::Status;
    TempRoot root;
    StorageManagerCookies s;
    s.gameTitle("tardimo");
    auto store = rt::LocalStore::open("tardimo");
    struct Case {
        const char* what;
        // Without a value the row removes the entry, so that a list left by another row cannot be
        // found.
        std::optional<nlohmann::json> entry;
        Status status;
        const char* why;  // part of the reason
    };
    // Element positions in the reason count from 0, so {28, 2.5} fails at element 1. The value 1
    // << 63 does not fit a signed 64-bit number and tests the unsigned path, and seventeen zeros
    // are one more than the bound of 16.
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, Status::Missing, ""},
        {"a list", nlohmann::json::array({28, -1, 2147483647}), Status::Read, ""},
        {"an empty list", nlohmann::json::array(), Status::Read, ""},
        {"a text", "28,5", Status::NotAList, "holds a string"},
        {"a real number in it", nlohmann::json::array({28, 2.5}), Status::NotAList, "element 1"},
        {"a text in it", nlohmann::json::array({28, "5"}), Status::NotAList, "element 1"},
        {"past 32 bits", nlohmann::json::array({28, 1, 4294967296LL}), Status::NotAList, "element 2"},
        {"past 32 bits unsigned", nlohmann::json::array({std::uint64_t(1) << 63}), Status::NotAList, "element 0"},
        {"too long", nlohmann::json(Ints(17, 0)), Status::NotAList, "more than 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.entry) store->set("lsvf", *c.entry);
        else store->remove("lsvf");
        const gallery::ListRead read = s.readArrChecked("l.svf", 16);
        EXPECT_EQ(c.status, read.status);
        // Searching for an empty string succeeds at position 0, so rows without an expected reason
        // accept whatever text they get.
        EXPECT_NE(std::string::npos, read.why.find(c.why)) << read.why;
        if (c.status == Status::Read) EXPECT_EQ(c.entry->get<Ints>(), read.list);
        EXPECT_EQ(c.status == Status::Read, s.loadArrStrict("l.svf", 16).has_value());
    }
}

TEST(GalleryStorageCookies, PicturesOfAListAreKeptPerIndex) {
    TempRoot root;
    rt::Runtime::get().reset();
    StorageManagerCookies s;
    s.gameTitle("tardimo");
    auto a = testPicture();
    auto b = std::make_shared<rt::BitmapData>(2, 2, false, 0xFF123456);
    // The index picks the one picture that is stored: index 1 keeps b, under a key made of the
    // shortened name, the index and "Bhs". Nothing is stored for a.
    s.saveBmdArr(1, "pics.png", {a, b});
    s.saveBmdArr(5, "pics.png", {a, b});  // no such index: nothing
    auto store = rt::LocalStore::open("tardimo");
    EXPECT_TRUE(store->has("picspng1Bhs"));
    EXPECT_FALSE(store->has("picspng5Bhs"));
    std::shared_ptr<rt::BitmapData> loaded;
    s.loadBmdArr(1, "pics.png", [&](gallery::BitmapPtr p) { loaded = std::move(p); });
    // Both loads are asked before the frame runs, so a wrongly started load of index 0 would call
    // back during the same step and fail the test.
    s.loadBmdArr(0, "pics.png", [&](gallery::BitmapPtr) { FAIL() << "index 0 was never stored"; });
    rt::Runtime::get().stepFrame();
    ASSERT_NE(nullptr, loaded);
    expectSamePixels(*b, *loaded);
}

// ---------------------------------------------------------------- lists as texts

TEST(GalleryIntList, CheckedParse) {
    struct Case {
        const char* text;
        std::size_t max;
        // An empty optional means refused, while Ints{} means accepted without elements; the empty
        // text gives the latter. One bad piece refuses the whole text, and spaces, a plus sign or
        // a trailing comma are not forgiven.
        std::optional<Ints> expected;
    };
    const Case cases[] = {
        {"", 16, Ints{}},
        {"0", 16, Ints{0}},
        {"28,5,0", 16, Ints{28, 5, 0}},
        {"-2147483648,2147483647", 16, Ints{INT_MIN, INT_MAX}},
        {"-0", 16, Ints{0}},
        {"2147483648", 16, std::nullopt},
        {"-2147483649", 16, std::nullopt},
        {"99999999999999999999999", 16, std::nullopt},
        {"00000000001", 16, std::nullopt},  // more than ten digits
        {"1,2,3", 2, std::nullopt},
        {"1,2", 2, Ints{1, 2}},
        {"1,,2", 16, std::nullopt},
        {"1,", 16, std::nullopt},
        {",1", 16, std::nullopt},
        {" 1", 16, std::nullopt},
        {"1 ", 16, std::nullopt},
        {"+1", 16, std::nullopt},
        {"1.5", 16, std::nullopt},
        {"1e3", 16, std::nullopt},
        {"0x10", 16, std::nullopt},
        {"-", 16, std::nullopt},
        {"--1", 16, std::nullopt},
        {"1;2", 16, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, gallery::parseIntList(c.text, c.max)) << '"' << c.text << '"';
}

TEST(GalleryIntList, LenientReading) {
    // Unlike the checked parse, this reading accepts exponents, hexadecimal and fractions, which
    // are cut towards zero. What is no number or lies outside 32 bits becomes 0: 2147483647 is
    // kept, 2147483648 is not.
    const std::pair<const char*, int> cases[] = {
        {"7", 7}, {"-7", -7}, {"7.99", 7}, {"-7.99", -7}, {"1e3", 1000}, {"0x10", 16}, {"", 0},
        {"seven", 0}, {"Infinity", 0}, {"2147483647", INT_MAX}, {"2147483648", 0}, {"-2147483648", INT_MIN},
    };
    for (auto [text, value] : cases) EXPECT_EQ(value, gallery::lenientInt(std::string_view(text))) << text;
    EXPECT_EQ((Ints{0}), gallery::lenientIntList(""));
    EXPECT_EQ((Ints{1, 0, 3}), gallery::lenientIntList("1,a,3"));
    EXPECT_EQ("28,5,-1", gallery::joinIntList({28, 5, -1}));
    EXPECT_EQ("", gallery::joinIntList({}));
}

// ---------------------------------------------------------------- platform

TEST(GalleryPlatform, TagMobileAndLogLine) {
    struct Case {
        const char* version;
        const char* tag;
        bool mobile;
        const char* line;
    };
    // The tag is the first three characters, or fewer if the text is shorter, as with "AN". MAC,
    // WIN and LNX count as desktop; the other tags here, even the unusual "QNX" and "AN", count as
    // mobile.
    const Case cases[] = {
        {"AND 32,0,0,0", "AND", true, "[Platform]   APP, MOBILE, AND"},
        {"IOS 32,0,0,0", "IOS", true, "[Platform]   APP, MOBILE, IOS"},
        {"MAC 32,0,0,0", "MAC", false, "[Platform]   APP, DESKTOP, MAC"},
        {"WIN 32,0,0,0", "WIN", false, "[Platform]   APP, DESKTOP, WIN"},
        {"LNX 32,0,0,0", "LNX", false, "[Platform]   APP, DESKTOP, LNX"},
        {"QNX 1,0", "QNX", true, "[Platform]   APP, MOBILE, QNX"},
        {"AN", "AN", true, "[Platform]   APP, MOBILE, AN"},
    };
    for (const auto& c : cases) {
        // The capture has to exist before the Platform, because the constructor writes the line.
        // The comparison below also requires that it writes nothing else.
        rt::LogCapture log;
        gallery::Platform p(c.version);
        EXPECT_EQ(c.tag, p.platformOS()) << c.version;
        EXPECT_EQ(c.mobile, p.mobile()) << c.version;
        EXPECT_TRUE(p.appRuntime());
        EXPECT_EQ(std::vector<std::string>{c.line}, log.lines());
    }
}

TEST(GalleryPlatform, RuntimeProbe) {
    gallery::Platform::setRuntimeProbe([] { return false; });
    {
        rt::LogCapture log;
        gallery::Platform p("AND 1");
        EXPECT_FALSE(p.appRuntime());
        EXPECT_TRUE(log.contains("[Platform]   BROWSER, MOBILE, AND"));
    }
    // The return type must be spelled out, since a lambda that just throws would be deduced as
    // returning void and would not fit the probe. A probe that throws counts as no app runtime.
    gallery::Platform::setRuntimeProbe([]() -> bool { throw std::runtime_error("no such class"); });
    EXPECT_FALSE(gallery::Platform("LNX 1").appRuntime());
    // The probe is process-wide. An empty function brings back the default answer, which later
    // tests depend on.
    gallery::Platform::setRuntimeProbe({});
    EXPECT_TRUE(gallery::Platform("LNX 1").appRuntime());
}

TEST(GalleryPlatform, DefaultsToTheDevice) {
    // The device is global, so the one found here is put back at the end for the tests that
    // follow.
    const rt::DeviceInfo before = rt::device();
    rt::setDevice(rt::deviceFor("android", 800, 480, "en"));
    EXPECT_EQ("AND", gallery::Platform().platformOS());
    rt::setDevice(rt::deviceFor("desktop", 1280, 768, "en"));
    EXPECT_FALSE(gallery::Platform().mobile());
    rt::setDevice(before);
}

}  // namespace
