// The gallery: captures with the print and hide lists, the album, desktop and wallpaper
// roads with the scripted extension forms, the message clips and the saved lists.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "extensions/Extensions.h"
#include "gallery/GallerySymbols.h"
#include "gallery/GalleryWallpaper.h"
#include "runtime/Device.h"
#include "runtime/ImageCodec.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"

namespace fs = std::filesystem;
using extensions::Outcome;
using extensions::Reply;
using gallery::GalleryWallpaper;
using gallery::PrintSpec;
using Ints = std::vector<int>;

namespace {

// Plain RGB without alpha. In the scenes the backdrop is red and the doll green, so a red pixel
// where a control sits shows that the control was left out of the capture.
constexpr unsigned RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, YELLOW = 0xFFFF00, MAGENTA = 0xFF00FF;

// The rectangle starts at the sprite's own origin and the position is set separately, so a capture
// that places the object elsewhere moves the box as a whole.
std::shared_ptr<rt::Sprite> box(double x, double y, double w, double h, unsigned rgb, const std::string& name) {
    auto s = std::make_shared<rt::Sprite>();
    s->name = name;
    s->graphics().beginFill(rgb);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    s->setPosition(x, y);
    return s;
}

// Whether a colour is near the wanted one (JPEG and smoothing blur the edges a little).
::testing::AssertionResult looksLike(unsigned wantRgb, unsigned gotArgb, int tol = 40) {
    // Shifts 0, 8 and 16 compare blue, green and red one by one; the alpha byte of the captured
    // pixel is ignored. A difference equal to the tolerance still passes.
    for (int shift = 0; shift < 24; shift += 8) {
        int a = int((wantRgb >> shift) & 0xFF), b = int((gotArgb >> shift) & 0xFF);
        if (std::abs(a - b) > tol) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "want %06X, got %08X", wantRgb, gotArgb);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

// Pixels are stored row by row, so in a picture 1280 wide (850, 480) is entry 480 * 1280 + 850 =
// 615250. Nothing checks the range, so callers assert that decoding worked and keep x and y inside
// the picture.
unsigned pixelOf(const rt::Image& img, int x, int y) { return img.argb[std::size_t(y) * std::size_t(img.width) + std::size_t(x)]; }

// The show screen's shape: the picture container holds the backdrop, the doll and, for this
// test, the controls too, so that a capture would show them unless they are hidden.
struct Scene {
    std::shared_ptr<rt::Sprite> root, saveMc, person, btnSave, btnWall, replay, hiddenBtn;
};

// Replaces the outside services with scripted ones: a test sets a reply on the album, dialog or
// wallpaper, taps a button, steps frames and looks at the recorded calls, the log and the clips.
// The gallery is a single shared instance, so it is reset around each test, and again inside tests
// that loop over cases.
class Gallery : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = rt::device();
        base_ = makeTempDir("tardimo-gallery-");
        rt::setDataRoot(base_ / "root");
        rt::LocalStore::resetAllForTests();
        rt::files::resetWriteHooks();
        gallery::Platform::setRuntimeProbe({});
        GalleryWallpaper::resetForTests();
        extensions::resetForTests();
        // The recorder is held by plain pointer and is not owned here. Its event list grows until
        // it is cleared, so tests that loop over cases clear it before asking whether the sound
        // was played.
        recorder_ = &rt::useRecordingBackend();
        sounds_ = std::make_shared<rt::SoundLibrary>();
        sounds_->registerSound("Sfx_alarm", [] {
            rt::SoundData d;
            d.samples.assign(441, 0.1f);
            return d;
        });
        album_ = std::make_shared<extensions::TestPhotoAlbum>();
        dialog_ = std::make_shared<extensions::TestFileSaveDialog>();
        wallpaper_ = std::make_shared<extensions::TestWallpaper>();
        extensions::installPhotoAlbum(album_);
        // A lambda cannot capture a member by name, so a local copy is made. The factory then
        // shares ownership of the dialog and hands out the same one each time, which lets the test
        // read its calls.
        auto dialog = dialog_;
        extensions::installFileSaveDialogs([dialog] { return dialog; });
        extensions::installPrintJobs([] { return std::make_unique<extensions::TestPrintJob>(); });
        // No wallpaper extension is the starting state; the tests that need one install it or pass
        // it to wire.
        extensions::installWallpaper(nullptr);
    }
    void TearDown() override {
        // The gallery goes first, while the services, the device and the data root it was working
        // with are still in place. The directory is deleted last.
        GalleryWallpaper::resetForTests();
        extensions::resetForTests();
        gallery::Platform::setRuntimeProbe({});
        rt::setDevice(device_);
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        rt::files::resetWriteHooks();
        rt::setDataRoot({});
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // Call this before the gallery instance and the scene are made. The instance settles its
    // platform when it is created, and the scene is added to the stage that belongs to the runtime
    // reset here.
    void useDevice(const char* kind, int w = 1280, int h = 768) {
        rt::setDevice(rt::deviceFor(kind, w, h, "en"));
        rt::Runtime::get().reset(w, h);
    }

    // The coordinates are for a 1280 x 768 stage. The doll and the controls are children of the
    // backdrop sprite, so printing the backdrop alone would draw them all. One control starts
    // invisible, to show that a capture gives back the old visibility and does not simply switch
    // everything on.
    Scene buildScene() {
        Scene s;
        s.root = std::make_shared<rt::Sprite>();
        s.root->name = "root1";
        rt::stage().addChild(s.root);
        s.saveMc = box(0, 0, 1280, 768, RED, "save_mc");
        s.root->addChild(s.saveMc);
        s.person = box(100, 100, 100, 100, GREEN, "person_mc");
        s.btnSave = box(1000, 600, 80, 80, BLUE, "btnSave");
        s.btnWall = box(1100, 600, 80, 80, MAGENTA, "btnWall");
        s.replay = box(1000, 100, 80, 80, BLUE, "replay_btn");
        s.hiddenBtn = box(1100, 100, 80, 80, YELLOW, "music_mc");
        s.hiddenBtn->setVisible(false);
        for (auto& c : {s.person, s.btnSave, s.btnWall, s.replay, s.hiddenBtn}) s.saveMc->addChild(c);
        return s;
    }

    // Wires the gallery as the show screen does.
    std::shared_ptr<GalleryWallpaper> wire(const Scene& s, std::shared_ptr<extensions::IWallpaper> wp = nullptr, bool debug = false) {
        auto g = GalleryWallpaper::instance();
        g->setSoundLibrary(sounds_);
        g->e_gameTitle("tardimo");
        // A PrintSpec applies to the object after it. Here it moves the doll, whose box starts at
        // (100, 100), by 700 and 330, so in the capture it covers 800 to 900 across and 430 to 530
        // down.
        g->e_printMcArr({s.saveMc, PrintSpec{100, 700, 330, 1}, s.person});
        // The doll is in the hide list although it is printed, because it is also a child of the
        // backdrop. Without this it would appear a second time at its own place.
        g->e_hideMcArr({s.person, s.btnSave, s.btnWall, s.replay, s.hiddenBtn});
        g->e_btnGallary(s.btnSave);
        g->e_btnWallpaper(s.btnWall);
        g->start(std::move(wp), s.root.get(), debug);
        return g;
    }

    // Presses the middle of the object in stage coordinates, so the press goes through the stage's
    // own search for the target under the pointer. Tests of hidden buttons send the click event to
    // the button directly instead.
    static void tap(const rt::DisplayObject& obj) {
        rt::Rect r = obj.getBounds(&rt::stage());
        double x = r.x + r.width / 2, y = r.y + r.height / 2;
        rt::stage().pointerDown(x, y);
        rt::stage().pointerUp(x, y);
    }
    static void step(int n = 1) { rt::Runtime::get().stepFrames(n); }

    bool soundPlayed() const {
        const auto& ev = recorder_->events();
        return std::any_of(ev.begin(), ev.end(), [](const rt::SoundEvent& e) { return e.kind == "play" && e.name == "Sfx_alarm"; });
    }
    // These two are not opposites: a clip stopped halfway is neither playing nor at rest, and a
    // null clip fails both. At rest means stopped on the last frame.
    static bool playing(rt::MovieClip* clip) { return clip && clip->isPlaying() && clip->currentFrame() < clip->totalFrames(); }
    static bool atRest(rt::MovieClip* clip) { return clip && !clip->isPlaying() && clip->currentFrame() == clip->totalFrames(); }
    rt::MovieClip* msg(const char* symbol) const { return GalleryWallpaper::instance()->messageClip(symbol); }

    fs::path base_;
    rt::DeviceInfo device_;
    rt::RecordingBackend* recorder_ = nullptr;
    std::shared_ptr<rt::SoundLibrary> sounds_;
    std::shared_ptr<extensions::TestPhotoAlbum> album_;
    std::shared_ptr<extensions::TestFileSaveDialog> dialog_;
    std::shared_ptr<extensions::TestWallpaper> wallpaper_;
};

// ---------------------------------------------------------------- making and starting

TEST_F(Gallery, AnnouncesItselfThenThePlatformAndPicksTheStorage) {
    useDevice("android");
    {
        rt::LogCapture log;
        auto g = GalleryWallpaper::instance();
        ASSERT_GE(log.lines().size(), 2u);
        EXPECT_EQ("[GalleryWallpaper v1.04]:", log.lines()[0]);
        EXPECT_EQ("[Platform]   APP, MOBILE, AND", log.lines()[1]);
        g->e_gameTitle("tardimo");
        g->e_saveArr({28, 1}, "tardimo.svf");
        EXPECT_TRUE(rt::files::exists(rt::Folder::Private, "tardimo.svf"));
    }
    // Storage is chosen when the instance is made, so the old one must go before the probe's new
    // answer can count. With no app runtime the list then goes to the local store and no file
    // appears.
    GalleryWallpaper::resetForTests();
    gallery::Platform::setRuntimeProbe([] { return false; });
    auto g = GalleryWallpaper::instance();
    g->e_gameTitle("tardimo");
    g->e_saveArr({28, 2}, "other.svf");
    EXPECT_FALSE(rt::files::exists(rt::Folder::Private, "other.svf"));
    rt::LocalStore::resetAllForTests();
    EXPECT_EQ(nlohmann::json({28, 2}), rt::LocalStore::open("tardimo")->get("othersvf"));
}

TEST_F(Gallery, StartMakesTheMessageClipsOnceCentredAtRestOnTop) {
    useDevice("desktop");
    Scene s = buildScene();
    auto g = wire(s);
    const char* symbols[] = {gallery::SYMBOL_MSG_WALLPAPER, gallery::SYMBOL_MSG_ALBUM, gallery::SYMBOL_MSG_SAVED,
                             gallery::SYMBOL_MSG_ERROR};
    std::vector<rt::MovieClip*> first;
    for (const char* sym : symbols) {
        rt::MovieClip* clip = g->messageClip(sym);
        ASSERT_NE(nullptr, clip) << sym;
        EXPECT_TRUE(atRest(clip)) << sym;
        EXPECT_EQ(&rt::stage(), clip->parent()) << sym;
        // A higher child index is drawn later, so this puts the message clips above the scene.
        EXPECT_GT(rt::stage().getChildIndex(clip), rt::stage().getChildIndex(s.root.get())) << sym;
        EXPECT_EQ(640, clip->x());
        EXPECT_EQ(384, clip->y());
        first.push_back(clip);
    }
    // A second start must reuse the clips. New ones would pile up on the stage, and pointers to
    // the old ones would no longer be the clips in use.
    g->start(nullptr, s.root.get());
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(first[i], g->messageClip(symbols[i]));
    ASSERT_NE(nullptr, g->loadingClip());
    EXPECT_EQ(640, g->loadingClip()->x());
    EXPECT_EQ(384, g->loadingClip()->y());
    // The loading clip is made and centred at the start but joins the stage with a click.
    EXPECT_FALSE(g->loadingClip()->onStage());
}

// ---------------------------------------------------------------- capture

TEST_F(Gallery, CaptureLeavesOutTheHideListAndGivesBackEachVisibility) {
    struct Case {
        const char* device;
        int w, h;
    };
    const Case cases[] = {{"desktop", 1280, 768}, {"android", 640, 384}, {"ios", 1920, 1152}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        GalleryWallpaper::resetForTests();
        useDevice(c.device, c.w, c.h);
        Scene s = buildScene();
        auto g = wire(s);
        // The scene keeps its 1280-wide coordinates while the capture has the size of the window.
        // At 640 wide k is 0.5 and the doll's centre (850, 480) is read at (425, 240); at 1920
        // wide k is 1.5 and it is read at (1275, 720).
        const double k = double(c.w) / 1280;  // capture size / stage size
        std::vector<bool> before;
        // Taken after wire, since the gallery itself has hidden the wallpaper button by then. The
        // capture must give back that state and not the one from buildScene.
        for (auto& obj : {s.person, s.btnSave, s.btnWall, s.replay, s.hiddenBtn}) before.push_back(obj->visible());
        EXPECT_FALSE(s.btnWall->visible()) << "hidden by the gallery: no wallpaper here";
        auto shot = g->e_screenShot();
        ASSERT_EQ(c.w, shot->width());
        ASSERT_EQ(c.h, shot->height());
        auto at = [&](double x, double y) { return shot->getPixel32(int(x * k), int(y * k)); };
        EXPECT_TRUE(looksLike(RED, at(1040, 640))) << "btnSave";
        EXPECT_TRUE(looksLike(RED, at(1140, 640))) << "btnWall";
        EXPECT_TRUE(looksLike(RED, at(1040, 140))) << "replay";
        EXPECT_TRUE(looksLike(RED, at(1140, 140))) << "a control hidden before";
        EXPECT_TRUE(looksLike(RED, at(150, 150))) << "the doll is not at its own place";
        EXPECT_TRUE(looksLike(GREEN, at(850, 480))) << "the doll 700 right and 330 down";
        // The moved doll ends at 900 across, so 850 lies in its middle and 905 just past its right
        // edge.
        EXPECT_TRUE(looksLike(RED, at(905, 480)));
        std::vector<bool> after;
        for (auto& obj : {s.person, s.btnSave, s.btnWall, s.replay, s.hiddenBtn}) after.push_back(obj->visible());
        EXPECT_EQ(before, after) << "each object gets back the visibility it had";
        EXPECT_FALSE(s.hiddenBtn->visible());
        // Compares pointers: a new capture draws into the same bitmap, so a picture that must
        // outlive the next capture has to be copied.
        EXPECT_EQ(shot, g->e_screenShot()) << "always the same bitmap";
    }
}

TEST_F(Gallery, ObjectsAreDrawnWithoutTheirOwnScaleEvenWhenHidden) {
    useDevice("desktop");
    Scene s = buildScene();
    auto g = wire(s);
    auto lone = box(0, 0, 100, 100, GREEN, "lone");
    // At scale 3 the box would reach to 300, so (250, 250) would be green. Drawn without its scale
    // it ends at 100 and that point stays red. Being in the print list is enough for it to be
    // drawn although it is invisible, while its invisible child stays out.
    lone->setScale(3);
    lone->setVisible(false);
    s.root->addChild(lone);
    auto inner = box(0, 0, 10, 10, BLUE, "inner");
    inner->setVisible(false);
    lone->addChild(inner);
    g->e_printMcArr({s.saveMc, lone});
    // With nothing hidden the doll appears at its own place, 100 to 200 in both directions, so the
    // points checked below avoid that square.
    g->e_hideMcArr({});
    auto shot = g->e_screenShot();
    EXPECT_TRUE(looksLike(GREEN, shot->getPixel32(50, 50)));
    EXPECT_TRUE(looksLike(GREEN, shot->getPixel32(5, 5))) << "hidden inside: not drawn";
    EXPECT_TRUE(looksLike(RED, shot->getPixel32(250, 250))) << "its own scale does not enter";
    EXPECT_FALSE(lone->visible());
}

TEST_F(Gallery, APlacementWithoutFlagOneCountsInWallpaperCapturesOnly) {
    useDevice("android");
    extensions::installWallpaper(wallpaper_);
    Scene s = buildScene();
    auto b = box(0, 0, 200, 200, GREEN, "b");
    s.root->addChild(b);
    auto g = wire(s, wallpaper_);
    // The first number is a percentage: at 50 the 200-pixel box covers 0 to 100, so (150, 150)
    // tells the two kinds of capture apart. The last number is the flag, left at 0 here.
    g->e_printMcArr({s.saveMc, PrintSpec{50, 0, 0, 0}, b});
    // The doll must be hidden, because it is green too and covers (150, 150), which would spoil
    // the check for red in the wallpaper. The control that is already invisible can be left out of
    // the list.
    g->e_hideMcArr({s.person, s.btnSave, s.btnWall, s.replay});
    auto album = g->e_screenShot();
    EXPECT_TRUE(looksLike(GREEN, album->getPixel32(150, 150))) << "album: drawn as it is";

    wallpaper_->reply = Reply::nextTurn();
    tap(*s.btnWall);
    step(3);
    auto bytes = rt::files::readBytes(rt::Folder::Private, "bg1.png");
    ASSERT_TRUE(bytes.has_value());
    auto img = rt::decodeImage(*bytes);
    ASSERT_TRUE(img.has_value());
    EXPECT_TRUE(looksLike(GREEN, pixelOf(*img, 50, 50)));
    EXPECT_TRUE(looksLike(RED, pixelOf(*img, 150, 150))) << "wallpaper: at half scale";
}

TEST_F(Gallery, DebugCapturesAre1366x768UnlessTheBitmapWasMadeBefore) {
    useDevice("android", 800, 480);
    Scene s = buildScene();
    // The size of the capture is fixed when its bitmap is first made. Asking for debug before that
    // gives 1366 x 768; the second half turns debug on after a capture, and the picture stays 800
    // wide.
    auto g = wire(s, nullptr, true);
    auto shot = g->e_screenShot();
    EXPECT_EQ(1366, shot->width());
    EXPECT_EQ(768, shot->height());

    GalleryWallpaper::resetForTests();
    useDevice("android", 800, 480);
    Scene s2 = buildScene();
    auto g2 = wire(s2);
    EXPECT_EQ(800, g2->e_screenShot()->width());
    g2->start(nullptr, s2.root.get(), true);
    EXPECT_EQ(800, g2->e_screenShot()->width());
}

// ---------------------------------------------------------------- album road

TEST_F(Gallery, AlbumRoadSucceeds) {
    useDevice("android");
    Scene s = buildScene();
    auto g = wire(s);
    // The frames counted here are four from the click to the album call and five more to its
    // answer. The steps of 3, 1 and 5 check both sides of the call and then the result.
    album_->reply = Reply::afterFrames(5);
    tap(*s.btnSave);
    ASSERT_NE(nullptr, g->loadingClip());
    EXPECT_TRUE(g->loadingClip()->onStage()) << "the loading clip shows from the click";
    EXPECT_EQ(&rt::stage(), g->loadingClip()->parent());
    step(3);
    EXPECT_TRUE(album_->calls.empty());
    step(1);
    EXPECT_EQ(std::vector<std::string>{"addBitmapData 1280x768"}, album_->calls);
    ASSERT_TRUE(album_->lastPicture.has_value());
    EXPECT_TRUE(looksLike(GREEN, pixelOf(*album_->lastPicture, 850, 480)));
    EXPECT_TRUE(looksLike(RED, pixelOf(*album_->lastPicture, 1040, 640)));
    EXPECT_FALSE(soundPlayed());
    step(5);
    EXPECT_FALSE(g->loadingClip()->onStage());
    EXPECT_TRUE(soundPlayed());
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ALBUM)));
    EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ERROR)));
    // Running the message to its end also shows that the error clip stays quiet once the answer
    // has come.
    step(gallery::MESSAGE_FRAMES);
    EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ALBUM))) << "the message plays once";
    EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ERROR))) << "no time-out afterwards";
}

TEST_F(Gallery, AlbumAnswerInsideTheCallAlsoCounts) {
    useDevice("ios");
    Scene s = buildScene();
    auto g = wire(s);
    // The answer arrives before the album call returns, so whatever the gallery needs to receive
    // it must be in place before that call is made.
    album_->reply = Reply::now();
    tap(*s.btnSave);
    step(4);
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ALBUM)));
    EXPECT_FALSE(g->loadingClip()->onStage());
}

TEST_F(Gallery, AlbumErrorsShowTheErrorMessageOnce) {
    struct Case {
        Outcome outcome;
        const char* line;
    };
    const Case cases[] = {{Outcome::IoError, "ERROR!!! NOT ENOUGH SPACE ON DISK:ioError"},
                          {Outcome::Error, "ERROR!!! NOT ENOUGH SPACE ON DISK:error"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        GalleryWallpaper::resetForTests();
        useDevice("android");
        recorder_->clear();
        Scene s = buildScene();
        auto g = wire(s);
        album_->calls.clear();
        // The album is called on frame 4 and answers 30 frames later. After 4 + 29 frames the
        // error clip is still at rest, and the next frame must start it.
        album_->reply = Reply::afterFrames(30, c.outcome);
        rt::LogCapture log;
        tap(*s.btnSave);
        step(4 + 29);
        EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ERROR)));
        step(1);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ERROR)));
        EXPECT_FALSE(g->loadingClip()->onStage());
        log.clear();
        // Steps past the point where a time-out of 100 frames would have fired. If the error
        // answer left that timer running, the failure would be logged and shown a second time.
        step(gallery::MESSAGE_FRAMES + 100);
        EXPECT_FALSE(log.contains("NOT ENOUGH SPACE")) << "the time-out is off";
        EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ERROR)));
        EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ALBUM)));
        EXPECT_FALSE(soundPlayed());
    }
}

TEST_F(Gallery, SilentAlbumTimesOutAndALateCompletionShowsNothing) {
    useDevice("android");
    Scene s = buildScene();
    auto g = wire(s);
    album_->reply = Reply::never();
    tap(*s.btnSave);
    step(4);  // the album was asked
    ASSERT_EQ(1u, album_->calls.size());
    // The time-out counts from the album call: 99 frames later nothing has changed, and the
    // hundredth shows the error and takes the loading clip away.
    step(99);
    EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ERROR)));
    EXPECT_TRUE(g->loadingClip()->onStage());
    step(1);
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ERROR)));
    EXPECT_FALSE(g->loadingClip()->onStage());
    step(gallery::MESSAGE_FRAMES);
    // The failure has already been shown, so a success that comes this late must not contradict
    // it: no message and no sound.
    album_->answer(Outcome::Success);
    EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ALBUM)));
    EXPECT_FALSE(soundPlayed());
    // An error after the time-out runs the failure again.
    rt::LogCapture log;
    album_->answer(Outcome::IoError);
    EXPECT_TRUE(log.contains("ERROR!!! NOT ENOUGH SPACE ON DISK:ioError"));
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ERROR)));
}

TEST_F(Gallery, TwoClicksWithinTwoFramesMakeOneCapture) {
    useDevice("android");
    Scene s = buildScene();
    wire(s);
    tap(*s.btnSave);
    // One frame after the first click the capture is still pending, and a second click in that
    // time must not start another. The ten frames that follow leave room for a wrong second call
    // to appear.
    step(1);
    tap(*s.btnSave);
    step(10);
    EXPECT_EQ(std::vector<std::string>{"addBitmapData 1280x768"}, album_->calls);
}

TEST_F(Gallery, NoUsableAlbumHidesThePictureButtonOnPhones) {
    // Covers both reasons for hiding the button: no album installed, and one installed that
    // reports no support.
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "an album that takes no pictures" : "no album");
        GalleryWallpaper::resetForTests();
        useDevice("android");
        album_->supported = false;
        extensions::installPhotoAlbum(installed ? album_ : nullptr);
        Scene s = buildScene();
        auto g = wire(s);
        EXPECT_FALSE(s.btnSave->visible());
        // The event goes straight to the button, because a hidden button cannot be reached by a
        // tap. The road must not start even so.
        s.btnSave->dispatchEvent(rt::MouseEvent(rt::MouseEvent::CLICK, true));
        step(10);
        EXPECT_FALSE(g->loadingClip()->onStage());
        EXPECT_TRUE(album_->calls.empty());
    }
}

TEST_F(Gallery, SimulatedPhoneAlbumFolderReceivesThePicture) {
    useDevice("android");
    // Replaces the scripted services with the simulated ones, so the result is looked for as a
    // file and not in the recorded calls.
    extensions::installDeviceForms();
    Scene s = buildScene();
    auto g = wire(s);
    tap(*s.btnSave);
    step(6);
    auto bytes = rt::files::readBytesAt(rt::dataRoot() / "album" / "picture_0001.png");
    ASSERT_TRUE(bytes.has_value());
    auto img = rt::decodeImage(*bytes);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(1280, img->width);
    EXPECT_TRUE(looksLike(GREEN, pixelOf(*img, 850, 480)));
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ALBUM)));
}

// ---------------------------------------------------------------- desktop road

TEST_F(Gallery, DesktopSavesProposeCountedNamesAndKeepTheCounter) {
    useDevice("desktop");
    dialog_->showsChooser = true;  // the chooser is the feedback
    Scene s = buildScene();
    auto g = wire(s);
    EXPECT_TRUE(s.btnSave->visible());
    EXPECT_FALSE(s.btnWall->visible()) << "no wallpaper on a desktop";
    // No frames are stepped between the taps: on the desktop the capture and the dialog call
    // happen inside the click, so three taps give three calls at once.
    for (int i = 0; i < 3; ++i) tap(*s.btnSave);
    ASSERT_EQ(3u, dialog_->calls.size());
    // rfind with start position 0 can match just at the beginning, so a result of 0 means "starts
    // with". The text after the bracket is left open.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0u, dialog_->calls[std::size_t(i)].rfind("save tardimo_" + std::to_string(i + 1) + ".jpg (", 0));
    EXPECT_EQ(3, g->screenNum());
    EXPECT_FALSE(g->loadingClip()->onStage()) << "no loading clip on the desktop road";
    step(3);
    for (const char* sym : {gallery::SYMBOL_MSG_ALBUM, gallery::SYMBOL_MSG_ERROR, gallery::SYMBOL_MSG_SAVED, gallery::SYMBOL_MSG_WALLPAPER})
        EXPECT_TRUE(atRest(msg(sym))) << sym;
    EXPECT_FALSE(soundPlayed());

    // The picture itself: a JPEG of the stage size without the controls.
    ASSERT_GE(dialog_->lastData.size(), 3u);
    // 0xFF 0xD8 are the bytes that open a JPEG file.
    EXPECT_EQ(0xFF, dialog_->lastData[0]);
    EXPECT_EQ(0xD8, dialog_->lastData[1]);
    auto img = rt::decodeImage(dialog_->lastData);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(1280, img->width);
    EXPECT_EQ(768, img->height);
    EXPECT_TRUE(looksLike(RED, pixelOf(*img, 1040, 640)));
    EXPECT_TRUE(looksLike(RED, pixelOf(*img, 1140, 140)));
    EXPECT_TRUE(looksLike(GREEN, pixelOf(*img, 850, 480)));

    // After a restart the counter goes on from 3.
    GalleryWallpaper::resetForTests();
    // With the gallery instance and the stores in memory both gone, the counter can come back from
    // disk alone. It resumes at 3, so the next proposed name is tardimo_4.jpg.
    rt::LocalStore::resetAllForTests();
    Scene s2 = buildScene();
    auto g2 = wire(s2);
    EXPECT_EQ(3, g2->screenNum());
    tap(*s2.btnSave);
    EXPECT_EQ(0u, dialog_->calls.back().rfind("save tardimo_4.jpg (", 0));
}

TEST_F(Gallery, DesktopSavesWithoutAFileChooserShowHowTheyWent) {
    struct Case {
        bool chooser;
        Outcome outcome;
        // With a chooser the person has seen the result, so success and cancel show nothing and an
        // error still does. Without one, success has to be announced by the album message.
        const char* message;  // the message clip that plays once the dialog answered, or none
    };
    const Case cases[] = {
        {true, Outcome::Success, nullptr},
        {true, Outcome::Cancel, nullptr},
        {true, Outcome::IoError, gallery::SYMBOL_MSG_ERROR},
        {false, Outcome::Success, gallery::SYMBOL_MSG_ALBUM},
        {false, Outcome::IoError, gallery::SYMBOL_MSG_ERROR},
        {false, Outcome::Error, gallery::SYMBOL_MSG_ERROR},
    };
    const char* all[] = {gallery::SYMBOL_MSG_ALBUM, gallery::SYMBOL_MSG_ERROR, gallery::SYMBOL_MSG_SAVED,
                         gallery::SYMBOL_MSG_WALLPAPER};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chooser ? "chooser, " : "no chooser, ") + std::to_string(int(c.outcome)));
        GalleryWallpaper::resetForTests();
        recorder_->clear();
        useDevice("desktop");
        dialog_->showsChooser = c.chooser;
        // The dialog is asked during the tap and answers three frames later. One frame after the
        // tap all clips must be at rest, and after three more the answer has been handled.
        dialog_->reply = Reply::afterFrames(3, c.outcome);
        Scene s = buildScene();
        wire(s);
        tap(*s.btnSave);
        step(1);
        for (const char* sym : all) EXPECT_TRUE(atRest(msg(sym))) << sym << " before the answer";
        step(3);
        // Checks each clip, so a wrong message fails as well as a missing one. The null test comes
        // first in the condition, so a string is never built from a null message; all clips are
        // then expected not to play.
        for (const char* sym : all)
            EXPECT_EQ(c.message && std::string(c.message) == sym, playing(msg(sym))) << sym;
        EXPECT_EQ(!c.chooser && c.outcome == Outcome::Success, soundPlayed());
    }
}

TEST_F(Gallery, HeadlessDesktopFormWritesTheJpegIntoTheUserFolder) {
    useDevice("desktop");
    extensions::installDeviceForms();
    Scene s = buildScene();
    wire(s);
    tap(*s.btnSave);
    step(1);
    // The counter starts at 0 and goes up before the name is built, so the first picture is number
    // 1.
    auto bytes = rt::files::readBytes(rt::Folder::User, "tardimo_1.jpg");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(rt::decodeImage(*bytes).has_value());
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ALBUM))) << "no chooser was shown, so the saved message tells";
}

// ---------------------------------------------------------------- wallpaper road

TEST_F(Gallery, WallpaperRoadSucceeds) {
    useDevice("android");
    extensions::installWallpaper(wallpaper_);
    Scene s = buildScene();
    auto g = wire(s, extensions::wallpaper());
    EXPECT_TRUE(s.btnWall->visible());
    // The road takes its steps in separate frames: the picture file exists after the second, the
    // extension is called on the third, and its answer comes three frames after that. The steps
    // below check each stage before the next begins.
    wallpaper_->reply = Reply::afterFrames(3);
    tap(*s.btnWall);
    EXPECT_TRUE(g->loadingClip()->onStage());
    step(2);
    const fs::path file = rt::folderPath(rt::Folder::Private) / "bg1.png";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(wallpaper_->calls.empty());
    step(1);
    EXPECT_EQ(std::vector<std::string>{"setWallpaper " + file.string()}, wallpaper_->calls);
    EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_WALLPAPER))) << "not before the extension said so";
    step(3);
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_WALLPAPER)));
    EXPECT_TRUE(soundPlayed());
    EXPECT_FALSE(g->loadingClip()->onStage());
    EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ERROR)));
}

TEST_F(Gallery, WallpaperFailuresShowTheErrorMessage) {
    struct Case {
        const char* what;
        Reply reply;
        bool failWrite;
        // The extension is called on frame 3. A refusal two frames later shows on frame 5 and
        // silence shows after 3 + 100 frames; a picture that cannot be stored is reported on frame
        // 3 itself.
        int frames;  // after the click until the error shows
        const char* line;
    };
    const Case cases[] = {
        {"the picture cannot be stored", Reply::nextTurn(), true, 3, "ERROR!!! NOT ENOUGH SPACE ON DISK: [setWallpaperStepError]"},
        {"the extension refuses", Reply::afterFrames(2, Outcome::Error), false, 5, "the wallpaper was not set: error"},
        {"the extension never answers", Reply::never(), false, 3 + 100, "the wallpaper extension did not answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GalleryWallpaper::resetForTests();
        useDevice("android");
        recorder_->clear();
        extensions::installWallpaper(wallpaper_);
        wallpaper_->reply = c.reply;
        Scene s = buildScene();
        auto g = wire(s, wallpaper_);
        rt::LogCapture log;
        tap(*s.btnWall);
        if (c.failWrite) {
            // Armed after the tap, so that it meets the writing of the picture in the following
            // frames.
            rt::files::failNextWrites(1);
        }
        // Stops one frame short and then takes the last one alone, so a message that comes too
        // early fails the test just like one that comes too late.
        step(c.frames - 1);
        EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ERROR)));
        step(1);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ERROR)));
        EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_WALLPAPER)));
        EXPECT_FALSE(g->loadingClip()->onStage());
        EXPECT_FALSE(soundPlayed());
        // Clears the hook, so that a failure that was armed but not used up cannot hit the next
        // case.
        rt::files::resetWriteHooks();
    }
}

TEST_F(Gallery, WallpaperButtonOnlyOnAndroidWithAnExtension) {
    struct Case {
        const char* device;
        bool withExtension;
        bool shown;
    };
    // Each condition fails on its own: Android without an extension, and an extension on a system
    // that is not Android.
    const Case cases[] = {{"android", true, true}, {"android", false, false}, {"ios", true, false}, {"desktop", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.withExtension ? " with" : " without"));
        GalleryWallpaper::resetForTests();
        useDevice(c.device);
        wallpaper_->calls.clear();
        Scene s = buildScene();
        auto g = wire(s, c.withExtension ? wallpaper_ : nullptr);
        EXPECT_EQ(c.shown, s.btnWall->visible());
        // Sent directly because a hidden button cannot be tapped. The result below shows that
        // hiding the button also means that its click does not reach the extension.
        s.btnWall->dispatchEvent(rt::MouseEvent(rt::MouseEvent::CLICK, true));
        step(5);
        EXPECT_EQ(c.shown, !wallpaper_->calls.empty());
    }
}

TEST_F(Gallery, WallpaperNeedsAFileTheLocalStoreCannotGive) {
    useDevice("android");
    // Without an app runtime the gallery stores pictures in the local store, and saving there
    // returns no file path. The wallpaper road has nothing to hand over, so it ends with the same
    // log line as a failed write. The probe must be set before wire creates the instance.
    gallery::Platform::setRuntimeProbe([] { return false; });
    Scene s = buildScene();
    auto g = wire(s, wallpaper_);
    rt::LogCapture log;
    tap(*s.btnWall);
    step(3);
    EXPECT_TRUE(log.contains("ERROR!!! NOT ENOUGH SPACE ON DISK: [setWallpaperStepError]"));
    EXPECT_TRUE(wallpaper_->calls.empty());
}

TEST_F(Gallery, SimulatedAndroidWallpaperRecordsTheFile) {
    useDevice("android");
    extensions::installDeviceForms();
    auto wp = extensions::wallpaper();
    ASSERT_NE(nullptr, wp);
    Scene s = buildScene();
    wire(s, wp);
    tap(*s.btnWall);
    step(4);
    // The cast reaches the simulated class, which remembers the files it was given. The null check
    // guards the calls below in case another form was installed.
    auto sim = std::dynamic_pointer_cast<extensions::SimulatedAndroidWallpaper>(wp);
    ASSERT_NE(nullptr, sim);
    EXPECT_EQ(std::vector<std::string>{(rt::folderPath(rt::Folder::Private) / "bg1.png").string()}, sim->files());
    EXPECT_TRUE(fs::exists(extensions::SimulatedAndroidWallpaper::currentWallpaperFile()));
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_WALLPAPER)));
}

// ---------------------------------------------------------------- lists

TEST_F(Gallery, SavedMessageOnlyAfterTheListWasStored) {
    useDevice("desktop");
    Scene s = buildScene();
    auto g = wire(s);
    const Ints outfit = {28, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(g->e_loadArr("tardimo.svf").empty()) << "nothing saved yet";
    EXPECT_TRUE(g->e_saveArr(outfit, "tardimo.svf"));
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_SAVED)));
    EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_ERROR)));
    EXPECT_EQ(outfit, g->e_loadArr("tardimo.svf"));
    EXPECT_EQ(outfit, g->e_loadArrChecked("tardimo.svf", 16));
    // Lets the saved message finish. The failure cases expect this clip to be at rest, which it
    // would not be if it were still running from this save.
    step(gallery::MESSAGE_FRAMES);

    struct Failure {
        const char* what;
        std::function<void()> arrange;
        Ints list;
    };
    // Three ways for a save to fail, each of which must leave the earlier outfit readable. The
    // last needs no hook: 20000 numbers make a text too long for the two-byte count in front of
    // it.
    const Failure failures[] = {
        {"the write fails", [] { rt::files::failNextWrites(1); }, Ints(16, 1)},
        {"the write is interrupted", [] { rt::files::interruptNextWrites(1); }, Ints(16, 2)},
        {"the text is too long", [] {}, Ints(20000, 12345)},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        // Runs right before the save, because an armed hook hits the next write, whichever that
        // is.
        f.arrange();
        rt::LogCapture log;
        EXPECT_FALSE(g->e_saveArr(f.list, "tardimo.svf"));
        EXPECT_TRUE(log.contains("the list was not saved under tardimo.svf"));
        EXPECT_TRUE(atRest(msg(gallery::SYMBOL_MSG_SAVED)));
        EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ERROR)));
        EXPECT_EQ(outfit, g->e_loadArr("tardimo.svf")) << "the old slot stays";
        // Plays the error message to its end, so that the next case sees it start again and not
        // still running.
        step(gallery::MESSAGE_FRAMES);
        rt::files::resetWriteHooks();
    }
}

TEST_F(Gallery, CheckedLoadRefusesAListThatIsNotPlainIntegers) {
    useDevice("desktop");
    // Neither a scene nor start is needed for loading lists; the instance has its storage as soon
    // as it is made.
    auto g = GalleryWallpaper::instance();
    ASSERT_TRUE(rt::writeUTFFile(rt::Folder::Private, "tardimo.svf", "28,5,x"));
    // The plain load turns the piece "x" into 0 and so hides the damage. The checked load of the
    // same file gives no list at all, as it does for a number beyond 32 bits.
    EXPECT_EQ((Ints{28, 5, 0}), g->e_loadArr("tardimo.svf"));
    EXPECT_FALSE(g->e_loadArrChecked("tardimo.svf", 16).has_value());
    ASSERT_TRUE(rt::writeUTFFile(rt::Folder::Private, "tardimo.svf", "28,99999999999999"));
    EXPECT_FALSE(g->e_loadArrChecked("tardimo.svf", 16).has_value());
}

TEST_F(Gallery, ReplacedSoundAndLoadingClip) {
    useDevice("android");
    Scene s = buildScene();
    auto g = GalleryWallpaper::instance();
    int played = 0;
    // Both replacements are made before wire, so they must survive the start. The sound library
    // set in wire then has to stay unused.
    g->e_funSfxOnLoadingComplete([&] { ++played; });
    auto spinner = box(0, 0, 10, 10, BLUE, "myLoading");
    g->e_loadingMc(spinner);
    wire(s);
    album_->reply = Reply::nextTurn();
    tap(*s.btnSave);
    EXPECT_TRUE(spinner->onStage());
    step(5);
    EXPECT_EQ(1, played);
    EXPECT_FALSE(soundPlayed());
    EXPECT_FALSE(spinner->onStage());

    // A null function means no sound at all, not a return to the built-in one. The message must
    // still play.
    g->e_funSfxOnLoadingComplete(nullptr);  // silence
    tap(*s.btnSave);
    step(5);
    EXPECT_EQ(1, played);
    EXPECT_TRUE(playing(msg(gallery::SYMBOL_MSG_ALBUM)));
}

// ---------------------------------------------------------------- the clips themselves

TEST_F(Gallery, MessageBannerShowsWhilePlayingAndNothingAtRest) {
    useDevice("desktop");
    Scene s = buildScene();
    s.root->setVisible(false);  // a white stage behind the clips
    auto g = wire(s);
    // Draws the whole stage onto a white bitmap of its own, so the pixels show what is visible at
    // that moment. The drawing context is closed before they are read.
    auto render = [] {
        rt::BitmapData bmd(1280, 768, false, 0xFFFFFFFF);
        cairo_t* cr = cairo_create(bmd.surface());
        rt::stage().renderTo(cr);
        cairo_destroy(cr);
        bmd.markDirty();
        return bmd.toImage();
    };
    rt::Image rest = render();
    // A tolerance of 2 asks for practically pure white, so even a faint trace of a resting clip
    // would fail here.
    EXPECT_TRUE(looksLike(0xFFFFFF, pixelOf(rest, 640, 384), 2));
    EXPECT_TRUE(looksLike(0xFFFFFF, pixelOf(rest, 500, 384), 2));
    g->e_saveArr({1}, "x.svf");
    // Stops while the message is still running. Together with the MESSAGE_FRAMES stepped later,
    // this takes the clip past its end.
    step(15);
    rt::Image shown = render();
    EXPECT_FALSE(looksLike(0xFFFFFF, pixelOf(shown, 500, 384), 30)) << "the banner";
    // Optional and off unless the environment variable is set. It then names the file to write,
    // with the loading clip moved aside so that it does not cover the banner.
    if (const char* out = std::getenv("TARDIMO_GALLERY_PNG")) {  // for looking at the art
        g->loadingClip()->setX(200);
        rt::stage().addChild(g->loadingClip()->self());
        auto png = rt::encodePng(render());
        rt::files::writeBytesAtomicAt(out, png);
    }
    step(gallery::MESSAGE_FRAMES);
    rt::Image after = render();
    EXPECT_TRUE(looksLike(0xFFFFFF, pixelOf(after, 500, 384), 2));
}

TEST_F(Gallery, MessageClipsAtRestLetTapsThrough) {
    useDevice("desktop");
    Scene s = buildScene();
    auto g = wire(s);
    // All four message clips are centred on this point and lie above the scene, so they would
    // catch the tap if resting clips counted as targets. The same point is tried again after a
    // message has played, because a clip that has just finished must let taps through too.
    EXPECT_EQ(s.saveMc.get(), rt::stage().pointerTargetAt(640, 384));
    g->e_saveArr({1}, "x.svf");
    step(gallery::MESSAGE_FRAMES);
    EXPECT_EQ(s.saveMc.get(), rt::stage().pointerTargetAt(640, 384));
}

}  // namespace
