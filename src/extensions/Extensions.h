#pragma once
// The forms of the native-extension stand-ins in use. installDeviceForms() picks them from
// the device (rt::device()'s OS tag) and the run mode at program start, then applies the run's
// script (setRunScript, the --extensions file):
//
//   photo album         "AND", "IOS": FolderPhotoAlbum ("<data root>/album"); others: none
//   file-save dialog    headless runs: TestFileSaveDialog writing into the user folder;
//                       desktop runs: DesktopFileSaveDialog
//   wallpaper           "AND": SimulatedAndroidWallpaper registered under
//                       IWallpaper::CLASS_NAME; others: not registered
//   print job           PdfPrintJob
//   ad network          "AND", "IOS": SimulatedAdNetwork; others: DesktopAdNetwork (unsupported)
//   advertising id      "AND", "IOS": SimulatedAdvertisingId; others: DesktopAdvertisingId
//   app services        "AND", "IOS": SimulatedAppServices; others: DesktopAppServices
//   reachability        "AND", "IOS": SimulatedReachability; others: DesktopReachability
//   app group           "IOS": SimulatedAppGroup; others: DesktopAppGroup (unsupported)
//   app rater           "AND", "IOS": SimulatedAppRater; others: DesktopAppRater (unsupported)
//   device capabilities DeviceInfoCapabilities
//   URL opener          phones and headless runs: SimulatedUrlOpener; desktop runs:
//                       DesktopUrlOpener
//   native contexts     "AND": makeSimulatedAndroidContext ("com.talvorn.Plugin"); others: none
//
// Until then the accessors install the device forms on first use. Tests install their own
// forms with the install... functions; resetForTests() forgets every form and the run script.
#include <functional>
#include <memory>

#include "extensions/AdNetwork.h"
#include "extensions/AdvertisingId.h"
#include "extensions/AppGroup.h"
#include "extensions/AppRater.h"
#include "extensions/AppServices.h"
#include "extensions/DeviceCapabilities.h"
#include "extensions/ExtensionScript.h"
#include "extensions/FileSaveDialog.h"
#include "extensions/NativeExtension.h"
#include "extensions/PhotoAlbum.h"
#include "extensions/PrintJob.h"
#include "extensions/Reachability.h"
#include "extensions/UrlOpener.h"
#include "extensions/Wallpaper.h"

namespace extensions {

void installDeviceForms();
// Installs the device form of every kind that has none installed yet.
void ensureDeviceForms();
// The answers scripted for this run; applied by the next installDeviceForms.
void setRunScript(ExtensionScript script);

// The album in use, or none where the device has no album.
std::shared_ptr<IPhotoAlbum> photoAlbum();
// A dialog of the form in use.
std::shared_ptr<IFileSaveDialog> newFileSaveDialog();
// A job of the form in use.
std::unique_ptr<IPrintJob> newPrintJob();
// The wallpaper extension found by its class name, or none.
std::shared_ptr<IWallpaper> wallpaper();

// The forms in use (never none).
std::shared_ptr<IAdNetwork> adNetwork();
std::shared_ptr<IAdvertisingId> advertisingId();
std::shared_ptr<IAppServices> appServices();
std::shared_ptr<IReachability> reachability();
std::shared_ptr<IAppGroup> appGroup();
std::shared_ptr<IAppRater> appRater();
std::shared_ptr<IDeviceCapabilities> deviceCapabilities();
std::shared_ptr<IUrlOpener> urlOpener();
// The native context of an extension id, or none where the extension has no native part.
std::shared_ptr<IExtensionContext> createExtensionContext(const std::string& extensionId, const std::string& contextType = "");

void installPhotoAlbum(std::shared_ptr<IPhotoAlbum> album);  // none: no album
void installFileSaveDialogs(std::function<std::shared_ptr<IFileSaveDialog>()> make);
void installWallpaper(std::shared_ptr<IWallpaper> wallpaper);  // none: unregistered
void installPrintJobs(std::function<std::unique_ptr<IPrintJob>()> make);
void installAdNetwork(std::shared_ptr<IAdNetwork> form);
void installAdvertisingId(std::shared_ptr<IAdvertisingId> form);
void installAppServices(std::shared_ptr<IAppServices> form);
void installReachability(std::shared_ptr<IReachability> form);
void installAppGroup(std::shared_ptr<IAppGroup> form);
void installAppRater(std::shared_ptr<IAppRater> form);
void installDeviceCapabilities(std::shared_ptr<IDeviceCapabilities> form);
void installUrlOpener(std::shared_ptr<IUrlOpener> form);
void installExtensionContexts(ExtensionContextMaker make);  // empty: no contexts anywhere

void resetForTests();

}  // namespace extensions
