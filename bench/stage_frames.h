#pragma once
// Times whole-stage frames at screen size: the first frame (which rasterises and caches the
// art) is not counted. TARDIMO_BENCH_PNG names a file for the last frame, to look at.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>

#include "runtime/Stage.h"

inline void timeStageFrames(benchmark::State& state, const rt::Stage& st) {
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, st.fullScreenWidth(), st.fullScreenHeight());
    auto frame = [&] {
        cairo_t* cr = cairo_create(surf);
        st.renderTo(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surf);
    };
    frame();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    if (const char* out = std::getenv("TARDIMO_BENCH_PNG")) cairo_surface_write_to_png(surf, out);
    cairo_surface_destroy(surf);
}
