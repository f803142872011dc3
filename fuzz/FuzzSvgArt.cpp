// SVG art: a document parsed from bytes, measured, rasterised and drawn as the stage draws it.
#include <cairo.h>

#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "runtime/SvgArt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<rt::SvgDocument> doc;
    try {
        doc = rt::SvgDocument::fromData(std::string(fuzz::textOf(data, size)), "fuzz");
    } catch (const std::runtime_error&) {
        return 0;
    }
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 128);
    cairo_t* cr = cairo_create(target);
    for (const std::string id : {"", "a"}) {
        if (!doc->hasElement(id)) continue;
        doc->bounds(id);
        rt::Point origin;
        doc->raster(id, 1.0, origin);
        rt::SvgArt art(doc, id);
        // The first draw, a steady draw and a draw at a changing scale take the three roads.
        for (double scale : {1.0, 1.0, 0.37, 2.5}) art.renderSelf(cr, rt::Matrix::scaling(scale, scale), 1.0);
        art.renderSelf(cr, rt::Matrix::scaling(0.5, 0.5), 0.5);
        art.hitSelf(1, 1);
    }
    fuzz::check(cairo_status(cr) == CAIRO_STATUS_SUCCESS, "drawing art leaves the context usable");
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    rt::SvgDocument::clearCache();
    return 0;
}
