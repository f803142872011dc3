#include "runtime/ImageCodec.h"

#include <cairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "runtime/CairoPtr.h"

namespace rt {

namespace {

bool withinLimits(std::int64_t w, std::int64_t h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

// Within the limits, and the decode's pixel buffers (bytesPerPixel in all) within the budget.
bool withinBudget(std::int64_t w, std::int64_t h, std::int64_t bytesPerPixel) {
    return withinLimits(w, h) && w * h * bytesPerPixel <= kMaxDecodeBytes;
}

// A turbojpeg instance, and a buffer turbojpeg allocated.
struct TjDeleter {
    void operator()(void* h) const { tjDestroy(static_cast<tjhandle>(h)); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;
struct TjBufferDeleter {
    void operator()(unsigned char* b) const { tjFree(b); }
};
using TjBuffer = std::unique_ptr<unsigned char, TjBufferDeleter>;

std::uint32_t premultiply(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
}

std::uint32_t unpremultiply(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto div = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
}

// The stream Cairo reads: the pieces of the file kept for decoding, one after the other.
struct PngReader {
    std::span<const std::span<const std::uint8_t>> pieces;
    std::size_t piece = 0, pos = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    while (length > 0) {
        if (r->piece >= r->pieces.size()) return CAIRO_STATUS_READ_ERROR;
        std::span<const std::uint8_t> p = r->pieces[r->piece];
        const std::size_t n = std::min<std::size_t>(length, p.size() - r->pos);
        std::memcpy(data, p.data() + r->pos, n);
        data += n;
        length -= static_cast<unsigned int>(n);
        r->pos += n;
        if (r->pos == p.size()) {
            ++r->piece;
            r->pos = 0;
        }
    }
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writePng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

std::uint32_t readBE32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

constexpr std::uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct PngPlan {
    std::vector<std::span<const std::uint8_t>> pieces;  // the signature and the chunks to decode
    std::uint32_t width = 0, height = 0;
};

bool isPngBitDepth(unsigned colourType, unsigned depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;  // grey
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;                 // palette
        case 2: case 4: case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

// Walks the chunks of a PNG before anything is decoded: every chunk whole (its length within
// the file, so no chunk makes the reader allocate more than the file holds), the header first
// and within the size limits and the decode budget, the data present, the end chunk reached.
// Only the chunks that make the pixels are kept (header, palette, transparency, data, end);
// ancillary ones (text, profiles, animation) are dropped unread.
std::optional<PngPlan> planPng(std::span<const std::uint8_t> bytes) {
    PngPlan plan;
    plan.pieces.push_back(bytes.first(8));
    std::size_t pos = 8;
    bool sawData = false;
    while (true) {
        if (bytes.size() - pos < 12) return std::nullopt;  // cut before the end chunk
        const std::uint32_t length = readBE32(bytes, pos);
        if (length > 0x7FFFFFFFu || length > bytes.size() - pos - 12) return std::nullopt;
        const std::uint8_t* type = bytes.data() + pos + 4;
        auto upper = [](std::uint8_t c) { return c >= 'A' && c <= 'Z'; };
        for (int i = 0; i < 4; ++i)
            if (!upper(type[i]) && !upper(type[i] & 0xDF)) return std::nullopt;  // four ASCII letters
        auto is = [type](const char* t) { return std::memcmp(type, t, 4) == 0; };
        std::span<const std::uint8_t> chunk = bytes.subspan(pos, std::size_t{length} + 12);
        const std::uint8_t* body = chunk.data() + 8;
        pos += chunk.size();
        if (plan.pieces.size() == 1) {
            if (!is("IHDR") || length != 13) return std::nullopt;
            plan.width = readBE32(chunk, 8);
            plan.height = readBE32(chunk, 12);
            const unsigned depth = body[8], colourType = body[9];
            if (!isPngBitDepth(colourType, depth) || body[10] != 0 || body[11] != 0 || body[12] > 1)
                return std::nullopt;
            // Cairo's surface (16 bytes a pixel when it keeps 16 bits, else 4), a converted
            // copy, and the Image.
            if (!withinBudget(plan.width, plan.height, (depth == 16 ? 16 : 4) + 4 + 4)) return std::nullopt;
            plan.pieces.push_back(chunk);
        } else if (is("IHDR")) {
            return std::nullopt;
        } else if (is("IDAT")) {
            sawData = true;
            plan.pieces.push_back(chunk);
        } else if (is("IEND")) {
            if (!sawData) return std::nullopt;
            plan.pieces.push_back(chunk);
            return plan;
        } else if ((is("PLTE") && length <= 768) || (is("tRNS") && length <= 256)) {
            plan.pieces.push_back(chunk);
        } else if (upper(type[0])) {
            return std::nullopt;  // a critical chunk that cannot be skipped
        }
    }
}

std::optional<Image> decodePng(std::span<const std::uint8_t> bytes) {
    std::optional<PngPlan> plan = planPng(bytes);
    if (!plan) return std::nullopt;
    PngReader reader{plan->pieces};
    SurfacePtr surface(cairo_image_surface_create_from_png_stream(readPng, &reader));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;

    // Bring whatever format Cairo chose to ARGB32.
    if (cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_ARGB32 &&
        cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_RGB24) {
        const int w = cairo_image_surface_get_width(surface.get());
        const int h = cairo_image_surface_get_height(surface.get());
        SurfacePtr converted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        {
            ContextPtr cr(cairo_create(converted.get()));
            cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
            cairo_paint(cr.get());
        }
        if (cairo_surface_status(converted.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        surface = std::move(converted);
    }
    cairo_surface_flush(surface.get());
    const bool opaque = cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_RGB24;

    Image img;
    img.width = cairo_image_surface_get_width(surface.get());
    img.height = cairo_image_surface_get_height(surface.get());
    if (std::uint32_t(img.width) != plan->width || std::uint32_t(img.height) != plan->height) return std::nullopt;
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    if (!data) return std::nullopt;
    img.argb.resize(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height));
    for (int y = 0; y < img.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint32_t* dst = img.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width);
        for (int x = 0; x < img.width; ++x)
            dst[x] = opaque ? (row[x] | 0xFF000000u) : unpremultiply(row[x]);
    }
    return img;
}

std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes) {
    TjHandle tj(tjInitDecompress());
    if (!tj) return std::nullopt;
    auto* src = const_cast<unsigned char*>(bytes.data());  // the old API takes a non-const pointer
    const auto srcSize = static_cast<unsigned long>(bytes.size());
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), src, srcSize, &w, &h, &subsamp, &colorspace) != 0)
        return std::nullopt;
    // The Image (4 bytes a pixel) and what the library keeps for a progressive or multi-scan
    // picture (the coefficients of up to 4 components, 2 bytes each).
    if (!withinBudget(w, h, 4 + 8)) return std::nullopt;
    Image img;
    img.width = w;
    img.height = h;
    img.argb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFF000000u);
    // Straight into the Image's words: 0xXXRRGGBB in the machine's byte order.
    const int format = std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;
    if (tjDecompress2(tj.get(), src, srcSize, reinterpret_cast<unsigned char*>(img.argb.data()), w, w * 4, h, format,
                      TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS) != 0) {
        // Warnings (a missing end marker, stray bytes) still give a picture, as browsers show
        // one; errors do not.
        if (tjGetErrorCode(tj.get()) != TJERR_WARNING) return std::nullopt;
    }
    for (std::uint32_t& p : img.argb) p |= 0xFF000000u;
    return img;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Image& image) {
    if (!image.valid() || !withinLimits(image.width, image.height)) return {};
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const std::uint32_t* src = image.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
        for (int x = 0; x < image.width; ++x) row[x] = premultiply(src[x]);
    }
    cairo_surface_mark_dirty(surface.get());
    std::vector<std::uint8_t> out;
    if (cairo_surface_write_to_png_stream(surface.get(), writePng, &out) != CAIRO_STATUS_SUCCESS)
        return {};
    return out;
}

std::vector<std::uint8_t> encodeJpeg(const Image& image, int quality) {
    if (!image.valid() || !withinLimits(image.width, image.height)) return {};
    quality = std::clamp(quality, 1, 100);
    std::vector<unsigned char> rgb(image.argb.size() * 3);
    for (std::size_t i = 0; i < image.argb.size(); ++i) {
        const std::uint32_t p = image.argb[i];
        rgb[3 * i] = static_cast<unsigned char>(p >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(p >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(p);
    }
    TjHandle tj(tjInitCompress());
    if (!tj) return {};
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int rc = tjCompress2(tj.get(), rgb.data(), image.width, 0, image.height, TJPF_RGB, &jpeg,
                               &jpegSize, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    TjBuffer owned(jpeg);
    std::vector<std::uint8_t> out;
    if (rc == 0 && owned) out.assign(owned.get(), owned.get() + jpegSize);
    return out;
}

std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngMagic, 8) == 0) return decodePng(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJpeg(bytes);
    return std::nullopt;
}

}  // namespace rt
