// tardimo-svg-to-png: renders SVG files to PNG files of a given size with librsvg and Cairo.
//     tardimo-svg-to-png WIDTH HEIGHT IN.svg OUT.png [WIDTH HEIGHT IN.svg OUT.png ...]
// The document is fitted into WIDTH x HEIGHT pixels (its aspect kept, centred); the PNG keeps
// the alpha channel.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool render(int width, int height, const char* in, const char* out) {
    GError* err = nullptr;
    RsvgHandle* svg = rsvg_handle_new_from_file(in, &err);
    if (!svg) {
        std::fprintf(stderr, "tardimo-svg-to-png: %s: %s\n", in, err ? err->message : "cannot be read");
        if (err) g_error_free(err);
        return false;
    }
    rsvg_handle_set_dpi(svg, 72);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    bool ok = rsvg_handle_render_document(svg, cr, &viewport, &err);
    if (!ok) std::fprintf(stderr, "tardimo-svg-to-png: %s: %s\n", in, err ? err->message : "cannot be drawn");
    if (err) g_error_free(err);
    cairo_destroy(cr);
    if (ok && cairo_surface_write_to_png(surface, out) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "tardimo-svg-to-png: cannot write %s\n", out);
        ok = false;
    }
    cairo_surface_destroy(surface);
    g_object_unref(svg);
    return ok;
}

int size(const char* text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && v > 0 && v <= 8192 ? static_cast<int>(v) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 1) % 4 != 0) {
        std::fputs("Usage: tardimo-svg-to-png WIDTH HEIGHT IN.svg OUT.png [WIDTH HEIGHT IN.svg OUT.png ...]\n", stderr);
        return 2;
    }
    bool ok = true;
    for (int i = 1; i + 3 < argc; i += 4) {
        int w = size(argv[i]), h = size(argv[i + 1]);
        if (!w || !h) {
            std::fprintf(stderr, "tardimo-svg-to-png: bad size %s x %s\n", argv[i], argv[i + 1]);
            return 2;
        }
        ok &= render(w, h, argv[i + 2], argv[i + 3]);
    }
    return ok ? 0 : 1;
}
