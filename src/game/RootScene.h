#pragma once
// The game's root scene: one timeline clip whose eight numbered frames are the screens.
//
//   1 start-up   2 title   3 intro   4 face care   5 dress-up   6 show (label "show")
//   7 tool scene A   8 tool scene B          play order: 1, 2, 3, 7, 8, 4, 5, 6, back to 2
//
// The playhead stands still on a frame until a button moves it. Whatever moves it (a button,
// the tool scenes, a jump of the driver), entering a frame leaves the screen before: its marker
// poll and the tool scenes' stage listeners and pending steps go, and the new screen arrives.
// While a screen arrives (ARRIVAL_MS from its entry) its forward button takes no press and pops
// in, so that taps meant for the screen before never skip this one. Each visit of frames 2 to 6
// hands the screen's set-up to a frame-tick poll on the root that waits for the screen's
// marker child (detectMcC, detectMcE, detectMcD, detectMcA, detect2Mc); the set-up then runs
// once for that visit. Frames 1, 7 and 8 set up directly in their frame scripts.
//
// Every clip and service reaches the game through this object (the members contract below).
// What the other parts of the game do (sounds and toggles, the doll, the item panels,
// painting, the tool scenes, the gallery, ads, cross-promotion, start-up) is reached through
// the virtual seams further down; here they do nothing, and the screens still play through.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/ScreenSymbols.h"
#include "runtime/MovieClip.h"
#include "runtime/Value.h"
#include "startup/GameRoot.h"
#include "startup/PreloaderActive.h"

namespace rt {
class TextField;
}
namespace localization {
class LocalizationGAMETITLE;
}
namespace ads {
class AdMobAsV3;
}
namespace dialogs {
class LeaveUi;
class RateBoxExample;
}  // namespace dialogs

namespace game {

class Sounds;
class ShowScreen;
class FacePaint;
class ItemPanel;
class ToolScenes;
class ServiceHooks;
class Preloader;

class RootScene : public rt::MovieClip, public startup::IGameRoot {
public:
    // The screens' frames of the library's root timeline.
    using Frames = library::ScreenClips;
    static constexpr int FRAME_START = Frames::FRAME_START, FRAME_TITLE = Frames::FRAME_TITLE,
                         FRAME_INTRO = Frames::FRAME_INTRO, FRAME_FACE_CARE = Frames::FRAME_FACE_CARE,
                         FRAME_DRESS_UP = Frames::FRAME_DRESS_UP, FRAME_SHOW = Frames::FRAME_SHOW,
                         FRAME_TOOLS_A = Frames::FRAME_TOOLS_A, FRAME_TOOLS_B = Frames::FRAME_TOOLS_B;
    static constexpr const char* LABEL_SHOW = Frames::LABEL_SHOW;
    // A new outfit: this leading value, then no item in each of the fifteen categories.
    static constexpr int OUTFIT_LEAD = 28;
    static constexpr int OUTFIT_SIZE = 16;
    // How long a screen arrives: its forward button takes no press until then.
    static constexpr double ARRIVAL_MS = 500;

    // The catalogue's locText as a value: field, key, lines, set-y, case mode, centring.
    using LocTextFn = std::function<void(std::shared_ptr<rt::TextField> tf, std::string key, int maxLine, bool setY,
                                         std::string toCase, bool toCenter)>;

    explicit RootScene(std::shared_ptr<const rt::TimelineDef> def);
    ~RootScene() override;

    // ---- The members contract ------------------------------------------------------------
    std::shared_ptr<localization::LocalizationGAMETITLE> LOC;  // frame 1, once
    LocTextFn locTx;                                            // frame 1, once
    std::shared_ptr<ads::AdMobAsV3> adMob;                      // start-up
    std::shared_ptr<dialogs::LeaveUi> leaveui;                  // start-up
    std::shared_ptr<dialogs::RateBoxExample> rateBox;           // start-up, where ads are supported
    std::shared_ptr<rt::MovieClip> bar_content;                 // the preloader panel of frame 1
    // A full-screen phase is up: the preloader's true/false, or 1 while a phase holds it
    // (see startup::PreloaderActive: writers take a hold, only the preloader sets its own phase).
    startup::PreloaderActive& preloaderActive = startup::PreloaderActive::INS();
    bool talvornInterstitial = false;  // a cross-promotion screen is up, or was tapped
    bool TalVornOutClick = false;      // the player left through a cross-promotion tap
    std::vector<int> personArray;      // the outfit: OUTFIT_LEAD, then fifteen item numbers

    // Stop every sound (false) or restart the music (true).
    void activateSound(bool activate) override;

    // ---- The root as the services see it ---------------------------------------------------
    std::shared_ptr<rt::MovieClip> preloaderPanel() const override { return bar_content; }
    void fitText(std::shared_ptr<rt::TextField> tf, const std::string& key, int maxLine, bool setY,
                 const std::string& toCase, bool toCenter) override;
    std::shared_ptr<ads::AdMobAsV3> adWrapper() const override { return adMob; }
    std::shared_ptr<dialogs::LeaveUi> leaveDialogs() const override { return leaveui; }
    bool talvornInterstitialUp() const override { return talvornInterstitial; }
    void setTalvornInterstitial(bool up) override { talvornInterstitial = up; }

    // ---- Start-up ----------------------------------------------------------------------------
    // The shipped start: the frame 1 script starts the services and the preloader (the
    // program's run turns it on). Off, the root plays into the title at once, without services.
    static void setStartUpRoad(bool on);
    static bool startUpRoad();
    // The preloader of the shipped start (made with the root).
    std::shared_ptr<Preloader> preloader;
    // The services that the start frame makes (tests may replace them).
    virtual void makeAdWrapper();                          // adMob, holding preloaderActive for its interstitials
    virtual bool adWrapperSupported() const;               // adMob's isSupported
    virtual void makeRateBox(std::optional<std::string> appId);  // rateBox, with its inline store view
    virtual void makeLeaveDialogs();                       // leaveui
    // What holds the game back at the preloader's start check: the resume dialog is up, the
    // app is in the background (the leave dialogs' flags; without them, the app's activation).
    virtual bool resumeDialogUp() const;
    virtual bool inBackground() const;
    // The cross-promotion client's six events (priority 10 on its DISPACHER).
    virtual void talMoreAppsClicked(rt::Event& e);
    virtual void talMoreAppsDismissed(rt::Event& e);
    virtual void talBannerClicked(rt::Event& e);
    virtual void talInterstitialsClicked(rt::Event& e);
    virtual void talInterstitialsDismissed(rt::Event& e);
    virtual void talInterstitialsDisplayed(rt::Event& e);

    // The sounds, the toggles music_mc / music_mc1 and the button effects (made with the root).
    std::shared_ptr<Sounds> sounds;
    // The outfit's save and load buttons and the show screen (made with the root).
    std::shared_ptr<ShowScreen> show;
    // Painted makeup of the face-care screen (made with the root).
    std::shared_ptr<FacePaint> paint;
    // The item panels of face care and dress-up and the drag of an item (made with the root).
    std::shared_ptr<ItemPanel> panel;
    // The tool scenes of frames 7 and 8 (made with the root).
    std::shared_ptr<ToolScenes> tools;
    // Called by name from the tool scenes' clips; they forward to `tools`.
    void pla_Fun4();
    void pla_Fun5();
    void pla1_Fun4();

    // Outfit bookkeeping reset on each title visit.
    int personFlag = 1;  // 1 face care, 2 dress-up
    int sbFlag = 0;      // the makeup cursor's state

    static std::vector<int> newOutfit();

    // The catalogue (LOC), taken from its shared getter the first time it is needed.
    localization::LocalizationGAMETITLE& catalogue();

    // ---- Flow handlers (each catches every error; the root then stays where it was) --------
    void nextGame(rt::Event& e);     // intro's next: frame 3 to 7, else one frame on
    void nextGame1(rt::Event& e);    // face care's next: to frame 5
    void showGame(rt::Event& e);     // show button: to the frame labelled "show"
    void replayGame(rt::Event& e);   // replay: back to the title
    int randomNumber(int low = 0, int high = 1) const;  // uniform, low..high inclusive

    // Ways on that the screens' own logic calls.
    void startGame();         // the preloader is done: the root plays on into the title
    void playHd();            // after the first interstitial point: click, to the intro
    void leaveToolSceneA();   // tool scene A's next: one frame on (to 8)
    void leaveToolSceneB();   // tool scene B's next: second interstitial point, then frame 4
    virtual void playGame(rt::Event& e);  // title's Play: first interstitial point, then playHd

    // ---- Once-per-visit set-ups (run by the marker polls) ---------------------------------
    virtual void initC();  // title
    virtual void initE();  // intro
    virtual void initD();  // face care
    virtual void initA();  // dress-up
    virtual void init2();  // show

    // Starts polling for a marker child; the set-up runs on the first tick that finds it.
    // A later call (the next screen's) replaces a poll that has not fired yet.
    void pollMarker(std::string markerName, void (RootScene::*setUp)());
    bool polling() const { return !pollMarker_.empty(); }

    // ---- Screen changes --------------------------------------------------------------------
    // The current screen is still arriving (less than ARRIVAL_MS since the root entered it).
    bool arriving() const;
    // What of the arrival is left, in milliseconds (0 once it has arrived).
    double arrivalLeftMs() const;
    // A press listener that a forward button puts before its own: it swallows the press while
    // the screen arrives.
    void holdWhileArriving(rt::MouseEvent& e);

    // ---- Seams: filled by the parts of the game built elsewhere; here they do nothing ------
    // Start-up and preloader. The default starts the game at once.
    virtual void startPreloader() { startGame(); }
    // Sounds, toggles and button effects.
    // These forward to `sounds`.
    virtual void resetButtonGlows();      // glow values and the item glow lists (title)
    virtual void makeGameSounds();        // every library sound made anew (title)
    virtual void restoreSoundToggles();   // toggles restored and wired (title set-up)
    virtual void replaySoundBookkeeping();
    virtual void makeEffectGlow();        // the effect glow of the intro
    virtual void clickSound();
    virtual void introWakeSound();   // intro clip frame 2
    virtual void introAlarmSound();  // intro clip frame 62: the one-shot channel stopped, the alarm loop
    virtual void introStopSound();   // press on the alarm: the one-shot channel stopped
    virtual void introEndSound();    // intro clip frame 78
    virtual void onOver(rt::Event& e);
    virtual void onOut(rt::Event& e);
    virtual void onDown(rt::Event& e);
    virtual void onUp(rt::Event& e);
    // Doll, outfit, item panels, painting.
    virtual void resetItemPanelState();    // CurrentKuArray emptied (title); forwards to `panel`
    virtual void resetPaintState();        // arrMask emptied (title); forwards to `paint`
    // Painting set-up of a painted category, called by the item panel's painting start.
    void maskFun(int num);
    virtual void wireCategoryTabs(int categories);  // 5 on face care, 10 on dress-up; forwards to `panel`
    virtual void showOutfit();             // displayPerson with personArray and person_mc
    virtual void resetGame(rt::Event& e);  // the reset button: click, clear this screen's categories
    // Outfit save and load, the show screen.
    // These forward to `show`.
    virtual void wireOutfitButtons();    // btnSave2 / btnLoad2 (face care, dress-up)
    virtual void showScreenScript();     // the rest of the show frame's script
    virtual void showScreenSetUp();      // the show set-up before the replay wiring
    // Tool scenes: the set-ups of frames 7 and 8, done by `tools`.
    virtual void toolSceneASetUp();
    virtual void toolSceneBSetUp();
    // Ads, cross-promotion, rating.
    // These forward to `hooks` (ServiceHooks.cpp).
    virtual void ratingPoint();            // first step of every title visit
    virtual void interstitialPoint(std::function<void()> continueGame);
    virtual void houseInterstitialPoint();  // first step of the show frame
    virtual void btnLinkHandler(rt::Event& e);  // the more-games link
    void talvornMoreGames();                    // the more-games panel
    // The game's side of the services (made on first use).
    std::shared_ptr<ServiceHooks> hooks;
    ServiceHooks& serviceHooks();
    // The settings-menu button, added into its slot by the start-up orchestrator.
    virtual void addSettingsButton(rt::DisplayObjectContainer& slot);

    // ---- Frame scripts -------------------------------------------------------------------
    virtual void frame1Script();
    virtual void frame2Script();
    virtual void frame3Script();
    virtual void frame4Script();
    virtual void frame5Script();
    virtual void frame6Script();
    virtual void frame7Script();
    virtual void frame8Script();

    // Named children of the current frame (nullptr when absent).
    rt::MovieClip* clip(std::string_view name) const { return child<rt::MovieClip>(name); }
    rt::MovieClip* saveMc() const { return clip("save_mc"); }
    rt::MovieClip* personMc() const;  // save_mc's person_mc

private:
    // Runs at the entry of every frame, before its script.
    void leaveScreen();
    void onPollTick(rt::Event& e);
    void paintGuideToRest();
    void openPanelAndShowOutfit();

    std::string pollMarker_;
    void (RootScene::*pollSetUp_)() = nullptr;
    double arrivedAtMs_ = 0;  // when the current frame was entered (the runtime's clock)
};

// Adds a press handler of the root to a named child of the root, when it is there.
void wirePress(RootScene& root, std::string_view child, void (RootScene::*handler)(rt::Event&));
void wireClick(RootScene& root, std::string_view child, void (RootScene::*handler)(rt::Event&));
// The press handler of a button that leads on to another screen: it takes no press while its
// screen arrives, and pops in over what is left of the arrival.
void wireForward(RootScene& root, std::string_view child, void (RootScene::*handler)(rt::Event&));

}  // namespace game
