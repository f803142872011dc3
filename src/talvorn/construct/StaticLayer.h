#pragma once
// Art that stays as it is while it shows (a panel's background, frame and header; an advert
// sliding in), drawn once at the screen's pixels and copied each frame instead of being drawn
// from its pieces. The pieces stay in the display list at alpha 0, so that presses, names and
// sizes are theirs; the layer draws each piece while the piece itself is visible. Each piece
// is kept as the 64 x 64 tiles it covers: fully covered tiles are copied, the others blended.
//
// The raster is made anew when the screen transform of the layer changes; a layer that
// follows translation keeps its raster while only the position changes, and draws it at the
// nearest whole pixel of the new place; once it holds still, it is drawn anew at its exact place.
#include <cairo.h>

#include <memory>
#include <vector>

#include "runtime/Display.h"

namespace talvorn::construct {

class StaticLayer : public rt::DisplayObject {
public:
    explicit StaticLayer(bool followTranslation = false) : follow_(followTranslation) {}
    void add(const rt::DisplayObjectPtr& piece);
    // Makes the raster anew at the next draw (the pieces changed).
    void invalidate() { valid_ = false; }
    const char* kind() const override { return "shape"; }
    void renderContent(cairo_t* cr, const rt::Matrix& device, double alpha) const override { renderSelf(cr, device, alpha); }
    void renderSelf(cairo_t* cr, const rt::Matrix& device, double alpha) const override;

private:
    struct Area {
        int l = 0, t = 0, r = 0, b = 0;
        bool operator!=(const Area& o) const { return l != o.l || t != o.t || r != o.r || b != o.b; }
    };
    struct SurfaceFree {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    struct Piece {
        rt::DisplayObjectPtr src;
        std::unique_ptr<cairo_surface_t, SurfaceFree> surface;
        int x = 0, y = 0;  // the raster's top left on the screen (at the build's place)
        std::vector<Area> opaque, blended;
    };
    bool sameKey(const rt::Matrix& m) const;
    void rebuild(const rt::Matrix& device, const Area& area) const;

    bool follow_ = false;
    mutable std::vector<Piece> pieces_;
    mutable rt::Matrix key_, last_{0, 0, 0, 0, 0, 0};
    mutable Area area_;
    mutable bool valid_ = false;
};

}  // namespace talvorn::construct
