#pragma once
// The game's sounds: the library sound objects, the three channels through which sounds are
// held and stopped, the sound functions the scenes and clips call, the music and effects
// toggles (`music_mc`, `music_mc1`: frame 1 on, frame 2 off) with their state over a replay,
// the stop-all / music restart of activateSound, and the pointer effects a control gets by
// the ending of its instance name.
//
// Channels:
//   myChannel     the music (bg_sound, loop count 9999, volume 1); at most one plays: a
//                 restart stops the previous music channel first
//   myChannel1    the current tool loop (loop count 1000); a new tool loop stops the old one
//   myChannelAll  the current one-shot effect or voice; the intro's two loops use it too.
//                 A new one-shot does not stop the previous one-shot (both are heard), but a
//                 loop held there is stopped before the member is replaced
// Effects play only while `music_mc1` shows frame 1; the music does not depend on it.
// A sound that cannot start (no channel) leaves its member empty, and later stops, mutes
// and volume steps on that member are skipped.
//
// The component belongs to the root scene it is made for and refers to it without owning it;
// once that root is gone, the operations that read the toggles or the frame do nothing.
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/Display.h"
#include "runtime/Events.h"

namespace rt {
class MovieClip;
class Sound;
class SoundChannel;
class SoundLibrary;
}  // namespace rt

namespace game {

// The game's one sound library with every game sound registered, made on first use. It is
// also offered to other parts under the service name "SoundLibrary".
std::shared_ptr<rt::SoundLibrary> gameSoundLibrary();

class Sounds : public rt::EventDispatcher {
public:
    static constexpr int MUSIC_LOOPS = 9999, TOOL_LOOPS = 1000, INTRO_LOOPS = 9999;
    static constexpr int TOGGLE_ON = 1, TOGGLE_OFF = 2;

    // `root` is the root scene (its frame and its children music_mc / music_mc1 are read);
    // without a library the game's shared one is used.
    explicit Sounds(rt::MovieClip& root, std::shared_ptr<rt::SoundLibrary> library = nullptr);
    ~Sounds() override;

    // ---- Library sounds (made anew on every title visit; mymp3 once) -----------------------
    using SoundPtr = std::shared_ptr<rt::Sound>;
    SoundPtr djBtnSound, djWpSound, snd;
    SoundPtr snd1, snd2, snd3, snd4, snd5, snd6, snd7, snd8, snd9, snd10, snd11;
    SoundPtr dhSound, nzSound, dzhSound;
    SoundPtr creamSnd, panelSnd, mixer1Snd, applauseSnd, LidopenSnd, ShampooSnd, ToothpasteSnd, WaterspitSnd, WowSnd;
    SoundPtr dryerSnd, showerSnd, BrushingSnd, CombSnd, SpraySnd, TowelSnd;
    SoundPtr mymp3;  // the music, made on the first title visit

    // snd1 .. snd11 by number (nullptr outside 1..11).
    SoundPtr voice(int n) const;

    // ---- Channels ------------------------------------------------------------------------
    std::shared_ptr<rt::SoundChannel> myChannel;     // music
    std::shared_ptr<rt::SoundChannel> myChannel1;    // tool loop
    std::shared_ptr<rt::SoundChannel> myChannelAll;  // one-shot effect or voice, intro loops

    // ---- Toggle state --------------------------------------------------------------------
    bool sf = false;                  // music is on
    double volumeSize = 0;            // the music channel's volume: 1 on, 0 off
    bool asasas = false;              // the music has been set up once
    bool soundPreviousState = true;   // music was on when replay was pressed
    bool sf1 = false;                 // effects are on
    bool asasas1 = false;             // the effects toggle has been set up once
    bool soundPreviousState1 = true;  // effects were on when replay was pressed

    // ---- Glows ---------------------------------------------------------------------------
    std::vector<rt::GlowFilter> filterArray;  // one glow: the item panel's hover
    std::vector<rt::GlowFilter> filterclear;  // no filters
    rt::GlowFilter gl;                        // the name-ending effects' glow
    static rt::GlowFilter yellowGlow();       // 0xFFFF00, alpha 100, blur 15, strength 2, quality 3

    // ---- Set-up steps of the root's screens ----------------------------------------------
    void resetButtonGlows();  // title: filterArray and filterclear
    void makeGameSounds();    // title: every library sound made anew (not the music)
    void makeEffectGlow();    // intro: gl
    void restoreSoundToggles();     // title set-up: music and effects restored, toggles wired
    void replaySoundBookkeeping();  // replay: record both states, mute the music

    // True when music_mc1 is there and shows frame 1.
    bool effectsOn() const;

    // ---- Sound functions (each does nothing while effects are off) ------------------------
    void clickSound();
    void panelSound();
    void creamSound();
    void mixer1Sound();
    void applauseSound();
    void WowSound();  // one of Wow, btn_sound1 .. btn_sound8, drawn at random
    void LidopenSound();
    void ShampooSound();
    void ToothpasteSound();
    void WaterspitSound();
    void BrushingSound();
    void TowelSound();
    void CombSound();
    void SpraySound();
    void showerSound();
    void dryerSound();
    // For the other screens' sounds: once on myChannelAll (djWpSound, the voice lines), or
    // once without a member keeping the channel (snd of the album and wallpaper buttons);
    // both only while effects are on.
    void playOneShot(const SoundPtr& sound);
    void playEffect(const SoundPtr& sound);

    // The intro clip: frame 2 starts dh_sound looping; frame 62 stops the one-shot channel and
    // starts nz_sound looping; a press on the alarm stops the one-shot channel; frame 78 plays
    // dzh_sound once.
    void introWakeSound();
    void introAlarmSound();
    void introStopSound();
    void introEndSound();

    // Stops the one-shot channel and forgets it (when there is one).
    void stopOneShot();
    // Stops the tool loop (the tool clip's rest frame).
    void stopToolLoop();

    // Stop every sound (false) or restart the music when its toggle is on (true). Nothing
    // happens while the root stands on frame 1.
    void activateSound(bool activate);

    // ---- Toggle clicks ---------------------------------------------------------------------
    void mouseClick(rt::Event& e);   // music_mc
    void mouseClick1(rt::Event& e);  // music_mc1

    // ---- Pointer effects by the ending of the control's name ("btn", "_mc") ---------------
    void onOver(rt::Event& e);
    void onOut(rt::Event& e);
    void onDown(rt::Event& e);
    void onUp(rt::Event& e);
    // The second half of the press effect: scale-y back to 1 in 1 s with a rough ease.
    void scaleY_Back(const std::shared_ptr<rt::DisplayObject>& control);

private:
    enum class Ending { None, Btn, Mc };
    static Ending endingOf(const rt::DisplayObject& control);
    static rt::MovieClip* controlOf(const rt::Event& e);
    void onControlGone(rt::Event& e);

    rt::MovieClip* root() const;
    rt::MovieClip* toggle(std::string_view name) const;
    SoundPtr make(std::string_view name) const;
    void startMusic();
    // A sound on myChannelAll (gated by the effects toggle); a loop held there stops first.
    void playOnAll(const SoundPtr& sound, int loops);
    // Tool loop on myChannel1 (gated by the effects toggle).
    void playTool(const SoundPtr& sound);

    rt::LiveRef<rt::MovieClip> root_;
    std::shared_ptr<rt::SoundLibrary> library_;
    bool allLoops_ = false;  // myChannelAll holds a loop
};

}  // namespace game
