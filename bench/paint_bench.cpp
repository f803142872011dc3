// Painted makeup on the face-care screen at the close-up framing (doll scale 6.66): a rendered
// 1280 x 768 frame and a coverage check after a number of paint strokes. The eyeshadow, the
// blush and the lipstick are each half painted, so all six areas are masked and unfinished.
// Aim: a frame under 8 ms and a check under 2 ms after 2,000 strokes, and neither growing
// with the number of strokes.
//
// TARDIMO_BENCH_PNG=/tmp/paint.png writes the last frame rendered.
#include <benchmark/benchmark.h>

#include "stage_frames.h"
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/FacePaint.h"
#include "game/Outfit.h"
#include "game/RootScene.h"
#include "game/Install.h"
#include "library/DollSymbols.h"
#include "library/ScreenSymbols.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"

namespace {

constexpr int kPainted[] = {11, 13, 15};

struct FaceCareScreen {
    std::shared_ptr<game::RootScene> root;
    std::shared_ptr<game::FacePaint> paint;

    explicit FaceCareScreen(int strokes) {
        static const auto data = std::filesystem::temp_directory_path() / "tardimo_paint_bench";
        std::filesystem::create_directories(data);
        rt::setDataRoot(data);
        rt::Runtime::get().reset();
        game::install();
        library::registerDollSymbols();
        game::registerPaintSymbols();
        root = rt::create<game::RootScene>(library::rootTimeline());
        root->gotoAndStop(game::RootScene::FRAME_FACE_CARE);
        rt::stage().addChild(root);
        rt::Runtime::get().stepFrames(45);  // the set-up and the 1-second framing tween
        auto* doll = root->personMc();
        if (!doll) throw std::runtime_error("no doll on the face-care screen");
        doll->setPosition(game::kFaceCareFraming.x, game::kFaceCareFraming.y);
        doll->setScale(game::kFaceCareFraming.scale);
        paint = root->paint;

        // Strokes spread evenly over the three categories, each over the left part of its
        // areas so that none is finished; checks run as the clock goes on.
        std::mt19937 gen(7);
        for (int i = 0, c = 0; c < 3; ++c) {
            press(kPainted[c], 3 + 5 * c);
            int share = strokes / 3 + (c < strokes % 3 ? 1 : 0);
            for (int s = 0; s < share; ++s, ++i) {
                const auto& rec = paint->arrMask[std::size_t(s % 2)];
                rt::Rect b = rec.mc.lock()->globalMatrix().apply(rec.r);
                std::uniform_real_distribution<double> ux(b.x - 30, b.x + b.width * 0.2), uy(b.y - 20, b.bottom() + 20);
                rt::stage().pointerMove(ux(gen), uy(gen));
                if (s % 4 == 0) rt::Runtime::get().advanceMs(34);
            }
        }
    }

    // What the item panel does on a press of a painted item, then the set-up.
    void press(int m, int n) {
        auto* doll = root->personMc();
        root->personArray[std::size_t(m)] = n;
        game::displayPerson(root->personArray, doll);
        auto* sb = root->clip("sb_mc");
        sb->gotoAndStop(game::FacePaint::CURSOR_RESTS);
        root->sbFlag = game::FacePaint::toolLook(m);
        sb->gotoAndStop(game::FacePaint::CURSOR_FOLLOWS);
        doll->child<rt::MovieClip>("xx_mc")->gotoAndStop(game::FacePaint::toolLook(m));
        paint->maskFun(m);
    }

    // Areas of the three painted looks that still hide behind their paint.
    double maskedAreas() const {
        double n = 0;
        auto* doll = root->personMc();
        for (int m : kPainted)
            for (const char* area : {"p1", "p2"})
                if (auto* mc = doll->child<rt::MovieClip>("p" + std::to_string(m))->child<rt::MovieClip>(area))
                    n += mc->numChildren() > 0 && mc->getChildAt(0)->mask() ? 1 : 0;
        return n;
    }

    ~FaceCareScreen() { rt::Runtime::get().reset(); }
};

void BM_FaceCareFrame(benchmark::State& state) {
    FaceCareScreen screen(int(state.range(0)));
    auto& st = rt::stage();
    timeStageFrames(state, st);
    state.counters["masked_areas"] = screen.maskedAreas();
}
BENCHMARK(BM_FaceCareFrame)->Arg(0)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CoverageCheck(benchmark::State& state) {
    FaceCareScreen screen(int(state.range(0)));
    for (auto _ : state) {
        screen.paint->check_bmp();
        benchmark::ClobberMemory();
    }
    double open = 0;
    for (auto& rec : screen.paint->arrMask) open += rec.percent < 1 ? 1 : 0;
    state.counters["open_areas"] = open;
}
BENCHMARK(BM_CoverageCheck)->Arg(0)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// One pointer move over the face: the dots into both areas, without a check.
void BM_Stroke(benchmark::State& state) {
    FaceCareScreen screen(int(state.range(0)));
    const auto& rec = screen.paint->arrMask[0];
    rt::Rect b = rec.mc.lock()->globalMatrix().apply(rec.r);
    int i = 0;
    for (auto _ : state) {
        rt::stage().pointerMove(b.x + (i % 7) * 4, b.y + (i % 11) * 8);
        ++i;
    }
}
BENCHMARK(BM_Stroke)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
