/*
 * Turns downloaded or supplied bytes into a bitmap and reports the outcome as one event. load()
 * starts a download and loadBytes() queues a ready-made result with the same client, so both end
 * in finish(), which decodes and dispatches. id_ names the outstanding work for close() and the
 * destructor, and fromAddress_ tells finish() which of the two paths it came from.
 * decodePictureLater() uses the same queue and decoder without a loader object.
 */
#include "runtime/net/PictureLoader.h"

#include <algorithm>

#include "runtime/Display.h"
#include "runtime/ImageCodec.h"
#include "runtime/net/HttpClient.h"

namespace rt {

PictureLoader::~PictureLoader() {
    if (id_) HttpClient::get().cancel(id_);
}

bool PictureLoader::busy() const { return HttpClient::get().busy(id_); }

void PictureLoader::close() {
    if (!id_) return;
    auto id = id_;
    id_ = 0;
    HttpClient::get().cancel(id);
}

void PictureLoader::load(const std::string& address) {
    close();
    HttpCall c;
    c.address = address;
    c.maxBytes = maxBytes;
    c.connectTimeoutMs = std::max(1, connectTimeoutMs);
    c.timeoutMs = std::max(1, timeoutMs);
    fromAddress_ = true;
    id_ = HttpClient::get().start(std::move(c), [this](HttpResult r) { finish(std::move(r)); });
}

void PictureLoader::loadBytes(std::vector<std::uint8_t> bytes) {
    close();
    HttpResult r;
    r.status = 200;
    r.body = std::move(bytes);
    // Keeps the 200 set above from being reported as a server's status if the decoding fails.
    fromAddress_ = false;
    id_ = HttpClient::get().deliverLater(std::move(r), [this](HttpResult r) { finish(std::move(r)); });
}

std::shared_ptr<BitmapData> PictureLoader::decode(std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.empty()) {
        error = "no picture: the bytes are empty";
        return nullptr;
    }
    auto image = decodeImage(bytes);
    if (!image || !image->valid()) {
        error = "no picture: the bytes are not a PNG or JPEG the decoder takes";
        return nullptr;
    }
    auto bitmap = BitmapData::fromImage(*image);
    if (!bitmap)
        error = "no picture: " + std::to_string(image->width) + "x" + std::to_string(image->height) +
                " is larger than a bitmap can be";
    return bitmap;
}

void PictureLoader::finish(HttpResult result) {
    id_ = 0;
    auto hold = weak_from_this().lock();  // a listener may drop the last reference
    // One variable carries either reason: the download's own, or the one decode() writes over it.
    std::string error = std::move(result.error);
    std::shared_ptr<BitmapData> bitmap;
    if (!result.failed) bitmap = decode(result.body, error);
    if (!bitmap) {
        HttpErrorEvent e(ErrorEvent::IO_ERROR);
        e.text = std::move(error);
        // A download that arrives with status 200 but does not decode reports 200 here; supplied
        // bytes report 0.
        e.status = fromAddress_ ? result.status : 0;
        dispatchEvent(e);
        return;
    }
    // Reached on success only, so after a failed load bitmap() still returns the previous picture.
    bitmap_ = bitmap;
    PictureEvent e(Event::COMPLETE);
    e.bitmap = std::move(bitmap);
    dispatchEvent(e);
}

void decodePictureLater(std::vector<std::uint8_t> bytes, std::function<void(std::shared_ptr<BitmapData>)> onPicture,
                        std::function<void(const std::string&)> onError) {
    HttpResult r;
    r.status = 200;
    r.body = std::move(bytes);
    // The id is dropped, so the caller cannot cancel this; the callback owns both handlers until
    // it runs.
    HttpClient::get().deliverLater(std::move(r), [onPicture = std::move(onPicture), onError = std::move(onError)](HttpResult r) {
        std::string error;
        auto bitmap = PictureLoader::decode(r.body, error);
        if (bitmap) {
            if (onPicture) onPicture(std::move(bitmap));
        } else if (onError) {
            onError(error);
        }
    });
}

}  // namespace rt
