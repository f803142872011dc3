// The HTML subset of text fields: parsed, laid out, drawn and asked for links.
#include <cairo.h>

#include <string>

#include "FuzzSupport.h"
#include "runtime/TextField.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::TextField field;
    field.multiline = true;
    // The input's length picks the wrapping mode, so both are reached without spending a byte of
    // the text: 10 bytes wrap, 11 do not.
    field.wordWrap = size % 2 == 0;
    field.setBoxSize(120, 60);
    field.setHtmlText(std::string(fuzz::textOf(data, size)));
    field.length();
    field.textWidth();
    field.numLines();
    field.linkAt(5, 5);
    field.linkAt(60, 30);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(target);
    // At half scale the 120 x 60 box covers 60 x 30, which fits the 64 x 64 surface.
    field.renderSelf(cr, rt::Matrix::scaling(0.5, 0.5), 1.0);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    return 0;
}
