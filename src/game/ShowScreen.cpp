#include "game/ShowScreen.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "extensions/Extensions.h"
#include "gallery/GallerySymbols.h"
#include "gallery/GalleryWallpaper.h"
#include "game/Outfit.h"
#include "game/RootScene.h"
#include "game/GameSounds.h"
#include "library/DollSymbols.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Audio.h"

namespace game {

namespace {

constexpr const char* kLog = "[ShowScreen] ";

// The most numbers a stored text can hold (a 16-bit byte count of single digits and commas):
// reading is bounded by it, and the length rule is checked on what was read.
constexpr std::size_t kMostStoredNumbers = 32768;

// The controls and the banner a picture must not show; the doll is drawn by itself.
constexpr const char* kHiddenWhileCapturing[] = {"person_mc", "replay_btn", "more_btn", "music_mc",
                                                 "btnSave", "btnWall", "talvorn_mc"};

template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        rt::log(std::string(kLog) + what + " ended: " + e.what());
    } catch (...) {
        rt::log(std::string(kLog) + what + " ended");
    }
}

}  // namespace

ShowScreen::ShowScreen(RootScene& root) : root_(root) {}

ShowScreen::~ShowScreen() = default;

// ---- The gallery ---------------------------------------------------------------------------

std::shared_ptr<gallery::GalleryWallpaper> ShowScreen::gallery(bool* readiedNow) {
    auto g = gallery::GalleryWallpaper::instance();
    if (readiedNow) *readiedNow = false;
    if (readied_.lock() != g) {
        std::weak_ptr<localization::LocalizationGAMETITLE> loc = root_.LOC;
        if (!root_.LOC) loc = localization::LocalizationGAMETITLE::INS();
        gallery::setMessageTextSource([loc](const std::string& key) -> std::string {
            auto catalogue = loc.lock();
            if (!catalogue) return "";
            return catalogue->getTxt(key).value_or("");
        });
        g->setSoundLibrary(gameSoundLibrary());
        g->e_gameTitle(GAME_TITLE);
        readied_ = g;
        if (readiedNow) *readiedNow = true;
    }
    return g;
}

// ---- Face care and dress-up ------------------------------------------------------------------

void ShowScreen::wireOutfitButtons() {
    guarded("the outfit buttons' set-up", [this] {
        const bool faceCare = root_.currentFrame() == RootScene::FRAME_FACE_CARE;
        if (faceCare || !wp2) {
            bool readiedNow = false;
            wp2 = gallery(&readiedNow);
            // Every face-care visit names the game again (the desktop's picture counter is read
            // back with it); a gallery readied just now has been named already.
            if (faceCare && !readiedNow) wp2->e_gameTitle(GAME_TITLE);
        }
        wp2->start(nullptr, &root_);
        if (auto* b = root_.getChildByName("btnSave2")) b->on(rt::MouseEvent::MOUSE_DOWN, this, &ShowScreen::onSaveBtn2);
        if (auto* b = root_.getChildByName("btnLoad2")) b->on(rt::MouseEvent::MOUSE_DOWN, this, &ShowScreen::onLoadBtn2);
        if (faceCare || !sndFx) sndFx = gameSoundLibrary()->make(SAVE_SOUND);
    });
}

void ShowScreen::onSaveBtn2(rt::Event&) { saveOutfit(); }

void ShowScreen::onLoadBtn2(rt::Event&) { loadOutfit(); }

bool ShowScreen::saveOutfit() {
    playEffect(sndFx);
    if (!wp2) wp2 = gallery();
    // The gallery shows the saved banner only when the slot was written, the error banner
    // otherwise.
    const bool stored = wp2->e_saveArr(root_.personArray, SLOT);
    if (!stored) rt::log(std::string(kLog) + "the outfit was not saved in " + SLOT);
    return stored;
}

bool ShowScreen::loadOutfit() {
    playEffect(sndFx);
    if (!wp2) wp2 = gallery();
    bool taken = false;
    const gallery::ListRead read = wp2->e_readArrChecked(SLOT, kMostStoredNumbers);
    const std::string refused = std::string(kLog) + "the saved outfit is refused: " + SLOT + " ";
    switch (read.status) {
        case gallery::ListRead::Status::Missing:
            rt::log(std::string(kLog) + "no outfit is saved yet");
            break;
        case gallery::ListRead::Status::Unreadable:
        case gallery::ListRead::Status::NotAList:
            rt::log(refused + "cannot be read: " + read.why);
            break;
        case gallery::ListRead::Status::Read:
            if (auto fault = outfitFault(read.list)) {
                rt::log(refused + "holds no outfit: " + *fault);
            } else {
                root_.personArray = read.list;
                taken = true;
            }
            break;
    }
    displayPerson(root_.personArray, root_.personMc());
    return taken;
}

std::optional<std::string> ShowScreen::outfitFault(const std::vector<int>& list) {
    // Any leading value and any length from 1 up: a category beyond the end wears nothing,
    // and entries after the last category are kept but never shown.
    if (list.empty()) return "it holds no numbers";
    const std::size_t categories = std::min(list.size(), std::size_t(RootScene::OUTFIT_SIZE));
    for (std::size_t k = 1; k < categories; ++k) {
        const int item = list[k];
        if (item == 0 || library::dollHasItem(int(k), item)) continue;
        return "category " + std::to_string(k) + " has no item " + std::to_string(item) + " (0 for none, 1 to " +
               std::to_string(library::dollItemCount(int(k))) + ")";
    }
    return std::nullopt;
}

// ---- The show screen -----------------------------------------------------------------------

void ShowScreen::showScreenScript() {
    guarded("the show frame's script", [this] { wp = gallery(); });
}

void ShowScreen::init2() {
    // Each step on its own: a failure leaves the rest of the screen working (the replay
    // button is wired after this).
    std::shared_ptr<rt::DisplayObject> person = personShared();
    guarded("the doll's tween", [&] {
        if (person) sfFunShow(person);
    });
    guarded("the doll's outfit", [&] { displayPerson(root_.personArray, person.get()); });
    guarded("the more-games link", [this] { wireClick(root_, "more_btn", &RootScene::btnLinkHandler); });
    findWallpaperExtension();
    guarded("the gallery's set-up", [&] {
        if (!wp) wp = gallery();
        gallery::PrintList printList;
        if (auto saveMc = named("save_mc")) printList.push_back(saveMc);
        printList.push_back(gallery::PrintSpec{DOLL_SCALE, DOLL_DX, DOLL_DY, DOLL_EVERY_CAPTURE});
        if (person) printList.push_back(person);
        wp->e_printMcArr(printList);

        std::vector<rt::DisplayObjectPtr> hide;
        for (const char* name : kHiddenWhileCapturing) {
            auto obj = std::string_view(name) == "person_mc" ? person : named(name);
            if (obj) hide.push_back(obj);
        }
        wp->e_hideMcArr(hide);

        auto btnSave = named("btnSave"), btnWall = named("btnWall");
        wp->e_btnGallary(btnSave);
        wp->e_btnWallpaper(btnWall);
        wp->start(wpMng);
        for (const auto& b : {btnSave, btnWall})
            if (b) b->on(rt::MouseEvent::MOUSE_DOWN, this, &ShowScreen::onBtnSfx);
    });
}

void ShowScreen::findWallpaperExtension() {
    // Optional: found by its class name; a missing class or a failed lookup keeps what we had.
    try {
        if (auto found = extensions::IWallpaper::sharedInstance()) wpMng = found;
    } catch (const std::exception& e) {
        rt::log(std::string(kLog) + "the wallpaper extension cannot be looked up: " + e.what());
    } catch (...) {
    }
}

void ShowScreen::onBtnSfx(rt::Event&) {
    std::shared_ptr<rt::Sound> sound;
    if (root_.sounds) sound = root_.sounds->snd;
    if (!sound) {
        if (!snd_) snd_ = gameSoundLibrary()->make(BUTTON_SOUND);
        sound = snd_;
    }
    playEffect(sound);
}

// ---- Printing --------------------------------------------------------------------------------

void ShowScreen::printStage(rt::Event&) { print(); }

bool ShowScreen::print() {
    auto saveMc = named("save_mc");
    if (!saveMc) return false;
    bool sent = false;
    try {
        saveMc->setVisible(true);
        const double w = saveMc->width(), h = saveMc->height();
        saveMc->setScale(1);
        std::unique_ptr<extensions::IPrintJob> job = extensions::newPrintJob();
        if (job && job->start()) {
            const double k = std::min(job->pageWidth() / w, job->pageHeight() / h);
            if (std::isfinite(k) && k > 0) saveMc->setScale(k);
            job->addPage(*saveMc, rt::Rect{PRINT_X, PRINT_Y, PRINT_W, PRINT_H});
            job->send();
            sent = true;
        }
    } catch (...) {
        // a print that fails ends here, silently
    }
    saveMc->setScale(1);
    saveMc->setVisible(true);
    return sent;
}

// ---- Helpers ---------------------------------------------------------------------------------

// Once, without a channel member keeping it, and only while effects are on.
void ShowScreen::playEffect(const std::shared_ptr<rt::Sound>& sound) const {
    if (sound && root_.sounds) root_.sounds->playEffect(sound);
}

std::shared_ptr<rt::DisplayObject> ShowScreen::named(const char* name) const {
    auto* obj = root_.getChildByName(name);
    return obj ? obj->self() : nullptr;
}

std::shared_ptr<rt::DisplayObject> ShowScreen::personShared() const {
    auto* person = root_.personMc();
    return person ? person->self() : nullptr;
}

}  // namespace game
