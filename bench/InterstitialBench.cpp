// The house interstitial's arrival: one frame of its animation (the background fading in,
// the advert sliding up over the screenshot of the game) with the whole stage rendered at
// 1920 x 1080 (goal: under 4 ms a frame).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "runtime/ImageCodec.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/TestTransport.h"
#include "talvorn/construct/InterstitialAds.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> picture(int w, int h, bool alpha) {
    rt::Image img;
    img.width = w;
    img.height = h;
    img.argb.resize(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned a = alpha ? ((x < 24 || y < 24 || x >= w - 24 || y >= h - 24) ? 0xFF : 0x00) : 0xFF;
            img.argb[std::size_t(y) * w + x] = (a << 24) | (unsigned(x * 255 / w) << 16) | (unsigned(y * 255 / h) << 8) | 0x80;
        }
    return rt::encodePng(img);
}

void BM_InterstitialArrivalFrame(benchmark::State& state) {
    fs::path root = fs::temp_directory_path() / ("interstitial_bench_" + std::to_string(::getpid()));
    rt::setDataRoot(root);
    rt::Runtime::get().reset(1920, 1080);
    auto previous = rt::setLogSink([](std::string_view) {});
    auto transport = std::make_shared<rt::TestTransport>();
    rt::HttpClient::get().setTransport(transport);
    const std::string base = "https://tv.test/images/uploads/";
    transport->route("GET", base + "creative_177.png", rt::TestTransport::Reply::bytes(picture(1020, 432, false)));

    // A game screen under it: a few hundred shapes.
    auto game = std::make_shared<rt::Sprite>();
    for (int i = 0; i < 300; ++i) {
        auto s = std::make_shared<rt::Shape>();
        s->graphics().beginFill(0x3366CC + i * 97, 1);
        s->graphics().drawCircle((i * 53) % 1280, (i * 29) % 768, 30);
        game->addChild(s);
    }
    rt::stage().addChild(game);
    {
        talvorn::InterstitialAds ads("key", {});
        nlohmann::json data = {
            {"games", {{{"campaign_id", 1}, {"game_id", 2}, {"interstitial_creative_id", 3},
                        {"creative_set", {{{"ratio", 177}, {"creative_url", base + "creative_177.png"}}}}}}},
            {"frame_template",
             {{"fill_width", 90}, {"fill_height", 90}, {"x_align", "center"}, {"y_align", "center"},
              {"btn_close_x", 97}, {"btn_close_y", 5}, {"bg_color", 0x3B1F5C}, {"bg_alpha", 80},
              {"pic_frame", "default"}, {"pic_btn_close", "default"},
              {"additional_elements", {{{"type", "bmp"}, {"bmd", "ads_default"}, {"xi", 4}, {"yi", 6}, {"width", 128}, {"height", 64}}}}}}};
        ads.newGamesListFromServer(&data);
        rt::Runtime::get().stepFrames(3);

        cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
        auto render = [&] {
            cairo_t* cr = cairo_create(surf);
            rt::stage().renderTo(cr);
            cairo_destroy(cr);
        };
        auto& view = ads.view();
        auto bringUp = [&] {
            view.setVisible(false);
            ads.show(rt::stage().getChildAt(0), 1);
            while (!view.visible()) rt::Runtime::get().stepFrame();
            render();  // the first frame rasterises the art; not counted
        };
        bringUp();
        for (auto _ : state) {
            bool arrived = view.bgAlphaNeed() - view.bgAlpha() <= 0.1 && std::abs(view.mc()->y()) < 3;
            if (arrived) {
                state.PauseTiming();
                bringUp();
                state.ResumeTiming();
            }
            view.onFrame();
            render();
            cairo_surface_flush(surf);
            benchmark::ClobberMemory();
        }
        if (const char* out = std::getenv("TARDIMO_BENCH_PNG")) {
            // The advert as it stands once arrived.
            for (int i = 0; i < 100; ++i) {
                view.onFrame();
                render();
            }
            cairo_surface_write_to_png(surf, out);
        }
        cairo_surface_destroy(surf);
    }
    rt::HttpClient::get().setTransport(nullptr);
    rt::Runtime::get().reset();
    rt::setLogSink(previous);
    rt::setDataRoot({});
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_InterstitialArrivalFrame)->Unit(benchmark::kMillisecond);

}  // namespace
