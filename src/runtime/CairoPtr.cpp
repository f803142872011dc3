/*
 * Creates Cairo surfaces and contexts and turns their error states into null pointers plus a log
 * line. The two make functions pass each new handle through cairoFailed, which reports through
 * reportCairoFault. That one keeps a process-wide set of place and status pairs, without a lock,
 * to log each pair once.
 */
#include "runtime/CairoPtr.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <set>
#include <string>
#include <utility>

#include "runtime/Log.h"

namespace rt {

namespace {
std::set<std::pair<std::string, int>>& loggedFaults() {
    // Never deleted, so faults can still be reported while other statics are destroyed at exit.
    static auto* s = new std::set<std::pair<std::string, int>>();
    return *s;
}
}  // namespace

void reportCairoFault(std::string_view where, cairo_status_t status) {
    if (!loggedFaults().emplace(std::string(where), int(status)).second) return;
    rt::log("[Render] " + std::string(where) + ": " + cairo_status_to_string(status));
}

void resetCairoFaultLog() { loggedFaults().clear(); }

void mapLargePixelBuffers() {
#if defined(__GLIBC__)
    // Setting the threshold by hand also stops glibc from raising it. A 256 x 256 surface at 4
    // bytes a pixel just reaches it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

bool cairoFailed(cairo_t* cr, std::string_view where) {
    cairo_status_t st = cr ? cairo_status(cr) : CAIRO_STATUS_NULL_POINTER;
    if (st == CAIRO_STATUS_SUCCESS) return false;
    reportCairoFault(where, st);
    return true;
}

bool cairoFailed(cairo_surface_t* s, std::string_view where) {
    cairo_status_t st = s ? cairo_surface_status(s) : CAIRO_STATUS_NULL_POINTER;
    if (st == CAIRO_STATUS_SUCCESS) return false;
    reportCairoFault(where, st);
    return true;
}

SurfacePtr makeImageSurface(cairo_format_t format, int width, int height, std::string_view where) {
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        reportCairoFault(where, CAIRO_STATUS_INVALID_SIZE);
        return nullptr;
    }
    SurfacePtr s(cairo_image_surface_create(format, width, height));
    // Cairo hands back an error surface rather than null; the owner releases it here.
    if (cairoFailed(s.get(), where)) return nullptr;
    return s;
}

ContextPtr makeContext(cairo_surface_t* surface, std::string_view where) {
    if (!surface || cairoFailed(surface, where)) return nullptr;
    ContextPtr cr(cairo_create(surface));
    if (cairoFailed(cr.get(), where)) return nullptr;
    return cr;
}

}  // namespace rt
