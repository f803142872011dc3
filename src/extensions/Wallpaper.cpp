/*
 * Looks up the optional wallpaper service and carries out wallpaper requests. A request returns
 * nothing itself: the simulated form checks the picture, stores it and replies with an event,
 * while the scripted form notes the call and replies from its own settings. Its answer() sends a
 * further outcome by hand.
 */
#include "extensions/Wallpaper.h"

#include "runtime/ImageCodec.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Storage.h"

namespace extensions {

std::shared_ptr<IWallpaper> IWallpaper::sharedInstance() {
    // Having no service is a normal case, so it is asked for before get().
    if (!rt::ServiceRegistry::has(CLASS_NAME)) return nullptr;
    return rt::ServiceRegistry::get<IWallpaper>(CLASS_NAME);
}

std::filesystem::path SimulatedAndroidWallpaper::currentWallpaperFile() {
    return rt::dataRoot() / "wallpaper" / "wallpaper.png";
}

void SimulatedAndroidWallpaper::setWallpaper(const std::string& nativePath) {
    const std::filesystem::path path(nativePath);
    std::optional<std::vector<std::uint8_t>> bytes;
    // A relative path is not read at all: bytes stays empty and the request ends as "not a
    // picture".
    if (path.is_absolute()) bytes = rt::files::readBytesAt(path);
    const bool picture = bytes && rt::decodeImage(*bytes).has_value();
    const bool ok = picture && rt::files::writeBytesAtomicAt(currentWallpaperFile(), *bytes);
    if (ok) {
        files_.push_back(nativePath);
        rt::log("[Wallpaper] wallpaper set from " + nativePath);
    } else {
        rt::log("[Wallpaper] cannot set the wallpaper from " + nativePath);
    }
    replyWith(*this, When::NextTurn, 0, ok ? Outcome::Success : Outcome::Error,
              ok ? "" : (picture ? "the wallpaper cannot be stored" : "not a picture: " + nativePath));
}

void TestWallpaper::setWallpaper(const std::string& nativePath) {
    calls.push_back("setWallpaper " + nativePath);
    replyWith(*this, reply);
}

void TestWallpaper::answer(Outcome outcome) { dispatchOutcome(*this, outcome, reply.errorText); }

}  // namespace extensions
