// Rasters of SVG art: any size the art claims is drawn without spoiling the frame, and the
// cache keeps what the frames draw within its budget, the least recently drawn going first.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/CairoPtr.h"
#include "runtime/Display.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/SvgArt.h"
#include "temp_dir.h"

namespace {

class ArtRaster : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Runtime::get().reset();
        rt::SvgDocument::clearCache();
    }
    void TearDown() override {
        rt::SvgDocument::setCacheBudget(rt::SvgDocument::kCacheBudget);
        rt::SvgDocument::clearCache();
        rt::Runtime::get().reset();
    }
};

std::shared_ptr<rt::Shape> square(double x, double y, double size, unsigned rgb) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics().beginFill(rgb);
    s->graphics().drawRect(x, y, size, size);
    s->graphics().endFill();
    return s;
}

unsigned rgbAt(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + std::ptrdiff_t(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

TEST_F(ArtRaster, ArtOfAnySizeIsDrawnWithoutSpoilingTheFrame) {
    struct Case {
        const char* what;
        const char* svg;
    };
    const std::vector<Case> cases = {
        {"a huge height", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="1e35"><rect width="40" height="40" fill="#00f"/></svg>)"},
        {"a huge size", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1e35" height="1e35"><rect width="40" height="40" fill="#00f"/></svg>)"},
        {"a huge view box", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1e300 1e300"><rect width="40" height="40" fill="#00f"/></svg>)"},
        {"wider than a surface can be", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40000 10"><rect width="40000" height="10" fill="#00f"/></svg>)"},
        {"higher than a surface can be", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 40000"><rect width="10" height="40000" fill="#00f"/></svg>)"},
        {"an element far away", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40"><rect id="e" x="-1e30" width="2e30" height="10" fill="#00f"/></svg>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt::Runtime::get().reset();
        auto doc = rt::SvgDocument::fromData(c.svg, std::string("huge:") + c.what);
        auto art = std::make_shared<rt::SvgArt>(doc, doc->hasElement("e") ? "e" : "");
        rt::stage().addChild(art);
        rt::stage().addChild(square(150, 150, 20, 0xFF0000));
        rt::SurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 768));
        // First at rest (an exact raster), then while its scale changes (a scale step).
        for (double scale : {1.0, 0.7, 2.0}) {
            art->setScale(scale);
            rt::ContextPtr cr(cairo_create(target.get()));
            rt::stage().renderTo(cr.get());
            EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(cr.get())) << "scale " << scale;
        }
        EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(target.get()));
        EXPECT_EQ(0xFF0000u, rgbAt(target.get(), 155, 155)) << "what is drawn after the art is missing";
        EXPECT_LE(rt::SvgDocument::cacheBytes(), rt::SvgDocument::kCacheCeiling);
        (void)art->hitTestPoint(5, 5, true);
        (void)art->hitTestPoint(150, 5, true);
    }
}

// Art 200 x 200 at scale 1: one raster of some 160 kB.
std::shared_ptr<rt::SvgArt> artNamed(const std::string& key) {
    const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200"><circle cx="100" cy="100" r="99" fill="#f0a"/></svg>)";
    return std::make_shared<rt::SvgArt>(rt::SvgDocument::fromData(svg, key));
}

class Frames {
public:
    Frames() {
        for (const char* k : {"A", "B", "C", "D"}) {
            art.push_back(artNamed(std::string("cache:") + k));
            rt::stage().addChild(art.back());
        }
    }
    // Draws a frame showing only the art listed (0 = A ...); answers the rasters it made.
    size_t frame(std::vector<int> shown) {
        for (size_t i = 0; i < art.size(); ++i) art[i]->setVisible(std::find(shown.begin(), shown.end(), int(i)) != shown.end());
        size_t before = rt::SvgDocument::rastersMade();
        rt::ContextPtr cr(cairo_create(target.get()));
        rt::stage().renderTo(cr.get());
        return rt::SvgDocument::rastersMade() - before;
    }
    std::vector<std::shared_ptr<rt::SvgArt>> art;
    rt::SurfacePtr target{cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 768)};
};

TEST_F(ArtRaster, TheCacheForgetsTheLeastRecentlyDrawnFirst) {
    Frames f;
    ASSERT_EQ(1u, f.frame({0}));
    const size_t one = rt::SvgDocument::cacheBytes();
    ASSERT_GT(one, 100000u);
    rt::SvgDocument::setCacheBudget(3 * one);
    EXPECT_EQ(1u, f.frame({1}));
    EXPECT_EQ(0u, f.frame({0}));  // A drawn again: now B is the least recent
    EXPECT_EQ(1u, f.frame({2}));
    EXPECT_EQ(1u, f.frame({3}));  // four rasters do not fit: B goes
    EXPECT_EQ(3 * one, rt::SvgDocument::cacheBytes());
    EXPECT_EQ(0u, f.frame({0}));
    EXPECT_EQ(1u, f.frame({1})) << "B was kept, A forgotten";
}

TEST_F(ArtRaster, WhatAFrameDrawsStaysEvenAboveTheBudget) {
    Frames f;
    ASSERT_EQ(1u, f.frame({0}));
    const size_t one = rt::SvgDocument::cacheBytes();
    rt::SvgDocument::setCacheBudget(one);
    EXPECT_EQ(1u, f.frame({0, 1}));
    // Every frame needs two rasters: they are not made again frame after frame.
    EXPECT_EQ(0u, f.frame({0, 1}));
    EXPECT_EQ(0u, f.frame({0, 1}));
    EXPECT_EQ(2 * one, rt::SvgDocument::cacheBytes());
    // New screens: what the frames before them drew goes as new art is made.
    EXPECT_EQ(1u, f.frame({2}));
    EXPECT_EQ(1u, f.frame({3}));
    EXPECT_EQ(2 * one, rt::SvgDocument::cacheBytes()) << "only the last two frames' art is kept";
    EXPECT_EQ(1u, f.frame({0}));
}

}  // namespace

// A screen's backdrop is rasterised on a worker as soon as it is made; the frame that draws it
// shows exactly what drawing it there and then would show, and a backdrop drawn otherwise than
// foreseen is drawn as usual.
TEST_F(ArtRaster, ABackdropMadeAheadLooksAsOneMadeWhenDrawn) {
    const std::string svg =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="768" viewBox="0 0 1280 768">)svg"
        R"svg(<defs><radialGradient id="g"><stop offset="0" stop-color="#FFF4FA"/><stop offset="1" stop-color="#F7A8D0"/></radialGradient></defs>)svg"
        R"svg(<rect width="1280" height="768" fill="url(#g)"/><circle cx="300.3" cy="200.7" r="90.5" fill="#FFF" opacity="0.6"/>)svg"
        R"svg(<path d="M 640 384 L 2040 384 L 2009 675 Z" fill="#7DF0CF" opacity="0.3"/></svg>)svg";
    const auto dir = makeTempDir("tardimo-backdrop-");
    const std::string file = (dir / "backdrop.svg").string();
    { std::ofstream(file, std::ios::binary) << svg; }
    auto picture = [](const std::shared_ptr<rt::SvgDocument>& doc, double scale) {
        rt::Runtime::get().reset();
        auto art = std::make_shared<rt::SvgArt>(doc);
        art->setScaleX(scale);
        art->setScaleY(scale);
        rt::stage().addChild(art);
        rt::SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 768));
        rt::stage().renderTo(rt::ContextPtr(cairo_create(s.get())).get());
        cairo_surface_flush(s.get());
        const unsigned char* d = cairo_image_surface_get_data(s.get());
        return std::vector<unsigned char>(d, d + size_t(cairo_image_surface_get_stride(s.get())) * 768);
    };
    for (double scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale);
        rt::SvgDocument::clearCache();
        const size_t before = rt::SvgDocument::rastersMade();
        auto ahead = picture(rt::SvgDocument::load(file), scale);  // from a file: made ahead
        EXPECT_EQ(before + 1, rt::SvgDocument::rastersMade());
        rt::SvgDocument::clearCache();
        auto now = picture(rt::SvgDocument::fromData(svg, "backdrop"), scale);  // made when drawn
        EXPECT_TRUE(ahead == now);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Art drawn through a group opacity (a translucent group, or a shape with both fill and
// stroke) measures what it paints, not the whole picture, so it takes taps only there.
TEST_F(ArtRaster, TranslucentArtMeasuresWhatItPaints) {
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='1280' height='768' viewBox='0 0 1280 768'>"
        "<circle id='both' cx='100' cy='200' r='40' fill='#f0f' stroke='#00f' stroke-width='10' opacity='0.5'/>"
        "<g id='group' opacity='0.4'><rect x='600' y='300' width='50' height='20' fill='#0f0'/></g>"
        "<rect id='plain' x='900' y='500' width='30' height='30' fill='#f00'/></svg>";
    auto doc = rt::SvgDocument::fromData(svg, "translucent");
    struct Case {
        const char* id;
        rt::Rect want;
    } cases[] = {{"both", {55, 155, 90, 90}}, {"group", {600, 300, 50, 20}}, {"plain", {900, 500, 30, 30}}};
    for (const auto& c : cases) {
        rt::Rect b = doc->bounds(c.id);
        EXPECT_NEAR(c.want.x, b.x, 2.5) << c.id;
        EXPECT_NEAR(c.want.y, b.y, 2.5) << c.id;
        EXPECT_NEAR(c.want.width, b.width, 5) << c.id;
        EXPECT_NEAR(c.want.height, b.height, 5) << c.id;
    }
}
