#pragma once
// A small synthesizer for the game's sounds: oscillators, envelopes, noise, filters, echo and
// reverb, note sequencing, a formant "voice" and helpers that make buffers loop seamlessly.
// Everything is deterministic: noise comes from seeded generators.
//
// Loops are built on circular buffers: events are added with wrap-around (a note's tail that
// runs past the end sounds over the beginning, exactly as when the loop repeats), and filters
// and reverb run over two passes of the loop so the state at its end equals the state at its
// start.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/Audio.h"

namespace library::synth {

inline constexpr int kRate = rt::SoundData::kDefaultRate;
using Buffer = std::vector<float>;

std::size_t samplesFor(double seconds);
double seconds(std::size_t samples);
// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double noteHz(double midi);

class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    float uniform();                         // [0, 1)
    float bipolar() { return uniform() * 2.0f - 1.0f; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    std::uint32_t state_;
};

inline constexpr std::size_t kSineTableSize = 4096;
const std::array<float, kSineTableSize + 1>& sineTable();

// Table sine of a phase given in cycles (1 = one full turn).
inline float sine(double cycles) {
    const auto& table = sineTable();
    double p = cycles - double(static_cast<long long>(cycles));
    if (p < 0) p += 1;
    const double x = p * double(kSineTableSize);
    const auto i = std::min<std::size_t>(std::size_t(x), kSineTableSize - 1);
    return table[i] + (table[i + 1] - table[i]) * float(x - double(i));
}

enum class Wave { Sine, Square, Triangle, Saw };

// Oscillator with band-limited edges (square and saw).
class Oscillator {
public:
    explicit Oscillator(Wave wave, double phase = 0) : wave_(wave), phase_(phase) {}
    float next(double hz);

private:
    Wave wave_;
    double phase_;
};

// Attack, decay, sustain level, release; a note held for `gate` seconds.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.1;
    float at(double t, double gate) const;
};

// Exponential decay envelope with a short linear attack.
float pluckEnvelope(double t, double attack, double decaySeconds);

Buffer whiteNoise(std::size_t n, Random& rng);
Buffer pinkNoise(std::size_t n, Random& rng);

// Second-order filter (transposed direct form II). Settings may change between samples.
class Biquad {
public:
    void setLowPass(double hz, double q = 0.7071);
    void setHighPass(double hz, double q = 0.7071);
    void setBandPass(double hz, double q);  // unity gain at the centre
    float process(float x);
    void reset() { z1_ = z2_ = 0; }

private:
    void set(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

void lowPass(Buffer& b, double hz, double q = 0.7071);
void highPass(Buffer& b, double hz, double q = 0.7071);
void bandPass(Buffer& b, double hz, double q);

// Feedback echo added to the signal.
void echo(Buffer& b, double delaySeconds, float feedback, float mix);

struct RoomSettings {
    double size = 0.75;    // comb feedback, 0..0.95
    double damping = 0.4;  // high-frequency loss in the tail, 0..1
    float wet = 0.2;       // level of the room added to the dry signal
};
// Small room (parallel combs into all-passes), added in place. Right uses slightly longer delays.
void reverb(Buffer& left, Buffer& right, const RoomSettings& room);
void reverb(Buffer& mono, const RoomSettings& room);

// Runs `process` over a loop preceded by its own last `warmupSeconds` (0: a whole pass) and keeps
// the loop part, so filters and reverb start the loop in the state they end it in. The warm-up
// must outlast the memory of the process (a reverb's decay).
void processCircular(Buffer& loop, const std::function<void(Buffer&)>& process, double warmupSeconds = 0);
void processCircular(Buffer& left, Buffer& right, const std::function<void(Buffer&, Buffer&)>& process,
                     double warmupSeconds = 0);

// Adds `src * gain` into `dst` from sample `at`; past the end it is cut off or, with `wrap`,
// continues from the start of `dst`.
void mixInto(Buffer& dst, const Buffer& src, std::ptrdiff_t at, float gain = 1, bool wrap = false);

void fadeIn(Buffer& b, double seconds);
void fadeOut(Buffer& b, double seconds);
float peak(const Buffer& b);
float rms(const Buffer& b);
void scale(Buffer& b, float gain);
// Scales so the largest magnitude is `target` (several buffers share one factor).
void scaleToPeak(Buffer& b, float target);
void scaleToPeak(Buffer& left, Buffer& right, float target);
// Turns a loop so that it starts where the signal is quietest (circular shift; the loop stays
// seamless, and its first and last samples are neighbours of a quiet passage).
void rotateToQuietPoint(Buffer& loop);

// A played note: start and held length in seconds, MIDI pitch, loudness.
struct Note {
    double start = 0;
    double length = 0;
    double midi = 60;
    float gain = 1;
};
// Renders one note (including its release tail) from its frequency, held length and loudness.
using Instrument = std::function<Buffer(double hz, double length, float gain)>;
// Adds every note into `out` (wrapping when `wrap`).
void sequence(Buffer& out, const std::vector<Note>& notes, const Instrument& instrument, bool wrap);

// Formant voice. A part glides from one vowel, pitch and loudness to the next; `noise` is the
// share of breath in the source (1 = whispered, for "h" and "s" like sounds).
struct VoicePart {
    double seconds = 0.1;
    char from = 'a', to = 'a';  // 'a' 'e' 'i' 'o' 'u' 'm' (hum) 'l' 'w' 'y'
    double hzFrom = 400, hzTo = 400;
    float gainFrom = 1, gainTo = 1;
    float noise = 0.04f;
};
struct VoiceSettings {
    double vibratoHz = 5.5;
    double vibratoCents = 35;
    double brightness = 1.0;  // scales the upper formants
};
Buffer voice(const std::vector<VoicePart>& parts, Random& rng, const VoiceSettings& settings = {});

rt::SoundData toSound(const Buffer& mono);
rt::SoundData toSound(const Buffer& left, const Buffer& right);

}  // namespace library::synth
