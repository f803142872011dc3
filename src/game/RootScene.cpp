/*
 * Runs the game as a cycle of frame entries. The constructor hangs a script on each screen's
 * frame; the script prepares state and sets the screen up, at once or through the marker poll, and
 * the buttons wired then have handlers that move the playhead into the next entry. Sounds, panels,
 * painting and tool scenes are left to components that are reached through short forwards.
 * `personArray` and `personFlag` carry the outfit from screen to screen, and the title's script
 * clears them for a new round. Callbacks that may outlive the root hold it weakly.
 */
#include "game/RootScene.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <exception>

#include "ads/AdMobAsV3.h"
#include "dialogs/LeaveUi.h"
#include "dialogs/RateBoxExample.h"
#include "game/FacePaint.h"
#include "game/ItemPanel.h"
#include "game/Outfit.h"
#include "game/Preloader.h"
#include "game/ShowScreen.h"
#include "game/GameSounds.h"
#include "game/ToolScenes.h"
#include "localization/LocalizationGAMETITLE.h"
#include "nnetwork/NNetwork.h"
#include "runtime/BuildSettings.h"
#include "startup/BootUp.h"
#include "runtime/Log.h"
#include "runtime/Random.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/TextField.h"
#include "runtime/Tween.h"

namespace game {

namespace {

// Runs a step of a handler; any error ends it silently.
template <class F>
void quietly(F&& f) {
    // What ran before an error stays done and the rest is skipped: when the click sound throws in
    // `playHd`, the playhead does not move.
    try {
        f();
    } catch (...) {
    }
}

constexpr int kPaintGuideRestFrame = 8;
constexpr double kArrivalStartScale = 0.5;

}  // namespace

// No shared pointer owns the root yet while this runs, so `shared_from_this` cannot be used here.
// Work that needs it, such as `makeLeaveDialogs`, waits for the frame scripts and handlers.
RootScene::RootScene(std::shared_ptr<const rt::TimelineDef> def) : rt::MovieClip(std::move(def)) {
    name = "root1";
    personArray = newOutfit();
    sounds = std::make_shared<Sounds>(*this);
    show = std::make_shared<ShowScreen>(*this);
    paint = std::make_shared<FacePaint>(*this);
    panel = std::make_shared<ItemPanel>(*this);
    tools = std::make_shared<ToolScenes>(*this);
    preloader = std::make_shared<Preloader>(*this);
    // A new root is a new run: the start frame's preloader phase is up.
    preloaderActive.reset();
    preloaderActive.setPreloader(true);
    using Script = void (RootScene::*)();
    // The table holds pointers to virtual methods, so calling through them reaches a subclass's
    // override of a script.
    const std::pair<int, Script> scripts[] = {
        {FRAME_START, &RootScene::frame1Script},     {FRAME_TITLE, &RootScene::frame2Script},
        {FRAME_INTRO, &RootScene::frame3Script},     {FRAME_FACE_CARE, &RootScene::frame4Script},
        {FRAME_DRESS_UP, &RootScene::frame5Script},  {FRAME_SHOW, &RootScene::frame6Script},
        {FRAME_TOOLS_A, &RootScene::frame7Script},   {FRAME_TOOLS_B, &RootScene::frame8Script}};
    // A frame's script runs only when the root enters that frame from another one.
    for (auto [frame, script] : scripts)
        addFrameScript(frame, [this, script = script] {
            // Must come before the script: it wipes the poll that the script is about to set, and
            // it stamps the entry time from which `wireForward` measures the arrival.
            leaveScreen();
            (this->*script)();
        });
}

RootScene::~RootScene() = default;

std::vector<int> RootScene::newOutfit() { return newPersonArray(); }

void RootScene::showOutfit() { displayPerson(personArray, personMc()); }

void RootScene::resetGame(rt::Event&) {
    clickSound();
    // The qualification is needed because the method hides the free function of the same name.
    // `personFlag` decides which categories are cleared, so each screen's set-up has to set it
    // before the button can be pressed.
    game::resetGame(personArray, personFlag, personMc(), clip("sb_mc"));
}

// Sets `LOC` and `locTx` together, so `locTx` is empty until the first call. The function holds
// the catalogue weakly: `LOC` is what keeps it for this root, and a call after the catalogue has
// gone does nothing.
localization::LocalizationGAMETITLE& RootScene::catalogue() {
    if (!LOC) {
        LOC = localization::LocalizationGAMETITLE::INS();
        std::weak_ptr<localization::LocalizationGAMETITLE> loc = LOC;
        locTx = [loc](std::shared_ptr<rt::TextField> tf, std::string key, int maxLine, bool setY, std::string toCase,
                      bool toCenter) {
            if (auto l = loc.lock()) l->locText(tf, key, maxLine, setY, toCase, toCenter);
        };
    }
    return *LOC;
}

rt::MovieClip* RootScene::personMc() const {
    auto* s = saveMc();
    return s ? s->child<rt::MovieClip>("person_mc") : nullptr;
}

// ---- Sounds (forwarded to the sound component) ----------------------------------------

void RootScene::activateSound(bool activate) { if (sounds) sounds->activateSound(activate); }
void RootScene::resetButtonGlows() { if (sounds) sounds->resetButtonGlows(); }
void RootScene::makeGameSounds() { if (sounds) sounds->makeGameSounds(); }
void RootScene::restoreSoundToggles() { if (sounds) sounds->restoreSoundToggles(); }
void RootScene::replaySoundBookkeeping() { if (sounds) sounds->replaySoundBookkeeping(); }
void RootScene::makeEffectGlow() { if (sounds) sounds->makeEffectGlow(); }
void RootScene::clickSound() { if (sounds) sounds->clickSound(); }
void RootScene::introWakeSound() { if (sounds) sounds->introWakeSound(); }
void RootScene::introAlarmSound() { if (sounds) sounds->introAlarmSound(); }
void RootScene::introStopSound() { if (sounds) sounds->introStopSound(); }
void RootScene::introEndSound() { if (sounds) sounds->introEndSound(); }
void RootScene::onOver(rt::Event& e) { if (sounds) sounds->onOver(e); }
void RootScene::onOut(rt::Event& e) { if (sounds) sounds->onOut(e); }
void RootScene::onDown(rt::Event& e) { if (sounds) sounds->onDown(e); }
void RootScene::onUp(rt::Event& e) { if (sounds) sounds->onUp(e); }

// ---- Painting (forwarded to the paint component) -------------------------------------

void RootScene::resetPaintState() { if (paint) paint->reset(); }
void RootScene::maskFun(int num) { if (paint) paint->maskFun(num); }

// ---- Item panels (forwarded to the panel component) ------------------------------------

void RootScene::resetItemPanelState() { if (panel) panel->resetState(); }
void RootScene::wireCategoryTabs(int categories) { if (panel) panel->wireTabs(categories); }

// ---- Screen changes --------------------------------------------------------------------

void RootScene::leaveScreen() {
    // A poll that never found its marker would otherwise go on into the new screen and could run
    // the old screen's set-up there.
    off(rt::Event::ENTER_FRAME, this, &RootScene::onPollTick);
    pollMarker_.clear();
    pollSetUp_ = nullptr;
    if (tools) tools->leaveScene();
    if (panel) panel->leaveScreen();
    arrivedAtMs_ = rt::Runtime::get().nowMs();
}

double RootScene::arrivalLeftMs() const {
    // For a frame entered at 10000 ms, the clock at 10200 gives 300 left; at 10600 the difference
    // is -100 and the result is 0.
    return std::max(0.0, arrivedAtMs_ + ARRIVAL_MS - rt::Runtime::get().nowMs());
}

bool RootScene::arriving() const { return arrivalLeftMs() > 0; }

void RootScene::holdWhileArriving(rt::MouseEvent& e) {
    if (arriving()) e.stopImmediatePropagation();
}

// ---- Marker polling --------------------------------------------------------------------

void RootScene::pollMarker(std::string markerName, void (RootScene::*setUp)()) {
    // There is one slot for marker and set-up, so only one poll can wait at a time.
    pollMarker_ = std::move(markerName);
    pollSetUp_ = setUp;
    on(rt::Event::ENTER_FRAME, this, &RootScene::onPollTick);
}

void RootScene::onPollTick(rt::Event&) {
    if (pollMarker_.empty() || !pollSetUp_) {
        off(rt::Event::ENTER_FRAME, this, &RootScene::onPollTick);
        return;
    }
    // The marker is not there yet: the listener stays on and looks again at the next tick.
    if (!getChildByName(pollMarker_)) return;
    off(rt::Event::ENTER_FRAME, this, &RootScene::onPollTick);
    // The slot is copied out and emptied before the call, because a set-up may start a poll of its
    // own, directly or by moving the playhead. Emptying it afterwards would wipe that new poll.
    auto setUp = pollSetUp_;
    std::string marker = std::move(pollMarker_);
    // A moved-from string has no promised content, and `polling()` relies on this one being empty.
    pollMarker_.clear();
    pollSetUp_ = nullptr;
    // An error ends the set-up for this visit. The poll is already gone, so it is not tried again,
    // and the buttons wired before the error keep working.
    try {
        (this->*setUp)();
    } catch (const std::exception& e) {
        rt::log("[RootScene] set-up after " + marker + " ended: " + e.what());
    } catch (...) {
        rt::log("[RootScene] set-up after " + marker + " ended");
    }
}

// ---- Frame scripts ---------------------------------------------------------------------

namespace {
// One flag shared by all roots, not kept per object. It is read on entry to frame 1, so it has to
// be set before that.
bool& startUpRoadOn() {
    static bool on = false;
    return on;
}
}  // namespace

void RootScene::setStartUpRoad(bool on) { startUpRoadOn() = on; }
bool RootScene::startUpRoad() { return startUpRoadOn(); }

void RootScene::fitText(std::shared_ptr<rt::TextField> tf, const std::string& key, int maxLine, bool setY,
                        const std::string& toCase, bool toCenter) {
    // Does nothing until `catalogue()` has filled `locTx`.
    if (locTx) locTx(std::move(tf), key, maxLine, setY, toCase, toCenter);
}

void RootScene::makeAdWrapper() {
    const auto& bs = rt::buildSettings();
    auto& st = rt::stage();
    adMob = std::make_shared<ads::AdMobAsV3>(st, bs.androidUnits.banner, bs.androidUnits.interstitial, std::string(),
                                             std::string(), st.stageWidth(), st.stageHeight(), /*isChildDirected*/ false,
                                             /*testEnabled*/ false, /*preloadInterstital*/ true);
    // An interstitial is a full-screen phase from its show to its end.
    adMob->holdPreloader = startup::PreloaderActive::claim("AdMob interstitial");
    nnetwork::NNetwork::registerByName();
    // The stage is fetched when the dialog is asked for, not when the wrapper is made.
    adMob->showNoNetworkDialog = [] { return nnetwork::NNetwork::request(rt::Runtime::get().stageShared()); };
}

bool RootScene::adWrapperSupported() const { return adMob && adMob->isSupported(); }

void RootScene::makeRateBox(std::optional<std::string> appId) {
    // A missing id and an empty one both reach `create` as an empty string. Only whether the
    // optional holds a value tells them apart, and that alone turns the inline store view on.
    rateBox = dialogs::RateBoxExample::create(appId.value_or(""));
    // The in-app review holds the flag for its 10 seconds.
    rateBox->holdPreloader = startup::PreloaderActive::claim("in-app review");
    if (appId) rateBox->enableInlineStoreView();
}

void RootScene::makeLeaveDialogs() {
    // The root owns the dialogs, and they keep these callbacks; a strong pointer here would close
    // a cycle that keeps both alive. Once the root is gone, the questions about it answer false
    // and the commands do nothing.
    std::weak_ptr<RootScene> self = std::static_pointer_cast<RootScene>(shared_from_this());
    dialogs::LeaveUiHost host;
    host.activateSound = [self](bool on) {
        if (auto r = self.lock()) r->activateSound(on);
    };
    host.preloaderActive = [] { return startup::PreloaderActive::INS().toBoolean(); };
    host.talvornInterstitial = [self] {
        auto r = self.lock();
        return r && r->talvornInterstitial;
    };
    host.clearTalvornInterstitial = [self] {
        if (auto r = self.lock()) r->talvornInterstitial = false;
    };
    host.adsSupported = [self] {
        auto r = self.lock();
        return r && r->adWrapperSupported();
    };
    host.setAdVisibility = [self](bool visible) {
        if (auto r = self.lock())
            if (r->adMob) r->adMob->setVisibility(visible);
    };
    leaveui = dialogs::LeaveUi::create(rt::Runtime::get().stageShared(), std::move(host));
}

bool RootScene::resumeDialogUp() const { return leaveui && leaveui->resumeOn; }
bool RootScene::inBackground() const {
    return leaveui ? leaveui->backgroundMode : !rt::NativeApplication::instance().active();
}

// The slot asks the orchestrator for its settings menu; before the orchestrator exists (a
// quick start without the start-up road) the slot stays empty.
void RootScene::addSettingsButton(rt::DisplayObjectContainer& slot) {
    if (startup::BootUp::exists()) startup::BootUp::instance().addConfigBtn(slot);
}

void RootScene::frame1Script() {
    // Holds the playhead on the start frame until `startGame` calls `play()`.
    stop();
    if (auto* panel = getChildByName("bar_content")) bar_content = std::dynamic_pointer_cast<rt::MovieClip>(panel->self());
    if (startUpRoad()) {
        preloader->frame1Script();
        return;
    }
    catalogue();
    talvornInterstitial = false;
    TalVornOutClick = false;
    // `startGame` lowers the flag again at once, but an override of `startPreloader` that waits
    // keeps it up for the whole wait.
    preloaderActive.setPreloader(true);
    startPreloader();
}

void RootScene::startGame() {
    preloaderActive.setPreloader(false);
    // Playback runs on from frame 1 and is halted by the `stop()` in the title's script.
    play();
}

void RootScene::frame2Script() {
    ratingPoint();
    resetButtonGlows();
    personFlag = 1;
    sbFlag = 0;
    // Replay comes back through this frame, so each round begins with a bare doll whatever was
    // worn before.
    personArray = newOutfit();
    makeGameSounds();
    resetItemPanelState();
    resetPaintState();
    stop();
    pollMarker("detectMcC", &RootScene::initC);
}

void RootScene::initC() {
    restoreSoundToggles();
    wireForward(*this, "play_btn", &RootScene::playGame);
}

void RootScene::frame3Script() {
    // The poll is set before the glow is made, so an error in the glow does not cost the screen
    // its set-up.
    pollMarker("detectMcE", &RootScene::initE);
    makeEffectGlow();
}

void RootScene::initE() {
    // Hidden but wired straight away: making the button visible is all it needs later.
    if (auto* next = getChildByName("next_btn")) next->setVisible(false);
    wireForward(*this, "next_btn", &RootScene::nextGame);
    wireClick(*this, "more_btn", &RootScene::btnLinkHandler);
}

void RootScene::frame4Script() {
    if (auto* st = stage()) st->showPointer();
    if (auto* sb = clip("sb_mc")) {
        sb->gotoAndStop(2);
        sb->setVisible(true);
    }
    paintGuideToRest();
    // The show screen leaves `save_mc` on frame 2, so face care and dress-up each put it back on
    // frame 1 before the doll is looked up in it.
    if (auto* s = saveMc()) s->gotoAndStop(1);
    wireOutfitButtons();
    pollMarker("detectMcD", &RootScene::initD);
}

void RootScene::initD() {
    if (auto* doll = personMc()) sfFun1(doll->self());
    // Set before `openPanelAndShowOutfit` wires the reset button: with 1, a reset clears makeup
    // entries 11-15 and leaves the clothes alone.
    personFlag = 1;
    wireCategoryTabs(5);
    openPanelAndShowOutfit();
    wireForward(*this, "next_btn", &RootScene::nextGame1);
    wireClick(*this, "more_btn", &RootScene::btnLinkHandler);
}

// Face care and dress-up alike: the panel on its first tab (chosen), the outfit on the doll,
// the reset button wired.
void RootScene::openPanelAndShowOutfit() {
    // Each clip is looked up inside the one before it, after that one is on its frame. If one is
    // absent, only the tab's mark is lost; the outfit and the reset button still follow.
    if (auto* wp = clip("wp_mc")) {
        wp->gotoAndStop(1);
        if (auto* inner = wp->child<rt::MovieClip>("wp"))
            if (auto* tab = inner->child<rt::MovieClip>("ctrl_mc1")) tab->gotoAndStop(2);
    }
    // The whole list is applied again on each visit, so makeup chosen in face care is still on the
    // doll in dress-up.
    showOutfit();
    wirePress(*this, "reset_btn", &RootScene::resetGame);
}

void RootScene::frame5Script() {
    stop();
    if (auto* s = saveMc()) s->gotoAndStop(1);
    pollMarker("detectMcA", &RootScene::initA);
    wireOutfitButtons();
}

void RootScene::initA() {
    paintGuideToRest();
    if (auto* doll = personMc()) sfFun(doll->self());
    // From here a reset clears entries 1-10 and keeps the makeup.
    personFlag = 2;
    wireCategoryTabs(10);
    openPanelAndShowOutfit();
    wireForward(*this, "show_btn", &RootScene::showGame);
    wireClick(*this, "more_btn", &RootScene::btnLinkHandler);
}

void RootScene::frame6Script() {
    houseInterstitialPoint();
    stop();
    // The show stage is part of save_mc, so that a picture of save_mc shows it.
    if (auto* s = saveMc()) s->gotoAndStop(2);
    showScreenScript();
    pollMarker("detect2Mc", &RootScene::init2);
}

void RootScene::init2() {
    showScreenSetUp();
    wireForward(*this, "replay_btn", &RootScene::replayGame);
}

void RootScene::frame7Script() {
    stop();
    toolSceneASetUp();
}

void RootScene::frame8Script() {
    stop();
    toolSceneBSetUp();
}

void RootScene::wireOutfitButtons() {
    if (show) show->wireOutfitButtons();
}

void RootScene::showScreenScript() {
    if (show) show->showScreenScript();
}

void RootScene::showScreenSetUp() {
    if (show) show->init2();
}

void RootScene::toolSceneASetUp() { tools->toolSceneASetUp(); }
void RootScene::toolSceneBSetUp() { tools->toolSceneBSetUp(); }
void RootScene::pla_Fun4() { tools->pla_Fun4(); }
void RootScene::pla_Fun5() { tools->pla_Fun5(); }
void RootScene::pla1_Fun4() { tools->pla1_Fun4(); }

// ---- Flow ------------------------------------------------------------------------------

void RootScene::playGame(rt::Event&) {
    std::weak_ptr<RootScene> self = std::static_pointer_cast<RootScene>(shared_from_this());
    // The way on is handed over as a continuation, which need not run before this call returns. If
    // the root has gone by then, it does nothing.
    interstitialPoint([self] {
        if (auto r = self.lock()) r->playHd();
    });
}

void RootScene::playHd() {
    quietly([this] {
        clickSound();
        nextFrame();
    });
}

void RootScene::leaveToolSceneA() {
    quietly([this] { nextFrame(); });
}

void RootScene::leaveToolSceneB() {
    std::weak_ptr<RootScene> self = std::static_pointer_cast<RootScene>(shared_from_this());
    interstitialPoint([self] {
        // The error guard sits inside the continuation, because one around `interstitialPoint`
        // would no longer be active if the continuation ran later. Frame 4 lies behind frame 8,
        // hence a jump and not `nextFrame`.
        if (auto r = self.lock()) quietly([&r] { r->gotoAndStop(FRAME_FACE_CARE); });
    });
}

void RootScene::nextGame(rt::Event&) {
    quietly([this] {
        clickSound();
        // The frame after the intro is face care (4). Stepping on would skip the tool scenes,
        // which lie at 7 and 8 but are played first.
        if (currentFrame() == FRAME_INTRO) gotoAndStop(FRAME_TOOLS_A);
        else nextFrame();
    });
}

void RootScene::nextGame1(rt::Event&) {
    quietly([this] {
        // The ordinary pointer and the cursor clip's frame 2 are restored before the move, while
        // `sb_mc` of this frame can still be found.
        if (auto* st = stage()) st->showPointer();
        if (auto* sb = clip("sb_mc")) sb->gotoAndStop(2);
        clickSound();
        nextFrame();
    });
}

void RootScene::showGame(rt::Event&) {
    quietly([this] {
        clickSound();
        gotoAndStop(LABEL_SHOW);
    });
}

void RootScene::replayGame(rt::Event&) {
    quietly([this] {
        rt::log("replay here");
        replaySoundBookkeeping();
        gotoAndStop(FRAME_TITLE);
    });
}

int RootScene::randomNumber(int low, int high) const {
    // With low 3 and high 5 the factor is 3: a random value of 0.99 gives floor(2.97) = 2 and so
    // 5, while 0 gives 3. `high` must not be below `low`.
    return int(std::floor(rt::random() * double(1 + high - low))) + low;
}

// ---- Helpers ---------------------------------------------------------------------------

void RootScene::paintGuideToRest() {
    auto* doll = personMc();
    if (!doll) return;
    if (auto* guide = doll->child<rt::MovieClip>("xx_mc")) guide->gotoAndStop(kPaintGuideRestFrame);
}

// Has no arrival hold, unlike `wireForward`, so it suits buttons that stay on their screen, such
// as reset.
void wirePress(RootScene& root, std::string_view child, void (RootScene::*handler)(rt::Event&)) {
    if (auto* c = root.getChildByName(child)) c->on(rt::MouseEvent::MOUSE_DOWN, &root, handler);
}

// Call it once per button and visit: a second call during the pop-in would take the shrunken scale
// for the full one.
void wireForward(RootScene& root, std::string_view child, void (RootScene::*handler)(rt::Event&)) {
    auto* c = root.getChildByName(child);
    if (!c) return;
    // Before the handler, so that a held press never reaches it.
    c->on(rt::MouseEvent::MOUSE_DOWN, &root, &RootScene::holdWhileArriving, 1);
    c->on(rt::MouseEvent::MOUSE_DOWN, &root, handler);
    const double left = root.arrivalLeftMs();
    // When the marker was found only after the arrival had ended, the button keeps its full size
    // and takes presses at once.
    if (left <= 0) return;
    // The button pops in from half its size while its screen arrives.
    const double sx = c->scaleX(), sy = c->scaleY();
    c->setScaleX(sx * kArrivalStartScale);
    c->setScaleY(sy * kArrivalStartScale);
    // The scales read before shrinking are the goal, so a button at 1.2 starts at 0.6 and returns
    // to 1.2. With 300 ms left the tween lasts 0.3 seconds, which ends it as the hold on presses
    // lifts.
    rt::Tweens::to(c->self(), left / 1000, {{"scaleX", sx}, {"scaleY", sy}}, rt::Eases::elasticOut);
}

void wireClick(RootScene& root, std::string_view child, void (RootScene::*handler)(rt::Event&)) {
    if (auto* c = root.getChildByName(child)) c->on(rt::MouseEvent::CLICK, &root, handler);
}

}  // namespace game
