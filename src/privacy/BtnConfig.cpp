/*
 * Runs the corner settings menu from the moment its clip gets a parent until it takes itself off
 * again. onAddedToParent() finds menu and gear by child index; onStage() then runs once to pick
 * the quadrant, align, move the facade's two buttons in and start a check on each frame. onWatch()
 * is that check and removes the whole mount when it fails. The consent button's road is static and
 * needs no menu instance: it opens either the ad network's form or a popup, and reloadRights()
 * follows a completed form.
 */
#include "privacy/BtnConfig.h"

#include <cmath>
#include <stdexcept>

#include "consent/AdvertConsent.h"
#include "library/PrivacyPanelSymbols.h"
#include "privacy/PrivacyPolicy.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Stage.h"
#include "startup/BootUp.h"
#include "talvorn/TalVorn.h"
#include "talvorn/utils/StorageInstalledGames.h"

namespace privacy {

std::function<void()> BtnConfig::consentRerun;

namespace {
// Shared by all menus, so the completion listener is added on the first press that needs it and
// not again for later presses or later menus.
bool& rightsListening() {
    static bool on = false;
    return on;
}
// One key for the life of the process, so a listener added again after resetForTests() carries the
// same identity.
const rt::ListenerKey& rightsKey() {
    static const rt::ListenerKey k = rt::ListenerKey::unique();
    return k;
}
// Pass a std::string, not a literal: a char pointer converts to bool before it converts to an
// optional string, so a literal would print "true".
std::string textOf(bool b) { return b ? "true" : "false"; }
std::string textOf(const std::optional<std::string>& s) { return s ? *s : "null"; }
}  // namespace

void BtnConfig::define() {
    library::definePrivacyPanelSymbols();
    static bool registered = false;
    // Both tests are needed: the class is added on the first call even if the symbol name is
    // already taken, and added again if the registry has lost it since.
    if (registered && rt::ClassRegistry::has(library::SYMBOL_BTN_CONFIG)) return;
    registered = true;
    auto def = library::btnConfigTimeline();
    rt::ClassRegistry::add(library::SYMBOL_BTN_CONFIG, [def]() -> rt::DisplayObjectPtr { return rt::create<BtnConfig>(def); });
}

std::shared_ptr<rt::MovieClip> BtnConfig::makeMount() {
    define();
    return rt::ClassRegistry::createAs<rt::MovieClip>(library::SYMBOL_BTN_CONFIG_MC);
}

void BtnConfig::resetForTests() {
    consentRerun = nullptr;
    rightsListening() = false;
}

int BtnConfig::quadrantOf(double gx, double gy, double stageWidth, double stageHeight) {
    // Converting NaN or an infinity to long is undefined, so such points answer 1 before the
    // casts.
    if (!std::isfinite(gx) || !std::isfinite(gy)) return 1;
    long x = long(gx), y = long(gy);
    // On an 801 by 600 stage the halves are 400 and 300. The point (500, 100) gives 2, while
    // (400.9, 100) is cut to x = 400, matches no strict comparison and falls through to 1.
    long w = long(stageWidth / 2), h = long(stageHeight / 2);
    if (x < w && y < h) return 1;
    if (x > w && y < h) return 2;
    if (x > w && y > h) return 3;
    if (x < w && y > h) return 4;
    return 1;
}

BtnConfig::BtnConfig(std::shared_ptr<const rt::TimelineDef> def) : rt::MovieClip(std::move(def)) {}

BtnConfig::~BtnConfig() = default;

void BtnConfig::onAddedToParent() {
    rt::MovieClip::onAddedToParent();
    // Only the first parent counts; a clip that is moved later does not look up its children or
    // add its listener again.
    if (listening_ || started_) return;
    // Construction: the child named btnConfig hides; child 0 is the menu, child 1 the gear.
    if (auto* named = getChildByName("btnConfig")) named->setVisible(false);
    // Either pointer stays null when the child is missing or is no MovieClip, so the rest of the
    // class tests them before use.
    menu_ = numChildren() > 0 ? dynamic_cast<rt::MovieClip*>(getChildAt(0)) : nullptr;
    btnConfig_ = numChildren() > 1 ? dynamic_cast<rt::MovieClip*>(getChildAt(1)) : nullptr;
    listening_ = true;
    on(rt::Event::ADDED_TO_STAGE, this, &BtnConfig::onStage);
    // A clip that is already on the stage is started directly instead of waiting for the event;
    // started_ keeps a later event from running the set-up twice.
    if (stage()) {
        rt::Event e(rt::Event::ADDED_TO_STAGE);
        onStage(e);
    }
}

void BtnConfig::onStage(rt::Event&) {
    if (started_) return;
    started_ = true;
    off(rt::Event::ADDED_TO_STAGE, this, &BtnConfig::onStage);
    rt::Stage* st = stage();
    rt::Point o = localToGlobal({0, 0});
    // The quadrant is taken from the place the host gave the mount, so it must be read before
    // align() pushes the mount into a corner.
    quadrant_ = st ? quadrantOf(o.x, o.y, st->stageWidth(), st->stageHeight()) : 1;
    if (btnConfig_) {
        btnConfig_->mouseChildren = false;
        btnConfig_->on(rt::MouseEvent::MOUSE_DOWN, this, &BtnConfig::onGear);
    }
    // Quadrants 1 to 4 select frames 1, 3, 5 and 7; the even frame after each is the variant
    // chosen at the end of this method.
    if (menu_) menu_->gotoAndStop(1 + 2 * (quadrant_ - 1));
    align();
    auto& facade = PrivacyPolicy::INS();
    // The facade owns one clip per button, so a button is first taken off its former parent, which
    // may be an older menu's slot. The slot's first child makes way for it.
    auto putInto = [this](const char* slotName, const std::shared_ptr<rt::MovieClip>& button) {
        if (!menu_ || !button) return;
        auto* slot = menu_->child<rt::DisplayObjectContainer>(slotName);
        if (!slot) return;
        if (slot->numChildren() > 0) slot->removeChildAt(0);
        if (auto* p = button->parent()) p->removeChild(button.get());
        slot->addChild(button);
        button->setX(0);
        button->setY(0);
    };
    putInto("btnPrv", facade.btnMainPrivacy());
    putInto("btnCns", facade.btnMainConsent());
    if (auto* mount = parent()) {
        if (auto watched = mount->parentShared()) {
            watched_ = watched;
            // Moves the mount to the top of the host's children.
            watched->setChildIndex(mount, watched->numChildren() - 1);
            // A host that is no MovieClip leaves watchedFrame_ at 1. onWatch() then compares that
            // value with itself, and only the loss of the host or of the stage ends the menu.
            if (auto* clip = dynamic_cast<rt::MovieClip*>(watched.get())) watchedFrame_ = clip->currentFrame();
        }
    }
    watching_ = true;
    on(rt::Event::ENTER_FRAME, this, &BtnConfig::onWatch);
    auto consent = facade.btnMainConsent();
    // A consent button with a scale above 0 moves the menu one frame on, for example from 5 to 6
    // in quadrant 3.
    if (menu_ && consent && consent->scaleX() > 0) menu_->gotoAndStop(menu_->currentFrame() + 1);
}

void BtnConfig::align() {
    auto* mount = parent();
    if (!mount) return;
    auto& facade = PrivacyPolicy::INS();
    // The corner is deliberately far outside the stage; the clamp below brings the clip back to
    // the nearest edge. Without the magnet the mount keeps its place and is only clamped.
    if (facade.btnConfigMagnetCorner) {
        static constexpr double CORNER[4][2] = {{-5000, -5000}, {5000, -5000}, {5000, 5000}, {-5000, 5000}};
        mount->setX(CORNER[quadrant_ - 1][0]);
        mount->setY(CORNER[quadrant_ - 1][1]);
    }
    // The scale must be set before the coordinate conversions below, because it changes their
    // results.
    mount->setScaleX(facade.btnConfigSize);
    mount->setScaleY(facade.btnConfigSize);
    // With a border of 20 and a gear 60 wide, b is 10 and bw is 30, so on an 800 wide stage x is
    // held between 40 and 760, and a global x of 5000 becomes 760.
    int b = facade.btnConfigBorder - 10;
    int bw = btnConfig_ ? int(btnConfig_->width() / 2) : 0;
    int bh = btnConfig_ ? int(btnConfig_->height() / 2) : 0;
    rt::Stage* st = stage();
    if (!st) return;
    rt::Point o = localToGlobal({0, 0});
    double x = std::clamp(o.x, double(bw + b), double(st->stageWidth() - (bw + b)));
    double y = std::clamp(o.y, double(bh + b), double(st->stageHeight() - (bh + b)));
    if (bw + b > st->stageWidth() - (bw + b)) x = st->stageWidth() / 2.0;
    if (bh + b > st->stageHeight() - (bh + b)) y = st->stageHeight() / 2.0;
    // Only this clip moves inside the mount; the mount itself stays at its corner. Without a
    // finite local point the clip keeps its position.
    if (auto local = mount->globalToLocal({x, y})) {
        if (std::isfinite(local->x) && std::isfinite(local->y)) {
            setX(local->x);
            setY(local->y);
        }
    }
}

void BtnConfig::onGear(rt::Event&) {
    if (!menu_) return;
    menu_->setVisible(!menu_->visible());
    // The visibility has just been flipped, so the gear shows frame 2 while the menu is open and 1
    // while it is closed.
    if (btnConfig_) btnConfig_->gotoAndStop(menu_->visible() ? 2 : 1);
}

void BtnConfig::stopWatch() {
    watching_ = false;
    off(rt::Event::ENTER_FRAME, this, &BtnConfig::onWatch);
}

void BtnConfig::onWatch(rt::Event&) {
    auto watched = watched_.lock();
    int frame = watchedFrame_;
    // If the host is gone the cast gives null and the frame stays equal, so the test of watched
    // below is what ends the menu.
    if (auto* clip = dynamic_cast<rt::MovieClip*>(watched.get())) frame = clip->currentFrame();
    if (stage() && watched && frame == watchedFrame_) return;
    stopWatch();
    // Removing the mount may drop the last other reference to this clip while its own handler
    // runs; this one keeps it alive until the return.
    auto keep = self();
    if (auto* mount = parent()) {
        if (auto* p = mount->parent()) p->removeChild(mount);
    }
}

// --- The consent button ---

void BtnConfig::consentPressed() {
    auto& facade = PrivacyPolicy::INS();
    facade.setGlobalValue("int_from_menu", rt::Value(1));
    rt::Value fc = facade.getGlobalValue("int_fundingchoice");
    // Only a stored value of 1 leads to the ad network's form; an unset value or any other number
    // leads to the popup.
    if (!fc.isNone() && fc.toInt32() == 1) {
        rt::log("[CtrlEU] show consent form from funding choice");
        // The listener is in place before the form is loaded, so even an immediate completion
        // reaches reloadRights().
        if (!rightsListening()) {
            rightsListening() = true;
            consent::AdvertConsent::addEventListener(consent::AdvertConsent::COMPLETED, rightsKey(),
                                                     [](rt::Event&) { reloadRights(); });
        }
        consent::AdvertConsent::init();
        consent::AdvertConsent::instance().loadConsent(3);
    } else {
        rt::log("[CtrlEU] show consent form normal popup");
        if (auto& engine = facade.engine()) engine->makePopup("popup_parents_flag");
    }
    // Runs as soon as the form or popup has been asked for, without waiting for the player's
    // answer.
    if (consentRerun) consentRerun();
}

void BtnConfig::reloadRights() {
    talvorn::StorageInstalledGames* games = talvorn::TalVorn::storageInstalledGames();
    // Comes before the BootUp lookup, so the rights are reloaded even when there is nothing to log
    // through, and the log below shows the reloaded values.
    if (games) games->loadStorageRights();
    startup::BootUp* bootUp = nullptr;
    try {
        bootUp = &startup::BootUp::instance();
    } catch (const std::logic_error&) {
        return;  // no orchestrator, nothing to report through
    }
    auto& boot = *bootUp;
    bool hasConsent = consent::AdvertConsent::exists();
    // Answers "false" when no consent object exists, so instance() is not called in that case.
    auto check = [&](bool (consent::AdvertConsent::*fn)() const) {
        return hasConsent ? textOf((consent::AdvertConsent::instance().*fn)()) : std::string("false");
    };
    const std::string BAR = "==========================================================";
    auto line = [](const std::string& s) { startup::BootUp::log_trace(s); };
    line(BAR + " RESUME CONSENT BUTTON " + BAR);
    line("_ageToConsent : " + check(&consent::AdvertConsent::ageToConsent));
    line("_allEnabled : " + check(&consent::AdvertConsent::allEnabled));
    line("storageSupported : " + check(&consent::AdvertConsent::storageSupported));
    line("createPersonalisedAdsSupported : " + check(&consent::AdvertConsent::createPersonalisedAdsSupported));
    line("selectPersonalisedAdsSupported : " + check(&consent::AdvertConsent::selectPersonalisedAdsSupported));
    line("measureAdPerformanceSupported : " + check(&consent::AdvertConsent::measureAdPerformanceSupported));
    line(BAR + " EXCEL " + BAR);
    line("Age : " + boot.getContentRating());
    line("Country : " + textOf(boot.approximativeRegion()));
    line("Agree : " + std::to_string(boot.agree()));
    line("Iba : " + textOf(boot.isIBA()));
    line("OS : " + textOf(boot.os()));
    std::string tracking = hasConsent ? textOf(consent::AdvertConsent::instance().getTrackingId()) : "null";
    line("AdvertiserId : " + textOf(boot.advertiserId()) + " == DeviceId : " + tracking);
    line("Device Transmis Ad Request : " + check(&consent::AdvertConsent::measureAdPerformanceSupported));
    // "0" means there is no storage object, as distinct from "false" for a right that is refused.
    line("StorageInstalledGames Enable Write : " + (games ? textOf(games->enabledWrite()) : std::string("0")));
    line("StorageInstalledGames Enable Read : " + (games ? textOf(games->enabledRead()) : std::string("0")));
    line("Coppa EU : " + textOf(boot.isCoppaEU()));
    line("Coppa US : " + textOf(boot.isCoppa()));
    line("Coppa WR : " + textOf(boot.isCoppaWR()));
    line("Admob TagForUnderAgeOfConsent : " + textOf(boot.isCoppaEU()));
    line("Admob TagForChildDirectedTreatment : " + textOf(boot.isCoppa()));
    line("Admob NonPersonalisedAds : " + textOf(boot.isCoppaWR()));
    // The order matters: hasConsent guards both instance() calls. The tag is true only when GDPR
    // is supported and the age to consent is not reached.
    bool tag = hasConsent && consent::AdvertConsent::instance().gdprSupported() && !consent::AdvertConsent::instance().ageToConsent();
    line("AdvertConsent setTagForUnderAgeOfConsent : " + textOf(tag));
    line(BAR + " END RESUME " + BAR);
}

}  // namespace privacy
