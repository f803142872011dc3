#pragma once
// The two tool scenes between the intro and face care: scene A on root frame 7 (toothpaste,
// brushing, two rinses, three tools worked over the face) and scene B on root frame 8
// (shampoo, shower, towel, dryer, a second shampoo, comb, spray).
//
// The tools first appear together and are then offered one at a time. The offered tool is
// picked up by a press or by the pointer entering it; it then follows the pointer as the tool
// clip `dragMc` and is used on the doll in one of three ways: dropped on the hint's target
// `hit1`, drawn through the points `hh1`, `hh2`, `hh3` in order (the tube), or worked over
// `hit1` until the progress bar `loadMc.bar` is full (one bar frame per pointer move over the
// target). Four counted steps end a scene: 1000 ms after the fourth its next button shows.
//
// The root owns one ToolScenes; its frame 7 and 8 set-ups call toolSceneASetUp() and
// toolSceneBSetUp(), and the clips' frame actions reach pla_Fun4, pla_Fun5 and pla1_Fun4 through
// the root. The root calls leaveScene() whenever it enters another frame, whatever the road:
// the scene's stage listeners, its pending steps, the held tool and its loop sound go with it.
// Children are looked up by name on each use: a missing one logs a line and ends the handler
// that needed it.
#include <string>
#include <string_view>

#include "runtime/Events.h"

namespace rt {
class DisplayObject;
class MovieClip;
class Stage;
}  // namespace rt

namespace game {

class RootScene;

// The game's sound functions that the tool scenes and their clips call, and the stop of the
// tool-loop channel `myChannel1`.
enum class ToolSound {
    click, panel, cream, mixer1, Waterspit, Lidopen, Toothpaste, Shampoo, applause, Wow,
    Brushing, Towel, Comb, Spray, shower, dryer, stopLoop
};

// Plays a sound function through the sound component of the root scene that `from` is part of;
// nothing when there is no root or no sound component.
void toolSound(const rt::DisplayObject& from, ToolSound sound);
void toolSound(RootScene& root, ToolSound sound);

class ToolScenes : public rt::EventDispatcher {
public:
    // Frames of the clips that the scenes drive.
    static constexpr int TOOLS_A = 6, TOOLS_B = 7, COUNTED_STEPS = 4;
    static constexpr int HINT_NONE = 1, HINT_DROP = 11, HINT_WORK = 12, HINT_STROKE_OR_START = 14, HINT_BRUSH = 15;
    static constexpr int PANEL_NONE = 1, PANEL_RUB = 2, PANEL_BRUSH = 3, PANEL_WATER = 4;
    static constexpr int BAR_END = 50, BAR_END_BRUSH = 100;
    // dragMc: 1 put away; scene A: tool n on n + 1 (2 is the brush), the tube's stroke on 10;
    // scene B: tool n on n + 10, the lathering hand on 20.
    static constexpr int DRAG_REST = 1, DRAG_BRUSH = 2, DRAG_RINSE1 = 3, DRAG_RINSE2 = 4, DRAG_CREAM = 5,
                         DRAG_SPONGE = 6, DRAG_FACE_TOWEL = 7, DRAG_TUBE = 10;
    static constexpr int DRAG_SHAMPOO1 = 11, DRAG_SHOWER = 12, DRAG_TOWEL = 13, DRAG_DRYER = 14, DRAG_SHAMPOO2 = 15,
                         DRAG_COMB = 16, DRAG_SPRAY = 17, DRAG_LATHER = 20;
    // The models: 1 rest, 2 cheer; scene A 3 brushing, 4 and 5 the rinses, 6 the face tools.
    static constexpr int MODEL_REST = 1, MODEL_CHEER = 2, MODEL_BRUSHING = 3, MODEL_RINSE1 = 4, MODEL_RINSE2 = 5,
                         MODEL_FACE = 6;
    static constexpr double PARK_X = 1600;  // where the tool clip waits, right of the canvas

    // `root` owns this component and outlives it.
    explicit ToolScenes(RootScene& root);
    ~ToolScenes() override;

    // ---- Scene state (reset by each set-up) ------------------------------------------------
    int countNum1 = 0;   // number of the tool offered last
    int countNum2 = 0;   // counted steps done
    int sndValue = 0;    // scene A's tool loop: 0 idle, 1 armed, 2 playing
    int sndValue1 = 0;   // scene B's tool loop
    int starthit2 = 0;   // tube stroke: 0 none, 1 pressed, 2 and 3 points passed, 4 done
    bool drawing2 = false;  // a press is held during the tube stroke
    int switcher = 0;    // movement check: the sample written next (0: a, 1: b)
    double posXa = 0, posYa = 0, posXb = 0, posYb = 0;
    int i1 = 0;          // loop counter

    // ---- Set-ups of root frames 7 and 8 ----------------------------------------------------
    void toolSceneASetUp();
    void toolSceneBSetUp();
    // The scene set up last is left (nothing when none is on): the stage listeners removed,
    // its pending steps dropped, a held tool let go with the pointer shown, the tool loop stopped.
    void leaveScene();

    // ---- Scene A ---------------------------------------------------------------------------
    void pla_Fun1();  // the tools appear
    void pla_Fun2();  // offer the next tool
    void pla_Fun3();  // the tube becomes the stroke tool
    void pla_Fun4();  // offer the brush button
    void pla_Fun5();  // a counted step is done
    void pla_Fun6();  // show the next button
    void downFun1(rt::MouseEvent& e);   // stage press
    void downFun1c(rt::MouseEvent& e);  // stage pointer-over
    void upFun1c(rt::MouseEvent& e);    // stage pointer move
    void upFun1(rt::MouseEvent& e);     // stage release
    void checkMovement1(rt::Event& e);  // stage frame tick: the loop sound

    // ---- Scene B ---------------------------------------------------------------------------
    void pla1_Fun1();  // the tools appear
    void pla1_Fun2();  // offer the next tool
    void pla1_Fun3();  // offer the start button
    void pla1_Fun4();  // hand the lathering tool to the pointer
    void pla1_Fun5();  // a counted step is done
    void pla1_Fun6();  // show the next button
    void downFun2(rt::MouseEvent& e);
    void downFun2c(rt::MouseEvent& e);
    void upFun2c(rt::MouseEvent& e);
    void upFun2(rt::MouseEvent& e);
    void checkMovement2(rt::Event& e);

    // ---- Both ------------------------------------------------------------------------------
    void dragFun();  // the tool clip follows the pointer, which hides
    void dropFun();  // the tool clip is put away (frame 1, x 1600), the pointer shows

    // Names of the scenes' tools: "tool" + n in scene A, "tool_" + n in scene B.
    static std::string toolNameA(int n) { return "tool" + std::to_string(n); }
    static std::string toolNameB(int n) { return "tool_" + std::to_string(n); }

private:
    template <class F> void guard(const char* handler, F&& body);
    void later(double ms, void (ToolScenes::*step)());
    void sound(ToolSound s);
    rt::Stage& stage() const;

    // Scene A's steps.
    bool pickUpA(rt::DisplayObject* target);
    void strokeMove();
    void rubA(int dragFrame);
    void dropA(int dragFrame);
    // Scene B's steps.
    bool pickUpB(rt::DisplayObject* target);
    void rubB(int dragFrame);
    void dropB();

    // Shared pieces.
    // What differs between the two scenes for the steps they share.
    struct SceneListeners {
        void (ToolScenes::*over)(rt::MouseEvent&);
        void (ToolScenes::*down)(rt::MouseEvent&);
        void (ToolScenes::*move)(rt::MouseEvent&);
        void (ToolScenes::*up)(rt::MouseEvent&);
        void (ToolScenes::*tick)(rt::Event&);
        const char* wash;     // the scene clip
        const char* nextBtn;  // its next button
        int tools;
        std::string (*toolName)(int);
    };
    static constexpr SceneListeners kSceneA{&ToolScenes::downFun1c, &ToolScenes::downFun1, &ToolScenes::upFun1c,
                                            &ToolScenes::upFun1,    &ToolScenes::checkMovement1, "washMc1",
                                            "next_btn1",            TOOLS_A,                     &ToolScenes::toolNameA};
    static constexpr SceneListeners kSceneB{&ToolScenes::downFun2c, &ToolScenes::downFun2, &ToolScenes::upFun2c,
                                            &ToolScenes::upFun2,    &ToolScenes::checkMovement2, "washMc2",
                                            "next_btn2",            TOOLS_B,                     &ToolScenes::toolNameB};
    // Entering a scene: panel and next button hidden, counts back to 0, tools hidden.
    void resetScene(const SceneListeners& s);
    // The tools appear together; `then` comes 1200 ms later.
    void toolsAppear(const SceneListeners& s, void (ToolScenes::*then)());
    // The next tool is offered with its hint.
    void offerNextTool(const SceneListeners& s);
    void listen(const SceneListeners& h, bool add);
    rt::MovieClip& drag() const;
    rt::MovieClip& hint() const;
    rt::MovieClip& panel() const;
    rt::MovieClip& model(std::string_view scene) const;
    void showHint(int frame);
    void panelIn(int frame);
    void panelOut();
    bool onTarget(std::string_view target) const;  // the held tool's hitMc over the hint's child
    bool nextButtonPressed(rt::DisplayObject* target, std::string_view button) const;

    RootScene& root_;
    bool inScene_ = false;  // a scene was set up and not yet left
    int visit_ = 0;         // counts the scenes left; a pending step runs only in its own visit
};

}  // namespace game
