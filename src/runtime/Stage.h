#pragma once
// The stage: the top of the display list, the design canvas scaled to the screen by exact
// fit, pointer input and the one drag slot.
#include <optional>

#include "runtime/Display.h"

namespace rt {

class Sprite;

enum class Cursor { Arrow, Hand, Hidden };

class Stage : public DisplayObjectContainer {
public:
    static constexpr int DESIGN_WIDTH = 1280;
    static constexpr int DESIGN_HEIGHT = 768;

    Stage(int screenWidth = DESIGN_WIDTH, int screenHeight = DESIGN_HEIGHT);

    // Under exact fit the stage keeps its design size; the screen is what it is shown on.
    int stageWidth() const { return DESIGN_WIDTH; }
    int stageHeight() const { return DESIGN_HEIGHT; }
    int fullScreenWidth() const { return screenW_; }
    int fullScreenHeight() const { return screenH_; }
    void setScreenSize(int w, int h);
    Matrix screenMatrix() const { return Matrix::scaling(double(screenW_) / DESIGN_WIDTH, double(screenH_) / DESIGN_HEIGHT); }
    double frameRate = 30;
    std::string scaleMode = "exactFit";
    std::string align = "";
    std::string displayState = "normal";
    std::weak_ptr<DisplayObject> focus;

    const char* kind() const override { return "stage"; }

    // Renders the whole stage at screen size.
    void renderTo(cairo_t* cr) const;

    // Pointer input in design coordinates. Events go to the topmost visible,
    // pointer-enabled object under the pointer and bubble to the stage.
    void pointerMove(double x, double y);
    void pointerDown(double x, double y);
    void pointerUp(double x, double y);
    double mouseX() const { return mouseX_; }
    double mouseY() const { return mouseY_; }
    bool pointerIsDown() const { return down_; }
    // The object pointer events would target at a design point (the stage when none).
    DisplayObject* pointerTargetAt(double x, double y);

    // The drag slot.
    void beginDrag(Sprite* s, bool lockCenter, std::optional<Rect> bounds);
    void endDrag(Sprite* s);
    Sprite* dragged() const;

    // System pointer visibility and the cursor the window should show.
    void hidePointer() { pointerHidden_ = true; }
    void showPointer() { pointerHidden_ = false; }
    bool pointerHidden() const { return pointerHidden_; }
    // A cursor that wins over the automatic choice (hand over button mode, else arrow);
    // none goes back to the automatic one. A hidden pointer stays hidden.
    void setForcedCursor(std::optional<Cursor> c) { forcedCursor_ = c; }
    std::optional<Cursor> forcedCursor() const { return forcedCursor_; }
    Cursor cursor() const;

private:
    // The pointer target, held by the caller while events go to it.
    DisplayObjectPtr pointerTargetHeld(double x, double y);
    void dispatchMouse(const DisplayObjectPtr& target, const char* type, double x, double y, DisplayObject* related = nullptr);
    void updateOver(double x, double y);
    void updateDrag();

    int screenW_, screenH_;
    double mouseX_ = 0, mouseY_ = 0;
    bool down_ = false;
    bool pointerHidden_ = false;
    std::optional<Cursor> forcedCursor_;
    std::weak_ptr<DisplayObject> over_, pressed_;
    std::weak_ptr<DisplayObject> drag_;
    bool dragLock_ = false;
    double dragDX_ = 0, dragDY_ = 0;
    std::optional<Rect> dragBounds_;
};

}  // namespace rt
