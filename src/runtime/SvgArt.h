#pragma once
// Vector art from SVG files, drawn through librsvg. The SVG's user space is the art's local
// space (a viewBox with negative origin puts the registration point inside the art). Art
// can be a whole document or one element of it by id. Rasters are made once and cached:
// art drawn as it was the last time (the usual case) is blitted 1:1, at whole pixels, from a
// raster made through exactly its transform; art whose scale or rotation is changing (a
// tween) is drawn from the nearest of eight scale steps an octave, smoothed. Art too small
// on screen to be seen is not drawn at all.
//
// The cache holds rasters at their on-screen scales (a close-up and a thumbnail of the same
// art are two entries) within a byte budget, the least recently drawn going first; what the
// current and the last render pass drew is kept even above the budget, up to a ceiling.
#include <librsvg/rsvg.h>

#include <map>
#include <memory>
#include <string>

#include "runtime/Display.h"
#include "runtime/GlibPtr.h"

namespace rt {

class SvgDocument {
public:
    // Loads and caches by path; throws std::runtime_error when the file is missing or does
    // not parse.
    static std::shared_ptr<SvgDocument> load(const std::string& path);
    static std::shared_ptr<SvgDocument> fromData(const std::string& svg, const std::string& key);
    ~SvgDocument();

    const std::string& path() const { return path_; }
    // A number no other document has, for telling what an object draws.
    unsigned long long serial() const { return serial_; }
    Rect viewBox() const { return viewBox_; }
    bool hasElement(const std::string& id) const;
    // Bounds of the document or of an element ("" for the whole document), in user space.
    Rect bounds(const std::string& id) const;
    // Draws (vector) the document or an element into cr under its current matrix.
    void drawVector(cairo_t* cr, const std::string& id) const;
    // A cached raster of the element at a scale step near `scale` (eight steps an octave):
    // the surface and its top-left in raster pixels. None when too large to cache.
    cairo_surface_t* raster(const std::string& id, double scale, Point& origin) const;
    // A cached raster of the element drawn through exactly this linear transform (translation
    // ignored), for 1:1 blits of art that is not being scaled or turned: the surface and its
    // top-left relative to where the transform puts the user-space origin.
    cairo_surface_t* rasterExact(const std::string& id, const Matrix& linear, Point& origin) const;

    // Begins making the exact raster of the whole document through this linear transform on a
    // worker thread (documents loaded from a file only), for a draw soon to come; false when
    // it is not begun (made or being made already, too many being made, too large).
    bool prefetchWhole(const Matrix& linear) const;

    static constexpr size_t kCacheBudget = size_t(48) << 20;
    static constexpr size_t kCacheCeiling = size_t(128) << 20;
    static void clearCache();
    static size_t cacheBytes();
    static void setCacheBudget(size_t bytes);  // tests; kCacheBudget by default
    static size_t cacheBudget();
    // A new render pass (a frame, a draw into a bitmap) begins: rasters drawn before the last
    // pass may go.
    static void beginRenderPass();
    // Rasters made since the program started (tests, benchmarks).
    static size_t rastersMade();

private:
    // The bounds of what an element paints, found in a coarse raster of the view; `recorded`
    // (the whole view) when that raster cannot be made.
    Rect paintedBounds(const std::string& id, const Rect& recorded) const;
    SvgDocument() = default;
    static std::shared_ptr<SvgDocument> adopt(GObjectPtr<RsvgHandle> h, GErrorPtr err, const std::string& key,
                                              const char* what);
    GObjectPtr<RsvgHandle> handle_;
    std::string path_;
    std::string source_;  // the file it was loaded from; empty for documents made from data
    unsigned long long serial_ = 0;
    Rect viewBox_;
    mutable std::map<std::string, Rect> boundsCache_;
};

class SvgArt : public DisplayObject {
public:
    SvgArt(std::shared_ptr<SvgDocument> doc, std::string elementId = "");
    const std::string& elementId() const { return id_; }
    const SvgDocument& document() const { return *doc_; }

    const char* kind() const override { return "shape"; }
    void renderContent(cairo_t* cr, const Matrix& device, double alpha) const override { renderSelf(cr, device, alpha); }
    void renderSelf(cairo_t* cr, const Matrix& device, double alpha) const override;
    bool hitSelf(double lx, double ly) const override;
    Rect contentBounds(bool) const override { return bounds_; }

private:
    bool tooSmallToSee(const Matrix& device) const;
    std::shared_ptr<SvgDocument> doc_;
    std::string id_;
    Rect bounds_;
    // The device transform of the last draw: art drawn as it was last time is blitted from an
    // exact raster, art whose scale or rotation changes (a tween) from the nearest scale step.
    mutable Matrix last_{0, 0, 0, 0, 0, 0};
};

}  // namespace rt
