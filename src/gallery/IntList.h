#pragma once
// Integers and integer lists as the gallery stores them: decimal texts, lists joined by ","
// without spaces.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gallery {

// The elements' decimal texts joined by ",".
std::string joinIntList(const std::vector<int>& list);

// The lenient reading of a stored number: the text read as an ECMAScript number and cut
// towards zero; a text that is no number, or a number outside the 32-bit range, gives 0.
int lenientInt(std::string_view text);
int lenientInt(double number);

// The lenient reading of a stored list: split at every ",", each piece read by lenientInt
// (an empty text is the one-element list 0).
std::vector<int> lenientIntList(std::string_view text);

// The checked reading: plain decimal integers only (an optional "-" and 1 to 10 digits,
// within the 32-bit range), joined by single ",", at most maxCount of them. The empty text
// is the empty list. None for anything else; never overflows.
std::optional<std::vector<int>> parseIntList(std::string_view text, std::size_t maxCount);

}  // namespace gallery
