#pragma once
// The settings menu: a corner menu holding the popup engine's privacy and consent buttons,
// with a gear that opens and closes it. The orchestrator's addConfigBtn adds a BtnConfigMc
// (the mount) into the game's host clip (the watched clip); the BtnConfig clip in it finds
// its screen quadrant when it reaches the stage, pushes the mount into that corner, takes the
// two buttons over and removes the mount as soon as the host shows another frame or the menu
// leaves the stage.
#include <functional>
#include <memory>

#include "runtime/MovieClip.h"

namespace privacy {

class BtnConfig : public rt::MovieClip {
public:
    // Registers the symbol "BtnConfig" with this class (and the library's panel symbols).
    static void define();
    // A new mount (BtnConfigMc) with its menu; none when the library cannot make it.
    static std::shared_ptr<rt::MovieClip> makeMount();

    // The quadrant of a stage point: 1 top left, 2 top right, 3 bottom right, 4 bottom left,
    // and 1 on a centre line. Positions and half sizes are cut to whole numbers.
    static int quadrantOf(double x, double y, double stageWidth, double stageHeight);

    // The consent button's road (the popup engine calls it on a press).
    static void consentPressed();
    // The rights reload and its log lines, after the ad network's form completed.
    static void reloadRights();
    // Called once the consent button started a rerun (the ad network's form or the parents
    // popup), for a start-up road that wants to know; may stay unset.
    static std::function<void()> consentRerun;
    static void resetForTests();

    explicit BtnConfig(std::shared_ptr<const rt::TimelineDef> def);
    ~BtnConfig() override;

    int quadrant() const { return quadrant_; }
    int watchedFrame() const { return watchedFrame_; }
    bool watching() const { return watching_; }
    rt::MovieClip* menu() const { return menu_; }
    rt::MovieClip* btnConfig() const { return btnConfig_; }
    // Align (public for tests): corner, scale and the clamp onto the stage.
    void align();

protected:
    void onAddedToParent() override;

private:
    void onStage(rt::Event&);
    void onWatch(rt::Event&);
    void onGear(rt::Event&);
    void stopWatch();

    rt::MovieClip* menu_ = nullptr;
    rt::MovieClip* btnConfig_ = nullptr;
    std::weak_ptr<rt::DisplayObjectContainer> watched_;
    int watchedFrame_ = 1;
    int quadrant_ = 1;
    bool started_ = false;
    bool watching_ = false;
    bool listening_ = false;
};

}  // namespace privacy
