#pragma once
// Owners of Cairo handles, and the checks every renderer makes on what it creates: a surface
// or context in an error state is never drawn into, drawn from or kept, and each kind of
// fault is logged once.
#include <cairo.h>

#include <memory>
#include <string_view>

namespace rt {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct CairoPatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct CairoFontOptionsDeleter {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};
// Each owns one reference (a null pointer owns nothing).
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, CairoContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoPatternDeleter>;
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, CairoFontOptionsDeleter>;

// The largest width or height of an image surface Cairo makes.
inline constexpr int kMaxSurfaceSide = 32767;

// A new image surface, or none (with the fault logged once under `where`) when Cairo cannot
// make it: a side of 0 or above kMaxSurfaceSide, or no memory.
SurfacePtr makeImageSurface(cairo_format_t format, int width, int height, std::string_view where);
// A context on the surface, or none when it could not be made.
ContextPtr makeContext(cairo_surface_t* surface, std::string_view where);

// True (logging once per place and status) when the context or surface is in an error state.
bool cairoFailed(cairo_t* cr, std::string_view where);
bool cairoFailed(cairo_surface_t* s, std::string_view where);
// Logs a fault once per place and status: "[Render] <where>: <Cairo's message>".
void reportCairoFault(std::string_view where, cairo_status_t status);
// Forgets which faults were logged (tests).
void resetCairoFaultLog();

// Gives every large pixel buffer (256 KiB and more) its own mapping, returned to the system
// when its surface goes. Without it the C library's heap keeps what surfaces of changing sizes
// free (its threshold for such mappings grows with every one freed), and the memory of a
// program that draws frames for long only grows. For the window and what measures it.
void mapLargePixelBuffers();

}  // namespace rt
