/*
 * Checks the sound runtime on two backends: a recording one, where time moves when a test calls
 * advance() and calls are kept as events, and the SDL2_mixer one for real output. A test makes a
 * sound by name from a library, plays it to get a channel, and compares the channel's state and
 * the event list with exact values. The backend and its channels belong to the process-wide mixer,
 * so both fixtures install a new recording backend when a test ends.
 */
#include "runtime/Audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rt::SoundEvent;

// The defaults are full volume and centre, which is what a play() without a transform records. The
// loop count is recorded as it was passed: play() gives 0, not 1, although both mean one pass.
SoundEvent played(const std::string& name, int loops, double volume = 1, double pan = 0) {
    return {"play", name, loops, volume, pan};
}
SoundEvent stopped(const std::string& name) { return {"stop", name, 0, 0, 0}; }
SoundEvent volumeSet(const std::string& name, double volume, double pan) { return {"volume", name, 0, volume, pan}; }
// One event without a name covers every channel, so a stopped-all list holds no separate "stop"
// entries.
SoundEvent stoppedAll() { return {"stopAll", {}, 0, 0, 0}; }

// Silent PCM of the given length (the recorder never looks at the samples).
rt::SoundData silence(double ms, int channels = 1) {
    rt::SoundData d;
    d.channels = channels;
    // The cast cuts the length to whole frames before it is multiplied by the channels, so no
    // frame is left half filled. At a rate of 48000, for example, 100 ms in stereo would be 4800
    // frames and 9600 floats.
    d.samples.assign(std::size_t(ms * d.sampleRate / 1000.0) * std::size_t(channels), 0.0f);
    return d;
}

// The expected times in the tests rest on the two sounds set up here: "click" lasts 100 ms and
// "tune" 1000 ms.
class SoundRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        rec = &rt::useRecordingBackend();
        sounds.registerSound("click", [] { return silence(100); });
        sounds.registerSound("tune", [] { return silence(1000, 2); });
    }
    // Replacing the backend also ends its channels, so none of them counts against the channel cap
    // in the next test.
    void TearDown() override { rt::useRecordingBackend(); }

    std::shared_ptr<rt::Sound> make(const std::string& name) {
        auto s = sounds.make(name);
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_NE(s, nullptr) << name;
        return s;
    }

    rt::RecordingBackend* rec = nullptr;
    std::vector<std::string> logLines;
    // The callback writes to logLines, so the library must stay declared after it: members are
    // built in order and destroyed in reverse.
    rt::SoundLibrary sounds{[this](std::string_view line) { logLines.emplace_back(line); }};
};

TEST_F(SoundRuntime, RecordsPlayVolumeStopAndStopAllInOrder) {
    auto tune = make("tune")->play(0, 9999);
    auto click = make("click")->play();
    ASSERT_TRUE(tune && click);
    // Volume 0 mutes the channel but does not end it; "tune" plays on until stopAll().
    tune->setSoundTransform({0, 0});
    click->stop();
    rt::SoundMixer::stopAll();

    EXPECT_EQ(rec->events(), (std::vector<SoundEvent>{played("tune", 9999), played("click", 0), volumeSet("tune", 0, 0),
                                                       stopped("click"), stoppedAll()}));
    EXPECT_FALSE(tune->playing());
    EXPECT_FALSE(click->playing());
    EXPECT_EQ(tune->name(), "tune");

    rec->clear();
    EXPECT_TRUE(rec->events().empty());
}

TEST_F(SoundRuntime, StoppingOrMutingAnEndedChannelDoesNothing) {
    auto click = make("click")->play();
    ASSERT_TRUE(click);
    click->stop();
    click->stop();
    // The ended channel still takes the new transform and returns it, but the backend is not told,
    // so no event appears.
    click->setSoundTransform({0.5, 0});
    EXPECT_EQ(rec->events(), (std::vector<SoundEvent>{played("click", 0), stopped("click")}));
    EXPECT_EQ(click->soundTransform(), (rt::SoundTransform{0.5, 0}));
}

TEST_F(SoundRuntime, TransformsAreClampedToTheirRanges) {
    // Volume is held to 0..1 and pan to -1..1. Here 2.0 becomes 1.0 and -3.0 becomes -1.0, both
    // before the event is recorded.
    auto tune = make("tune")->play(0, 1, {2.0, -3.0});
    ASSERT_TRUE(tune);
    tune->setSoundTransform({-1.0, 0.25});
    EXPECT_EQ(rec->events(), (std::vector<SoundEvent>{played("tune", 1, 1.0, -1.0), volumeSet("tune", 0.0, 0.25)}));
    EXPECT_EQ(tune->soundTransform(), (rt::SoundTransform{0.0, 0.25}));
}

TEST_F(SoundRuntime, ChannelEndsAfterPlayingAllItsPasses) {
    struct Case {
        int loops;
        double beforeEndMs;  // still playing here
    };
    // "click" is 100 ms long; 0 and 1 both mean a single pass.
    const Case cases[] = {{0, 99.5}, {1, 99.5}, {3, 299.5}, {1000, 99999.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("loops " + std::to_string(c.loops));
        auto ch = make("click")->play(0, c.loops);
        ASSERT_TRUE(ch);
        // For 3 loops the end lies at 3 * 100 = 300 ms: 299.5 is still inside and the next 0.5
        // lands exactly on it. Halves are exact in binary, so no rounding blurs the border.
        rec->advance(c.beforeEndMs);
        EXPECT_TRUE(ch->playing());
        rec->advance(0.5);
        EXPECT_FALSE(ch->playing());
        // An ended channel reports the end of its last pass, not the total time played and not 0.
        EXPECT_DOUBLE_EQ(ch->position(), 100.0);
    }
}

TEST_F(SoundRuntime, OneShotEndsAfterItsLengthWithoutAStopEvent) {
    auto sound = make("click");
    EXPECT_DOUBLE_EQ(sound->length(), 100.0);
    auto ch = sound->play();
    ASSERT_TRUE(ch);
    rec->advance(sound->length());
    EXPECT_FALSE(ch->playing());
    // The channel ended by itself, which is not recorded, and stopping it afterwards adds nothing
    // either.
    ch->stop();
    EXPECT_EQ(rec->events(), (std::vector<SoundEvent>{played("click", 0)}));
}

TEST_F(SoundRuntime, PositionRestartsAtTheStartOffsetOnEachPass) {
    auto ch = make("tune")->play(250, 2);
    ASSERT_TRUE(ch);
    EXPECT_DOUBLE_EQ(ch->position(), 250.0);
    rec->advance(100);
    EXPECT_DOUBLE_EQ(ch->position(), 350.0);
    rec->advance(700);  // 800 ms in: second pass of 750 ms, 50 ms into it
    // Each pass runs from 250 to 1000, so after 800 ms the position is 250 + (800 - 750) = 300.
    EXPECT_DOUBLE_EQ(ch->position(), 300.0);
    ch->stop();
    rec->advance(100);
    EXPECT_DOUBLE_EQ(ch->position(), 300.0);  // frozen where it stopped
}

TEST_F(SoundRuntime, UnknownNameGivesNoSoundAndALogLine) {
    EXPECT_FALSE(sounds.has("missing_sound"));
    EXPECT_EQ(sounds.make("missing_sound"), nullptr);
    EXPECT_EQ(sounds.data("missing_sound"), nullptr);
    // Three lookups of the missing name leave one line in total.
    EXPECT_EQ(logLines, std::vector<std::string>{"sound not in library: missing_sound"});
}

TEST_F(SoundRuntime, SoundsThatCannotPlayGiveNoChannel) {
    sounds.registerSound("empty", [] { return rt::SoundData{}; });
    sounds.registerSound("broken", []() -> rt::SoundData { throw std::runtime_error("no data"); });
    sounds.registerSound("badFormat", [] { return silence(100, 3); });
    // Making these sounds succeeds; the trouble shows only when their data is needed. Both play()
    // and length() ask for it, yet "broken" and "badFormat" are logged once each, and "empty" is
    // not logged.
    for (const char* name : {"empty", "broken", "badFormat"}) {
        SCOPED_TRACE(name);
        auto s = make(name);
        EXPECT_EQ(s->play(), nullptr);
        EXPECT_DOUBLE_EQ(s->length(), 0.0);
    }
    EXPECT_EQ(make("click")->play(100), nullptr);  // starts at its very end
    EXPECT_TRUE(rec->events().empty());
    EXPECT_EQ(logLines, (std::vector<std::string>{"sound could not be made: broken (no data)",
                                                  "sound has an unusable format: badFormat"}));
}

TEST_F(SoundRuntime, MakersRunOnFirstUseAndTheirPcmIsShared) {
    bool made = false;
    sounds.registerSound("lazy", [&made] {
        made = true;
        return silence(50);
    });
    auto first = make("lazy");
    auto second = make("lazy");
    // Neither registering nor making a sound runs the maker; the length() below is the first call
    // that needs the PCM.
    EXPECT_FALSE(made);
    EXPECT_DOUBLE_EQ(first->length(), 50.0);
    EXPECT_TRUE(made);
    EXPECT_EQ(first->data(), second->data());
    EXPECT_EQ(first->data(), sounds.data("lazy"));
}

TEST_F(SoundRuntime, RegisteringAgainReplacesTheSound) {
    sounds.registerSound("click", [] { return silence(300); });
    EXPECT_DOUBLE_EQ(make("click")->length(), 300.0);
}

TEST_F(SoundRuntime, NoChannelBeyondTheCapUntilOneIsFree) {
    auto tune = make("tune");
    std::vector<std::shared_ptr<rt::SoundChannel>> channels;
    for (int i = 0; i < rt::kMaxSoundChannels; ++i) {
        // The channels are kept so that one of them can be stopped later. With 1000 passes of a
        // second each, none ends by itself.
        channels.push_back(tune->play(0, 1000));
        ASSERT_NE(channels.back(), nullptr) << i;
    }
    EXPECT_EQ(tune->play(), nullptr);
    channels.front()->stop();
    EXPECT_NE(tune->play(), nullptr);
    // The channel started just above was not kept, but it still holds the freed place.
    EXPECT_EQ(tune->play(), nullptr);
    rt::SoundMixer::stopAll();
    EXPECT_NE(tune->play(), nullptr);
}

TEST_F(SoundRuntime, DroppedChannelObjectsPlayOnUntilTheirEnd) {
    auto tune = make("tune");
    for (int i = 0; i < rt::kMaxSoundChannels; ++i) ASSERT_NE(tune->play(), nullptr);  // dropped at once
    // Polling may free only channels that have ended. No time has passed, so the cap is still
    // reached.
    rt::SoundMixer::poll();
    EXPECT_EQ(tune->play(), nullptr);
    rec->advance(1000);
    EXPECT_NE(tune->play(), nullptr);
}

TEST_F(SoundRuntime, ChangingTheBackendEndsItsChannels) {
    auto ch = make("tune")->play(0, 9999);
    ASSERT_TRUE(ch);
    auto& fresh = rt::useRecordingBackend();
    EXPECT_FALSE(ch->playing());
    // The old channel ended with the switch, and the new log does not show that as a stop.
    EXPECT_TRUE(fresh.events().empty());
    EXPECT_EQ(&rt::SoundMixer::backend(), &fresh);
    EXPECT_FALSE(rt::SoundMixer::backend().audible());
}

// Real output through SDL2_mixer (the "dummy" driver in CI). Nothing here waits for audio time.
class SdlSound : public ::testing::Test {
protected:
    void TearDown() override { rt::useRecordingBackend(); }
    rt::SoundLibrary sounds{[](std::string_view) {}};
};

TEST_F(SdlSound, PlaysStopsAndCapsChannels) {
    if (!rt::useSdlMixerBackend()) GTEST_SKIP() << "no audio device";
    EXPECT_TRUE(rt::SoundMixer::backend().audible());
    sounds.registerSound("tone", [] {
        rt::SoundData d = silence(2000, 2);
        // The sign changes every 200 samples, which is every 100 stereo frames, and gives a quiet
        // square wave.
        for (std::size_t i = 0; i < d.samples.size(); ++i) d.samples[i] = (i / 200) % 2 ? 0.05f : -0.05f;
        return d;
    });
    auto tone = sounds.make("tone");
    auto first = tone->play(500, 1000, {0.5, -0.5});
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->playing());
    // A lower bound only, since a real device may have moved on between the two calls.
    EXPECT_GE(first->position(), 500.0);
    first->setSoundTransform({0.2, 0.7});
    first->stop();
    EXPECT_FALSE(first->playing());

    std::vector<std::shared_ptr<rt::SoundChannel>> channels;
    for (int i = 0; i < rt::kMaxSoundChannels; ++i) {
        channels.push_back(tone->play(0, 1000));
        ASSERT_NE(channels.back(), nullptr) << i;
    }
    EXPECT_EQ(tone->play(), nullptr);
    rt::SoundMixer::poll();
    for (const auto& ch : channels) EXPECT_TRUE(ch->playing());
    channels.back()->stop();
    EXPECT_NE(tone->play(0, 1000), nullptr);
    rt::SoundMixer::stopAll();
    for (const auto& ch : channels) EXPECT_FALSE(ch->playing());
    EXPECT_NE(tone->play(0, 1000), nullptr);
}

TEST_F(SdlSound, FallsBackToSilenceWithoutADevice) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    const bool opened = rt::useSdlMixerBackend();
    // Restored before the checks. A variable that was not set is removed again, as an empty one
    // would be a different setting.
    if (saved)
        setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");

    EXPECT_FALSE(opened);
    // A failed open leaves a silent backend in place, on which sounds still give channels.
    EXPECT_FALSE(rt::SoundMixer::backend().audible());
    sounds.registerSound("click", [] { return silence(100); });
    EXPECT_NE(sounds.make("click")->play(), nullptr);
}

}  // namespace
