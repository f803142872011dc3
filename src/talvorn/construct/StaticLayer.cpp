/*
 * Draws static art from saved rasters. A draw compares the transform and the clip area with those
 * of the last build, draws the pieces off screen again when they differ, then copies the saved
 * pixels into place. Adding a piece or invalidating only clears a flag, so the costly work waits
 * for the next draw. The build state is mutable because drawing is const.
 */
#include "talvorn/construct/StaticLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace talvorn::construct {

namespace {
constexpr int kTile = 64;
// A clip wider or higher than this draws nothing. At the limit the full-size raster of one piece
// takes 8192 x 8192 x 4 bytes, 256 MiB.
constexpr int kMaxSide = 8192;
}  // namespace

// Null is ignored. A new piece makes the next draw rebuild all the pieces, not just the new one.
void StaticLayer::add(const rt::DisplayObjectPtr& piece) {
    if (!piece) return;
    piece->setAlpha(0);
    pieces_.push_back({piece});
    valid_ = false;
}

// The comparison is exact. A following layer must leave tx and ty out, because its key holds only
// the fraction of a pixel.
bool StaticLayer::sameKey(const rt::Matrix& m) const {
    const rt::Matrix& k = key_;
    if (m.a != k.a || m.b != k.b || m.c != k.c || m.d != k.d) return false;
    return follow_ || (m.tx == k.tx && m.ty == k.ty);
}

void StaticLayer::renderSelf(cairo_t* cr, const rt::Matrix& device, double alpha) const {
    if (pieces_.empty()) return;
    double x1, y1, x2, y2;
    // The identity matrix makes cairo report the clip in device pixels, the space the rasters are
    // kept in.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    // Tested before the casts below, since turning a non-finite double into an int is undefined.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    if (!std::isfinite(device.tx) || !std::isfinite(device.ty) || std::abs(device.tx) > 1e6 || std::abs(device.ty) > 1e6) return;
    // Rounded outwards, so partly clipped pixels count: 10.2 to 99.5 becomes 10 to 100.
    Area area{int(std::floor(x1)), int(std::floor(y1)), int(std::ceil(x2)), int(std::ceil(y2))};
    if (area.r - area.l <= 0 || area.b - area.t <= 0 || area.r - area.l > kMaxSide || area.b - area.t > kMaxSide) return;
    // A following layer that holds still is drawn anew at its exact place once.
    bool settled = follow_ && device.tx == last_.tx && device.ty == last_.ty &&
                   (device.tx - std::round(device.tx) != key_.tx || device.ty - std::round(device.ty) != key_.ty);
    // Stored after the comparison above. Built at 100.3, the key is 0.3; a move to 103.6 copies at
    // offset 103. A second draw at 103.6 counts as settled, rebuilds with key -0.4 and copies at
    // 104; the third finds its key equal and rebuilds no more.
    last_ = device;
    if (!valid_ || !sameKey(device) || area != area_ || settled) rebuild(device, area);
    // Where the raster goes: a following layer moves by whole pixels from its build's place.
    int dx = 0, dy = 0;
    if (follow_) {
        dx = int(std::lround(device.tx - key_.tx));
        dy = int(std::lround(device.ty - key_.ty));
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    for (const auto& p : pieces_) {
        // Visibility is read at each draw, so hiding or showing a piece needs no rebuild.
        if (!p.surface || !p.src->visible()) continue;
        cairo_set_source_surface(cr, p.surface.get(), p.x + dx, p.y + dy);
        if (alpha >= 1) {
            if (!p.opaque.empty()) {
                // Replacing pixels equals blending where every pixel is opaque, and spares reading
                // what lies behind.
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                for (const auto& t : p.opaque) cairo_rectangle(cr, t.l + dx, t.t + dy, t.r - t.l, t.b - t.t);
                cairo_fill(cr);
            }
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            for (const auto& t : p.blended) cairo_rectangle(cr, t.l + dx, t.t + dy, t.r - t.l, t.b - t.t);
            cairo_fill(cr);
        } else {
            // Below full alpha even opaque pixels mix with the background, so the tile lists don't
            // help.
            cairo_paint_with_alpha(cr, alpha);
        }
    }
    cairo_restore(cr);
}

void StaticLayer::rebuild(const rt::Matrix& device, const Area& area) const {
    // A following layer is drawn with its own place on the screen's pixel grid as at home
    // (the transform's whole pixels taken off), so that its art is kept wherever it moves.
    rt::Matrix at = device;
    if (follow_) {
        at.tx = device.tx - std::round(device.tx);
        at.ty = device.ty - std::round(device.ty);
    }
    key_ = at;
    area_ = area;
    valid_ = true;
    int w = area.r - area.l, h = area.b - area.t;
    for (auto& p : pieces_) {
        // Emptied first, so that each early continue below leaves a piece that renderSelf skips.
        p.surface.reset();
        p.opaque.clear();
        p.blended.clear();
        std::unique_ptr<cairo_surface_t, SurfaceFree> full(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        if (cairo_surface_status(full.get()) != CAIRO_STATUS_SUCCESS) continue;
        {
            cairo_t* cr = cairo_create(full.get());
            // Puts the area's top left at pixel 0, 0 of the raster.
            cairo_translate(cr, -area.l, -area.t);
            // A hidden piece is drawn too, so it can appear later without a rebuild; its own
            // visibility is then put back.
            bool shown = p.src->visible();
            p.src->setAlpha(1);
            p.src->setVisible(true);
            p.src->render(cr, at, 1.0);
            p.src->setVisible(shown);
            p.src->setAlpha(0);
            cairo_destroy(cr);
        }
        // Cairo needs the flush before its pixels are read directly.
        cairo_surface_flush(full.get());
        const unsigned char* data = cairo_image_surface_get_data(full.get());
        int stride = cairo_image_surface_get_stride(full.get());
        // The tiles the piece covers, and the box around them.
        Area box{w, h, 0, 0};
        std::vector<std::pair<Area, bool>> tiles;
        for (int ty = 0; ty < h; ty += kTile)
            for (int tx = 0; tx < w; tx += kTile) {
                Area t{tx, ty, std::min(w, tx + kTile), std::min(h, ty + kTile)};
                bool any = false, all = true;
                for (int y = t.t; y < t.b; ++y) {
                    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
                    for (int x = t.l; x < t.r; ++x) {
                        // The colours are premultiplied by alpha, so a wholly transparent pixel is
                        // 0; alpha is the top byte.
                        any = any || row[x] != 0;
                        all = all && (row[x] >> 24) == 255;
                    }
                }
                if (!any) continue;
                tiles.push_back({t, all});
                // The box starts inside out, so the first covered tile sets all four sides.
                box = {std::min(box.l, t.l), std::min(box.t, t.t), std::max(box.r, t.r), std::max(box.b, t.b)};
            }
        if (tiles.empty()) continue;
        // Kept as the box only.
        p.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.r - box.l, box.b - box.t));
        if (cairo_surface_status(p.surface.get()) != CAIRO_STATUS_SUCCESS) {
            p.surface.reset();
            continue;
        }
        cairo_t* cr = cairo_create(p.surface.get());
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, full.get(), -box.l, -box.t);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(p.surface.get());
        // From raster to screen coordinates: an area starting at 10 and a box at 64 give 74.
        p.x = area.l + box.l;
        p.y = area.t + box.t;
        for (auto& [t, all] : tiles) (all ? p.opaque : p.blended).push_back({area.l + t.l, area.t + t.t, area.l + t.r, area.t + t.b});
    }
}

}  // namespace talvorn::construct
