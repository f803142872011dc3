#pragma once
// Pictures of the storage back-ends: PNG bytes in, decoded bitmaps out on a later turn.
#include <cstdint>
#include <vector>

#include "gallery/IStorageManager.h"

namespace gallery {

std::vector<std::uint8_t> pngOf(const rt::BitmapData& bitmap);  // empty on failure
// Decodes on the next turn and calls onComplete with the picture; bytes that do not decode
// call nothing.
void decodeLater(std::vector<std::uint8_t> bytes, OnPicture onComplete);

}  // namespace gallery
