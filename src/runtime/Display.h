#pragma once
// The display list: display objects, containers, sprites, shapes, bitmaps and vector art.
//
// Display objects are owned by shared pointers; a child's link to its parent is weak.
// Coordinates: an object's local matrix maps its own space into its parent's. The "global"
// space is the stage's design space (1280 x 768); the concatenated matrix additionally
// includes the stage's exact-fit scale to the screen.
#include <cairo.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/Events.h"
#include "runtime/Geometry.h"

namespace rt {

class DisplayObjectContainer;
class Stage;
struct Image;

// A new number from one counter, for the versions of what display objects draw (graphics,
// bitmap pixels): two versions taken at different times always differ.
unsigned long long newRenderVersion();

// A renderer that drew an approximation which the next draw of the same display list
// improves (art drawn from a scale step while its transform changes) asks for that draw;
// the window's canvas takes the request after each frame and draws once more.
void requestRefinement();
bool takeRefinementRequest();

enum class BlendMode { Normal, Layer };

struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
    bool isIdentity() const {
        return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && alphaMultiplier == 1 &&
               redOffset == 0 && greenOffset == 0 && blueOffset == 0 && alphaOffset == 0;
    }
    // A tint: the colour mixed in by `amount` (0..1).
    static ColorTransform tint(unsigned rgb, double amount);
};

struct GlowFilter {
    unsigned color = 0xFF0000;
    double alpha = 1;       // values above 1 count as fully opaque
    double blurX = 6, blurY = 6;
    double strength = 2;
    int quality = 1;        // blur passes
    bool inner = false, knockout = false;
};

// A shadow of the object's shape, offset by `distance` points of the design canvas in the
// direction `angle` (degrees, clockwise from the x axis: 45 is down and right), blurred and
// drawn under the object; an inner shadow falls inside the object's shape, over it.
struct DropShadowFilter {
    double distance = 4, angle = 45;
    unsigned color = 0x000000;
    double alpha = 1;       // values above 1 count as fully opaque
    double blurX = 4, blurY = 4;
    double strength = 1;
    int quality = 1;        // blur passes
    bool inner = false;
};

// Filters in the order they were given; each one's effect comes from the object itself.
using BitmapFilter = std::variant<GlowFilter, DropShadowFilter>;

class DisplayObject : public EventDispatcher {
public:
    DisplayObject();
    ~DisplayObject() override;

    std::string name;

    // Transform
    double x() const { return x_; }
    double y() const { return y_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    double rotation() const { return rotation_; }
    void setX(double v) { x_ = v; }
    void setY(double v) { y_ = v; }
    void setScaleX(double v) { scaleX_ = v; }
    void setScaleY(double v) { scaleY_ = v; }
    void setScale(double v) { scaleX_ = scaleY_ = v; }
    void setRotation(double deg);
    void setPosition(double px, double py) { x_ = px; y_ = py; }
    Matrix localMatrix() const { return Matrix::compose(x_, y_, scaleX_, scaleY_, rotation_); }
    void setLocalMatrix(const Matrix& m);

    // Size in the parent's space (bounds with strokes, own transform applied, also without a
    // parent); setting it changes the scale, keeping its sign.
    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    double alpha() const { return alpha_; }
    void setAlpha(double a) { alpha_ = a; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    BlendMode blendMode() const { return blendMode_; }
    void setBlendMode(BlendMode m) { blendMode_ = m; }
    const ColorTransform& colorTransform() const { return colorTransform_; }
    void setColorTransform(const ColorTransform& ct) { colorTransform_ = ct; }
    // Every filter of the object, in order.
    const std::vector<BitmapFilter>& filterList() const { return filters_; }
    void setFilterList(std::vector<BitmapFilter> f) {
        filters_ = std::move(f);
        glows_.clear();
        for (auto& any : filters_)
            if (auto* g = std::get_if<GlowFilter>(&any)) glows_.push_back(*g);
    }
    // The glows among the filters; setting them replaces every filter.
    const std::vector<GlowFilter>& filters() const { return glows_; }
    void setFilters(std::vector<GlowFilter> f) { setFilterList({f.begin(), f.end()}); }

    // Masking: the mask is drawn nowhere itself; this object shows only where it has pixels.
    std::shared_ptr<DisplayObject> mask() const { return mask_; }
    void setMask(std::shared_ptr<DisplayObject> m);
    bool isMask() const { return !maskOf_.expired(); }

    // Pointer input
    bool mouseEnabled = true;

    // Tree
    DisplayObjectContainer* parent() const;
    std::shared_ptr<DisplayObjectContainer> parentShared() const { return parent_.lock(); }
    // The topmost ancestor below the stage (the game's root scene for objects on the stage),
    // or the topmost ancestor when the object is off the stage.
    DisplayObject* root() const;
    Stage* stage() const;
    bool onStage() const { return stage() != nullptr; }
    std::shared_ptr<DisplayObject> self() { return std::static_pointer_cast<DisplayObject>(shared_from_this()); }

    // Matrices and coordinates
    Matrix globalMatrix() const;        // local -> design (stage) space
    Matrix concatenatedMatrix() const;  // local -> screen pixels (includes the stage scale)
    // The map from design space back into this object's space. None when the object is
    // collapsed: its transform, an ancestor's or their product has no inverse (a scale of 0 on
    // an axis). A collapsed object covers no point: hit tests and pointer events never find it.
    std::optional<Matrix> globalInverse() const;
    Point localToGlobal(Point p) const { return globalMatrix().apply(p); }
    // None for a collapsed object: no local point corresponds to a design point.
    std::optional<Point> globalToLocal(Point p) const;

    // Bounds in the space of `space` (nullptr: own space).
    Rect getBounds(const DisplayObject* space) const;  // with strokes
    Rect getRect(const DisplayObject* space) const;    // without strokes
    // Own content and descendants, in own space.
    virtual Rect contentBounds(bool withStrokes) const;

    // Hit tests in global (design) coordinates; a collapsed object hits nothing.
    bool hitTestPoint(double gx, double gy, bool shapeFlag = false) const;
    bool hitTestObject(const DisplayObject& other) const;

    // A bubbling event goes to this object, then to each ancestor up to the stage (the path is
    // fixed before the first listener runs); stopPropagation ends it after the current object.
    using EventDispatcher::dispatchEvent;
    bool dispatchEvent(Event& e) override;

    // Library symbol or class name, set by the factory that made the object.
    const std::string& symbolName() const { return symbol_; }
    void setSymbolName(std::string s) { symbol_ = std::move(s); }
    virtual const char* kind() const { return "shape"; }

    // Tween access by property name: x, y, scaleX, scaleY, rotation, alpha, width, height.
    virtual std::optional<double> getProperty(std::string_view prop) const;
    virtual bool setProperty(std::string_view prop, double v);

    // Rendering. `device` maps this object's space to the target surface.
    void render(cairo_t* cr, const Matrix& parentDevice, double parentAlpha) const;
    // Draws own content and descendants with the given matrix, ignoring own transform,
    // visibility, alpha and effects (as drawing into a bitmap does).
    virtual void renderContent(cairo_t* cr, const Matrix& device, double alpha) const;
    // Own content only.
    virtual void renderSelf(cairo_t* cr, const Matrix& device, double alpha) const {}
    // Own content only: does the local point hit painted content?
    virtual bool hitSelf(double lx, double ly) const { return false; }
    // Own content and descendants (visible ones), local point.
    virtual bool hitContent(double lx, double ly) const { return hitSelf(lx, ly); }
    // Whether pointer events can target this object itself.
    virtual bool isInteractive() const { return false; }

    // Internal: parent links and stage notifications.
    void setParentInternal(const std::shared_ptr<DisplayObjectContainer>& p);
    virtual void notifyStage(bool added);

protected:
    virtual Rect selfBounds(bool withStrokes) const { return {}; }
    // Called by a container that takes this object in, once the old parent has let it go and
    // before the ADDED event: the object gets ready to be shown (a clip builds its first frame).
    virtual void onAddedToParent() {}

private:
    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true;
    BlendMode blendMode_ = BlendMode::Normal;
    ColorTransform colorTransform_;
    std::vector<BitmapFilter> filters_;
    std::vector<GlowFilter> glows_;  // the glows of filters_
    std::shared_ptr<DisplayObject> mask_;
    std::weak_ptr<DisplayObject> maskOf_;
    std::weak_ptr<DisplayObjectContainer> parent_;
    std::string symbol_;
    friend class DisplayObjectContainer;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

class DisplayObjectContainer : public DisplayObject {
public:
    bool mouseChildren = true;

    DisplayObject* addChild(DisplayObjectPtr child);
    DisplayObject* addChildAt(DisplayObjectPtr child, int index);
    DisplayObjectPtr removeChild(DisplayObject* child);
    DisplayObjectPtr removeChildAt(int index);
    void removeChildren();
    DisplayObject* getChildAt(int index) const;
    DisplayObjectPtr getChildAtShared(int index) const;
    DisplayObject* getChildByName(std::string_view n) const;
    int getChildIndex(const DisplayObject* child) const;
    void setChildIndex(DisplayObject* child, int index);
    int numChildren() const { return static_cast<int>(children_.size()); }
    bool contains(const DisplayObject* d) const;
    const std::vector<DisplayObjectPtr>& children() const { return children_; }

    // A named child cast to a type, or nullptr.
    template <class T> T* child(std::string_view n) const { return dynamic_cast<T*>(getChildByName(n)); }

    Rect contentBounds(bool withStrokes) const override;
    void renderContent(cairo_t* cr, const Matrix& device, double alpha) const override;
    bool hitContent(double lx, double ly) const override;
    bool isInteractive() const override { return true; }
    const char* kind() const override { return "sprite"; }
    void notifyStage(bool added) override;

private:
    std::vector<DisplayObjectPtr> children_;
};

// Vector drawing commands, replayed on every render.
class Graphics {
public:
    void clear();
    void beginFill(unsigned rgb, double alpha = 1);
    void endFill();
    void lineStyle(double thickness = -1, unsigned rgb = 0, double alpha = 1);  // thickness < 0: no line
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double cx, double cy, double x, double y);
    void drawRect(double x, double y, double w, double h);
    void drawRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH = -1);
    void drawCircle(double x, double y, double r);
    void drawEllipse(double x, double y, double w, double h);
    bool empty() const { return ops_.empty(); }
    // Changes whenever the commands change (never the same for two different command lists).
    unsigned long long version() const { return version_; }

    void render(cairo_t* cr, const Matrix& device, double alpha) const;
    Rect bounds(bool withStrokes) const;
    bool hit(double x, double y) const;
    // Sets cr's path (in its current user space) to the outline of the one filled area, for
    // clipping. False, leaving no path, when there are several filled areas, lines or none.
    bool singleFillOutline(cairo_t* cr) const;

private:
    enum class Op { Fill, EndFill, Line, Move, LineTo, Curve, Rect, RoundRect, Circle, Ellipse };
    struct Cmd { Op op; double v[6]; };
    std::vector<Cmd> ops_;
    mutable std::optional<Rect> boundsCache_[2];
    unsigned long long version_ = newRenderVersion();
    void changed() {
        boundsCache_[0].reset();
        boundsCache_[1].reset();
        version_ = newRenderVersion();
    }
};

class Shape : public DisplayObject {
public:
    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }
    void renderContent(cairo_t* cr, const Matrix& device, double alpha) const override { renderSelf(cr, device, alpha); }
    void renderSelf(cairo_t* cr, const Matrix& device, double alpha) const override { graphics_.render(cr, device, alpha); }
    bool hitSelf(double lx, double ly) const override { return graphics_.hit(lx, ly); }
    Rect contentBounds(bool withStrokes) const override { return graphics_.bounds(withStrokes); }
    const char* kind() const override { return "shape"; }

private:
    Graphics graphics_;
};

class Sprite : public DisplayObjectContainer {
public:
    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }
    bool buttonMode = false;
    bool useHandCursor = true;

    // The one pointer drag slot of the runtime.
    void startDrag(bool lockCenter = false, std::optional<Rect> bounds = std::nullopt);
    void stopDrag();

    void renderSelf(cairo_t* cr, const Matrix& device, double alpha) const override { graphics_.render(cr, device, alpha); }
    bool hitSelf(double lx, double ly) const override { return graphics_.hit(lx, ly); }
    Rect contentBounds(bool withStrokes) const override;

private:
    Graphics graphics_;
};

// A pixel buffer: premultiplied ARGB in a Cairo image surface.
class BitmapData {
public:
    // The largest width and height a bitmap can have; the constructor throws beyond it.
    static constexpr int MAX_SIDE = 8191;

    BitmapData(int width, int height, bool transparent = true, unsigned fillArgb = 0xFFFFFFFF);
    ~BitmapData();
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;

    // A bitmap holding the picture; none when the picture is empty or larger than MAX_SIDE.
    static std::shared_ptr<BitmapData> fromImage(const Image& img);
    Image toImage() const;
    std::shared_ptr<BitmapData> clone() const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool transparent() const { return transparent_; }
    Rect rect() const { return {0, 0, double(width_), double(height_)}; }

    void fillRect(const Rect& r, unsigned argb);
    // Draws the source's content and descendants with the given matrix (own transform ignored).
    void draw(const DisplayObject& source, const Matrix& m = {});
    unsigned getPixel32(int x, int y) const;  // unpremultiplied ARGB, 0 outside
    unsigned getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }
    void setPixel32(int x, int y, unsigned argb);
    void copyPixels(const BitmapData& src, const Rect& srcRect, Point dest);

    // The surface to draw into: its pixels count as changed from now on (see version()).
    cairo_surface_t* surface() {
        touch();
        return surface_;
    }
    // The surface to read from.
    cairo_surface_t* surface() const { return surface_; }
    void markDirty() {
        cairo_surface_mark_dirty(surface_);
        touch();
    }
    // Changes whenever the pixels may have changed: by the drawing calls, by markDirty and by
    // taking the surface to draw into. Never the same for two bitmaps.
    unsigned long long version() const { return version_; }

private:
    void touch() { version_ = newRenderVersion(); }
    int width_, height_;
    bool transparent_;
    cairo_surface_t* surface_;
    unsigned long long version_ = newRenderVersion();
};

class Bitmap : public DisplayObject {
public:
    explicit Bitmap(std::shared_ptr<BitmapData> data = nullptr, bool smoothing = true)
        : bitmapData(std::move(data)), smoothing(smoothing) {}
    std::shared_ptr<BitmapData> bitmapData;
    bool smoothing;
    void renderContent(cairo_t* cr, const Matrix& device, double alpha) const override { renderSelf(cr, device, alpha); }
    void renderSelf(cairo_t* cr, const Matrix& device, double alpha) const override;
    bool hitSelf(double lx, double ly) const override;
    Rect contentBounds(bool) const override;
    const char* kind() const override { return "bitmap"; }
};

// Cairo helpers shared by the renderers.
void applyMatrix(cairo_t* cr, const Matrix& m);
// Whether the transform maps to finite points and keeps some area: an object drawn through
// one that does not cannot be seen (and Cairo cannot draw through it).
bool drawableMatrix(const Matrix& m);
void setSourceRgb(cairo_t* cr, unsigned rgb, double alpha);

}  // namespace rt
