#pragma once
// Pictures from an address or from encoded bytes (PNG, JPEG), an event source.
//
// The outcome is an event on a later event turn (the HTTP client's poll step of a frame
// tick), never inside the call that started the load:
//   "complete" (PictureEvent): the decoded bitmap;
//   "ioError" (HttpErrorEvent): the download failed (see HttpRequest.h), or the bytes are no
//       picture the decoder takes (rt::decodeImage and its size bounds).
// close() cancels; nothing is delivered after it. Dropping the loader cancels it too. A new
// load while one is in flight closes the earlier one first.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/Events.h"
#include "runtime/net/HttpRequest.h"

namespace rt {

class BitmapData;

class PictureEvent : public Event {
public:
    using Event::Event;
    std::shared_ptr<BitmapData> bitmap;
};

class PictureLoader : public EventDispatcher {
public:
    PictureLoader() = default;
    ~PictureLoader() override;

    // Settings of downloads, read when a load starts.
    std::size_t maxBytes = HttpRequest::kDefaultMaxBytes;
    int connectTimeoutMs = HttpRequest::kDefaultTimeoutMs;
    int timeoutMs = HttpRequest::kDefaultTimeoutMs;

    void load(const std::string& address);
    void loadBytes(std::vector<std::uint8_t> bytes);
    void close();
    bool busy() const;

    // The last picture (after "complete").
    std::shared_ptr<BitmapData> bitmap() const { return bitmap_; }

    // The decoding step itself: a bitmap, or none and `error` says why.
    static std::shared_ptr<BitmapData> decode(std::span<const std::uint8_t> bytes, std::string& error);

private:
    void finish(HttpResult result);
    std::uint64_t id_ = 0;
    bool fromAddress_ = false;
    std::shared_ptr<BitmapData> bitmap_;
};

// Decodes the bytes on a later turn and calls onPicture with the bitmap, or onError (when
// given) with the reason. The runtime keeps the work until then; a fresh runtime drops it.
void decodePictureLater(std::vector<std::uint8_t> bytes, std::function<void(std::shared_ptr<BitmapData>)> onPicture,
                        std::function<void(const std::string&)> onError = {});

}  // namespace rt
