#pragma once
// The outfit's save and load buttons of face care and dress-up, and the show screen: the
// finished doll on the runway, the album and wallpaper buttons (both through the shared
// gallery) and the replay.
//
// One slot, "tardimo.svf", holds the whole outfit as a list of integers (decimal, joined by
// "," without spaces, stored by the gallery as one length-prefixed text); every save
// replaces it. A stored list of whole numbers replaces the whole outfit as it was read,
// whatever its length (from 1 up) and its leading value: a shorter list wears nothing in the
// categories it lacks, entries after the last category are kept and not shown. It is refused,
// with a log line saying why, and the outfit stays as it was, when the slot cannot be read,
// is no list of whole numbers, or names an item its category does not have.
//
// Effects play through the root's sound component (`sounds`), so they follow the effects
// toggle. The root scene owns one ShowScreen and forwards its seams to it:
//   frames 4 and 5   wireOutfitButtons()   the gallery started, btnSave2 / btnLoad2 wired
//   frame 6 script   showScreenScript()    wp becomes the gallery
//   frame 6 set-up   init2()               doll, capture and hide lists, album/wallpaper
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Events.h"

namespace rt {
class DisplayObject;
class Sound;
}  // namespace rt
namespace gallery {
class GalleryWallpaper;
}
namespace extensions {
class IWallpaper;
}

namespace game {

class RootScene;

class ShowScreen : public rt::EventDispatcher {
public:
    static constexpr const char* SLOT = "tardimo.svf";
    // The title the gallery names its store and the saved pictures by.
    static constexpr const char* GAME_TITLE = "tardimo";
    static constexpr const char* SAVE_SOUND = "Sfx_alarm";
    static constexpr const char* BUTTON_SOUND = "btnSound";
    // The doll's own placement in a picture: [scale percent, dx, dy, flag 1 = every capture].
    static constexpr double DOLL_SCALE = 100, DOLL_DX = 700, DOLL_DY = 330, DOLL_EVERY_CAPTURE = 1;
    static constexpr double PRINT_X = -640, PRINT_Y = -384, PRINT_W = 1280, PRINT_H = 768;

    // `root` owns this component and outlives it.
    explicit ShowScreen(RootScene& root);
    ~ShowScreen() override;

    // ---- Members -------------------------------------------------------------------------
    std::shared_ptr<gallery::GalleryWallpaper> wp2;   // face care and dress-up
    std::shared_ptr<gallery::GalleryWallpaper> wp;    // show screen (the same gallery)
    std::shared_ptr<extensions::IWallpaper> wpMng;    // the wallpaper extension, or none
    std::shared_ptr<rt::Sound> sndFx;                 // save and load sound, made on face care

    // ---- Seams of the root ---------------------------------------------------------------
    void wireOutfitButtons();  // face care: all of it; dress-up: start and wiring again
    void showScreenScript();
    void init2();

    // ---- Handlers ------------------------------------------------------------------------
    void onSaveBtn2(rt::Event& e);
    void onLoadBtn2(rt::Event& e);
    void onBtnSfx(rt::Event& e);
    // Prints the doll container; offered, no control of the game calls it.
    void printStage(rt::Event& e);

    // What the handlers do, with their outcome: whether the outfit was stored / taken.
    bool saveOutfit();
    bool loadOutfit();
    bool print();

    // Why a loaded list of whole numbers is no outfit, or none when it is one.
    static std::optional<std::string> outfitFault(const std::vector<int>& list);

private:
    // The shared gallery, told once where its banner texts and success sound come from and
    // which title it names things by; `readiedNow` says whether that happened in this call.
    std::shared_ptr<gallery::GalleryWallpaper> gallery(bool* readiedNow = nullptr);
    void playEffect(const std::shared_ptr<rt::Sound>& sound) const;
    std::shared_ptr<rt::DisplayObject> named(const char* name) const;
    std::shared_ptr<rt::DisplayObject> personShared() const;
    void findWallpaperExtension();

    RootScene& root_;
    std::shared_ptr<rt::Sound> snd_;  // btnSound, while the sounds of the title are not made
    std::weak_ptr<gallery::GalleryWallpaper> readied_;
};

}  // namespace game
