// Rendering one 1280 x 768 frame of a busy screen: 200 cached vector symbols (SVG art with
// gradients at varied places, scales and rotations), 30 text fields and a masked bitmap.
// The aim is under 4 ms a frame on one core, an eighth of the 30 fps frame time.
#include <benchmark/benchmark.h>

#include "stage_frames.h"
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/Display.h"
#include "runtime/Runtime.h"
#include "runtime/SvgArt.h"
#include "runtime/TextField.h"

namespace {

// Each entry is a document of its own, so all four can name their gradient "g" without clashing.
// Every viewBox is centred on the origin.
const char* kArt[] = {
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-40 -40 80 80">
      <defs><radialGradient id="g" cx="0.4" cy="0.35" r="0.7"><stop offset="0" stop-color="#FFF59D"/>
      <stop offset="1" stop-color="#F06292"/></radialGradient></defs>
      <path d="M0,-36 L10,-12 36,-10 16,7 22,34 0,19 -22,34 -16,7 -36,-10 -10,-12Z" fill="url(#g)" stroke="#AD1457" stroke-width="3"/>
    </svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-30 -30 60 60">
      <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#81D4FA"/>
      <stop offset="1" stop-color="#5C6BC0"/></linearGradient></defs>
      <circle r="26" fill="url(#g)" stroke="#fff" stroke-width="4"/><circle cx="-8" cy="-9" r="7" fill="#fff" opacity="0.6"/>
    </svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-50 -30 100 60">
      <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#CE93D8"/>
      <stop offset="1" stop-color="#7E57C2"/></linearGradient></defs>
      <rect x="-46" y="-26" width="92" height="52" rx="18" fill="url(#g)"/>
      <path d="M-30,0 Q0,-30 30,0 Q0,30 -30,0Z" fill="#FFECB3"/>
    </svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-32 -32 64 64">
      <defs><radialGradient id="g"><stop offset="0" stop-color="#FFCDD2"/><stop offset="1" stop-color="#E53935"/></radialGradient></defs>
      <path d="M0,28 C-40,0 -28,-30 0,-12 C28,-30 40,0 0,28Z" fill="url(#g)"/>
    </svg>)svg",
};

// Eleven strings for thirty fields: the index wraps, so field 11 shows "Play" again.
const char* kTexts[] = {"Play", "Spielen", "Jouer", "\xE9\x81\x8A\xE3\x81\xB6", "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA8",
                        "Next", "Weiter", "More games", "Reset", "Show", "\xE0\xB9\x80\xE0\xB8\xA5\xE0\xB9\x88\xE0\xB8\x99"};

// Builds the screen on the runtime's stage.
void buildScene() {
    auto& rtm = rt::Runtime::get();
    // Both benchmarks share the one runtime, so each build starts from a reset.
    rtm.reset();
    auto& st = rtm.stage();
    auto scene = std::make_shared<rt::Sprite>();
    scene->graphics().beginFill(0xFCE4EC);
    scene->graphics().drawRect(0, 0, 1280, 768);
    st.addChild(scene);

    std::vector<std::shared_ptr<rt::SvgDocument>> docs;
    // Four documents serve 200 symbols, 50 each, and every document gets its own name, "bench:0"
    // to "bench:3".
    for (size_t i = 0; i < std::size(kArt); ++i) docs.push_back(rt::SvgDocument::fromData(kArt[i], "bench:" + std::to_string(i)));

    // The fixed seed repeats the same scene on every run of a build, which keeps timings
    // comparable.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> ux(0, 1280), uy(0, 768), us(0.6, 1.8), ur(-30, 30);
    for (int i = 0; i < 200; ++i) {
        auto art = std::make_shared<rt::SvgArt>(docs[size_t(i) % docs.size()]);
        art->setPosition(ux(gen), uy(gen));
        // A few discrete scales, as placed art has; every fourth one is turned.
        double s = std::round(us(gen) * 4) / 4;
        // Rounding to quarters turns 0.6 to 1.8 into steps from 0.5 to 1.75: a draw of 1.3 gives
        // 5.2, then 5, then 1.25.
        art->setScale(s);
        // The angle is drawn only for turned symbols, so changing this condition shifts all later
        // random values. With four documents, the turned symbols all show the first one.
        if (i % 4 == 0) art->setRotation(ur(gen));
        if (i % 10 == 0) art->setAlpha(0.7);
        scene->addChild(art);
    }

    // Five columns 250 apart and six rows 120 apart: the last field, at 1040, 630, ends at 1280,
    // 680, still inside the frame. Sizes run 18, 24, 30, 36, and the even index makes 18 and 30
    // the bold ones.
    for (int i = 0; i < 30; ++i) {
        auto tf = std::make_shared<rt::TextField>();
        rt::TextFormat f;
        f.size = 18 + (i % 4) * 6;
        f.bold = i % 2 == 0;
        f.color = 0x880E4F;
        f.align = i % 3 == 0 ? "center" : "left";
        tf->setTextFormat(f);
        tf->setBoxSize(240, 50);
        tf->setText(kTexts[size_t(i) % std::size(kTexts)]);
        tf->setPosition(40 + (i % 5) * 250, 30 + (i / 5) * 120);
        scene->addChild(tf);
    }

    auto pixels = std::make_shared<rt::BitmapData>(400, 300, true, 0xFFFFFFFF);
    // The largest colour value, 380 * 600 + 280 * 3 = 228840, fits in 24 bits, so it never reaches
    // the alpha byte and every square stays opaque.
    for (int y = 0; y < 300; y += 20)
        for (int x = 0; x < 400; x += 20) pixels->fillRect({double(x), double(y), 10, 10}, 0xFF000000u | unsigned(x * 600 + y * 3));
    auto photo = std::make_shared<rt::Bitmap>(pixels);
    photo->setPosition(440, 230);
    auto mask = std::make_shared<rt::Shape>();
    mask->graphics().beginFill(0);
    // The bitmap spans 440 to 840 by 230 to 530, so this circle shares its centre and lies wholly
    // inside it.
    mask->graphics().drawCircle(640, 380, 140);
    scene->addChild(photo);
    // The mask sits beside the bitmap in the same parent, so both positions are in the scene's
    // coordinates.
    scene->addChild(mask);
    photo->setMask(mask);
}

// Building the scene and the final reset lie outside the timed loop, so neither counts towards the
// frame time.
void renderFrames(benchmark::State& state, int screenW, int screenH) {
    buildScene();
    auto& st = rt::Runtime::get().stage();
    st.setScreenSize(screenW, screenH);
    timeStageFrames(state, st);
    // A rate counter divides the frame count by the measured time: 4 ms a frame shows as 250.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    rt::Runtime::get().reset();
}

void BM_RenderBusyFrame(benchmark::State& state) { renderFrames(state, 1280, 768); }
BENCHMARK(BM_RenderBusyFrame)->Unit(benchmark::kMillisecond);

// The same screen on a larger display (exact fit to 1920 x 1080).
void BM_RenderBusyFrameFullHd(benchmark::State& state) { renderFrames(state, 1920, 1080); }
BENCHMARK(BM_RenderBusyFrameFullHd)->Unit(benchmark::kMillisecond);

}  // namespace
