#pragma once
// Files and local stores under one data root.
//
//   <root>/private    the app's private storage
//   <root>/documents  the documents folder
//   <root>/user       the user folder
//   <root>/stores     one file per local store
//
// Names that come from outside (data, servers, callers' texts) only reach the file system
// through safeRelativePath. Every write that replaces a file writes a temporary file in the
// same folder, flushes it to disk and renames it over the target, so a failed or interrupted
// write leaves the old file as it was; the next write of the same target removes temporaries
// that interrupted writes left behind.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace rt {

// Default: $XDG_DATA_HOME/tardimo (when that is an absolute path), else
// ~/.local/share/tardimo. An empty path restores the default. Open local stores keep the
// file they were opened with.
void setDataRoot(std::filesystem::path root);
std::filesystem::path dataRoot();

enum class Folder { Private, Documents, User };
std::filesystem::path folderPath(Folder folder);

// A name made into a relative path, or none when it is empty, absolute, holds a ".."
// component, a NUL byte or a backslash. Empty and "." components are dropped ("a//./b" is
// "a/b"); a name with nothing else left is refused.
std::optional<std::filesystem::path> safeRelativePath(std::string_view name);

namespace files {

// The checked path of a name in a folder, or none when the name is refused.
std::optional<std::filesystem::path> resolve(Folder folder, std::string_view name);

// By folder and name: the name is checked first; a refused name behaves as a missing file
// (false, -1, none).
bool exists(Folder folder, std::string_view name);
std::int64_t size(Folder folder, std::string_view name);  // bytes of a regular file, or -1
std::optional<std::vector<std::uint8_t>> readBytes(Folder folder, std::string_view name);
// Creates missing parent folders. False on failure, the old file untouched.
bool writeBytesAtomic(Folder folder, std::string_view name, std::span<const std::uint8_t> bytes);
bool remove(Folder folder, std::string_view name);  // true when a file was removed
bool createDirectories(Folder folder, std::string_view name);  // true when the folder exists

// The same on paths the program made itself (from folderPath, resolve or dataRoot); these
// do not check anything.
bool existsAt(const std::filesystem::path& path);
std::int64_t sizeAt(const std::filesystem::path& path);
// Reads only regular files (a link to one too); anything else (a FIFO, a device, a folder) is
// refused without waiting on it, and so is a file of more than maxBytes.
std::optional<std::vector<std::uint8_t>> readBytesAt(
    const std::filesystem::path& path,
    std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());
bool writeBytesAtomicAt(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
bool removeAt(const std::filesystem::path& path);
bool createDirectoriesAt(const std::filesystem::path& path);

// Test hooks. failNextWrites: the next n atomic writes fail before touching the disk.
// interruptNextWrites: the next n atomic writes stop after the temporary file is written and
// flushed, before the rename, as if the program died there (the temporary file is left
// behind); they answer false. resetWriteHooks clears both.
void failNextWrites(int n);
void interruptNextWrites(int n);
void resetWriteHooks();

}  // namespace files

// Length-prefixed text: a 16-bit unsigned big-endian byte count, then that many bytes of
// UTF-8. encodeUTF gives none for a text of more than 65535 bytes or one that is not valid
// UTF-8. decodeUTF gives none when the bytes are shorter than the count says or the text is
// not valid UTF-8; bytes after the text are ignored.
std::optional<std::vector<std::uint8_t>> encodeUTF(std::string_view utf8);
std::optional<std::string> decodeUTF(std::span<const std::uint8_t> bytes);
bool writeUTFFile(Folder folder, std::string_view name, std::string_view text);
std::optional<std::string> readUTFFile(Folder folder, std::string_view name);

// A named, persisted key-value store. One object per name per process; changes stay in
// memory until flush() writes the whole store (atomically) to <root>/stores/<name>.cbor,
// the name percent-encoded to a safe file name. The file is CBOR, which keeps every JSON
// kind including integers versus reals, NaN and the infinities, and binary data.
// A file that cannot be read as a store (whatever its bytes, its size or its kind) is logged
// and read as empty; it stays on disk until the next successful flush replaces it. Store files
// are bounded before they are decoded: at most 64 MiB, nesting at most 64 deep.
class LocalStore {
    struct Token {};

public:
    static std::shared_ptr<LocalStore> open(std::string_view name);
    // Flushes every open store with unwritten changes; false when one failed.
    static bool flushAll();
    // Forgets every open store, so the next open reads its file again (a "restart").
    static void resetAllForTests();
    // The file name used for a store name (no folder).
    static std::string fileNameFor(std::string_view name);

    LocalStore(Token, std::string name, std::filesystem::path file);

    const std::string& name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }

    bool has(std::string_view key) const;  // present, even when holding null
    // nullopt: absent; json null: present without a value.
    std::optional<nlohmann::json> get(std::string_view key) const;
    void set(std::string_view key, nlohmann::json value);
    bool remove(std::string_view key);  // true when the key was present
    void clear();
    std::vector<std::string> keys() const;  // sorted

    bool flush();  // false when the file could not be written
    bool dirty() const { return dirty_; }
    std::size_t size() const;  // bytes of the stored form

private:
    void load();

    std::string name_;
    std::filesystem::path file_;
    nlohmann::json data_ = nlohmann::json::object();
    bool dirty_ = false;
};

}  // namespace rt
