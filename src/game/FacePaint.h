#pragma once
// Painted makeup on the face-care screen (categories 11, 13 and 15).
//
// Pressing a painted item (the item panel's painting start) wears it at once, turns the
// pointer into the brush cursor `sb_mc`, shows the category's guides and then calls maskFun,
// which hides each of the item's two looks behind an empty paint layer set as its mask.
// While the cursor follows the pointer (its frame 1), every pointer move inside the bounding
// box of the doll's `hit_mc` drops a white dot of radius 5 into the paint layer of each
// unfinished area, revealing the look where the brush passed. At most every 100 ms, on a move,
// the coverage check compares the paint with the area's reference snapshot: when more than
// 98 % of the shape's pixels (alpha 16 and above) are painted, the area is done, shows its
// whole look and hides its guide in `xx_mc`.
//
// A paint layer keeps its dots in rasters, each dot drawn once: one at display resolution
// that masks the look, one at the area's own scale that the coverage check reads. The cost of
// a frame and of a check does not grow with the number of strokes.
//
// The stroke listener lives on the stage only while the cursor follows: it goes when the
// cursor rests (frame 2), when the cursor leaves the stage, and when no live unfinished area
// is left. Records hold the doll's children weakly and skip those that are gone.
//
// The root scene owns one FacePaint and must outlive it.
#include <memory>
#include <vector>

#include "runtime/Events.h"
#include "runtime/MovieClip.h"

namespace rt {
class Stage;
}  // namespace rt

namespace game {

class RootScene;

// Pixel counts of a coverage check.
struct Coverage {
    long long shape = 0;    // pixels of the reference whose ARGB value, unsigned, is > 0x0FFFFFFF
    long long painted = 0;  // of those, pixels whose paint value is > 0x0FFFFFFF as well
    // More than 98 % of a non-empty shape is painted.
    bool done() const { return shape > 0 && painted * 50 > shape * 49; }
    // painted / shape; 0 for an empty shape.
    double ratio() const { return shape > 0 ? double(painted) / double(shape) : 0.0; }
};

// Compares a reference snapshot with the paint, pixel by pixel over the part both cover.
Coverage measureCoverage(const rt::BitmapData& shape, const rt::BitmapData& paint);

// The paint layer of an area: an empty clip whose look is the dots painted so far.
class PaintLayer : public rt::Sprite {
public:
    // Display raster pixels per unit of the area's space (the face-care close-up enlarges the
    // doll 6.66 times).
    static constexpr double DISPLAY_RESOLUTION = 4;

    PaintLayer();

    // Makes empty rasters over `r` (the area's bounds in the layer's own space).
    void prepare(const rt::Rect& r);
    // A filled disc in the layer's own space, drawn once into both rasters.
    void dot(double x, double y, double radius, unsigned rgb = 0xFFFFFF);
    // Drops the drawing.
    void clear();

    // The paint at the area's own scale, pixel (0, 0) at r's top-left (none before prepare).
    const rt::BitmapData* coverage() const { return coverage_.get(); }
    const rt::Rect& area() const { return area_; }

private:
    rt::Rect area_;
    std::shared_ptr<rt::Bitmap> look_;
    std::shared_ptr<rt::BitmapData> coverage_;
};

// One area being painted.
struct MaskRecord {
    std::weak_ptr<rt::MovieClip> mc;            // the area clip; its first child is the look
    std::weak_ptr<rt::DisplayObject> mcXX;      // the area's guide in xx_mc
    std::shared_ptr<PaintLayer> drawLayer;      // the area clip's last child, the look's mask
    std::shared_ptr<rt::BitmapData> matchBmp;   // the area as drawn when painting started
    rt::Rect r;                                 // the area's bounds in its own space
    double percent = 0;                         // covered share at the last check; 1: done
    int m = 0;                                  // category
    int n = 0;                                  // area number, 1 or 2
};

class FacePaint : public rt::EventDispatcher {
public:
    static constexpr double DOT_RADIUS = 5;
    static constexpr unsigned DOT_COLOR = 0xFFFFFF;
    static constexpr int CHECK_INTERVAL_MS = 100;
    static constexpr unsigned SNAPSHOT_FILL = 0x00FFFFFF;
    static constexpr int CURSOR_FOLLOWS = 1, CURSOR_RESTS = 2;

    // The cursor's tool look (`sbFlag`) for a painted category.
    static int toolLook(int category) { return category - 10; }

    explicit FacePaint(RootScene& root);
    ~FacePaint() override;

    std::vector<MaskRecord> arrMask;  // the records of the category being painted, area 1 first
    int lastCheck = 0;                // ms of the last coverage check (or of the set-up)

    // Sets up both areas of category `num` and starts listening for strokes.
    void maskFun(int num);
    // Sets up one area: snapshot, layer blend mode, a fresh paint layer as the look's mask.
    // Throws when the area clip is missing or holds no look.
    MaskRecord fun(rt::MovieClip* mc, rt::DisplayObject* mcXX, int m, int n);
    // The stage's pointer-move listener while painting.
    void move_and_draw(rt::MouseEvent& e);
    // The coverage check of the unfinished areas.
    void check_bmp();

    // The cursor rested or left: the stroke listener goes (the records stay as painted).
    void stopPainting();
    // A new game: no records, no listener.
    void reset();
    // Whether the stroke listener is on the stage.
    bool painting() const;

private:
    void listen();
    void unlisten();
    rt::MovieClip* cursor() const;
    rt::DisplayObjectContainer* doll() const;
    void onCursorRests(rt::Event& e);
    bool anyOpen() const;

    RootScene& root_;
    std::weak_ptr<rt::Stage> stage_;            // where move_and_draw listens
    std::weak_ptr<rt::DisplayObject> watched_;  // the cursor whose rest ends painting
};

// The makeup cursor `sb_mc` (class `EL_346_6924复制_542`, also registered as "MakeupCursor"):
// frame 1 follows the pointer with its origin on it, shows tool look `sbFlag` of the root
// scene in its child `aa_mc`, takes no pointer events and hides the system pointer; frame 2
// rests in its brush cup at the place it was put and dispatches REST. Leaving the stage while
// following shows the system pointer again and dispatches REST too.
class MakeupCursor : public rt::MovieClip {
public:
    static constexpr const char* SYMBOL = "EL_346_6924复制_542";
    static constexpr const char* STAND_IN_SYMBOL = "MakeupCursor";
    static constexpr const char* REST = "makeupCursorRest";

    explicit MakeupCursor(std::shared_ptr<const rt::TimelineDef> def);
    ~MakeupCursor() override;
    bool following() const { return following_; }

private:
    void onFollowFrame();
    void onRestFrame();
    void onPointerMove(rt::MouseEvent& e);
    void onRemoved(rt::Event& e);
    void follow(double stageX, double stageY);
    void stopFollowing();

    bool following_ = false;
    bool homeKnown_ = false;
    double homeX_ = 0, homeY_ = 0;
    std::weak_ptr<rt::Stage> stage_;
};

// Registers the cursor symbol (both names) with rt::ClassRegistry; art in assets/art/paint/.
void registerPaintSymbols();

}  // namespace game
