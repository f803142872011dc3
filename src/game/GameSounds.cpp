/*
 * Plays music, tool loops and one-shot effects for a root scene, and gives controls a hover glow
 * and a press bounce by the ending of their names. The title first makes the library sounds and
 * then restores the toggles, which starts or keeps the music channel; a replay records both states
 * beforehand so that this step can bring them back. Effects pass through a gate that reads the
 * frame of the effects toggle, then go to the shared one-shot channel, the tool channel or an
 * unheld channel. Toggle clicks change the flags, the channels and the toggle frames together, and
 * those frames decide what may sound next.
 */
#include "game/GameSounds.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <string>

#include "library/SoundLibrary.h"
#include "runtime/MovieClip.h"
#include "runtime/Random.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Stage.h"
#include "runtime/Tween.h"

namespace game {

namespace {

// The name under which other parts (the gallery) look the library up.
constexpr const char* kLibraryService = "SoundLibrary";

constexpr rt::SoundTransform kFull{1, 0};

// The press effect: down to 0.8 quickly, then back to 1 with a jittered elastic.
constexpr double kPressScaleY = 0.8, kPressSeconds = 0.1, kBackSeconds = 1.0;

// Built on the first call and shared afterwards, so each press effect reuses one rough ease
// instead of computing its points again.
const rt::Ease& backEase() {
    static const rt::Ease ease = [] {
        rt::RoughEase r;
        r.templ = rt::Eases::elasticOut;
        r.strength = 10;
        r.points = 10;
        r.clamp = false;
        r.taper = rt::RoughTaper::Out;
        r.randomize = false;
        return rt::Eases::rough(r);
    }();
    return ease;
}

// Uses the stage's forced cursor while the control is on a stage and the global pointer otherwise.
// An empty cursor value withdraws the choice made earlier.
void setCursor(const rt::DisplayObject& control, std::optional<rt::Cursor> cursor) {
    if (rt::Stage* st = control.stage()) st->setForcedCursor(cursor);
    else rt::Mouse::setCursor(cursor);
}

// Accepts an empty channel, so callers need no test of their own. The caller's member is not
// cleared and still holds the stopped channel.
void stopChannel(const std::shared_ptr<rt::SoundChannel>& channel) {
    if (channel) channel->stop();
}

// The voice lines snd1 .. snd11, made from btn_sound1 .. btn_sound11.
constexpr Sounds::SoundPtr Sounds::*kVoices[] = {&Sounds::snd1, &Sounds::snd2, &Sounds::snd3, &Sounds::snd4,
                                                  &Sounds::snd5, &Sounds::snd6, &Sounds::snd7, &Sounds::snd8,
                                                  &Sounds::snd9, &Sounds::snd10, &Sounds::snd11};
constexpr const char* kVoicePrefix = "btn_sound";

// The other library sounds the title makes anew, with the member that holds each.
struct Made {
    // A pointer to member lets one loop in makeGameSounds fill every field of the table; a new
    // library sound needs a field and a row here.
    Sounds::SoundPtr Sounds::*member;
    std::string_view name;
};
constexpr Made kMade[] = {
    {&Sounds::djBtnSound, "djBtn_sound"}, {&Sounds::djWpSound, "djWp_sound"},   {&Sounds::snd, "btnSound"},
    {&Sounds::dhSound, "dh_sound"},       {&Sounds::nzSound, "nz_sound"},       {&Sounds::dzhSound, "dzh_sound"},
    {&Sounds::creamSnd, "cream"},         {&Sounds::panelSnd, "panel"},         {&Sounds::mixer1Snd, "mixer1"},
    {&Sounds::applauseSnd, "applause"},   {&Sounds::LidopenSnd, "Lidopen"},     {&Sounds::ShampooSnd, "Shampoo"},
    {&Sounds::ToothpasteSnd, "Toothpaste"}, {&Sounds::WaterspitSnd, "Waterspit"}, {&Sounds::WowSnd, "Wow"},
    {&Sounds::dryerSnd, "dryer"},         {&Sounds::showerSnd, "Shower"},       {&Sounds::BrushingSnd, "Brushing"},
    {&Sounds::CombSnd, "Comb"},           {&Sounds::SpraySnd, "Spray"},         {&Sounds::TowelSnd, "Towel"},
};
constexpr const char* kMusic = "bg_sound";

}  // namespace

// The library is created and filled once, but the service entry is checked on every call. An entry
// already registered under that name is left in place, while a missing one is added and hands out
// this same library.
std::shared_ptr<rt::SoundLibrary> gameSoundLibrary() {
    static const std::shared_ptr<rt::SoundLibrary> sounds = [] {
        auto l = std::make_shared<rt::SoundLibrary>();
        library::registerGameSounds(*l);
        return l;
    }();
    if (!rt::ServiceRegistry::has(kLibraryService))
        rt::ServiceRegistry::add<rt::SoundLibrary>(kLibraryService, [] { return sounds; });
    return sounds;
}

Sounds::Sounds(rt::MovieClip& root, std::shared_ptr<rt::SoundLibrary> library)
    : root_(&root), library_(library ? std::move(library) : gameSoundLibrary()) {}

Sounds::~Sounds() = default;

rt::MovieClip* Sounds::root() const { return root_.get(); }

// Null when the root is gone or has no such child, so every caller tests the result before
// touching the frame.
rt::MovieClip* Sounds::toggle(std::string_view name) const {
    auto* r = root();
    return r ? r->child<rt::MovieClip>(name) : nullptr;
}

Sounds::SoundPtr Sounds::make(std::string_view name) const { return library_->make(name); }

// Numbers start at 1 while the table starts at 0: voice(1) gives snd1, voice(11) gives snd11, and
// 0 or 12 gives null, which the play functions accept.
Sounds::SoundPtr Sounds::voice(int n) const {
    return n >= 1 && n <= int(std::size(kVoices)) ? this->*kVoices[n - 1] : nullptr;
}

// ---- Set-up steps ----------------------------------------------------------------------------

rt::GlowFilter Sounds::yellowGlow() {
    rt::GlowFilter g;
    g.color = 0xFFFF00;
    g.alpha = 100;  // above 1: fully opaque
    g.blurX = g.blurY = 15;
    g.strength = 2;
    g.quality = 3;
    g.inner = false;
    g.knockout = false;
    return g;
}

void Sounds::resetButtonGlows() {
    filterArray = {yellowGlow()};
    filterclear.clear();
}

void Sounds::makeEffectGlow() { gl = yellowGlow(); }

// Replaces the sound objects only; the channel members are not touched. The music is absent from
// both tables because restoreSoundToggles makes it.
void Sounds::makeGameSounds() {
    for (const auto& m : kMade) this->*m.member = make(m.name);
    for (size_t i = 0; i < std::size(kVoices); ++i) this->*kVoices[i] = make(kVoicePrefix + std::to_string(i + 1));
}

void Sounds::startMusic() {
    // Only one music channel: the old one (playing, or muted) goes first.
    stopChannel(myChannel);
    // Without a music object the channel becomes empty, and mouseClick then ignores clicks on the
    // music toggle.
    myChannel = mymp3 ? mymp3->play(0, MUSIC_LOOPS, kFull) : nullptr;
}

// Chooses between a first set-up, a return with music on and a return with music off. For example,
// a replay with volumeSize 1 records true and mutes the channel; here startMusic stops that silent
// channel and begins a new one at full volume. With volumeSize 0 it records false, and the old
// channel stays held and silent, so a later click on the toggle can still restart the music.
void Sounds::restoreSoundToggles() {
    auto* music = toggle("music_mc");
    auto* effects = toggle("music_mc1");

    if (!asasas) {
        sf = true;
        mymp3 = make(kMusic);
        startMusic();
        asasas = true;
        soundPreviousState = true;
        volumeSize = 1;
    } else if (soundPreviousState) {
        sf = true;
        startMusic();
        volumeSize = 1;
    } else {
        if (music) music->gotoAndStop(TOGGLE_OFF);
        volumeSize = 0;
    }

    if (!asasas1) {
        asasas1 = true;
        sf1 = true;
        soundPreviousState1 = true;
    } else if (soundPreviousState1) {
        sf1 = true;
        if (effects) effects->gotoAndStop(TOGGLE_ON);
    } else {
        if (effects) effects->gotoAndStop(TOGGLE_OFF);
    }

    if (music) {
        music->on(rt::MouseEvent::CLICK, this, &Sounds::mouseClick);
        // The flag has the last word on the frame shown, whichever branch ran above. This matters
        // for the effects toggle too, since effectsOn reads the frame.
        music->gotoAndStop(sf ? TOGGLE_ON : TOGGLE_OFF);
        music->buttonMode = true;
    }
    if (effects) {
        effects->on(rt::MouseEvent::CLICK, this, &Sounds::mouseClick1);
        effects->gotoAndStop(sf1 ? TOGGLE_ON : TOGGLE_OFF);
        effects->buttonMode = true;
    }
}

void Sounds::replaySoundBookkeeping() {
    asasas = true;
    // Must be read before volumeSize is set to 0 below, or the title would always find the music
    // recorded as off.
    soundPreviousState = volumeSize != 0;
    soundPreviousState1 = sf1;
    if (myChannel) {
        volumeSize = 0;
        sf = false;
        myChannel->setSoundTransform({0, 0});  // plays on silently until the title decides
    }
}

// ---- Sound functions -------------------------------------------------------------------------

bool Sounds::effectsOn() const {
    // The gate reads the frame, not sf1, so code that changes sf1 must also move the toggle to the
    // matching frame. A missing toggle or root counts as effects off.
    auto* effects = toggle("music_mc1");
    return effects && effects->currentFrame() == TOGGLE_ON;
}

// With effects off nothing changes, and a loop already held keeps its channel. Otherwise the
// member is replaced even by an empty channel when the sound is null or cannot start.
void Sounds::playOnAll(const SoundPtr& sound, int loops) {
    if (!effectsOn()) return;
    // A loop must not lose its only reference, or the effects toggle could not stop it.
    if (allLoops_) stopChannel(myChannelAll);
    myChannelAll = sound ? sound->play(0, loops, kFull) : nullptr;
    // Marks only a running loop. After the intro's 9999 loops the flag is true, so the next
    // one-shot stops that loop first; after a one-shot with 0 loops it is false, so the next one
    // overlaps it.
    allLoops_ = myChannelAll && loops > 1;
}

void Sounds::playTool(const SoundPtr& sound) {
    if (!effectsOn()) return;
    // The previous tool loop ends even when the new sound is null, so two tool loops are not heard
    // together.
    stopChannel(myChannel1);
    myChannel1 = sound ? sound->play(0, TOOL_LOOPS, kFull) : nullptr;
}

void Sounds::playOneShot(const SoundPtr& sound) { playOnAll(sound, 0); }

void Sounds::playEffect(const SoundPtr& sound) {
    // The returned channel is dropped, so stopOneShot and the effects toggle cannot cut this sound
    // short; it leaves a loop on myChannelAll undisturbed.
    if (effectsOn() && sound) sound->play(0, 0, kFull);
}

void Sounds::clickSound() { playOnAll(djBtnSound, 0); }
void Sounds::panelSound() { playOnAll(panelSnd, 0); }
void Sounds::creamSound() { playOnAll(creamSnd, 0); }
void Sounds::mixer1Sound() { playOnAll(mixer1Snd, 0); }
void Sounds::applauseSound() { playOnAll(applauseSnd, 0); }
void Sounds::LidopenSound() { playOnAll(LidopenSnd, 0); }
void Sounds::ShampooSound() { playOnAll(ShampooSnd, 0); }
void Sounds::ToothpasteSound() { playOnAll(ToothpasteSnd, 0); }
void Sounds::WaterspitSound() { playOnAll(WaterspitSnd, 0); }

void Sounds::WowSound() {
    if (!effectsOn()) return;
    // A draw of 0.5 gives 5.5, floored to 5, which plays voice 4. A result of 1 plays WowSnd, and
    // 2 to 9 map to voices 1 to 8.
    const int r = int(std::floor(rt::random() * 9 + 1));  // 1 .. 9
    playOnAll(r == 1 ? WowSnd : voice(r - 1), 0);
}

void Sounds::BrushingSound() { playTool(BrushingSnd); }
void Sounds::TowelSound() { playTool(TowelSnd); }
void Sounds::CombSound() { playTool(CombSnd); }
void Sounds::SpraySound() { playTool(SpraySnd); }
void Sounds::showerSound() { playTool(showerSnd); }
void Sounds::dryerSound() { playTool(dryerSnd); }

void Sounds::introWakeSound() { playOnAll(dhSound, INTRO_LOOPS); }

void Sounds::introAlarmSound() {
    // Stops the wake loop whatever the effects toggle shows; playOnAll alone would return early
    // with effects off and leave it running.
    stopOneShot();
    playOnAll(nzSound, INTRO_LOOPS);
}

void Sounds::introStopSound() { stopOneShot(); }

void Sounds::introEndSound() { playOnAll(dzhSound, 0); }

// Clears the loop flag together with the channel, since the flag describes what the member holds.
void Sounds::stopOneShot() {
    if (!myChannelAll) return;
    myChannelAll->stop();
    myChannelAll = nullptr;
    allLoops_ = false;
}

void Sounds::stopToolLoop() { stopChannel(myChannel1); }

// Stopping ends all sounds but leaves the flags and channel members as they are. Activating brings
// back only the music, on a fresh channel from the beginning; tool loops and effects do not
// resume.
void Sounds::activateSound(bool activate) {
    auto* r = root();
    if (!r || r->currentFrame() == 1) return;
    if (!activate) {
        rt::SoundMixer::stopAll();
        return;
    }
    auto* music = toggle("music_mc");
    if (music && music->currentFrame() == TOGGLE_ON) startMusic();
}

// ---- Toggle clicks ---------------------------------------------------------------------------

void Sounds::mouseClick(rt::Event&) {
    // Switching off only mutes the channel, so it remains held and the next click gets past this
    // test. Switching on starts the music again from the beginning.
    if (!myChannel) return;
    if (sf) {
        volumeSize = 0;
        sf = false;
    } else {
        startMusic();
        volumeSize = 1;
        sf = true;
    }
    // Tested again because startMusic may just have left the member empty.
    if (myChannel) myChannel->setSoundTransform({volumeSize, 0});
    if (auto* music = toggle("music_mc")) music->gotoAndStop(sf ? TOGGLE_ON : TOGGLE_OFF);
}

// Switching off ends the held one-shot and the tool loop. Switching on only reopens the gate;
// nothing that was stopped starts again.
void Sounds::mouseClick1(rt::Event&) {
    if (sf1) {
        stopOneShot();
        stopToolLoop();
        sf1 = false;
    } else {
        sf1 = true;
    }
    if (auto* effects = toggle("music_mc1")) effects->gotoAndStop(sf1 ? TOGGLE_ON : TOGGLE_OFF);
}

// ---- Pointer effects -------------------------------------------------------------------------

Sounds::Ending Sounds::endingOf(const rt::DisplayObject& control) {
    const std::string& n = control.name;
    // Shorter names would make the subtraction below wrap around. The match is exact on the last
    // three characters: "music_mc" gives Mc, while a name ending in "Btn" gives None.
    if (n.size() < 3) return Ending::None;
    const std::string_view end = std::string_view(n).substr(n.size() - 3);
    if (end == "btn") return Ending::Btn;
    if (end == "_mc") return Ending::Mc;
    return Ending::None;
}

// Takes the object the listener is attached to, not a child under the pointer; null when that
// object is not a movie clip.
rt::MovieClip* Sounds::controlOf(const rt::Event& e) { return e.currentTargetAs<rt::MovieClip>(); }

void Sounds::onOver(rt::Event& e) {
    auto* control = controlOf(e);
    if (!control || endingOf(*control) == Ending::None) return;
    setCursor(*control, rt::Cursor::Hand);
    control->setFilters({gl});
    // A control that leaves the stage under the pointer gets no out: undo the look then.
    control->on(rt::Event::REMOVED_FROM_STAGE, this, &Sounds::onControlGone);
}

void Sounds::onOut(rt::Event& e) {
    auto* control = controlOf(e);
    if (!control || endingOf(*control) == Ending::None) return;
    setCursor(*control, std::nullopt);
    control->setFilters({});
    // Pairs with the listener added in onOver, so a control that leaves the stage later does not
    // run the clean-up without a hover.
    control->off(rt::Event::REMOVED_FROM_STAGE, this, &Sounds::onControlGone);
}

void Sounds::onControlGone(rt::Event& e) {
    auto* control = controlOf(e);
    if (!control) return;
    control->off(rt::Event::REMOVED_FROM_STAGE, this, &Sounds::onControlGone);
    control->setFilters({});
    rt::Mouse::setCursor(std::nullopt);
}

// Only names ending in "btn" get the press effect; "_mc" controls have the hover look alone.
void Sounds::onDown(rt::Event& e) {
    auto* control = controlOf(e);
    if (!control || endingOf(*control) != Ending::Btn) return;
    auto target = control->self();
    std::weak_ptr<rt::DisplayObject> weakTarget = target;
    // The callback runs after the first tween, when this component or the control may be gone, so
    // it holds both weakly. It needs the component to be owned by a shared pointer; otherwise the
    // lock fails and the control stays at scale 0.8.
    std::weak_ptr<rt::EventDispatcher> weakSelf = weak_from_this();
    rt::Tweens::to(target, kPressSeconds, {{"scaleY", kPressScaleY}}, rt::Eases::quadOut, [weakSelf, weakTarget] {
        auto self = weakSelf.lock();
        auto t = weakTarget.lock();
        if (self && t) static_cast<Sounds*>(self.get())->scaleY_Back(t);
    });
}

void Sounds::onUp(rt::Event&) {}

// Returns to exactly 1, whatever the scale was before the press, so it suits controls whose normal
// vertical scale is 1.
void Sounds::scaleY_Back(const std::shared_ptr<rt::DisplayObject>& control) {
    if (!control) return;
    rt::Tweens::to(control, kBackSeconds, {{"scaleY", 1}}, backEase());
}

}  // namespace game
