/*
 * Holds one process-wide set of extension forms and decides which form each extension gets. The
 * installDevice... functions choose from the OS tag, the virtual clock and the run's script, then
 * store the result through the public install... functions. The accessors run that choice on first
 * use if nothing has been installed. The script is read only while a form is being installed, so
 * setRunScript has to come before the forms it should shape. The wallpaper is also kept in
 * rt::ServiceRegistry, which has to stay in step with the stored form.
 */
#include "extensions/Extensions.h"

#include <optional>

#include "runtime/Device.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"

namespace extensions {

namespace {

// installed is kept apart from form so that a none put in on purpose counts as a choice and is not
// replaced by the device form at the next access.
template <class T>
struct Slot {
    bool installed = false;
    std::shared_ptr<T> form;
    void set(std::shared_ptr<T> f) {
        installed = true;
        form = std::move(f);
    }
};

// Two ways of marking "not installed yet" besides Slot: album and contexts are empty optionals,
// whose content may itself be none, while dialogs and printJobs are empty functions. The last two
// hold makers because each request gets a new object.
struct Forms {
    std::optional<std::shared_ptr<IPhotoAlbum>> album;  // set (possibly to none) once installed
    std::function<std::shared_ptr<IFileSaveDialog>()> dialogs;
    bool wallpaperInstalled = false;
    std::shared_ptr<IWallpaper> wallpaper;
    std::function<std::unique_ptr<IPrintJob>()> printJobs;
    Slot<IAdNetwork> adNetwork;
    Slot<IAdvertisingId> advertisingId;
    Slot<IAppServices> appServices;
    Slot<IReachability> reachability;
    Slot<IAppGroup> appGroup;
    Slot<IAppRater> appRater;
    Slot<IDeviceCapabilities> deviceCapabilities;
    Slot<IUrlOpener> urlOpener;
    std::optional<ExtensionContextMaker> contexts;
    ExtensionScript script;
};

Forms& forms() {
    static Forms f;
    return f;
}

bool isAndroid() { return rt::device().osTag() == "AND"; }
bool isIos() { return rt::device().osTag() == "IOS"; }
bool isPhone() { return isAndroid() || isIos(); }

// Whether the run's script wants the phone's form (true), the unsupported one (false), or
// leaves it to the device (none).
bool phoneFormFor(const char* part, const char* key = "supported") {
    // The script wins over the device: "supported": true gives true on a desktop, false gives
    // false on a phone, and without the key the OS tag decides.
    return forms().script.truth(part, key).value_or(isPhone());
}

// Off the phones this installs a none, which still marks the album as chosen.
void installDeviceAlbum() { installPhotoAlbum(isPhone() ? std::make_shared<FolderPhotoAlbum>() : nullptr); }

void installDeviceDialogs() {
    if (rt::Runtime::get().virtualClock()) {
        // The maker runs once per dialog, so the user folder is looked up at each creation and not
        // fixed at install time.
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
    installWallpaper(isAndroid() ? std::make_shared<SimulatedAndroidWallpaper>() : nullptr);
}

void installDevicePrintJobs() {
    installPrintJobs([] { return std::make_unique<PdfPrintJob>(); });
}

// The ad network's answers from the run's script.
void applyAdScript(AdNetworkScript& s, const ExtensionScript& run) {
    const char* part = "adNetwork";
    const AdFormat all[] = {AdFormat::Interstitial, AdFormat::RewardedVideo, AdFormat::RewardedInterstitial, AdFormat::Banner};
    // Has to run before the per-format answers: it replaces the whole load reply and carries over
    // only the outcome, so a "never" set earlier would be lost. A value of 30 answers after 30
    // frames, 0 on the next turn.
    if (auto n = run.whole(part, "loadFrames"))
        for (AdFormat f : all) {
            const Outcome o = s.format(f).load.outcome;
            s.format(f).load = *n > 0 ? Reply::afterFrames(*n, o) : Reply::nextTurn(o);
        }
    if (auto n = run.whole(part, "dismissFrames"))
        for (AdFormat f : all) s.format(f).dismissFrames = *n;
    // An answer is found only if adFormatName gives the same name as the schema's key. "load" and
    // "fail" change the outcome and keep the timing set above; "never" changes the timing and
    // keeps the outcome.
    for (AdFormat f : all) {
        auto answer = run.text(part, adFormatName(f));
        if (!answer) continue;
        AdFormatScript& fs = s.format(f);
        if (*answer == "load") fs.load.outcome = Outcome::Success;
        else if (*answer == "fail") fs.load.outcome = Outcome::Error;
        else if (*answer == "never") fs.load.when = When::Never;
        else if (*answer == "throw") fs.loadThrows = true;
        else if (*answer == "failToShow") fs.show.outcome = Outcome::Error;
    }
    if (auto g = run.truth(part, "gdprApplies")) s.consent.gdprApplies = *g;
    // "fail" touches only the update's outcome and leaves the status at its preset value.
    if (auto c = run.text(part, "consent")) {
        if (*c == "fail") s.consent.update.outcome = Outcome::Error;
        else if (*c == "required") s.consent.status = ConsentStatus::REQUIRED;
        else if (*c == "obtained") s.consent.status = ConsentStatus::OBTAINED;
        else if (*c == "notRequired") {
            s.consent.status = ConsentStatus::NOT_REQUIRED;
            // "notRequired" implies that GDPR does not apply, unless the script states it: with
            // "gdprApplies": true alongside, the value set above stays true.
            if (!run.has(part, "gdprApplies")) s.consent.gdprApplies = false;
        }
    }
    if (auto f = run.text(part, "consentForm")) {
        if (*f == "unavailable") s.consent.formAvailable = false;
        else if (*f == "fail") s.consent.formLoad.outcome = Outcome::Error;
    }
}

void installDeviceAdNetwork() {
    const ExtensionScript& run = forms().script;
    std::shared_ptr<ScriptedAdNetwork> net;
    if (phoneFormFor("adNetwork")) net = std::make_shared<SimulatedAdNetwork>();
    else net = std::make_shared<DesktopAdNetwork>();
    // The script's answers go in before the network is installed, and only into a form that
    // reports itself supported; for an unsupported one the other adNetwork keys have no effect.
    if (net->isSupported()) applyAdScript(net->script, run);
    installAdNetwork(net);
}

void installDeviceAdvertisingId() {
    const ExtensionScript& run = forms().script;
    if (!phoneFormFor("advertisingId")) {
        installAdvertisingId(std::make_shared<DesktopAdvertisingId>());
        return;
    }
    // The flag comes from the real OS tag, so a phone form forced onto a desktop by the script is
    // built with false, as on Android.
    auto form = std::make_shared<SimulatedAdvertisingId>(isIos());
    if (auto t = run.text("advertisingId", "tracking")) form->forcedStatus = trackingStatusFromName(*t);
    // A name that trackingStatusFromName does not know keeps the form's own prompt answer; for
    // "tracking" the look-up's result is assigned as it is.
    if (auto p = run.text("advertisingId", "prompt")) form->promptAnswer = trackingStatusFromName(*p).value_or(form->promptAnswer);
    if (auto l = run.truth("advertisingId", "limitAdTracking")) form->limitAdTracking = *l;
    installAdvertisingId(form);
}

void installDeviceAppServices() {
    // Takes the opposite flag to the advertising id and the app rater: true for anything but iOS,
    // including a desktop where the script asks for the phone form.
    if (phoneFormFor("appServices")) installAppServices(std::make_shared<SimulatedAppServices>(!isIos()));
    else installAppServices(std::make_shared<DesktopAppServices>());
}

void installDeviceReachability() {
    std::shared_ptr<IReachability> form;
    // The device alone picks the form here; the script only sets the starting state, on whichever
    // form was picked.
    if (isPhone()) form = std::make_shared<SimulatedReachability>();
    else form = std::make_shared<DesktopReachability>();
    if (auto r = forms().script.truth("reachability", "reachable")) form->setReachable(*r);
    installReachability(form);
}

void installDeviceAppGroup() {
    // Falls back to iOS and not to isPhone(), so Android gets the desktop form unless the script
    // says true.
    const bool phone = forms().script.truth("appGroup", "supported").value_or(isIos());
    if (phone) installAppGroup(std::make_shared<SimulatedAppGroup>());
    else installAppGroup(std::make_shared<DesktopAppGroup>());
}

void installDeviceAppRater() {
    const ExtensionScript& run = forms().script;
    if (!phoneFormFor("appRater")) {
        installAppRater(std::make_shared<DesktopAppRater>());
        return;
    }
    auto form = std::make_shared<SimulatedAppRater>(isIos());
    // An unknown store name keeps the form's preset store. The form is filled in completely before
    // it is installed.
    if (auto s = run.text("appRater", "store")) form->store = installerStoreFromName(*s).value_or(form->store);
    if (auto r = run.truth("appRater", "inAppReview")) form->inAppReviewSupported = *r;
    if (auto c = run.text("appRater", "dialogChoice")) form->dialogChoice = raterChoiceFromName(*c);
    installAppRater(form);
}

void installDeviceCapabilitiesForm() { installDeviceCapabilities(std::make_shared<DeviceInfoCapabilities>()); }

void installDeviceUrlOpener() {
    // Kept as an optional because three cases differ: false refuses, true simulates even on a
    // desktop, and none leaves it to the device and the clock.
    std::optional<bool> supported = forms().script.truth("urlOpener", "supported");
    if (supported && !*supported) {
        auto refusing = std::make_shared<TestUrlOpener>();
        refusing->supported = false;
        installUrlOpener(refusing);
    } else if (isPhone() || rt::Runtime::get().virtualClock() || supported) {
        installUrlOpener(std::make_shared<SimulatedUrlOpener>());
    } else {
        installUrlOpener(std::make_shared<DesktopUrlOpener>());
    }
}

void installDeviceContexts() {
    // Without the script only Android has contexts. Elsewhere an empty maker is installed, which
    // createExtensionContext answers with none.
    const bool available = forms().script.truth("nativeExtension", "available").value_or(isAndroid());
    installExtensionContexts(available ? ExtensionContextMaker(makeSimulatedAndroidContext) : ExtensionContextMaker());
}

}  // namespace

// Replaces every kind, also those installed by hand before. Callers still holding a pointer from
// an accessor keep the old object.
void installDeviceForms() {
    installDeviceAlbum();
    installDeviceDialogs();
    installDeviceWallpaper();
    installDevicePrintJobs();
    installDeviceAppServices();
    installDeviceAdNetwork();
    installDeviceAdvertisingId();
    installDeviceReachability();
    installDeviceAppGroup();
    installDeviceAppRater();
    installDeviceCapabilitiesForm();
    installDeviceUrlOpener();
    installDeviceContexts();
}

void ensureDeviceForms() {
    auto& f = forms();
    // Tests whether the optional is set, not whether it holds an album; an installed none is
    // therefore left alone. The same goes for contexts below.
    if (!f.album) installDeviceAlbum();
    if (!f.dialogs) installDeviceDialogs();
    if (!f.wallpaperInstalled) installDeviceWallpaper();
    if (!f.printJobs) installDevicePrintJobs();
    if (!f.appServices.installed) installDeviceAppServices();
    if (!f.adNetwork.installed) installDeviceAdNetwork();
    if (!f.advertisingId.installed) installDeviceAdvertisingId();
    if (!f.reachability.installed) installDeviceReachability();
    if (!f.appGroup.installed) installDeviceAppGroup();
    if (!f.appRater.installed) installDeviceAppRater();
    if (!f.deviceCapabilities.installed) installDeviceCapabilitiesForm();
    if (!f.urlOpener.installed) installDeviceUrlOpener();
    if (!f.contexts) installDeviceContexts();
}

// Only stores the script: forms already installed keep their answers until their device form is
// installed again.
void setRunScript(ExtensionScript script) { forms().script = std::move(script); }

std::shared_ptr<IPhotoAlbum> photoAlbum() {
    if (!forms().album) installDeviceAlbum();
    // The outer dereference is valid because the line above filled the optional; the pointer
    // inside may still be none.
    return *forms().album;
}

std::shared_ptr<IFileSaveDialog> newFileSaveDialog() {
    // An empty maker reads as not installed, so passing one to installFileSaveDialogs brings the
    // device's dialogs back here. Print jobs work the same way.
    if (!forms().dialogs) installDeviceDialogs();
    return forms().dialogs();
}

std::unique_ptr<IPrintJob> newPrintJob() {
    if (!forms().printJobs) installDevicePrintJobs();
    return forms().printJobs();
}

std::shared_ptr<IWallpaper> wallpaper() {
    if (!forms().wallpaperInstalled) installDeviceWallpaper();
    // Asks IWallpaper for its shared instance instead of returning the stored pointer; the install
    // step above is still needed first, as it updates the registry.
    return IWallpaper::sharedInstance();
}

// Each accessor made from this returns a copy of the slot's pointer, so the caller's form survives
// a later install or reset.
#define EXTENSION_ACCESSOR(Type, accessor, slot, installDevice) \
    std::shared_ptr<Type> accessor() {                          \
        if (!forms().slot.installed) installDevice();           \
        return forms().slot.form;                               \
    }
EXTENSION_ACCESSOR(IAdNetwork, adNetwork, adNetwork, installDeviceAdNetwork)
EXTENSION_ACCESSOR(IAdvertisingId, advertisingId, advertisingId, installDeviceAdvertisingId)
EXTENSION_ACCESSOR(IAppServices, appServices, appServices, installDeviceAppServices)
EXTENSION_ACCESSOR(IReachability, reachability, reachability, installDeviceReachability)
EXTENSION_ACCESSOR(IAppGroup, appGroup, appGroup, installDeviceAppGroup)
EXTENSION_ACCESSOR(IAppRater, appRater, appRater, installDeviceAppRater)
EXTENSION_ACCESSOR(IDeviceCapabilities, deviceCapabilities, deviceCapabilities, installDeviceCapabilitiesForm)
EXTENSION_ACCESSOR(IUrlOpener, urlOpener, urlOpener, installDeviceUrlOpener)
#undef EXTENSION_ACCESSOR

std::shared_ptr<IExtensionContext> createExtensionContext(const std::string& extensionId, const std::string& contextType) {
    if (!forms().contexts) installDeviceContexts();
    const auto& make = *forms().contexts;
    // The maker may be empty, and calling an empty one would fail, so that case answers none.
    return make ? make(extensionId, contextType) : nullptr;
}

// Assigning even a null pointer sets the optional, which is how "no album" is recorded.
void installPhotoAlbum(std::shared_ptr<IPhotoAlbum> album) { forms().album = std::move(album); }

void installFileSaveDialogs(std::function<std::shared_ptr<IFileSaveDialog>()> make) { forms().dialogs = std::move(make); }

void installWallpaper(std::shared_ptr<IWallpaper> w) {
    auto& f = forms();
    // Set for a none as well, so that wallpaper() does not install the device form over it.
    f.wallpaperInstalled = true;
    f.wallpaper = std::move(w);
    if (f.wallpaper) {
        // The registered function holds its own copy, so the wallpaper stays alive while
        // registered, whatever happens to the stored form.
        std::shared_ptr<IWallpaper> shared = f.wallpaper;
        rt::ServiceRegistry::add<IWallpaper>(IWallpaper::CLASS_NAME, [shared] { return shared; });
    } else {
        // Without this, a wallpaper registered by an earlier install would remain in the registry.
        rt::ServiceRegistry::remove(IWallpaper::CLASS_NAME);
    }
}

void installPrintJobs(std::function<std::unique_ptr<IPrintJob>()> make) { forms().printJobs = std::move(make); }

void installAdNetwork(std::shared_ptr<IAdNetwork> form) { forms().adNetwork.set(std::move(form)); }
void installAdvertisingId(std::shared_ptr<IAdvertisingId> form) { forms().advertisingId.set(std::move(form)); }
void installAppServices(std::shared_ptr<IAppServices> form) { forms().appServices.set(std::move(form)); }
void installReachability(std::shared_ptr<IReachability> form) { forms().reachability.set(std::move(form)); }
void installAppGroup(std::shared_ptr<IAppGroup> form) { forms().appGroup.set(std::move(form)); }
void installAppRater(std::shared_ptr<IAppRater> form) { forms().appRater.set(std::move(form)); }
void installDeviceCapabilities(std::shared_ptr<IDeviceCapabilities> form) { forms().deviceCapabilities.set(std::move(form)); }
void installUrlOpener(std::shared_ptr<IUrlOpener> form) { forms().urlOpener.set(std::move(form)); }
void installExtensionContexts(ExtensionContextMaker make) { forms().contexts = std::move(make); }

void resetForTests() {
    // Drops the run script along with the forms, so the next accessor call chooses from the device
    // alone.
    forms() = Forms{};
    // The registry lies outside Forms, so clearing the forms does not take the wallpaper out of
    // it.
    rt::ServiceRegistry::remove(IWallpaper::CLASS_NAME);
}

}  // namespace extensions
