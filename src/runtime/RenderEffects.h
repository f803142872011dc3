#pragma once
// Rendering of display objects that need an offscreen pass: the layer blend mode, masks,
// colour transforms, glows and drop shadows. A mask that is one filled outline (a Shape, or a
// Sprite with only graphics) on an object without other effects is drawn as a clip instead.
#include <cairo.h>

#include "runtime/Display.h"

namespace rt {

void renderWithEffects(cairo_t* cr, const DisplayObject& obj, const Matrix& device, double alpha);

// Separable box blur of the alpha channel of a premultiplied ARGB32 surface, in place.
void blurAlpha(cairo_surface_t* s, int radiusX, int radiusY, int passes);

}  // namespace rt
