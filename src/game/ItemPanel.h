#pragma once
// The item panels of face care and dress-up, and the drag that puts an item on the doll.
//
// The panel is the root scene's clip `wp_mc` (library/PanelSymbols.h): frame j shows the page
// clip `p` of tab j, its child `wp` holds the tabs `ctrl_mc1`.. (frame 1 not chosen, 2 chosen).
// Rows and makeup pages wire their thumbnails through wireItem() each time they are shown, so
// a thumbnail carries its category `m`, its item number `n` and the three pointer listeners.
//
// Pressing a thumbnail of a painted category (11, 13, 15) starts painting (ending with the root
// scene's maskFun). Pressing any other
// takes the item off when it is worn, or else drags a copy `aa` of the thumbnail that puts the
// item on at the next pointer release reaching the root scene, wherever it happens.
//
// Sounds and the hover glows come from the root scene's `sounds` (without them the panel is
// silent and does not glow). The component belongs to the root scene that makes it and must
// not outlive it.
#include <memory>
#include <vector>

#include "library/PanelSymbols.h"
#include "runtime/Events.h"
#include "runtime/MovieClip.h"

namespace game {

class RootScene;
class Sounds;

// A clip of the panel that carries numbers once wired: a tab its tab number `n`, a thumbnail
// its category `m` and item number `n`.
class PanelClip : public rt::MovieClip {
public:
    using rt::MovieClip::MovieClip;
    int m = 0;
    int n = 0;
};

class ItemPanel : public rt::EventDispatcher {
public:
    static constexpr int FACE_CARE_TABS = library::kFaceCareTabs, DRESS_UP_TABS = library::kDressUpTabs;
    static constexpr int TAB_OFF = 1, TAB_ON = 2;
    static constexpr int GUIDES_NONE = 8;  // frame of the doll's xx_mc without a guide
    static constexpr int VOICE_DRAW = 30, VOICE_LINES = 11;

    explicit ItemPanel(RootScene& root);
    ~ItemPanel() override;

    // Gives the library's panel clips the game's parts: the thumbnails and tabs are PanelClips,
    // the rows and makeup pages wire their thumbnails through the panel each time they are
    // shown, the page arrows' presses go to nextHandler and prevHandler.
    static void wireClips(const library::PanelClipTimelines& clips);

    // The panel component of the root scene that holds `obj`, or nullptr.
    static ItemPanel* of(const rt::DisplayObject& obj);
    // Painted makeup: 11, 13 and 15.
    static bool isPainted(int category) { return category == 11 || category == 13 || category == 15; }

    // ---- State -------------------------------------------------------------------------------
    std::shared_ptr<rt::Sprite> aa;    // the dragged copy while a drag is under way
    int mFlag = 0, nFlag = 0;          // category and item number of the last pressed thumbnail
    std::vector<int> CurrentKuArray;   // RadomNumber's draws, at indexes 1..Current

    // ---- Set-up ------------------------------------------------------------------------------
    // Tab wiring: wpContrl the ten dress-up tabs, wpContrl1 the five face-care tabs.
    void wpContrl();
    void wpContrl1();
    // 5: wpContrl1, 10: wpContrl.
    void wireTabs(int tabs);
    // The title's reset: CurrentKuArray emptied.
    void resetState();
    // The root leaves the panel's screen, whatever the road: a drag under way ends without
    // putting its item on, and nothing of it listens any more.
    void leaveScreen();
    // A row or page wiring one of its thumbnails: n, m and the over, out and press listeners.
    void wireItem(PanelClip& thumb, int m, int n);

    // ---- Pointer handlers ----------------------------------------------------------------------
    void controlWp(rt::Event& e);    // dress-up tab press
    void controlWp1(rt::Event& e);   // face-care tab press: also stops the makeup cursor
    void mouseOverFun(rt::Event& e); // glow on the clip the listener is attached to
    void mouseOutFun(rt::Event& e);  // no glow
    void mouseDownWpFun(rt::Event& e);
    void aaUpHandler(rt::Event& e);  // on the root scene while a copy is dragged
    void nextHandler(rt::Event& e);  // page arrows: the next page, from the last to the first
    void prevHandler(rt::Event& e);  // the previous page, from the first to the last

    // Draws `Current` different whole numbers 1..Total into CurrentKuArray[1..Current].
    void RadomNumber(int Total, int Current);

private:
    rt::MovieClip* panelClip() const;  // the root's wp_mc
    rt::MovieClip& tab(int n) const;   // wp_mc's wp's ctrl_mc<n>; throws when missing
    Sounds* sounds() const;
    void wireTabs(int tabs, void (ItemPanel::*press)(rt::Event&));
    void pressTab(rt::Event& e, int tabs);
    void turnPage(int step);
    void stopMakeupCursor();
    void paintStart(int m, int n);
    void startDrag(const PanelClip& thumb);
    // Ends a drag: the copy leaves the screen and the root stops listening for the release.
    void dropCopy();

    RootScene* root_;
};

}  // namespace game
