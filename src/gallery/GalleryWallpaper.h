#pragma once
// The app's one gallery: captures chosen clips of the screen into a bitmap and puts the
// picture into the photo album (mobile), into a JPEG file through the save dialog (desktop)
// or onto the Android home screen (through the wallpaper extension); shows a loading clip
// while it works and a message clip for success or failure; saves and loads the game's
// integer lists.
//
// The steps of a save are counted in frame ticks by the gallery's own enter-frame handler,
// which runs at every tick whether or not anything of the gallery is on the display list:
//   album:     click -> 2 ticks -> capture -> 2 ticks -> album (answer within 100 ticks)
//   wallpaper: click -> 2 ticks -> capture, "bg1.png" -> 1 tick -> wallpaper extension
//              (answer within 100 ticks)
//   desktop:   at the click: capture, JPEG (quality 90), save dialog, counter; the
//              dialog's answer shows the album message only where no file chooser was
//              answered (the chooser is the feedback), the error message on a failure
// A success message plays only once the album, the extension or the storage said the
// picture or list is stored; otherwise the error message plays.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gallery/IStorageManager.h"
#include "gallery/Platform.h"
#include "runtime/MovieClip.h"

namespace rt {
class SoundLibrary;
class Stage;
}  // namespace rt

namespace extensions {
class IFileSaveDialog;
class IPhotoAlbum;
class IWallpaper;
}  // namespace extensions

namespace gallery {

// A placement for the next display object of a print list: [scale percent, dx, dy, flag].
// Flag 1 makes it count in every capture; otherwise it counts in wallpaper captures only.
using PrintSpec = std::vector<double>;
using PrintItem = std::variant<rt::DisplayObjectPtr, PrintSpec>;
using PrintList = std::vector<PrintItem>;

class GalleryWallpaper : public rt::EventDispatcher {
    struct Token {};

public:
    static constexpr const char* DEFAULT_SAVE_NAME = "saveFile.svf";
    static constexpr const char* COUNTER_FILE = "screenNum.svf";
    static constexpr const char* WALLPAPER_FILE = "bg1.png";
    static constexpr const char* SUCCESS_SOUND = "Sfx_alarm";
    // Where the default success sound is found when no library was given.
    static constexpr const char* SOUND_SERVICE = "SoundLibrary";
    static constexpr int JPEG_QUALITY = 90;
    static constexpr int ANSWER_TIMEOUT_FRAMES = 100;

    // The gallery, made on first use.
    static std::shared_ptr<GalleryWallpaper> instance();
    // Drops the gallery (its clips leave the stage); the next instance() makes a new one.
    static void resetForTests();

    explicit GalleryWallpaper(Token);
    ~GalleryWallpaper() override;

    // Wires the buttons, fixes the capture size and makes the clips. The stage comes from
    // the display object (when it is on the stage) or from an earlier setter; failing both,
    // the runtime's stage is taken. The first wallpaper service given is kept.
    void start(std::shared_ptr<extensions::IWallpaper> wallpaper = nullptr, rt::DisplayObject* displayObject = nullptr,
               bool debug = false);

    // Stores the list; plays the game-saved message when it was stored, the error message
    // when not. Answers whether it was stored.
    bool e_saveArr(const std::vector<int>& list, const std::string& name = DEFAULT_SAVE_NAME);
    // The integers stored under the name, read leniently; empty when nothing usable is stored.
    std::vector<int> e_loadArr(const std::string& name = DEFAULT_SAVE_NAME);
    // The stored list only when it is a list of plain integers of at most maxLength elements.
    std::optional<std::vector<int>> e_loadArrChecked(const std::string& name, std::size_t maxLength);
    // The same, telling a missing item from one that was refused and why.
    ListRead e_readArrChecked(const std::string& name, std::size_t maxLength);

    void e_gameTitle(const std::string& title);
    void e_printMcArr(const PrintList& list);
    void e_hideMcArr(const std::vector<rt::DisplayObjectPtr>& list);
    void e_btnGallary(const rt::DisplayObjectPtr& button);
    void e_btnWallpaper(const rt::DisplayObjectPtr& button);
    void e_loadingMc(const rt::DisplayObjectPtr& clip);
    // None: silence.
    void e_funSfxOnLoadingComplete(std::function<void()> sound);
    // Makes a capture for the album and answers the capture bitmap (always the same one).
    std::shared_ptr<rt::BitmapData> e_screenShot();

    // The sound library the default success sound plays from.
    void setSoundLibrary(std::weak_ptr<rt::SoundLibrary> sounds) { sounds_ = std::move(sounds); }

    // State, for the game and tests.
    const Platform& platform() const { return platform_; }
    IStorageManager& storage() { return *storage_; }
    int screenNum() const { return screenNum_; }
    int captureWidth() const { return captureW_; }
    int captureHeight() const { return captureH_; }
    bool idle() const { return timer_ == 0; }
    rt::DisplayObject* loadingClip() const { return loading_.get(); }
    rt::MovieClip* messageClip(const std::string& symbol) const;

private:
    using Step = void (GalleryWallpaper::*)();
    struct WeakPrintItem {
        std::weak_ptr<rt::DisplayObject> object;
        std::optional<PrintSpec> spec;
    };

    void onFrame(rt::Event& e);
    void setStep(Step step, int frames);
    void runStep(Step step);
    void stopWaitingForAlbum();
    rt::Stage* knownStage() const;
    void learnStage(const rt::DisplayObject* obj);
    void makeScreenshot(bool forWallpaper);

    void onPictureClick(rt::MouseEvent& e);
    void onWallpaperClick(rt::MouseEvent& e);

    void albumStep2();
    void albumStep3();
    void onAlbumComplete(rt::Event& e);
    void onAlbumError(rt::Event& e);
    void albumFailure(const std::string* eventType);

    void desktopSave();
    void onDesktopSaved(rt::Event& e);
    void onDesktopSaveError(rt::Event& e);

    void wallpaperStep2();
    void wallpaperStep3();
    void wallpaperStepError();
    void onWallpaperComplete(rt::Event& e);
    void onWallpaperError(rt::Event& e);
    void wallpaperFailure(const std::string& why);
    void stopListeningToWallpaper();

    void showLoading();
    void hideLoading();
    void playMessage(const std::shared_ptr<rt::MovieClip>& clip);
    void playSuccessSound();
    void defaultSuccessSound();

    Platform platform_;
    std::unique_ptr<IStorageManager> storage_;
    std::shared_ptr<extensions::IWallpaper> wallpaper_;
    std::shared_ptr<extensions::IPhotoAlbum> album_;
    std::weak_ptr<extensions::IPhotoAlbum> waitingAlbum_;  // the album whose completion counts
    std::shared_ptr<extensions::IFileSaveDialog> saveDialog_;
    bool debug_ = false;
    std::weak_ptr<rt::Stage> stage_;
    int captureW_ = 0, captureH_ = 0;
    double scaleX_ = 1, scaleY_ = 1;
    std::shared_ptr<rt::BitmapData> capture_;
    std::shared_ptr<rt::DisplayObject> preview_;
    std::vector<WeakPrintItem> printList_;
    std::vector<std::weak_ptr<rt::DisplayObject>> hideList_;
    std::weak_ptr<rt::DisplayObject> btnGallery_, btnWallpaper_;
    std::shared_ptr<rt::DisplayObject> loading_;
    std::string title_;
    int screenNum_ = 0;
    int timer_ = 0;
    Step resultFun_ = nullptr;
    int errorExpect_ = 0;      // album answer time-out, frames
    int wallpaperExpect_ = 0;  // wallpaper answer time-out, frames
    std::function<void()> successSound_;
    std::weak_ptr<rt::SoundLibrary> sounds_;
    bool clipsMade_ = false;
    std::shared_ptr<rt::MovieClip> msgWp_, msgAlb_, msgSvd_, msgErr_;
    std::optional<std::filesystem::path> wallpaperFile_;
};

}  // namespace gallery
