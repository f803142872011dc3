/*
 * Builds sounds as buffers of float samples, all at the fixed rate kRate, and packs the finished
 * ones into rt::SoundData. Oscillators, noise and envelopes supply raw samples, biquad filters,
 * echo and reverb reshape a buffer in place, and mixing adds rendered notes at sample offsets.
 * Oscillators, filters and generators carry state from one sample to the next, so samples must be
 * produced in time order with the same object. The voice combines these pieces, feeding a saw and
 * noise through three moving band-pass filters.
 */
#include "library/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace library::synth {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;

// Correction that rounds off a step of height 2 at phase 0, where t is the phase and dt the phase
// advance per sample. It is nonzero only within one sample of the step, running from 0 to 1 before
// it and from -1 back to 0 after it. A saw at p = 0 thus gives -1 - (-1) = 0, midway through its
// jump, which reduces aliasing. A dt of zero returns early because both branches divide by it.
double polyBlep(double t, double dt) {
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Smoothstep: maps 0..1 onto 0..1 with zero slope at both ends, so fades and glides start and stop
// without a corner.
double smooth(double t) { return t * t * (3 - 2 * t); }
}  // namespace

// Built once, on the first call. The extra last entry repeats the start of the cycle, so
// interpolation can read entry i + 1 even for the last i.
const std::array<float, kSineTableSize + 1>& sineTable() {
    static const auto table = [] {
        std::array<float, kSineTableSize + 1> t{};
        for (std::size_t i = 0; i <= kSineTableSize; ++i) t[i] = float(std::sin(kTwoPi * double(i) / kSineTableSize));
        return t;
    }();
    return table;
}

// Rounds to the nearest sample; zero and negative times give 0, which avoids converting a negative
// number to an unsigned size.
std::size_t samplesFor(double s) { return s > 0 ? std::size_t(std::lround(s * kRate)) : 0; }
double seconds(std::size_t samples) { return double(samples) / kRate; }
// Twelve semitones double the frequency, so 81 gives 880 Hz.
double noteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

float Random::uniform() {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and rounding
    // cannot lift it to 1.
    return float(state_ >> 8) * (1.0f / 16777216.0f);
}

float Oscillator::next(double hz) {
    // Capping the advance at half a cycle keeps the phase below 1.5, so the single subtraction
    // after the switch is enough to bring it back under 1. Negative frequencies hold the phase
    // still.
    const double dt = std::clamp(hz / kRate, 0.0, 0.5);
    const double p = phase_;
    double v = 0;
    switch (wave_) {
        case Wave::Sine: v = sine(p); break;
        case Wave::Triangle: v = 1 - 4 * std::abs(p - 0.5); break;
        case Wave::Saw: v = 2 * p - 1 - polyBlep(p, dt); break;
        case Wave::Square: {
            v = p < 0.5 ? 1 : -1;
            v += polyBlep(p, dt);
            // The falling edge sits at phase 0.5, so the phase is shifted by half a cycle to bring
            // that edge to 0, and the correction is subtracted because the step goes down.
            v -= polyBlep(p < 0.5 ? p + 0.5 : p - 0.5, dt);
            break;
        }
    }
    phase_ += dt;
    if (phase_ >= 1) phase_ -= 1;
    return float(v);
}

// Envelope level t seconds after the note starts, computed without stored state, so it can be
// evaluated at any time in any order.
float Adsr::at(double t, double gate) const {
    if (t < 0) return 0;
    auto held = [&](double u) {
        if (u < attack) return attack > 0 ? u / attack : 1.0;
        u -= attack;
        if (u < decay) return 1 - (1 - sustain) * (decay > 0 ? u / decay : 1.0);
        return sustain;
    };
    if (t < gate) return float(held(t));
    // The release starts from the level actually reached, not from sustain. With attack 0.1 and
    // gate 0.05 it falls from 0.5, so a note let go early does not jump.
    const double level = held(gate);
    const double r = t - gate;
    if (release <= 0 || r >= release) return 0;
    const double k = 1 - r / release;
    // The squared ramp falls quickly and then flattens: halfway through the release a quarter of
    // the level remains.
    return float(level * k * k);
}

// One decaySeconds after the attack the level is 1/e, about 0.37. An attack of 0 skips the
// division and starts at full level.
float pluckEnvelope(double t, double attack, double decaySeconds) {
    if (t < 0) return 0;
    if (t < attack) return float(t / attack);
    return float(std::exp(-(t - attack) / decaySeconds));
}

Buffer whiteNoise(std::size_t n, Random& rng) {
    Buffer b(n);
    for (float& s : b) s = rng.bipolar();
    return b;
}

Buffer pinkNoise(std::size_t n, Random& rng) {
    // Paul Kellet's economy filter.
    Buffer b(n);
    // Three leaky sums with different memories, the longest about 425 samples, are added to some
    // direct white noise to approximate a spectrum falling 3 dB per octave. They start at zero, so
    // the lowest frequencies take a moment to build up.
    double b0 = 0, b1 = 0, b2 = 0;
    for (float& s : b) {
        const double w = rng.bipolar();
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        s = float((b0 + b1 + b2 + w * 0.1848) * 0.25);
    }
    return b;
}

// Divides by a0 so that process() needs no division. The delay state is left alone, which lets a
// running filter be retuned without restarting it.
void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2) {
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

namespace {
// Cosine of the angular frequency and the bandwidth term shared by the three filter designs.
struct Trig {
    double cs, alpha;
};
Trig trig(double hz, double q) {
    // Keeps the frequency above zero and below half the sample rate. With the floor on q this
    // makes alpha positive, so the a0 = 1 + alpha that set() divides by is never zero.
    const double f = std::clamp(hz, 10.0, kRate * 0.45);
    const double w0 = kTwoPi * f / kRate;
    return {std::cos(w0), std::sin(w0) / (2 * std::max(q, 0.05))};
}
}  // namespace

void Biquad::setLowPass(double hz, double q) {
    const auto [c, a] = trig(hz, q);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}

void Biquad::setHighPass(double hz, double q) {
    const auto [c, a] = trig(hz, q);
    set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}

void Biquad::setBandPass(double hz, double q) {
    const auto [c, a] = trig(hz, q);
    set(a, 0, -a, 1 + a, -2 * c, 1 - a);
}

float Biquad::process(float x) {
    const double y = b0_ * x + z1_;
    // z1_ must be updated before z2_, because it needs the previous sample's z2_.
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return float(y);
}

void lowPass(Buffer& b, double hz, double q) {
    Biquad f;
    f.setLowPass(hz, q);
    for (float& s : b) s = f.process(s);
}

void highPass(Buffer& b, double hz, double q) {
    Biquad f;
    f.setHighPass(hz, q);
    for (float& s : b) s = f.process(s);
}

void bandPass(Buffer& b, double hz, double q) {
    Biquad f;
    f.setBandPass(hz, q);
    for (float& s : b) s = f.process(s);
}

void echo(Buffer& b, double delaySeconds, float feedback, float mix) {
    // At least one sample of delay, since the line is indexed even when the requested time rounds
    // to zero.
    const std::size_t d = std::max<std::size_t>(1, samplesFor(delaySeconds));
    Buffer line(d, 0.0f);
    std::size_t i = 0;
    for (float& s : b) {
        const float delayed = line[i];
        // The line stores the input before the echo is mixed in, so the repeats have levels mix,
        // mix * feedback, mix * feedback² and so on. They die away only if feedback is below 1 in
        // magnitude. The buffer does not grow, so repeats past its end are lost.
        line[i] = s + delayed * feedback;
        s += delayed * mix;
        if (++i == d) i = 0;
    }
}

namespace {

// Recirculating delay of n samples, where n must be at least 1. A one-pole low-pass in the
// feedback path makes high frequencies fade faster with each round.
class Comb {
public:
    explicit Comb(std::size_t n) : buf_(n, 0.0f) {}
    float process(float x, float feedback, float damp) {
        const float y = buf_[i_];
        store_ = y * (1 - damp) + store_ * damp;
        buf_[i_] = x + store_ * feedback;
        if (++i_ == buf_.size()) i_ = 0;
        return y;
    }

private:
    Buffer buf_;
    std::size_t i_ = 0;
    float store_ = 0;
};

// Thickens the comb output: a single impulse leaves as -1 at once, 1 after n samples, 0.5 after
// 2n, and halves from there. The length n must be at least 1.
class AllPass {
public:
    explicit AllPass(std::size_t n) : buf_(n, 0.0f) {}
    float process(float x) {
        const float b = buf_[i_];
        buf_[i_] = x + b * 0.5f;
        if (++i_ == buf_.size()) i_ = 0;
        return b - x;
    }

private:
    Buffer buf_;
    std::size_t i_ = 0;
};

// Adds the room to one channel. The comb lengths differ so that their echoes do not line up into
// one audible pitch, and spread lengthens every delay to make a second channel differ from the
// first.
void roomChannel(Buffer& b, const RoomSettings& room, std::size_t spread) {
    static constexpr std::array<std::size_t, 4> kCombs{1116, 1188, 1277, 1356};
    static constexpr std::array<std::size_t, 2> kAllPasses{556, 441};
    std::vector<Comb> combs;
    for (auto n : kCombs) combs.emplace_back(n + spread);
    std::vector<AllPass> passes;
    for (auto n : kAllPasses) passes.emplace_back(n + spread);
    // The damping filter passes low frequencies at full gain, so this feedback alone decides how
    // long they last; keeping it below 1 ensures that the tail decays.
    const float fb = float(std::clamp(room.size, 0.0, 0.95));
    const float damp = float(std::clamp(room.damping, 0.0, 1.0));
    for (float& s : b) {
        const float in = s * 0.12f;
        float sum = 0;
        for (auto& c : combs) sum += c.process(in, fb, damp);
        for (auto& p : passes) sum = p.process(sum);
        s += sum * room.wet;
    }
}

}  // namespace

void reverb(Buffer& left, Buffer& right, const RoomSettings& room) {
    roomChannel(left, room, 0);
    roomChannel(right, room, 23);
}

void reverb(Buffer& mono, const RoomSettings& room) { roomChannel(mono, room, 0); }

namespace {
// Capped at the loop length, which keeps the unsigned index in processCircular from going below
// zero.
std::size_t warmupLength(std::size_t n, double warmupSeconds) {
    return warmupSeconds > 0 ? std::min(n, samplesFor(warmupSeconds)) : n;
}
}  // namespace

// With n = 4 and w = 2, process sees samples 2 3 0 1 2 3 and the last four results are kept. The
// process must work in place and leave the buffer size unchanged, because the copy back assumes
// it.
void processCircular(Buffer& loop, const std::function<void(Buffer&)>& process, double warmupSeconds) {
    const std::size_t n = loop.size(), w = warmupLength(n, warmupSeconds);
    Buffer two(w + n);
    for (std::size_t i = 0; i < w + n; ++i) two[i] = loop[(i + 2 * n - w) % n];
    process(two);
    std::copy(two.begin() + std::ptrdiff_t(w), two.end(), loop.begin());
}

void processCircular(Buffer& left, Buffer& right, const std::function<void(Buffer&, Buffer&)>& process,
                     double warmupSeconds) {
    // The left length governs both channels, so right must have the same length.
    const std::size_t n = left.size(), w = warmupLength(n, warmupSeconds);
    Buffer l2(w + n), r2(w + n);
    for (std::size_t i = 0; i < w + n; ++i) {
        l2[i] = left[(i + 2 * n - w) % n];
        r2[i] = right[(i + 2 * n - w) % n];
    }
    process(l2, r2);
    std::copy(l2.begin() + std::ptrdiff_t(w), l2.end(), left.begin());
    std::copy(r2.begin() + std::ptrdiff_t(w), r2.end(), right.begin());
}

void mixInto(Buffer& dst, const Buffer& src, std::ptrdiff_t at, float gain, bool wrap) {
    const auto n = std::ptrdiff_t(dst.size());
    if (n == 0) return;
    if (wrap) {
        // The remainder keeps the sign of at, so a negative start is moved up: at = -3 with n = 10
        // begins at 7. A source longer than dst goes round several times and adds onto itself.
        std::ptrdiff_t j = at % n;
        if (j < 0) j += n;
        std::size_t i = 0;
        while (i < src.size()) {  // contiguous runs up to the end of `dst`
            const std::size_t run = std::min(src.size() - i, std::size_t(n - j));
            float* d = dst.data() + j;
            const float* s = src.data() + i;
            for (std::size_t k = 0; k < run; ++k) d[k] += s[k] * gain;
            i += run;
            j = 0;
        }
        return;
    }
    // With a negative at, the part of src before the start of dst is dropped.
    for (std::size_t i = 0; i < src.size(); ++i) {
        const std::ptrdiff_t j = at + std::ptrdiff_t(i);
        if (j >= n) break;
        if (j >= 0) dst[std::size_t(j)] += src[i] * gain;
    }
}

// A fade longer than the buffer shrinks to fit it. The first sample becomes exactly 0, and for an
// empty range the loop never reaches the division by n.
void fadeIn(Buffer& b, double s) {
    const std::size_t n = std::min(b.size(), samplesFor(s));
    for (std::size_t i = 0; i < n; ++i) b[i] *= float(smooth(double(i) / double(n)));
}

// Mirror image of fadeIn, counted from the end, so the last sample becomes exactly 0.
void fadeOut(Buffer& b, double s) {
    const std::size_t n = std::min(b.size(), samplesFor(s));
    for (std::size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= float(smooth(double(i) / double(n)));
}

float peak(const Buffer& b) {
    float p = 0;
    for (float s : b) p = std::max(p, std::abs(s));
    return p;
}

float rms(const Buffer& b) {
    if (b.empty()) return 0;
    double sum = 0;
    for (float s : b) sum += double(s) * s;
    return float(std::sqrt(sum / double(b.size())));
}

void scale(Buffer& b, float gain) {
    for (float& s : b) s *= gain;
}

void scaleToPeak(Buffer& b, float target) {
    const float p = peak(b);
    // Silence is left as it is, since no factor could raise it to the target.
    if (p > 0) scale(b, target / p);
}

void scaleToPeak(Buffer& left, Buffer& right, float target) {
    // The louder channel sets the factor for both, which preserves the stereo balance.
    const float p = std::max(peak(left), peak(right));
    if (p > 0) {
        scale(left, target / p);
        scale(right, target / p);
    }
}

void rotateToQuietPoint(Buffer& loop) {
    const std::size_t n = loop.size();
    if (n < 2) return;
    // Quietest neighbourhood first (a gap between bursts), then the smallest sample pair in it.
    const std::size_t window = std::min<std::size_t>(n, 256);
    double energy = 0;
    for (std::size_t i = 0; i < window; ++i) energy += std::abs(loop[i]);
    double best = energy;
    std::size_t bestStart = 0;
    for (std::size_t i = 1; i < n; ++i) {
        // Slides the window by one sample, adding the one that enters and removing the one that
        // leaves, so the search takes one pass instead of summing each window afresh. The modulo
        // lets windows span the seam.
        energy += std::abs(loop[(i + window - 1) % n]) - std::abs(loop[i - 1]);
        if (energy < best) {
            best = energy;
            bestStart = i;
        }
    }
    std::size_t cut = bestStart;
    float bestPair = 1e9f;
    for (std::size_t k = 0; k < window; ++k) {
        const std::size_t i = (bestStart + k) % n;
        // Sample i would become the first of the loop and its predecessor the last, so both should
        // be small.
        const float pair = std::abs(loop[i]) + std::abs(loop[(i + n - 1) % n]);
        if (pair < bestPair) {
            bestPair = pair;
            cut = i;
        }
    }
    std::rotate(loop.begin(), loop.begin() + std::ptrdiff_t(cut), loop.end());
}

void sequence(Buffer& out, const std::vector<Note>& notes, const Instrument& instrument, bool wrap) {
    for (const Note& n : notes) {
        // The instrument already applies the note's gain, so the mix uses 1. The rendered buffer
        // may outlast the held length and overlap later notes.
        const Buffer rendered = instrument(noteHz(n.midi), n.length, n.gain);
        mixInto(out, rendered, std::ptrdiff_t(std::lround(n.start * kRate)), 1.0f, wrap);
    }
}

// ---------------------------------------------------------------------------------------------
// Formant voice

namespace {

// Centre frequencies of three resonances in Hz, and the levels of the second and third relative to
// the first.
struct Formants {
    double f1, f2, f3, g2, g3;
};

Formants formantsOf(char v) {
    switch (v) {
        case 'a': return {950, 1550, 3000, 0.55, 0.25};
        case 'e': return {600, 2300, 3200, 0.45, 0.22};
        case 'i': return {380, 2850, 3600, 0.35, 0.25};
        case 'y': return {320, 2950, 3700, 0.30, 0.22};
        case 'o': return {580, 1000, 2800, 0.45, 0.15};
        case 'u': return {400, 950, 2500, 0.30, 0.10};
        case 'w': return {330, 780, 2400, 0.25, 0.08};
        case 'l': return {380, 1300, 2900, 0.30, 0.15};
        case 'm': return {280, 1250, 2500, 0.10, 0.04};
        // Letters without an entry get a neutral middle setting.
        default: return {600, 1500, 2800, 0.4, 0.2};
    }
}

Formants mixFormants(const Formants& a, const Formants& b, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return {lerp(a.f1, b.f1), lerp(a.f2, b.f2), lerp(a.f3, b.f3), lerp(a.g2, b.g2), lerp(a.g3, b.g3)};
}

}  // namespace

Buffer voice(const std::vector<VoicePart>& parts, Random& rng, const VoiceSettings& settings) {
    std::size_t total = 0;
    // Lengths are rounded per part, just as in the rendering loop, so the write positions add up
    // to exactly this total.
    for (const auto& p : parts) total += samplesFor(p.seconds);
    Buffer out(total + samplesFor(0.05), 0.0f);

    Oscillator saw(Wave::Saw);
    // Filters and oscillator live outside the part loop, so their state carries over and the parts
    // join without a break.
    Biquad tilt, breathTone, f1, f2, f3, soft;
    tilt.setLowPass(1800, 0.6);
    breathTone.setLowPass(4500, 0.7);
    soft.setLowPass(7000, 0.7);
    double gain = 0, noiseShare = 0, vibPhase = 0;
    // One-pole smoothing with a 4 ms time constant: about 63% of a change is covered in that time,
    // so jumps in loudness or breath between parts do not click.
    const double gainSmooth = 1 - std::exp(-1.0 / (0.004 * kRate));
    // Converts cents to a relative frequency change, using the near-linearity of small pitch
    // shifts; 35 cents gives about 0.020, or 2% either way.
    const double vibratoDepth = settings.vibratoCents / 1200.0 * std::numbers::ln2;
    std::size_t at = 0;
    Formants fm = formantsOf('a');
    for (const auto& part : parts) {
        const std::size_t n = samplesFor(part.seconds);
        const Formants from = formantsOf(part.from), to = formantsOf(part.to);
        // The glide multiplies by a power of the frequency ratio, so both ends must be positive;
        // otherwise the part holds hzFrom, raised to at least 1 Hz.
        const bool glide = part.hzFrom > 0 && part.hzTo > 0;
        double hz0 = std::max(part.hzFrom, 1.0);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = n > 1 ? double(i) / double(n - 1) : 1.0;
            // Retuning needs trigonometry, so it runs every 16th sample. Sample 0 of each part is
            // included, so the filters are set before they are used.
            if (i % 16 == 0) {  // control rate
                const double st = smooth(t);
                fm = mixFormants(from, to, st);
                // Dividing the centre by a width in Hz gives the q for that bandwidth: 950 / 90 is
                // about 10.6.
                f1.setBandPass(fm.f1, fm.f1 / 90.0);
                f2.setBandPass(fm.f2 * settings.brightness, fm.f2 / 130.0);
                f3.setBandPass(fm.f3 * settings.brightness, fm.f3 / 200.0);
                // Equal steps of t give equal musical intervals: midway from 200 to 800 Hz the
                // pitch is 400, not 500.
                if (glide) hz0 = part.hzFrom * std::pow(part.hzTo / part.hzFrom, st);
            }
            vibPhase += settings.vibratoHz / kRate;
            const double hz = hz0 * (1 + vibratoDepth * sine(vibPhase));
            const double targetGain = part.gainFrom + (part.gainTo - part.gainFrom) * t;
            gain += (targetGain - gain) * gainSmooth;
            noiseShare += (part.noise - noiseShare) * gainSmooth;

            const double voiced = tilt.process(saw.next(hz)) * (1 - noiseShare);
            // Noise is drawn even when the breath share is 0, so the number of random values used
            // depends only on the part lengths.
            const double breath = breathTone.process(rng.bipolar()) * noiseShare * 0.9;
            const float src = float((voiced + breath) * gain);
            // A little of the unfiltered source is kept alongside the three resonances.
            const double y = f1.process(src) + fm.g2 * f2.process(src) + fm.g3 * f3.process(src) + 0.08 * src;
            out[at + i] = soft.process(float(y));
        }
        at += n;
    }
    // The formant filters ring out into the short tail.
    for (std::size_t i = at; i < out.size(); ++i)
        out[i] = soft.process(float(f1.process(0) + fm.g2 * f2.process(0) + fm.g3 * f3.process(0)));
    // Covers the last 30 ms of the 50 ms tail, so the sound ends at exactly 0.
    fadeOut(out, 0.03);
    return out;
}

rt::SoundData toSound(const Buffer& mono) {
    rt::SoundData d;
    d.channels = 1;
    d.samples = mono;
    return d;
}

// Interleaves the channels as left, right, left, right; if the lengths differ, the extra samples
// of the longer one are dropped.
rt::SoundData toSound(const Buffer& left, const Buffer& right) {
    rt::SoundData d;
    d.channels = 2;
    const std::size_t n = std::min(left.size(), right.size());
    d.samples.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        d.samples[2 * i] = left[i];
        d.samples[2 * i + 1] = right[i];
    }
    return d;
}

}  // namespace library::synth
