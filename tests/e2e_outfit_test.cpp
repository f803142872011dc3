// The real program, run headless twice over one data folder: the doll is dressed from the
// item panels and the outfit saved on dress-up; a second run loads it on face care and shows
// it, saves a picture through the desktop road, and a simulated Android phone sets it as its
// wallpaper and puts it into its album. A damaged data folder does not stop the start.
#include <gtest/gtest.h>

#include "shell_run.h"
#include "temp_dir.h"
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/ImageCodec.h"
#include "runtime/Storage.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Result = ShellResult;

Result shell(const std::string& cmd) { return runShell(cmd + " 2>&1"); }

// The program, headless, in `dir`, keeping its data in `data`.
Result tardimo(const fs::path& dir, const fs::path& data, const std::string& extra, const std::string& steps) {
    return shell("cd " + shellQuoted(dir.string()) + " && SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= " +
                 shellQuoted(TARDIMO_BINARY) + " --headless --quick-start --data-dir " + shellQuoted(data.string()) + " " +
                 extra + " --run " + shellQuoted(steps));
}

// The first bytes of the two picture formats the program writes.
const std::vector<std::uint8_t> kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const std::vector<std::uint8_t> kJpeg = {0xFF, 0xD8, 0xFF};

// A picture file of the given format and size that the program's own decoder reads, and
// that is not one flat colour.
void expectPicture(const fs::path& file, const std::vector<std::uint8_t>& magic, int width, int height) {
    SCOPED_TRACE(file.string());
    const auto bytes = rt::files::readBytesAt(file);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_GE(bytes->size(), magic.size());
    EXPECT_TRUE(std::equal(magic.begin(), magic.end(), bytes->begin())) << "not in the expected format";
    const auto image = rt::decodeImage(*bytes);
    ASSERT_TRUE(image && image->valid()) << "does not decode";
    EXPECT_EQ(width, image->width);
    EXPECT_EQ(height, image->height);
    const std::uint32_t first = image->argb.front();
    EXPECT_TRUE(std::any_of(image->argb.begin(), image->argb.end(), [&](std::uint32_t p) { return p != first; }))
        << "a blank picture";
}

json readJson(const fs::path& file) {
    std::ifstream f(file);
    return json::parse(f);
}

// A node of a dump by its path of instance names from the stage.
const json* find(const json& node, const std::vector<std::string>& path, std::size_t at = 0) {
    if (at == path.size()) return &node;
    if (!node.contains("children")) return nullptr;
    for (const json& c : node["children"])
        if (c.value("name", "") == path[at])
            if (const json* hit = find(c, path, at + 1)) return hit;
    return nullptr;
}

// The doll's layer frames p1..p15 in a dump.
std::vector<int> dollFrames(const json& dump) {
    const json* doll = find(dump, {"root1", "save_mc", "person_mc"});
    std::vector<int> frames;
    if (!doll) return frames;
    for (int k = 1; k <= 15; ++k) {
        const json* layer = find(*doll, {"p" + std::to_string(k)});
        frames.push_back(layer ? layer->value("frame", -1) : -1);
    }
    return frames;
}

struct Thumb {
    int category = 0, item = 0;
    double x = 0, y = 0;  // stage point of its centre
};

// The visible thumbnails ("wpThumb_<category>_<item>") of a dump with their stage centres
// (the thumbnails' art is centred on their own origin; the panel has no rotation).
void collectThumbs(const json& node, double ox, double oy, double sx, double sy, std::vector<Thumb>& out) {
    if (!node.value("visible", true)) return;
    const double x = ox + sx * node.value("x", 0.0), y = oy + sy * node.value("y", 0.0);
    const double nsx = sx * node.value("scaleX", 1.0), nsy = sy * node.value("scaleY", 1.0);
    const std::string symbol = node.value("symbol", "");
    int category = 0, item = 0;
    if (std::sscanf(symbol.c_str(), "wpThumb_%d_%d", &category, &item) == 2) {
        out.push_back({category, item, x, y});
        return;
    }
    if (node.contains("children"))
        for (const json& c : node["children"]) collectThumbs(c, x, y, nsx, nsy, out);
}

std::optional<Thumb> thumbOf(const json& dump, int category, std::size_t pick) {
    std::vector<Thumb> all;
    collectThumbs(dump, 0, 0, 1, 1, all);
    std::vector<Thumb> of;
    for (const Thumb& t : all)
        if (t.category == category) of.push_back(t);
    if (of.empty()) return std::nullopt;
    return of[std::min(pick, of.size() - 1)];
}

// A drag from a thumbnail onto the doll, where a child would drop it.
std::string dragOnto(const Thumb& t, int x, int y) {
    return "drag " + std::to_string(int(t.x)) + " " + std::to_string(int(t.y)) + " " + std::to_string(x) + " " +
           std::to_string(y) + " 12";
}
// Points on the doll: her face in the face-care close-up, her middle on dress-up.
constexpr int kFaceX = 510, kFaceY = 484, kBodyX = 560, kBodyY = 380;

// The length-prefixed text of a file.
std::optional<std::string> storedText(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2) return std::nullopt;
    const std::size_t count = (std::size_t(std::uint8_t(bytes[0])) << 8) | std::uint8_t(bytes[1]);
    if (bytes.size() < 2 + count) return std::nullopt;
    return bytes.substr(2, count);
}

class OutfitRoad : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTempDir("tardimo-e2e-outfit-");
        fs::create_directories(dir);
        data = dir / "data";
    }
    void TearDown() override {
        if (!::testing::Test::HasFailure()) fs::remove_all(dir);
        else std::fprintf(stderr, "kept %s\n", dir.c_str());
    }
    fs::path dir, data;
};

TEST_F(OutfitRoad, ADamagedLanguageStoreStillReachesTheTitleAndIsReplaced) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<std::uint8_t> loc = {0xA1, 0x63, 'l', 'o', 'c'};
    std::vector<std::uint8_t> deep = loc;
    deep.insert(deep.end(), 300000, 0x81);
    deep.push_back(0x00);
    std::vector<std::uint8_t> nestedHuge = loc;
    nestedHuge.insert(nestedHuge.end(), {0x9B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    const std::vector<Case> cases = {
        {"an array of a huge count", {0x9B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"a map of a huge count", {0xBB, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"a huge count under \"loc\"", nestedHuge},
        {"300,000 nested arrays", deep},
    };
    const fs::path store = data / "stores" / "localization.cbor";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        ASSERT_TRUE(rt::files::writeBytesAtomicAt(store, c.bytes));
        Result run = tardimo(dir, data, "", "wait 5; dump title.json; tap play_btn; wait 2; quit");
        ASSERT_EQ(0, run.code) << run.out;
        EXPECT_NE(std::string::npos, run.out.find("[LocalStore] store \"localization\" is unreadable")) << run.out;
        const json title = readJson(dir / "title.json");
        const json* play = find(title, {"root1", "play_btn"});
        ASSERT_NE(nullptr, play) << "no title";
        EXPECT_TRUE(play->value("visible", false));
        // The start stored its language choice over the damaged file.
        const auto bytes = rt::files::readBytesAt(store);
        ASSERT_TRUE(bytes.has_value());
        const json stored = json::from_cbor(*bytes, true, false);
        ASSERT_TRUE(stored.is_object());
        EXPECT_TRUE(stored.value("loc", json()).is_string()) << stored.dump();
    }
}

TEST_F(OutfitRoad, DressSaveQuitThenLoadShowAndSaveThePicture) {
    // Where the thumbnails stand: a scratch run over the panels' tabs.
    const fs::path scratch = dir / "scratch";
    Result look = tardimo(dir, scratch, "",
                          "wait 3; screen 4; wait 3; tap wp_mc.wp.ctrl_mc2; wait 3; dump face12.json; screen 5; wait 3; "
                          "dump dress1.json; tap wp_mc.wp.ctrl_mc6; wait 3; dump dress6.json; quit");
    ASSERT_EQ(0, look.code) << look.out;
    auto makeup = thumbOf(readJson(dir / "face12.json"), 12, 4);
    auto cat1 = thumbOf(readJson(dir / "dress1.json"), 1, 2);
    auto cat6 = thumbOf(readJson(dir / "dress6.json"), 6, 5);
    ASSERT_TRUE(makeup && cat1 && cat6) << "the panels show no thumbnails";

    // First run: makeup on face care, clothes on dress-up, saved there.
    Result first = tardimo(dir, data, "",
                           "wait 3; screen 4; wait 3; tap wp_mc.wp.ctrl_mc2; wait 3; " + dragOnto(*makeup, kFaceX, kFaceY) +
                               "; wait 3; tap next_btn; wait 35; " + dragOnto(*cat1, kBodyX, kBodyY) +
                               "; wait 3; tap wp_mc.wp.ctrl_mc6; wait 3; " + dragOnto(*cat6, kBodyX, kBodyY) +
                               "; wait 3; dump dressed.json; shot dressed.png; tap btnSave2; wait 5; quit");
    ASSERT_EQ(0, first.code) << first.out;
    std::vector<int> outfit(16, 0);
    outfit[0] = 28;
    outfit[std::size_t(makeup->category)] = makeup->item;
    outfit[std::size_t(cat1->category)] = cat1->item;
    outfit[std::size_t(cat6->category)] = cat6->item;
    std::string want;
    for (std::size_t i = 0; i < outfit.size(); ++i) want += (i ? "," : "") + std::to_string(outfit[i]);
    EXPECT_EQ(want, storedText(data / "private" / "tardimo.svf").value_or("(no slot)"));
    const std::vector<int> dressed = dollFrames(readJson(dir / "dressed.json"));
    ASSERT_EQ(15u, dressed.size());
    EXPECT_EQ(makeup->item, dressed[std::size_t(makeup->category - 1)]);
    EXPECT_EQ(cat1->item, dressed[std::size_t(cat1->category - 1)]);
    EXPECT_EQ(cat6->item, dressed[std::size_t(cat6->category - 1)]);

    // Second run: a fresh doll on face care until the load brings the outfit back.
    Result second = tardimo(dir, data, "",
                            "wait 3; screen 4; wait 3; dump fresh.json; tap btnLoad2; wait 2; dump loaded.json; "
                            "shot loaded.png; wait 15; tap next_btn; wait 35; tap show_btn; wait 40; shot show.png; "
                            "dump show.json; tap btnSave; wait 3; quit");
    ASSERT_EQ(0, second.code) << second.out;
    EXPECT_NE(dressed, dollFrames(readJson(dir / "fresh.json")));
    EXPECT_EQ(dressed, dollFrames(readJson(dir / "loaded.json")));
    EXPECT_EQ(dressed, dollFrames(readJson(dir / "show.json")));

    // The desktop road of the headless run: a JPEG in the data folder's user folder, named by
    // the game title, "_" and the counter, that a standard tool opens.
    const fs::path jpeg = data / "user" / "tardimo_1.jpg";
    ASSERT_TRUE(fs::exists(jpeg)) << second.out;
    expectPicture(jpeg, kJpeg, 1280, 768);
    // The show screen hides the wallpaper button on the desktop.
    const json show = readJson(dir / "show.json");
    const json* wall = find(show, {"root1", "btnWall"});
    ASSERT_NE(nullptr, wall);
    EXPECT_FALSE(wall->value("visible", true));
}

TEST_F(OutfitRoad, ASimulatedAndroidPhoneSetsThePictureAsWallpaperAndKeepsItInItsAlbum) {
    Result run = tardimo(dir, data, "--device android",
                         "wait 3; screen 4; wait 20; tap next_btn; wait 35; tap show_btn; wait 40; shot show.png; "
                         "tap btnWall; wait 10; tap btnSave; wait 10; quit");
    ASSERT_EQ(0, run.code) << run.out;
    const fs::path bg = data / "private" / "bg1.png";
    ASSERT_TRUE(fs::exists(bg)) << run.out;
    expectPicture(bg, kPng, 1280, 768);
    // The wallpaper stand-in took that very file.
    EXPECT_NE(std::string::npos, run.out.find("[Wallpaper] wallpaper set from " + bg.string())) << run.out;
    const fs::path set = data / "wallpaper" / "wallpaper.png";
    ASSERT_TRUE(fs::exists(set));
    EXPECT_EQ(fs::file_size(bg), fs::file_size(set));
    // The album of the simulated phone is a folder of the data root.
    const fs::path picture = data / "album" / "picture_0001.png";
    ASSERT_TRUE(fs::exists(picture)) << run.out;
    expectPicture(picture, kPng, 1280, 768);
}

}  // namespace
