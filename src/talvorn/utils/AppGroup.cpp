/*
 * Forwards key-value calls to one process-wide extension object. init() has to come before
 * instance(), which throws otherwise. It stores the singleton first and sets the extension up
 * afterwards. The INITIALISED event, or the started() check after setup, leads to onInitialised(),
 * which turns enable_ on for Mac and iOS. The key-value calls don't look at enable_, so callers
 * ask isEnabled() themselves.
 */
#include "talvorn/utils/AppGroup.h"

#include <stdexcept>

#include "extensions/Extensions.h"
#include "runtime/BuildSettings.h"
#include "runtime/Device.h"

namespace talvorn {

namespace {
std::shared_ptr<AppGroup>& single() {
    static std::shared_ptr<AppGroup> s;
    return s;
}
// True while init() constructs the object; the constructor is public for make_shared and uses this
// flag to refuse others.
bool& making() {
    static bool m = false;
    return m;
}
}  // namespace

void AppGroup::init() {
    if (single()) return;
    making() = true;
    try {
        single() = std::make_shared<AppGroup>();
    } catch (...) {
        making() = false;
        throw;
    }
    making() = false;
    // Set up after the singleton is stored, so that a start reported at once finds it.
    auto& self = *single();
    self.ext_->setup(rt::buildSettings().appGroupSetupCode, GROUP_IDENTIFIER, extensions::AppGroupStorage::ContentProvider);
    if (self.ext_->started()) self.onInitialised();
}

AppGroup::AppGroup() {
    if (!making()) throw std::logic_error("Instantiate with init() first");
    ext_ = extensions::appGroup();
    ext_->addEventListener(extensions::IAppGroup::INITIALISED_EVENT, {this, "talvorn.appGroup"},
                           [this](rt::Event&) { onInitialised(); });
}

AppGroup::~AppGroup() {
    // The listener's lambda holds a bare `this`, so it must not outlive the object.
    if (ext_) ext_->removeEventListener(extensions::IAppGroup::INITIALISED_EVENT, {this, "talvorn.appGroup"});
}

AppGroup& AppGroup::instance() {
    if (!single()) throw std::logic_error("Call init method first");
    return *single();
}

bool AppGroup::exists() { return single() != nullptr; }
void AppGroup::resetForTests() { single().reset(); }

void AppGroup::onInitialised() {
    const std::string& maker = rt::device().manufacturer;
    if (maker.find("Mac") != std::string::npos || maker.find("iOS") != std::string::npos) enable_ = true;
}

std::optional<std::string> AppGroup::getKeyValue(std::string_view key) const { return ext_->getKeyValue(key); }
bool AppGroup::setKeyValue(std::string_view key, const std::string& val) { return ext_->setKeyValue(key, val); }
bool AppGroup::RemoveKeyValue(std::string_view key) { return ext_->removeKeyValue(key); }
bool AppGroup::RemoveAll() { return ext_->removeAll(); }

}  // namespace talvorn
