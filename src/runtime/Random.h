#pragma once
// The program's source of random numbers. Tests inject a source to make draws predictable.
#include <functional>

namespace rt {

// A number in [0, 1), uniform. An injected source's answers are clamped into [0, 1)
// (NaN gives 0), so callers can rely on the range.
double random();

void setRandomSource(std::function<double()> source);
// Back to the default: a 64-bit Mersenne twister seeded from std::random_device.
void resetRandomSource();

}  // namespace rt
