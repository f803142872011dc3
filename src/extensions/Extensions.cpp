#include "extensions/Extensions.h"

#include <optional>

#include "runtime/device.h"
#include "runtime/registry.h"
#include "runtime/runtime.h"
#include "runtime/storage.h"

namespace extensions {

namespace {

struct Forms {
    std::optional<std::shared_ptr<IPhotoAlbum>> album;  // set (possibly to none) once installed
    std::function<std::shared_ptr<IFileSaveDialog>()> dialogs;
    bool wallpaperInstalled = false;
    std::shared_ptr<IWallpaper> wallpaper;
    std::function<std::unique_ptr<IPrintJob>()> printJobs;
};

Forms& forms() {
    static Forms f;
    return f;
}

bool isPhone() {
    const std::string tag = rt::device().osTag();
    return tag == "AND" || tag == "IOS";
}

void installDeviceAlbum() { installPhotoAlbum(isPhone() ? std::make_shared<FolderPhotoAlbum>() : nullptr); }

void installDeviceDialogs() {
    if (rt::Runtime::get().virtualClock()) {
        installFileSaveDialogs([] {
            auto d = std::make_shared<TestFileSaveDialog>();
            d->outputFolder = rt::folderPath(rt::Folder::User);
            return d;
        });
    } else {
        installFileSaveDialogs([] { return std::make_shared<DesktopFileSaveDialog>(); });
    }
}

void installDeviceWallpaper() {
    installWallpaper(rt::device().osTag() == "AND" ? std::make_shared<SimulatedAndroidWallpaper>() : nullptr);
}

void installDevicePrintJobs() {
    installPrintJobs([] { return std::make_unique<PdfPrintJob>(); });
}

}  // namespace

void installDeviceForms() {
    installDeviceAlbum();
    installDeviceDialogs();
    installDeviceWallpaper();
    installDevicePrintJobs();
}

void ensureDeviceForms() {
    auto& f = forms();
    if (!f.album) installDeviceAlbum();
    if (!f.dialogs) installDeviceDialogs();
    if (!f.wallpaperInstalled) installDeviceWallpaper();
    if (!f.printJobs) installDevicePrintJobs();
}

std::shared_ptr<IPhotoAlbum> photoAlbum() {
    if (!forms().album) installDeviceAlbum();
    return *forms().album;
}

std::shared_ptr<IFileSaveDialog> newFileSaveDialog() {
    if (!forms().dialogs) installDeviceDialogs();
    return forms().dialogs();
}

std::unique_ptr<IPrintJob> newPrintJob() {
    if (!forms().printJobs) installDevicePrintJobs();
    return forms().printJobs();
}

std::shared_ptr<IWallpaper> wallpaper() {
    if (!forms().wallpaperInstalled) installDeviceWallpaper();
    return IWallpaper::sharedInstance();
}

void installPhotoAlbum(std::shared_ptr<IPhotoAlbum> album) { forms().album = std::move(album); }

void installFileSaveDialogs(std::function<std::shared_ptr<IFileSaveDialog>()> make) { forms().dialogs = std::move(make); }

void installWallpaper(std::shared_ptr<IWallpaper> w) {
    auto& f = forms();
    f.wallpaperInstalled = true;
    f.wallpaper = std::move(w);
    if (f.wallpaper) {
        std::shared_ptr<IWallpaper> shared = f.wallpaper;
        rt::ServiceRegistry::add(IWallpaper::CLASS_NAME, [shared]() -> std::shared_ptr<void> { return shared; });
    } else {
        rt::ServiceRegistry::remove(IWallpaper::CLASS_NAME);
    }
}

void installPrintJobs(std::function<std::unique_ptr<IPrintJob>()> make) { forms().printJobs = std::move(make); }

void resetForTests() {
    forms() = Forms{};
    rt::ServiceRegistry::remove(IWallpaper::CLASS_NAME);
}

}  // namespace extensions
