#pragma once
// The more-games panel on the stage: the skin `McMoreGamesAppSkin` laid out on 1280 x 960 and
// scaled by stage width / 1280 across and stage height / 960 down, with 11 recycled rows
// `McMoreGamesAppBtn` in a container that scrolls by drag, fling and the two arrows.
//
// Scrolling. The container's y runs from 384 (the list's top: the first row at panel y 116)
// down to 75 - 128 x (n - 9) (the last row's lower edge at panel y 959); where the two cross
// (n up to 6) the top wins. The rows cover the list indices glbTop .. glbTop + 10; each 256
// pixels of scrolling two rows move from one end to the other and show their new indices.
// The recycling counter keeps step with the container (256 at the top).
//
// A frame: the arrow speed (if any) is the speed; while pressed, the speed is the pointer's
// move since the last frame and the peak follows the largest; released, the speed decays by
// 0.9 a frame and on the first released frame becomes the peak; the peak halves each frame.
// A press that moves more than 3 pixels in a frame is a scroll, and its release is no tap.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/MovieClip.h"
#include "runtime/Stage.h"
#include "talvorn/construct/MoreGamesApp.h"

namespace rt {
class TextField;
}

namespace talvorn::construct {

class MoreGamesApp::View {
public:
    static constexpr int BTN_H = 128;
    static constexpr int BTN_BORDER_OFFSET = 75;
    static constexpr int BTN_SCROLL_SPD = 36;
    static constexpr int VISIBLE_BUTTONS_ON_SCREEN = 8;
    static constexpr int ROWS = 11;
    static constexpr double TOP_Y = 384;
    static constexpr double LAYER_Y = -2 * BTN_H - 12;

    using Click = std::function<void(const GameInfo&)>;

    View(const MoreGamesApp& dataBase, Click sendClickFun);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    void redraw(const std::vector<std::string>& viewList);
    void show(rt::Stage* stage);
    bool visible() const { return open_; }
    void setVisible(bool on);
    // Called by the close button's release.
    std::function<void()> onClose;

    // One frame of the open panel (the skin's frame tick).
    void onFrame();
    // One move step of the list by d pixels (positive moves it up).
    void moveStep(int d);

    // State, for tests and diagnostics.
    rt::MovieClip& skin() { return *skin_; }
    double containerY() const;
    int shiftY() const { return shiftY_; }
    int glbTop() const { return glbTop_; }
    double speedY() const { return speedY_; }
    // The row clip at position j (0 the first shown), and the list index it shows.
    rt::MovieClip* rowAt(int j) const;
    int rowIndex(int j) const;
    // The bottom limit of the container's y for n games.
    static double bottomY(int n);

private:
    struct Row {
        std::shared_ptr<rt::MovieClip> clip;
        int index = 0;
        std::shared_ptr<GameInfo> record;
        std::shared_ptr<rt::DisplayObject> icon;
        // The record's picture drawn once at the placeholder's size.
        std::shared_ptr<rt::BitmapData> iconSource, iconScaled;
    };
    void drawRow(Row& row);
    void recycleForward();
    void recycleBack();
    void onStagePress(rt::Event& e);
    void onStageRelease(rt::Event& e);
    void onRowPress(Row* row);
    void onRowRelease(Row* row, rt::Event& e);
    void clearPress();
    int n() const { return int(viewList_.size()); }

    const MoreGamesApp& dataBase_;
    Click sendClickFun_;
    std::shared_ptr<rt::MovieClip> skin_;
    std::shared_ptr<rt::Sprite> layer_, container_;
    // The skin's art under and over the rows, drawn once at the screen's pixels.
    std::shared_ptr<rt::DisplayObject> backLayer_, frontLayer_;
    std::vector<std::unique_ptr<Row>> rows_;  // in order of place: rows_[0] shows glbTop
    std::vector<std::string> viewList_;
    std::weak_ptr<rt::Stage> stage_;
    rt::ListenerKey stageKey_ = rt::ListenerKey::unique();
    bool everOpened_ = false, open_ = false;
    int glbTop_ = 0;
    int shiftY_ = 256;
    double speedY_ = 0, speedYMax_ = 0;
    int mYLast_ = 0;
    bool press_ = false, pressLast_ = false, scrolling_ = false;
    int scrollSpeedEnterFrame_ = 0;
    Row* objHit_ = nullptr;
    int loadingFrame_ = 1;
};

}  // namespace talvorn::construct
