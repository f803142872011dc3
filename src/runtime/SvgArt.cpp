#include "runtime/SvgArt.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <list>
#include <map>
#include <stdexcept>
#include <tuple>

#include "runtime/CairoPtr.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"

namespace rt {

namespace {

struct RasterKey {
    const SvgDocument* doc;
    std::string id;
    // A scale step (k[0]; the others INT64_MIN) or an exact linear transform in 1/4096.
    long long k[4];
    bool operator<(const RasterKey& o) const {
        return std::tie(doc, id, k[0], k[1], k[2], k[3]) < std::tie(o.doc, o.id, o.k[0], o.k[1], o.k[2], o.k[3]);
    }
};
struct RasterEntry {
    SurfacePtr surface;
    Point origin;
    size_t bytes;
    std::list<RasterKey>::iterator lru;
    unsigned long long pass;  // the render pass that last drew it
};
// Rasters are kept within a byte budget, least recently drawn going first; what the current
// and the last render pass drew stays even above the budget (a frame needs it, and a frame
// that needs more than the budget must not make its art anew every time), up to a ceiling.
struct RasterCache {
    std::map<RasterKey, RasterEntry> entries;
    std::list<RasterKey> lru;  // front = most recent
    size_t bytes = 0;
    size_t budget = SvgDocument::kCacheBudget;
    unsigned long long pass = 1;
    size_t made = 0;
    // Rasters being made ahead on a worker thread, with the pass in which they were asked for.
    struct Prefetch {
        std::shared_future<std::shared_ptr<SurfacePtr>> surface;  // none when it failed
        Point origin;
        unsigned long long pass;
    };
    std::map<RasterKey, Prefetch> pending;
    size_t ceiling() const { return std::max(budget, SvgDocument::kCacheCeiling); }
    void erase(std::map<RasterKey, RasterEntry>::iterator it) {
        bytes -= it->second.bytes;
        lru.erase(it->second.lru);
        entries.erase(it);
    }
    void evict() {
        while (bytes > budget && !lru.empty()) {
            auto it = entries.find(lru.back());
            if (it->second.pass + 1 >= pass && bytes <= ceiling()) break;
            erase(it);
        }
    }
    void dropDoc(const SvgDocument* d) {
        for (auto it = entries.begin(); it != entries.end();) {
            auto next = std::next(it);
            if (it->first.doc == d) erase(it);
            it = next;
        }
        std::erase_if(pending, [d](const auto& p) { return p.first.doc == d; });
    }
};
RasterCache& rasterCache() {
    static auto* c = new RasterCache();
    return *c;
}
std::map<std::string, std::weak_ptr<SvgDocument>>& docCache() {
    static auto* m = new std::map<std::string, std::weak_ptr<SvgDocument>>();
    return *m;
}
// Documents stay loaded for the program's life once used.
std::vector<std::shared_ptr<SvgDocument>>& keepDocs() {
    static auto* v = new std::vector<std::shared_ptr<SvgDocument>>();
    return *v;
}

constexpr double kStepsPerOctave = 8;
constexpr double kMaxRasterPixels = 6.0e6;
// Art whose user space reaches further than this is drawn as if it ended there.
constexpr double kMaxArtExtent = 1.0e6;
// Art narrower or lower on screen than this (in pixels) cannot be seen and is not drawn.
constexpr double kTooSmallToSee = 1.0 / 32;
// Nor is art squeezed below this scale in some direction: Cairo cannot sample a raster
// through a transform whose inverse is that large.
constexpr double kMinStretch = 1.0 / 8192;

bool finite(const Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.tx) &&
           std::isfinite(m.ty);
}

// The least a transform stretches any direction, from below (within a factor of sqrt 2).
double minStretch(const Matrix& m) {
    double f = std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d);
    return f > 0 ? std::abs(m.determinant()) / f : 0;
}

RsvgRectangle viewportOf(const Rect& vb) { return {vb.x, vb.y, vb.width, vb.height}; }

}  // namespace

static double clampExtent(double v, double fallback) {
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, -kMaxArtExtent, kMaxArtExtent);
}

static Rect readViewBox(RsvgHandle* h) {
    gboolean hasW, hasH, hasVb;
    RsvgLength w, hh;
    RsvgRectangle vb;
    rsvg_handle_get_intrinsic_dimensions(h, &hasW, &w, &hasH, &hh, &hasVb, &vb);
    if (hasVb) {
        Rect r{clampExtent(vb.x, 0), clampExtent(vb.y, 0), clampExtent(vb.width, 100), clampExtent(vb.height, 100)};
        if (r.width > 0 && r.height > 0) return r;
    }
    double pw = 0, ph = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(h, &pw, &ph);
    pw = clampExtent(pw, 0);
    ph = clampExtent(ph, 0);
    return {0, 0, pw > 0 ? pw : 100, ph > 0 ? ph : 100};
}

std::shared_ptr<SvgDocument> SvgDocument::adopt(GObjectPtr<RsvgHandle> h, GErrorPtr err, const std::string& key,
                                                const char* what) {
    if (!h) {
        std::string msg = err ? err->message : "unknown error";
        throw std::runtime_error(std::string("cannot ") + what + " art " + key + ": " + msg);
    }
    rsvg_handle_set_dpi(h.get(), 72);
    auto d = std::shared_ptr<SvgDocument>(new SvgDocument());
    d->viewBox_ = readViewBox(h.get());
    d->handle_ = std::move(h);
    d->path_ = key;
    d->serial_ = newRenderVersion();
    return d;
}

std::shared_ptr<SvgDocument> SvgDocument::load(const std::string& path) {
    auto& cache = docCache();
    if (auto it = cache.find(path); it != cache.end())
        if (auto d = it->second.lock()) return d;
    GError* err = nullptr;
    GObjectPtr<RsvgHandle> h(rsvg_handle_new_from_file(path.c_str(), &err));
    auto d = adopt(std::move(h), GErrorPtr(err), path, "load");
    d->source_ = path;
    cache[path] = d;
    keepDocs().push_back(d);
    return d;
}

std::shared_ptr<SvgDocument> SvgDocument::fromData(const std::string& svg, const std::string& key) {
    if (svg.empty()) throw std::runtime_error("cannot parse art " + key + ": no data");
    GError* err = nullptr;
    GObjectPtr<RsvgHandle> h(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err));
    return adopt(std::move(h), GErrorPtr(err), key, "parse");
}

SvgDocument::~SvgDocument() { rasterCache().dropDoc(this); }

bool SvgDocument::hasElement(const std::string& id) const {
    if (id.empty()) return true;
    return rsvg_handle_has_sub(handle_.get(), ("#" + id).c_str());
}

Rect SvgDocument::bounds(const std::string& id) const {
    if (id.empty()) return viewBox_;
    if (auto it = boundsCache_.find(id); it != boundsCache_.end()) return it->second;
    // Measured by drawing: librsvg's own geometry query misplaces elements with opacity,
    // some stroked paths and viewBoxes off the origin.
    SurfacePtr rec(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    drawVector(ContextPtr(cairo_create(rec.get())).get(), id);
    double x = 0, y = 0, w = 0, h = 0;
    cairo_recording_surface_ink_extents(rec.get(), &x, &y, &w, &h);
    bool sane = std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
    Rect r = (sane && w > 0 && h > 0) ? Rect{x, y, w, h} : Rect{};
    if (!r.isEmpty()) {
        // Art that claims to reach beyond the largest extent ends there.
        double x1 = std::clamp(r.x, -kMaxArtExtent, kMaxArtExtent), y1 = std::clamp(r.y, -kMaxArtExtent, kMaxArtExtent);
        double x2 = std::clamp(r.right(), -kMaxArtExtent, kMaxArtExtent), y2 = std::clamp(r.bottom(), -kMaxArtExtent, kMaxArtExtent);
        r = (x2 > x1 && y2 > y1) ? Rect{x1, y1, x2 - x1, y2 - y1} : Rect{};
    }
    // librsvg paints art under a group opacity through a surface as large as the whole view,
    // so its recorded ink is exactly the view: such art is measured by the pixels it paints
    // (art that reaches beyond the view keeps its recorded extent).
    auto near = [](double a, double b) { return std::abs(a - b) <= 1; };
    if (!r.isEmpty() && !viewBox_.isEmpty() && near(r.x, viewBox_.x) && near(r.y, viewBox_.y) &&
        near(r.right(), viewBox_.right()) && near(r.bottom(), viewBox_.bottom()))
        r = paintedBounds(id, r);
    boundsCache_[id] = r;
    return r;
}

Rect SvgDocument::paintedBounds(const std::string& id, const Rect& recorded) const {
    constexpr double kScanSide = 1024;  // pixels along the view's longer side
    constexpr int kMargin = 2;          // scan pixels added around what was found
    double s = kScanSide / std::max(viewBox_.width, viewBox_.height);
    int w = int(std::ceil(viewBox_.width * s)), h = int(std::ceil(viewBox_.height * s));
    if (!(s > 0) || w < 1 || h < 1) return recorded;
    SurfacePtr scan = makeImageSurface(CAIRO_FORMAT_A8, w, h, "art bounds");
    if (!scan) return recorded;
    {
        ContextPtr cr = makeContext(scan.get(), "art bounds");
        if (!cr) return recorded;
        applyMatrix(cr.get(), Matrix::scaling(s, s) * Matrix::translation(-viewBox_.x, -viewBox_.y));
        drawVector(cr.get(), id);
        if (cairoFailed(cr.get(), "art bounds")) return recorded;
    }
    cairo_surface_flush(scan.get());
    const unsigned char* data = cairo_image_surface_get_data(scan.get());
    int stride = cairo_image_surface_get_stride(scan.get());
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = data + size_t(y) * size_t(stride);
        for (int x = 0; x < w; ++x)
            if (row[x]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return Rect{};  // paints nothing
    double left = std::max(recorded.x, viewBox_.x + (x0 - kMargin) / s);
    double top = std::max(recorded.y, viewBox_.y + (y0 - kMargin) / s);
    double right = std::min(recorded.right(), viewBox_.x + (x1 + 1 + kMargin) / s);
    double bottom = std::min(recorded.bottom(), viewBox_.y + (y1 + 1 + kMargin) / s);
    return right > left && bottom > top ? Rect{left, top, right - left, bottom - top} : Rect{};
}

void SvgDocument::drawVector(cairo_t* cr, const std::string& id) const {
    RsvgRectangle vp = viewportOf(viewBox_);
    GError* err = nullptr;
    gboolean ok = id.empty() ? rsvg_handle_render_document(handle_.get(), cr, &vp, &err)
                             : rsvg_handle_render_layer(handle_.get(), cr, ("#" + id).c_str(), &vp, &err);
    GErrorPtr failure(err);
    if (!ok)
        rt::log("[Art] cannot draw " + path_ + (id.empty() ? "" : "#" + id) + ": " +
                (failure ? failure->message : "unknown error"));
}

namespace {
constexpr long long kStepKey = std::numeric_limits<long long>::min();

// Where a raster of art with bounds `b` drawn through `lin` goes: its top-left in raster
// pixels and its size; false when it would be too large.
bool rasterPlace(const Rect& b, const Matrix& lin, Point& origin, int& w, int& h) {
    Rect t = lin.apply(b);
    double x0 = std::floor(t.x) - 1, y0 = std::floor(t.y) - 1;
    double dw = std::ceil(t.right()) - x0 + 1, dh = std::ceil(t.bottom()) - y0 + 1;
    // Sizes are checked as doubles: art can claim any size.
    if (!(dw >= 1 && dh >= 1 && dw <= kMaxSurfaceSide && dh <= kMaxSurfaceSide && dw * dh <= kMaxRasterPixels)) return false;
    origin = {x0, y0};
    w = int(dw);
    h = int(dh);
    return true;
}

// At most this many rasters are made ahead at a time; one not asked for by the second
// render pass after it was begun is dropped (the art was not drawn as foreseen).
constexpr size_t kMaxPrefetches = 4;
}  // namespace

// Looks up or makes a raster of the element drawn through the linear transform `lin`: none
// when it would be too large, or when Cairo could not make or draw it.
static cairo_surface_t* cachedRaster(const SvgDocument& doc, const std::string& id, const RasterKey& key, const Matrix& lin,
                                     Point& origin) {
    auto& cache = rasterCache();
    if (auto it = cache.entries.find(key); it != cache.entries.end()) {
        cache.lru.splice(cache.lru.begin(), cache.lru, it->second.lru);
        it->second.pass = cache.pass;
        origin = it->second.origin;
        return it->second.surface.get();
    }
    SurfacePtr s;
    if (auto p = cache.pending.find(key); p != cache.pending.end()) {
        // Made ahead: wait for it (a failed one is made here after all).
        if (auto made = p->second.surface.get()) s = std::move(*made);
        origin = p->second.origin;
        cache.pending.erase(p);
    }
    if (!s) {
        if (!finite(lin)) return nullptr;
        Rect b = doc.bounds(id);
        if (b.isEmpty()) return nullptr;
        int w = 0, h = 0;
        if (!rasterPlace(b, lin, origin, w, h)) return nullptr;
        s = makeImageSurface(CAIRO_FORMAT_ARGB32, w, h, "art raster");
        if (!s) return nullptr;
        {
            ContextPtr cr = makeContext(s.get(), "art raster");
            if (!cr) return nullptr;
            applyMatrix(cr.get(), Matrix::translation(-origin.x, -origin.y) * lin);
            doc.drawVector(cr.get(), id);
            if (cairoFailed(cr.get(), "art raster")) return nullptr;
        }
        cairo_surface_flush(s.get());
        if (cairoFailed(s.get(), "art raster")) return nullptr;
    }
    int h = cairo_image_surface_get_height(s.get());
    cache.lru.push_front(key);
    size_t bytes = size_t(cairo_image_surface_get_stride(s.get())) * size_t(h);
    cairo_surface_t* raw = s.get();
    cache.entries[key] = {std::move(s), origin, bytes, cache.lru.begin(), cache.pass};
    cache.bytes += bytes;
    ++cache.made;
    cache.evict();
    if (cache.entries.find(key) == cache.entries.end()) return nullptr;
    return raw;
}

cairo_surface_t* SvgDocument::raster(const std::string& id, double scale, Point& origin) const {
    if (!std::isfinite(scale) || scale <= 0) return nullptr;
    int step = int(std::lround(std::log2(std::max(1e-3, scale)) * kStepsPerOctave));
    double q = std::pow(2.0, step / kStepsPerOctave);
    return cachedRaster(*this, id, RasterKey{this, id, {step, kStepKey, kStepKey, kStepKey}}, Matrix::scaling(q, q), origin);
}

// The key and the transform of an exact raster through `linear` (in steps of 1/4096); false
// for a transform no raster is made through.
static bool exactKey(const SvgDocument* doc, const std::string& id, const Matrix& linear, RasterKey& key, Matrix& lin) {
    if (!finite(linear) || std::abs(linear.a) > 1e6 || std::abs(linear.b) > 1e6 || std::abs(linear.c) > 1e6 ||
        std::abs(linear.d) > 1e6)
        return false;
    long long k[4] = {std::llround(linear.a * 4096), std::llround(linear.b * 4096), std::llround(linear.c * 4096),
                      std::llround(linear.d * 4096)};
    lin = Matrix{k[0] / 4096.0, k[1] / 4096.0, k[2] / 4096.0, k[3] / 4096.0, 0, 0};
    key = RasterKey{doc, id, {k[0], k[1], k[2], k[3]}};
    return lin.invertible();
}

cairo_surface_t* SvgDocument::rasterExact(const std::string& id, const Matrix& linear, Point& origin) const {
    RasterKey key;
    Matrix lin;
    if (!exactKey(this, id, linear, key, lin)) return nullptr;
    return cachedRaster(*this, id, key, lin, origin);
}

bool SvgDocument::prefetchWhole(const Matrix& linear) const {
    auto& cache = rasterCache();
    RasterKey key;
    Matrix lin;
    if (source_.empty() || !exactKey(this, "", linear, key, lin)) return false;
    if (cache.entries.count(key) || cache.pending.count(key) || cache.pending.size() >= kMaxPrefetches) return false;
    Point origin;
    int w = 0, h = 0;
    if (!rasterPlace(viewBox_, lin, origin, w, h)) return false;
    // The worker draws from its own handle of the same file: a handle is not shared between
    // threads. What it makes is what drawing here would make; on any fault it gives none.
    auto job = [path = source_, vb = viewBox_, lin, origin, w, h]() -> std::shared_ptr<SurfacePtr> {
        GError* err = nullptr;
        GObjectPtr<RsvgHandle> handle(rsvg_handle_new_from_file(path.c_str(), &err));
        GErrorPtr failure(err);
        if (!handle) return nullptr;
        rsvg_handle_set_dpi(handle.get(), 72);
        SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
        ContextPtr cr(cairo_create(s.get()));
        applyMatrix(cr.get(), Matrix::translation(-origin.x, -origin.y) * lin);
        RsvgRectangle vp = viewportOf(vb);
        GError* drawErr = nullptr;
        bool ok = rsvg_handle_render_document(handle.get(), cr.get(), &vp, &drawErr);
        GErrorPtr drawFailure(drawErr);
        if (!ok || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
        cr.reset();
        cairo_surface_flush(s.get());
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
        return std::make_shared<SurfacePtr>(std::move(s));
    };
    try {
        cache.pending[key] = {std::async(std::launch::async, std::move(job)).share(), origin, cache.pass};
    } catch (const std::system_error&) {
        return false;  // no thread to be had: the raster is made when first drawn
    }
    return true;
}

void SvgDocument::clearCache() {
    auto& c = rasterCache();
    c.entries.clear();
    c.lru.clear();
    c.pending.clear();
    c.bytes = 0;
}

size_t SvgDocument::cacheBytes() { return rasterCache().bytes; }

void SvgDocument::setCacheBudget(size_t bytes) {
    rasterCache().budget = bytes;
    rasterCache().evict();
}

size_t SvgDocument::cacheBudget() { return rasterCache().budget; }

void SvgDocument::beginRenderPass() {
    auto& c = rasterCache();
    ++c.pass;
    std::erase_if(c.pending, [&c](const auto& p) { return p.second.pass + 2 < c.pass; });
}

size_t SvgDocument::rastersMade() { return rasterCache().made; }

SvgArt::SvgArt(std::shared_ptr<SvgDocument> doc, std::string elementId) : doc_(std::move(doc)), id_(std::move(elementId)) {
    if (!doc_) throw std::invalid_argument("SvgArt: no document");
    bounds_ = doc_->bounds(id_);
    // A whole document covering much of the screen is most likely a screen's backdrop, drawn
    // unscaled on the stage: its raster is begun at once on a worker, while the frame's
    // scripts run.
    const Stage& st = Runtime::get().stage();
    Matrix screen = st.screenMatrix();
    double screenArea = double(st.fullScreenWidth()) * st.fullScreenHeight();
    if (id_.empty() && screenArea > 0 && bounds_.width * bounds_.height * std::abs(screen.determinant()) >= screenArea / 4)
        doc_->prefetchWhole(screen);
}

bool SvgArt::tooSmallToSee(const Matrix& device) const {
    if (!finite(device) || minStretch(device) < kMinStretch) return true;
    Rect db = device.apply(bounds_);
    if (db.width < kTooSmallToSee || db.height < kTooSmallToSee) return true;
    // A sliver: even its longest side squeezed into the thinnest direction.
    return minStretch(device) * std::max(bounds_.width, bounds_.height) < kTooSmallToSee;
}

void SvgArt::renderSelf(cairo_t* cr, const Matrix& device, double alpha) const {
    if (alpha <= 0 || bounds_.isEmpty() || tooSmallToSee(device)) return;
    double scale = std::max(device.scaleX(), device.scaleY());
    // Skip art entirely outside the clip.
    Rect db = device.apply(bounds_);
    double cx1, cy1, cx2, cy2;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    cairo_restore(cr);
    if (db.right() < cx1 || db.x > cx2 || db.bottom() < cy1 || db.y > cy2) return;

    // Art that looks as it did last time (or is drawn for the first time): a 1:1 blit at whole
    // pixels of a raster made through exactly this transform.
    bool steady = device.a == last_.a && device.b == last_.b && device.c == last_.c && device.d == last_.d;
    bool firstDraw = last_.a == 0 && last_.b == 0 && last_.c == 0 && last_.d == 0;
    last_ = device;
    Point origin;
    if (steady || firstDraw) {
        if (cairo_surface_t* s = doc_->rasterExact(id_, device, origin)) {
            cairo_save(cr);
            cairo_identity_matrix(cr);
            double px = origin.x + std::round(device.tx), py = origin.y + std::round(device.ty);
            cairo_set_source_surface(cr, s, px, py);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
            if (alpha >= 1) {
                cairo_rectangle(cr, px, py, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
                cairo_fill(cr);
            } else {
                cairo_paint_with_alpha(cr, alpha);
            }
            cairo_restore(cr);
            return;
        }
    } else {
        // Drawn from a scale step while it moves: once it holds still the exact raster is drawn.
        requestRefinement();
    }

    int step = int(std::lround(std::log2(std::max(1e-3, scale)) * kStepsPerOctave));
    double q = std::pow(2.0, step / kStepsPerOctave);
    cairo_surface_t* s = doc_->raster(id_, scale, origin);
    cairo_save(cr);
    if (!s) {
        // Too large to cache at this scale: draw the vectors (a group no larger than the art).
        if (alpha < 1) {
            cairo_identity_matrix(cr);
            cairo_rectangle(cr, std::floor(db.x), std::floor(db.y), std::ceil(db.width) + 1, std::ceil(db.height) + 1);
            cairo_clip(cr);
        }
        applyMatrix(cr, device);
        if (alpha < 1) cairo_push_group(cr);
        doc_->drawVector(cr, id_);
        if (alpha < 1) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_restore(cr);
        return;
    }
    // A scaled or turned blit of the nearest step (within 4.5 % of the wanted scale).
    Matrix m = device * Matrix::scaling(1 / q, 1 / q) * Matrix::translation(origin.x, origin.y);
    applyMatrix(cr, m);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

bool SvgArt::hitSelf(double lx, double ly) const {
    if (!bounds_.contains(lx, ly)) return false;
    Point origin;
    constexpr double hitScale = 1.0;
    cairo_surface_t* s = doc_->raster(id_, hitScale, origin);
    if (!s) return true;
    int px = int(std::floor(lx * hitScale - origin.x)), py = int(std::floor(ly * hitScale - origin.y));
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (px < 0 || py < 0 || px >= w || py >= h) return false;
    const unsigned char* data = cairo_image_surface_get_data(s);
    uint32_t p = *reinterpret_cast<const uint32_t*>(data + py * cairo_image_surface_get_stride(s) + px * 4);
    return (p >> 24) > 8;
}

}  // namespace rt
