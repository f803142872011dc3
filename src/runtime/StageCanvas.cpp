/*
 * Compares a fresh signature of the stage with that of the last picture drawn and, when they
 * differ or a redraw is owed, renders the stage into a surface kept from frame to frame. A failure
 * empties the stored signature and owes a redraw, so the next call cannot skip.
 */
#include "runtime/StageCanvas.h"

#include "runtime/Stage.h"

namespace rt {

bool StageCanvas::update(const Stage& st) {
    next_.take(st);
    int w = st.fullScreenWidth(), h = st.fullScreenHeight();
    bool sameSize = surface_ && w == width_ && h == height_;
    if (sameSize && !redraw_ && next_ == shown_) {
        ++skipped_;
        return false;
    }
    auto fail = [&] {
        ++failed_;
        redraw_ = true;
        shown_.clear();
        return false;
    };
    if (!sameSize || cairoFailed(surface_.get(), "window canvas")) {
        surface_.reset();
        surface_ = makeImageSurface(CAIRO_FORMAT_RGB24, w, h, "window canvas");
        if (!surface_) return fail();
        width_ = w;
        height_ = h;
    }
    takeRefinementRequest();  // asked for by a draw before this frame
    bool ok = false;
    if (ContextPtr cr = makeContext(surface_.get(), "frame")) {
        st.renderTo(cr.get());
        ok = !cairoFailed(cr.get(), "frame");
    }
    cairo_surface_flush(surface_.get());
    if (cairoFailed(surface_.get(), "window canvas")) {
        surface_.reset();  // made anew by the next frame
        ok = false;
    }
    if (!ok) {
        takeRefinementRequest();
        return fail();
    }
    redraw_ = takeRefinementRequest();
    // After the swap shown_ describes the picture now in the surface; next_ is filled anew by the
    // next call.
    shown_.swap(next_);
    ++drawn_;
    return true;
}

}  // namespace rt
