#pragma once
// The leave and resume dialogs: one panel (library symbol "LeaveUi", 800 x 480 design) with
// two children, resume_ui (a tap anywhere resumes) and leave_ui (leaveui_yes leaves the app,
// leaveui_no stays). The panel is shown at 95 % of the stage width unless a size is given.
//
//   deactivation   backgroundMode = true; the resume dialog opens unless the host's
//                  preloaderActive or talvornInterstitial is set; a set talvornInterstitial
//                  is cleared, so the next deactivation is judged afresh
//   activation     backgroundMode = false; the resume dialog stays until tapped
//   Back / Menu    the leave dialog (Back's own system action is prevented)
//   Search         nothing
//   other keys     every sound stops (the host's activateSound(false))
//   exiting        every sound stops
//
// Keys come from rt::NativeApplication at priority 0: the cross-promotion client listens at
// priority 100 and stops a Back or Menu that closed its panel, so such a key never reaches
// the dialogs. While on the stage the panel hides the ad wrapper's banner view and shows
// the maker's games strip in its banner area.
//
// The host (the root scene) is reached through LeaveUiHost: an empty function is a member the
// host does not have (no sound calls, no banner-view calls, judged by preloaderActive alone).
// gameRootHost() is the game's root as the services see it (startup::IGameRoot::current(),
// read at each call) with the run's startup::PreloaderActive flag.
#include <functional>
#include <memory>
#include <string>

#include "runtime/MovieClip.h"

namespace rt {
class Stage;
}

namespace dialogs {

struct LeaveUiHost {
    std::function<void(bool on)> activateSound;
    std::function<bool()> preloaderActive;
    std::function<bool()> talvornInterstitial;
    std::function<void()> clearTalvornInterstitial;
    std::function<bool()> adsSupported;             // the host has `adMob` and it supports ads
    std::function<void(bool visible)> setAdVisibility;  // adMob's setVisibility
};

// Where the maker's games strip goes, in the panel's own space, and its inner container.
struct BannerPlacement {
    std::string type;
    double x, y, width, height;
    double containerX, containerY, containerWidth, containerHeight;
    double thumbSize;
};

class LeaveUi : public rt::MovieClip {
    struct Token {};

public:
    static constexpr const char* EVENT_RESUME_OPEN = "LEAVEUI_RESUME_OPEN";
    static constexpr const char* EVENT_RESUME_CLOSE = "LEAVEUI_RESUME_CLOSE";
    static constexpr const char* EVENT_LEAVE_OPEN = "LEAVEUI_LEAVE_OPEN";
    static constexpr const char* EVENT_LEAVE_CLOSE = "LEAVEUI_LEAVE_CLOSE";
    static constexpr int DESIGN_WIDTH = 800, DESIGN_HEIGHT = 480;

    // The panel for the stage and host; sizes 0 take 95 % of the stage width (see the sizing
    // rules in the source). It listens to the application for the life of the app.
    static std::shared_ptr<LeaveUi> create(std::shared_ptr<rt::Stage> stage, LeaveUiHost host = gameRootHost(),
                                           int uiWidth = 0, int uiHeight = 0);
    static LeaveUiHost gameRootHost();
    LeaveUi(Token, std::shared_ptr<rt::Stage> stage, LeaveUiHost host, int uiWidth, int uiHeight);
    ~LeaveUi() override;

    bool resumeOn = false;
    bool backgroundMode = false;

    // Shows the maker's games strip (default: TalVorn's banner in this panel).
    std::function<void(const BannerPlacement&, std::shared_ptr<rt::DisplayObject> host)> showBanner;
    // Leaves the application (default: rt::NativeApplication's exit).
    std::function<void()> exitApp;

    int uiWidth() const { return _uiWidth; }
    int uiHeight() const { return _uiHeight; }
    double widthRatio() const { return _widthRatio; }
    double heightRatio() const { return _heightRatio; }
    // The strip's placement for this panel's size.
    BannerPlacement bannerPlacement() const;

    // The application's notices and the panels' taps (public for the driver and tests).
    void onKeyDown(rt::KeyboardEvent& e);
    void onDeactivate(rt::Event& e);
    void onActivate(rt::Event& e);
    void onExiting(rt::Event& e);
    void displayResumeUI();
    void displayLeaveUI();

private:
    void listen();
    void onAddedToStage(rt::Event& e);
    void onRemovedFromStage(rt::Event& e);
    void onResumeClick(rt::MouseEvent& e);
    void onYes(rt::MouseEvent& e);
    void onNo(rt::MouseEvent& e);
    void putOnTop();
    void takeOff();
    void sound(bool on);
    rt::MovieClip* panel(const char* name) const;

    int _uiWidth = DESIGN_WIDTH, _uiHeight = DESIGN_HEIGHT;
    double _widthRatio = 1, _heightRatio = 1;
    std::weak_ptr<rt::Stage> _stage;
    LeaveUiHost _mc;
    int _stageWidth = 0, _stageHeight = 0;
};

}  // namespace dialogs
