/*
 * Prepares a run and puts its first scene on the stage. Device facts, log level and data folder
 * are set first, then the runtime and the per-run services are reset, and last the root scene is
 * made by the registered factory or replaced by a plain placeholder. The factory has to be
 * registered before the start. The stage can afterwards be drawn into a PNG.
 */
#include "app/Program.h"

#include <cairo.h>

#include "consent/AdId.h"
#include "consent/AdvertConsent.h"
#include "extensions/Extensions.h"
#include "game/RootScene.h"
#include "privacy/PrivacyPolicy.h"
#include "runtime/CairoPtr.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"
#include "startup/BootUp.h"
#include "startup/PreloaderActive.h"
#include "talvorn/TalVorn.h"
#include "talvorn/utils/AppGroup.h"

namespace app {

namespace {
// A function-local static is built on first use, so the factory can be set at any time without
// depending on the order of static initialisation.
std::function<rt::DisplayObjectPtr()>& rootFactory() {
    static std::function<rt::DisplayObjectPtr()> f;
    return f;
}

rt::DisplayObjectPtr placeholderScene() {
    auto root = std::make_shared<rt::Sprite>();
    root->name = "root1";
    root->graphics().beginFill(0xFFE4F1);
    root->graphics().drawRect(0, 0, rt::Stage::DESIGN_WIDTH, rt::Stage::DESIGN_HEIGHT);
    root->graphics().endFill();
    auto tf = rt::makeLabel(
        {.width = 1280, .height = 80, .size = 48, .color = 0xC2185B, .bold = true, .align = "center", .mouseEnabled = true},
        "tardimo");
    tf->name = "title_txt";
    // With a height of 80 this puts the label's middle at 384, half of 768.
    tf->setY(344);
    root->addChild(tf);
    return root;
}
}  // namespace

void setRootSceneFactory(std::function<rt::DisplayObjectPtr()> f) { rootFactory() = std::move(f); }

void startProgram(const Options& o) {
    std::string lang = o.lang.empty() ? rt::systemLanguage() : o.lang;
    rt::setTerminalVerbose(o.verbose);
    rt::setDevice(rt::deviceFor(o.device, o.screenWidth, o.screenHeight, lang));
    if (!o.dataDir.empty()) rt::setDataRoot(o.dataDir);
    rt::Runtime::get().reset(o.screenWidth, o.screenHeight, o.headless);
    rt::NativeApplication::instance().resetForTests();
    // Without a script an empty one is set, so answers from an earlier start in the same process
    // do not carry over.
    extensions::setRunScript(o.extensions.value_or(extensions::ExtensionScript{}));
    extensions::installDeviceForms();
    // Settings reach the disk when the app goes to the background or closes.
    static int flushOwner;
    // The key uses the address of a static, so it is the same at every start.
    for (const char* type : {rt::Event::DEACTIVATE, rt::Event::EXITING})
        rt::NativeApplication::instance().addEventListener(type, {&flushOwner, "flushStores"},
                                                           [](rt::Event&) { rt::LocalStore::flushAll(); }, -1000);
    // A fresh start: nothing of an earlier run's services is kept.
    startup::BootUp::resetForTests();
    privacy::PrivacyPolicy::resetForTests();
    consent::AdvertConsent::resetForTests();
    consent::AdId::resetForTests();
    talvorn::TalVorn::resetForTests();
    talvorn::AppGroup::resetForTests();
    startup::PreloaderActive::INS().reset();
    // Set before the factory runs, so the choice is in place when the root scene is made.
    game::RootScene::setStartUpRoad(o.startUpRoad);
    // The first call tests whether a factory is stored, the second fetches and runs it. A factory
    // that returns null also leads to the placeholder.
    rt::DisplayObjectPtr root = rootFactory() ? rootFactory()() : nullptr;
    if (!root) root = placeholderScene();
    rt::stage().addChild(root);
}

bool writeScreenshot(const std::string& path) {
    auto& st = rt::stage();
    rt::SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, st.fullScreenWidth(), st.fullScreenHeight()));
    // The context is a temporary and is released at the end of this statement, before the surface
    // is flushed and written.
    st.renderTo(rt::ContextPtr(cairo_create(s.get())).get());
    cairo_surface_flush(s.get());
    // Cairo keeps errors in the surface, so a failed creation also shows up in this status.
    cairo_status_t status = cairo_surface_write_to_png(s.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        rt::log("[tardimo] cannot write screenshot " + path + ": " + cairo_status_to_string(status));
        return false;
    }
    return true;
}

}  // namespace app
