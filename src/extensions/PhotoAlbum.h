#pragma once
// The device's photo album. A desktop has none (the gallery offers the save dialog there); a
// simulated phone keeps its album as a folder "album" of the data root; the test form is
// scripted.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extensions/Reply.h"
#include "runtime/Display.h"
#include "runtime/ImageCodec.h"

namespace extensions {

class IPhotoAlbum : public rt::EventDispatcher {
public:
    // Whether pictures can be added at all.
    virtual bool supportsAddBitmapData() const = 0;
    // Adds a copy of the picture. The answer is an event: rt::Event::COMPLETE once the
    // picture is in the album, ERROR_EVENT or rt::ErrorEvent::IO_ERROR when it is not.
    virtual void addBitmapData(const rt::BitmapData& picture) = 0;
};

// A simulated phone's album: each picture becomes a PNG file "picture_NNNN.png" (the first
// free number) in the folder; the answer comes on the next turn, COMPLETE only after the
// file was written.
class FolderPhotoAlbum final : public IPhotoAlbum {
public:
    // An empty folder means "<data root>/album", read at each call.
    explicit FolderPhotoAlbum(std::filesystem::path folder = {});
    bool supportsAddBitmapData() const override { return true; }
    void addBitmapData(const rt::BitmapData& picture) override;

    std::filesystem::path folder() const;
    // The file of the last picture added, empty before.
    const std::filesystem::path& lastFile() const { return lastFile_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path lastFile_;
};

// Scripted album for tests: supported or not, answers by `reply`, keeps a call log and the
// last picture it was given.
class TestPhotoAlbum final : public IPhotoAlbum {
public:
    bool supported = true;
    Reply reply;
    std::vector<std::string> calls;      // "addBitmapData WxH"
    std::optional<rt::Image> lastPicture;

    bool supportsAddBitmapData() const override { return supported; }
    void addBitmapData(const rt::BitmapData& picture) override;
    // Answers now, as a late answer would come (for a reply that was When::Never).
    void answer(Outcome outcome);
};

}  // namespace extensions
