#include "runtime/Random.h"

#include <cmath>
#include <random>
#include <utility>

namespace rt {

namespace {

double defaultDraw() {
    static std::mt19937_64 engine{[] {
        std::random_device device;
        std::seed_seq seq{device(), device(), device(), device()};
        return std::mt19937_64(seq);
    }()};
    // The top 53 bits make a double in [0, 1) with every value equally likely.
    return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

std::function<double()>& source() {
    static std::function<double()> s;
    return s;
}

}  // namespace

double random() {
    if (!source()) return defaultDraw();
    double d = source()();
    if (!(d > 0)) return 0.0;  // also NaN
    if (d >= 1) return std::nextafter(1.0, 0.0);
    return d;
}

void setRandomSource(std::function<double()> s) { source() = std::move(s); }

void resetRandomSource() { source() = nullptr; }

}  // namespace rt
