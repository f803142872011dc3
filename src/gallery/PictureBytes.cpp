#include "gallery/PictureBytes.h"

#include "runtime/Display.h"
#include "runtime/ImageCodec.h"
#include "runtime/Runtime.h"

namespace gallery {

std::vector<std::uint8_t> pngOf(const rt::BitmapData& bitmap) { return rt::encodePng(bitmap.toImage()); }

void decodeLater(std::vector<std::uint8_t> bytes, OnPicture onComplete) {
    rt::setTimeout([bytes = std::move(bytes), onComplete = std::move(onComplete)]() {
        auto image = rt::decodeImage(bytes);
        if (!image || !onComplete) return;
        onComplete(rt::BitmapData::fromImage(*image));
    }, 0);
}

}  // namespace gallery
