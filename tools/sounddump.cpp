// sounddump: renders every game sound and writes it as a 16-bit WAV file, with a short report
// (duration, peak, RMS, render time). Loops are also written three times over (NAME_x3.wav) so
// the seam can be heard and inspected.
//
// Build by hand from the repository root (not part of the default build):
//   g++ -std=c++20 -O2 -Isrc tools/sounddump.cpp src/runtime/Audio.cpp src/runtime/Log.cpp
//       src/library/SoundLibrary.cpp src/library/Synth.cpp $(pkg-config --cflags --libs sdl2 SDL2_mixer)
//       -o /tmp/sounddump
//   /tmp/sounddump /tmp/tardimo-sounds
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/SoundLibrary.h"
#include "runtime/Audio.h"

namespace {

void put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {char(v & 0xff), char(v >> 8)};
    out.write(b, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    out.write(b, 4);
}

bool writeWav(const std::filesystem::path& path, const rt::SoundData& d, int repeats) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const auto dataBytes = std::uint32_t(d.samples.size() * 2 * std::size_t(repeats));
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, std::uint16_t(d.channels));
    put32(out, std::uint32_t(d.sampleRate));
    put32(out, std::uint32_t(d.sampleRate * d.channels * 2));
    put16(out, std::uint16_t(d.channels * 2));
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (int r = 0; r < repeats; ++r)
        for (float s : d.samples) put16(out, std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    return bool(out);
}

bool safeName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/tardimo-sounds";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }

    rt::SoundLibrary sounds([](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
    library::registerGameSounds(sounds);
    const auto loops = library::loopingSoundNames();

    double totalMs = 0;
    std::printf("%-12s %3s %9s %7s %7s %9s\n", "name", "ch", "length_ms", "peak", "rms_dB", "render_ms");
    for (const std::string& name : sounds.names()) {
        if (!safeName(name)) continue;
        const auto t0 = std::chrono::steady_clock::now();
        const auto data = sounds.data(name);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        totalMs += ms;
        float peak = 0;
        double sum = 0;
        for (float s : data->samples) {
            peak = std::max(peak, std::abs(s));
            sum += double(s) * s;
        }
        const double rms = data->samples.empty() ? 0 : std::sqrt(sum / double(data->samples.size()));
        std::printf("%-12s %3d %9.1f %7.3f %7.1f %9.2f\n", name.c_str(), data->channels, data->durationMs(), peak,
                    rms > 0 ? 20 * std::log10(rms) : -999.0, ms);
        writeWav(dir / (name + ".wav"), *data, 1);
        if (std::find(loops.begin(), loops.end(), name) != loops.end()) writeWav(dir / (name + "_x3.wav"), *data, 3);
    }
    std::printf("total render time: %.1f ms\n", totalMs);
    return 0;
}
