#pragma once
// The start frame of the root scene: its script starts every service the game uses (the
// start-up orchestrator, the catalogue, the ad wrapper, the cross-promotion client and its six
// listeners, the rating prompt, the stage, the leave and resume dialogs), then holds the game
// on the preloader panel until the orchestrator is initialised, the bar has run full (frame
// rate x delaycount counted frame ticks after that) and the 5-second timer has fired; a
// 1-second check then starts the game when neither the resume dialog nor the background
// state holds it back.
#include <memory>

#include "runtime/Events.h"

namespace rt {
class Timer;
}

namespace game {

class RootScene;

class Preloader {
public:
    explicit Preloader(RootScene& root);
    ~Preloader();

    // The frame 1 script of the shipped start.
    void frame1Script();

    // The frame-tick listener of the bar.
    void progressing(rt::Event& e);
    // The 5-second timer's completion.
    void startGamePreloader(rt::Event& e);
    // The 1-second start check.
    void doLoadGame();

    // The preloader's members.
    int delaycount = 5;
    double totalFrameToLoad = 0;
    double frameLoaded = 0;
    double percentage = 0;
    int interstitialSkip = 0;
    std::shared_ptr<rt::Timer> timerPreloader;
    unsigned intervalWaitLoadGame = 0;

    // The bar has run full and the start check runs.
    bool checking() const { return intervalWaitLoadGame != 0; }

private:
    void startServices();
    void listenToCrossPromotion();
    void makeRatingPrompt();
    void setUpStage();
    void resetBar();
    void fitTexts();

    RootScene& root_;
};

}  // namespace game
