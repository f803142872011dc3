// Fuzzes the picture loader's decoding from bytes: any bytes give exactly one outcome, on the
// next tick and never inside the call, and a picture within the decoder's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/Display.h"
#include "runtime/ImageCodec.h"
#include "runtime/net/PictureLoader.h"
#include "runtime/Runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (rt::Runtime::get().reset(), true);
    (void)ready;
    int outcomes = 0;
    rt::PictureLoader loader;
    loader.addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [&](rt::Event& e) {
        ++outcomes;
        auto& bitmap = static_cast<rt::PictureEvent&>(e).bitmap;
        if (!bitmap || bitmap->width() < 1 || bitmap->height() < 1 || bitmap->width() > rt::kMaxImageSide ||
            bitmap->height() > rt::kMaxImageSide ||
            std::int64_t(bitmap->width()) * bitmap->height() > rt::kMaxImagePixels)
            std::abort();
    });
    loader.addEventListener(rt::ErrorEvent::IO_ERROR, rt::ListenerKey::unique(), [&](rt::Event&) { ++outcomes; });
    loader.loadBytes(std::vector<std::uint8_t>(data, data + size));
    if (outcomes != 0) std::abort();
    rt::Runtime::get().stepFrame();
    if (outcomes != 1 || loader.busy()) std::abort();
    return 0;
}
