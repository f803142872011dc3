#pragma once
// Timeline clips.
//
// A clip has numbered frames (1-based), optional labels, placements of children that span
// frames and a script per frame. Go to is synchronous: on return the target frame's
// timeline children exist and its script has run (then the first-frame scripts of the
// clips it just made). A child placed on both the old and the new frame keeps its
// identity; children whose span ends are removed; re-entering a span makes fresh
// instances. A go to the current frame changes nothing. Scripts of skipped frames do not
// run. Children added by code are never touched by the timeline. A go to a frame or label
// that does not exist throws std::out_of_range. A timeline child that code removes stays
// away until its span ends; a later span makes a fresh one.
//
// A clip's first-frame script runs once, after its parent's frame script when the parent's
// timeline made it, otherwise at the first frame tick that finds it on the stage, unless a
// go to came first. A clip does not advance in the tick in which its first-frame script ran,
// so every clip shows its first frame for at least one rendered frame.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Display.h"

namespace rt {

class MovieClip;

// One transform key of an animated placement; between a key with `tween` and the next
// key the properties are interpolated linearly per frame.
struct FrameKey {
    int frame = 1;
    double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
    bool tween = true;
};

struct Placement {
    std::string name;
    std::function<DisplayObjectPtr()> make;
    int from = 1, to = 1;  // inclusive frame span
    double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
    bool visible = true;
    std::vector<FrameKey> keys;  // optional animation over the span
    bool covers(int f) const { return f >= from && f <= to; }
};

struct TimelineDef {
    int totalFrames = 1;
    std::vector<std::pair<std::string, int>> labels;
    std::vector<Placement> placements;  // stacking order, bottom first
    std::map<int, std::function<void(MovieClip&)>> scripts;

    int frameOfLabel(std::string_view label) const;
    // Builder helpers.
    TimelineDef& frames(int n) { totalFrames = n; return *this; }
    TimelineDef& label(std::string l, int frame) { labels.emplace_back(std::move(l), frame); return *this; }
    Placement& place(Placement p) { placements.push_back(std::move(p)); return placements.back(); }
    TimelineDef& script(int frame, std::function<void(MovieClip&)> fn) { scripts[frame] = std::move(fn); return *this; }
};

class MovieClip : public Sprite {
public:
    MovieClip();
    explicit MovieClip(std::shared_ptr<const TimelineDef> def);
    ~MovieClip() override;

    int currentFrame() const { return current_; }
    int totalFrames() const;
    std::string currentLabel() const;       // label of the current frame or the nearest before it
    std::string currentFrameLabel() const;  // label of exactly the current frame, or ""
    bool isPlaying() const { return playing_; }
    const TimelineDef* timeline() const { return def_.get(); }

    void play() { playing_ = totalFrames() > 1; }
    void stop() { playing_ = false; }
    void gotoAndStop(int frame);
    void gotoAndStop(std::string_view label);
    void gotoAndPlay(int frame);
    void gotoAndPlay(std::string_view label);
    void nextFrame();
    void prevFrame();

    // A script for a frame of this instance; replaces the timeline's script for that frame.
    void addFrameScript(int frame, std::function<void()> fn);

    const char* kind() const override { return "clip"; }

    // Frame tick: runs a pending first-frame script, or advances a playing clip.
    void tickAdvance();
    bool firstFramePending() const { return pendingFirst_; }
    // Builds frame 1's children; done once, when the clip is made or first added.
    void buildIfNeeded();
    void runPendingFirstFrameScripts();

protected:
    void onAddedToParent() override { buildIfNeeded(); }

private:
    void gotoFrame(int frame, bool thenPlay);
    // Makes and removes the frame's children, then runs its script and the new clips' first ones.
    void enterFrame(int frame);
    void syncChildren(int frame, std::vector<std::shared_ptr<MovieClip>>& made);
    void applyKeys(int frame);
    void runScript(int frame);
    int resolve(std::string_view label) const;

    std::shared_ptr<const TimelineDef> def_;
    std::map<int, std::function<void()>> ownScripts_;
    std::vector<std::weak_ptr<DisplayObject>> instances_;  // per placement
    std::vector<char> live_;                                // per placement: its span is under way
    long long firstScriptTick_ = -1;                        // the tick in which frame 1's script ran
    int current_ = 1;
    bool playing_ = false;
    bool built_ = false;
    bool pendingFirst_ = true;
};

// Makes a display object and lets a clip build its first frame: use it for every clip.
template <class T, class... A>
std::shared_ptr<T> create(A&&... args) {
    auto obj = std::make_shared<T>(std::forward<A>(args)...);
    if constexpr (std::is_base_of_v<MovieClip, T>) obj->buildIfNeeded();
    return obj;
}

}  // namespace rt
