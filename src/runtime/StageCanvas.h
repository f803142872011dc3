#pragma once
// The picture of a stage at its screen size, in an image surface that a window shows. A frame
// is drawn only when the stage's picture may have changed since the last frame drawn (its
// RenderSignature differs, the screen size changed, the last draw failed or asked for a
// refinement). A frame that Cairo could not draw is never shown: the fault is logged once, a
// surface in an error state is dropped and made anew, and the next frame is drawn whatever
// its signature.
#include <cairo.h>

#include "runtime/CairoPtr.h"
#include "runtime/RenderSignature.h"

namespace rt {

class Stage;

class StageCanvas {
public:
    // Draws the stage when its picture may differ from the one the canvas holds. True when
    // the canvas now holds a new picture to show; false when nothing changed or the draw failed.
    bool update(const Stage& st);
    // The next update draws whatever the signature (the window's picture was lost).
    void invalidate() { redraw_ = true; }

    // The last picture drawn (RGB24 at the stage's screen size); none before the first one
    // or after a failed draw.
    cairo_surface_t* surface() const { return surface_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    unsigned long long framesDrawn() const { return drawn_; }
    unsigned long long framesSkipped() const { return skipped_; }
    unsigned long long framesFailed() const { return failed_; }

private:
    SurfacePtr surface_;
    int width_ = 0, height_ = 0;
    RenderSignature shown_, next_;
    bool redraw_ = true;
    unsigned long long drawn_ = 0, skipped_ = 0, failed_ = 0;
};

}  // namespace rt
