// A frame of the open more-games panel with 30 games scrolling: the list moves 20 pixels a
// frame up and down between its limits (rows recycled on the way), the frame tick runs and
// the stage is rendered.
#include <benchmark/benchmark.h>

#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include <cairo.h>

#include <cstdlib>
#include "talvorn/construct/MoreGamesApp.h"
#include "talvorn/construct/MoreGamesAppView.h"
#include "talvorn/construct/MoreGamesInstall.h"

namespace {

using talvorn::construct::MoreGamesApp;
constexpr int BTN_STEP = 20;

void BM_MoreGamesPanelScrolling(benchmark::State& state) {
    rt::Runtime::get().reset();
    talvorn::construct::installPanelAndBanner();
    MoreGamesApp app("0123456789abcdef0123456789abcdef", {});
    nlohmann::json games = nlohmann::json::array();
    for (int i = 1; i <= 30; ++i)
        games.push_back({{"campaign_id", 41}, {"id_game", i}, {"title", "Game number " + std::to_string(i)},
                         {"icon_url", ""}, {"icon_last_update", "1"}, {"market_url", ""}, {"featured", i % 4 == 0}});
    app.newGamesListFromServer({{"total", 30}, {"games", games}});
    for (int i = 0; i < 30; ++i) {
        auto g = app.getGameInfo(i);
        auto bmp = std::make_shared<rt::BitmapData>(256, 256, true, 0xFF000000u | unsigned(0x101010 * (i % 15) + 0x406080));
        g->icon_bmp = bmp;
        g->icon_loaded = true;
    }
    auto& view = app.view();
    view.redraw(app.viewList());
    app.show(&rt::stage());
    auto& stage = rt::stage();
    int step = BTN_STEP;
    auto scrollFrame = [&] {
        double before = view.containerY();
        view.moveStep(step);
        if (view.containerY() == before) step = -step;
        rt::Runtime::get().stepFrame();
    };
    for (int i = 0; i < 10; ++i) scrollFrame();
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, stage.fullScreenWidth(), stage.fullScreenHeight());
    for (auto _ : state) {
        scrollFrame();
        cairo_t* cr = cairo_create(surf);
        stage.renderTo(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surf);
        benchmark::ClobberMemory();
    }
    if (const char* out = std::getenv("TARDIMO_BENCH_PNG")) {
        // A fixed place of the list, so that pictures of two builds can be compared.
        while (view.containerY() < talvorn::construct::MoreGamesApp::View::TOP_Y) view.moveStep(-BTN_STEP);
        for (int i = 0; i < 7; ++i) view.moveStep(BTN_STEP);
        rt::Runtime::get().stepFrame();
        cairo_t* cr = cairo_create(surf);
        stage.renderTo(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(surf, out);
    }
    cairo_surface_destroy(surf);
    app.hide();
}
BENCHMARK(BM_MoreGamesPanelScrolling)->Unit(benchmark::kMillisecond);

}  // namespace
