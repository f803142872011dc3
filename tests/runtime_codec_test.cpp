#include "runtime/ImageCodec.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using rt::Image;
using Bytes = std::vector<std::uint8_t>;

int channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// A smooth picture (JPEG-friendly) with an opaque alpha.
Image gradient(int w, int h) {
    Image img{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto r = static_cast<std::uint32_t>(x * 255 / (w - 1));
            auto g = static_cast<std::uint32_t>(y * 255 / (h - 1));
            auto b = static_cast<std::uint32_t>(128);
            img.argb.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
        }
    return img;
}

// Pixels that compress badly, so the PNG's data is most of the file.
Image noise(int w, int h) {
    Image img{w, h, {}};
    std::uint32_t state = 12345;
    for (int i = 0; i < w * h; ++i) {
        state = state * 1664525u + 1013904223u;
        img.argb.push_back(state | 0xFF000000u);
    }
    return img;
}

TEST(PngCodec, RoundTripIsExactForOpaqueAndClearPixels) {
    Image img{4, 2,
              {0xFF000000, 0xFFFFFFFF, 0xFF123456, 0xFFFF0000,  //
               0xFF00FF00, 0xFF0000FF, 0x00000000, 0xFFFEDCBA}};
    Bytes png = rt::encodePng(img);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(0x89, png[0]);
    EXPECT_EQ('P', png[1]);
    auto back = rt::decodeImage(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(4, back->width);
    EXPECT_EQ(2, back->height);
    EXPECT_EQ(img.argb, back->argb);
}

TEST(PngCodec, ClearPixelsLoseTheirColour) {
    Image img{1, 1, {0x00FF8040}};
    auto back = rt::decodeImage(rt::encodePng(img));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(0x00000000u, back->argb[0]);
}

TEST(PngCodec, TranslucentPixelsComeBackUnpremultiplied) {
    // Premultiplying and back loses at most about 255 / (2 * alpha) per channel.
    const std::vector<std::uint32_t> pixels = {0x80FF8040, 0xC0123456, 0x40FFFFFF, 0xFE010203,
                                               0x80000000, 0x01FFFFFF};
    Image img{static_cast<int>(pixels.size()), 1, pixels};
    auto back = rt::decodeImage(rt::encodePng(img));
    ASSERT_TRUE(back.has_value());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int alpha = channel(pixels[i], 24);
        EXPECT_EQ(alpha, channel(back->argb[i], 24)) << i;
        const int tolerance = 255 / (2 * alpha) + 1;
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(channel(pixels[i], shift), channel(back->argb[i], shift), tolerance)
                << "pixel " << i << " shift " << shift;
    }
}

TEST(PngCodec, LargerPictureRoundTrip) {
    Image img = noise(97, 61);  // odd sizes: the row stride differs from the width
    auto back = rt::decodeImage(rt::encodePng(img));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(img.argb, back->argb);
}

TEST(JpegCodec, RoundTripIsClose) {
    Image img = gradient(64, 48);
    Bytes jpeg = rt::encodeJpeg(img, 90);
    ASSERT_GE(jpeg.size(), 3u);
    EXPECT_EQ(0xFF, jpeg[0]);
    EXPECT_EQ(0xD8, jpeg[1]);
    auto back = rt::decodeImage(jpeg);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(64, back->width);
    ASSERT_EQ(48, back->height);
    for (std::size_t i = 0; i < img.argb.size(); ++i) {
        EXPECT_EQ(0xFF, channel(back->argb[i], 24));
        for (int shift : {16, 8, 0})
            ASSERT_NEAR(channel(img.argb[i], shift), channel(back->argb[i], shift), 12)
                << "pixel " << i << " shift " << shift;
    }
}

TEST(JpegCodec, AlphaIsDroppedKeepingTheColour) {
    Image img{16, 16, std::vector<std::uint32_t>(256, 0x00FF0000)};  // clear red
    auto back = rt::decodeImage(rt::encodeJpeg(img, 95));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(0xFF, channel(back->argb[0], 24));
    EXPECT_NEAR(255, channel(back->argb[0], 16), 8);
    EXPECT_NEAR(0, channel(back->argb[0], 8), 8);
}

TEST(JpegCodec, QualityOutsideTheRangeIsClamped) {
    for (int quality : {-5, 0, 1, 100, 500}) {
        auto back = rt::decodeImage(rt::encodeJpeg(gradient(8, 8), quality));
        ASSERT_TRUE(back.has_value()) << quality;
        EXPECT_EQ(8, back->width);
    }
}

TEST(ImageCodec, EncodersRefuseMalformedImages) {
    const std::vector<Image> bad = {
        Image{},
        Image{0, 5, {}},
        Image{2, 2, {1, 2, 3}},  // too few pixels
        Image{-1, -1, {1}},
        Image{40000, 1, std::vector<std::uint32_t>(40000, 0xFF000000)},  // wider than the limit
    };
    for (const auto& img : bad) {
        EXPECT_TRUE(rt::encodePng(img).empty()) << img.width << "x" << img.height;
        EXPECT_TRUE(rt::encodeJpeg(img, 80).empty()) << img.width << "x" << img.height;
    }
}

TEST(ImageCodec, GarbageDecodesToNothing) {
    const Bytes pngMagic = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes pngThenJunk = pngMagic;
    for (int i = 0; i < 64; ++i) pngThenJunk.push_back(static_cast<std::uint8_t>(i * 37));
    Bytes jpegThenJunk = {0xFF, 0xD8, 0xFF, 0xE0};
    for (int i = 0; i < 64; ++i) jpegThenJunk.push_back(static_cast<std::uint8_t>(i * 53));

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"nothing", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
        {"PNG signature only", pngMagic},
        {"PNG signature and junk", pngThenJunk},
        {"JPEG start only", {0xFF, 0xD8, 0xFF}},
        {"JPEG start and junk", jpegThenJunk},
    };
    for (const auto& c : cases) EXPECT_FALSE(rt::decodeImage(c.bytes).has_value()) << c.what;
}

TEST(ImageCodec, TruncatedPngDecodesToNothing) {
    const Bytes png = rt::encodePng(noise(64, 64));
    ASSERT_GT(png.size(), 1000u);
    for (std::size_t keep : {std::size_t{20}, std::size_t{33}, std::size_t{60}, png.size() / 2,
                             png.size() - 40}) {
        Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_FALSE(rt::decodeImage(cut).has_value()) << "cut to " << keep << " bytes";
    }
}

TEST(ImageCodec, PngClaimingAHugeSizeIsRefused) {
    Bytes png = rt::encodePng(gradient(4, 4));
    ASSERT_GT(png.size(), 24u);
    // IHDR width and height (big-endian) at bytes 16..23: 100000 x 100000.
    for (int at : {16, 20}) {
        png[at] = 0x00;
        png[at + 1] = 0x01;
        png[at + 2] = 0x86;
        png[at + 3] = 0xA0;
    }
    EXPECT_FALSE(rt::decodeImage(png).has_value());
}

TEST(ImageCodec, JpegCutInItsHeaderIsRefusedButCutInItsDataStillShows) {
    const Bytes jpeg = rt::encodeJpeg(noise(64, 64), 90);
    ASSERT_GT(jpeg.size(), 1000u);
    EXPECT_FALSE(rt::decodeImage(Bytes(jpeg.begin(), jpeg.begin() + 40)).has_value());
    // Like a browser, a picture whose scan data ends early shows what arrived.
    auto partial = rt::decodeImage(Bytes(jpeg.begin(), jpeg.end() - 200));
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(64, partial->width);
    EXPECT_EQ(64, partial->height);
}

Bytes fromHex(const std::string& hex) {
    Bytes b;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void putBE32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A chunk of the given type and body, put right after the PNG's header chunk.
Bytes withChunk(Bytes png, const char* type, const std::string& body, bool goodCrc = true) {
    Bytes chunk(8 + body.size() + 4);
    putBE32(chunk, 0, static_cast<std::uint32_t>(body.size()));
    std::memcpy(chunk.data() + 4, type, 4);
    std::memcpy(chunk.data() + 8, body.data(), body.size());
    putBE32(chunk, 8 + body.size(), crc32(chunk.data() + 4, 4 + body.size()) ^ (goodCrc ? 0u : 1u));
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // signature 8 + header chunk 25
    return png;
}

std::size_t find(const Bytes& b, std::initializer_list<std::uint8_t> what) {
    auto it = std::search(b.begin(), b.end(), what.begin(), what.end());
    return it == b.end() ? b.size() : static_cast<std::size_t>(it - b.begin());
}

long peakResidentKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(ImageCodec, WhatADecodeMayAllocateIsBoundedBeforeDecoding) {
    const Bytes png = rt::encodePng(gradient(16, 16));
    const std::size_t idat = find(png, {'I', 'D', 'A', 'T'}) - 4;
    ASSERT_LT(idat, png.size());
    Bytes chunkPastTheEnd = png;
    putBE32(chunkPastTheEnd, idat, 0x7FFFFFF0u);
    Bytes noEnd(png.begin(), png.end() - 12);
    Bytes hugeHeader = png;  // 8000 x 8000: within the pixel limit, not within the budget
    putBE32(hugeHeader, 16, 8000);
    putBE32(hugeHeader, 20, 8000);
    putBE32(hugeHeader, 29, crc32(hugeHeader.data() + 12, 17));

    // A JPEG whose frame header claims a size far above what its few bytes hold.
    const Bytes jpeg = rt::encodeJpeg(gradient(16, 16), 90);
    const std::size_t sof = find(jpeg, {0xFF, 0xC0});
    ASSERT_LT(sof, jpeg.size());
    auto jpegOfSize = [&](int w, int h) {
        Bytes j = jpeg;
        j[sof + 5] = static_cast<std::uint8_t>(h >> 8);
        j[sof + 6] = static_cast<std::uint8_t>(h);
        j[sof + 7] = static_cast<std::uint8_t>(w >> 8);
        j[sof + 8] = static_cast<std::uint8_t>(w);
        return j;
    };

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"41 bytes whose text chunk claims 2 GB",
         fromHex("89504e470d0a1a0a0000000d49484452000000010000000108000000003a7e9b557fffffff74455874")},
        {"a data chunk longer than the file", chunkPastTheEnd},
        {"no end chunk", noEnd},
        {"a header of 8000 x 8000 pixels", hugeHeader},
        {"an unknown critical chunk", withChunk(png, "ABCD", "xyz")},
        {"a JPEG header of 20000 x 3000 pixels", jpegOfSize(20000, 3000)},
        {"a JPEG header of 30000 x 30000 pixels", jpegOfSize(30000, 30000)},
    };
    const long before = peakResidentKiB();
    for (const auto& c : cases) EXPECT_FALSE(rt::decodeImage(c.bytes).has_value()) << c.what;
    // Refused before the decoder allocated for them (a test run that peaked higher earlier
    // cannot tell).
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024);
}

TEST(ImageCodec, AncillaryPngChunksAreSkippedUnread) {
    const Image img = noise(8, 8);
    const Bytes png = rt::encodePng(img);
    Bytes extra = withChunk(png, "tEXt", std::string("Comment\0", 8) + std::string(5000, 'x'));
    extra = withChunk(extra, "iCCP", "not a profile", false);
    extra = withChunk(extra, "zTXt", std::string("Title\0\0", 7) + "not deflate data");
    auto back = rt::decodeImage(extra);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(img.argb, back->argb);
}

}  // namespace
