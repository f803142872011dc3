/*
 * Starts the services, then lets two clocks run side by side until both allow the game to begin.
 * The frame-tick listener fills the bar and, once it is full, sets a repeating check going; the
 * one-shot timer only raises `interstitialSkip`. Neither clock knows of the other: they meet in
 * `doLoadGame`, which the check calls until nothing holds it back. The ad wrapper, the dialogs and
 * the text fitter live on the root, so the order in which they are made there matters.
 */
#include "game/Preloader.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "game/RootScene.h"
#include "runtime/BuildSettings.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/TextField.h"
#include "startup/BootUp.h"
#include "talvorn/TalVorn.h"

namespace game {

namespace {

// Returns null for a missing panel, a missing child or a child that is no text field, so callers
// need a single test.
std::shared_ptr<rt::TextField> textOf(rt::DisplayObjectContainer* panel, std::string_view name) {
    auto* c = panel ? panel->getChildByName(name) : nullptr;
    return c ? std::dynamic_pointer_cast<rt::TextField>(c->self()) : nullptr;
}

rt::DisplayObject* barOf(rt::DisplayObjectContainer* panel) {
    auto* loadbar = panel ? panel->child<rt::DisplayObjectContainer>("loadbar") : nullptr;
    return loadbar ? loadbar->getChildByName("bar") : nullptr;
}

using Handler = void (RootScene::*)(rt::Event&);

}  // namespace

Preloader::Preloader(RootScene& root) : root_(root) {}

// The interval's lambda holds a bare `this`, so it must be cleared before the object goes.
Preloader::~Preloader() {
    if (intervalWaitLoadGame) rt::clearInterval(intervalWaitLoadGame);
    if (timerPreloader) timerPreloader->stop();
}

void Preloader::frame1Script() {
    startServices();
    setUpStage();
    root_.on(rt::Event::ENTER_FRAME, this, &Preloader::progressing);
    // Sets `delaycount`, from which the timer below takes its length: 5 * 1000 = 5000 ms.
    resetBar();
    interstitialSkip = 0;
    root_.preloaderActive.setPreloader(true);
    // On a second entry the earlier timer must not fire, or it would raise `interstitialSkip`
    // ahead of the new wait.
    if (timerPreloader) timerPreloader->stop();
    timerPreloader = std::make_shared<rt::Timer>(delaycount * 1000.0, 1);
    timerPreloader->on(rt::TimerEvent::TIMER_COMPLETE, this, &Preloader::startGamePreloader);
    timerPreloader->start();
    if (!root_.leaveui) root_.makeLeaveDialogs();
    fitTexts();
}

void Preloader::startServices() {
    auto boot = startup::BootUp::init();
    root_.addChild(boot);
    // Fills `locTx`, without which `fitTexts` returns at once.
    root_.catalogue();
    if (!root_.adMob) root_.makeAdWrapper();
    talvorn::TalVorn::init(root_.self(), rt::buildSettings().gameKey);
    root_.talvornInterstitial = false;
    listenToCrossPromotion();
    root_.TalVornOutClick = false;
    makeRatingPrompt();
}

void Preloader::listenToCrossPromotion() {
    using T = talvorn::TalVorn;
    const std::pair<const char*, Handler> listeners[] = {
        {T::MOREAPPS_CLICKED, &RootScene::talMoreAppsClicked},
        {T::MOREAPPS_DISMISSED, &RootScene::talMoreAppsDismissed},
        {T::BANNER_CLICKED, &RootScene::talBannerClicked},
        {T::INTERSTITIAL_CLICKED, &RootScene::talInterstitialsClicked},
        {T::INTERSTITIAL_DISMISSED, &RootScene::talInterstitialsDismissed},
        {T::INTERSTITIAL_DISPLAYED, &RootScene::talInterstitialsDisplayed}};
    for (auto [type, handler] : listeners) T::DISPACHER().on(type, &root_, handler, 10);
}

void Preloader::makeRatingPrompt() {
    // Needs `makeAdWrapper` to have run, since support is asked of the wrapper. A box that already
    // exists is kept.
    if (!root_.adWrapperSupported() || root_.rateBox) return;
    if (rt::device().manufacturer.find("Android") != std::string::npos) {
        rt::log("[rating] android enabled");
        root_.makeRateBox(std::nullopt);
    } else {
        root_.makeRateBox(std::string());
    }
}

void Preloader::setUpStage() {
    auto& st = rt::stage();
    st.align = "TL";
    st.scaleMode = "exactFit";
    st.displayState = "fullScreenInteractive";
}

void Preloader::resetBar() {
    totalFrameToLoad = frameLoaded = percentage = 0;
    delaycount = 5;
    auto* panel = root_.bar_content.get();
    if (auto t = textOf(panel, "Loader_txt")) t->setText("");
    if (auto* bar = barOf(panel)) bar->setScaleX(0);
}

void Preloader::fitTexts() {
    auto panel = root_.bar_content;
    if (!panel || !root_.locTx) return;
    if (auto t = textOf(panel.get(), "loading")) root_.locTx(t, "IDS_TR_LOADING", 1, true, "caseUp", true);
    if (auto t = textOf(panel.get(), "wait")) root_.locTx(t, "IDS_TR_PLEASE_WAIT", 1, true, "caseNo", true);
    // `wait2` is looked up only after this move because a clip's children depend on its frame. The
    // panel then rests on frame 2.
    panel->gotoAndStop(2);
    if (auto t = textOf(panel.get(), "wait2")) root_.locTx(t, "IDS_TR_PLEASE_WAIT", 1, true, "caseNo", true);
}

void Preloader::startGamePreloader(rt::Event&) {
    if (timerPreloader) timerPreloader->off(rt::TimerEvent::TIMER_COMPLETE, this, &Preloader::startGamePreloader);
    interstitialSkip = 1;
}

void Preloader::progressing(rt::Event&) {
    // Ticks before the orchestrator is ready are not counted, so the bar starts from 0 afterwards.
    if (!startup::BootUp::exists() || !startup::BootUp::instance().isInit()) return;
    try {
        talvorn::TalVorn::initByEvent();
        totalFrameToLoad = rt::stage().frameRate * delaycount;
        frameLoaded += 1;
        // At 30 frames per second the total is 30 * 5 = 150: tick 75 shows 50%, tick 149 shows 99%
        // and tick 150 ends the count. A frame rate of 0 gives a full bar on the first tick
        // instead of a division by zero.
        percentage = totalFrameToLoad > 0 ? frameLoaded / totalFrameToLoad : 1;
        const int shown = int(std::floor(percentage * 100));
        auto* panel = root_.bar_content.get();
        if (auto t = textOf(panel, "Loader_txt")) t->setText(std::to_string(shown) + "%");
        if (auto* bar = barOf(panel)) bar->setScaleX(std::min(percentage, 1.0));
        if (shown >= 100) {
            root_.off(rt::Event::ENTER_FRAME, this, &Preloader::progressing);
            if (!intervalWaitLoadGame) intervalWaitLoadGame = rt::setInterval([this] { doLoadGame(); }, 1000);
        }
    } catch (const std::exception& e) {
        // This tick ends here; the next one tries again.
    } catch (...) {
    }
}

void Preloader::doLoadGame() {
    // A refused check changes nothing and leaves the interval running, so the same questions are
    // asked again a second later.
    if (!interstitialSkip || root_.resumeDialogUp() || root_.inBackground()) return;
    rt::clearInterval(intervalWaitLoadGame);
    // Zero makes `checking()` false and tells the destructor that there is nothing left to clear.
    intervalWaitLoadGame = 0;
    // A run that has already left the start frame (a jump of the driver) keeps its screen.
    if (root_.currentFrame() == RootScene::FRAME_START) root_.startGame();
    else root_.preloaderActive.setPreloader(false);
}

}  // namespace game
