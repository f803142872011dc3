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
// Both scenes run on one engine, fed by a table of each scene's tools: how a tool is used, what
// taking it shows (hint, model frame, panel), what each move and the end of its use do, its loop
// sounds and its timings. The names below are the entry points the scenes are known by.
//
// The root owns one ToolScenes; its frame 7 and 8 set-ups call toolSceneASetUp() and
// toolSceneBSetUp(). wireClips() gives the library's tool clips their frame actions: their
// sounds, and the calls of pla_Fun4, pla_Fun5 and pla1_Fun4 through the root. The root calls
// leaveScene() whenever it enters another frame, whatever the road: the scene's stage
// listeners, its pending steps, the held tool and its loop sound go with it.
// Children are looked up by name on each use: a missing one logs a line and ends the handler
// that needed it.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Events.h"

namespace rt {
class DisplayObject;
class MovieClip;
class Stage;
}  // namespace rt

namespace library {
struct ToolClipTimelines;
}

namespace game {

class RootScene;
class Sounds;

// One of the game's sound functions (Sounds::clickSound, ...), or the stop of the tool-loop
// channel `myChannel1` (Sounds::stopToolLoop).
using SoundFunction = void (Sounds::*)();

// Plays a sound function through the sound component of the root scene that `from` is part of;
// nothing when there is no root or no sound component.
void toolSound(const rt::DisplayObject& from, SoundFunction sound);
void toolSound(RootScene& root, SoundFunction sound);

class ToolScenes : public rt::EventDispatcher {
public:
    static constexpr int COUNTED_STEPS = 4;
    static constexpr double PARK_X = 1600;  // where the tool clip waits, right of the canvas

    // Gives the tool clips of the library their frame actions (call after the library has
    // registered them; their frames are in library::ToolClips).
    static void wireClips(const library::ToolClipTimelines& clips);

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

private:
    enum class Use;  // how a tool is used
    struct Tool;     // one tool of a scene's table
    struct Scene;  // what a scene's steps are fed with
    static const Scene& sceneA();
    static const Scene& sceneB();

    template <class F> void guard(const char* handler, F&& body);
    void later(double ms, void (ToolScenes::*step)());
    void sound(SoundFunction s);
    rt::Stage& stage() const;

    // ---- The engine ------------------------------------------------------------------------
    void setUp(const Scene& s);
    void listen(const Scene& s, bool add);
    void toolsAppear(const Scene& s);
    void offerNextTool(const Scene& s);
    void offerButton(int hintFrame);
    void countStep(const Scene& s);
    void finish(const Scene& s);
    void press(const Scene& s, rt::MouseEvent& e);
    bool pickUp(const Scene& s, rt::DisplayObject* target);
    void take(const Scene& s, const Tool& t, bool toPointer);
    void move(const Scene& s);
    void release(const Scene& s);
    void drop(const Tool& t);
    void stroke(const Tool& t);
    void rub(const Scene& s, const Tool& t);
    void checkMovement(const Scene& s);
    static const Tool* toolOn(const Scene& s, int dragFrame);  // the scene's tool on that frame, or none
    static const Tool& handed(const Scene& s, int dragFrame);  // the same, there by the table
    const Tool* held(const Scene& s) const;  // the tool the tool clip shows, if it is one of the scene's

    // The scenes' own steps: the brush button, the start button.
    void brushButton();
    void startButton();

    // ---- Clips -----------------------------------------------------------------------------
    struct ClipStep;
    void run(const std::vector<ClipStep>& steps);
    rt::MovieClip& clipAt(std::string_view path) const;  // a dotted path of children from the root
    rt::MovieClip& drag() const;
    rt::MovieClip& hint() const;
    rt::MovieClip& panel() const;
    rt::MovieClip& model(const Scene& s) const;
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
