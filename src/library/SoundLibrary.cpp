/*
 * Synthesises the game's music, voice jingles and effects as sample buffers. A table pairs each
 * sound name with a recipe function and a loop flag, and registration passes names and recipes to
 * the sound library. A recipe renders notes, noise or voice into buffers, mixes them, filters or
 * reverberates the result, sets its peak and converts it with toSound. One-shots leave room for
 * their tail and fade at both ends, while loops wrap overhanging tails and filter in a circle so
 * that the end runs into the start. Recipes share no state with each other, as each makes its own
 * buffers, filters and random generator.
 */
#include "library/SoundLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "library/Synth.h"
#include "runtime/Audio.h"

namespace library {

using namespace synth;

namespace {

// sine() takes its phase in whole turns, as the running sums of hz / kRate show. A modulation
// index in radians is therefore divided by this before it is added to a phase.
constexpr double kTwoPi = 2 * std::numbers::pi;

// ---------------------------------------------------------------------------------------------
// Instruments

// Soft mallet: fundamental with a quickly fading fourth partial.
Buffer marimba(double hz, double /*length*/, float gain) {
    // The ring is a fixed 0.9 s whatever length is asked for. The unused parameter gives it the
    // same signature as the other pitched instruments, which bgSound's note() calls alike.
    Buffer b(samplesFor(0.9));
    Oscillator f(Wave::Sine), p4(Wave::Sine), p10(Wave::Sine);
    // The two upper partials are computed only for the first 0.3 s, which is already six times the
    // longer of their decay settings (0.05 s).
    const std::size_t bright = samplesFor(0.3);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i);
        float s = f.next(hz) * pluckEnvelope(t, 0.004, 0.32);
        if (i < bright)
            s += 0.22f * p4.next(hz * 4) * pluckEnvelope(t, 0.002, 0.05) +
                 0.05f * p10.next(hz * 10) * pluckEnvelope(t, 0.001, 0.012);
        b[i] = gain * s;
    }
    // The slow fundamental has a decay setting of 0.32 s and is still sounding when the buffer
    // ends, so without this fade the cut would click.
    fadeOut(b, 0.1);
    return b;
}

// Bell by frequency modulation with an inharmonic ratio; the brightness fades with the tone.
Buffer bell(double hz, double decay, float gain) {
    // The tone falls to 1/e every `decay` seconds, so 3.2 decays take it to about 4 percent and
    // the last fade removes the rest. A decay of 0.5 gives 0.5 * 3.2 + 0.02 = 1.62 s. Callers that
    // place bells near the end of a buffer rely on this length.
    Buffer b(samplesFor(decay * 3.2 + 0.02));
    const std::size_t attack = samplesFor(0.005);
    // Factors applied once per sample: after decay * kRate samples the product is 1/e. The index
    // decays in 0.35 of that time, so the metallic edge goes before the tone does. Its start value
    // is 1.6 radians up to 1000 Hz and falls above that, for example to 0.8 at 2000 Hz.
    const double envStep = std::exp(-1.0 / (decay * kRate)), indexStep = std::exp(-1.0 / (decay * 0.35 * kRate));
    // High bells get a purer tone, so sparkles stay sweet rather than shrill.
    double env = 1, index = 1.6 * std::min(1.0, 1000.0 / hz) / kTwoPi, pc = 0, pm = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        pc += hz / kRate;
        pm += hz * 3.5 / kRate;
        // The level rises in a straight line over the first 5 ms while env stays at 1, so the two
        // meet without a step where the decay takes over.
        const double level = i < attack ? double(i) / double(attack) : env;
        b[i] = gain * float(level) * sine(pc + index * sine(pm));
        if (i >= attack) env *= envStep;
        index *= indexStep;
    }
    fadeOut(b, 0.05);
    return b;
}

// Flute-like lead: triangle with a little octave, delayed vibrato, gentle low-pass.
Buffer lead(double hz, double length, float gain) {
    const Adsr env{0.02, 0.12, 0.7, 0.12};
    // length covers only the held part of the note. The release follows it, so the buffer is
    // longer than the time asked for and neighbouring notes may overlap.
    Buffer b(samplesFor(length + env.release + 0.01));
    Oscillator tri(Wave::Triangle), oct(Wave::Sine);
    Biquad lp;
    lp.setLowPass(3200, 0.7);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i);
        // The vibrato waits 0.15 s, so short notes stay steady, and then moves the pitch by at
        // most 0.4 percent either way. Both oscillators get the same factor, which keeps them an
        // exact octave apart.
        const double vib = t > 0.15 ? 1 + 0.004 * sine(5.2 * t) : 1;
        b[i] = gain * env.at(t, length) * lp.process(0.8f * tri.next(hz * vib) + 0.25f * oct.next(2 * hz * vib));
    }
    return b;
}

// Plucked bass: a sine with its octave at 0.3 of the level. As with the marimba, length is
// ignored, and each note rings for 0.6 s.
Buffer bass(double hz, double /*length*/, float gain) {
    Buffer b(samplesFor(0.6));
    Oscillator f(Wave::Sine), h(Wave::Sine);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i);
        b[i] = gain * pluckEnvelope(t, 0.006, 0.28) * (f.next(hz) + 0.3f * h.next(2 * hz));
    }
    fadeOut(b, 0.08);
    return b;
}

// Soft brass for the fanfare: saw and square through a low-pass that opens with the attack.
Buffer horn(double hz, double length, float gain) {
    const Adsr env{0.025, 0.1, 0.8, 0.15};
    Buffer b(samplesFor(length + env.release + 0.01));
    Oscillator saw(Wave::Saw), sq(Wave::Square);
    Biquad lp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i);
        // The cutoff moves slowly enough to be set only every 32 samples, starting at sample 0 so
        // that the filter is ready before its first use. It starts at 700 Hz, is near 2370 Hz at
        // 0.06 s and has sunk to about 1360 Hz by 0.8 s.
        if (i % 32 == 0) lp.setLowPass(700 + 1800 * std::min(1.0, t / 0.06) * std::exp(-t / 0.8), 0.8);
        const double vib = t > 0.2 ? 1 + 0.005 * sine(5.5 * t) : 1;
        // The square runs 0.3 percent sharp of the saw, so the two drift against each other and
        // sound like more than one player. At 400 Hz the difference is 1.2 Hz.
        b[i] = gain * env.at(t, length) * lp.process(0.6f * saw.next(hz * vib) + 0.3f * sq.next(hz * vib * 1.003));
    }
    return b;
}

// Short, bright tick of noise around 6500 Hz. It draws from the caller's generator, so calls in a
// row give different grains, and a call added in between changes the noise of those after it.
Buffer shaker(float gain, Random& rng) {
    Buffer b = whiteNoise(samplesFor(0.06), rng);
    bandPass(b, 6500, 1.1);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] *= gain * pluckEnvelope(seconds(i), 0.002, 0.018);
    return b;
}

// Soft drum: a sine whose pitch drops quickly from 125 Hz towards 55 Hz while it dies away.
Buffer softKick(float gain) {
    Buffer b(samplesFor(0.2));
    double ph = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i);
        // The phase is summed step by step because the frequency changes; multiplying the current
        // frequency by t would give wrong pitches. At 0.03 s the frequency is 55 + 70 / e, about
        // 81 Hz.
        ph += (55 + 70 * std::exp(-t / 0.03)) / kRate;
        b[i] = gain * pluckEnvelope(t, 0.003, 0.07) * sine(ph);
    }
    fadeOut(b, 0.03);
    return b;
}

// Water bubble: a sine whose pitch rises as it decays.
Buffer bubble(double hz, double length, float gain) {
    Buffer b(samplesFor(length));
    double ph = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i);
        // The pitch climbs in a straight line to 2.8 times its start over the whole length, so a
        // bubble at 520 Hz ends near 1456 Hz.
        ph += hz * (1 + 1.8 * t / length) / kRate;
        b[i] = gain * pluckEnvelope(t, 0.003, length * 0.3) * sine(ph);
    }
    // Very short bubbles get a shorter fade so that it does not swallow them: one of 0.03 s fades
    // over 0.009 s, and from about 0.033 s up the fade stays at 10 ms.
    fadeOut(b, std::min(0.01, length * 0.3));
    return b;
}

// Noise burst shaped by a smooth window, through a band-pass.
Buffer noiseBurst(double length, double hz, double q, Random& rng, bool pink = false) {
    Buffer b = pink ? pinkNoise(samplesFor(length), rng) : whiteNoise(samplesFor(length), rng);
    bandPass(b, hz, q);
    // Half a sine period over the buffer: silent at the start, full in the middle and close to
    // silent at the end, so the burst needs no further fades.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] *= float(sine(0.5 * double(i) / double(b.size())));
    return b;
}

// Mixes a mono source into both channels. p runs from -1 (left) to 1 (right), and only the far
// channel is turned down: 0.5 gives left 0.5 and right 1, and 0 gives both the full level. With
// wrap, what overhangs the end continues at the start.
void pan(const Buffer& src, Buffer& left, Buffer& right, std::ptrdiff_t at, double p, bool wrap) {
    mixInto(left, src, at, float(1 - std::max(0.0, p)), wrap);
    mixInto(right, src, at, float(1 + std::min(0.0, p)), wrap);
}

// Turns seconds into the nearest sample position, as the mixing calls expect.
std::ptrdiff_t at(double s) { return std::ptrdiff_t(std::lround(s * kRate)); }

// Short fades so a one-shot starts and ends at rest.
void finishOneShot(Buffer& b, float peakLevel) {
    // The fades come before the scaling, so the peak asked for is that of the faded sound and a
    // loud first or last sample cannot set the level.
    fadeIn(b, 0.002);
    fadeOut(b, 0.01);
    scaleToPeak(b, peakLevel);
}

// Both channels go to scaleToPeak together, because bringing each to the same peak on its own
// would undo the panning. The fade at the end is twice as long as the mono version's.
void finishOneShot(Buffer& l, Buffer& r, float peakLevel) {
    for (Buffer* b : {&l, &r}) {
        fadeIn(*b, 0.002);
        fadeOut(*b, 0.02);
    }
    scaleToPeak(l, r, peakLevel);
}

// ---------------------------------------------------------------------------------------------
// Music

rt::SoundData bgSound() {
    // Eight bars of a bouncy tune in C; one beat is exactly 20000 samples, so the loop holds
    // whole beats and every note lands on a sample.
    constexpr double beat = 20000.0 / kRate;
    constexpr int beats = 32;
    // Counted in whole numbers, 32 * 20000 = 640000 samples, so no rounding of seconds can make
    // the loop longer or shorter than its beats.
    const std::size_t n = std::size_t(beats) * 20000;
    Buffer left(n, 0.0f), right(n, 0.0f);
    Random rng(7);

    // A note with its start and length in beats. The bass line below uses the same type, but its
    // len is not read, since the bass has a fixed ring.
    struct N {
        double b, len;
        int midi;
    };
    // Each row fills one bar of four beats without gaps. Starts count from the top of the tune,
    // not from the bar, and have to stay below 32.
    static const N melody[] = {
        {0, 1, 76},    {1, .5, 79},   {1.5, .5, 76}, {2, 1, 84},    {3, 1, 79},      // C
        {4, 1, 74},    {5, .5, 79},   {5.5, .5, 81}, {6, 1, 83},    {7, 1, 79},      // G
        {8, 1, 84},    {9, .5, 83},   {9.5, .5, 81}, {10, 1, 76},   {11, 1, 81},     // Am
        {12, 1.5, 77}, {13.5, .5, 79}, {14, 1, 81},  {15, 1, 84},                    // F
        {16, 1, 79},   {17, .5, 76},  {17.5, .5, 79}, {18, 1, 84},  {19, .5, 86}, {19.5, .5, 84},  // C
        {20, 1, 81},   {21, .5, 84},  {21.5, .5, 81}, {22, 1, 77},  {23, 1, 81},     // F
        {24, 1, 79},   {25, .5, 83},  {25.5, .5, 86}, {26, 1, 83},  {27, 1, 79},     // G
        {28, 1, 83},   {29, .5, 81},  {29.5, .5, 79}, {30, 1, 77},  {31, 1, 74},     // G, back to the top
    };
    // Bass root and chord notes for each bar, indexed by the bar number, so they have to keep step
    // with the melody rows. Bar 1, for example, has root 43 (G) under 59, 62, 67 (B, D, G). The F
    // (65) in the last chord leads back to the C of bar 0.
    static const int roots[8] = {48, 43, 45, 41, 48, 41, 43, 43};
    static const std::array<int, 3> chords[8] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65},
                                                 {60, 64, 67}, {57, 60, 65}, {59, 62, 67}, {59, 62, 65}};

    // Repeated notes are rendered once.
    std::map<std::tuple<int, int, double>, Buffer> rendered;
    // The key holds kind, pitch and length but not the instrument, so each kind has to be used
    // with one instrument only. Notes are rendered at gain 1, and add() sets the level, so loud
    // and soft uses share a buffer. The returned reference stays valid because std::map does not
    // move its entries when others are added.
    auto note = [&](int kind, int midi, double len, const Instrument& instrument) -> const Buffer& {
        auto [it, fresh] = rendered.try_emplace({kind, midi, len});
        if (fresh) it->second = instrument(noteHz(midi), len, 1.0f);
        return it->second;
    };
    // Places a buffer at a beat with its gain and pan. Wrapping is on, so a note that rings past
    // the last beat continues over the first one, as it would when the loop comes round.
    auto add = [&](const Buffer& src, double beatPos, float gain, double p) {
        const std::ptrdiff_t pos = at(beatPos * beat);
        mixInto(left, src, pos, gain * float(1 - std::max(0.0, p)), true);
        mixInto(right, src, pos, gain * float(1 + std::min(0.0, p)), true);
    };

    for (const N& m : melody) {
        // The lead holds for 85 percent of the written length, which leaves its release some room
        // before the next note.
        add(note(0, m.midi, m.len * beat * 0.85, lead), m.b, 0.5f, 0.2);
        // From beat 16, the second half, a bell doubles the tune an octave higher on the left,
        // opposite the lead. Its 0.35 is a decay in seconds, not a length in beats.
        if (m.b >= 16) add(note(1, m.midi + 12, 0.35, bell), m.b, 0.12f, -0.4);
    }
    const Buffer kick = softKick(1.0f);
    std::array<Buffer, 4> shakes;
    for (auto& sh : shakes) sh = shaker(1.0f, rng);
    for (int bar = 0; bar < 8; ++bar) {
        const double b0 = bar * 4;
        const int r = roots[bar];
        // Root on beat 0 and again on 1.5, the fifth on 2 and the octave on 3, for instance 48,
        // 48, 55, 60 in bar 0. The octave is played softer, which is what the test for x.b == 3
        // does.
        const N bassLine[] = {{0, 1, r}, {1.5, .5, r}, {2, 1, r + 7}, {3, 1, r + 12}};
        for (const N& x : bassLine) add(note(2, x.midi, 0, bass), b0 + x.b, x.b == 3 ? 0.3f : 0.45f, 0);
        // The three chord notes are summed once and used on beats 1 and 3, between the kicks on 0
        // and 2. The buffer has the marimba's fixed 0.9 s, so no note is longer than it.
        Buffer chord(samplesFor(0.9), 0.0f);
        for (int c : chords[bar]) mixInto(chord, note(3, c, 0, marimba), 0);
        for (double off : {1.0, 3.0}) add(chord, b0 + off, 0.2f, -0.3);
        for (double k : {0.0, 2.0}) add(kick, b0 + k, 0.35f, 0);
        // Shakes fall on every half beat, the offbeats louder. The four variants rotate, and
        // adding the bar shifts the order: bar 0 starts with variant 0, bar 1 with variant 1, so
        // bars next to each other differ.
        for (int e = 0; e < 8; ++e) add(shakes[std::size_t(e + bar) % shakes.size()], b0 + e * 0.5, e % 2 ? 0.11f : 0.06f, 0.35);
    }
    // Reverb applied straight to the buffers would start dry at the top and lose its tail at the
    // end, and the seam would be heard. Scaling comes after it, since the reverb changes the peak.
    processCircular(left, right, [](Buffer& l, Buffer& r) { reverb(l, r, {0.78, 0.35, 0.22f}); }, 1.5);
    scaleToPeak(left, right, 0.45f);  // background: below the effects and voices
    return toSound(left, right);
}

// ---------------------------------------------------------------------------------------------
// Intro

// Sleepy yawn and a little hum, over a soft music box.
rt::SoundData dhSound() {
    const std::size_t n = samplesFor(3.4);
    Buffer out(n, 0.0f);
    Random rng(11);
    // Each part begins with the sound, pitch and level at which the one before it ended, for
    // example 'a', 560 and 1 between the second and third. Keep these pairs equal when editing, or
    // the yawn will jump.
    const Buffer yawn = voice({{0.15, 'm', 'm', 430, 470, 0, 0.5f, 0.05f},
                               {0.45, 'm', 'a', 470, 560, 0.5f, 1, 0.15f},
                               {0.50, 'a', 'o', 560, 330, 1, 0.7f, 0.2f},
                               {0.30, 'o', 'm', 330, 300, 0.7f, 0.3f, 0.1f},
                               {0.25, 'm', 'm', 300, 290, 0.3f, 0, 0.05f}},
                              rng, {4.5, 25, 1.0});
    const Buffer hum = voice({{0.08, 'm', 'm', 330, 330, 0, 0.6f, 0.03f},
                              {0.30, 'm', 'm', 330, 330, 0.6f, 0.6f, 0.03f},
                              {0.10, 'm', 'm', 330, 294, 0.6f, 0.5f, 0.03f},
                              {0.50, 'm', 'm', 262, 262, 0.6f, 0, 0.03f}},
                             rng, {4.5, 20, 1.0});
    mixInto(out, yawn, 0, 1.0f, true);
    mixInto(out, hum, at(1.9), 0.8f, true);
    const double box[][2] = {{0.0, 88}, {0.85, 84}, {1.7, 79}, {2.55, 84}};
    // The last bell starts at 2.55 s and lasts 1.62 s, so about 0.77 s of it goes past the 3.4 s
    // loop and wraps round to the start.
    for (auto [t, midi] : box) mixInto(out, bell(noteHz(midi), 0.5, 0.12f), at(t), 1.0f, true);
    processCircular(
        out,
        [](Buffer& b) {
            lowPass(b, 5000);
            reverb(b, {0.75, 0.4, 0.3f});
        },
        1.5);
    scaleToPeak(out, 0.55f);
    return toSound(out);
}

// Cartoon snore: a fluttering breath in, a whistle out and a sleepy bubble.
rt::SoundData nzSound() {
    // Timeline: the snore takes 0 to 1.3 s, the whistle 1.5 to 2.4 s and the bubble about 2.62 to
    // 2.71 s. The rest is a pause before the next breath.
    const std::size_t n = samplesFor(3.0);
    Buffer out(n, 0.0f);
    Random rng(13);

    Buffer snore = pinkNoise(samplesFor(1.3), rng);
    {
        Oscillator growl(Wave::Saw);
        Biquad b1, b2, lp;
        // Two band-passes side by side give the noise a throat-like colour, the upper one at half
        // level. Their sum then goes through the low-pass, which takes off the hiss.
        b1.setBandPass(520, 2.0);
        b2.setBandPass(1050, 3.0);
        lp.setLowPass(1500);
        for (std::size_t i = 0; i < snore.size(); ++i) {
            const double t = seconds(i);
            // Swings between 0.1 and 1.0, 26 times a second, and drives noise and growl alike so
            // that they rattle together.
            const double flutter = 0.55 + 0.45 * sine(26 * t);
            const float src = float(snore[i] * 2.0 * flutter + 0.25 * growl.next(95) * flutter);
            // The sine may come out slightly below zero at the edges, and std::pow of a negative
            // base with 1.5 gives NaN, which would spread through the mix. Hence the clamp to zero
            // first.
            const double win = std::pow(std::max(0.0f, sine(0.5 * t / 1.3)), 1.5f);
            snore[i] = float(win * lp.process(b1.process(src) + 0.5f * b2.process(src)));
        }
    }
    mixInto(out, snore, 0, 1.0f, true);

    Buffer whistle(samplesFor(0.9));
    {
        double ph = 0;
        Buffer air = whiteNoise(whistle.size(), rng);
        highPass(air, 2500);
        for (std::size_t i = 0; i < whistle.size(); ++i) {
            const double t = seconds(i);
            // The whistle glides down by equal ratios from 1400 to 900 Hz, passing about 1122 Hz
            // halfway, with a 1 percent vibrato on top.
            const double hz = 1400 * std::pow(900.0 / 1400.0, t / 0.9) * (1 + 0.01 * sine(6 * t));
            ph += hz / kRate;
            const double win = sine(0.5 * t / 0.9);
            whistle[i] = float(win * win * (0.3 * sine(ph) + 0.05 * air[i]));
        }
    }
    mixInto(out, whistle, at(1.5), 1.0f, true);
    mixInto(out, bubble(520, 0.09, 0.25f), at(2.62), 1.0f, true);
    processCircular(
        out,
        [](Buffer& b) {
            lowPass(b, 5500);
            reverb(b, {0.7, 0.45, 0.2f});
        },
        1.5);
    scaleToPeak(out, 0.55f);
    return toSound(out);
}

// Wake-up fanfare: a rising call and a bright held chord with sparkles.
rt::SoundData dzhSound() {
    // The held notes end near 1.51 s and the last sparkle near 1.74 s, so the 2 s buffer leaves
    // room for the reverb to die away.
    Buffer left(samplesFor(2.0), 0.0f), right(left.size(), 0.0f);
    const double call[][3] = {{0.00, 67, 0.09}, {0.12, 72, 0.09}, {0.24, 76, 0.09}, {0.36, 79, 0.14}};
    // The call G, C, E, G starts a note every 0.12 s. Each release outlasts the gap to the next
    // note, so the notes run into one another and lead up to the high C at 0.55 s.
    for (auto [t, midi, len] : call) pan(horn(noteHz(midi), len, 0.5f), left, right, at(t), 0.1, false);
    pan(horn(noteHz(84), 0.8, 0.55f), left, right, at(0.55), 0.1, false);
    for (int c : {72, 76, 79}) pan(horn(noteHz(c), 0.8, 0.22f), left, right, at(0.55), -0.25, false);
    pan(softKick(0.5f), left, right, at(0.55), 0, false);
    const double sparkle[][2] = {{0.55, 96}, {0.62, 100}, {0.69, 103}, {0.76, 108}};
    int side = 0;
    // The sparkles alternate between the sides, starting on the left because side is still 0 at
    // the first test.
    for (auto [t, midi] : sparkle) pan(bell(noteHz(midi), 0.3, 0.12f), left, right, at(t), (side++ % 2) ? 0.5 : -0.5, false);
    reverb(left, right, {0.75, 0.4, 0.25f});
    finishOneShot(left, right, 0.7f);
    return toSound(left, right);
}

// ---------------------------------------------------------------------------------------------
// Clicks and chimes

rt::SoundData djBtnSound() {
    Buffer b(samplesFor(0.1));
    Random rng(21);
    Buffer tick = whiteNoise(samplesFor(0.004), rng);
    lowPass(tick, 2500);
    double ph = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i);
        // The pitch drops from 1000 Hz towards 520 Hz within a few hundredths of a second, which
        // makes the tone a click; the 4 ms of noise mixed in below adds the contact.
        ph += (520 + 480 * std::exp(-t / 0.012)) / kRate;
        b[i] = pluckEnvelope(t, 0.002, 0.028) * sine(ph);
    }
    mixInto(b, tick, 0, 0.2f);
    finishOneShot(b, 0.42f);
    return toSound(b);
}

// Small upward blip: the pitch rises one octave, from 520 to 1040 Hz, in the first 50 ms and then
// holds while the sound decays.
rt::SoundData djWpSound() {
    Buffer b(samplesFor(0.09));
    Oscillator h2(Wave::Sine);
    double ph = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i);
        const double hz = 520 * std::pow(2.0, std::min(t, 0.05) / 0.05);
        ph += hz / kRate;
        b[i] = pluckEnvelope(t, 0.002, 0.03) * float(sine(ph) + 0.15 * h2.next(2 * hz));
    }
    finishOneShot(b, 0.38f);
    return toSound(b);
}

// Two quick triangle notes a fifth apart, the higher one second. It starts at 0.06 s, 10 ms before
// the first ends, and its 0.11 s end exactly at the buffer's 0.17 s.
rt::SoundData btnSound() {
    Buffer b(samplesFor(0.17), 0.0f);
    auto blip = [](double hz, double len, double decay) {
        Buffer x(samplesFor(len));
        Oscillator o(Wave::Triangle);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = pluckEnvelope(seconds(i), 0.002, decay) * o.next(hz);
        return x;
    };
    mixInto(b, blip(784, 0.07, 0.03), 0);
    mixInto(b, blip(1175, 0.11, 0.045), at(0.06));
    lowPass(b, 5000);
    finishOneShot(b, 0.4f);
    return toSound(b);
}

// Three rising bells that move from left through the middle to right. The last starts at 0.2 s and
// lasts 0.98 s, so it just fits into the 1.2 s buffer.
rt::SoundData sfxAlarm() {
    Buffer left(samplesFor(1.2), 0.0f), right(left.size(), 0.0f);
    const double notes[][3] = {{0.0, 88, -0.3}, {0.1, 91, 0.0}, {0.2, 96, 0.3}};
    for (auto [t, midi, p] : notes) pan(bell(noteHz(midi), 0.3, 0.5f), left, right, at(t), p, false);
    reverb(left, right, {0.72, 0.4, 0.25f});
    finishOneShot(left, right, 0.6f);
    return toSound(left, right);
}

// ---------------------------------------------------------------------------------------------
// Voice jingles

struct Jingle {
    std::vector<VoicePart> parts;
    VoiceSettings settings;
    std::vector<std::array<double, 2>> sparkle;  // time, MIDI note
    // Each jingle has a seed of its own, so editing one leaves the noise in the others unchanged.
    std::uint32_t seed;
};

// Renders the voice and lays the sparkle bells over it. The buffer takes the longer of the voice
// and the last sparkle plus 0.6 s, since a bell with decay 0.18 lasts 0.18 * 3.2 + 0.02 = 0.596 s.
// With no sparkles, end stays 0 and the voice decides, with a minimum of 0.6 s.
rt::SoundData renderJingle(const Jingle& j) {
    Random rng(j.seed);
    Buffer v = voice(j.parts, rng, j.settings);
    double end = 0;
    for (const auto& s : j.sparkle) end = std::max(end, s[0]);
    Buffer out(std::max(v.size(), samplesFor(end + 0.6)), 0.0f);
    mixInto(out, v, 0);
    for (const auto& s : j.sparkle) mixInto(out, bell(noteHz(s[1]), 0.18, 0.1f), at(s[0]));
    // Silence has to be added before the reverb runs, as the reverb's tail is written into it.
    out.resize(out.size() + samplesFor(0.25), 0.0f);
    reverb(out, {0.7, 0.45, 0.14f});
    finishOneShot(out, 0.7f);
    return toSound(out);
}

// Giggle: a few short breathy "hee"s, each a little lower.
std::vector<VoicePart> giggle() {
    std::vector<VoicePart> parts;
    // Each "hee" is a breathy onset, a voiced part that sinks by 5 percent and a short release,
    // 0.175 s in all. The four take 0.70 s, so the sparkle of jingle 8, at 0.72 s, falls just
    // after the last.
    for (double p : {820.0, 760.0, 700.0, 650.0}) {
        parts.push_back({0.035, 'i', 'i', p, p, 0, 0.35f, 1.0f});
        parts.push_back({0.09, 'i', 'i', p, p * 0.95, 0.9f, 0.6f, 0.05f});
        parts.push_back({0.05, 'i', 'i', p * 0.95, p * 0.95, 0.6f, 0, 0.05f});
    }
    return parts;
}

const Jingle& jingle(int number) {
    // Built on the first call and kept, so the returned references stay valid. The position is the
    // jingle's number, which the sound table uses through jingleSound, so reordering the entries
    // changes which sound plays under which name.
    static const std::array<Jingle, 12> jingles = {{
        // 0: "Wow" - a big, round "wooow!"
        {{{0.09, 'w', 'w', 380, 400, 0, 0.6f},
          {0.22, 'w', 'a', 400, 580, 0.6f, 1},
          {0.38, 'a', 'a', 580, 600, 1, 0.9f},
          {0.26, 'a', 'u', 600, 430, 0.9f, 0.5f},
          {0.10, 'u', 'u', 430, 400, 0.5f, 0}},
         {5.0, 40, 1.0},
         {{0.75, 84}, {0.82, 88}, {0.89, 91}, {0.96, 96}},
         101},
        // 1: "yay!"
        {{{0.06, 'y', 'y', 520, 540, 0, 0.7f},
          {0.14, 'y', 'e', 540, 680, 0.7f, 1},
          {0.30, 'e', 'i', 680, 760, 1, 0.6f},
          {0.10, 'i', 'i', 760, 700, 0.6f, 0}},
         {5.5, 30, 1.0},
         {{0.45, 91}, {0.52, 96}},
         102},
        // 2: "wow!" - quick and high
        {{{0.07, 'w', 'w', 470, 500, 0, 0.6f},
          {0.16, 'w', 'a', 500, 700, 0.6f, 1},
          {0.24, 'a', 'u', 700, 520, 1, 0.6f},
          {0.10, 'u', 'u', 520, 480, 0.6f, 0}},
         {5.5, 30, 1.05},
         {{0.5, 88}, {0.57, 93}},
         103},
        // 3: "ooh!"
        {{{0.08, 'u', 'u', 500, 560, 0, 0.8f}, {0.50, 'u', 'o', 560, 640, 0.8f, 0.9f}, {0.20, 'o', 'u', 640, 450, 0.9f, 0}},
         {5.0, 55, 1.0},
         {{0.6, 84}},
         104},
        // 4: "wee!"
        {{{0.06, 'w', 'w', 450, 480, 0, 0.6f},
          {0.20, 'w', 'i', 480, 800, 0.6f, 1},
          {0.25, 'i', 'i', 800, 880, 1, 0.7f},
          {0.08, 'i', 'i', 880, 820, 0.7f, 0}},
         {6.0, 30, 1.0},
         {{0.3, 91}, {0.4, 96}, {0.5, 100}},
         105},
        // 5: "aah!" - a delighted sigh
        {{{0.06, 'a', 'a', 600, 650, 0, 0.3f, 0.8f}, {0.50, 'a', 'a', 700, 560, 0.9f, 0.8f}, {0.15, 'a', 'o', 560, 500, 0.8f, 0}},
         {5.0, 45, 1.0},
         {{0.2, 88}, {0.3, 84}},
         106},
        // 6: "yippee!"
        {{{0.04, 'y', 'y', 560, 580, 0, 0.6f},
          {0.09, 'y', 'i', 580, 620, 0.6f, 0.9f},
          {0.06, 'i', 'i', 620, 620, 0.9f, 0},
          {0.025, 'i', 'i', 650, 650, 0, 0.3f, 1.0f},
          {0.30, 'i', 'i', 700, 950, 0.9f, 0.7f},
          {0.10, 'i', 'i', 950, 900, 0.7f, 0}},
         {6.0, 30, 1.0},
         {{0.5, 96}, {0.57, 100}, {0.64, 103}},
         107},
        // 7: "oh yeah!"
        {{{0.05, 'o', 'o', 480, 500, 0, 0.8f},
          {0.18, 'o', 'o', 500, 470, 0.8f, 0.7f},
          {0.08, 'o', 'y', 470, 560, 0.7f, 0.5f},
          {0.12, 'y', 'e', 560, 700, 0.5f, 1},
          {0.25, 'e', 'a', 700, 620, 1, 0.6f},
          {0.08, 'a', 'a', 620, 580, 0.6f, 0}},
         {5.5, 35, 1.0},
         {{0.65, 91}, {0.72, 95}},
         108},
        // 8: "hee-hee-hee"
        {giggle(), {7.0, 20, 1.0}, {{0.72, 100}}, 109},
        // 9: "ta-da!"
        {{{0.02, 'a', 'a', 600, 600, 0, 0.5f, 1.0f},
          {0.12, 'a', 'a', 620, 640, 0.9f, 0.7f},
          {0.05, 'a', 'a', 640, 640, 0.7f, 0},
          {0.02, 'a', 'a', 700, 700, 0, 0.4f, 0.6f},
          {0.45, 'a', 'a', 820, 800, 1, 0.7f},
          {0.12, 'a', 'a', 800, 760, 0.7f, 0}},
         {5.5, 40, 1.0},
         {{0.22, 84}, {0.22, 88}, {0.22, 91}, {0.3, 96}},
         110},
        // 10: "ooh-la-la"
        {{{0.05, 'u', 'u', 480, 500, 0, 0.8f},
          {0.22, 'u', 'u', 500, 520, 0.8f, 0.8f},
          {0.06, 'u', 'l', 520, 560, 0.8f, 0.5f},
          {0.14, 'l', 'a', 560, 620, 0.5f, 1},
          {0.06, 'a', 'l', 620, 660, 1, 0.5f},
          {0.30, 'l', 'a', 660, 760, 0.5f, 1},
          {0.10, 'a', 'a', 760, 720, 1, 0}},
         {5.5, 35, 1.0},
         {{0.8, 96}, {0.87, 91}},
         111},
        // 11: "woo-hoo!"
        {{{0.06, 'w', 'w', 480, 500, 0, 0.6f},
          {0.22, 'w', 'u', 500, 640, 0.6f, 1},
          {0.05, 'u', 'u', 640, 600, 1, 0.2f},
          {0.05, 'u', 'u', 620, 620, 0.2f, 0.4f, 1.0f},
          {0.30, 'u', 'u', 650, 850, 0.9f, 1},
          {0.12, 'u', 'u', 850, 780, 1, 0}},
         {5.5, 35, 1.0},
         {{0.55, 93}, {0.62, 98}, {0.69, 101}},
         112},
    }};
    // at() throws std::out_of_range for a number outside 0 to 11. A negative one also ends there,
    // because the cast turns it into a huge index.
    return jingles.at(std::size_t(number));
}

// ---------------------------------------------------------------------------------------------
// One-shot effects

// Soft squish of a cream tube: resonant low-pass sweeping over pink noise, and a little blop.
rt::SoundData creamSound() {
    Random rng(31);
    Buffer b = pinkNoise(samplesFor(0.45), rng);
    Biquad lp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double u = double(i) / double(b.size());
        // The cutoff rises from 300 Hz to about 1180 Hz in the middle and falls back to 300 Hz. It
        // is updated every 16 samples, beginning with the first.
        if (i % 16 == 0) lp.setLowPass(300 + 1100 * sine(0.5 * u) * (1 - 0.4 * u), 4.0);
        b[i] = lp.process(b[i] * 1.5f) * float(sine(0.5 * u));
    }
    mixInto(b, bubble(190, 0.08, 0.4f), at(0.3));
    finishOneShot(b, 0.5f);
    return toSound(b);
}

// Whoosh of the panel flying in, ending on a tiny ting.
rt::SoundData panelSound() {
    Random rng(32);
    Buffer b = pinkNoise(samplesFor(0.5), rng);
    Biquad bp;
    const std::size_t sweep = samplesFor(0.38);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // u stops at 1 after 0.38 s, so the filter stays at 2200 Hz while the window drops to zero
        // and leaves the end to the bell. The sweep moves by equal ratios and passes about 877 Hz
        // halfway.
        const double u = std::min(1.0, double(i) / double(sweep));
        if (i % 16 == 0) bp.setBandPass(350 * std::pow(2200.0 / 350.0, u), 1.5);
        const double win = i < sweep ? std::pow(sine(0.5 * u), 2) : 0.0;
        b[i] = bp.process(b[i] * 3.0f) * float(win);
    }
    mixInto(b, bell(noteHz(91), 0.12, 0.2f), at(0.3));
    finishOneShot(b, 0.5f);
    return toSound(b);
}

// Rinsing the mouth: a swish that sways back and forth, with bubbles.
rt::SoundData mixer1Sound() {
    Random rng(33);
    Buffer b = whiteNoise(samplesFor(0.75), rng);
    Biquad bp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i), u = t / 0.75;
        // The same 6 Hz sway moves the filter between 700 and 1500 Hz and the level between 0.4
        // and 1.0, so the swish is brightest where it is loudest.
        if (i % 16 == 0) bp.setBandPass(1100 + 400 * sine(6 * t), 2.0);
        b[i] = bp.process(b[i]) * float(sine(0.5 * u) * (0.7 + 0.3 * sine(6 * t)));
    }
    // The latest possible bubble starts at 0.6 s and lasts 0.07 s, which keeps it inside the 0.75
    // s. The low-pass after this softens bubbles and swish together.
    for (int k = 0; k < 6; ++k) mixInto(b, bubble(rng.range(300, 800), rng.range(0.03, 0.07), 0.3f), at(rng.range(0.08, 0.6)));
    lowPass(b, 3500);
    finishOneShot(b, 0.5f);
    return toSound(b);
}

// Spitting out the water: a small "pt", a splash and a few bubbles.
rt::SoundData waterspitSound() {
    Random rng(34);
    // Timeline: the "pt" fills the first 12 ms, the puff runs from 0.015 to 0.095 s, the splash
    // from 0.11 to 0.56 s, and the bubbles end by 0.51 s.
    Buffer b(samplesFor(0.65), 0.0f);
    Buffer p = whiteNoise(samplesFor(0.012), rng);
    lowPass(p, 900);
    mixInto(b, p, 0, 1.5f);
    Buffer puff = noiseBurst(0.08, 1200, 1.0, rng);
    mixInto(b, puff, at(0.015), 0.8f);
    Buffer splash = whiteNoise(samplesFor(0.45), rng);
    highPass(splash, 1500);
    lowPass(splash, 7000);
    for (std::size_t i = 0; i < splash.size(); ++i) splash[i] *= pluckEnvelope(seconds(i), 0.004, 0.1);
    mixInto(b, splash, at(0.11), 0.7f);
    for (int k = 0; k < 5; ++k) mixInto(b, bubble(rng.range(600, 1400), rng.range(0.03, 0.06), 0.25f), at(rng.range(0.15, 0.45)));
    finishOneShot(b, 0.55f);
    return toSound(b);
}

// A cap popping open.
rt::SoundData lidopenSound() {
    Random rng(35);
    Buffer b(samplesFor(0.18), 0.0f);
    double ph = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i);
        // The pitch shoots from 250 to 900 Hz in 25 ms and then holds; this fast rise makes the
        // tone a pop.
        ph += (250 + 650 * std::min(1.0, t / 0.025)) / kRate;
        b[i] = pluckEnvelope(t, 0.002, 0.04) * sine(ph);
    }
    Buffer click = whiteNoise(samplesFor(0.003), rng);
    lowPass(click, 3000);
    mixInto(b, click, 0, 0.3f);
    finishOneShot(b, 0.5f);
    return toSound(b);
}

// Squeezing the toothpaste: a wobbling, rising squish and a soft plop.
rt::SoundData toothpasteSound() {
    Random rng(36);
    Buffer b = pinkNoise(samplesFor(0.6), rng);
    Biquad bp;
    const Adsr env{0.1, 0.1, 0.85, 0.2};
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = seconds(i), u = t / 0.6;
        if (i % 16 == 0) bp.setBandPass(600 * std::pow(1400.0 / 600.0, u), 3.0);
        // Held for 0.4 s plus a release of 0.2 s, the envelope ends exactly with the 0.6 s buffer.
        // The 22 Hz wobble swings the level between 0.2 and 1.0.
        b[i] = bp.process(b[i] * 3.0f) * env.at(t, 0.4) * float(0.6 + 0.4 * sine(22 * t));
    }
    Buffer plop(samplesFor(0.07));
    double ph = 0;
    for (std::size_t i = 0; i < plop.size(); ++i) {
        const double t = seconds(i);
        ph += (250 - 70 * t / 0.07) / kRate;
        plop[i] = pluckEnvelope(t, 0.003, 0.02) * sine(ph);
    }
    mixInto(b, plop, at(0.5), 0.5f);
    finishOneShot(b, 0.45f);
    return toSound(b);
}

// Squeezing the shampoo bottle: a puff of air, then a gooey splort with bubbles.
rt::SoundData shampooSound() {
    Random rng(37);
    // The air puff runs to 0.2 s and the goo from 0.12 to 0.40 s, so they overlap. The bubbles
    // start at 0.20, 0.28 and 0.36 s and are over by 0.42 s.
    Buffer b(samplesFor(0.55), 0.0f);
    Buffer air = whiteNoise(samplesFor(0.2), rng);
    bandPass(air, 1800, 0.8);
    for (std::size_t i = 0; i < air.size(); ++i) air[i] *= pluckEnvelope(seconds(i), 0.01, 0.06);
    mixInto(b, air, 0, 0.8f);
    Buffer goo = pinkNoise(samplesFor(0.28), rng);
    Biquad lp;
    for (std::size_t i = 0; i < goo.size(); ++i) {
        const double u = double(i) / double(goo.size());
        // The cutoff falls from 900 to 300 Hz by equal ratios, and the high resonance gives the
        // sinking, gooey colour.
        if (i % 16 == 0) lp.setLowPass(900 * std::pow(300.0 / 900.0, u), 5.0);
        goo[i] = lp.process(goo[i] * 2.0f) * float(sine(0.5 * u));
    }
    mixInto(b, goo, at(0.12));
    for (int k = 0; k < 3; ++k) mixInto(b, bubble(rng.range(250, 500), 0.06, 0.3f), at(0.2 + 0.08 * k));
    finishOneShot(b, 0.5f);
    return toSound(b);
}

// Claps of a small crowd, starting quickly and thinning out.
rt::SoundData applauseSound() {
    constexpr double length = 2.6;
    Buffer left(samplesFor(length), 0.0f), right(left.size(), 0.0f);
    Random rng(38);
    for (int person = 0; person < 24; ++person) {
        // Tone, place and tempo are drawn once per person, so the claps of one pair of hands sound
        // related and come from one spot.
        const double hz = rng.range(900, 2400), q = rng.range(0.8, 1.8), p = rng.range(-0.8, 0.8);
        const double rate = rng.range(3.5, 5.5);
        // The last clap starts before 2.3 s and lasts 40 ms, which leaves the reverb at least a
        // quarter of a second in the 2.6 s buffer.
        const double stopAt = rng.range(1.5, 2.3);
        // Each gap varies by up to 15 percent, so the clappers do not fall into a fixed rhythm. At
        // 4 claps a second the gaps lie between about 0.21 and 0.29 s.
        for (double t = rng.range(0.0, 0.25); t < stopAt; t += (1 / rate) * rng.range(0.85, 1.15)) {
            Buffer clap = whiteNoise(samplesFor(0.04), rng);
            bandPass(clap, hz, q);
            const double decay = rng.range(0.008, 0.014);
            for (std::size_t i = 0; i < clap.size(); ++i) clap[i] *= pluckEnvelope(seconds(i), 0.0008, decay);
            // The crowd swells over the first 0.15 s, stays level until 1.3 s and then fades in a
            // straight line to zero at 2.4 s; at 1.85 s it is at half.
            const double level = std::min(1.0, t / 0.15) * (t > 1.3 ? std::max(0.0, 1 - (t - 1.3) / 1.1) : 1.0);
            scale(clap, float(level * rng.range(0.6, 1.0)));
            pan(clap, left, right, at(t), p, false);
        }
    }
    reverb(left, right, {0.7, 0.5, 0.2f});
    finishOneShot(left, right, 0.6f);
    return toSound(left, right);
}

// ---------------------------------------------------------------------------------------------
// Tool loops (all circular, turned to start in a quiet spot)

rt::SoundData finishLoop(Buffer& loop, float peakLevel) {
    // Turning the buffer moves the old seam into the middle of the sound, so the loop has to join
    // cleanly before it comes here. The music and the two intro loops skip this step and keep
    // their own starting point.
    rotateToQuietPoint(loop);
    scaleToPeak(loop, peakLevel);
    return toSound(loop);
}

// Running water: filtered noise that breathes slowly, with gurgling bubbles.
rt::SoundData showerSound() {
    const std::size_t n = samplesFor(2.0);
    Random rng(41);
    Buffer hiss = whiteNoise(n, rng);
    // The noise is filtered in a circle because a plain filter starts from rest, which would make
    // the first samples differ from what follows the last ones.
    processCircular(hiss, [](Buffer& b) {
        highPass(b, 400);
        lowPass(b, 5500);
    });
    Buffer body = pinkNoise(n, rng);
    processCircular(body, [](Buffer& b) { bandPass(b, 2200, 0.7); });
    Buffer out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = double(i) / double(n);
        // u covers the loop once, so the sways make exactly 3 and 7 turns and end where they
        // began. Keep these factors whole numbers. The level stays between 0.8 and 1.2.
        const double sway = 1 + 0.12 * sine(3 * u) + 0.08 * sine(7 * u);
        out[i] = float(sway * (0.35 * hiss[i] + 0.9 * body[i]));
    }
    processCircular(out, [](Buffer& b) { lowPass(b, 4500); });
    for (int k = 0; k < 30; ++k)
        mixInto(out, bubble(rng.range(350, 1400), rng.range(0.03, 0.08), float(rng.range(0.2, 0.45))), at(rng.range(0, 2.0)),
                1.0f, true);
    return finishLoop(out, 0.5f);
}

// Hair dryer: motor hum with a slow wobble and a stream of airy noise.
rt::SoundData dryerSound() {
    const std::size_t n = samplesFor(2.0);  // holds 240 periods of the 120 Hz hum
    Random rng(42);
    Buffer air = pinkNoise(n, rng);
    processCircular(air, [](Buffer& b) {
        bandPass(b, 1200, 0.5);
        highPass(b, 300);
        lowPass(b, 3000);
    });
    Buffer hum(n);
    Oscillator saw(Wave::Saw), second(Wave::Sine);
    // The octave at 240 Hz also fits, with 480 whole periods. A new pitch has to fill the 2 s with
    // whole periods too, so it must be a multiple of 0.5 Hz.
    for (std::size_t i = 0; i < n; ++i) hum[i] = 0.6f * saw.next(120) + 0.3f * second.next(240);
    processCircular(hum, [](Buffer& b) { lowPass(b, 900); });
    Buffer out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = double(i) / double(n);
        // Eight whole turns per loop, or four a second, so the wobble joins up at the seam.
        const double wobble = 1 + 0.06 * sine(8 * u);
        out[i] = float(wobble * (0.5 * hum[i] + 1.2 * air[i]));
    }
    return finishLoop(out, 0.45f);
}

// Toothbrush: eight quick strokes, alternately brighter and darker (back and forth).
rt::SoundData brushingSound() {
    const std::size_t n = samplesFor(1.6);
    Random rng(43);
    Buffer out(n, 0.0f);
    for (int k = 0; k < 8; ++k) {
        Buffer stroke = whiteNoise(samplesFor(0.16), rng);
        // New filters for each stroke, so nothing of the stroke before rings into the next. Odd
        // strokes are the brighter ones.
        Biquad bp, lp;
        bp.setBandPass(k % 2 ? 4200 : 3200, 1.2);
        lp.setLowPass(700);
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            const double u = double(i) / double(stroke.size());
            const float x = stroke[i];
            const double grain = 0.75 + 0.25 * sine(90 * seconds(i));
            // The band-pass gives the bristles and the low-pass some body. The clamp keeps
            // std::pow from getting a negative base, which would give NaN.
            stroke[i] = float((bp.process(x) + 0.5 * lp.process(x)) * grain * std::pow(std::max(0.0f, sine(0.5 * u)), 1.5f));
        }
        // Strokes of 0.16 s start every 0.2 s from 0.02 s on. The last ends at 1.58 s, so the gap
        // across the seam is as long as those between the strokes.
        mixInto(out, stroke, at(k * 0.2 + 0.02), k % 2 ? 0.9f : 1.0f, true);
    }
    processCircular(out, [](Buffer& b) { lowPass(b, 6500); });
    return finishLoop(out, 0.45f);
}

// Comb: two strokes, each a run of tiny ticks rising in pitch over a soft swish.
rt::SoundData combSound() {
    const std::size_t n = samplesFor(1.2);
    Random rng(44);
    Buffer out(n, 0.0f);
    for (int s = 0; s < 2; ++s) {
        // The strokes start at 0.08 and 0.68 s, half a loop apart, so the rhythm stays even when
        // the loop repeats.
        const double start = 0.08 + 0.6 * s;
        for (int k = 0; k < 14; ++k) {
            Buffer tick(samplesFor(0.02));
            Oscillator o(Wave::Sine);
            // The ticks climb from 2500 to 3410 Hz, each shifted at random by up to 80 Hz so that
            // the run does not sound like a scale.
            const double hz = 2500 + 70 * k + rng.range(-80, 80);
            for (std::size_t i = 0; i < tick.size(); ++i)
                tick[i] = pluckEnvelope(seconds(i), 0.0005, 0.004) * (o.next(hz) + 0.2f * rng.bipolar());
            mixInto(out, tick, at(start + k * 0.025), float(rng.range(0.6, 1.0)), true);
        }
        // The swish starts 10 ms before the first tick and lasts 0.38 s, so it covers the last
        // tick, which ends 0.345 s after the start.
        mixInto(out, noiseBurst(0.38, 3000, 0.8, rng), at(start - 0.01), 0.12f, true);
    }
    return finishLoop(out, 0.4f);
}

// Spray bottle: two short hisses, each after the tiny click of the pump.
rt::SoundData spraySound() {
    const std::size_t n = samplesFor(1.2);
    Random rng(45);
    Buffer out(n, 0.0f);
    const Adsr env{0.01, 0.05, 0.8, 0.09};
    for (double start : {0.1, 0.6}) {
        Buffer hiss = whiteNoise(samplesFor(0.3), rng);
        highPass(hiss, 3500);
        lowPass(hiss, 9000);
        // Held for 0.19 s plus a release of 0.09 s, the envelope is finished at 0.28 s, just
        // inside the 0.3 s of noise.
        for (std::size_t i = 0; i < hiss.size(); ++i) hiss[i] *= env.at(seconds(i), 0.19);
        mixInto(out, hiss, at(start), 1.0f, true);
        Buffer pump = whiteNoise(samplesFor(0.006), rng);
        lowPass(pump, 1500);
        // The pump click comes 20 ms ahead of its hiss, so a start time has to be at least 0.02 s
        // to stay inside the loop.
        mixInto(out, pump, at(start - 0.02), 0.6f, true);
    }
    return finishLoop(out, 0.4f);
}

// Towel: three soft rubs with a darker, fuller noise.
rt::SoundData towelSound() {
    const std::size_t n = samplesFor(1.5);
    Random rng(46);
    Buffer out(n, 0.0f);
    for (int k = 0; k < 3; ++k) {
        // Rubs of 0.42 s follow each other every 0.5 s, the middle one a little brighter. The last
        // ends at 1.46 s, inside the 1.5 s loop.
        Buffer rub = noiseBurst(0.42, k % 2 ? 1100 : 800, 0.7, rng, true);
        lowPass(rub, 1800);
        mixInto(out, rub, at(0.04 + 0.5 * k), 1.0f, true);
    }
    return finishLoop(out, 0.4f);
}

// ---------------------------------------------------------------------------------------------

// A voice jingle (0 the "Wow", 1 to 11 the voice lines) as a recipe.
template <int N>
rt::SoundData jingleSound() {
    // Fixing the number at compile time gives each jingle a plain function without arguments,
    // which is what the table's recipe column takes.
    return renderJingle(jingle(N));
}

constexpr bool kOnce = false, kLoop = true;

// One row per sound: name, recipe and loop flag. The flag has to match how the recipe was built:
// the kLoop recipes wrap or turn their ends to join up, while the kOnce recipes fade out. The
// lists of names below follow the order of the rows.
constexpr GameSound kSounds[] = {
    {"djBtn_sound", djBtnSound, kOnce},
    {"djWp_sound", djWpSound, kOnce},
    {"btnSound", btnSound, kOnce},
    {"btn_sound1", jingleSound<1>, kOnce},
    {"btn_sound2", jingleSound<2>, kOnce},
    {"btn_sound3", jingleSound<3>, kOnce},
    {"btn_sound4", jingleSound<4>, kOnce},
    {"btn_sound5", jingleSound<5>, kOnce},
    {"btn_sound6", jingleSound<6>, kOnce},
    {"btn_sound7", jingleSound<7>, kOnce},
    {"btn_sound8", jingleSound<8>, kOnce},
    {"btn_sound9", jingleSound<9>, kOnce},
    {"btn_sound10", jingleSound<10>, kOnce},
    {"btn_sound11", jingleSound<11>, kOnce},
    {"dh_sound", dhSound, kLoop},
    {"nz_sound", nzSound, kLoop},
    {"dzh_sound", dzhSound, kOnce},
    {"cream", creamSound, kOnce},
    {"panel", panelSound, kOnce},
    {"mixer1", mixer1Sound, kOnce},
    {"applause", applauseSound, kOnce},
    {"Lidopen", lidopenSound, kOnce},
    {"Shampoo", shampooSound, kOnce},
    {"Toothpaste", toothpasteSound, kOnce},
    {"Waterspit", waterspitSound, kOnce},
    {"Wow", jingleSound<0>, kOnce},
    {"dryer", dryerSound, kLoop},
    {"Shower", showerSound, kLoop},
    {"Brushing", brushingSound, kLoop},
    {"Comb", combSound, kLoop},
    {"Spray", spraySound, kLoop},
    {"Towel", towelSound, kLoop},
    {"bg_sound", bgSound, kLoop},
    {"Sfx_alarm", sfxAlarm, kOnce},
};

// The names of the sounds that `keep`.
template <class Keep>
std::vector<std::string_view> namesOf(Keep keep) {
    // The entries are views of the names in kSounds, which live as long as the program, so no text
    // is copied.
    std::vector<std::string_view> names;
    for (const auto& s : kSounds)
        if (keep(s)) names.push_back(s.name);
    return names;
}

}  // namespace

std::span<const GameSound> gameSounds() { return kSounds; }

std::span<const std::string_view> gameSoundNames() {
    // Built on the first call and kept in a static, because the returned span only points at the
    // vector and would dangle if it were a local.
    static const auto names = namesOf([](const GameSound&) { return true; });
    return names;
}

std::span<const std::string_view> loopingSoundNames() {
    // Kept in a static for the same reason; it holds only the names whose row has the loop flag
    // set.
    static const auto names = namesOf([](const GameSound& s) { return s.loops; });
    return names;
}

void registerGameSounds(rt::SoundLibrary& sounds) {
    // Hands over the recipe function and does not call it, so this loop renders no audio itself.
    // The loop flag is not passed on; callers get it from gameSounds() or loopingSoundNames().
    for (const auto& s : kSounds) sounds.registerSound(std::string(s.name), s.recipe);
}

}  // namespace library
