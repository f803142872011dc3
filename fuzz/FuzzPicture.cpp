// Pictures: PNG and JPEG bytes through the decoder.
#include "FuzzSupport.h"
#include "runtime/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = rt::decodeImage({data, size});
    if (!image) return 0;
    fuzz::check(image->valid(), "a decoded picture is whole");
    // The area is multiplied in 64 bits, so two large sides cannot wrap round to a small product
    // and pass the pixel limit.
    fuzz::check(image->width <= rt::kMaxImageSide && image->height <= rt::kMaxImageSide &&
                    std::int64_t(image->width) * image->height <= rt::kMaxImagePixels,
                "a decoded picture keeps the size limits");
    return 0;
}
