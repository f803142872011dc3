/*
 * Renders the game's sounds through one shared library and judges them by their samples. The list
 * of required names drives most of it: the name tests compare it with what the library registers
 * and lists, and the parameterized suites run once per name. The level suite takes every name,
 * while the one-shot and loop suites divide the names by what the library itself calls looping.
 * The last two tests pick their names by hand, for the range of a sound's length and for voice
 * lines that must differ.
 */
#include "library/SoundLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/Audio.h"

namespace {

// Every sound the game's scenes, clips and gallery ask the library for.
const std::vector<std::string> kRequiredNames = {
    "djBtn_sound", "djWp_sound", "btnSound",   "btn_sound1", "btn_sound2", "btn_sound3",  "btn_sound4",
    "btn_sound5",  "btn_sound6", "btn_sound7", "btn_sound8", "btn_sound9", "btn_sound10", "btn_sound11",
    "dh_sound",    "nz_sound",   "dzh_sound",  "cream",      "panel",      "mixer1",      "applause",
    "Lidopen",     "Shampoo",    "Toothpaste", "Waterspit",  "Wow",        "dryer",       "Shower",
    "Brushing",    "Comb",       "Spray",      "Towel",      "bg_sound",   "Sfx_alarm",
};

// Decibels turned into linear amplitude, where 1.0 is full scale: ten to the power of -1/20 is
// about 0.891.
const float kMinus1dBFS = std::pow(10.0f, -1.0f / 20.0f);

// One library for the whole file: rendering is cached, so each sound is made once.
rt::SoundLibrary& gameLibrary() {
    // Built on the first call, so a line logged while registering fails the test that happened to
    // call first. The library is never deleted and so stays valid until the process ends.
    static rt::SoundLibrary* library = [] {
        auto* l = new rt::SoundLibrary([](std::string_view line) { ADD_FAILURE() << "log: " << line; });
        library::registerGameSounds(*l);
        return l;
    }();
    return *library;
}

// Samples are interleaved by frame: in stereo, frame 3 of channel 1 is at index 3 * 2 + 1 = 7. The
// channel must be below d.channels, or the index lands in a later frame and finally past the end.
std::vector<float> channelOf(const rt::SoundData& d, int c) {
    std::vector<float> out;
    out.reserve(d.frames());
    for (std::size_t i = 0; i < d.frames(); ++i) out.push_back(d.samples[i * std::size_t(d.channels) + std::size_t(c)]);
    return out;
}

// Asks the library's own list, so a sound that becomes a loop there moves to the loop suite with
// no edit here.
bool isLoop(const std::string& name) {
    const auto loops = library::loopingSoundNames();
    return std::find(loops.begin(), loops.end(), name) != loops.end();
}

TEST(GameSoundNames, EveryRequiredSoundIsRegisteredAndNothingElse) {
    auto& lib = gameLibrary();
    for (const auto& name : kRequiredNames) EXPECT_TRUE(lib.has(name)) << name;
    const auto registered = lib.names();
    // Comparing as sets ignores order but also hides repeats, which is why the table has a test of
    // its own for duplicates.
    EXPECT_EQ(std::set<std::string>(registered.begin(), registered.end()),
              std::set<std::string>(kRequiredNames.begin(), kRequiredNames.end()));
    const auto listed = library::gameSoundNames();
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              std::set<std::string>(kRequiredNames.begin(), kRequiredNames.end()));
    for (auto loop : library::loopingSoundNames()) EXPECT_TRUE(lib.has(loop)) << loop;
}

TEST(GameSoundNames, TheTableNamesEachSoundOnce) {
    // A name given twice would silently lose one of its recipes to the other.
    std::set<std::string_view> seen;
    for (const auto& s : library::gameSounds()) {
        EXPECT_TRUE(seen.insert(s.name).second) << s.name << " is in the table twice";
        EXPECT_NE(nullptr, s.recipe) << s.name;
    }
}

class EachGameSound : public ::testing::TestWithParam<std::string> {};

TEST_P(EachGameSound, RendersAudiblePcmWithinLevelLimits) {
    // The null and empty checks are ASSERTs because the code below dereferences the data and
    // divides by the number of samples.
    const auto data = gameLibrary().data(GetParam());
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(data->empty());
    EXPECT_EQ(data->sampleRate, 44100);
    EXPECT_TRUE(data->channels == 1 || data->channels == 2);
    for (int c = 0; c < data->channels; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const auto x = channelOf(*data, c);
        float peak = 0;
        double energy = 0;
        for (float s : x) {
            // Must come before the peak is updated: std::max keeps the old peak when the new value
            // is NaN, so a NaN would pass the limits on the peak unseen.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::abs(s));
            energy += double(s) * s;
        }
        EXPECT_LE(peak, kMinus1dBFS);
        EXPECT_GE(peak, 0.1f) << "too quiet";
        // The root mean square catches what the peak misses. One click of 0.5 in a second of
        // silence has a good peak, but its RMS is about 0.5 / 210 = 0.002.
        EXPECT_GT(std::sqrt(energy / double(x.size())), 0.01) << "silent";
    }
}

class EachOneShot : public ::testing::TestWithParam<std::string> {};

TEST_P(EachOneShot, StartsAndEndsAtRest) {
    const auto data = gameLibrary().data(GetParam());
    ASSERT_NE(data, nullptr);
    for (int c = 0; c < data->channels; ++c) {
        const auto x = channelOf(*data, c);
        ASSERT_FALSE(x.empty());
        // A sound that begins or stops away from zero makes a jump against the silence around it,
        // which is heard as a click.
        EXPECT_LT(std::abs(x.front()), 0.01f) << "channel " << c;
        EXPECT_LT(std::abs(x.back()), 0.01f) << "channel " << c;
    }
}

class EachLoop : public ::testing::TestWithParam<std::string> {};

TEST_P(EachLoop, JoinsWithoutAClick) {
    const auto data = gameLibrary().data(GetParam());
    ASSERT_NE(data, nullptr);
    for (int c = 0; c < data->channels; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const auto x = channelOf(*data, c);
        ASSERT_GT(x.size(), 2u);
        // Playback goes from the last sample straight to the first, so this difference is the step
        // heard at each repeat. A seam of 0.03 passes the fixed limit of 0.05 but still fails if
        // the loop's own largest step is 0.02.
        const float seam = std::abs(x.front() - x.back());
        float largestStep = 0;
        for (std::size_t i = 1; i < x.size(); ++i) largestStep = std::max(largestStep, std::abs(x[i] - x[i - 1]));
        EXPECT_LT(seam, 0.05f);
        EXPECT_LE(seam, largestStep) << "the join jumps further than any step inside the loop";
        // The neighbourhoods on both sides of the join carry the same level.
        const std::size_t w = 64;
        // Sums of absolute values over 64 samples, about 1.5 ms at 44100 Hz, taken forwards from
        // the start and backwards from the end. They catch a jump in loudness that two matching
        // end samples would hide.
        double head = 0, tail = 0;
        for (std::size_t i = 0; i < w; ++i) {
            head += std::abs(x[i]);
            tail += std::abs(x[x.size() - 1 - i]);
        }
        EXPECT_LT(std::abs(head - tail) / w, 0.05);
    }
}

// Called with true and false, it puts each required name in exactly one of the two suites.
std::vector<std::string> namesWhere(bool loops) {
    std::vector<std::string> out;
    std::copy_if(kRequiredNames.begin(), kRequiredNames.end(), std::back_inserter(out),
                 [loops](const std::string& n) { return isLoop(n) == loops; });
    return out;
}

// The sound's name becomes the end of the test's name, as in
// Library/EachGameSound.RendersAudiblePcmWithinLevelLimits/dryer. GoogleTest accepts only letters,
// digits and underscores there, and no duplicates, so the required names must keep to that.
std::string paramName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Library, EachGameSound, ::testing::ValuesIn(kRequiredNames), paramName);
INSTANTIATE_TEST_SUITE_P(Library, EachOneShot, ::testing::ValuesIn(namesWhere(false)), paramName);
INSTANTIATE_TEST_SUITE_P(Library, EachLoop, ::testing::ValuesIn(namesWhere(true)), paramName);

TEST(GameSoundLengths, FitHowTheGameUsesThem) {
    struct Case {
        const char* name;
        double minMs, maxMs;
    };
    const Case cases[] = {
        {"bg_sound", 8000, 16000}, {"dryer", 1000, 2000},    {"Shower", 1000, 2000},   {"Brushing", 1000, 2000},
        {"Comb", 1000, 2000},      {"Spray", 1000, 2000},    {"Towel", 1000, 2000},    {"djBtn_sound", 20, 200},
        {"djWp_sound", 20, 200},   {"btnSound", 20, 250},    {"Sfx_alarm", 200, 2000}, {"dzh_sound", 500, 3000},
    };
    for (const Case& c : cases) {
        const auto data = gameLibrary().data(c.name);
        ASSERT_NE(data, nullptr) << c.name;
        // Both bounds are inclusive and in milliseconds; the shortest allowed, 20 ms, is 882
        // frames at 44100 Hz.
        EXPECT_GE(data->durationMs(), c.minMs) << c.name;
        EXPECT_LE(data->durationMs(), c.maxMs) << c.name;
    }
}

TEST(GameSoundVoices, EveryVoiceLineIsItsOwn) {
    std::vector<std::string> voices = {"Wow"};
    for (int i = 1; i <= 11; ++i) voices.push_back("btn_sound" + std::to_string(i));
    // Holds whole sample vectors and compares them exactly, so two lines count as the same only
    // when every sample and the length agree.
    std::set<std::vector<float>> distinct;
    for (const auto& name : voices) {
        const auto data = gameLibrary().data(name);
        ASSERT_NE(data, nullptr) << name;
        EXPECT_TRUE(distinct.insert(data->samples).second) << name << " sounds like another voice line";
    }
}

}  // namespace
