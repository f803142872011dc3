#pragma once
// The root scene's own clips: the localized label clips of the text buttons, the intro
// clip, the holder of the language selector and the slot of the settings button.
#include <memory>
#include <string>

#include "library/ScreenSymbols.h"
#include "runtime/MovieClip.h"

namespace rt {
class TextField;
}

namespace game {

class RootScene;

// The root scene an object on it belongs to, or nullptr.
RootScene* rootSceneOf(const rt::DisplayObject& obj);

// Registers the classes below for the library's screen clips, on their timelines: each label
// clip with its catalogue text, the intro clip, the selector holder and the settings slot.
void registerScreenClips(const library::ScreenClipTimelines& clips);

// A label clip: its frame 1 stops it, keeps the root in `rt`, fits one catalogue text into
// its child `txt` (set-y on, case mode "caseUp" unless told otherwise) and puts the root into
// pointer input and button mode.
// A label clip that is a button of its own also turns its children's pointer input off and
// itself into button mode, so that a press anywhere on it reports the clip itself.
class LabelClip : public rt::MovieClip {
public:
    LabelClip(std::shared_ptr<const rt::TimelineDef> def, std::string key, int maxLine, bool ownButton,
              std::string toCase = "caseUp");

    std::weak_ptr<RootScene> rt;  // the root scene, kept by frame 1

    const std::string& key() const { return key_; }
    int maxLine() const { return maxLine_; }
    const std::string& toCase() const { return toCase_; }
    std::shared_ptr<::rt::TextField> txt() const;

private:
    void frame1();
    std::string key_;
    int maxLine_;
    bool ownButton_;
    std::string toCase_;
};

// The intro clip 元件3_28: plays on its own; frame 2 starts the wake-up sound, frame 62 stops
// and waits for a press on the alarm clock `nz_btn`, frame 78 stops and shows the root's
// `next_btn`.
class IntroClip : public rt::MovieClip {
public:
    static constexpr int WAIT_FRAME = library::ScreenClips::INTRO_WAIT_FRAME, END_FRAME = library::ScreenClips::INTRO_END_FRAME;
    explicit IntroClip(std::shared_ptr<const rt::TimelineDef> def);
    void nzHandler(::rt::Event& e);

private:
    void frame2();
    void frame62();
    void frame78();
};

// The language-selector holder Symbol5_24: frame 1 swaps its placeholder look for the
// catalogue's selector, once.
class LanguageHolder : public rt::MovieClip {
public:
    explicit LanguageHolder(std::shared_ptr<const rt::TimelineDef> def);
    ::rt::DisplayObjectPtr locBox;  // the selector it holds

private:
    void frame1();
};

// The settings-button slot privacyTxtMc_25: frame 1 asks for the settings button.
class SettingsSlot : public rt::MovieClip {
public:
    explicit SettingsSlot(std::shared_ptr<const rt::TimelineDef> def);

private:
    void frame1();
};

}  // namespace game
