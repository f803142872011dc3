// Rendering read back through pixels: fills, alpha, masks, the layer blend mode, colour
// transforms, glows, bitmaps, the stage's exact fit and SVG art.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Display.h"
#include "runtime/ImageCodec.h"
#include "runtime/Runtime.h"
#include "runtime/SvgArt.h"
#include "runtime/TextField.h"

namespace {

// Draws small display trees into pixel buffers and compares single pixels with colours worked out
// by hand. Most tests build a tree, call BitmapData::draw and read back with getPixel32, which
// gives 0xAARRGGBB with the colour not multiplied by alpha; the fit test renders the stage into a
// Cairo surface instead. Probe points are chosen just inside or outside an edge, so a shift of a
// few pixels shows. The runtime is global and is reset around each test.
class Render : public ::testing::Test {
protected:
    void SetUp() override { rt::Runtime::get().reset(); }
    void TearDown() override { rt::Runtime::get().reset(); }
};

std::shared_ptr<rt::Shape> square(double x, double y, double size, unsigned rgb, double alpha = 1) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics().beginFill(rgb, alpha);
    s->graphics().drawRect(x, y, size, size);
    s->graphics().endFill();
    return s;
}

unsigned alphaOf(unsigned argb) { return argb >> 24; }
unsigned redOf(unsigned argb) { return (argb >> 16) & 0xFF; }
unsigned greenOf(unsigned argb) { return (argb >> 8) & 0xFF; }

::testing::AssertionResult near(unsigned want, unsigned got, unsigned tol = 2) {
    // Compares the four channels one by one, so a small difference cannot carry into the
    // neighbouring channel. The values are signed, as an unsigned difference would wrap. With the
    // default tolerance 0x80 matches 0x82 but not 0x83; the slack absorbs rounding in blending and
    // in dividing the alpha back out.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((want >> shift) & 0xFF), b = int((got >> shift) & 0xFF);
        if (std::abs(a - b) > int(tol)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "want %08X, got %08X", want, got);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Render, AFilledShapeReadsBackUnpremultiplied) {
    rt::BitmapData bd(50, 50, true, 0);
    auto s = square(10, 10, 20, 0xFF8000);
    // Half alpha is 127.5 of 255 and reads back as 0x80, with the colour itself at full strength.
    auto faint = square(30, 30, 10, 0x2040FF, 0.5);
    bd.draw(*s);
    bd.draw(*faint);
    struct Case {
        int x, y;
        unsigned want;
    };
    // The first square covers pixels 10 to 29, so both corner pixels are probed. The last two
    // points lie outside the buffer and read as 0 instead of failing.
    const std::vector<Case> cases = {
        {15, 15, 0xFFFF8000}, {10, 10, 0xFFFF8000}, {29, 29, 0xFFFF8000}, {5, 5, 0x00000000},
        {30, 9, 0x00000000},  {35, 35, 0x802040FF}, {-1, 0, 0},           {50, 50, 0},
    };
    for (const auto& c : cases) EXPECT_TRUE(near(c.want, bd.getPixel32(c.x, c.y))) << c.x << "," << c.y;
    EXPECT_EQ(0xFF8000u, bd.getPixel(15, 15));
}

TEST_F(Render, DrawIgnoresTheSourcesOwnTransformAndVisibilityButNotItsChildrens) {
    auto holder = std::make_shared<rt::Sprite>();
    // Position, visibility and alpha are set so that each of them would spoil the picture if
    // draw() applied them to the object it is given.
    holder->setPosition(500, 500);
    holder->setVisible(false);
    holder->setAlpha(0.1);
    auto shown = square(0, 0, 10, 0x00FF00);
    auto hidden = square(20, 0, 10, 0x0000FF);
    auto moved = square(0, 0, 10, 0xFF0000);
    moved->setPosition(0, 20);
    hidden->setVisible(false);
    holder->addChild(shown);
    holder->addChild(hidden);
    holder->addChild(moved);
    rt::BitmapData bd(40, 40, true, 0);
    bd.draw(*holder, rt::Matrix::translation(5, 5));
    EXPECT_TRUE(near(0xFF00FF00, bd.getPixel32(7, 7)));
    // The hidden square would cover 25 to 35 across once the matrix has moved it by 5, so this
    // pixel is empty only because a child's visibility counts.
    EXPECT_EQ(0u, bd.getPixel32(27, 7));                  // hidden child
    EXPECT_TRUE(near(0xFFFF0000, bd.getPixel32(7, 27)));  // the child's own offset counts
    // A matrix scales too.
    rt::BitmapData big(40, 40, true, 0);
    // Three times 10 is 30, so pixel 28 is painted and pixel 32 is not.
    big.draw(*shown, rt::Matrix::scaling(3, 3));
    EXPECT_TRUE(near(0xFF00FF00, big.getPixel32(28, 28)));
    EXPECT_EQ(0u, big.getPixel32(32, 32));
}

TEST_F(Render, AlphaMultipliesDownTheTree) {
    struct Case {
        double parentAlpha, childAlpha;
        unsigned want;  // red over opaque white
    };
    // The alphas multiply: 0.5 x 0.5 leaves a quarter of red over white, so green and blue keep
    // 255 x 0.75, about 191 or 0xBF.
    const std::vector<Case> cases = {
        {1, 1, 0xFFFF0000},
        {1, 0.5, 0xFFFF8080},
        {0.5, 0.5, 0xFFFFBFBF},
        {0, 1, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // The extra root is needed because draw() ignores the alpha of the object it is given; the
        // parent's alpha counts only when the parent is a child itself.
        auto root = std::make_shared<rt::Sprite>();
        auto parent = std::make_shared<rt::Sprite>();
        auto child = square(0, 0, 10, 0xFF0000);
        parent->setAlpha(c.parentAlpha);
        child->setAlpha(c.childAlpha);
        parent->addChild(child);
        root->addChild(parent);
        rt::BitmapData bd(10, 10, false, 0xFFFFFFFF);
        bd.draw(*root);
        EXPECT_TRUE(near(c.want, bd.getPixel32(5, 5))) << c.parentAlpha << " x " << c.childAlpha;
    }
}

TEST_F(Render, AMaskShowsItsObjectOnlyWhereTheMaskHasPaint) {
    // A plain outline is drawn as a clip, anything else through an offscreen mask; both must
    // look the same, with and without alpha and glows.
    struct Case {
        const char* what;
        bool nested;  // the circle inside a sprite rather than a shape
        double alpha;
        bool glow;
    };
    const std::vector<Case> cases = {
        {"shape", false, 1, false}, {"sprite", true, 1, false}, {"shape, half alpha", false, 0.5, false},
        {"sprite, half alpha", true, 0.5, false}, {"shape, glowing content", false, 1, true},
    };
    for (const auto& c : cases) {
        auto root = std::make_shared<rt::Sprite>();
        auto content = square(0, 0, 100, 0xFF0000);
        content->setAlpha(c.alpha);
        if (c.glow) content->setFilters({rt::GlowFilter{}});
        auto circle = std::make_shared<rt::Shape>();
        circle->graphics().beginFill(0x000000);
        circle->graphics().drawCircle(50, 50, 30);
        rt::DisplayObjectPtr m = circle;
        if (c.nested) {
            auto holder = std::make_shared<rt::Sprite>();
            holder->addChild(circle);
            // Wrapped in a sprite, the mask is no longer a plain outline, which leads to the
            // offscreen way of masking.
            m = holder;
        }
        root->addChild(content);
        root->addChild(m);
        content->setMask(m);
        EXPECT_TRUE(m->isMask()) << c.what;
        rt::BitmapData bd(100, 100, true, 0);
        bd.draw(*root);
        unsigned want = c.alpha < 1 ? 0x80FF0000 : 0xFFFF0000;
        EXPECT_TRUE(near(want, bd.getPixel32(50, 50))) << c.what;
        EXPECT_EQ(0u, bd.getPixel32(5, 5)) << c.what;    // outside the circle
        // This point is 35 below the centre of a circle of radius 30, but inside the square of
        // 100.
        EXPECT_EQ(0u, bd.getPixel32(50, 85)) << c.what;  // outside the circle, inside the square
        // The mask moves with its own transform.
        m->setX(40);
        rt::BitmapData moved(100, 100, true, 0);
        moved.draw(*root);
        EXPECT_EQ(0u, moved.getPixel32(25, 50)) << c.what;
        EXPECT_TRUE(near(want, moved.getPixel32(85, 50))) << c.what;
        // Without the mask the mask shape draws as itself again.
        content->setMask(nullptr);
        EXPECT_FALSE(m->isMask()) << c.what;
        rt::BitmapData plain(100, 100, true, 0);
        plain.draw(*root);
        // Red reads 255 even in the half-alpha cases, because the colour comes back undivided by
        // alpha; the point was hidden while the mask was on.
        EXPECT_EQ(255u, redOf(plain.getPixel32(5, 5))) << c.what;
        // The circle was added after the content, so as an ordinary object it paints its black
        // over the red.
        EXPECT_TRUE(near(0xFF000000, plain.getPixel32(90, 50))) << c.what;
    }
}

TEST_F(Render, TheLayerBlendModeFadesAGroupAsOne) {
    struct Case {
        rt::BlendMode mode;
        unsigned overlapAlpha;
    };
    // The two squares overlap from 10 to 20. Faded one by one they leave 1 - 0.5 x 0.5 = 0.75
    // there, or 191; as a layer they are joined first and faded once, which gives 128. Outside the
    // overlap both modes give 128.
    for (auto c : std::vector<Case>{{rt::BlendMode::Normal, 191}, {rt::BlendMode::Layer, 128}}) {
        auto group = std::make_shared<rt::Sprite>();
        group->addChild(square(0, 0, 20, 0xFF0000));
        group->addChild(square(10, 0, 20, 0xFF0000));
        group->setAlpha(0.5);
        group->setBlendMode(c.mode);
        auto root = std::make_shared<rt::Sprite>();
        root->addChild(group);
        rt::BitmapData bd(30, 20, true, 0);
        bd.draw(*root);
        EXPECT_NEAR(128, int(alphaOf(bd.getPixel32(5, 5))), 1);
        EXPECT_NEAR(int(c.overlapAlpha), int(alphaOf(bd.getPixel32(15, 5))), 1);
        EXPECT_EQ(255u, redOf(bd.getPixel32(15, 5)));
    }
}

TEST_F(Render, ColourTransformsTintTheWholeSubtree) {
    auto root = std::make_shared<rt::Sprite>();
    auto group = std::make_shared<rt::Sprite>();
    group->addChild(square(0, 0, 10, 0xFF0000));
    group->addChild(square(10, 0, 10, 0xFFFFFF));
    root->addChild(group);
    struct Case {
        rt::ColorTransform ct;
        unsigned left, right;
    };
    rt::ColorTransform halfAlpha;
    halfAlpha.alphaMultiplier = 0.5;
    // A tint of 0.5 goes halfway to blue: red FF0000 becomes 800080 and white becomes 8080FF. At 1
    // nothing of the old colours is left. The last case halves alpha and leaves the colours alone.
    const std::vector<Case> cases = {
        {rt::ColorTransform::tint(0x0000FF, 1), 0xFF0000FF, 0xFF0000FF},
        {rt::ColorTransform::tint(0x0000FF, 0.5), 0xFF800080, 0xFF8080FF},
        {halfAlpha, 0x80FF0000, 0x80FFFFFF},
    };
    for (const auto& c : cases) {
        group->setColorTransform(c.ct);
        rt::BitmapData bd(20, 10, true, 0);
        bd.draw(*root);
        EXPECT_TRUE(near(c.left, bd.getPixel32(5, 5)));
        EXPECT_TRUE(near(c.right, bd.getPixel32(15, 5)));
        EXPECT_EQ(0u, bd.getPixel32(25, 5));
    }
}

TEST_F(Render, AGlowSpreadsOutsideTheShapeInItsColour) {
    auto root = std::make_shared<rt::Sprite>();
    auto s = square(40, 40, 20, 0xFF0000);
    rt::GlowFilter glow;
    glow.color = 0xFFFF00;
    glow.blurX = glow.blurY = 10;
    glow.strength = 2;
    s->setFilters({glow});
    root->addChild(s);
    rt::BitmapData bd(100, 100, true, 0);
    bd.draw(*root);
    EXPECT_TRUE(near(0xFFFF0000, bd.getPixel32(50, 50)));  // the shape stays on top
    // The square starts at x 40, so this probe is 3 pixels outside it and the one at 33 is 7
    // outside, where the glow must be weaker.
    unsigned nearEdge = bd.getPixel32(37, 50);
    EXPECT_GT(alphaOf(nearEdge), 60u);
    EXPECT_EQ(0xFFFF00u, nearEdge & 0xFFFFFF);
    EXPECT_LT(alphaOf(bd.getPixel32(33, 50)), alphaOf(nearEdge));  // fading out
    EXPECT_EQ(0u, bd.getPixel32(10, 10));
    // Knockout leaves only the glow.
    glow.knockout = true;
    s->setFilters({glow});
    rt::BitmapData ko(100, 100, true, 0);
    ko.draw(*root);
    // Only the absence of red is checked: whether some glow shows in the knocked-out middle is
    // left open.
    EXPECT_NE(0xFF0000u, ko.getPixel(50, 50));
    EXPECT_GT(alphaOf(ko.getPixel32(37, 50)), 60u);
}

TEST_F(Render, ADropShadowFallsUnderTheShapeInItsDirection) {
    auto root = std::make_shared<rt::Sprite>();
    auto s = square(40, 40, 20, 0xFF0000);
    root->addChild(s);
    // Replaces the filters of the one shared shape and draws into a new buffer, so nothing of an
    // earlier shadow remains in the next picture.
    auto draw = [&](const rt::DropShadowFilter& f) {
        s->setFilterList({f});
        auto bd = std::make_shared<rt::BitmapData>(100, 100, true, 0);
        bd->draw(*root);
        return bd;
    };
    rt::DropShadowFilter base;
    // At 45 degrees a distance of 8 moves the shadow by about 5.7 on each axis, from 40..60 to
    // roughly 46..66. That is why (63, 63) is shadow while (37, 37) is empty.
    base.distance = 8;
    base.color = 0x0000FF;
    base.blurX = base.blurY = 2;
    struct Probe {
        int x, y;
        unsigned argb;  // within 2 per channel; 0 alpha: nothing there
    };
    struct Case {
        const char* what;
        double angle, alpha;
        bool inner;
        std::vector<Probe> probes;
    };
    // Angles turn clockwise from the right, as y points down: 180 is left and 270 is up. An inner
    // shadow stays inside the shape, along the edges it falls from: with 45 degrees at the left
    // and the top, about 5.7 pixels deep, so x 41 is blue, x 55 is red again and nothing shows
    // outside.
    const std::vector<Case> cases = {
        {"down and right", 45, 1, false, {{50, 50, 0xFFFF0000}, {63, 63, 0xFF0000FF}, {50, 63, 0xFF0000FF}, {37, 37, 0}, {50, 37, 0}}},
        {"to the left", 180, 1, false, {{50, 50, 0xFFFF0000}, {35, 50, 0xFF0000FF}, {65, 50, 0}, {50, 63, 0}}},
        {"up", 270, 1, false, {{50, 35, 0xFF0000FF}, {50, 65, 0}}},
        {"half opaque", 45, 0.5, false, {{50, 50, 0xFFFF0000}, {63, 63, 0x800000FF}}},
        {"inner", 45, 1, true, {{41, 50, 0xFF0000FF}, {50, 41, 0xFF0000FF}, {55, 55, 0xFFFF0000}, {58, 50, 0xFFFF0000}, {63, 63, 0}, {37, 50, 0}}},
    };
    for (const Case& c : cases) {
        rt::DropShadowFilter f = base;
        f.angle = c.angle;
        f.alpha = c.alpha;
        f.inner = c.inner;
        auto bd = draw(f);
        for (const Probe& p : c.probes) {
            unsigned got = bd->getPixel32(p.x, p.y);
            // A pixel without alpha has no meaningful colour, so only its alpha is compared.
            if (alphaOf(p.argb) == 0) EXPECT_EQ(0u, alphaOf(got)) << c.what << " at " << p.x << "," << p.y;
            else EXPECT_TRUE(near(p.argb, got, 3)) << c.what << " at " << p.x << "," << p.y;
        }
    }
    // The blur softens the shadow's edge; strength makes it denser again.
    rt::DropShadowFilter soft = base;
    soft.blurX = soft.blurY = 12;
    // The probe sits just past the corner of the unblurred shadow, at about 65.7, where a wide
    // blur gives a middling alpha. The bounds are loose, so the exact blur curve is not fixed
    // here.
    unsigned edge = alphaOf(draw(soft)->getPixel32(66, 66));
    EXPECT_GT(edge, 10u);
    EXPECT_LT(edge, 200u);
    soft.strength = 4;
    EXPECT_GT(alphaOf(draw(soft)->getPixel32(66, 66)), edge);
    // Numbers from outside data that no shadow can have are bounded: the shape still draws.
    rt::DropShadowFilter wild;
    wild.distance = std::nan("");
    wild.blurX = 1e12;
    wild.blurY = -5;
    wild.strength = std::numeric_limits<double>::infinity();
    wild.quality = 1000000;
    // Only the shape itself is checked; what such a shadow looks like is left open.
    EXPECT_TRUE(near(0xFFFF0000, draw(wild)->getPixel32(50, 50)));
}

TEST_F(Render, GlowsAndShadowsTogetherKeepTheirOrderAndTheGlowList) {
    auto s = square(40, 40, 20, 0xFF0000);
    rt::GlowFilter glow;
    glow.color = 0x00FF00;
    glow.blurX = glow.blurY = 4;
    rt::DropShadowFilter shadow;
    shadow.distance = 10;
    shadow.blurX = shadow.blurY = 0;
    s->setFilterList({glow, shadow});
    // filters() gives the glows alone, while filterList() holds both kinds.
    ASSERT_EQ(1u, s->filters().size());  // the glows among them
    EXPECT_EQ(0x00FF00u, s->filters()[0].color);
    auto root = std::make_shared<rt::Sprite>();
    root->addChild(s);
    rt::BitmapData bd(100, 100, true, 0);
    bd.draw(*root);
    EXPECT_TRUE(near(0xFFFF0000, bd.getPixel32(50, 50)));
    // Two pixels above the square, where the shadow, which falls down and right, does not reach.
    EXPECT_EQ(0x00FF00u, bd.getPixel(50, 38));        // the glow above the shape
    EXPECT_TRUE(near(0xFF000000, bd.getPixel32(66, 66)));  // the shadow below and right (drawn over the glow)
    // Setting glows replaces every filter.
    s->setFilters({});
    EXPECT_TRUE(s->filterList().empty());
}

TEST_F(Render, BitmapsAndPixelBuffers) {
    auto data = std::make_shared<rt::BitmapData>(4, 4, true, 0);
    data->fillRect({0, 0, 2, 4}, 0xFF00FF00);
    data->setPixel32(3, 3, 0x800000FF);
    EXPECT_EQ(0xFF00FF00u, data->getPixel32(1, 2));
    // The buffer may keep its pixels multiplied by alpha, so a half-transparent colour can come
    // back off by one; opaque ones are compared exactly.
    EXPECT_TRUE(near(0x800000FF, data->getPixel32(3, 3), 1));
    EXPECT_EQ(0u, data->getPixel32(2, 0));
    auto copy = data->clone();
    // Clearing the source after the clone shows that the copy has pixels of its own.
    data->fillRect(data->rect(), 0);
    EXPECT_EQ(0xFF00FF00u, copy->getPixel32(0, 0));
    // A Bitmap draws its pixels at its place, scaled without smoothing when asked.
    auto bmp = std::make_shared<rt::Bitmap>(copy, false);
    bmp->setPosition(10, 10);
    bmp->setScale(2);
    auto root = std::make_shared<rt::Sprite>();
    root->addChild(bmp);
    rt::BitmapData out(20, 20, true, 0);
    out.draw(*root);
    EXPECT_TRUE(near(0xFF00FF00, out.getPixel32(11, 11)));
    EXPECT_EQ(0u, out.getPixel32(15, 11));
    EXPECT_NEAR(8, bmp->width(), 1e-9);
    // An opaque buffer has no alpha.
    rt::BitmapData opaque(2, 2, false, 0x00123456);
    EXPECT_EQ(0xFF123456u, opaque.getPixel32(0, 0));
    EXPECT_THROW(rt::BitmapData(0, 5), std::invalid_argument);
    EXPECT_THROW(rt::BitmapData(10, -1), std::invalid_argument);
    // Pixels go through images and back.
    rt::Image img = copy->toImage();
    auto back = rt::BitmapData::fromImage(img);
    EXPECT_EQ(copy->getPixel32(0, 0), back->getPixel32(0, 0));
    EXPECT_TRUE(near(copy->getPixel32(3, 3), back->getPixel32(3, 3), 1));
}

TEST_F(Render, TheStageIsScaledByExactFitToTheScreen) {
    // The stage is designed for 1280 x 768. This screen halves the width and doubles the height,
    // so x is scaled by 0.5 and y by 2, each on its own, and the square of 100 to 200 lands on 50
    // to 100 across and 200 to 400 down.
    rt::Runtime::get().reset(640, 768 * 2);
    auto& st = rt::stage();
    st.addChild(square(100, 100, 100, 0x0000FF));
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 1536);
    cairo_t* cr = cairo_create(surf);
    st.renderTo(cr);
    cairo_destroy(cr);
    // The pixels are read straight from memory below, so pending drawing has to be finished first.
    cairo_surface_flush(surf);
    auto px = [&](int x, int y) {
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surf) + y * cairo_image_surface_get_stride(surf));
        return row[x];
    };
    EXPECT_EQ(0xFF0000FFu, px(75, 300));   // design (150, 150)
    EXPECT_EQ(0xFFFFFFFFu, px(120, 300));  // design (240, 150): past the square
    EXPECT_EQ(0xFFFFFFFFu, px(75, 150));   // design (150, 75): above it
    cairo_surface_destroy(surf);
}

// The viewBox starts at -50, which puts the flower's centre at the object's own origin. The leaf
// covers 30 to 45 on both axes, and the probes of the SVG tests follow from these numbers.
const char* kFlowerSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-50 -50 100 100" width="100" height="100">
  <defs>
    <radialGradient id="petal" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#FFEB3B"/>
      <stop offset="1" stop-color="#FF4081"/>
    </radialGradient>
  </defs>
  <g id="flower"><circle cx="0" cy="0" r="40" fill="url(#petal)"/></g>
  <g id="leaf"><rect x="30" y="30" width="15" height="15" fill="#4CAF50"/></g>
</svg>)svg";

TEST_F(Render, SvgArtRendersAndIsHitOnlyOnItsPaint) {
    auto doc = rt::SvgDocument::fromData(kFlowerSvg, "test:flower");
    EXPECT_TRUE(doc->hasElement("leaf"));
    EXPECT_FALSE(doc->hasElement("stem"));
    rt::Rect vb = doc->viewBox();
    EXPECT_EQ(-50, vb.x);
    EXPECT_EQ(100, vb.width);
    rt::Rect flowerBounds = doc->bounds("flower");
    // The circle of radius 40 around 0 spans -40 to 40. The tolerance leaves room for bounds that
    // are measured and not exact.
    EXPECT_NEAR(-40, flowerBounds.x, 0.5);
    EXPECT_NEAR(80, flowerBounds.width, 0.5);

    auto holder = std::make_shared<rt::Sprite>();
    holder->name = "holder";
    auto flower = std::make_shared<rt::SvgArt>(doc);  // the whole document
    holder->addChild(flower);
    // Moves the document's centre to (100, 100), so its box covers 50 to 150 of the stage.
    holder->setPosition(100, 100);
    rt::stage().addChild(holder);

    rt::BitmapData bd(200, 200, true, 0);
    bd.draw(rt::stage());
    unsigned centre = bd.getPixel32(100, 100);
    EXPECT_TRUE(near(0xFFFFEB3B, centre, 12));                // the gradient's inner colour
    // 36 of the 40 units from the centre, where the gradient is close to its outer stop and red
    // outweighs green.
    EXPECT_GT(redOf(bd.getPixel32(136, 100)), greenOf(bd.getPixel32(136, 100)));  // towards pink outside
    EXPECT_EQ(0u, bd.getPixel32(60, 60));                      // the document's corner is empty
    EXPECT_TRUE(near(0xFF4CAF50, bd.getPixel32(140, 140), 4));  // the leaf

    // Hit tests: the box is the document's, the shape test only its paint.
    EXPECT_TRUE(flower->hitTestPoint(100, 100, true));
    // This is (-45, -45) in the document: inside the viewBox but about 64 from the centre, beyond
    // the circle. Only the box test may hit it.
    EXPECT_TRUE(flower->hitTestPoint(55, 55, false));
    EXPECT_FALSE(flower->hitTestPoint(55, 55, true));
    EXPECT_TRUE(flower->hitTestPoint(140, 140, true));
    // Pointer events go to the sprite that holds the art, not to the art itself; where the art has
    // no paint they fall through to the stage.
    EXPECT_EQ(holder.get(), rt::stage().pointerTargetAt(100, 100));
    EXPECT_EQ(&rt::stage(), rt::stage().pointerTargetAt(55, 55));

    // One element alone.
    auto leaf = std::make_shared<rt::SvgArt>(doc, "leaf");
    rt::BitmapData only(100, 100, true, 0);
    only.draw(*leaf, rt::Matrix::translation(50, 50));
    EXPECT_EQ(0u, only.getPixel32(50, 50));
    EXPECT_TRUE(near(0xFF4CAF50, only.getPixel32(85, 85), 4));
    EXPECT_NEAR(15, leaf->width(), 0.5);
}

TEST_F(Render, SvgArtDrawnScaledAndRotatedStaysInPlace) {
    auto doc = rt::SvgDocument::fromData(kFlowerSvg, "test:flower2");
    auto root = std::make_shared<rt::Sprite>();
    auto art = std::make_shared<rt::SvgArt>(doc, "leaf");
    art->setPosition(100, 100);
    art->setScale(3);  // the leaf covers (190..235) on both axes
    root->addChild(art);
    rt::BitmapData bd(300, 300, true, 0);
    bd.draw(*root);
    EXPECT_TRUE(near(0xFF4CAF50, bd.getPixel32(212, 212), 4));
    EXPECT_EQ(0u, bd.getPixel32(180, 212));
    EXPECT_EQ(0u, bd.getPixel32(240, 212));
    art->setScale(1);
    art->setRotation(180);  // the leaf now covers (55..70)
    rt::BitmapData turned(300, 300, true, 0);
    turned.draw(*root);
    EXPECT_TRUE(near(0xFF4CAF50, turned.getPixel32(62, 62), 4));
    // The place the leaf covered at 130 to 145 before it was turned.
    EXPECT_EQ(0u, turned.getPixel32(137, 137));
}

TEST_F(Render, ArtAndTextStayInPlaceWhileTheirScaleChangesFromFrameToFrame) {
    // Drawn again and again at a changing scale (a tween), then at a steady one.
    auto doc = rt::SvgDocument::fromData(kFlowerSvg, "test:flower3");
    auto root = std::make_shared<rt::Sprite>();
    auto art = std::make_shared<rt::SvgArt>(doc, "leaf");
    auto label = std::make_shared<rt::TextField>();
    // The background makes the field a solid block, so its edges can be probed without knowing how
    // the font draws.
    label->background = true;
    label->backgroundColor = 0x0000FF;
    label->setBoxSize(10, 10);
    label->setY(150);
    root->addChild(art);
    root->addChild(label);
    // The scale changes, holds for three draws and changes again, so both kinds of drawing and the
    // switch between them are covered. The same objects are kept, as anything they remember from
    // one draw to the next is what could put them out of place.
    for (double s : {1.0, 1.3, 1.7, 2.0, 2.0, 2.0, 1.1}) {
        art->setScale(s);
        label->setScale(s);
        rt::BitmapData bd(200, 200, true, 0);
        bd.draw(*root);
        // The leaf covers 30s..45s on both axes, the label's box 0..10s across from 150 down.
        double mid = 37.5 * s;
        EXPECT_TRUE(near(0xFF4CAF50, bd.getPixel32(int(mid), int(mid)), 4)) << s;
        // At 1.3 the leaf covers 39 to 58.5: x 36 lies just before it and x 62 just after it.
        EXPECT_EQ(0u, bd.getPixel32(int(28 * s), int(mid))) << s;
        EXPECT_EQ(0u, bd.getPixel32(int(47 * s) + 1, int(mid))) << s;
        EXPECT_EQ(0xFF0000FFu, bd.getPixel32(int(5 * s), 150 + int(5 * s))) << s;
        EXPECT_EQ(0u, bd.getPixel32(int(12 * s) + 1, 150 + int(5 * s))) << s;
    }
}

TEST_F(Render, ChangedTextAndLookAreDrawnAnew) {
    auto tf = std::make_shared<rt::TextField>();
    tf->setBoxSize(40, 20);
    tf->background = true;
    tf->backgroundColor = 0xFF0000;
    auto root = std::make_shared<rt::Sprite>();
    root->addChild(tf);
    // Draws the same field into a new buffer each time, so an old colour can come only from
    // something the field kept.
    auto colourAt = [&](int x, int y) {
        rt::BitmapData bd(60, 30, true, 0);
        bd.draw(*root);
        return bd.getPixel32(x, y);
    };
    EXPECT_EQ(0xFFFF0000u, colourAt(20, 10));
    tf->backgroundColor = 0x00FF00;
    EXPECT_EQ(0xFF00FF00u, colourAt(20, 10));
    // x 45 lies outside the old width of 40 and inside the new one of 50, so it has colour only if
    // the new size is used.
    tf->setBoxSize(50, 20);
    EXPECT_EQ(0xFF00FF00u, colourAt(45, 10));
    tf->background = false;
    EXPECT_EQ(0u, colourAt(45, 10));
    tf->setText("MMMMMMMM");
    rt::TextFormat f;
    f.size = 30;
    f.color = 0x0000FF;
    tf->setTextFormat(f);
    // Where a glyph puts its strokes depends on the font, so the test searches the box for one
    // strongly blue pixel. The alpha above 200 passes over the faint edges of the letters.
    bool blue = false;
    rt::BitmapData bd(60, 30, true, 0);
    bd.draw(*root);
    for (int y = 0; y < 20 && !blue; ++y)
        for (int x = 0; x < 50 && !blue; ++x) blue = (bd.getPixel32(x, y) & 0xFFFFFF) == 0x0000FF && alphaOf(bd.getPixel32(x, y)) > 200;
    EXPECT_TRUE(blue);
}

TEST_F(Render, BrokenSvgThrowsACatchableError) {
    // Empty text, a tag cut short, text that is no markup, and a closing tag that does not match
    // the open group. A file that cannot be opened must give the same type of exception, so
    // callers need only one handler.
    const std::vector<std::string> broken = {"", "<svg", "not svg at all", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>"};
    for (const auto& text : broken) EXPECT_THROW(rt::SvgDocument::fromData(text, "test:broken"), std::runtime_error) << text;
    EXPECT_THROW(rt::SvgDocument::load("/nonexistent/art.svg"), std::runtime_error);
}

}  // namespace
