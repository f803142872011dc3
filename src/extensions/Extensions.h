#pragma once
// The forms of the native-extension stand-ins in use. installDeviceForms() picks them from
// the device (rt::device()'s OS tag) and the run mode at program start:
//
//   photo album       "AND", "IOS": FolderPhotoAlbum ("<data root>/album"); others: none
//   file-save dialog  headless runs: TestFileSaveDialog writing into the user folder;
//                     desktop runs: DesktopFileSaveDialog
//   wallpaper         "AND": SimulatedAndroidWallpaper registered under
//                     IWallpaper::CLASS_NAME; others: not registered
//   print job         PdfPrintJob
//
// Until then the accessors install the device forms on first use. Tests install their own
// forms with the install... functions; resetForTests() forgets every form.
#include <functional>
#include <memory>

#include "extensions/FileSaveDialog.h"
#include "extensions/PhotoAlbum.h"
#include "extensions/PrintJob.h"
#include "extensions/Wallpaper.h"

namespace extensions {

void installDeviceForms();
// Installs the device form of every kind that has none installed yet.
void ensureDeviceForms();

// The album in use, or none where the device has no album.
std::shared_ptr<IPhotoAlbum> photoAlbum();
// A dialog of the form in use.
std::shared_ptr<IFileSaveDialog> newFileSaveDialog();
// A job of the form in use.
std::unique_ptr<IPrintJob> newPrintJob();
// The wallpaper extension found by its class name, or none.
std::shared_ptr<IWallpaper> wallpaper();

void installPhotoAlbum(std::shared_ptr<IPhotoAlbum> album);  // none: no album
void installFileSaveDialogs(std::function<std::shared_ptr<IFileSaveDialog>()> make);
void installWallpaper(std::shared_ptr<IWallpaper> wallpaper);  // none: unregistered
void installPrintJobs(std::function<std::unique_ptr<IPrintJob>()> make);

void resetForTests();

}  // namespace extensions
