// The picture loader: from bytes and from addresses, the outcome on a later turn (never
// inside the call), close(), and bytes that are no picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/Display.h"
#include "runtime/ImageCodec.h"
#include "runtime/Log.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/PictureLoader.h"
#include "runtime/net/TestTransport.h"
#include "runtime/Runtime.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Reply = rt::TestTransport::Reply;

// The sides differ, so a mix-up of width and height would show. The pixel list must hold width
// times height entries, here 3 x 2 = 6.
rt::Image smallImage() {
    rt::Image img;
    img.width = 3;
    img.height = 2;
    img.argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0xFF000000, 0x00000000};
    return img;
}

// One outcome as a listener saw it. A completed load leaves status at 0 and a failed one leaves
// bitmap null; frame is the frame count at delivery, which the tests compare with the count at the
// call.
struct Seen {
    std::string type;
    std::shared_ptr<rt::BitmapData> bitmap;
    int status = 0;
    long long frame = 0;
};

class PictureLoading : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Runtime::get().reset();
        rt::HttpClient::get().setTransport(transport);
    }
    void TearDown() override {
        // Detaches the fixture's transport from the shared client, so the next test does not start
        // with this one's routes and calls.
        rt::HttpClient::get().setTransport(nullptr);
        rt::Runtime::get().reset();
    }
    // The caller holds the only strong reference made here and must keep it until the outcome
    // arrives, since dropping a loader cancels its load. Outcomes of all loaders go into the one
    // `seen` list, so loops clear it before each load.
    std::shared_ptr<rt::PictureLoader> loader() {
        auto l = std::make_shared<rt::PictureLoader>();
        l->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [this](rt::Event& e) {
            seen.push_back({"complete", static_cast<rt::PictureEvent&>(e).bitmap, 0, rt::Runtime::get().frameCount()});
        });
        l->addEventListener(rt::ErrorEvent::IO_ERROR, rt::ListenerKey::unique(), [this](rt::Event& e) {
            seen.push_back({"ioError", nullptr, static_cast<rt::HttpErrorEvent&>(e).status, rt::Runtime::get().frameCount()});
        });
        return l;
    }
    static void step(int n = 1) { rt::Runtime::get().stepFrames(n); }

    std::shared_ptr<rt::TestTransport> transport = std::make_shared<rt::TestTransport>();
    std::vector<Seen> seen;
};

TEST_F(PictureLoading, BytesDecodeOnTheNextTick) {
    // Both formats take the same path. Only the size is compared afterwards, because JPEG does not
    // keep exact pixel values.
    for (auto bytes : {rt::encodePng(smallImage()), rt::encodeJpeg(smallImage(), 90)}) {
        seen.clear();
        auto l = loader();
        l->loadBytes(bytes);
        EXPECT_TRUE(seen.empty()) << "not inside the call";
        EXPECT_TRUE(l->busy());
        EXPECT_EQ(1u, rt::HttpClient::get().inFlight()) << "settle waits for it";
        long long frame = rt::Runtime::get().frameCount();
        // One frame more than the decoding needs, so that a second, unwanted event would be
        // counted too.
        step(2);
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ("complete", seen[0].type);
        EXPECT_EQ(frame + 1, seen[0].frame);
        ASSERT_NE(nullptr, seen[0].bitmap);
        EXPECT_EQ(3, seen[0].bitmap->width());
        EXPECT_EQ(2, seen[0].bitmap->height());
        EXPECT_EQ(seen[0].bitmap, l->bitmap());
        EXPECT_FALSE(l->busy());
    }
    // Loading from bytes counts as in flight for the client but sends no request.
    EXPECT_TRUE(transport->calls().empty());
}

TEST_F(PictureLoading, BytesThatAreNoPictureAreAnErrorOnTheNextTick) {
    Bytes png = rt::encodePng(smallImage());
    Bytes truncated(png.begin(), png.begin() + png.size() / 2);
    // The first eight bytes of a PNG are its signature, so this input looks like a picture but has
    // no content.
    Bytes pngHeaderOnly(png.begin(), png.begin() + 8);
    Bytes jpegStart{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10};
    std::string html = "<html><body>not found</body></html>";
    // A picture the decoder takes but that is taller than a bitmap can be.
    rt::Image tall;
    tall.width = 2;
    tall.height = rt::BitmapData::MAX_SIDE + 1;
    // The cast makes the multiplication run in size_t instead of int.
    tall.argb.assign(std::size_t(tall.width) * tall.height, 0xFF336699u);
    Bytes tooTall = rt::encodePng(tall);
    for (const Bytes& bytes : {Bytes{}, Bytes{1, 2, 3}, truncated, pngHeaderOnly, jpegStart, Bytes(html.begin(), html.end()), tooTall}) {
        seen.clear();
        auto l = loader();
        l->loadBytes(bytes);
        EXPECT_TRUE(seen.empty());
        step();
        ASSERT_EQ(1u, seen.size()) << bytes.size();
        EXPECT_EQ("ioError", seen[0].type);
        // No request was made, so there is no HTTP status to report.
        EXPECT_EQ(0, seen[0].status);
        EXPECT_EQ(nullptr, l->bitmap());
    }
}

TEST_F(PictureLoading, FromAnAddress) {
    // The delay applies to this reply only; the other routes answer on the next frame, which is
    // why the table below expects frame 2 here and 1 elsewhere.
    transport->route("GET", "https://cdn/pic.png", Reply::bytes(rt::encodePng(smallImage())).afterFrames(2));
    transport->route("GET", "https://cdn/missing.png", Reply::withStatus(404));
    transport->route("GET", "https://cdn/page.png", Reply::text("<html>moved</html>"));
    // The expected frame counts from the call. A reply that arrives but does not decode keeps its
    // status, so page.png fails with 200. An address refused before sending fails with 0, and
    // still a frame later, not inside load().
    struct Case {
        const char* address;
        std::string type;
        int status;
        long long frame;
    } cases[] = {
        {"https://cdn/pic.png", "complete", 0, 2},
        {"https://cdn/missing.png", "ioError", 404, 1},
        {"https://cdn/page.png", "ioError", 200, 1},
        {"http://example.com/pic.png", "ioError", 0, 1},
    };
    rt::LogCapture logs;
    for (auto& c : cases) {
        seen.clear();
        auto l = loader();
        long long start = rt::Runtime::get().frameCount();
        l->load(c.address);
        EXPECT_TRUE(seen.empty()) << c.address;
        step(3);
        ASSERT_EQ(1u, seen.size()) << c.address;
        EXPECT_EQ(c.type, seen[0].type) << c.address;
        EXPECT_EQ(c.status, seen[0].status) << c.address;
        EXPECT_EQ(start + c.frame, seen[0].frame) << c.address;
    }
    EXPECT_EQ(3u, transport->calls().size()) << "the refused address never went out";
}

TEST_F(PictureLoading, CloseAndDroppingCancel) {
    // The two-frame delay leaves these requests unanswered while they are closed, dropped or
    // replaced.
    transport->route("GET", "https://cdn/", Reply::bytes(rt::encodePng(smallImage())).afterFrames(2));
    auto fromBytes = loader();
    fromBytes->loadBytes(rt::encodePng(smallImage()));
    fromBytes->close();
    auto fromAddress = loader();
    fromAddress->load("https://cdn/a.png");
    fromAddress->close();
    auto dropped = loader();
    dropped->load("https://cdn/b.png");
    dropped.reset();
    auto replaced = loader();
    replaced->load("https://cdn/c.png");
    // Starting a new load on the same loader abandons the one before it. The three bytes are no
    // picture, so the single event expected below is their error.
    replaced->loadBytes(Bytes{1, 2, 3});
    step(3);
    ASSERT_EQ(1u, seen.size()) << "only the replacing load";
    EXPECT_EQ("ioError", seen[0].type);
    EXPECT_EQ(3u, transport->calls().size());
    for (auto& call : transport->calls()) EXPECT_TRUE(call.cancelled) << call.address;
    // Covers the closed byte load as well, which made no call that could be marked as cancelled.
    EXPECT_EQ(0u, rt::HttpClient::get().inFlight());
}

TEST_F(PictureLoading, OneShotDecodesCallBackLater) {
    std::shared_ptr<rt::BitmapData> picture;
    std::string error;
    rt::decodePictureLater(rt::encodePng(smallImage()), [&](std::shared_ptr<rt::BitmapData> b) { picture = std::move(b); });
    // FAIL() returns from the function around it, so it needs one that returns void; here that is
    // the lambda.
    rt::decodePictureLater(Bytes{9, 9}, [&](std::shared_ptr<rt::BitmapData>) { FAIL() << "no picture"; },
                           [&](const std::string& why) { error = why; });
    // The error callback is optional: without it a failed decode ends with no call at all.
    rt::decodePictureLater(Bytes{9, 9}, [&](std::shared_ptr<rt::BitmapData>) { FAIL() << "no picture"; });
    EXPECT_EQ(nullptr, picture);
    EXPECT_TRUE(error.empty());
    step();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(3, picture->width());
    EXPECT_FALSE(error.empty());
    // A fresh runtime drops what was not yet decoded.
    bool called = false;
    rt::decodePictureLater(rt::encodePng(smallImage()), [&](std::shared_ptr<rt::BitmapData>) { called = true; });
    // The reset comes before any step, so the decode is still waiting when the runtime discards
    // it.
    rt::Runtime::get().reset();
    step(2);
    EXPECT_FALSE(called);
}

}  // namespace
