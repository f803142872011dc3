#pragma once
// The game's root scene as the services see it. The root scene (a layer above the services)
// implements this interface; the start-up orchestrator is its child, so the services reach the
// root through the orchestrator's parent (current()) or through any display object (of()).
#include <memory>
#include <string>

namespace rt {
class DisplayObject;
class MovieClip;
class TextField;
}  // namespace rt
namespace ads {
class AdMobAsV3;
}
namespace dialogs {
class LeaveUi;
}

namespace startup {

class IGameRoot {
public:
    virtual ~IGameRoot() = default;

    // The preloader panel bar_content (with its text fields loading, wait, wait2); none once the
    // root has left its start frame.
    virtual std::shared_ptr<rt::MovieClip> preloaderPanel() const = 0;
    // The catalogue's text fitting (locTx): field, key, line count, set-y flag, case mode, centring.
    virtual void fitText(std::shared_ptr<rt::TextField> tf, const std::string& key, int maxLine, bool setY,
                         const std::string& toCase, bool toCenter) = 0;
    // The ad wrapper (adMob); none before the start frame has made it.
    virtual std::shared_ptr<ads::AdMobAsV3> adWrapper() const = 0;
    // The leave and resume dialogs (leaveui); none before the start frame has made them.
    virtual std::shared_ptr<dialogs::LeaveUi> leaveDialogs() const = 0;
    // A cross-promotion screen is up, or was tapped.
    virtual bool talvornInterstitialUp() const = 0;
    virtual void setTalvornInterstitial(bool up) = 0;
    // Stop every sound (false) or restart the music (true).
    virtual void activateSound(bool activate) = 0;

    // The root of the object's display list, when that is the game's root.
    static IGameRoot* of(rt::DisplayObject* obj);
    // The parent of the start-up orchestrator; none before the start frame.
    static IGameRoot* current();
};

}  // namespace startup
