/*
 * Draws a list of clips into one bitmap and hands it to the photo album, a save dialog or the
 * wallpaper extension. The setters come first, then start() wires the buttons it was given and
 * makes the clips. A click then saves at once (desktop) or queues steps that onFrame() runs some
 * ticks later. The roads share the capture bitmap, the single pending step and the message clips.
 * While the album or the extension owes an answer, a countdown in onFrame() runs, and success,
 * failure and time-out alike end by hiding the loading clip and playing a message.
 */
#include "gallery/GalleryWallpaper.h"

#include <cmath>
#include <exception>

#include "extensions/Extensions.h"
#include "gallery/GallerySymbols.h"
#include "gallery/StorageManagerCookies.h"
#include "gallery/StorageManagerFiles.h"
#include "runtime/ImageCodec.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Stage.h"

namespace gallery {

namespace {

constexpr const char* kVersion = "[GalleryWallpaper v1.04]:";
constexpr const char* kNoSpace = "ERROR!!! NOT ENOUGH SPACE ON DISK:";

// Holds the one gallery for both instance() and resetForTests(); empty until the first use and
// again after a reset.
std::shared_ptr<GalleryWallpaper>& slot() {
    static std::shared_ptr<GalleryWallpaper> gallery;
    return gallery;
}

// The version line comes before the platform's own line.
Platform announceAndDetect() {
    rt::log(kVersion);
    return Platform();
}

// The integer part of a placement element, 0 when it is missing or no number.
int specInt(const PrintSpec& spec, std::size_t i) {
    if (spec.size() <= i || !std::isfinite(spec[i])) return 0;
    const double t = std::trunc(spec[i]);
    // Clamped before the cast, since converting a double outside the range of int is undefined.
    // 12.7 gives 12, -3.9 gives -3 and 5e12 gives 1000000000.
    return t < -1e9 ? -1000000000 : t > 1e9 ? 1000000000 : static_cast<int>(t);
}

// A failure event for the log: its type, and the error text when it carries one.
std::string failureOf(const rt::Event& e) {
    std::string why = e.type;
    if (auto* err = dynamic_cast<const rt::ErrorEvent*>(&e); err && !err->text.empty()) why += " (" + err->text + ")";
    return why;
}

void removeFromParent(const std::shared_ptr<rt::DisplayObject>& obj) {
    if (!obj) return;
    if (auto parent = obj->parentShared()) parent->removeChild(obj.get());
}

// These clips lie above the game on the stage, so they must not catch clicks meant for what is
// below. A container needs its children switched off as well.
void makeInert(rt::DisplayObject& obj) {
    obj.mouseEnabled = false;
    if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(&obj)) c->mouseChildren = false;
}

// Hides the objects of a list and gives each back the visibility it had.
class HiddenWhileDrawing {
public:
    explicit HiddenWhileDrawing(const std::vector<std::weak_ptr<rt::DisplayObject>>& list) {
        for (const auto& w : list) {
            if (auto obj = w.lock()) {
                // The shared pointer keeps the object alive until the destructor has restored it.
                // Objects already gone are skipped.
                saved_.emplace_back(obj, obj->visible());
                obj->setVisible(false);
            }
        }
    }
    ~HiddenWhileDrawing() {
        // Backwards, so that an object listed twice ends with its first saved state.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) it->first->setVisible(it->second);
    }
    HiddenWhileDrawing(const HiddenWhileDrawing&) = delete;
    HiddenWhileDrawing& operator=(const HiddenWhileDrawing&) = delete;

private:
    std::vector<std::pair<std::shared_ptr<rt::DisplayObject>, bool>> saved_;
};

}  // namespace

// ---------------------------------------------------------------- life

std::shared_ptr<GalleryWallpaper> GalleryWallpaper::instance() {
    auto& g = slot();
    if (!g) {
        g = std::make_shared<GalleryWallpaper>(Token{});
        // For the gallery's life, on the display list or not.
        g->on(rt::Event::ENTER_FRAME, g.get(), &GalleryWallpaper::onFrame);
    }
    return g;
}

void GalleryWallpaper::resetForTests() {
    auto& g = slot();
    if (!g) return;
    for (auto* clip : {&g->msgWp_, &g->msgAlb_, &g->msgSvd_, &g->msgErr_}) removeFromParent(*clip);
    removeFromParent(g->loading_);
    removeFromParent(g->preview_);
    // Someone may still hold the gallery after the slot lets it go. Without its enter-frame
    // listener its countdowns stand still and no old step can run.
    g->removeAllListeners();
    g.reset();
}

GalleryWallpaper::GalleryWallpaper(Token) : platform_(announceAndDetect()) {
    // Relies on platform_ being set already, in the initialiser list.
    if (platform_.appRuntime()) storage_ = std::make_unique<StorageManagerFiles>();
    else storage_ = std::make_unique<StorageManagerCookies>();
    successSound_ = [this]() { defaultSuccessSound(); };
    extensions::ensureDeviceForms();
    // Must come before start(), which creates the clips by these symbol names.
    defineGallerySymbols();
}

GalleryWallpaper::~GalleryWallpaper() = default;

// ---------------------------------------------------------------- setters

rt::Stage* GalleryWallpaper::knownStage() const { return stage_.lock().get(); }

void GalleryWallpaper::learnStage(const rt::DisplayObject* obj) {
    // The first stage found is kept for as long as it lives. The reference is weak, so once that
    // stage is gone a later object can supply another.
    if (stage_.lock() || !obj) return;
    if (rt::Stage* st = obj->stage()) stage_ = std::static_pointer_cast<rt::Stage>(st->self());
}

void GalleryWallpaper::e_gameTitle(const std::string& title) {
    storage_->gameTitle(title);
    title_ = title;
    // The counter numbers the desktop picture files, so it is not loaded on mobile. The title goes
    // to the storage before this read.
    if (!platform_.mobile()) screenNum_ = storage_->loadInt(screenNum_, COUNTER_FILE);
}

void GalleryWallpaper::e_printMcArr(const PrintList& list) {
    printList_.clear();
    for (const auto& item : list) {
        if (const auto* obj = std::get_if<rt::DisplayObjectPtr>(&item)) {
            // The clip is held weakly, so listing it does not keep it alive. A null clip still
            // gets an entry, because it has to use up the placement in front of it.
            printList_.push_back({*obj, std::nullopt});
            if (*obj && (*obj)->onStage()) learnStage(obj->get());
        } else {
            printList_.push_back({{}, std::get<PrintSpec>(item)});
        }
    }
}

void GalleryWallpaper::e_hideMcArr(const std::vector<rt::DisplayObjectPtr>& list) {
    // Each call replaces the whole list; nothing is added to the earlier one.
    hideList_.clear();
    for (const auto& obj : list) {
        hideList_.push_back(obj);
        if (obj && obj->onStage()) learnStage(obj.get());
    }
}

void GalleryWallpaper::e_btnGallary(const rt::DisplayObjectPtr& button) {
    // Only remembered here. The click listener is added by start(), so a button given afterwards
    // stays unwired until start() runs again.
    btnGallery_ = button;
    learnStage(button.get());
}

void GalleryWallpaper::e_btnWallpaper(const rt::DisplayObjectPtr& button) {
    btnWallpaper_ = button;
    learnStage(button.get());
}

void GalleryWallpaper::e_loadingMc(const rt::DisplayObjectPtr& clip) {
    // Null keeps the present clip. Giving the same clip again must not take it off the stage in
    // the middle of a save.
    if (!clip || clip == loading_) return;
    removeFromParent(loading_);
    loading_ = clip;
}

void GalleryWallpaper::e_funSfxOnLoadingComplete(std::function<void()> sound) { successSound_ = std::move(sound); }

// The pointer is not owned by the caller. It is null for an unknown symbol and also before start()
// has made the clips.
rt::MovieClip* GalleryWallpaper::messageClip(const std::string& symbol) const {
    if (symbol == SYMBOL_MSG_WALLPAPER) return msgWp_.get();
    if (symbol == SYMBOL_MSG_ALBUM) return msgAlb_.get();
    if (symbol == SYMBOL_MSG_SAVED) return msgSvd_.get();
    if (symbol == SYMBOL_MSG_ERROR) return msgErr_.get();
    return nullptr;
}

// ---------------------------------------------------------------- start

void GalleryWallpaper::start(std::shared_ptr<extensions::IWallpaper> wallpaper, rt::DisplayObject* displayObject, bool debug) {
    if (wallpaper && !wallpaper_) wallpaper_ = std::move(wallpaper);
    // A live stage learnt from an earlier setter wins over the one of this display object.
    learnStage(displayObject);
    debug_ = debug;
    if (!knownStage()) {
        rt::log(std::string(kVersion) + " no stage known at start; using the runtime's stage");
        stage_ = rt::Runtime::get().stageShared();
    }
    rt::Stage& st = *knownStage();

    if (auto btn = btnGallery_.lock()) {
        if (platform_.mobile()) {
            auto album = extensions::photoAlbum();
            // An album that cannot take bitmap data counts as no album, and the button is then
            // hidden.
            album_ = album && album->supportsAddBitmapData() ? album : nullptr;
            if (album_) btn->on(rt::MouseEvent::CLICK, this, &GalleryWallpaper::onPictureClick);
            else btn->setVisible(false);
        } else {
            btn->on(rt::MouseEvent::CLICK, this, &GalleryWallpaper::onPictureClick);
        }
    }
    if (auto btn = btnWallpaper_.lock()) {
        // The null test has to come before isSupported(). When any of the three conditions fails,
        // the button is hidden.
        if (platform_.platformOS() == "AND" && wallpaper_ && wallpaper_->isSupported())
            btn->on(rt::MouseEvent::CLICK, this, &GalleryWallpaper::onWallpaperClick);
        else
            btn->setVisible(false);
    }

    if (platform_.mobile()) {
        captureW_ = st.fullScreenWidth();
        captureH_ = st.fullScreenHeight();
    } else {
        captureW_ = st.stageWidth();
        captureH_ = st.stageHeight();
    }
    // The factors turn stage units into capture pixels. The cast keeps the fraction: 1280 pixels
    // for a stage 800 wide gives 1.6. On desktop both sizes are the stage's, so the factors are 1.
    scaleX_ = double(captureW_) / st.stageWidth();
    scaleY_ = double(captureH_) / st.stageHeight();

    if (!loading_) {
        loading_ = rt::ClassRegistry::create(SYMBOL_LOADING);
        // An empty sprite stands in when the symbol cannot be created, so the code below has an
        // object to place.
        if (!loading_) loading_ = std::make_shared<rt::Sprite>();
        makeInert(*loading_);
    }
    loading_->setPosition(st.stageWidth() / 2, st.stageHeight() / 2);

    // start() may be called again, for example with new buttons; the message clips are made and
    // added to the stage just once.
    if (!clipsMade_) {
        clipsMade_ = true;
        auto make = [&](const char* symbol) {
            auto clip = rt::ClassRegistry::createAs<rt::MovieClip>(symbol);
            if (!clip) {
                rt::log(std::string(kVersion) + " the library has no clip " + symbol);
                // A missing clip stays null and playMessage() skips it, so a save still works
                // without its message.
                return clip;
            }
            clip->name = symbol;
            // The last frame is the empty one, so the clip waits on the stage unseen until
            // playMessage() starts it.
            clip->gotoAndStop(clip->totalFrames());
            makeInert(*clip);
            st.addChild(clip);
            clip->setPosition(st.stageWidth() / 2, st.stageHeight() / 2);
            return clip;
        };
        msgWp_ = make(SYMBOL_MSG_WALLPAPER);
        msgAlb_ = make(SYMBOL_MSG_ALBUM);
        msgSvd_ = make(SYMBOL_MSG_SAVED);
        msgErr_ = make(SYMBOL_MSG_ERROR);
    }
}

// ---------------------------------------------------------------- lists

bool GalleryWallpaper::e_saveArr(const std::vector<int>& list, const std::string& name) {
    const bool ok = storage_->saveArr(list, name);
    if (!ok) rt::log(std::string(kVersion) + " the list was not saved under " + name);
    // Before start() both clips are null, and the return value alone then tells how the save went.
    playMessage(ok ? msgSvd_ : msgErr_);
    return ok;
}

std::vector<int> GalleryWallpaper::e_loadArr(const std::string& name) {
    std::vector<int> out;
    storage_->loadArr(out, name);
    return out;
}

std::optional<std::vector<int>> GalleryWallpaper::e_loadArrChecked(const std::string& name, std::size_t maxLength) {
    return storage_->loadArrStrict(name, maxLength);
}

ListRead GalleryWallpaper::e_readArrChecked(const std::string& name, std::size_t maxLength) {
    return storage_->readArrChecked(name, maxLength);
}

// ---------------------------------------------------------------- steps

void GalleryWallpaper::setStep(Step step, int frames) {
    // There is one slot: a new step replaces the waiting one and restarts the count. A count of 2
    // runs the step at the second frame tick from now.
    resultFun_ = step;
    timer_ = frames;
}

void GalleryWallpaper::runStep(Step step) {
    // An exception from any step ends here as an error message instead of leaving through the
    // frame or click handler.
    try {
        (this->*step)();
    } catch (const std::exception& e) {
        rt::log(std::string(kVersion) + " a save step failed: " + e.what());
        // Which road failed is not known here, so both waits are cancelled. A countdown left
        // running would report a second failure later.
        errorExpect_ = 0;
        stopWaitingForAlbum();
        wallpaperExpect_ = 0;
        stopListeningToWallpaper();
        hideLoading();
        playMessage(msgErr_);
    }
}

void GalleryWallpaper::onFrame(rt::Event&) {
    // Zero means nobody is waiting, so each time-out fires once. The waits are counted before the
    // step runs, so a wait begun by a step in this tick gets its full 100 ticks.
    if (errorExpect_ > 0 && --errorExpect_ == 0) albumFailure(nullptr);
    if (wallpaperExpect_ > 0 && --wallpaperExpect_ == 0) wallpaperFailure("the wallpaper extension did not answer");
    if (timer_ > 0 && --timer_ == 0) {
        // Copied and cleared before the call, because the step may queue its successor through
        // setStep(). Clearing afterwards would erase that one.
        Step step = resultFun_;
        resultFun_ = nullptr;
        if (step) runStep(step);
    }
}

// ---------------------------------------------------------------- capture

void GalleryWallpaper::makeScreenshot(bool forWallpaper) {
    // The picture is built from the print list alone, in list order, so later clips cover earlier
    // ones. Nothing else on the stage, such as the loading clip, gets in unless it is listed or
    // lies inside a listed clip.
    rt::Stage* st = knownStage();
    if (!st) st = &rt::stage();
    if (captureW_ <= 0 || captureH_ <= 0) {  // no start yet: the stage's own size
        captureW_ = st->stageWidth();
        captureH_ = st->stageHeight();
        scaleX_ = scaleY_ = 1;
    }
    if (debug_) {
        captureW_ = 1366;
        captureH_ = 768;
        scaleX_ = double(captureW_) / st->stageWidth();
        scaleY_ = double(captureH_) / st->stageHeight();
    }
    // The first capture fixes the bitmap's size; later captures draw into the same one.
    if (!capture_) capture_ = std::make_shared<rt::BitmapData>(captureW_, captureH_, false, 0xFF000000);
    // Paints over the previous picture, which would otherwise show wherever the clips leave gaps.
    capture_->fillRect(capture_->rect(), 0xFF000000);
    {
        // The enclosing block ends the hiding before the preview is added. The destructor also
        // restores the objects when draw() throws.
        HiddenWhileDrawing hidden(hideList_);
        std::optional<PrintSpec> pending;
        for (const auto& item : printList_) {
            if (item.spec) {
                const PrintSpec& spec = *item.spec;
                // {50, 10, 0, 1} is accepted for every capture, {50, 10, 0} for the wallpaper
                // only. A placement that does not count also clears one still waiting.
                if (forWallpaper || (spec.size() >= 4 && spec[3] == 1)) pending = spec;
                else pending.reset();
                continue;
            }
            auto obj = item.object.lock();
            // A clip that is gone takes its placement with it; otherwise the next clip would be
            // drawn with values not meant for it.
            if (!obj) {
                pending.reset();
                continue;
            }
            double s = 1;
            // The scale is a percentage: 50 gives 0.5. A missing or non-finite value leaves 1.
            if (pending && !pending->empty() && std::isfinite((*pending)[0])) s = (*pending)[0] * 0.01;
            const int dx = pending ? specInt(*pending, 1) : 0;
            const int dy = pending ? specInt(*pending, 2) : 0;
            // Offsets are in stage units and are added before scaling: x 100 with dx 20 at a
            // factor of 1.6 lands at pixel 192. The clip's size uses scaleY_ on both axes, so its
            // proportions hold even where the two factors differ.
            const rt::Matrix m = rt::Matrix::translation((obj->x() + dx) * scaleX_, (obj->y() + dy) * scaleY_) *
                                 rt::Matrix::scaling(scaleY_ * s, scaleY_ * s);
            capture_->draw(*obj, m);
            pending.reset();
        }
    }
    if (debug_) {
        // The old preview goes first, so repeated debug captures do not pile up on the stage.
        removeFromParent(preview_);
        auto preview = std::make_shared<rt::Bitmap>(capture_);
        preview->setX(50);
        preview->setScale(0.3);
        makeInert(*preview);
        preview_ = preview;
        st->addChild(preview_);
    }
}

std::shared_ptr<rt::BitmapData> GalleryWallpaper::e_screenShot() {
    makeScreenshot(false);
    return capture_;
}

// ---------------------------------------------------------------- album road

void GalleryWallpaper::onPictureClick(rt::MouseEvent&) {
    if (!platform_.mobile()) {
        // Runs at once but still through runStep(), so an exception while drawing or encoding
        // becomes an error message.
        runStep(&GalleryWallpaper::desktopSave);
        return;
    }
    if (!album_) return;
    showLoading();
    setStep(&GalleryWallpaper::albumStep2, 2);
}

void GalleryWallpaper::albumStep2() {
    makeScreenshot(false);
    setStep(&GalleryWallpaper::albumStep3, 2);
}

void GalleryWallpaper::albumStep3() {
    // start() can set album_ anew between the click and this step, so it is tested again.
    // runStep() catches the exception and shows the error.
    if (!album_) throw std::runtime_error("no photo album");
    // The countdown and the listeners are in place before the album is asked, so an answer given
    // during the call itself is not missed.
    errorExpect_ = ANSWER_TIMEOUT_FRAMES;
    album_->on(rt::Event::COMPLETE, this, &GalleryWallpaper::onAlbumComplete);
    album_->on(extensions::ERROR_EVENT, this, &GalleryWallpaper::onAlbumError);
    album_->on(rt::ErrorEvent::IO_ERROR, this, &GalleryWallpaper::onAlbumError);
    // Remembers the album that was asked, so the listener is removed from the right one even if
    // start() has since replaced album_.
    waitingAlbum_ = album_;
    album_->addBitmapData(*capture_);
}

void GalleryWallpaper::stopWaitingForAlbum() {
    // After a time-out has shown the error, a late completion must not play the success message
    // too.
    if (auto album = waitingAlbum_.lock()) album->off(rt::Event::COMPLETE, this, &GalleryWallpaper::onAlbumComplete);
    waitingAlbum_.reset();
}

void GalleryWallpaper::onAlbumComplete(rt::Event&) {
    errorExpect_ = 0;
    stopWaitingForAlbum();
    hideLoading();
    playSuccessSound();
    playMessage(msgAlb_);
}

void GalleryWallpaper::onAlbumError(rt::Event& e) { albumFailure(&e.type); }

// A null type means the time-out ran out; there is then no event to name in the log.
void GalleryWallpaper::albumFailure(const std::string* eventType) {
    if (eventType) rt::log(std::string(kNoSpace) + *eventType);
    errorExpect_ = 0;
    stopWaitingForAlbum();
    hideLoading();
    playMessage(msgErr_);
}

// ---------------------------------------------------------------- desktop road

void GalleryWallpaper::desktopSave() {
    makeScreenshot(false);
    // The dialog is made at the first save and reused, so its listeners are added once. If none
    // could be had, the next save tries again.
    if (!saveDialog_) {
        saveDialog_ = extensions::newFileSaveDialog();
        if (saveDialog_) {
            saveDialog_->on(rt::Event::COMPLETE, this, &GalleryWallpaper::onDesktopSaved);
            saveDialog_->on(extensions::ERROR_EVENT, this, &GalleryWallpaper::onDesktopSaveError);
            saveDialog_->on(rt::ErrorEvent::IO_ERROR, this, &GalleryWallpaper::onDesktopSaveError);
        }
    }
    // Raised before the name is formed: with 4 stored and the title "Game", the file is proposed
    // as "Game_5.jpg".
    ++screenNum_;
    const std::string proposed = title_ + "_" + std::to_string(screenNum_) + ".jpg";
    std::vector<std::uint8_t> jpeg = rt::encodeJpeg(capture_->toImage(), JPEG_QUALITY);
    if (saveDialog_ && !jpeg.empty()) {
        saveDialog_->save(std::move(jpeg), proposed);
    } else {
        rt::log(std::string(kVersion) + " no picture to offer for " + proposed);
        playMessage(msgErr_);
    }
    // Stored whatever became of the picture, so a failed or cancelled save uses up its number as
    // well.
    storage_->saveInt(screenNum_, COUNTER_FILE);
}

// A file chooser the user answered is the feedback of a desktop save; where none was shown,
// the saved message tells as the album road does. A failed write always shows the error.
void GalleryWallpaper::onDesktopSaved(rt::Event&) {
    if (saveDialog_ && saveDialog_->chooserAnswered()) return;
    playSuccessSound();
    playMessage(msgAlb_);
}

void GalleryWallpaper::onDesktopSaveError(rt::Event& e) {
    rt::log(std::string(kVersion) + " the picture was not saved: " + failureOf(e));
    playMessage(msgErr_);
}

// ---------------------------------------------------------------- wallpaper road

void GalleryWallpaper::onWallpaperClick(rt::MouseEvent&) {
    if (platform_.platformOS() != "AND" || !wallpaper_) return;
    showLoading();
    setStep(&GalleryWallpaper::wallpaperStep2, 2);
}

void GalleryWallpaper::wallpaperStep2() {
    makeScreenshot(true);
    wallpaperFile_ = storage_->saveBmd(*capture_, WALLPAPER_FILE);
    // Needs both a path from the storage and a file that is really there, because the next step
    // hands over only the path.
    if (!wallpaperFile_ || !storage_->fileExist(WALLPAPER_FILE)) setStep(&GalleryWallpaper::wallpaperStepError, 1);
    else setStep(&GalleryWallpaper::wallpaperStep3, 1);
}

void GalleryWallpaper::wallpaperStep3() {
    if (!wallpaper_ || !wallpaperFile_) throw std::runtime_error("no wallpaper extension");
    // As on the album road, the wait is set up before the request, so an immediate answer finds
    // its listeners.
    wallpaperExpect_ = ANSWER_TIMEOUT_FRAMES;
    wallpaper_->on(rt::Event::COMPLETE, this, &GalleryWallpaper::onWallpaperComplete);
    wallpaper_->on(extensions::ERROR_EVENT, this, &GalleryWallpaper::onWallpaperError);
    wallpaper_->on(rt::ErrorEvent::IO_ERROR, this, &GalleryWallpaper::onWallpaperError);
    wallpaper_->setWallpaper(wallpaperFile_->string());
}

void GalleryWallpaper::wallpaperStepError() {
    // The extension has not been asked yet at this point, so there is no wait or listener to undo.
    rt::log(std::string(kNoSpace) + " [setWallpaperStepError]");
    hideLoading();
    playMessage(msgErr_);
}

void GalleryWallpaper::stopListeningToWallpaper() {
    // runStep() calls this after any failed step, also where no extension was ever given. The
    // first extension is never replaced, so wallpaper_ is still the one that was asked.
    if (!wallpaper_) return;
    wallpaper_->off(rt::Event::COMPLETE, this, &GalleryWallpaper::onWallpaperComplete);
    wallpaper_->off(extensions::ERROR_EVENT, this, &GalleryWallpaper::onWallpaperError);
    wallpaper_->off(rt::ErrorEvent::IO_ERROR, this, &GalleryWallpaper::onWallpaperError);
}

void GalleryWallpaper::onWallpaperComplete(rt::Event&) {
    wallpaperExpect_ = 0;
    stopListeningToWallpaper();
    hideLoading();
    playSuccessSound();
    playMessage(msgWp_);
}

void GalleryWallpaper::onWallpaperError(rt::Event& e) { wallpaperFailure(failureOf(e)); }

// Error events and the time-out both end here. Clearing the countdown first keeps a reported error
// from being followed by a time-out.
void GalleryWallpaper::wallpaperFailure(const std::string& why) {
    wallpaperExpect_ = 0;
    stopListeningToWallpaper();
    rt::log(std::string(kVersion) + " the wallpaper was not set: " + why);
    hideLoading();
    playMessage(msgErr_);
}

// ---------------------------------------------------------------- clips and sound

void GalleryWallpaper::showLoading() {
    rt::Stage* st = knownStage();
    if (loading_ && st) st->addChild(loading_);
}

void GalleryWallpaper::hideLoading() {
    if (loading_ && loading_->onStage()) removeFromParent(loading_);
}

void GalleryWallpaper::playMessage(const std::shared_ptr<rt::MovieClip>& clip) {
    if (!clip) return;
    if (rt::Stage* st = knownStage()) st->addChild(clip);  // above what came since
    // Starts from the first frame even if the clip is still playing, so two quick results in a row
    // each show in full.
    clip->gotoAndPlay(1);
}

void GalleryWallpaper::playSuccessSound() {
    if (!successSound_) return;
    // The callers play the message after the sound, so an exception let through here would cost
    // the user the message.
    try {
        successSound_();
    } catch (const std::exception& e) {
        rt::log(std::string(kVersion) + " the success sound failed: " + e.what());
    }
}

void GalleryWallpaper::defaultSuccessSound() {
    // A library given by setSoundLibrary() comes first, if it is still alive, then the registered
    // service. With neither, or without the sound, the save stays silent.
    std::shared_ptr<rt::SoundLibrary> sounds = sounds_.lock();
    if (!sounds && rt::ServiceRegistry::has(SOUND_SERVICE)) sounds = rt::ServiceRegistry::get<rt::SoundLibrary>(SOUND_SERVICE);
    if (!sounds) return;
    if (auto sound = sounds->make(SUCCESS_SOUND)) sound->play();
}

}  // namespace gallery
