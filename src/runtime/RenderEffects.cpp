/*
 * Draws one display object that needs more than plain painting: its content goes to an offscreen
 * layer the size of its visible area, which is recoloured, masked, given shadows and glows, and
 * then composited onto the target. The steps build on each other, so shadows and glows follow the
 * outline left by the colour transform and the mask. Layers share one pixel grid whose origin is
 * the top left of the clipped area, and the object's alpha is applied at the compositing step. A
 * failed surface or context for the content or mask abandons the object, while a failed shadow
 * layer loses just that effect.
 */
#include "runtime/RenderEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/CairoPtr.h"
#include "runtime/Stage.h"

namespace rt {

namespace {

struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The whole pixels of `want` (device space) inside the clip of cr; empty when none or when
// either is not finite. Worked out in doubles: an object can reach any distance.
IRect clippedArea(cairo_t* cr, double wx1, double wy1, double wx2, double wy2) {
    // cairo reports clip extents in user space, so the matrix is set to identity to read them in
    // device pixels; the save and restore give the caller its own matrix back.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    double l = std::max(std::floor(x1), wx1), t = std::max(std::floor(y1), wy1);
    double r = std::min(std::ceil(x2), wx2), b = std::min(std::ceil(y2), wy2);
    if (!(r > l && b > t) || !std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b)) return {};
    // An area longer than the limit on either side counts as empty, so the object is left out
    // whole and no huge surface is requested.
    if (r - l > kMaxSurfaceSide || b - t > kMaxSurfaceSide) return {};
    return {int(l), int(t), int(r - l), int(b - t)};
}

// Running-sum box blur: each step adds the value entering the window and subtracts the one
// leaving, so the cost does not grow with the radius. Indexes past either end repeat the end
// value. With radius 1, 0 0 90 0 0 becomes 0 30 30 30 0.
void boxBlur1D(std::vector<int>& line, std::vector<int>& tmp, int radius) {
    int n = int(line.size());
    if (radius <= 0 || n == 0) return;
    tmp.assign(n, 0);
    long sum = 0;
    int win = 2 * radius + 1;
    for (int i = -radius; i <= radius; ++i) sum += line[std::clamp(i, 0, n - 1)];
    for (int i = 0; i < n; ++i) {
        // The result goes to tmp because the subtraction below still needs the unblurred values
        // behind i. The division rounds down.
        tmp[i] = int(sum / win);
        int add = std::clamp(i + radius + 1, 0, n - 1), sub = std::clamp(i - radius, 0, n - 1);
        sum += line[add] - line[sub];
    }
    // Swapping avoids a copy and leaves both buffers allocated for the caller's next line.
    line.swap(tmp);
}

// Works in place on premultiplied ARGB32. The multipliers and offsets apply to plain colours, so
// each pixel is divided by its alpha, transformed, clamped and multiplied by the new alpha. For
// alpha 128 and stored red 64, plain red is 127.5; a red multiplier of 2 makes it 255, stored
// again as 128.
void applyColorTransform(cairo_surface_t* s, const ColorTransform& ct) {
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            double a = p >> 24;
            // A fully transparent pixel can only become visible through a positive alpha offset;
            // it then starts from black, as it has no colour to recover.
            if (a == 0 && ct.alphaOffset <= 0) continue;
            double r = 0, g = 0, b = 0;
            if (a > 0) {
                r = ((p >> 16) & 0xFF) * 255.0 / a;
                g = ((p >> 8) & 0xFF) * 255.0 / a;
                b = (p & 0xFF) * 255.0 / a;
            }
            r = std::clamp(r * ct.redMultiplier + ct.redOffset, 0.0, 255.0);
            g = std::clamp(g * ct.greenMultiplier + ct.greenOffset, 0.0, 255.0);
            b = std::clamp(b * ct.blueMultiplier + ct.blueOffset, 0.0, 255.0);
            a = std::clamp(a * ct.alphaMultiplier + ct.alphaOffset, 0.0, 255.0);
            double k = a / 255.0;
            row[x] = (uint32_t(a + 0.5) << 24) | (uint32_t(r * k + 0.5) << 16) | (uint32_t(g * k + 0.5) << 8) |
                     uint32_t(b * k + 0.5);
        }
    }
    cairo_surface_mark_dirty(s);
}

// A shadow's numbers from outside data, made finite and bounded: blurs up to 255 points,
// 15 passes, strength 255 and a distance of 1000 points.
DropShadowFilter bounded(const DropShadowFilter& f) {
    // std::clamp passes NaN through, hence the separate finite test. An infinite value also takes
    // the fallback and not the nearest limit: an infinite distance becomes 0, not 1000.
    auto fit = [](double v, double lo, double hi, double otherwise) { return std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise; };
    DropShadowFilter b = f;
    b.distance = fit(f.distance, -1000, 1000, 0);
    b.angle = fit(f.angle, -1e6, 1e6, 0);
    b.alpha = fit(f.alpha, 0, 1, 0);
    b.blurX = fit(f.blurX, 0, 255, 0);
    b.blurY = fit(f.blurY, 0, 255, 0);
    b.strength = fit(f.strength, 0, 255, 0);
    b.quality = std::clamp(f.quality, 1, 15);
    return b;
}

// A drop shadow: the content's alpha (an inner shadow: its absence) moved by the distance,
// blurred and coloured; an inner shadow is kept only where the content is.
SurfacePtr makeShadow(cairo_surface_t* content, const DropShadowFilter& f, double scale) {
    int w = cairo_image_surface_get_width(content), h = cairo_image_surface_get_height(content);
    SurfacePtr shadowPtr = makeImageSurface(CAIRO_FORMAT_ARGB32, w, h, "shadow");
    if (!shadowPtr) return nullptr;
    cairo_surface_t* shadow = shadowPtr.get();
    cairo_surface_flush(content);
    const unsigned char* src = cairo_image_surface_get_data(content);
    unsigned char* dst = cairo_image_surface_get_data(shadow);
    int ss = cairo_image_surface_get_stride(content), ds = cairo_image_surface_get_stride(shadow);
    double rad = f.angle * M_PI / 180;
    // The angle is in degrees and y grows downwards: distance 4 at angle 90 with scale 2 gives dx
    // 0 and dy 8, a shadow eight pixels below.
    int dx = int(std::lround(f.distance * std::cos(rad) * scale)), dy = int(std::lround(f.distance * std::sin(rad) * scale));
    auto alphaAt = [&](int x, int y) -> uint32_t {
        // Pixels outside the layer count as transparent. An outer shadow gets nothing from there,
        // while an inner one sees full absence and so darkens content that touches the layer's
        // edge.
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return reinterpret_cast<const uint32_t*>(src + y * ss)[x] >> 24;
    };
    for (int y = 0; y < h; ++y) {
        auto* drow = reinterpret_cast<uint32_t*>(dst + y * ds);
        for (int x = 0; x < w; ++x) {
            // Reading from (x - dx, y - dy) moves the picture by (+dx, +dy).
            uint32_t a = alphaAt(x - dx, y - dy);
            drow[x] = (f.inner ? 255 - a : a) << 24;
        }
    }
    cairo_surface_mark_dirty(shadow);
    // A blur value is the full width, so half of it is the radius: 10 at scale 1 gives radius 5
    // and a window of 11 pixels.
    int rx = int(std::lround(f.blurX * scale / 2)), ry = int(std::lround(f.blurY * scale / 2));
    blurAlpha(shadow, rx, ry, f.quality);
    unsigned cr = (f.color >> 16) & 0xFF, cg = (f.color >> 8) & 0xFF, cb = f.color & 0xFF;
    for (int y = 0; y < h; ++y) {
        auto* drow = reinterpret_cast<uint32_t*>(dst + y * ds);
        for (int x = 0; x < w; ++x) {
            // Strength is applied and capped before the filter's alpha, so it hardens the blurred
            // edge without exceeding that alpha. A blurred value of 100 with strength 4 and alpha
            // 0.5 gives 255, then 127.5, rounded to 128.
            double a = std::min(255.0, (drow[x] >> 24) * f.strength) * f.alpha;
            if (f.inner) a *= alphaAt(x, y) / 255.0;
            uint32_t ai = uint32_t(a + 0.5);
            // The colour is multiplied by the final alpha because ARGB32 surfaces hold
            // premultiplied values.
            drow[x] = (ai << 24) | ((cr * ai / 255) << 16) | ((cg * ai / 255) << 8) | (cb * ai / 255);
        }
    }
    cairo_surface_mark_dirty(shadow);
    return shadowPtr;
}

// An outer glow is a shadow that does not move: blurred alpha in the glow colour.
DropShadowFilter glowShadow(const GlowFilter& f) {
    DropShadowFilter s;
    s.distance = 0;
    s.color = f.color;
    s.alpha = f.alpha;
    s.blurX = f.blurX;
    s.blurY = f.blurY;
    s.strength = f.strength;
    s.quality = f.quality;
    return s;
}

}  // namespace

// Each pass blurs the rows and then the columns, and repeated passes bring the box shape closer to
// a Gaussian. A radius of 0 or less skips its direction. Rows and columns share the two buffers,
// resized to the current length.
void blurAlpha(cairo_surface_t* s, int radiusX, int radiusY, int passes) {
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    std::vector<int> line, tmp;
    for (int p = 0; p < passes; ++p) {
        if (radiusX > 0) {
            line.resize(w);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
                for (int x = 0; x < w; ++x) line[x] = int(row[x] >> 24);
                boxBlur1D(line, tmp, radiusX);
                // Just the alpha is written back and the colour bits become zero, so a caller must
                // colour the surface afterwards, as makeShadow does.
                for (int x = 0; x < w; ++x) row[x] = uint32_t(line[x]) << 24;
            }
        }
        if (radiusY > 0) {
            line.resize(h);
            for (int x = 0; x < w; ++x) {
                for (int y = 0; y < h; ++y) line[y] = int(reinterpret_cast<uint32_t*>(data + y * stride)[x] >> 24);
                boxBlur1D(line, tmp, radiusY);
                for (int y = 0; y < h; ++y) reinterpret_cast<uint32_t*>(data + y * stride)[x] = uint32_t(line[y]) << 24;
            }
        }
    }
    cairo_surface_mark_dirty(s);
}

namespace {
// The graphics of a mask that is one filled outline and nothing else, or none.
const Graphics* simpleMaskOutline(const DisplayObject& m) {
    const Graphics* g = nullptr;
    if (auto* shape = dynamic_cast<const Shape*>(&m)) g = &shape->graphics();
    else if (auto* sprite = dynamic_cast<const Sprite*>(&m); sprite && sprite->numChildren() == 0) g = &sprite->graphics();
    // Filters or a colour transform could change the mask's alpha, which a clip path cannot show.
    // Whether the graphics really are a single fill is left to singleFillOutline in the caller.
    if (!g || !m.filterList().empty() || !m.colorTransform().isIdentity()) return nullptr;
    return g;
}
}  // namespace

void renderWithEffects(cairo_t* cr, const DisplayObject& obj, const Matrix& device, double alpha) {
    auto m = obj.mask();
    // The mask's place relative to the object; a mask squashed flat shows nothing of it.
    Matrix rel;
    if (m) {
        // Takes mask coordinates to global ones and then into the object's own space, so the mask
        // may stand anywhere in the display tree. Multiplying by device afterwards places it on
        // the target.
        rel = obj.globalMatrix().inverted() * m->globalMatrix();
        if (!drawableMatrix(device * rel)) return;
    }
    // A mask of one filled outline on an object with no other effect is a clip: no offscreen pass.
    if (m && obj.filterList().empty() && obj.colorTransform().isIdentity() && obj.blendMode() == BlendMode::Normal) {
        if (const Graphics* g = simpleMaskOutline(*m)) {
            cairo_save(cr);
            applyMatrix(cr, device * rel);
            // If the graphics are not a single fill, nothing has been drawn yet: the state is
            // restored and the offscreen path below takes over.
            bool clipped = g->singleFillOutline(cr);
            if (clipped) {
                cairo_clip(cr);
                obj.renderContent(cr, device, alpha);
            }
            cairo_restore(cr);
            if (clipped) return;
        }
    }
    // Blur sizes and distances are multiplied by the stage's screen scale to get pixels; an object
    // off the stage uses 1.
    double screenScale = 1;
    if (Stage* st = obj.stage()) screenScale = st->screenMatrix().scaleX();
    double margin = 0;
    // Each pass spreads the edge by about half the blur, so the margin grows with the number of
    // passes. Blur 10, quality 3 and scale 2 give 10 * 2 * 4 / 2 + 2 = 42 pixels, against a reach
    // of 3 * 10 = 30.
    for (auto& f : obj.filters()) margin = std::max(margin, std::max(f.blurX, f.blurY) * screenScale * (1 + f.quality) / 2 + 2);
    for (auto& any : obj.filterList()) {
        // Inner shadows need no margin, since they are cut to the content.
        if (auto* given = std::get_if<DropShadowFilter>(&any); given && !given->inner) {
            DropShadowFilter f = bounded(*given);
            margin = std::max(margin, (std::abs(f.distance) + std::max(f.blurX, f.blurY) * (1 + f.quality) / 2) * screenScale + 2);
        }
    }

    // Glows reach beyond the clip: keep the margin so that edges blur correctly.
    Rect b = device.apply(obj.contentBounds(true));
    IRect area = clippedArea(cr, std::floor(b.x - margin), std::floor(b.y - margin), std::ceil(b.right() + margin) + 2,
                             std::ceil(b.bottom() + margin) + 2);
    if (area.w <= 0 || area.h <= 0) return;
    // The device transform applies first, then the shift that puts the area's top left pixel at 0,
    // 0 of the layer.
    Matrix toArea = Matrix::translation(-area.x, -area.y) * device;

    SurfacePtr content = makeImageSurface(CAIRO_FORMAT_ARGB32, area.w, area.h, "effect layer");
    if (!content) return;
    {
        ContextPtr c2 = makeContext(content.get(), "effect layer");
        if (!c2) return;
        // Drawn at full alpha, since the object's alpha is applied when the layer is composited.
        // Applying it here as well would count it twice.
        obj.renderContent(c2.get(), toArea, 1.0);
        if (cairoFailed(c2.get(), "effect layer")) return;
    }
    cairo_surface_flush(content.get());

    if (!obj.colorTransform().isIdentity()) applyColorTransform(content.get(), obj.colorTransform());

    if (m) {
        // An A8 surface is enough, because masking uses the mask's alpha and ignores its colours.
        SurfacePtr maskSurf = makeImageSurface(CAIRO_FORMAT_A8, area.w, area.h, "mask");
        if (!maskSurf) return;
        // Without glows the content goes straight through the mask (which carries the alpha).
        bool direct = obj.filterList().empty();
        {
            ContextPtr c3 = makeContext(maskSurf.get(), "mask");
            if (!c3) return;
            m->renderContent(c3.get(), toArea * rel, direct ? alpha : 1.0);
            if (cairoFailed(c3.get(), "mask")) return;
        }
        cairo_surface_flush(maskSurf.get());
        if (direct) {
            cairo_save(cr);
            // The area is measured in device pixels, so the layer must be placed under an identity
            // matrix.
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, content.get(), area.x, area.y);
            cairo_mask_surface(cr, maskSurf.get(), area.x, area.y);
            cairo_restore(cr);
            return;
        }
        // With filters present the content is cut by the mask first, so that a shadow follows the
        // masked outline and not the full one.
        SurfacePtr masked = makeImageSurface(CAIRO_FORMAT_ARGB32, area.w, area.h, "masked layer");
        if (!masked) return;
        {
            ContextPtr c4 = makeContext(masked.get(), "masked layer");
            if (!c4) return;
            cairo_set_source_surface(c4.get(), content.get(), 0, 0);
            cairo_mask_surface(c4.get(), maskSurf.get(), 0, 0);
            if (cairoFailed(c4.get(), "masked layer")) return;
        }
        cairo_surface_flush(masked.get());
        content = std::move(masked);
    }

    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Glows and outer shadows under the content, inner shadows over it, each in its turn.
    auto paintEffects = [&](bool over) {
        for (auto& any : obj.filterList()) {
            SurfacePtr effect;
            if (auto* f = std::get_if<GlowFilter>(&any)) {
                if (!over && !f->inner) effect = makeShadow(content.get(), bounded(glowShadow(*f)), screenScale);  // inner glows are not used by the game
            } else if (auto* sh = std::get_if<DropShadowFilter>(&any); sh && sh->inner == over) {
                effect = makeShadow(content.get(), bounded(*sh), screenScale);
            }
            // Null means that the filter belongs to the other turn or that its surface could not
            // be made; the remaining filters are still painted.
            if (!effect) continue;
            cairo_set_source_surface(cr, effect.get(), area.x, area.y);
            cairo_paint_with_alpha(cr, alpha);
        }
    };
    paintEffects(false);
    // One knockout glow is enough to leave out the content itself. The effects on both sides are
    // painted all the same.
    bool knockout = false;
    for (auto& f : obj.filters()) knockout = knockout || f.knockout;
    if (!knockout) {
        cairo_set_source_surface(cr, content.get(), area.x, area.y);
        cairo_paint_with_alpha(cr, alpha);
    }
    paintEffects(true);
    cairo_restore(cr);
}

}  // namespace rt
