#pragma once
// Encoding and decoding of pictures: PNG (through Cairo) and JPEG (through libjpeg-turbo).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rt {

// Unpremultiplied 0xAARRGGBB pixels, row by row, width * height of them.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;

    bool valid() const {
        return width > 0 && height > 0 &&
               argb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};

// Pictures larger than this many pixels are refused by the decoder (and the encoders).
inline constexpr std::int64_t kMaxImagePixels = 64LL * 1024 * 1024;
inline constexpr int kMaxImageSide = 32767;
// The most memory one decode may take for its pixels (as the decoding library makes them and
// as the Image holds them), checked against the picture's header before anything is decoded.
inline constexpr std::int64_t kMaxDecodeBytes = 256LL * 1024 * 1024;

// PNG with alpha. Empty on failure (an image that is not valid()).
std::vector<std::uint8_t> encodePng(const Image& image);

// Baseline JPEG, 4:2:0, quality clamped to 1..100. Alpha is dropped: each pixel's colour is
// written as it is. Empty on failure.
std::vector<std::uint8_t> encodeJpeg(const Image& image, int quality);

// PNG or JPEG, told apart by their first bytes. None for any other bytes, a corrupt or
// truncated PNG, a JPEG that cannot be decoded, or a picture above the size limits or the
// decode budget. A PNG's text, colour profile and other ancillary chunks are not read.
std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes);

}  // namespace rt
