/*
 * Passes PNG encoding and later decoding on to the runtime, taking over the bytes and the callback
 * by move.
 */
#include "gallery/PictureBytes.h"

#include "runtime/Display.h"
#include "runtime/ImageCodec.h"
#include "runtime/net/PictureLoader.h"

namespace gallery {

std::vector<std::uint8_t> pngOf(const rt::BitmapData& bitmap) { return rt::encodePng(bitmap.toImage()); }

void decodeLater(std::vector<std::uint8_t> bytes, OnPicture onComplete) {
    rt::decodePictureLater(std::move(bytes), std::move(onComplete));
}

}  // namespace gallery
