/*
 * Adds pictures to an album and answers with an event. The folder form encodes the picture as PNG,
 * writes it under the first free number and replies on the next turn, when the outcome is already
 * settled. The scripted form records the picture and replies as `reply` says, or when a test calls
 * answer().
 */
#include "extensions/PhotoAlbum.h"

#include <cstdio>

#include "runtime/Log.h"
#include "runtime/Storage.h"

namespace extensions {

namespace {

std::string pictureName(int n) {
    // Four digits are a minimum: 7 gives "picture_0007.png" and 12345 gives "picture_12345.png",
    // which still fits the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "picture_%04d.png", n);
    return buf;
}

}  // namespace

FolderPhotoAlbum::FolderPhotoAlbum(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FolderPhotoAlbum::folder() const {
    return folder_.empty() ? rt::dataRoot() / "album" : folder_;
}

void FolderPhotoAlbum::addBitmapData(const rt::BitmapData& picture) {
    const std::vector<std::uint8_t> png = rt::encodePng(picture.toImage());
    const std::filesystem::path dir = folder();
    bool ok = false;
    // An empty encoding counts as a failure, so no empty file is left in the album.
    if (!png.empty() && rt::files::createDirectoriesAt(dir)) {
        for (int n = 1; n < 100000; ++n) {
            std::filesystem::path file = dir / pictureName(n);
            if (rt::files::existsAt(file)) continue;
            ok = rt::files::writeBytesAtomicAt(file, png);
            if (ok) lastFile_ = file;
            // Only the first free number is tried. A failed write ends the search, since higher
            // numbers would go into the same folder, and lastFile_ keeps its earlier value.
            break;
        }
    }
    if (ok) {
        rt::log("[PhotoAlbum] picture added: " + lastFile_.string());
    } else {
        rt::log("[PhotoAlbum] the picture could not be written into " + dir.string());
    }
    replyWith(*this, When::NextTurn, 0, ok ? Outcome::Success : Outcome::IoError,
              ok ? "" : "the album folder cannot be written");
}

void TestPhotoAlbum::addBitmapData(const rt::BitmapData& picture) {
    calls.push_back("addBitmapData " + std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
    lastPicture = picture.toImage();
    replyWith(*this, reply);
}

void TestPhotoAlbum::answer(Outcome outcome) { dispatchOutcome(*this, outcome, reply.errorText); }

}  // namespace extensions
