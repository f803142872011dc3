// The game's sounds with the recording back-end: the effects toggle gating every effect, the
// music toggle, the replay bookkeeping and the title restore, activateSound, loops that are
// replaced, and the pointer effects by the ending of a control's name.
#include "game/GameSounds.h"

#include <gtest/gtest.h>

#include "driver_steps.h"
#include "game_start.h"
#include "temp_dir.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Program.h"
#include "game/RootScene.h"
#include "game/Install.h"
#include "library/SoundLibrary.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/MovieClip.h"
#include "runtime/Random.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Storage.h"
#include "runtime/Stage.h"
#include "runtime/Tween.h"

namespace soundstest {
namespace {

using rt::SoundEvent;
using Events = std::vector<SoundEvent>;

// The tests compare whole events, so the default volume of 1 is part of what they check: a sound
// that starts at another volume fails the comparison even when its name and loop count match.
SoundEvent played(const std::string& name, int loops, double volume = 1) { return {"play", name, loops, volume, 0}; }
SoundEvent stopped(const std::string& name) { return {"stop", name, 0, 0, 0}; }
SoundEvent volumeSet(const std::string& name, double volume) { return {"volume", name, 0, volume, 0}; }
SoundEvent stoppedAll() { return {"stopAll", {}, 0, 0, 0}; }

// Every game sound as 200 ms of silence: the recorder only needs names and lengths.
std::shared_ptr<rt::SoundLibrary> silentGameLibrary() {
    // The library's log lines are turned into test failures, so a sound it complains about shows
    // up even in a test that checks something else.
    auto lib = std::make_shared<rt::SoundLibrary>([](std::string_view line) { ADD_FAILURE() << "log: " << line; });
    for (std::string_view name : library::gameSoundNames())
        lib->registerSound(std::string(name), [] {
            rt::SoundData d;
            d.samples.assign(std::size_t(d.sampleRate / 5), 0.0f);
            return d;
        });
    return lib;
}

// A two-frame toggle that stays where it is told to go.
std::shared_ptr<const rt::TimelineDef> toggleTimeline() {
    // Both frames carry a stop script, so a toggle rests on the frame it was sent to when frames
    // are stepped. The tests read that frame as the toggle's state: 1 is on, 2 is off.
    auto d = std::make_shared<rt::TimelineDef>();
    d->frames(2);
    for (int f = 1; f <= 2; ++f) d->script(f, [](rt::MovieClip& mc) { mc.stop(); });
    return d;
}

// A stand-in root: frame 1 is the start-up, frame 2 a game screen; the toggles span both.
std::shared_ptr<const rt::TimelineDef> hostTimeline() {
    auto d = std::make_shared<rt::TimelineDef>();
    d->frames(2);
    for (const char* name : {"music_mc", "music_mc1"}) {
        // One placement covers frames 1 to 2, so moving the host between its frames keeps the same
        // toggle instance together with its current frame and its listeners.
        rt::Placement p;
        p.name = name;
        p.make = [] { return rt::create<rt::MovieClip>(toggleTimeline()); };
        p.from = 1;
        p.to = 2;
        d->place(std::move(p));
    }
    for (int f = 1; f <= 2; ++f) d->script(f, [](rt::MovieClip& mc) { mc.stop(); });
    return d;
}

// Builds the sounds on a small host clip instead of the game's root, so a test can set frames and
// call methods directly. Some tests call SetUp and TearDown again in a loop, on top of the calls
// the framework makes, so both have to work when run repeatedly.
class GameSounds : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Runtime::get().reset();
        // The recorder is fetched after the runtime reset and before the sounds exist, so that
        // what they play goes to its log.
        rec = &rt::useRecordingBackend();
        host = rt::create<rt::MovieClip>(hostTimeline());
        rt::stage().addChild(host);
        // Frame 2 stands for a game screen. activateSound does nothing on frame 1, so the tests of
        // it would see no events if the host stayed there.
        host->gotoAndStop(2);
        sounds = std::make_shared<game::Sounds>(*host, silentGameLibrary());
        sounds->resetButtonGlows();
        sounds->makeGameSounds();
        sounds->makeEffectGlow();
    }
    void TearDown() override {
        // The random source is shared by the whole program. A test that fixed its draw would
        // otherwise pass that draw on to the tests run after it.
        rt::resetRandomSource();
        rt::Runtime::get().reset();
        rt::useRecordingBackend();
    }

    rt::MovieClip& music() { return *host->child<rt::MovieClip>("music_mc"); }
    rt::MovieClip& effects() { return *host->child<rt::MovieClip>("music_mc1"); }
    void click(rt::MovieClip& toggle) {
        // The event goes straight to the toggle, with no pointer position or hit test involved.
        // The toggle reacts once restoreSoundToggles has attached its click listener.
        rt::MouseEvent e(rt::MouseEvent::CLICK, true);
        toggle.dispatchEvent(e);
    }
    // The first title visit, with the recorder's log cleared after it.
    void firstTitleVisit() {
        // On a first visit this starts the music and logs a bg_sound play. Clearing the log
        // afterwards lets a test list just the events it causes itself.
        sounds->restoreSoundToggles();
        rec->clear();
    }
    // A replay and the next title visit, as the root does them.
    void replay() {
        // The bookkeeping has to come first: it stores the state of both toggles, and
        // restoreSoundToggles at the end reads that stored state back.
        sounds->replaySoundBookkeeping();
        sounds->makeGameSounds();
        sounds->resetButtonGlows();
        sounds->restoreSoundToggles();
    }

    // Points to the back-end without owning it. SetUp fetches it again on each start.
    rt::RecordingBackend* rec = nullptr;
    // Declared before the sounds, so it is destroyed after them. The sounds are built on a
    // reference to this clip and still look at its frame in later calls.
    std::shared_ptr<rt::MovieClip> host;
    std::shared_ptr<game::Sounds> sounds;
};

// ---- The effects toggle gates every effect ---------------------------------------------------

struct EffectCase {
    const char* what;
    // Holds either a pointer to a member function or a lambda. Both are called with the sounds
    // object as their argument, so the table can mix the two forms.
    std::function<void(game::Sounds&)> call;
    const char* sound;
    int loops;
};

// The loop count tells the kinds of effect apart: 0 is a one-shot, 1000 a tool loop and 9999 an
// intro loop. The last three rows have no method of their own and pass a sound member to
// playOneShot or playEffect. A new effect needs a row here to be covered by the toggle test.
const std::vector<EffectCase>& effectCases() {
    using S = game::Sounds;
    static const std::vector<EffectCase> cases = {
        {"clickSound", &S::clickSound, "djBtn_sound", 0},
        {"panelSound", &S::panelSound, "panel", 0},
        {"creamSound", &S::creamSound, "cream", 0},
        {"mixer1Sound", &S::mixer1Sound, "mixer1", 0},
        {"applauseSound", &S::applauseSound, "applause", 0},
        {"LidopenSound", &S::LidopenSound, "Lidopen", 0},
        {"ShampooSound", &S::ShampooSound, "Shampoo", 0},
        {"ToothpasteSound", &S::ToothpasteSound, "Toothpaste", 0},
        {"WaterspitSound", &S::WaterspitSound, "Waterspit", 0},
        {"BrushingSound", &S::BrushingSound, "Brushing", 1000},
        {"TowelSound", &S::TowelSound, "Towel", 1000},
        {"CombSound", &S::CombSound, "Comb", 1000},
        {"SpraySound", &S::SpraySound, "Spray", 1000},
        {"showerSound", &S::showerSound, "Shower", 1000},
        {"dryerSound", &S::dryerSound, "dryer", 1000},
        {"introWakeSound", &S::introWakeSound, "dh_sound", 9999},
        {"introAlarmSound", &S::introAlarmSound, "nz_sound", 9999},
        {"introEndSound", &S::introEndSound, "dzh_sound", 0},
        {"item click", [](S& s) { s.playOneShot(s.djWpSound); }, "djWp_sound", 0},
        {"voice line", [](S& s) { s.playOneShot(s.snd11); }, "btn_sound11", 0},
        {"album button", [](S& s) { s.playEffect(s.snd); }, "btnSound", 0},
    };
    return cases;
}

TEST_F(GameSounds, EveryEffectPlaysWhileTheEffectsToggleShowsFrame1AndIsSilentOnFrame2) {
    // The toggle's frame is set directly below, without a click, so sf1 stays true throughout.
    // Silence on frame 2 therefore shows that the effects look at the frame and not at that flag.
    firstTitleVisit();
    for (const auto& c : effectCases()) {
        SCOPED_TRACE(c.what);
        // Each case starts with nothing held, so that only its own sound shows.
        auto fresh = [this] {
            // A held loop is stopped when another one replaces it. Without these two stops,
            // TowelSound after BrushingSound would log a stop of Brushing before its own play and
            // the comparison would fail. The clear then removes the events of the stops
            // themselves.
            sounds->stopOneShot();
            sounds->stopToolLoop();
            rec->clear();
        };
        effects().gotoAndStop(1);
        fresh();
        c.call(*sounds);
        EXPECT_EQ(rec->events(), Events{played(c.sound, c.loops)});

        effects().gotoAndStop(2);
        // Run again because the first half of the case left its sound held. Its stop must not
        // count as an event of the silent half.
        fresh();
        c.call(*sounds);
        EXPECT_EQ(rec->events(), Events{});
    }
}

TEST_F(GameSounds, OneShotsAndLoopsKeepTheirNewChannelInTheirMember) {
    firstTitleVisit();
    sounds->creamSound();
    // A copy of the channel pointer, taken because the next one-shot overwrites the member.
    // Without it the first channel could no longer be asked whether it still plays.
    auto first = sounds->myChannelAll;
    sounds->mixer1Sound();
    ASSERT_NE(sounds->myChannelAll, nullptr);
    EXPECT_EQ(sounds->myChannelAll->name(), "mixer1");
    // A one-shot started while another plays: both are heard.
    EXPECT_TRUE(first->playing());
    EXPECT_TRUE(sounds->myChannelAll->playing());

    // Tool loops live in myChannel1 and one-shots in myChannelAll, so starting the comb leaves the
    // mixer's channel where it was.
    sounds->CombSound();
    ASSERT_NE(sounds->myChannel1, nullptr);
    EXPECT_EQ(sounds->myChannel1->name(), "Comb");
    EXPECT_EQ(sounds->myChannelAll->name(), "mixer1");
}

TEST_F(GameSounds, WowSoundPlaysExactlyOneOfNineSoundsByTheDraw) {
    firstTitleVisit();
    // The expected names follow the whole part of the draw times nine. 0.11 gives 0.99, so index 0
    // and Wow; 0.12 gives 1.08, so index 1 and btn_sound1; 0.9999 gives 8.9991, so index 8 and
    // btn_sound8. The values sit just beside the steps to catch a wrong divisor or rounding.
    const std::pair<double, const char*> draws[] = {
        {0.0, "Wow"},          {0.11, "Wow"},          {0.12, "btn_sound1"},  {0.25, "btn_sound2"},
        {0.34, "btn_sound3"},  {0.45, "btn_sound4"},   {0.56, "btn_sound5"},  {0.67, "btn_sound6"},
        {0.78, "btn_sound7"},  {0.89, "btn_sound8"},   {0.9999, "btn_sound8"},
    };
    for (auto [draw, name] : draws) {
        SCOPED_TRACE(draw);
        // The init capture copies the number into the lambda. Capturing a structured binding by
        // its own name is not allowed before C++20.
        rt::setRandomSource([d = draw] { return d; });
        rec->clear();
        sounds->WowSound();
        EXPECT_EQ(rec->events(), Events{played(name, 0)});
        EXPECT_EQ(sounds->myChannelAll->name(), name);
    }
}

TEST_F(GameSounds, ApplauseAndWowPlayTogether) {
    firstTitleVisit();
    // A draw of 0 selects Wow, which makes the second event predictable.
    rt::setRandomSource([] { return 0.0; });
    sounds->applauseSound();
    auto applause = sounds->myChannelAll;
    sounds->WowSound();
    EXPECT_EQ(rec->events(), (Events{played("applause", 0), played("Wow", 0)}));
    EXPECT_TRUE(applause->playing());
}

TEST_F(GameSounds, TheMusicDoesNotDependOnTheEffectsToggle) {
    effects().gotoAndStop(2);
    sounds->restoreSoundToggles();
    EXPECT_EQ(rec->events(), Events{played("bg_sound", 9999)});
    rec->clear();
    // Set to frame 2 once more, so that the second half does not depend on what the restore did
    // with the toggle's frame.
    effects().gotoAndStop(2);
    sounds->activateSound(true);
    EXPECT_EQ(rec->events(), (Events{stopped("bg_sound"), played("bg_sound", 9999)}));
}

// Covers a play that yields no channel: the member must become null instead of keeping an older
// channel, and later code must cope with that null.
TEST_F(GameSounds, ASoundThatCannotStartLeavesItsMemberEmpty) {
    firstTitleVisit();
    // Take every voice, so the next play gets no channel.
    std::vector<std::shared_ptr<rt::SoundChannel>> held;
    while (auto ch = sounds->djWpSound->play()) held.push_back(ch);
    sounds->BrushingSound();
    sounds->creamSound();
    EXPECT_EQ(sounds->myChannel1, nullptr);
    EXPECT_EQ(sounds->myChannelAll, nullptr);
    // Later stops and toggles skip the empty members.
    click(effects());
    EXPECT_EQ(effects().currentFrame(), 2);
}

// ---- Toggles ----------------------------------------------------------------------------------

TEST_F(GameSounds, FirstTitleVisitStartsTheMusicAndWiresBothTogglesInButtonMode) {
    // Called directly and not through firstTitleVisit, since that helper clears the very log this
    // test wants to see.
    sounds->restoreSoundToggles();
    EXPECT_EQ(rec->events(), Events{played("bg_sound", 9999)});
    EXPECT_TRUE(sounds->sf && sounds->sf1 && sounds->asasas && sounds->asasas1);
    EXPECT_TRUE(sounds->soundPreviousState && sounds->soundPreviousState1);
    EXPECT_EQ(sounds->volumeSize, 1);
    for (rt::MovieClip* t : {&music(), &effects()}) {
        SCOPED_TRACE(t->name);
        EXPECT_EQ(t->currentFrame(), 1);
        EXPECT_TRUE(t->buttonMode);
    }
    // The listener is looked up by event type, owner and method together, so this also fails if
    // the two toggles have their handlers swapped.
    EXPECT_TRUE(music().hasOn(rt::MouseEvent::CLICK, sounds.get(), &game::Sounds::mouseClick));
    EXPECT_TRUE(effects().hasOn(rt::MouseEvent::CLICK, sounds.get(), &game::Sounds::mouseClick1));
}

TEST_F(GameSounds, MusicOffMutesTheChannelAndMusicOnRestartsItFromTheBeginning) {
    firstTitleVisit();
    auto first = sounds->myChannel;
    click(music());
    // Switching the music off sets the volume to 0 and leaves the channel running, so there is no
    // stop event here.
    EXPECT_EQ(rec->events(), Events{volumeSet("bg_sound", 0)});
    EXPECT_EQ(music().currentFrame(), 2);
    EXPECT_FALSE(sounds->sf);
    EXPECT_EQ(sounds->volumeSize, 0);
    EXPECT_TRUE(first->playing());  // goes on silently

    rec->clear();
    click(music());
    // The order matters: the silent channel is stopped before its successor starts, so two copies
    // of the tune do not run at once, and the volume is then set on the new channel.
    EXPECT_EQ(rec->events(), (Events{stopped("bg_sound"), played("bg_sound", 9999), volumeSet("bg_sound", 1)}));
    EXPECT_EQ(music().currentFrame(), 1);
    EXPECT_TRUE(sounds->sf);
    EXPECT_EQ(sounds->volumeSize, 1);
    EXPECT_FALSE(first->playing());  // only one music channel plays
    EXPECT_TRUE(sounds->myChannel->playing());
    EXPECT_EQ(sounds->myChannel->soundTransform().volume, 1);
}

TEST_F(GameSounds, AMusicClickBeforeAnyMusicChannelChangesNothing) {
    click(music());
    EXPECT_EQ(rec->events(), Events{});
    EXPECT_EQ(music().currentFrame(), 1);
    EXPECT_FALSE(sounds->sf);
}

TEST_F(GameSounds, EffectsOffStopsTheOneShotAndTheToolLoopAndEffectsOnStartsNothing) {
    firstTitleVisit();
    sounds->TowelSound();
    sounds->creamSound();
    auto loop = sounds->myChannel1;
    rec->clear();
    click(effects());
    // The one-shot is stopped before the tool loop, and the comparison is sensitive to that order.
    EXPECT_EQ(rec->events(), (Events{stopped("cream"), stopped("Towel")}));
    EXPECT_EQ(sounds->myChannelAll, nullptr);
    EXPECT_FALSE(loop->playing());
    EXPECT_FALSE(sounds->sf1);
    EXPECT_EQ(effects().currentFrame(), 2);

    rec->clear();
    click(effects());
    EXPECT_EQ(rec->events(), Events{});
    EXPECT_TRUE(sounds->sf1);
    EXPECT_EQ(effects().currentFrame(), 1);
    // Switching the effects back on does not bring the old loop back. The next effect asked for is
    // the first one heard.
    sounds->panelSound();
    EXPECT_EQ(rec->events(), Events{played("panel", 0)});
}

TEST_F(GameSounds, EffectsOffOnTheFirstTitleVisitBeforeAnySoundWorks) {
    firstTitleVisit();
    click(effects());
    EXPECT_EQ(rec->events(), Events{});
    EXPECT_EQ(effects().currentFrame(), 2);
    EXPECT_FALSE(sounds->sf1);
}

TEST_F(GameSounds, EffectsOffSilencesTheIntroLoops) {
    firstTitleVisit();
    sounds->introWakeSound();
    // The intro loops are kept in the one-shot member, not in the tool loop's. The effects toggle
    // stops that member too, which is how it reaches them.
    auto wake = sounds->myChannelAll;
    sounds->introAlarmSound();  // the wake loop is stopped and forgotten first
    auto alarm = sounds->myChannelAll;
    EXPECT_FALSE(wake->playing());
    click(effects());
    EXPECT_FALSE(alarm->playing());
    rec->clear();
    click(effects());
    EXPECT_EQ(rec->events(), Events{});  // not restarted
}

// ---- Replay and title restore -----------------------------------------------------------------

TEST_F(GameSounds, ReplayRecordsBothTogglesAndTheNextTitleVisitRestoresThem) {
    struct Case {
        bool musicOn, effectsOn;
    };
    for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "music " << c.musicOn << ", effects " << c.effectsOn);
        // Starts each combination with new sounds and an empty log. The framework has already run
        // SetUp once, so this replaces that first set.
        SetUp();
        firstTitleVisit();
        if (!c.musicOn) click(music());
        if (!c.effectsOn) click(effects());
        auto before = sounds->myChannel;
        rec->clear();

        sounds->replaySoundBookkeeping();
        // The mute is logged in all four cases, even when a click had already brought the volume
        // down to 0.
        EXPECT_EQ(rec->events(), Events{volumeSet("bg_sound", 0)});
        // The stored state must be the one from before the bookkeeping, which itself sets sf to
        // false and volumeSize to 0. With music on, soundPreviousState is true although sf is
        // already false.
        EXPECT_EQ(sounds->soundPreviousState, c.musicOn);
        EXPECT_EQ(sounds->soundPreviousState1, c.effectsOn);
        EXPECT_FALSE(sounds->sf);
        EXPECT_EQ(sounds->volumeSize, 0);

        rec->clear();
        sounds->makeGameSounds();
        sounds->restoreSoundToggles();
        if (c.musicOn) {
            // The muted channel of the replay goes; the tune starts from its beginning.
            EXPECT_EQ(rec->events(), (Events{stopped("bg_sound"), played("bg_sound", 9999)}));
            EXPECT_FALSE(before->playing());
            EXPECT_EQ(sounds->volumeSize, 1);
        } else {
            // With the music off nothing is restarted. The muted channel stays in its member and
            // goes on silently.
            EXPECT_EQ(rec->events(), Events{});
            EXPECT_EQ(sounds->volumeSize, 0);
        }
        EXPECT_EQ(sounds->sf, c.musicOn);
        EXPECT_EQ(sounds->sf1, c.effectsOn);
        EXPECT_EQ(music().currentFrame(), c.musicOn ? 1 : 2);
        EXPECT_EQ(effects().currentFrame(), c.effectsOn ? 1 : 2);
        EXPECT_EQ(sounds->effectsOn(), c.effectsOn);
        TearDown();
    }
}

TEST_F(GameSounds, MusicSwitchedOnAfterAReplayWithMusicOffReplacesTheMutedChannel) {
    firstTitleVisit();
    click(music());
    replay();
    // The channel has outlived the replay with volume 0. The click below must stop it before
    // starting the tune, or it would go on unheard beside the new one.
    auto muted = sounds->myChannel;
    ASSERT_TRUE(muted && muted->playing());
    EXPECT_EQ(muted->soundTransform().volume, 0);
    rec->clear();
    click(music());
    EXPECT_EQ(rec->events(), (Events{stopped("bg_sound"), played("bg_sound", 9999), volumeSet("bg_sound", 1)}));
    EXPECT_EQ(music().currentFrame(), 1);
}

TEST_F(GameSounds, ReplayWithoutAMusicChannelKeepsTheMusicState) {
    sounds->replaySoundBookkeeping();
    EXPECT_EQ(rec->events(), Events{});
    EXPECT_TRUE(sounds->asasas);
    EXPECT_FALSE(sounds->soundPreviousState);  // volumeSize was never set
}

// ---- activateSound ----------------------------------------------------------------------------

TEST_F(GameSounds, ActivateSoundDoesNothingOnFrame1) {
    firstTitleVisit();
    // Stands for the start-up frame. The music is playing at this point, so both a stop and a
    // restart would show in the log.
    host->gotoAndStop(1);
    sounds->activateSound(false);
    sounds->activateSound(true);
    EXPECT_EQ(rec->events(), Events{});
    EXPECT_TRUE(sounds->myChannel->playing());
}

TEST_F(GameSounds, ActivateSoundFalseStopsEverythingTheMutedMusicIncluded) {
    firstTitleVisit();
    click(music());
    sounds->SpraySound();
    sounds->introWakeSound();
    rec->clear();
    sounds->activateSound(false);
    // Stopping goes through one call for the whole back-end, so there is a single stopAll event
    // and no stop per channel. The three members still hold their channels, which is why they can
    // be asked below.
    EXPECT_EQ(rec->events(), Events{stoppedAll()});
    for (auto* ch : {&sounds->myChannel, &sounds->myChannel1, &sounds->myChannelAll}) EXPECT_FALSE((*ch)->playing());
}

TEST_F(GameSounds, ActivateSoundTrueRestartsTheMusicOnlyWhenItsToggleIsOn) {
    struct Case {
        bool musicOn;
        Events expected;
    };
    for (const Case& c : {Case{true, {played("bg_sound", 9999)}}, Case{false, {}}}) {
        SCOPED_TRACE(c.musicOn);
        SetUp();
        firstTitleVisit();
        if (!c.musicOn) click(music());
        const bool sf = sounds->sf;
        const double volume = sounds->volumeSize;
        // Stops the music first, so the expected restart is a play alone. When activateSound(true)
        // meets a channel that still plays, a stop of bg_sound comes before it.
        sounds->activateSound(false);
        rec->clear();
        sounds->activateSound(true);
        EXPECT_EQ(rec->events(), c.expected);
        EXPECT_EQ(sounds->myChannel->playing(), c.musicOn);
        // Neither call may touch the player's choice: the flag and the volume have to come out as
        // they went in.
        EXPECT_EQ(sounds->sf, sf);
        EXPECT_EQ(sounds->volumeSize, volume);
        TearDown();
    }
}

// ---- Replaced loops ---------------------------------------------------------------------------

TEST_F(GameSounds, ASecondToolLoopStopsTheFirst) {
    firstTitleVisit();
    sounds->BrushingSound();
    auto brushing = sounds->myChannel1;
    sounds->TowelSound();
    // The old loop's stop comes before the new loop's start. Both share myChannel1, so a loop that
    // was overwritten without a stop could no longer be reached by the effects toggle.
    EXPECT_EQ(rec->events(), (Events{played("Brushing", 1000), stopped("Brushing"), played("Towel", 1000)}));
    EXPECT_FALSE(brushing->playing());
    // The effects toggle then silences everything.
    click(effects());
    EXPECT_FALSE(sounds->myChannel1->playing());
}

TEST_F(GameSounds, ASoundReplacingAnIntroLoopStopsTheLoopButOneShotsDoNotStopEachOther) {
    firstTitleVisit();
    sounds->introWakeSound();
    auto loop = sounds->myChannelAll;
    sounds->clickSound();
    auto firstClick = sounds->myChannelAll;
    sounds->clickSound();
    // All three sounds pass through myChannelAll. The first click finds an intro loop there and
    // stops it; the second finds a one-shot and leaves it to finish, so no stop stands between the
    // two djBtn_sound plays.
    EXPECT_EQ(rec->events(), (Events{played("dh_sound", 9999), stopped("dh_sound"), played("djBtn_sound", 0),
                                     played("djBtn_sound", 0)}));
    EXPECT_FALSE(loop->playing());
    EXPECT_TRUE(firstClick->playing());
}

TEST_F(GameSounds, AMusicRestartStopsTheOldMusicChannel) {
    firstTitleVisit();
    auto first = sounds->myChannel;
    sounds->activateSound(true);
    EXPECT_EQ(rec->events(), (Events{stopped("bg_sound"), played("bg_sound", 9999)}));
    EXPECT_FALSE(first->playing());
    EXPECT_TRUE(sounds->myChannel->playing());
}

// ---- Glows and pointer effects ----------------------------------------------------------------

TEST_F(GameSounds, GlowValues) {
    ASSERT_EQ(sounds->filterArray.size(), 1u);
    EXPECT_TRUE(sounds->filterclear.empty());
    // The separate glow gl has to carry the same values as the one in filterArray, so both go
    // through the same checks.
    for (const rt::GlowFilter& g : {sounds->filterArray[0], sounds->gl}) {
        EXPECT_EQ(g.color, 0xFFFF00u);
        EXPECT_EQ(g.alpha, 100);
        EXPECT_EQ(g.blurX, 15);
        EXPECT_EQ(g.blurY, 15);
        EXPECT_EQ(g.strength, 2);
        EXPECT_EQ(g.quality, 3);
        EXPECT_FALSE(g.inner);
        EXPECT_FALSE(g.knockout);
    }
}

// Adds controls wired to the four pointer handlers. The handlers decide by the control's name and
// type, so a test picks the behaviour through the arguments of control().
class GameSoundsPointerEffects : public GameSounds {
protected:
    std::shared_ptr<rt::Sprite> control(const std::string& name, bool clip = true) {
        // With clip set to false the control is a plain Sprite, which lets a test show that a
        // fitting name alone is not enough.
        std::shared_ptr<rt::Sprite> c = clip ? rt::create<rt::MovieClip>() : std::make_shared<rt::Sprite>();
        c->name = name;
        rt::stage().addChild(c);
        c->on(rt::MouseEvent::MOUSE_OVER, sounds.get(), &game::Sounds::onOver);
        c->on(rt::MouseEvent::MOUSE_OUT, sounds.get(), &game::Sounds::onOut);
        c->on(rt::MouseEvent::MOUSE_DOWN, sounds.get(), &game::Sounds::onDown);
        c->on(rt::MouseEvent::MOUSE_UP, sounds.get(), &game::Sounds::onUp);
        return c;
    }
    static void send(rt::DisplayObject& c, const char* type) {
        // Dispatched straight to the control, so the stage's own pointer tracking plays no part in
        // these tests.
        rt::MouseEvent e(type, true);
        c.dispatchEvent(e);
    }
    static bool glowing(const rt::DisplayObject& c) { return c.filters().size() == 1 && c.filters()[0].color == 0xFFFF00; }
};

TEST_F(GameSoundsPointerEffects, OverAndOutByNameEnding) {
    struct Case {
        const char* name;
        bool clip;
        bool effect;
    };
    // The cases fit a check of the last three characters against btn and _mc: music_mc ends in _mc
    // and glows, while mc is too short and btn_x ends in n_x. The last case has a fitting ending
    // but is not a MovieClip, so it gets no effect.
    for (Case c : {Case{"nz_btn", true, true}, Case{"btn", true, true}, Case{"music_mc", true, true},
                   Case{"play", true, false}, Case{"mc", true, false}, Case{"btn_x", true, false},
                   Case{"next_btn", false, false}}) {
        SCOPED_TRACE(c.name);
        // The forced cursor belongs to the stage and outlasts a control, so it is cleared before
        // each case.
        rt::stage().setForcedCursor(std::nullopt);
        auto ctl = control(c.name, c.clip);
        send(*ctl, rt::MouseEvent::MOUSE_OVER);
        EXPECT_EQ(glowing(*ctl), c.effect);
        EXPECT_EQ(rt::stage().forcedCursor(), c.effect ? std::optional(rt::Cursor::Hand) : std::nullopt);
        send(*ctl, rt::MouseEvent::MOUSE_OUT);
        EXPECT_TRUE(ctl->filters().empty());
        EXPECT_EQ(rt::stage().forcedCursor(), std::nullopt);
    }
}

TEST_F(GameSoundsPointerEffects, AControlRemovedUnderThePointerGivesTheCursorBack) {
    auto ctl = control("nz_btn");
    send(*ctl, rt::MouseEvent::MOUSE_OVER);
    ASSERT_EQ(rt::stage().forcedCursor(), std::optional(rt::Cursor::Hand));
    // No MOUSE_OUT is sent here. The removal itself has to take off the glow and release the
    // cursor, or the hand would stay with nothing under the pointer.
    rt::stage().removeChild(ctl.get());
    EXPECT_EQ(rt::stage().forcedCursor(), std::nullopt);
    EXPECT_TRUE(ctl->filters().empty());
    // Once out, a later removal leaves a cursor set by another control alone.
    rt::stage().addChild(ctl);
    send(*ctl, rt::MouseEvent::MOUSE_OVER);
    send(*ctl, rt::MouseEvent::MOUSE_OUT);
    // Stands for a second control claiming the cursor after this one was left. If the first
    // control still reacted to its removal, it would take away a cursor that is no longer its own.
    rt::stage().setForcedCursor(rt::Cursor::Hand);
    rt::stage().removeChild(ctl.get());
    EXPECT_EQ(rt::stage().forcedCursor(), std::optional(rt::Cursor::Hand));
}

TEST_F(GameSoundsPointerEffects, APressOnABtnSquashesItAndItSpringsBackWithAJitteredCurve) {
    auto ctl = control("nz_btn");
    send(*ctl, rt::MouseEvent::MOUSE_DOWN);
    // The release arrives before a single frame has run, yet the squash still reaches its full
    // depth below. The press effect is not cut short by it.
    send(*ctl, rt::MouseEvent::MOUSE_UP);
    rt::Runtime::get().stepFrames(3);  // 0.1 s at 30 frames a second
    EXPECT_NEAR(ctl->scaleY(), 0.8, 1e-9);
    EXPECT_EQ(ctl->scaleX(), 1);
    double highest = 0, lowest = 2;
    std::vector<double> path;
    // Thirty frames are one second at 30 frames a second, enough for the spring to settle back at
    // 1. The curve is jittered, so the test checks its shape and its end, not exact values in
    // between.
    for (int i = 0; i < 30; ++i) {
        rt::Runtime::get().stepFrame();
        path.push_back(ctl->scaleY());
        highest = std::max(highest, ctl->scaleY());
    }
    // The first five samples are left out because the way up from 0.8 starts below 1 anyway. A
    // value under 1 after them shows a swing back down after the overshoot.
    for (std::size_t i = 5; i < path.size(); ++i) lowest = std::min(lowest, path[i]);
    EXPECT_NEAR(ctl->scaleY(), 1, 1e-9);
    EXPECT_FALSE(rt::Tweens::isTweening(ctl.get()));
    // Not a plain ease: the way back overshoots and swings below again.
    EXPECT_GT(highest, 1.0);
    EXPECT_LT(lowest, 1.0);
}

TEST_F(GameSoundsPointerEffects, APressOnOtherEndingsDoesNothing) {
    for (const char* name : {"music_mc", "play"}) {
        SCOPED_TRACE(name);
        auto ctl = control(name);
        send(*ctl, rt::MouseEvent::MOUSE_DOWN);
        EXPECT_FALSE(rt::Tweens::isTweening(ctl.get()));
        rt::Runtime::get().stepFrames(3);
        EXPECT_EQ(ctl->scaleY(), 1);
    }
}

TEST_F(GameSoundsPointerEffects, AControlThatDiesDuringThePressEffectIsLetGo) {
    auto ctl = control("nz_btn");
    send(*ctl, rt::MouseEvent::MOUSE_DOWN);
    rt::stage().removeChild(ctl.get());
    // Drops the test's own reference after the stage has let go of the control. The pending press
    // effect must neither keep a tween registered nor trip over the missing target during the 40
    // frames.
    ctl.reset();
    rt::Runtime::get().stepFrames(40);
    EXPECT_EQ(rt::Tweens::count(), 0u);
}

// ---- Through the game's root scene ----------------------------------------------------------

class GameSoundsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests start over within one run: the folder of the earlier start goes first.
        if (!dataDir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dataDir_, ec);
        }
        dataDir_ = makeTempDir("tardimo_sounds_");
        localization::LocalizationGAMETITLE::resetForTests();
        startGame(dataDir_);
        // Installed after the start, so the log begins with what the root does once frames are
        // stepped. The first music start falls into that part.
        rec = &rt::useRecordingBackend();
    }
    void TearDown() override {
        rt::Runtime::get().reset();
        rt::useRecordingBackend();
        localization::LocalizationGAMETITLE::resetForTests();
        // The stores are reset before the folder is removed, so this order must be kept.
        rt::LocalStore::resetAllForTests();  // no store of this test is written after its folder goes
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

    // Relies on the root scene being the stage's first child. The cast result is used unchecked,
    // so this is valid once SetUp has started the game.
    game::RootScene& root() { return *dynamic_cast<game::RootScene*>(rt::stage().getChildAt(0)); }
    game::Sounds& sounds() { return *root().sounds; }
    rt::MovieClip* toggle(const char* name) { return root().child<rt::MovieClip>(name); }

    // Runs driver steps; answers the driver's error, "" when every step ran.
    std::string run(const std::string& steps) { return stepsError(steps); }

    rt::RecordingBackend* rec = nullptr;
    // Empty until the first SetUp, which is how SetUp tells a restart within one test from a first
    // start.
    std::filesystem::path dataDir_;
};

TEST_F(GameSoundsRoot, TheTitleStartsTheMusicAndBothTogglesAnswerTaps) {
    ASSERT_EQ(run("wait 3"), "");
    EXPECT_EQ(rec->events(), Events{played("bg_sound", 9999)});
    for (const char* name : {"music_mc", "music_mc1"}) {
        SCOPED_TRACE(name);
        auto* t = toggle(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->totalFrames(), 2);
        EXPECT_TRUE(t->buttonMode);
        EXPECT_EQ(t->currentFrame(), 1);
        ASSERT_EQ(run(std::string("tap ") + name), "");
        EXPECT_EQ(t->currentFrame(), 2);
    }
    EXPECT_FALSE(sounds().sf);
    EXPECT_FALSE(sounds().sf1);
    EXPECT_EQ(sounds().myChannel->soundTransform().volume, 0);
}

TEST_F(GameSoundsRoot, TheIntroAndTheFlowButtonsAreSilentWhileEffectsAreOff) {
    // The full chain from the title to the tool scene: a button click, the wake loop, the alarm
    // loop that replaces it, the closing sound after the alarm is tapped, and another click. The
    // loops are followed by their stops because the next sound in the same member ends them; the
    // first click is a one-shot and gets none.
    const Events withEffects = {played("djBtn_sound", 0),   played("dh_sound", 9999), stopped("dh_sound"),
                                played("nz_sound", 9999),   stopped("nz_sound"),      played("dzh_sound", 0),
                                played("djBtn_sound", 0)};
    for (bool effectsOn : {true, false}) {
        SCOPED_TRACE(effectsOn);
        SetUp();
        ASSERT_EQ(run("wait 20"), "");  // the title arrives
        if (!effectsOn) {
            ASSERT_EQ(run("tap music_mc1"), "");
        }
        rec->clear();
        ASSERT_EQ(run("tap play_btn; wait 65; tap nz_btn; wait 20; tap next_btn"), "");
        EXPECT_EQ(root().currentFrame(), game::RootScene::FRAME_TOOLS_A);
        Events seen = rec->events();
        if (effectsOn) {
            // What the tool scene plays on arrival is its own business.
            if (seen.size() > withEffects.size()) seen.resize(withEffects.size());
            EXPECT_EQ(seen, withEffects);
        } else {
            // Compared uncut, so with effects off the arrival in the tool scene has to be silent
            // too.
            EXPECT_EQ(seen, Events{});
        }
        TearDown();
    }
}

TEST_F(GameSoundsRoot, AReplayKeepsTheTogglesAndTheTitleRestoresThem) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        SetUp();
        ASSERT_EQ(run("wait 3"), "");
        // Kept as plain pointers to compare identity after the replay. A toggle that was rebuilt
        // on the way would have another address, even if its frame were right.
        rt::MovieClip* music = toggle("music_mc");
        rt::MovieClip* effects = toggle("music_mc1");
        if (!on) {
            ASSERT_EQ(run("tap music_mc; tap music_mc1"), "");
        }
        ASSERT_EQ(run("screen 6; wait 16"), "");
        rec->clear();
        ASSERT_EQ(run("tap replay_btn; wait 3"), "");
        ASSERT_EQ(root().currentFrame(), game::RootScene::FRAME_TITLE);
        // One instance each through the game screens.
        EXPECT_EQ(toggle("music_mc"), music);
        EXPECT_EQ(toggle("music_mc1"), effects);
        EXPECT_EQ(music->currentFrame(), on ? 1 : 2);
        EXPECT_EQ(effects->currentFrame(), on ? 1 : 2);
        if (on) {
            // The mute comes from the replay's bookkeeping, the stop and the new start from the
            // title's restore.
            EXPECT_EQ(rec->events(), (Events{volumeSet("bg_sound", 0), stopped("bg_sound"), played("bg_sound", 9999)}));
        } else {
            // The mute is logged although the volume was 0 already, and nothing follows because
            // the music stays off.
            EXPECT_EQ(rec->events(), Events{volumeSet("bg_sound", 0)});
            EXPECT_TRUE(sounds().myChannel->playing());
        }
        EXPECT_EQ(sounds().myChannel->soundTransform().volume, on ? 1 : 0);
        TearDown();
    }
}

TEST_F(GameSoundsRoot, ActivateSoundOnTheRootWaitsForTheStartUpFrameToPass) {
    // No frame has been stepped since the start, so the root is still on its start-up frame and
    // both calls below must be ignored.
    ASSERT_EQ(root().currentFrame(), game::RootScene::FRAME_START);
    root().activateSound(false);
    root().activateSound(true);
    EXPECT_EQ(rec->events(), Events{});
    ASSERT_EQ(run("wait 3"), "");
    rec->clear();
    root().activateSound(false);
    root().activateSound(true);
    // There is no separate stop of bg_sound before the play: stopAll has already ended that
    // channel, so the restart finds nothing left to stop.
    EXPECT_EQ(rec->events(), (Events{stoppedAll(), played("bg_sound", 9999)}));
}

TEST_F(GameSoundsRoot, TheAlarmClockGlowsUnderThePointerAndGivesTheCursorBackWhenItGoes) {
    ASSERT_EQ(run("wait 20; tap play_btn; wait 65"), "");
    auto* alarm = app::findByPath("nz_btn");
    ASSERT_NE(alarm, nullptr);
    // The bounds are taken in the stage's coordinates because the pointer is moved in them. The
    // centre is used as the point on the clock, and the stage finds the control itself, unlike in
    // the tests that send events directly.
    rt::Rect b = alarm->getBounds(&rt::stage());
    rt::stage().pointerMove(b.x + b.width / 2, b.y + b.height / 2);
    ASSERT_EQ(alarm->filters().size(), 1u);
    EXPECT_EQ(alarm->filters()[0].color, 0xFFFF00u);
    EXPECT_EQ(rt::stage().cursor(), rt::Cursor::Hand);
    ASSERT_EQ(run("tap nz_btn; wait 3"), "");
    // Looked up again by path, because the clock is gone after the tap and the earlier pointer
    // must not be used any more.
    EXPECT_EQ(app::findByPath("nz_btn"), nullptr);
    EXPECT_EQ(rt::stage().forcedCursor(), std::nullopt);
}

}  // namespace
}  // namespace soundstest
