/*
 * Puts a resume panel over the game when the application goes to the background, and a leave
 * question when the back or menu key is pressed. Application events choose the panel, and
 * putOnTop() and takeOff() move the whole clip on and off the stage. The stage events that follow
 * do the rest: arrival centres the clip, shows the banner and hides the ads, and removal brings
 * the ads back. resumeOn records whether the resume panel is the one waiting for a click. The game
 * is reached only through the host functions, which may be empty.
 */
#include "dialogs/LeaveUi.h"

#include "dialogs/DialogTexts.h"
#include "library/DialogSymbols.h"
#include "runtime/Log.h"
#include "ads/AdMobAsV3.h"
#include "runtime/Runtime.h"
#include "startup/GameRoot.h"
#include "startup/PreloaderActive.h"
#include "talvorn/TalVorn.h"

namespace dialogs {

namespace {

// The size of the space in which the banner's inner numbers in bannerPlacement() are written.
constexpr double kBannerContainerW = 780, kBannerContainerH = 300;

// An empty function or a thrown std::exception counts as no, so a failing host question cannot
// break off the event handler that asked it.
bool truth(const std::function<bool()>& fn) {
    if (!fn) return false;
    try {
        return fn();
    } catch (const std::exception& e) {
        rt::log(std::string("[LEAVEUI] ") + e.what());
        return false;
    }
}

}  // namespace

// The functions that need the game root look it up at each call instead of keeping it, so the host
// can be made before the root exists and follows a root that is replaced. Without a root the
// questions answer false and the commands do nothing.
LeaveUiHost LeaveUi::gameRootHost() {
    using startup::IGameRoot;
    LeaveUiHost h;
    h.activateSound = [](bool on) {
        if (auto* root = IGameRoot::current()) root->activateSound(on);
    };
    h.preloaderActive = [] { return startup::PreloaderActive::INS().toBoolean(); };
    h.talvornInterstitial = [] {
        auto* root = IGameRoot::current();
        return root && root->talvornInterstitialUp();
    };
    h.clearTalvornInterstitial = [] {
        if (auto* root = IGameRoot::current()) root->setTalvornInterstitial(false);
    };
    h.adsSupported = [] {
        auto* root = IGameRoot::current();
        auto ad = root ? root->adWrapper() : nullptr;
        return ad && ad->isSupported();
    };
    h.setAdVisibility = [](bool visible) {
        auto* root = IGameRoot::current();
        if (auto ad = root ? root->adWrapper() : nullptr) ad->setVisibility(visible);
    };
    return h;
}

std::shared_ptr<LeaveUi> LeaveUi::create(std::shared_ptr<rt::Stage> stage, LeaveUiHost host, int uiWidth, int uiHeight) {
    useCatalogueTexts();
    // Done before construction, because the constructor takes its timeline from the library.
    library::defineDialogSymbols();
    auto ui = rt::create<LeaveUi>(Token{}, std::move(stage), std::move(host), uiWidth, uiHeight);
    ui->listen();
    return ui;
}

LeaveUi::LeaveUi(Token, std::shared_ptr<rt::Stage> stage, LeaveUiHost host, int uiWidth, int uiHeight)
    : rt::MovieClip(library::leaveUiTimeline()), _stage(stage), _mc(std::move(host)) {
    setSymbolName(library::SYMBOL_LEAVE_UI);
    name = "leaveui";
    // Without a stage the design size stands in, so the sizes below are still defined.
    _stageWidth = stage ? stage->stageWidth() : rt::Stage::DESIGN_WIDTH;
    _stageHeight = stage ? stage->stageHeight() : rt::Stage::DESIGN_HEIGHT;
    // Size: both 0, 95 % of the stage width at the design's proportions; one given, the
    // other from the proportions; both given, as they are. Whole numbers, cut.
    if (uiWidth <= 0 && uiHeight <= 0) {
        // A stage 1001 wide gives 950.95, cut to 950; onAddedToStage() then places the clip at x =
        // 25.5.
        uiWidth = int(_stageWidth * 0.95);
        uiHeight = int(double(uiWidth) * DESIGN_HEIGHT / DESIGN_WIDTH);
    } else if (uiHeight <= 0) {
        uiHeight = int(double(uiWidth) * DESIGN_HEIGHT / DESIGN_WIDTH);
    } else if (uiWidth <= 0) {
        uiWidth = int(double(DESIGN_WIDTH) * uiHeight / DESIGN_HEIGHT);
    }
    _uiWidth = uiWidth;
    _uiHeight = uiHeight;
    // When the caller gives both sizes the two ratios can differ, and the panels are stretched to
    // fit.
    _widthRatio = double(_uiWidth) / DESIGN_WIDTH;
    _heightRatio = double(_uiHeight) / DESIGN_HEIGHT;
    showBanner = [](const BannerPlacement& b, std::shared_ptr<rt::DisplayObject> host) {
        talvorn::TalVorn::show(b.type, b.x, b.y, b.width, b.height, std::move(host), b.containerX, b.containerY,
                               b.containerWidth, b.containerHeight, b.thumbSize);
    };
    exitApp = [] { rt::NativeApplication::instance().exit(0); };
}

LeaveUi::~LeaveUi() = default;

void LeaveUi::listen() {
    // The panels are looked up as children by name, so they must exist first; a panel not found is
    // skipped along with its scaling and handlers.
    buildIfNeeded();
    for (const char* name : {"resume_ui", "leave_ui"})
        if (auto* p = panel(name)) {
            // The panels are scaled, not the clip itself, which is why positions set on the clip
            // and the banner numbers use stage units and the ratios directly.
            p->setScaleX(_widthRatio);
            p->setScaleY(_heightRatio);
            p->setVisible(false);
        }
    auto& app = rt::NativeApplication::instance();
    app.on(rt::KeyboardEvent::KEY_DOWN, this, &LeaveUi::onKeyDown);
    app.on(rt::Event::DEACTIVATE, this, &LeaveUi::onDeactivate);
    app.on(rt::Event::EXITING, this, &LeaveUi::onExiting);
    app.on(rt::Event::ACTIVATE, this, &LeaveUi::onActivate);
    setVisible(false);
    on(rt::Event::ADDED_TO_STAGE, this, &LeaveUi::onAddedToStage);
    on(rt::Event::REMOVED_FROM_STAGE, this, &LeaveUi::onRemovedFromStage);
    if (auto* p = panel("resume_ui")) {
        p->buttonMode = true;
        // The panel takes the click as a whole, wherever inside it the player presses.
        p->mouseChildren = false;
        p->on(rt::MouseEvent::CLICK, this, &LeaveUi::onResumeClick);
    }
    if (auto* leave = panel("leave_ui")) {
        if (auto* yes = leave->child<rt::DisplayObject>("leaveui_yes")) yes->on(rt::MouseEvent::MOUSE_DOWN, this, &LeaveUi::onYes);
        if (auto* no = leave->child<rt::DisplayObject>("leaveui_no")) no->on(rt::MouseEvent::MOUSE_DOWN, this, &LeaveUi::onNo);
    }
}

rt::MovieClip* LeaveUi::panel(const char* n) const { return child<rt::MovieClip>(n); }

// Scales twice: from the 780 by 300 container space to the banner's design size, then by the
// clip's ratios. If the banner's design width were 390, cw would be 0.5, giving a container x of
// 10, a width of 371 and a thumb size of 121, each times wr. The thumb follows the width factors
// alone.
BannerPlacement LeaveUi::bannerPlacement() const {
    using D = library::DialogDesign;
    const double wr = _widthRatio, hr = _heightRatio;
    const double cw = D::BANNER_WIDTH / kBannerContainerW, ch = D::BANNER_HEIGHT / kBannerContainerH;
    return {"horizontal",     D::BANNER_X * wr,  D::BANNER_Y * hr, D::BANNER_WIDTH * wr, D::BANNER_HEIGHT * hr,
            20 * cw * wr,     20 * ch * hr,      742 * cw * wr,    264 * ch * hr,        242 * cw * wr};
}

// Exceptions end here so that the callers carry on; displayResumeUI() mutes first and must still
// show its panel afterwards.
void LeaveUi::sound(bool on) {
    if (!_mc.activateSound) return;
    try {
        _mc.activateSound(on);
    } catch (const std::exception& e) {
        rt::log(std::string("[LEAVEUI] activateSound: ") + e.what());
    }
}

void LeaveUi::onAddedToStage(rt::Event& e) {
    // Reacts to this clip's own arrival only, not to an event whose target is another object.
    if (e.target != this) return;
    setVisible(true);
    setX((_stageWidth - _uiWidth) / 2.0);
    setY((_stageHeight - _uiHeight) / 2.0);
    // A banner that fails is logged and the ads are still hidden below.
    try {
        if (showBanner) showBanner(bannerPlacement(), self());
    } catch (const std::exception& ex) {
        rt::log(std::string("[LEAVEUI] banner: ") + ex.what());
    }
    if (_mc.setAdVisibility && truth(_mc.adsSupported)) _mc.setAdVisibility(false);
}

void LeaveUi::onRemovedFromStage(rt::Event& e) {
    if (e.target != this) return;
    setVisible(false);
    if (_mc.setAdVisibility && truth(_mc.adsSupported)) _mc.setAdVisibility(true);
}

void LeaveUi::putOnTop() {
    // The stage is held weakly; once it is gone there is nothing to add to.
    auto st = _stage.lock();
    if (!st) return;
    st->addChild(self());
    library::fillDialogTexts(*this);  // the language may have changed since the last time
}

void LeaveUi::takeOff() {
    // Removal triggers onRemovedFromStage(), which hides the clip and shows the ads. Without a
    // parent nothing happens.
    if (auto* p = parent()) p->removeChild(this);
}

void LeaveUi::onDeactivate(rt::Event&) {
    backgroundMode = true;
    rt::log("onDeactivate called in talvorn class");
    // Asked once and kept, because the flag is cleared below. An interstitial that is up
    // suppresses the resume panel for this deactivation; once cleared, it no longer holds back the
    // next one.
    const bool tvi = truth(_mc.talvornInterstitial);
    if (!truth(_mc.preloaderActive) && !tvi) displayResumeUI();
    if (tvi && _mc.clearTalvornInterstitial) _mc.clearTalvornInterstitial();
}

void LeaveUi::onActivate(rt::Event&) {
    // The resume panel and the muted sound stay as they are until the player clicks.
    backgroundMode = false;
    rt::log("onActivate");
}

void LeaveUi::onExiting(rt::Event&) { sound(false); }

void LeaveUi::displayResumeUI() {
    rt::log("[LEAVEUI] displayResumeUIonResumeUI");
    sound(false);
    putOnTop();
    dispatchEvent(rt::Event(EVENT_RESUME_OPEN));
    if (auto* p = panel("leave_ui")) p->setVisible(false);
    if (auto* p = panel("resume_ui")) p->setVisible(true);
    resumeOn = true;
}

void LeaveUi::onResumeClick(rt::MouseEvent&) {
    // Ignores clicks when the resume panel is not waiting, so the close event and the sound switch
    // happen once for each opening.
    if (!resumeOn) return;
    dispatchEvent(rt::Event(EVENT_RESUME_CLOSE));
    if (auto* p = panel("resume_ui")) p->setVisible(false);
    takeOff();
    resumeOn = false;
    sound(true);
}

void LeaveUi::onKeyDown(rt::KeyboardEvent& e) {
    switch (e.keyCode) {
        case rt::Keyboard::BACK:
            // Stops the platform's own back action from running alongside the leave question.
            e.preventDefault();
            putOnTop();
            displayLeaveUI();
            break;
        case rt::Keyboard::MENU:
            putOnTop();
            displayLeaveUI();
            break;
        case rt::Keyboard::SEARCH: break;
        default: sound(false); break;
    }
}

// Only switches the panels, so putOnTop() has to come first. Clearing resumeOn makes the hidden
// resume panel's click handler inactive.
void LeaveUi::displayLeaveUI() {
    dispatchEvent(rt::Event(EVENT_LEAVE_OPEN));
    if (auto* p = panel("leave_ui")) p->setVisible(true);
    if (auto* p = panel("resume_ui")) p->setVisible(false);
    resumeOn = false;
}

void LeaveUi::onYes(rt::MouseEvent&) {
    // Leaves the application only while the question is really in front of the player: on the
    // stage and with its panel visible.
    if (!onStage() || !panel("leave_ui") || !panel("leave_ui")->visible()) return;
    rt::log("[LEAVEUI] exit");
    if (exitApp) exitApp();
}

void LeaveUi::onNo(rt::MouseEvent&) {
    if (!onStage()) return;
    // The ads come back through the removal handler, not from here.
    takeOff();
    resumeOn = false;
}

}  // namespace dialogs
