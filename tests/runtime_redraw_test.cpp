// The window's canvas: a frame is drawn only when the stage's picture may have changed (every
// kind of change counts, a still stage costs no drawing), and no Cairo fault outlives the frame
// it happened in: a clip zoomed to nothing and back is seen again.
#include <gtest/gtest.h>

#include "game_start.h"
#include "temp_dir.h"

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Program.h"
#include "game/RootScene.h"
#include "game/Install.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/CairoPtr.h"
#include "runtime/RenderSignature.h"
#include "runtime/StageCanvas.h"
#include "runtime/Device.h"
#include "runtime/Display.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Storage.h"
#include "runtime/SvgArt.h"
#include "runtime/TextField.h"
#include "runtime/Tween.h"

namespace {

// Puts objects on the one global stage, has a StageCanvas look at it, and checks whether that look
// led to a drawing. The answer comes back in three ways: the bool from update(), the counters of
// drawn, skipped and failed frames, and the pixels of the canvas surface. Some tests call update()
// by hand, others hang it on the runtime's onRender hook and step frames. As the stage and the
// Cairo fault log outlive a test, the fixture resets both before and after each of its tests.
class Redraw : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Runtime::get().reset();
        rt::resetCairoFaultLog();
    }
    void TearDown() override {
        rt::Runtime::get().reset();
        rt::resetCairoFaultLog();
    }
    rt::Stage& stage() { return rt::stage(); }
};

// The offset goes into the drawn path and not into the shape's position, so a later setX() adds to
// it: square(10, 10, 100) moved by setX(20) covers 30 to 130 across.
std::shared_ptr<rt::Shape> square(double x, double y, double size, unsigned rgb) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics().beginFill(rgb);
    s->graphics().drawRect(x, y, size, size);
    s->graphics().endFill();
    return s;
}

// The RGB of a canvas pixel.
unsigned pixel(const rt::StageCanvas& c, int x, int y) {
    cairo_surface_t* s = c.surface();
    // A point outside the canvas, or a canvas without a surface, gives 0xDEAD, a colour none of
    // these tests paints, so a comparison fails instead of reading stray memory.
    if (!s || x < 0 || y < 0 || x >= c.width() || y >= c.height()) return 0xDEAD;
    // Cairo may still hold drawing back; the flush has to come before the bytes are read directly.
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + std::ptrdiff_t(y) * cairo_image_surface_get_stride(s);
    // Cairo stores a 32-bit pixel as one native-endian word, so reading it whole gives 0xRRGGBB
    // below the top byte on either byte order. The mask drops that top byte.
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// Pixels of the canvas that are not the stage's white.
int paintedPixels(const rt::StageCanvas& c) {
    int n = 0;
    // Only every second row and column is sampled, so one count stands for about four pixels.
    for (int y = 0; y < c.height(); y += 2)
        for (int x = 0; x < c.width(); x += 2)
            if (pixel(c, x, y) != 0xFFFFFF) ++n;
    return n;
}

TEST_F(Redraw, AStillStageIsDrawnOnceThenSkipped) {
    stage().addChild(square(100, 100, 50, 0xFF0000));
    rt::StageCanvas canvas;
    auto& rtm = rt::Runtime::get();
    // The hook runs once for each stepped frame, so 60 steps must split into 1 drawn and 59
    // skipped. It holds the local canvas by reference and must be cleared before that canvas goes
    // out of scope.
    rtm.onRender = [&] { canvas.update(stage()); };
    rtm.stepFrames(60);
    rtm.onRender = nullptr;
    EXPECT_EQ(1u, canvas.framesDrawn());
    EXPECT_EQ(59u, canvas.framesSkipped());
    EXPECT_EQ(0xFF0000u, pixel(canvas, 120, 120));
}

// Each change, made after a first frame, must bring a new frame; the frame after it (nothing
// changed) must not be drawn.
TEST_F(Redraw, EveryKindOfChangeIsDrawn) {
    const char* kArt = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40"><circle cx="20" cy="20" r="18" fill="#0a0"/></svg>)";
    // Built anew for each case, so no change leaks into the next one. Members are initialised in
    // order of declaration: bitmap takes pixels, which must therefore stand above it. The art and
    // the clip start null because they need the SVG text and the timeline of the test body.
    struct World {
        std::shared_ptr<rt::Sprite> root = std::make_shared<rt::Sprite>();
        std::shared_ptr<rt::Shape> box = square(0, 0, 40, 0x0000FF);
        std::shared_ptr<rt::BitmapData> pixels = std::make_shared<rt::BitmapData>(40, 40, true, 0xFFFFFF00);
        std::shared_ptr<rt::Bitmap> bitmap = std::make_shared<rt::Bitmap>(pixels);
        std::shared_ptr<rt::TextField> text = std::make_shared<rt::TextField>();
        std::shared_ptr<rt::SvgArt> art;
        std::shared_ptr<rt::MovieClip> clip;
        std::shared_ptr<rt::Shape> maskShape = square(0, 0, 30, 0);
    };
    struct Case {
        const char* what;
        std::function<void(World&)> change;
        // Runs before the first frame, so what it sets up belongs to the settled picture and only
        // the change itself is measured. Cases without it keep an empty function, which the loop
        // tests before calling.
        std::function<void(World&)> before = nullptr;
    };
    // Some cases differ by identity alone: "another bitmap" swaps in a buffer of the same size and
    // colour, and still has to bring a new frame.
    const std::vector<Case> cases = {
        {"moving", [](World& w) { w.box->setX(w.box->x() + 1); }},
        {"scaling", [](World& w) { w.box->setScaleY(0.5); }},
        {"turning", [](World& w) { w.box->setRotation(10); }},
        {"fading", [](World& w) { w.box->setAlpha(0.5); }},
        {"hiding", [](World& w) { w.box->setVisible(false); }},
        {"a tint", [](World& w) { w.box->setColorTransform(rt::ColorTransform::tint(0xFF0000, 0.5)); }},
        {"a glow", [](World& w) { w.box->setFilters({rt::GlowFilter{}}); }},
        {"a layer", [](World& w) { w.box->setBlendMode(rt::BlendMode::Layer); }},
        {"new graphics", [](World& w) { w.box->graphics().drawCircle(60, 60, 5); }},
        {"restacking", [](World& w) { w.root->setChildIndex(w.box.get(), w.root->numChildren() - 1); }},
        {"a removed child", [](World& w) { w.root->removeChild(w.text.get()); }},
        {"an added child", [](World& w) { w.root->addChild(square(300, 300, 5, 0)); }},
        {"painting into the bitmap's surface",
         [](World& w) {
             // Paints through Cairo behind the back of BitmapData: no method of the buffer is
             // called after surface(), yet the change must be noticed.
             cairo_t* cr = cairo_create(w.pixels->surface());
             cairo_rectangle(cr, 0, 0, 5, 5);
             cairo_fill(cr);
             cairo_destroy(cr);
         }},
        {"a pixel set", [](World& w) { w.pixels->setPixel32(3, 3, 0xFF000000); }},
        {"a filled rectangle", [](World& w) { w.pixels->fillRect({0, 0, 4, 4}, 0xFF00FF00); }},
        {"another bitmap", [](World& w) { w.bitmap->bitmapData = std::make_shared<rt::BitmapData>(40, 40, true, 0xFFFFFF00); }},
        {"a new text", [](World& w) { w.text->setText("Hello!"); }},
        {"a text colour", [](World& w) { w.text->setTextColor(0xFF0000); }},
        {"a text background", [](World& w) { w.text->background = true; }},
        {"a mask", [](World& w) { w.box->setMask(w.maskShape); }},
        {"a moved mask", [](World& w) { w.maskShape->setX(5); }, [](World& w) { w.box->setMask(w.maskShape); }},
        {"a clip's next frame", [](World& w) { w.clip->gotoAndStop(2); }},
        {"the screen size", [](World&) { rt::stage().setScreenSize(640, 384); }},
        {"a tween's step",
         [](World& w) {
             // Starting the tween is not enough, the runtime has to step for the box to move. The
             // tween is still unfinished afterwards, but the later updates call only the canvas
             // and step nothing, so the stage holds still.
             rt::Tweens::to(w.box, 1.0, {{"x", 200}});
             rt::Runtime::get().stepFrame();
         }},
    };
    // One definition serves all cases; each World gets its own clip made from it.
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(3);
    rt::Placement moving;
    moving.name = "dot";
    moving.make = [] { return square(0, 0, 10, 0xFF00FF); };
    moving.from = 1;
    moving.to = 3;
    // Each key is a frame, an x and a y, so the dot stands elsewhere on frame 2 than on frame 1,
    // which "a clip's next frame" relies on.
    moving.keys = {{1, 0, 0}, {3, 40, 0}};
    def->place(moving);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share the global stage; without this the objects of the case before would
        // still be on it.
        rt::Runtime::get().reset();
        World w;
        w.text->setText("Hello");
        w.art = std::make_shared<rt::SvgArt>(rt::SvgDocument::fromData(kArt, "redraw-art"));
        w.clip = rt::create<rt::MovieClip>(def);
        // A playing clip would advance in the tween case, which steps the runtime, and its new
        // frame would hide a tween step that went unnoticed.
        w.clip->stop();
        w.root->addChild(w.box);
        w.root->addChild(w.bitmap);
        w.root->addChild(w.text);
        w.root->addChild(w.art);
        w.root->addChild(w.clip);
        w.root->addChild(w.maskShape);
        stage().addChild(w.root);
        if (c.before) c.before(w);
        rt::StageCanvas canvas;
        // A new canvas has drawn nothing yet, so its first update must draw.
        ASSERT_TRUE(canvas.update(stage()));
        while (canvas.update(stage())) {}  // settles (art drawn from a step is drawn once more)
        ASSERT_FALSE(canvas.update(stage()));
        c.change(w);
        EXPECT_TRUE(canvas.update(stage()));
        // A change can need more than one frame: another screen size also rescales the art, which
        // may then be refined once more. Only after that must the canvas come to rest.
        while (canvas.update(stage())) {}
        EXPECT_FALSE(canvas.update(stage())) << "a frame with nothing changed was drawn";
    }
}

TEST_F(Redraw, AClipAdvancingOnItsOwnIsDrawnEveryFrameUntilItStops) {
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(5);
    rt::Placement dot;
    dot.name = "dot";
    dot.make = [] { return square(0, 0, 10, 0xFF00FF); };
    dot.to = 5;
    dot.keys = {{1, 0, 0}, {5, 80, 0}};
    def->place(dot);
    // Halts the clip on its last frame; the remaining 15 of the 20 ticks then change nothing and
    // must not be drawn.
    def->script(5, [](rt::MovieClip& mc) { mc.stop(); });
    stage().addChild(rt::create<rt::MovieClip>(def));
    rt::StageCanvas canvas;
    auto& rtm = rt::Runtime::get();
    rtm.onRender = [&] { canvas.update(stage()); };
    rtm.stepFrames(20);
    rtm.onRender = nullptr;
    // The first-frame tick shows frame 1, then frames 2 to 5 follow, one a tick.
    EXPECT_EQ(5u, canvas.framesDrawn());
    // On frame 5 the dot has reached x 80 and is 10 wide, so it covers 80 to 90. The pixel proves
    // that the last frame drawn is the final picture, not one before it.
    EXPECT_EQ(0xFF00FFu, pixel(canvas, 85, 5));
}

TEST_F(Redraw, ArtThatStopsMovingIsDrawnOnceMoreFromItsExactRaster) {
    const char* kArt = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40"><rect x="2" y="2" width="36" height="36" fill="#c00"/></svg>)";
    auto art = std::make_shared<rt::SvgArt>(rt::SvgDocument::fromData(kArt, "redraw-refine"));
    stage().addChild(art);
    rt::StageCanvas canvas;
    ASSERT_TRUE(canvas.update(stage()));
    // At its first scale the art needs no second drawing; the refinement below comes only after a
    // change of scale.
    EXPECT_FALSE(canvas.update(stage()));
    art->setScale(1.37);  // drawn from a scale step while it changes ...
    EXPECT_TRUE(canvas.update(stage()));
    EXPECT_TRUE(canvas.update(stage()));  // ... and once more when it holds still
    EXPECT_FALSE(canvas.update(stage()));
    // The first picture, the one from a scale step and the one from the exact raster.
    EXPECT_EQ(3u, canvas.framesDrawn());
}

// The toothpaste close-up of the tool scene zooms out to a scale of nearly nothing: Cairo cannot
// draw a raster through such a transform and, asked to, left the window's surface in an error
// state for good.
TEST_F(Redraw, AClipZoomedToNothingAndBackIsSeenAgain) {
    // The class is asked for by name below, so the game's classes are installed first.
    game::install();
    auto closeUp = rt::ClassRegistry::create("PasteCloseUp");
    ASSERT_TRUE(closeUp);
    closeUp->setPosition(640, 320);
    stage().addChild(closeUp);
    rt::LogCapture logs;

    // One surface for every frame, as a window keeps it.
    rt::SurfacePtr screen(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 768));
    rt::StageCanvas canvas;
    // Draws the stage twice over: straight into the long-lived screen surface, and through the
    // canvas. The context is new for each frame, but a context made on a surface in an error state
    // starts out in error too, so a surface once spoiled would fail the status check in every
    // later frame.
    auto frame = [&] {
        rt::ContextPtr cr(cairo_create(screen.get()));
        stage().renderTo(cr.get());
        EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(cr.get())) << closeUp->scaleX();
        canvas.update(stage());
    };
    // Goes down in steps because the trouble starts before zero: at 1e-6 the inverse that a raster
    // is sampled through is already a million, while 0.0 has no inverse at all. The last two
    // values lead back up to full size.
    for (double s : {1.0, 0.3, 1e-2, 1e-4, 1e-6, 1e-8, 1e-10, 1e-14, 0.0, 1e-9, 1.0}) {
        closeUp->setScale(s);
        // The second frame at the same scale covers the path taken when a scale holds still, where
        // art is drawn again from its exact raster.
        frame();
        frame();
    }
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(screen.get()));
    EXPECT_EQ(0u, canvas.framesFailed());
    // The count samples one pixel in four, so this asks for roughly 80000 painted pixels.
    EXPECT_GT(paintedPixels(canvas), 20000) << "the close-up is not seen after its zoom back";
    EXPECT_FALSE(logs.contains("[Render]"));
    // With the variable set to a path, the final canvas is written there as a PNG to look at;
    // otherwise nothing happens.
    if (const char* out = std::getenv("TARDIMO_REDRAW_PNG")) cairo_surface_write_to_png(canvas.surface(), out);
}

// An object that, when armed, leaves the surface it is drawn into in an error state, as a draw
// that Cairo cannot do would.
class Poison : public rt::DisplayObject {
public:
    // A plain field the canvas does not compare: arming or disarming alone is no change of the
    // picture. The test below moves the box to get a draw, and counts on disarming going
    // unnoticed.
    bool armed = false;
    void renderSelf(cairo_t* cr, const rt::Matrix&, double) const override {
        if (!armed) return;
        rt::SurfacePtr dot(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
        rt::ContextPtr fill(cairo_create(dot.get()));
        cairo_paint(fill.get());
        // The save and restore pair covers the matrix and the source only. An error status is not
        // part of the saved state and stays with the context.
        cairo_save(cr);
        cairo_translate(cr, 100.5, 100.5);
        cairo_scale(cr, 1e-6, 1e-6);  // a raster cannot be sampled through this
        cairo_set_source_surface(cr, dot.get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
};

TEST_F(Redraw, AFaultOutlivesNotTheFrameItHappenedIn) {
    auto box = square(10, 10, 100, 0x00FF00);
    auto poison = std::make_shared<Poison>();
    stage().addChild(box);
    stage().addChild(poison);
    rt::LogCapture logs;
    rt::StageCanvas canvas;
    ASSERT_TRUE(canvas.update(stage()));

    poison->armed = true;
    // The move is what makes the canvas draw at all, and so reach the armed object.
    box->setX(20);
    EXPECT_FALSE(canvas.update(stage())) << "a failed frame is shown";
    // Nothing moved since, but the failed picture does not count as drawn: it is tried again and
    // fails again, hence two failures.
    EXPECT_FALSE(canvas.update(stage()));
    EXPECT_EQ(2u, canvas.framesFailed());
    poison->armed = false;
    // Nothing changed since the failed frame, but it is drawn: the picture was not.
    EXPECT_TRUE(canvas.update(stage()));
    // The moved box covers 30 to 130 and the old one 10 to 110, so x 115 lies only in the new
    // place and x 15 only in the old.
    EXPECT_EQ(0x00FF00u, pixel(canvas, 115, 50));
    EXPECT_EQ(0xFFFFFFu, pixel(canvas, 15, 50));
    EXPECT_FALSE(canvas.update(stage()));

    int faults = 0;
    // rfind with position 0 matches only at the start of the line; the comparison then adds 1 or
    // 0.
    for (const auto& line : logs.lines()) faults += line.rfind("[Render] ", 0) == 0;
    EXPECT_GE(faults, 1);
    EXPECT_LE(faults, 2) << "a repeated fault is logged once";
}

TEST_F(Redraw, AFieldWiderThanASurfaceCanBeSpoilsNothing) {
    auto field = std::make_shared<rt::TextField>();
    // Cairo refuses image surfaces more than 32767 pixels wide, so a field of 40000 cannot be
    // drawn through one raster of its full size.
    field->setBoxSize(40000, 12);
    field->background = true;
    field->backgroundColor = 0x0000FF;
    field->setText("a long line");
    stage().addChild(field);
    stage().addChild(square(600, 300, 40, 0x00FF00));
    rt::StageCanvas canvas;
    EXPECT_TRUE(canvas.update(stage()));
    EXPECT_EQ(0u, canvas.framesFailed());
    // The square comes after the field and covers 600 to 640 by 300 to 340; it is missing if the
    // field left the context in error.
    EXPECT_EQ(0x00FF00u, pixel(canvas, 620, 320));
    EXPECT_EQ(0x0000FFu, pixel(canvas, 1000, 6)) << "the field is drawn";
}

TEST_F(Redraw, ObjectsSquashedFlatDrawNothingAndSpoilNothing) {
    // Holds a bitmap and a glowing shape, so that both a plain raster and a filter's are drawn
    // through the squashed transform.
    auto flat = std::make_shared<rt::Sprite>();
    auto bd = std::make_shared<rt::BitmapData>(50, 50, true, 0xFF0000FF);
    flat->addChild(std::make_shared<rt::Bitmap>(bd));
    auto glowing = square(0, 0, 50, 0xFF0000);
    glowing->setFilters({rt::GlowFilter{}});
    flat->addChild(glowing);
    auto masked = square(0, 0, 50, 0x00FF00);
    auto mask = square(0, 0, 20, 0);
    // A mask without width covers no area, so the object it masks must vanish altogether and not
    // appear unmasked.
    mask->setScaleX(0);
    masked->setMask(mask);
    auto after = square(600, 300, 40, 0x00FF00);
    stage().addChild(flat);
    stage().addChild(masked);
    stage().addChild(mask);
    stage().addChild(after);
    rt::StageCanvas canvas;
    // 1e-300 is not zero, so a check for exactly zero would let it through.
    for (double s : {0.0, 1e-9, 1e-300}) {
        SCOPED_TRACE(s);
        flat->setScaleX(s);
        // Forces a draw at each scale, even where the canvas would find the picture unchanged.
        canvas.invalidate();
        ASSERT_TRUE(canvas.update(stage()));
        EXPECT_EQ(0x00FF00u, pixel(canvas, 620, 320)) << "what comes after is drawn";
        EXPECT_EQ(0xFFFFFFu, pixel(canvas, 10, 10)) << "the flat and the masked objects show nothing";
    }
}

// The game's title stands still once it has appeared: the window draws it once and then only
// checks it, frame after frame.
TEST(StillTitle, IsDrawnOnceWhileNothingMoves) {
    namespace fs = std::filesystem;
    const fs::path data = makeTempDir("tardimo-still-title-");
    // Kept so that the end of the test can put the device back; this test has no fixture and does
    // all its own clearing up.
    const rt::DeviceInfo device = rt::device();
    rt::LocalStore::resetAllForTests();
    localization::LocalizationGAMETITLE::resetForTests();
    startGame(data);
    rt::useRecordingBackend();
    auto root = std::dynamic_pointer_cast<game::RootScene>(rt::stage().getChildAtShared(0));
    ASSERT_TRUE(root);
    auto& rtm = rt::Runtime::get();
    // Waits at most 30 ticks for the title; the assertion after the loop tells arriving from
    // giving up.
    for (int i = 0; i < 30 && root->currentFrame() != game::RootScene::FRAME_TITLE; ++i) rtm.stepFrame();
    ASSERT_EQ(game::RootScene::FRAME_TITLE, root->currentFrame());
    rt::StageCanvas canvas;
    rtm.onRender = [&] { canvas.update(rt::stage()); };
    rtm.stepFrames(60);  // the title arrives
    // How many frames the arrival takes is left open, so the counters are read here and only their
    // growth over the next 150 frames is checked.
    const auto drawn = canvas.framesDrawn(), skipped = canvas.framesSkipped();
    rtm.stepFrames(150);
    rtm.onRender = nullptr;
    EXPECT_EQ(drawn, canvas.framesDrawn()) << "the still title was drawn again";
    EXPECT_EQ(skipped + 150, canvas.framesSkipped());

    // The test's own reference goes first, so that it does not keep the scene alive through the
    // reset. The data folder is deleted last, once the stores are reset and the data root no
    // longer points at it.
    root.reset();
    app::setRootSceneFactory(nullptr);
    rt::Runtime::get().reset();
    rt::NativeApplication::instance().resetForTests();
    rt::LocalStore::resetAllForTests();
    localization::LocalizationGAMETITLE::resetForTests();
    rt::setDevice(device);
    rt::setDataRoot({});
    // With an error code the removal does not throw, so a leftover folder cannot fail the test.
    std::error_code ec;
    fs::remove_all(data, ec);
}

}  // namespace
