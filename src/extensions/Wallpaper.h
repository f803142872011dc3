#pragma once
// The Android wallpaper extension. It is optional: the game finds its shared instance by
// class name at run time (rt::ServiceRegistry, CLASS_NAME), and it is registered only on a
// (simulated) Android device. The simulated form checks and records the picture file it is
// given; the test form is scripted.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "extensions/Reply.h"

namespace extensions {

class IWallpaper : public rt::EventDispatcher {
public:
    static constexpr const char* CLASS_NAME = "extensions.AndroidWallpaper";

    // The shared instance when one is registered, else none.
    static std::shared_ptr<IWallpaper> sharedInstance();

    virtual bool isSupported() const = 0;
    // Sets the home-screen wallpaper from a picture file (a native path). The answer is an
    // event: rt::Event::COMPLETE once set, ERROR_EVENT when it was not.
    virtual void setWallpaper(const std::string& nativePath) = 0;
};

// Simulated Android: the file must hold a picture; it is copied to
// "<data root>/wallpaper/wallpaper.png" and its path recorded. Answers on the next turn.
class SimulatedAndroidWallpaper final : public IWallpaper {
public:
    bool isSupported() const override { return true; }
    void setWallpaper(const std::string& nativePath) override;
    const std::vector<std::string>& files() const { return files_; }  // every path accepted
    static std::filesystem::path currentWallpaperFile();

private:
    std::vector<std::string> files_;
};

class TestWallpaper final : public IWallpaper {
public:
    bool supported = true;
    Reply reply;
    std::vector<std::string> calls;  // "setWallpaper PATH"

    bool isSupported() const override { return supported; }
    void setWallpaper(const std::string& nativePath) override;
    void answer(Outcome outcome);
};

}  // namespace extensions
