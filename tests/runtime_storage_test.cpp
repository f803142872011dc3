/*
 * Checks file storage on a real temporary folder: which relative names are accepted, writes that
 * replace a file as a whole, text stored behind a two-byte length, and key-value stores kept as
 * CBOR files. A store is opened by name, changed in memory and written by a flush;
 * resetAllForTests() then forgets the open stores, so the next open reads the disk as a restarted
 * program would. Hooks make a given number of writes fail or stop midway. Data root, open stores
 * and hooks are shared by the process, so the fixture sets them back before and after a test.
 */
#include "runtime/Storage.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Log.h"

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
        // Only a path so far; the folders come into being with the first write or when a test
        // creates them.
        root_ = base_ / "root";  // a sibling folder of the root shows escapes
        rt::setDataRoot(root_);
        // Forgetting does not flush, so changes left in memory by an earlier test cannot end up in
        // this test's root.
        LocalStore::resetAllForTests();
        rt::files::resetWriteHooks();
    }
    void TearDown() override {
        LocalStore::resetAllForTests();
        rt::files::resetWriteHooks();
        // An empty root brings back the default one, which is worked out from the environment.
        rt::setDataRoot({});
        std::error_code ec;
        // The error code form does not throw, so a failed removal cannot hide the result of the
        // test.
        fs::remove_all(base_, ec);
    }

    // Everything under the base folder that lies outside the data root.
    std::vector<fs::path> filesOutsideRoot() const {
        // The slash at the end keeps a sibling such as "root2" from passing as part of "root".
        const std::string inside = root_.string() + "/";
        std::vector<fs::path> out;
        for (auto& e : fs::recursive_directory_iterator(base_)) {
            const std::string p = e.path().string();
            // The root itself lacks that slash and has to be excluded on its own.
            if (e.path() != root_ && p.rfind(inside, 0) != 0) out.push_back(e.path());
        }
        return out;
    }

    // Files in a folder, by name (hidden ones included).
    static std::vector<std::string> namesIn(const fs::path& dir) {
        std::vector<std::string> out;
        // The order of a directory listing is unspecified, so a caller that expects more than one
        // name must sort before comparing.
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
    // Empty and "." parts are dropped and the others joined, so "./a/./b" gives "a/b"; a name with
    // no part left is refused. A ".." part is refused wherever it stands, even in "a/../b", which
    // would stay inside, while "..a" and "..." are ordinary names. A leading slash, a backslash
    // and a zero byte are refused too. The last case passes its length, since the literal would
    // otherwise end at the zero byte.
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
        // Keeps whether the variable was set as well as its value, and the destructor puts both
        // back on every way out of the test.
        explicit SavedEnv(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) value = v;
        }
        ~SavedEnv() {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    } xdg("XDG_DATA_HOME"), home("HOME");
    // Without a root of its own, dataRoot() consults the environment on each call; that is why the
    // changes below take effect with no further call to setDataRoot().
    rt::setDataRoot({});

    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(fs::path("/xdg/data/tardimo"), rt::dataRoot());
    EXPECT_EQ(fs::path("/xdg/data/tardimo/user"), rt::folderPath(Folder::User));
    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    ::setenv("HOME", "/home/player", 1);
    // The relative value is treated as if it were not set, and the path is built from HOME
    // instead.
    EXPECT_EQ(fs::path("/home/player/.local/share/tardimo"), rt::dataRoot());
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fs::path("/home/player/.local/share/tardimo"), rt::dataRoot());
}

// ---- files ----

TEST_F(StorageTest, FilesRoundTrip) {
    namespace files = rt::files;
    EXPECT_FALSE(files::exists(Folder::Private, "sub/dir/data.bin"));
    // Size reports a missing file as -1, because 0 is the size of an empty file.
    EXPECT_EQ(-1, files::size(Folder::Private, "sub/dir/data.bin"));
    EXPECT_FALSE(files::readBytes(Folder::Private, "sub/dir/data.bin").has_value());

    // Zero bytes at the start and in the middle show that the data is not handled as C text.
    const Bytes data = {0, 1, 2, 255, 0, 7};
    // The write creates the missing parents "sub/dir" itself.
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
    // readBytes() returns an optional, so this holds only for a file that was read and found
    // empty, not for a failed read.
    EXPECT_EQ(Bytes{}, files::readBytes(Folder::Documents, "support.tss"));

    EXPECT_TRUE(files::remove(Folder::Private, "sub/dir/data.bin"));
    EXPECT_FALSE(files::exists(Folder::Private, "sub/dir/data.bin"));
    // The result tells whether something was removed, so the second call gives false.
    EXPECT_FALSE(files::remove(Folder::Private, "sub/dir/data.bin"));

    EXPECT_TRUE(files::createDirectories(Folder::User, "pictures/2024"));
    EXPECT_TRUE(fs::is_directory(root_ / "user" / "pictures" / "2024"));
    EXPECT_EQ(-1, files::size(Folder::User, "pictures")) << "a folder has no file size";
    EXPECT_FALSE(files::readBytes(Folder::User, "pictures").has_value());
}

TEST_F(StorageTest, RefusedNamesNeverTouchTheFileSystem) {
    namespace files = rt::files;
    ASSERT_TRUE(fs::create_directories(root_ / "private"));
    // The "At" functions take a whole path instead of a folder and a relative name, so the test
    // can place a file outside the root.
    ASSERT_TRUE(files::writeBytesAtomicAt(base_ / "outside.txt", bytesOf("secret")));
    // Seen from root/private, "../../outside.txt" would reach the file placed above, and
    // "../outside.txt" would land beside the folder, still within the root. Both are refused by
    // their form, before it matters where they lead.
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
    // Exactly the file placed by the test: no refused write added anything next to the root, and
    // no refused remove took the file away.
    EXPECT_EQ(std::vector<fs::path>{base_ / "outside.txt"}, filesOutsideRoot());
}

TEST_F(StorageTest, FailedWriteKeepsTheOldFile) {
    namespace files = rt::files;
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Private, "tardimo.svf", bytesOf("old")));
    // The count is used up by writes, so the second attempt below goes through without a reset.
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
    // Stops the write before the new content takes the item's name, as a crash would. The item
    // keeps its old bytes and a temporary file stays beside it.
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
    // A file cannot be renamed over a folder, so the write fails at its last step, when the
    // temporary file already exists and has to be removed.
    ASSERT_TRUE(files::createDirectories(Folder::Private, "taken/inner"));
    EXPECT_FALSE(files::writeBytesAtomic(Folder::Private, "taken", bytesOf("x")));
    EXPECT_TRUE(fs::is_directory(root_ / "private" / "taken" / "inner"));
    EXPECT_EQ(std::vector<std::string>{"inner"}, namesIn(root_ / "private" / "taken"));
    EXPECT_EQ(std::vector<std::string>{"taken"}, namesIn(root_ / "private"))
        << "no temporary file is left after a failed rename";
}

// The id of a process that has ended (its child, started and waited for).
pid_t endedProcessId() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the output buffers copied from the parent; a plain exit
    // could print buffered test output twice.
    if (child == 0) ::_exit(0);
    // The child has to be waited for: until then it remains as a zombie, whose id still counts as
    // an existing process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(StorageTest, OnlyRegularFilesAreRead) {
    namespace files = rt::files;
    const fs::path dir = root_ / "private";
    // These bytes serve both readers: as raw data they are three bytes, as prefixed text a count
    // of 1 followed by "x".
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Private, "real.svf", Bytes{0, 1, 'x'}));
    // Opening a fifo for reading normally blocks until a writer appears, so a reader that did not
    // look at the file type would hang here.
    ASSERT_EQ(0, ::mkfifo((dir / "fifo.svf").c_str(), 0600));
    ASSERT_TRUE(fs::create_directories(dir / "folder.svf"));
    fs::create_symlink(dir / "fifo.svf", dir / "link-to-fifo.svf");
    // Reading this device never reaches an end, so reading until the end of the file would not
    // return.
    fs::create_symlink("/dev/zero", dir / "link-to-device.svf");
    fs::create_symlink(dir / "folder.svf", dir / "link-to-folder.svf");
    fs::create_symlink(dir / "real.svf", dir / "link-to-file.svf");

    // Links are followed and judged by their target. That refuses the links to the fifo, the
    // device and the folder, while the link to the regular file is read below.
    for (std::string name : {"fifo.svf", "folder.svf", "link-to-fifo.svf", "link-to-device.svf",
                             "link-to-folder.svf", "missing.svf"}) {
        EXPECT_FALSE(files::readBytes(Folder::Private, name).has_value()) << name;
        EXPECT_FALSE(rt::readUTFFile(Folder::Private, name).has_value()) << name;
        EXPECT_EQ(-1, files::size(Folder::Private, name)) << name;
    }
    EXPECT_EQ((Bytes{0, 1, 'x'}), files::readBytes(Folder::Private, "link-to-file.svf"));
    EXPECT_EQ("x", rt::readUTFFile(Folder::Private, "link-to-file.svf"));

    // The second argument is the largest size accepted, and the limit itself is still allowed: 3
    // bytes pass with 3 and fail with 2.
    EXPECT_EQ((Bytes{0, 1, 'x'}), files::readBytesAt(dir / "real.svf", 3));
    EXPECT_FALSE(files::readBytesAt(dir / "real.svf", 2).has_value()) << "larger than allowed";
}

TEST_F(StorageTest, AWriteRemovesTheTemporariesOfInterruptedWritesOfItsTarget) {
    namespace files = rt::files;
    const fs::path dir = root_ / "private";
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Private, "tardimo.svf", bytesOf("old")));
    files::interruptNextWrites(1);  // leaves a temporary of this process
    ASSERT_FALSE(files::writeBytesAtomic(Folder::Private, "tardimo.svf", bytesOf("lost")));
    const std::string ended = std::to_string(endedProcessId());
    // The parent is still running while the test runs, so its id stands for another live program
    // that may be in the middle of a write.
    const std::string running = std::to_string(::getppid());
    // A temporary is named after its target, with a leading dot, ".tmp", the id of the writing
    // process, a dash and a number. Those of an ended process are left-overs, whatever their
    // number.
    const std::vector<std::string> stale = {".tardimo.svf.tmp" + ended + "-1", ".tardimo.svf.tmp" + ended + "-27"};
    const std::vector<std::string> kept = {
        ".tardimo.svf.tmp" + running + "-1",  // a write of another running program
        ".screenNum.svf.tmp" + ended + "-1",  // another target
        ".tardimo.svf.tmpX-1",                // not a temporary's name
        ".tardimo.svf.tmp" + ended,
        "tardimo.svf.tmp" + ended + "-1",
    };
    // Writing these files also looks for temporaries, but only for those of the name being
    // written, so they do not remove one another.
    for (const auto& name : stale) ASSERT_TRUE(files::writeBytesAtomicAt(dir / name, bytesOf("half")));
    for (const auto& name : kept) ASSERT_TRUE(files::writeBytesAtomicAt(dir / name, bytesOf("keep")));
    // The 2 are the item and the temporary of the interrupted write; with 2 stale and 5 kept names
    // that makes 9 files.
    ASSERT_EQ(2 + stale.size() + kept.size(), namesIn(dir).size());

    // This write removes three files: the two of the ended process and the one this process left
    // behind. Its own id is no protection, although the process is alive.
    ASSERT_TRUE(files::writeBytesAtomic(Folder::Private, "tardimo.svf", bytesOf("new")));
    EXPECT_EQ(bytesOf("new"), files::readBytes(Folder::Private, "tardimo.svf"));
    std::vector<std::string> want = kept;
    want.push_back("tardimo.svf");
    std::vector<std::string> got = namesIn(dir);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(want, got);
}

// ---- length-prefixed text ----

TEST(LengthPrefixedText, Encode) {
    struct Case {
        std::string text;
        std::optional<Bytes> expected;
    };
    // The result is a count of two bytes, high byte first, followed by the text unchanged. Text
    // that is not valid UTF-8 gives no result at all, not a repaired one.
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
    // 65535 is the largest count that fits in two bytes, stored as FF FF; with the count itself
    // the result has 65537 bytes.
    EXPECT_EQ(65537u, encoded->size());
    EXPECT_EQ(0xFF, (*encoded)[0]);
    EXPECT_EQ(0xFF, (*encoded)[1]);
    EXPECT_EQ(longest, rt::decodeUTF(*encoded));

    EXPECT_FALSE(rt::encodeUTF(std::string(65536, 'a')).has_value());
    // 21846 three-byte characters are 65538 bytes, though far fewer characters.
    std::string wide;
    // One character fewer would just fit, as 21845 * 3 = 65535. A check on characters instead of
    // bytes would let this text through.
    for (int i = 0; i < 21846; ++i) wide += "\xE2\x82\xAC";
    EXPECT_FALSE(rt::encodeUTF(wide).has_value());
}

TEST(LengthPrefixedText, Decode) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::string> expected;
    };
    // The count decides how much is read. Bytes beyond it are ignored, so {0, 2, 'h', 'i', 'x',
    // 'y'} gives "hi", but fewer bytes than it promises give nothing. The count {1, 0} means 256,
    // not 1, so two letters are too few. The text itself must be strict UTF-8, without overlong
    // forms, surrogates or values above U+10FFFF.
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
    // Checks the raw file, so that a matching mistake in writer and reader cannot cancel out.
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
    // The count promises 9 bytes and 2 follow. The caller gets the same empty result as for a file
    // that does not exist.
    EXPECT_FALSE(rt::readUTFFile(Folder::Private, "cut.svf").has_value());
}

// ---- local stores ----

TEST_F(StorageTest, StoreKeepsKindsAcrossARestart) {
    // Chosen to catch kinds that could change on the way to disk and back: 2.0 could return as an
    // integer, 1 << 40 needs more than 32 bits, and the nested null must not disappear.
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
        // The block drops this pointer before the reset, so the store opened afterwards can have
        // its values only from the file.
        auto store = LocalStore::open("talEU");
        for (auto it = values.begin(); it != values.end(); ++it) store->set(it.key(), it.value());
        // Kept out of the table because NaN is not equal to itself and the comparison in the loop
        // would fail.
        store->set("nan", std::nan(""));
        store->set("inf", -HUGE_VAL);
        // Binary data is a kind of its own and must not come back as a text or a list of numbers.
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
        // The kinds are compared separately because the JSON library treats 2 and 2.0 as equal;
        // the comparison of values alone would not notice the change.
        EXPECT_EQ(it.value().is_number_float(), got->is_number_float()) << it.key();
        EXPECT_EQ(it.value().is_structured(), got->is_structured()) << it.key();
    }
    ASSERT_TRUE(store->get("nan").has_value());
    EXPECT_TRUE(store->get("nan")->is_number_float());
    EXPECT_TRUE(std::isnan(store->get("nan")->get<double>()));
    EXPECT_EQ(-HUGE_VAL, store->get("inf")->get<double>());
    ASSERT_TRUE(store->get("png")->is_binary());
    const Bytes png = store->get("png")->get_binary();  // a copy of the bytes, without the subtype
    EXPECT_EQ((Bytes{0x89, 'P', 'N', 'G', 0}), png);
}

TEST_F(StorageTest, StoreTellsAbsentFromNull) {
    {
        auto store = LocalStore::open("TalVorn_data");
        EXPECT_FALSE(store->has("UDID"));
        // A missing key gives an empty optional, while a key set to null gives an optional that
        // holds a null. Callers must test the optional before the value.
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
    // The difference has to survive the file too: a writer that left out null entries would make
    // the key absent after a restart.
    EXPECT_TRUE(store->get("UDID")->is_null());
    EXPECT_EQ("", store->get("empty"));
    EXPECT_FALSE(store->has("never"));
}

TEST_F(StorageTest, StoreIsOnePerNameAndChangesWaitForFlush) {
    auto a = LocalStore::open("localization");
    // The same name gives the same object, so changes made through one pointer are seen through
    // the other without a flush.
    EXPECT_EQ(a, LocalStore::open("localization"));
    EXPECT_NE(a, LocalStore::open("localization2"));

    a->set("loc", "DE");
    EXPECT_EQ("DE", LocalStore::open("localization")->get("loc")) << "the same object";
    EXPECT_TRUE(a->dirty());
    // The test still holds "a" with its change, but after the reset an open of that name no longer
    // returns this object; it starts from the disk, where nothing was written.
    LocalStore::resetAllForTests();
    EXPECT_FALSE(LocalStore::open("localization")->has("loc")) << "never flushed";
}

TEST_F(StorageTest, StoreEditing) {
    auto store = LocalStore::open("air.com.talvorn.tardimo_1.0.0");
    store->set("reviewControllerCounter", 0);
    store->set("didRate", false);
    store->set("b", 1);
    store->set("b", 2);
    // Keys come back sorted by name, not in the order they were set, and "b" appears once although
    // it was set twice.
    EXPECT_EQ((std::vector<std::string>{"b", "didRate", "reviewControllerCounter"}), store->keys());
    EXPECT_EQ(2, store->get("b"));
    EXPECT_TRUE(store->remove("b"));
    EXPECT_FALSE(store->remove("b"));
    EXPECT_FALSE(store->has("b"));
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(store->dirty());
    // The size of a store is the length of its file in bytes, not its number of keys. The two are
    // compared right after a flush, when file and memory agree.
    EXPECT_EQ(store->size(), static_cast<std::size_t>(rt::files::sizeAt(store->file())));

    store->clear();
    EXPECT_TRUE(store->keys().empty());
    // Clearing changes only memory. Without this flush the file would keep its old keys and the
    // next open would bring them back.
    ASSERT_TRUE(store->flush());
    LocalStore::resetAllForTests();
    EXPECT_TRUE(LocalStore::open("air.com.talvorn.tardimo_1.0.0")->keys().empty());
}

TEST_F(StorageTest, FailedFlushKeepsTheOldFile) {
    // Both ways a write can go wrong must look the same to the store: a write that fails outright
    // and one that stops midway and leaves a temporary behind.
    for (bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "interrupted" : "failed");
        LocalStore::resetAllForTests();
        auto store = LocalStore::open("talEU");
        store->set("int_agree", 1);
        ASSERT_TRUE(store->flush());
        // Disk has 1 and memory 2 from here on, so the checks below can tell which of them a value
        // came from.
        store->set("int_agree", 2);
        if (interrupt) rt::files::interruptNextWrites(1);
        else rt::files::failNextWrites(1);
        rt::LogCapture logs;
        EXPECT_FALSE(store->flush());
        EXPECT_TRUE(logs.contains("talEU"));
        // The mark must survive the failure, since flushAll() writes only changed stores and would
        // otherwise skip this one at the next attempt.
        EXPECT_TRUE(store->dirty()) << "unwritten changes stay marked";
        EXPECT_EQ(2, store->get("int_agree")) << "memory keeps the new value";

        LocalStore::resetAllForTests();
        // The reset threw the 2 away, and the file still has the value of the last flush that
        // succeeded.
        EXPECT_EQ(1, LocalStore::open("talEU")->get("int_agree"));
    }
}

TEST_F(StorageTest, FlushAllWritesDirtyStores) {
    LocalStore::open("one")->set("k", 1);
    LocalStore::open("two")->set("k", 2);
    // Opening alone does not mark a store as changed, so this one gets no file.
    LocalStore::open("clean");
    EXPECT_TRUE(LocalStore::flushAll());
    EXPECT_FALSE(fs::exists(LocalStore::open("clean")->file())) << "nothing to write";
    LocalStore::resetAllForTests();
    EXPECT_EQ(1, LocalStore::open("one")->get("k"));
    EXPECT_EQ(2, LocalStore::open("two")->get("k"));

    // Only "one" is changed now, so the single failing write is sure to hit it; its name in the
    // log tells which store was not saved.
    LocalStore::open("one")->set("k", 3);
    rt::files::failNextWrites(1);
    rt::LogCapture logs;
    EXPECT_FALSE(LocalStore::flushAll());
    EXPECT_TRUE(logs.contains("\"one\""));
}

TEST_F(StorageTest, CorruptStoreReadsAsEmptyAndStaysUntilTheNextFlush) {
    // The path is put together by hand because opening the store to ask for it would read the file
    // before the junk is in place.
    const fs::path file = root_ / "stores" / LocalStore::fileNameFor("talEU");
    // The list covers plain text, cut-off CBOR, a valid value that is not a map, and a file with
    // no bytes at all.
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

        // A store that could not be read counts as unchanged. The flush therefore leaves the
        // damaged bytes on disk, where they can still be looked at.
        EXPECT_TRUE(LocalStore::flushAll());
        EXPECT_EQ(junk, rt::files::readBytesAt(file)) << "an unchanged store is not written";
    }
    // The loop does not reset after its last round, so this is the store that was read as empty
    // there; its first real change replaces the junk.
    auto store = LocalStore::open("talEU");
    store->set("int_agree", 1);
    ASSERT_TRUE(store->flush());
    LocalStore::resetAllForTests();
    EXPECT_EQ(1, LocalStore::open("talEU")->get("int_agree"));
}

// Lets a case put a damaged value behind an intact beginning, so that the fault lies inside the
// store and not at its first byte.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes repeated(std::uint8_t byte, std::size_t n) { return Bytes(n, byte); }

// Whatever a case appends to it becomes the value of "loc".
const Bytes kLocKey = {0xA1, 0x63, 'l', 'o', 'c'};  // a map of one entry, "loc" ->

TEST_F(StorageTest, DamagedStoreOfAnyShapeIsLoggedOnceAndReadAsEmpty) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The cases aim at different parts of a reader. Counts and lengths far beyond the bytes
    // present would exhaust memory if space were reserved by them, and 300,000 levels would
    // exhaust the stack if each level were a call. Others are complete stores with bytes left
    // over, wrong kinds at the top or as a key, and broken headers or text. For the case of 65
    // levels, the map counts as one and the 64 arrays as the rest.
    const std::vector<Case> cases = {
        {"array of a huge count", {0x9B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"map of a huge count", {0xBB, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"nested array of a huge count", concat({kLocKey, {0x9B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
        {"nested map of a huge count", concat({kLocKey, {0xBB, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
        {"array of a count beyond the end", concat({kLocKey, {0x83, 0x01, 0x02}})},
        {"text of a huge length", concat({kLocKey, {0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
        {"bytes of a length beyond the end", concat({kLocKey, {0x5A, 0x7F, 0xFF, 0xFF, 0xFF, 0x00}})},
        {"300,000 nested arrays", concat({kLocKey, repeated(0x81, 300000), {0x00}})},
        {"300,000 nested open-ended arrays", concat({kLocKey, repeated(0x9F, 300000)})},
        {"300,000 nested maps", concat({repeated(0xA1, 1), repeated(0x60, 1), [] {
                                            // Each pair adds a map of one entry with an empty text
                                            // as its key, and the map that follows is its value.
                                            // The zero after the last pair is the innermost value.
                                            Bytes b;
                                            for (int i = 0; i < 300000; ++i) b.insert(b.end(), {0xA1, 0x60});
                                            return b;
                                        }(), {0x00}})},
        {"300,000 tags", concat({kLocKey, repeated(0xC1, 300000), {0x00}})},
        {"65 nested arrays", concat({kLocKey, repeated(0x81, 64), {0x00}})},
        {"cut-off header", concat({kLocKey, {0x19, 0x01}})},
        {"reserved header", concat({kLocKey, {0x1C}})},
        {"stray break", {0xFF}},
        {"bytes after the store", {0xA0, 0x00}},
        {"two stores", {0xA0, 0xA0}},
        {"a key that is not a text", {0xA1, 0x01, 0x02}},
        {"open-ended map with a key left over", {0xBF, 0x61, 'a', 0xFF}},
        {"open-ended text of a byte chunk", concat({kLocKey, {0x7F, 0x61, 'D', 0x41, 'E', 0xFF}})},
        {"open-ended number", concat({kLocKey, {0x1F}})},
        {"invalid UTF-8 text", concat({kLocKey, {0x62, 0xC3, 0x28}})},
        {"a list, not a map", {0x81, 0x00}},
        {"a number", {0x01}},
    };
    const fs::path file = root_ / "stores" / LocalStore::fileNameFor("localization");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalStore::resetAllForTests();
        ASSERT_TRUE(rt::files::writeBytesAtomicAt(file, c.bytes));
        rt::LogCapture logs;
        auto store = LocalStore::open("localization");
        EXPECT_TRUE(store->keys().empty());
        // One damaged file gives one line, however deep the fault lies. ASSERT, because the line
        // is accessed by index next.
        ASSERT_EQ(1u, logs.lines().size());
        EXPECT_NE(std::string::npos, logs.lines()[0].find("[LocalStore] store \"localization\" is unreadable"))
            << logs.lines()[0];
        EXPECT_EQ(c.bytes, rt::files::readBytesAt(file)) << "reading does not replace the file";

        // A store read as empty is fully usable: it takes changes, and its flush puts a valid file
        // in place of the damaged one.
        store->set("loc", "DE");
        ASSERT_TRUE(store->flush());
        LocalStore::resetAllForTests();
        EXPECT_EQ("DE", LocalStore::open("localization")->get("loc")) << "the next write replaced the file";
    }
}

TEST_F(StorageTest, StoresWithinTheBoundsRead) {
    struct Case {
        const char* what;
        Bytes bytes;
        nlohmann::json loc;
    };
    // The outer map is one level and the arrays wrapped here are 63 more, so the value sits at 64,
    // the deepest level accepted. One more array gives the case of 65 that the test above expects
    // to be refused.
    nlohmann::json deepest = 0;
    // json::array() makes the wrapping explicit; plain braces around a single JSON value can be
    // taken as a copy of it, depending on the compiler.
    for (int i = 0; i < 63; ++i) deepest = nlohmann::json::array({deepest});
    // Besides the depth, these are forms that CBOR allows but a compact writer would not choose:
    // lengths left open, a count in eight bytes where one is enough, a number in half precision.
    // They are read like the usual forms and log nothing.
    const std::vector<Case> cases = {
        {"64 levels deep", concat({kLocKey, repeated(0x81, 63), {0x00}}), deepest},
        {"open-ended map and text", {0xBF, 0x63, 'l', 'o', 'c', 0x7F, 0x61, 'D', 0x61, 'E', 0xFF, 0xFF}, "DE"},
        {"open-ended array", concat({kLocKey, {0x9F, 0x01, 0x80, 0xA0, 0xFF}}), {1, nlohmann::json::array(), nlohmann::json::object()}},
        {"wide count of a short array", concat({kLocKey, {0x9B, 0, 0, 0, 0, 0, 0, 0, 2, 0x01, 0x02}}), {1, 2}},
        {"half-precision number", concat({kLocKey, {0xF9, 0x3C, 0x00}}), 1.0},
    };
    const fs::path file = root_ / "stores" / LocalStore::fileNameFor("localization");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalStore::resetAllForTests();
        ASSERT_TRUE(rt::files::writeBytesAtomicAt(file, c.bytes));
        rt::LogCapture logs;
        EXPECT_EQ(c.loc, LocalStore::open("localization")->get("loc"));
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
    }
}

TEST_F(StorageTest, StoreFileThatIsNoRegularFileReadsAsEmpty) {
    const fs::path file = root_ / "stores" / LocalStore::fileNameFor("localization");
    ASSERT_TRUE(fs::create_directories(file.parent_path()));
    for (const char* kind : {"fifo", "folder", "link to a device"}) {
        SCOPED_TRACE(kind);
        LocalStore::resetAllForTests();
        std::error_code ec;
        // Clears what the previous round left, as neither mkfifo nor create_symlink replaces an
        // existing entry. For a link, remove_all() removes the link and not the device.
        fs::remove_all(file, ec);
        if (std::string(kind) == "fifo") ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600));
        else if (std::string(kind) == "folder") ASSERT_TRUE(fs::create_directory(file));
        else fs::create_symlink("/dev/zero", file);
        rt::LogCapture logs;
        EXPECT_TRUE(LocalStore::open("localization")->keys().empty());
        // The same message as for damaged content, so a file of the wrong type is reported and not
        // taken for a store that was never written.
        EXPECT_TRUE(logs.contains("[LocalStore] store \"localization\" is unreadable"));
    }
}

TEST(LocalStoreFileName, EncodesEverythingOutsideTheSafeSet) {
    struct Case {
        std::string name, file;
    };
    // Letters, digits, dots and underscores stay; other bytes become "%" and two hex digits, one
    // group per byte, so "\xC3\xA9" gives "%C3%A9". The percent sign is encoded too, as "%25";
    // otherwise the names "a b" and "a%20b" would share a file. Dots may stay because slashes do
    // not: ".." turns into "...cbor", an ordinary file name.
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
    // Unlike the file functions, which refuse such names, a store accepts them and encodes them,
    // so opening and flushing must succeed.
    for (std::string name : {"../evil", "../../evil", "/abs/evil", "marvost/installedList", ".."}) {
        auto store = LocalStore::open(name);
        store->set("list", "a,b");
        ASSERT_TRUE(store->flush()) << name;
        // The parent is exactly the store folder, which shows that the whole name became a single
        // path part, without subfolders even for "marvost/installedList".
        EXPECT_EQ(root_ / "stores", store->file().parent_path()) << name;
    }
    EXPECT_TRUE(filesOutsideRoot().empty());
    LocalStore::resetAllForTests();
    // After the reset the same name leads to the same file again, so the encoding holds from one
    // run to the next.
    EXPECT_EQ("a,b", LocalStore::open("../evil")->get("list"));
    EXPECT_FALSE(LocalStore::open("../../evil")->has("x"));
}

}  // namespace
