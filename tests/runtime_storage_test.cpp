#include "runtime/storage.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/log.h"

namespace fs = std::filesystem;

namespace {

using rt::Folder;
using rt::LocalStore;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = makeTempDir("tardimo-storage-");
        root_ = base_ / "root";  // a sibling folder of the root shows escapes
        rt::setDataRoot(root_);
        LocalStore::resetAllForTests();
        rt::files::resetWriteHooks();
    }
    void TearDown() override {
        LocalStore::resetAllForTests();
        rt::files::resetWriteHooks();
        rt::setDataRoot({});
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // Everything under the base folder that lies outside the data root.
    std::vector<fs::path> filesOutsideRoot() const {
        const std::string inside = root_.string() + "/";
        std::vector<fs::path> out;
        for (auto& e : fs::recursive_directory_iterator(base_)) {
            const std::string p = e.path().string();
            if (e.path() != root_ && p.rfind(inside, 0) != 0) out.push_back(e.path());
        }
        return out;
    }

    // Files in a folder, by name (hidden ones included).
    static std::vector<std::string> namesIn(const fs::path& dir) {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    }

    fs::path base_, root_;
};

// ---- paths ----

TEST(SafeRelativePath, AcceptsRelativeNamesAndRefusesTheRest) {
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"ok/name.svf", "ok/name.svf"},
        {"tardimo.svf", "tardimo.svf"},
        {"marvost/installedList/installedGames.str", "marvost/installedList/installedGames.str"},
        {"a//b", "a/b"},
        {"./a/./b", "a/b"},
        {"a/", "a"},
        {"...", "..."},
        {"..a", "..a"},
        {"a..", "a.."},
        {"", std::nullopt},
        {".", std::nullopt},
        {"./", std::nullopt},
        {"/abs", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"a/../b", std::nullopt},
        {"a/..", std::nullopt},
        {"a\\b", std::nullopt},
        {"..\\x", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = rt::safeRelativePath(c.name);
        if (c.expected) {
            ASSERT_TRUE(got.has_value()) << "\"" << c.name << "\"";
            EXPECT_EQ(*c.expected, got->string()) << "\"" << c.name << "\"";
            EXPECT_TRUE(got->is_relative());
        } else {
            EXPECT_FALSE(got.has_value()) << "\"" << c.name << "\" gave " << got->string();
        }
    }
}

TEST_F(StorageTest, FoldersLieUnderTheDataRoot) {
    EXPECT_EQ(root_ / "private", rt::folderPath(Folder::Private));
    EXPECT_EQ(root_ / "documents", rt::folderPath(Folder::Documents));
    EXPECT_EQ(root_ / "user", rt::folderPath(Folder::User));
    EXPECT_EQ(root_ / "documents" / "a" / "b.png", rt::files::resolve(Folder::Documents, "a/b.png"));
}

TEST_F(StorageTest, DefaultDataRootFollowsXdg) {
    struct SavedEnv {
        const char* name;
        std::optional<std::string> value;
        explicit SavedEnv(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) value = v;
        }
        ~SavedEnv() {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    } xdg("XDG_DATA_HOME"), home("HOME");
    rt::setDataRoot({});

    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(fs::path("/xdg/data/tardimo"), rt::dataRoot());
    EXPECT_EQ(fs::path("/xdg/data/tardimo/user"), rt::folderPath(Folder::User));
    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(fs::path("/home/player/.local/share/tardimo"), rt::dataRoot());
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fs::path("/home/player/.local/share/tardimo"), rt::dataRoot());
}

// ---- files ----

TEST_F(StorageTest, FilesRoundTrip) {
    namespace files = rt::files;
    EXPECT_FALSE(files::exists(Folder::Private, "sub/dir/data.bin"));
    EXPECT_EQ(-1, files::size(Folder::Private, "sub/dir/data.bin"));
    EXPECT_FALSE(files::readBytes(Folder::Private, "sub/dir/data.bin").has_value());

    const Bytes data = {0, 1, 2, 255, 0, 7};
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Private, "sub/dir/data.bin", data));
    EXPECT_TRUE(files::exists(Folder::Private, "sub/dir/data.bin"));
    EXPECT_EQ(6, files::size(Folder::Private, "sub/dir/data.bin"));
    EXPECT_EQ(data, files::readBytes(Folder::Private, "sub/dir/data.bin"));
    EXPECT_FALSE(files::exists(Folder::Documents, "sub/dir/data.bin")) << "folders are separate";

    // A shorter write replaces the whole file.
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Private, "sub/dir/data.bin", bytesOf("xy")));
    EXPECT_EQ(bytesOf("xy"), files::readBytes(Folder::Private, "sub/dir/data.bin"));

    // An empty file exists and has size 0.
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Documents, "support.tss", {}));
    EXPECT_TRUE(files::exists(Folder::Documents, "support.tss"));
    EXPECT_EQ(0, files::size(Folder::Documents, "support.tss"));
    EXPECT_EQ(Bytes{}, files::readBytes(Folder::Documents, "support.tss"));

    EXPECT_TRUE(files::remove(Folder::Private, "sub/dir/data.bin"));
    EXPECT_FALSE(files::exists(Folder::Private, "sub/dir/data.bin"));
    EXPECT_FALSE(files::remove(Folder::Private, "sub/dir/data.bin"));

    EXPECT_TRUE(files::createDirectories(Folder::User, "pictures/2024"));
    EXPECT_TRUE(fs::is_directory(root_ / "user" / "pictures" / "2024"));
    EXPECT_EQ(-1, files::size(Folder::User, "pictures")) << "a folder has no file size";
    EXPECT_FALSE(files::readBytes(Folder::User, "pictures").has_value());
}

TEST_F(StorageTest, RefusedNamesNeverTouchTheFileSystem) {
    namespace files = rt::files;
    ASSERT_TRUE(fs::create_directories(root_ / "private"));
    ASSERT_TRUE(files::writeBytesAtomicAt(base_ / "outside.txt", bytesOf("secret")));
    for (std::string name : {"../outside.txt", "../../outside.txt", "a/../../outside.txt",
                             "/tmp/outside.txt", "", "..\\outside.txt"}) {
        EXPECT_FALSE(files::writeBytesAtomic(Folder::Private, name, bytesOf("x"))) << name;
        EXPECT_FALSE(files::readBytes(Folder::Private, name).has_value()) << name;
        EXPECT_FALSE(files::exists(Folder::Private, name)) << name;
        EXPECT_EQ(-1, files::size(Folder::Private, name)) << name;
        EXPECT_FALSE(files::remove(Folder::Private, name)) << name;
        EXPECT_FALSE(files::createDirectories(Folder::Private, name)) << name;
        EXPECT_FALSE(rt::writeUTFFile(Folder::Private, name, "x")) << name;
        EXPECT_FALSE(rt::readUTFFile(Folder::Private, name).has_value()) << name;
    }
    EXPECT_EQ(bytesOf("secret"), files::readBytesAt(base_ / "outside.txt"));
    EXPECT_EQ(std::vector<fs::path>{base_ / "outside.txt"}, filesOutsideRoot());
}

TEST_F(StorageTest, FailedWriteKeepsTheOldFile) {
    namespace files = rt::files;
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Private, "tardimo.svf", bytesOf("old")));
    files::failNextWrites(1);
    EXPECT_FALSE(files::writeBytesAtomic(Folder::Private, "tardimo.svf", bytesOf("new")));
    EXPECT_EQ(bytesOf("old"), files::readBytes(Folder::Private, "tardimo.svf"));
    EXPECT_TRUE(files::writeBytesAtomic(Folder::Private, "tardimo.svf", bytesOf("new")))
        << "the hook only fails the writes it was asked to";
    EXPECT_EQ(bytesOf("new"), files::readBytes(Folder::Private, "tardimo.svf"));
}

TEST_F(StorageTest, InterruptedWriteLeavesTheOldFileReadable) {
    namespace files = rt::files;
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Private, "screenNum.svf", bytesOf("old")));
    files::interruptNextWrites(1);
    EXPECT_FALSE(files::writeBytesAtomic(Folder::Private, "screenNum.svf", bytesOf("half-new")));
    EXPECT_EQ(bytesOf("old"), files::readBytes(Folder::Private, "screenNum.svf"));
    // The left-over temporary file is not the item and does not stop the next save.
    EXPECT_EQ(2u, namesIn(root_ / "private").size());
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Private, "screenNum.svf", bytesOf("new")));
    EXPECT_EQ(bytesOf("new"), files::readBytes(Folder::Private, "screenNum.svf"));
}

TEST_F(StorageTest, WriteOverAFolderFailsAndKeepsIt) {
    namespace files = rt::files;
    ASSERT_TRUE(files::createDirectories(Folder::Private, "taken/inner"));
    EXPECT_FALSE(files::writeBytesAtomic(Folder::Private, "taken", bytesOf("x")));
    EXPECT_TRUE(fs::is_directory(root_ / "private" / "taken" / "inner"));
    EXPECT_EQ(std::vector<std::string>{"inner"}, namesIn(root_ / "private" / "taken"));
    EXPECT_EQ(std::vector<std::string>{"taken"}, namesIn(root_ / "private"))
        << "no temporary file is left after a failed rename";
}

// ---- length-prefixed text ----

TEST(LengthPrefixedText, Encode) {
    struct Case {
        std::string text;
        std::optional<Bytes> expected;
    };
    const std::vector<Case> cases = {
        {"", Bytes{0, 0}},
        {"42", Bytes{0, 2, '4', '2'}},
        {"\xC3\xA9", Bytes{0, 2, 0xC3, 0xA9}},  // the count is in bytes, not characters
        {"\xC3", std::nullopt},                 // cut-off sequence
        {"\xFF", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, rt::encodeUTF(c.text)) << c.text;
}

TEST(LengthPrefixedText, SizeLimit) {
    const std::string longest(65535, 'a');
    auto encoded = rt::encodeUTF(longest);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(65537u, encoded->size());
    EXPECT_EQ(0xFF, (*encoded)[0]);
    EXPECT_EQ(0xFF, (*encoded)[1]);
    EXPECT_EQ(longest, rt::decodeUTF(*encoded));

    EXPECT_FALSE(rt::encodeUTF(std::string(65536, 'a')).has_value());
    // 21846 three-byte characters are 65538 bytes, though far fewer characters.
    std::string wide;
    for (int i = 0; i < 21846; ++i) wide += "\xE2\x82\xAC";
    EXPECT_FALSE(rt::encodeUTF(wide).has_value());
}

TEST(LengthPrefixedText, Decode) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, std::nullopt},
        {"half a count", {0}, std::nullopt},
        {"empty text", {0, 0}, ""},
        {"text", {0, 2, 'h', 'i'}, "hi"},
        {"bytes after the text", {0, 2, 'h', 'i', 'x', 'y'}, "hi"},
        {"shorter than its count", {0, 3, 'h', 'i'}, std::nullopt},
        {"big-endian count", {1, 0, 'h', 'i'}, std::nullopt},
        {"invalid byte", {0, 1, 0xFF}, std::nullopt},
        {"overlong form", {0, 2, 0xC0, 0x80}, std::nullopt},
        {"surrogate", {0, 3, 0xED, 0xA0, 0x80}, std::nullopt},
        {"above U+10FFFF", {0, 4, 0xF4, 0x90, 0x80, 0x80}, std::nullopt},
        {"four-byte character", {0, 4, 0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, rt::decodeUTF(c.bytes)) << c.what;
}

TEST_F(StorageTest, LengthPrefixedFiles) {
    ASSERT_TRUE(rt::writeUTFFile(Folder::Private, "screenNum.svf", "42"));
    EXPECT_EQ((Bytes{0, 2, '4', '2'}), rt::files::readBytes(Folder::Private, "screenNum.svf"));
    EXPECT_EQ("42", rt::readUTFFile(Folder::Private, "screenNum.svf"));

    ASSERT_TRUE(rt::writeUTFFile(Folder::Documents, "privacyPolicyMarvost/privacypolicy.ptx",
                                 "Datenschutz \xE2\x80\x93 Sant\xC3\xA9"));
    EXPECT_EQ("Datenschutz \xE2\x80\x93 Sant\xC3\xA9",
              rt::readUTFFile(Folder::Documents, "privacyPolicyMarvost/privacypolicy.ptx"));

    EXPECT_FALSE(rt::readUTFFile(Folder::Private, "never-written").has_value());

    // A text too long for the count is not written and the earlier item stays.
    EXPECT_FALSE(rt::writeUTFFile(Folder::Private, "screenNum.svf", std::string(70000, '1')));
    EXPECT_EQ("42", rt::readUTFFile(Folder::Private, "screenNum.svf"));

    ASSERT_TRUE(rt::files::writeBytesAtomic(Folder::Private, "cut.svf", Bytes{0, 9, '1', '2'}));
    EXPECT_FALSE(rt::readUTFFile(Folder::Private, "cut.svf").has_value());
}

// ---- local stores ----

TEST_F(StorageTest, StoreKeepsKindsAcrossARestart) {
    const nlohmann::json values = {
        {"null", nullptr},
        {"bool", false},
        {"int", -5},
        {"big", std::int64_t{1} << 40},
        {"double", 2.0},
        {"fraction", 0.1},
        {"text", "caf\xC3\xA9"},
        {"list", {28, 5, 0, 0}},
        {"object", {{"a", 1}, {"b", {true, nullptr}}}},
    };
    {
        auto store = LocalStore::open("talEU");
        for (auto it = values.begin(); it != values.end(); ++it) store->set(it.key(), it.value());
        store->set("nan", std::nan(""));
        store->set("inf", -HUGE_VAL);
        store->set("png", nlohmann::json::binary({0x89, 'P', 'N', 'G', 0}));
        ASSERT_TRUE(store->flush());
    }
    LocalStore::resetAllForTests();
    auto store = LocalStore::open("talEU");
    for (auto it = values.begin(); it != values.end(); ++it) {
        auto got = store->get(it.key());
        ASSERT_TRUE(got.has_value()) << it.key();
        EXPECT_EQ(it.value(), *got) << it.key();
        // Signed and unsigned integers are one kind.
        EXPECT_EQ(it.value().is_number_integer(), got->is_number_integer()) << it.key();
        EXPECT_EQ(it.value().is_number_float(), got->is_number_float()) << it.key();
        EXPECT_EQ(it.value().is_structured(), got->is_structured()) << it.key();
    }
    ASSERT_TRUE(store->get("nan").has_value());
    EXPECT_TRUE(store->get("nan")->is_number_float());
    EXPECT_TRUE(std::isnan(store->get("nan")->get<double>()));
    EXPECT_EQ(-HUGE_VAL, store->get("inf")->get<double>());
    ASSERT_TRUE(store->get("png")->is_binary());
    EXPECT_EQ((Bytes{0x89, 'P', 'N', 'G', 0}), store->get("png")->get_binary());
}

TEST_F(StorageTest, StoreTellsAbsentFromNull) {
    {
        auto store = LocalStore::open("TalVorn_data");
        EXPECT_FALSE(store->has("UDID"));
        EXPECT_FALSE(store->get("UDID").has_value());
        store->set("UDID", nullptr);
        store->set("empty", "");
        EXPECT_TRUE(store->has("UDID"));
        ASSERT_TRUE(store->get("UDID").has_value());
        EXPECT_TRUE(store->get("UDID")->is_null());
        ASSERT_TRUE(store->flush());
    }
    LocalStore::resetAllForTests();
    auto store = LocalStore::open("TalVorn_data");
    EXPECT_TRUE(store->has("UDID"));
    EXPECT_TRUE(store->get("UDID")->is_null());
    EXPECT_EQ("", store->get("empty"));
    EXPECT_FALSE(store->has("never"));
}

TEST_F(StorageTest, StoreIsOnePerNameAndChangesWaitForFlush) {
    auto a = LocalStore::open("localization");
    EXPECT_EQ(a, LocalStore::open("localization"));
    EXPECT_NE(a, LocalStore::open("localization2"));

    a->set("loc", "DE");
    EXPECT_EQ("DE", LocalStore::open("localization")->get("loc")) << "the same object";
    EXPECT_TRUE(a->dirty());
    LocalStore::resetAllForTests();
    EXPECT_FALSE(LocalStore::open("localization")->has("loc")) << "never flushed";
}

TEST_F(StorageTest, StoreEditing) {
    auto store = LocalStore::open("air.com.talvorn.tardimo_1.0.0");
    store->set("reviewControllerCounter", 0);
    store->set("didRate", false);
    store->set("b", 1);
    store->set("b", 2);
    EXPECT_EQ((std::vector<std::string>{"b", "didRate", "reviewControllerCounter"}), store->keys());
    EXPECT_EQ(2, store->get("b"));
    EXPECT_TRUE(store->remove("b"));
    EXPECT_FALSE(store->remove("b"));
    EXPECT_FALSE(store->has("b"));
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(store->dirty());
    EXPECT_EQ(store->size(), static_cast<std::size_t>(rt::files::sizeAt(store->file())));

    store->clear();
    EXPECT_TRUE(store->keys().empty());
    ASSERT_TRUE(store->flush());
    LocalStore::resetAllForTests();
    EXPECT_TRUE(LocalStore::open("air.com.talvorn.tardimo_1.0.0")->keys().empty());
}

TEST_F(StorageTest, FailedFlushKeepsTheOldFile) {
    for (bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "interrupted" : "failed");
        LocalStore::resetAllForTests();
        auto store = LocalStore::open("talEU");
        store->set("int_agree", 1);
        ASSERT_TRUE(store->flush());
        store->set("int_agree", 2);
        if (interrupt) rt::files::interruptNextWrites(1);
        else rt::files::failNextWrites(1);
        rt::LogCapture logs;
        EXPECT_FALSE(store->flush());
        EXPECT_TRUE(logs.contains("talEU"));
        EXPECT_TRUE(store->dirty()) << "unwritten changes stay marked";
        EXPECT_EQ(2, store->get("int_agree")) << "memory keeps the new value";

        LocalStore::resetAllForTests();
        EXPECT_EQ(1, LocalStore::open("talEU")->get("int_agree"));
    }
}

TEST_F(StorageTest, FlushAllWritesDirtyStores) {
    LocalStore::open("one")->set("k", 1);
    LocalStore::open("two")->set("k", 2);
    LocalStore::open("clean");
    EXPECT_TRUE(LocalStore::flushAll());
    EXPECT_FALSE(fs::exists(LocalStore::open("clean")->file())) << "nothing to write";
    LocalStore::resetAllForTests();
    EXPECT_EQ(1, LocalStore::open("one")->get("k"));
    EXPECT_EQ(2, LocalStore::open("two")->get("k"));

    LocalStore::open("one")->set("k", 3);
    rt::files::failNextWrites(1);
    rt::LogCapture logs;
    EXPECT_FALSE(LocalStore::flushAll());
    EXPECT_TRUE(logs.contains("\"one\""));
}

TEST_F(StorageTest, CorruptStoreReadsAsEmptyAndStaysUntilTheNextFlush) {
    const fs::path file = root_ / "stores" / LocalStore::fileNameFor("talEU");
    for (const Bytes& junk : {bytesOf("not a store at all"), Bytes{0x85, 1, 2}, Bytes{0x01},
                              Bytes{0xA1, 0x61}, Bytes{}}) {
        LocalStore::resetAllForTests();
        ASSERT_TRUE(rt::files::writeBytesAtomicAt(file, junk));
        rt::LogCapture logs;
        auto store = LocalStore::open("talEU");
        EXPECT_TRUE(store->keys().empty());
        EXPECT_TRUE(logs.contains("[LocalStore]"));
        EXPECT_TRUE(logs.contains("talEU"));
        EXPECT_EQ(junk, rt::files::readBytesAt(file)) << "reading does not replace the file";

        EXPECT_TRUE(LocalStore::flushAll());
        EXPECT_EQ(junk, rt::files::readBytesAt(file)) << "an unchanged store is not written";
    }
    auto store = LocalStore::open("talEU");
    store->set("int_agree", 1);
    ASSERT_TRUE(store->flush());
    LocalStore::resetAllForTests();
    EXPECT_EQ(1, LocalStore::open("talEU")->get("int_agree"));
}

TEST(LocalStoreFileName, EncodesEverythingOutsideTheSafeSet) {
    struct Case {
        std::string name, file;
    };
    const std::vector<Case> cases = {
        {"talEU", "talEU.cbor"},
        {"air.com.talvorn.tardimo_1.0.0", "air.com.talvorn.tardimo_1.0.0.cbor"},
        {"marvost/installedList", "marvost%2FinstalledList.cbor"},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd.cbor"},
        {"..", "...cbor"},
        {"", ".cbor"},
        {"a b%", "a%20b%25.cbor"},
        {"caf\xC3\xA9", "caf%C3%A9.cbor"},
        {std::string("a\0b", 3), "a%00b.cbor"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.file, LocalStore::fileNameFor(c.name)) << c.name;
}

TEST_F(StorageTest, StoreNamesStayInTheStoreFolder) {
    for (std::string name : {"../evil", "../../evil", "/abs/evil", "marvost/installedList", ".."}) {
        auto store = LocalStore::open(name);
        store->set("list", "a,b");
        ASSERT_TRUE(store->flush()) << name;
        EXPECT_EQ(root_ / "stores", store->file().parent_path()) << name;
    }
    EXPECT_TRUE(filesOutsideRoot().empty());
    LocalStore::resetAllForTests();
    EXPECT_EQ("a,b", LocalStore::open("../evil")->get("list"));
    EXPECT_FALSE(LocalStore::open("../../evil")->has("x"));
}

}  // namespace
