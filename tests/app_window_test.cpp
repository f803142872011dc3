// What the desktop window takes from the game without a display: its place on the display,
// its title in the device language, its icon, and the Back key that leaves nothing.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DesktopWindow.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Device.h"
#include "runtime/Events.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"

namespace {

namespace fs = std::filesystem;

// Each row gives the screen size, the usable area and the expected window. The smaller of the two
// ratios sets the scale and one above 1 is not used: 2560x1536 in 1920x1080 has ratios 0.75 and
// 0.703, so the height decides, the width becomes 1800 and x is (1920 - 1800) / 2 = 60. Fractions
// are dropped: 3000x768 shrinks by 0.64 to a height of 491.52, expected as 491, and y is 294, not
// 294.5. An area's own origin is added last: 40 + (1000 - 800) / 2 = 140.
TEST(WindowPlace, TheScreenFitsTheDisplayKeepingItsShapeAndIsCentred) {
    struct Case {
        int screenW, screenH, areaX, areaY, areaW, areaH;
        app::WindowPlace want;
    };
    const std::vector<Case> cases = {
        {1280, 768, 0, 0, 1920, 1080, {320, 156, 1280, 768}},    // fits: as it is, centred
        {2560, 1536, 0, 0, 1920, 1080, {60, 0, 1800, 1080}},     // too high: shrunk to the height
        {3000, 768, 0, 0, 1920, 1080, {0, 294, 1920, 491}},      // too wide: shrunk to the width
        {1920, 1200, 100, 40, 1280, 1000, {100, 140, 1280, 800}},  // a usable area off the origin
        {1280, 768, 0, 0, 0, 0, {0, 0, 1280, 768}},              // no display known: as it is
    };
    for (const Case& c : cases) {
        app::WindowPlace p = app::placeWindow(c.screenW, c.screenH, c.areaX, c.areaY, c.areaW, c.areaH);
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH) + " in " + std::to_string(c.areaW) + "x" +
                     std::to_string(c.areaH));
        EXPECT_EQ(c.want.width, p.width);
        EXPECT_EQ(c.want.height, p.height);
        EXPECT_EQ(c.want.x, p.x);
        EXPECT_EQ(c.want.y, p.y);
    }
}

class WindowLook : public ::testing::Test {
protected:
    // The device is saved before a test can replace it, because the title test installs its own
    // and TearDown must hand the old one back to later tests.
    void SetUp() override {
        device_ = rt::device();
        data_ = makeTempDir("tardimo-window-");
        rt::setDataRoot(data_);
        rt::LocalStore::resetAllForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        rt::Runtime::get().reset();
        rt::NativeApplication::instance().resetForTests();
    }
    // The data root is moved away before the directory under it is deleted. The error_code form of
    // remove_all reports a failure without throwing, so a file that cannot be deleted does not
    // fail the test.
    void TearDown() override {
        localization::LocalizationGAMETITLE::resetForTests();
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        rt::setDevice(device_);
        rt::NativeApplication::instance().resetForTests();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    rt::DeviceInfo device_;
    fs::path data_;
};

TEST_F(WindowLook, TheTitleIsTheGamesNameInTheDeviceLanguage) {
    // Each language gets its own data directory below, so nothing stored for "en" can decide the
    // title for "de".
    for (auto [lang, want] : {std::pair{"en", "Doll Makeover Salon"}, std::pair{"de", "Puppen-Makeover-Salon"}}) {
        // A first start: no language chosen yet.
        rt::setDataRoot(data_ / lang);
        rt::LocalStore::resetAllForTests();
        localization::LocalizationGAMETITLE::resetForTests();
        rt::setDevice(rt::deviceFor("desktop", 1280, 768, lang));
        EXPECT_EQ(want, app::windowTitle()) << lang;
    }
}

TEST_F(WindowLook, TheIconIsTheRoundPortraitOfTheTitle) {
    rt::SurfacePtr icon = app::windowIcon(64);
    ASSERT_TRUE(icon);
    ASSERT_EQ(64, cairo_image_surface_get_width(icon.get()));
    ASSERT_EQ(64, cairo_image_surface_get_height(icon.get()));
    // Cairo may still hold drawing that has not reached memory; the flush must come before the
    // pixels are read directly.
    cairo_surface_flush(icon.get());
    auto at = [&](int x, int y) {
        // The stride is in bytes and may be larger than width * 4, so the row is found through a
        // byte pointer and only then read as 32-bit pixels.
        const unsigned char* row = cairo_image_surface_get_data(icon.get()) + y * cairo_image_surface_get_stride(icon.get());
        return reinterpret_cast<const uint32_t*>(row)[x];
    };
    // The shift by 24 leaves the top byte of the pixel, which is alpha in cairo's ARGB32 layout.
    EXPECT_EQ(0u, at(1, 1) >> 24) << "the corners are clear";
    EXPECT_EQ(255u, at(32, 32) >> 24) << "the portrait fills the middle";
    // The doll's face is there: more than one colour inside the circle.
    std::vector<uint32_t> colours;
    // Eight steps each way, 16 to 44, give 64 samples, and the farthest, (16, 16), lies about 23
    // pixels from the centre. At least five different values must turn up.
    for (int y = 16; y < 48; y += 4)
        for (int x = 16; x < 48; x += 4)
            if (std::find(colours.begin(), colours.end(), at(x, y)) == colours.end()) colours.push_back(at(x, y));
    EXPECT_GT(colours.size(), 4u);
    EXPECT_FALSE(app::windowIcon(0));
}

TEST_F(WindowLook, BackReachesTheListenersAndLeavesUnlessCancelled) {
    auto& app = rt::NativeApplication::instance();
    std::vector<unsigned> keys;
    bool cancel = true;
    int owner = 0;
    app.addEventListener(rt::KeyboardEvent::KEY_DOWN, {&owner, "keys"}, [&](rt::Event& e) {
        keys.push_back(static_cast<rt::KeyboardEvent&>(e).keyCode);
        if (cancel) e.preventDefault();
    });
    app::windowKey(rt::Keyboard::BACK);
    app::windowKey(rt::Keyboard::MENU);
    EXPECT_EQ((std::vector<unsigned>{rt::Keyboard::BACK, rt::Keyboard::MENU}), keys);
    EXPECT_FALSE(app.exitRequested()) << "a cancelled Back quit the game";
    cancel = false;
    app::windowKey(rt::Keyboard::MENU);
    EXPECT_FALSE(app.exitRequested()) << "Menu quit the game";
    // The uncancelled Back comes last because the checks before it need the exit flag still unset.
    app::windowKey(rt::Keyboard::BACK);
    EXPECT_TRUE(app.exitRequested()) << "Back that nobody cancelled is the system's: the app leaves";
}

}  // namespace
