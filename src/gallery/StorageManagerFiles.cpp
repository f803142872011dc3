/*
 * Keeps each item as a file in one storage folder. Integers and lists go through the IntList
 * functions and then saveText or loadText, which add and take off the length prefix. Pictures skip
 * that text layer and are written and read as bare PNG bytes.
 */
#include "gallery/StorageManagerFiles.h"

#include "gallery/IntList.h"
#include "gallery/PictureBytes.h"

namespace gallery {

bool StorageManagerFiles::saveText(const std::string& text, const std::string& name) {
    // Encoded first: a text the 16-bit count cannot hold never reaches the file.
    auto bytes = rt::encodeUTF(text);
    return bytes && rt::files::writeBytesAtomic(folder_, name, *bytes);
}

// None stands both for a file that cannot be read and for bytes that do not decode. readArrChecked
// therefore looks at the path itself first, to tell a missing item from an unreadable one.
std::optional<std::string> StorageManagerFiles::loadText(const std::string& name) {
    auto bytes = rt::files::readBytes(folder_, name);
    if (!bytes) return std::nullopt;
    return rt::decodeUTF(*bytes);
}

bool StorageManagerFiles::saveInt(int value, const std::string& name) { return saveText(std::to_string(value), name); }

int StorageManagerFiles::loadInt(int defaultValue, const std::string& name) {
    auto text = loadText(name);
    // An empty text gives the default here, not 0.
    if (!text || text->empty()) return defaultValue;
    return lenientInt(*text);
}

bool StorageManagerFiles::saveArr(const std::vector<int>& list, const std::string& name) {
    return saveText(joinIntList(list), name);
}

void StorageManagerFiles::loadArr(std::vector<int>& out, const std::string& name) {
    auto text = loadText(name);
    if (!text) return;
    // An empty list does not come back empty this way: it is saved as the empty text, which reads
    // as the one element 0. readArrChecked gives the empty list for it.
    out = lenientIntList(*text);
}

ListRead StorageManagerFiles::readArrChecked(const std::string& name, std::size_t maxCount) {
    ListRead read;
    auto path = rt::files::resolve(folder_, name);
    std::error_code ec;
    // symlink_status looks at the link and not at its target, so a link that leads nowhere still
    // counts as something stored. The error code keeps a failed lookup from throwing.
    if (!path || !std::filesystem::exists(std::filesystem::symlink_status(*path, ec))) return read;
    // Set ahead for the two failures that follow; once the text is read, the status becomes Read
    // or NotAList.
    read.status = ListRead::Status::Unreadable;
    if (rt::files::sizeAt(*path) < 0) {
        read.why = "it is not a regular file";
        return read;
    }
    auto text = loadText(name);
    if (!text) {
        read.why = "it is not a length-prefixed UTF-8 text";
        return read;
    }
    if (auto list = parseIntList(*text, maxCount)) {
        read.status = ListRead::Status::Read;
        read.list = std::move(*list);
    } else {
        read.status = ListRead::Status::NotAList;
        read.why = "it is not a list of whole numbers (at most " + std::to_string(maxCount) + ")";
    }
    return read;
}

std::optional<std::filesystem::path> StorageManagerFiles::saveBmd(const rt::BitmapData& bitmap, const std::string& name) {
    auto path = rt::files::resolve(folder_, name);
    if (!path) return std::nullopt;
    const std::vector<std::uint8_t> png = pngOf(bitmap);
    // The path is answered only after the write succeeded, so a caller that gets one has a file
    // written by this call.
    if (png.empty() || !rt::files::writeBytesAtomicAt(*path, png)) return std::nullopt;
    return path;
}

bool StorageManagerFiles::loadBmd(const std::string& name, OnPicture onComplete) {
    auto bytes = rt::files::readBytes(folder_, name);
    if (!bytes || bytes->empty()) return true;
    decodeLater(std::move(*bytes), std::move(onComplete));
    return false;
}

bool StorageManagerFiles::fileExist(const std::string& name) { return rt::files::size(folder_, name) > 0; }

}  // namespace gallery
