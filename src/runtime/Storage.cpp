/*
 * Keeps the app's data under one root folder: whole-file reads and atomic writes, and built on
 * these, length-prefixed text files and key-value stores in CBOR. Names given with a Folder pass
 * through safeRelativePath before they reach the disk, while the functions ending in At take a
 * path as it stands. LocalStore::open() loads a store once and hands the same object to later
 * opens of that name; changes stay in memory until flush() or flushAll() writes them. A store file
 * is walked for size, nesting and well-formed headers before the full decoder sees it.
 */
#include "runtime/Storage.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "runtime/Log.h"

namespace fs = std::filesystem;

namespace rt {

namespace {

// An unset, empty or relative XDG_DATA_HOME falls through to HOME, and an unset or empty HOME to
// the temporary folder. A relative XDG_DATA_HOME would make the data's place depend on the working
// directory.
fs::path defaultDataRoot() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "tardimo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "tardimo";
    return fs::temp_directory_path() / "tardimo";
}

// Built on first use, so it can be set or read whatever the order of static initialization.
std::optional<fs::path>& rootOverride() {
    static std::optional<fs::path> root;
    return root;
}

// Test hooks that writeBytesAtomicAt counts down: writes to fail at the start, and writes to break
// off after the temporary is complete but before the rename.
int g_failWrites = 0;
int g_interruptWrites = 0;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        // min is the smallest code point that needs this length; anything below it is an overlong
        // form. C0 80 decodes to 0, below 0x80, and is refused, while E2 82 AC gives 0x20AC, above
        // 0x800, and passes.
        char32_t cp, min;
        if ((b & 0xE0) == 0xC0) n = 2, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0) n = 3, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0) n = 4, cp = b & 0x07, min = 0x10000;
        else return false;
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// write may accept a part of the data or be interrupted by a signal, so the loop goes on from what
// was taken. Empty input makes no call and succeeds.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// A new name is part of the folder's own data, which syncing the file does not cover. An empty
// path stands for the current folder, and a failure is passed over.
void syncFolder(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Temporary files of atomic writes: ".<target name>.tmp<pid>-<n>" beside the target.
std::string tempPrefix(const fs::path& target) { return "." + target.filename().string() + ".tmp"; }

// Temporaries this process is writing right now; they are never taken for stale ones.
std::mutex g_tempsMutex;
// Callers hold g_tempsMutex while they use the set.
std::set<std::string>& tempsInFlight() {
    static std::set<std::string> names;
    return names;
}

// The process id in a temporary's name, or none when the name is not one of target's.
std::optional<long> tempOwner(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    // Both numbers must be there: with the prefix ".a.tmp", ".a.tmp12-3" belongs to process 12,
    // while ".a.tmp-3" and ".a.tmp12-" are not temporaries of the target.
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return std::nullopt;
    auto allDigits = [](std::string_view t) {
        for (char c : t)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (!allDigits(name.substr(0, dash)) || !allDigits(name.substr(dash + 1))) return std::nullopt;
    long pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
    // A number too large for long ends here. So does 0, which kill() would take for the caller's
    // whole process group.
    if (ec != std::errc{} || end != name.data() + dash || pid <= 0) return std::nullopt;
    return pid;
}

bool processIsAlive(long pid) {
    // The cast below could turn a larger number into the id of some other process.
    if (pid > std::numeric_limits<pid_t>::max()) return false;
    // Signal 0 tests for the process without sending anything; EPERM means it exists but may not
    // be signalled by this one.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the temporaries an interrupted earlier write of target left behind: those of a
// process that no longer runs, and this process's own ones that no write is busy with.
void removeStaleTemps(const fs::path& target) {
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = tempPrefix(target);
    const long self = static_cast<long>(::getpid());
    std::error_code ec;
    // Paths are gathered first and unlinked after the loop, because it is unspecified whether a
    // directory iterator notices entries removed while it runs.
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto owner = tempOwner(name, prefix);
        if (!owner) continue;
        // Another thread may be writing the same target at this moment, so an own temporary goes
        // only when it is not registered as in flight.
        if (*owner == self) {
            std::lock_guard lock(g_tempsMutex);
            if (tempsInFlight().count(name)) continue;
        } else if (processIsAlive(*owner)) {
            continue;
        }
        // A folder that happens to bear such a name is left alone. For a link, unlink removes the
        // link and not what it points to.
        std::error_code typeEc;
        if (it->is_regular_file(typeEc) || it->is_symlink(typeEc)) stale.push_back(it->path());
    }
    for (const auto& path : stale) ::unlink(path.c_str());
}

}  // namespace

// An empty path goes back to the default from the environment. A store already open keeps the file
// path it was given, so the root has to be set before the stores are opened.
void setDataRoot(fs::path root) {
    if (root.empty()) rootOverride().reset();
    else rootOverride() = std::move(root);
}

fs::path dataRoot() { return rootOverride() ? *rootOverride() : defaultDataRoot(); }

fs::path folderPath(Folder folder) {
    switch (folder) {
        case Folder::Private: return dataRoot() / "private";
        case Folder::Documents: return dataRoot() / "documents";
        case Folder::User: return dataRoot() / "user";
    }
    // Reached by a value outside the enumeration.
    return dataRoot() / "private";
}

// Rebuilds the name from its parts, dropping empty and "." ones: "a//./b/" becomes "a/b". A name
// with nothing left, such as ".", gives none.
std::optional<fs::path> safeRelativePath(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    // A path handed to the system ends at its first NUL, so a longer name would reach a different
    // file.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    if (name.find('\\') != std::string_view::npos) return std::nullopt;
    fs::path out;
    std::size_t start = 0;
    // With a trailing slash start equals the size once; substr allows that and gives an empty
    // part, after which start passes the size and the loop ends.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        // Refused rather than resolved, so "a/../b" fails too.
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") out /= fs::path(std::string(part));
        start = end + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

namespace files {

// Works on the text alone: nothing on disk is looked at or created.
std::optional<fs::path> resolve(Folder folder, std::string_view name) {
    auto rel = safeRelativePath(name);
    if (!rel) return std::nullopt;
    return folderPath(folder) / *rel;
}

// Links are followed, so a dangling one counts as missing, as does a path that cannot be examined.
bool existsAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// -1 covers a missing path, a folder or other non-regular file, and a failed query; 0 is a file
// that exists and is empty.
std::int64_t sizeAt(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return -1;
    auto n = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(n);
}

// A file larger than maxBytes is refused whole, not cut short. An empty file gives an empty
// vector, not none.
std::optional<std::vector<std::uint8_t>> readBytesAt(const fs::path& path, std::uint64_t maxBytes) {
    // Only regular files are read: a FIFO, a device or a folder (or a link to one) is refused
    // before it is opened, and the open itself never waits, should the path change between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Asked again of the open descriptor, which stays on one file even if the path is pointed
    // elsewhere.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[65536];
    // Reads to the end of the file instead of trusting st_size, since the file may grow or shrink
    // meanwhile.
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (r == 0) break;
        if (out.size() + static_cast<std::size_t>(r) > maxBytes) {  // grew while being read
            ::close(fd);
            return std::nullopt;
        }
        out.insert(out.end(), buf, buf + r);
    }
    ::close(fd);
    return out;
}

// The bytes go to a temporary beside the target, are synced, and the temporary is renamed over it,
// so a reader finds the old content or the new, not a mix. On false the target is as it was,
// though missing folders may have been created.
bool writeBytesAtomicAt(const fs::path& target, std::span<const std::uint8_t> bytes) {
    if (g_failWrites > 0) {
        --g_failWrites;
        return false;
    }
    // A path that ends in a slash names no file.
    if (target.filename().empty()) return false;
    std::error_code ec;
    const fs::path dir = target.parent_path();
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) return false;
    }
    // The counter keeps writes within this process apart and the process id those of others: the
    // first write in process 12, to "a.bin", uses ".a.bin.tmp12-1".
    static std::atomic<unsigned> counter{0};
    const std::string tmpName = tempPrefix(target) + std::to_string(::getpid()) + "-" +
                                std::to_string(++counter);
    const fs::path tmp = dir / tmpName;
    {
        // Registered before the file exists; otherwise another thread's cleanup for the same
        // target could delete it in the middle of the write.
        std::lock_guard lock(g_tempsMutex);
        tempsInFlight().insert(tmpName);
    }
    // Takes the name off the set on every way out. A temporary left by an interrupted write thus
    // becomes stale, and the next write of this target removes it.
    struct Done {
        const std::string& name;
        ~Done() {
            std::lock_guard lock(g_tempsMutex);
            tempsInFlight().erase(name);
        }
    } done{tmpName};
    removeStaleTemps(target);

    // O_EXCL makes the open fail if anything, even a link, already has this name.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // Synced before the rename: otherwise a crash could leave the target's name on a file whose
    // data never reached the disk.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // The descriptor is closed even after a failed write, and an error from close, which can
    // report a late write failure, counts as well.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (g_interruptWrites > 0) {
        --g_interruptWrites;
        return false;  // the temporary file stays, as after a crash
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The new content is already in place, so the result does not depend on this step.
    syncFolder(dir);
    return true;
}

// False also when nothing was there. A link is removed itself, and a folder only when it is empty.
bool removeAt(const fs::path& path) {
    std::error_code ec;
    return fs::remove(path, ec) && !ec;
}

// create_directories answers false for a folder that already exists, so the result is taken from
// what is there afterwards.
bool createDirectoriesAt(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool exists(Folder folder, std::string_view name) {
    auto p = resolve(folder, name);
    return p && existsAt(*p);
}

std::int64_t size(Folder folder, std::string_view name) {
    auto p = resolve(folder, name);
    return p ? sizeAt(*p) : -1;
}

std::optional<std::vector<std::uint8_t>> readBytes(Folder folder, std::string_view name) {
    auto p = resolve(folder, name);
    if (!p) return std::nullopt;
    return readBytesAt(*p);
}

// A refused name returns before writeBytesAtomicAt, so it uses up none of the test hooks' counts.
bool writeBytesAtomic(Folder folder, std::string_view name, std::span<const std::uint8_t> bytes) {
    auto p = resolve(folder, name);
    return p && writeBytesAtomicAt(*p, bytes);
}

bool remove(Folder folder, std::string_view name) {
    auto p = resolve(folder, name);
    return p && removeAt(*p);
}

bool createDirectories(Folder folder, std::string_view name) {
    auto p = resolve(folder, name);
    return p && createDirectoriesAt(*p);
}

// The counts are shared by all targets, stores included. With both set the failures come first,
// since a write failed at the start does not reach the interruption.
void failNextWrites(int n) { g_failWrites = n; }
void interruptNextWrites(int n) { g_interruptWrites = n; }
void resetWriteHooks() { g_failWrites = g_interruptWrites = 0; }

}  // namespace files

// The prefix counts bytes, not characters, high byte first: 300 bytes give 01 2C, and an empty
// text gives 00 00. Two bytes cannot count beyond 65535, so a longer text gives none.
std::optional<std::vector<std::uint8_t>> encodeUTF(std::string_view utf8) {
    if (utf8.size() > 0xFFFF || !isValidUtf8(utf8)) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size() + 2);
    out.push_back(static_cast<std::uint8_t>(utf8.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(utf8.size() & 0xFF));
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
}

// Bytes after the counted text are ignored; fewer than the prefix announces give none.
std::optional<std::string> decodeUTF(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const std::size_t count = (std::size_t{bytes[0]} << 8) | bytes[1];
    if (bytes.size() - 2 < count) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(bytes.data() + 2), count);
    if (!isValidUtf8(text)) return std::nullopt;
    return text;
}

// A text that cannot be encoded leaves an existing file untouched.
bool writeUTFFile(Folder folder, std::string_view name, std::string_view text) {
    auto bytes = encodeUTF(text);
    return bytes && files::writeBytesAtomic(folder, name, *bytes);
}

std::optional<std::string> readUTFFile(Folder folder, std::string_view name) {
    auto bytes = files::readBytes(folder, name);
    if (!bytes) return std::nullopt;
    return decodeUTF(*bytes);
}

// ---- LocalStore ----

namespace {

// The map owns a reference to each store, so unsaved changes outlive the callers' pointers until
// flushAll(). std::less<> lets find() take a string_view without building a string.
std::map<std::string, std::shared_ptr<LocalStore>, std::less<>>& openStores() {
    static std::map<std::string, std::shared_ptr<LocalStore>, std::less<>> stores;
    return stores;
}

// Bounds on a store file, checked before it is decoded.
constexpr std::uint64_t kMaxStoreBytes = 64ull * 1024 * 1024;
constexpr std::size_t kMaxStoreDepth = 64;
constexpr std::uint64_t kMaxStoreItems = 1'000'000;

// Walks the CBOR item headers of bytes without recursion and answers why they cannot be a
// store (empty when they may be one): a header that is cut off or reserved, a length or count
// that more than the remaining bytes would be needed for, a text that is not UTF-8, nesting
// deeper than kMaxStoreDepth, more than kMaxStoreItems items, or bytes after the one
// top-level item. What passes has every allocation bounded by the file's size and a nesting
// the decoder's recursion can take, so the full decoder may then run on it.
std::string cborBoundsProblem(std::span<const std::uint8_t> bytes) {
    struct Open {
        std::uint64_t left;  // items still to come; unused when indefinite
        bool indefinite;
        bool map;
        std::uint64_t seen;  // items seen, for the pairs of an indefinite map
    };
    // The open containers and tags, outermost first; its size is the current nesting depth.
    std::vector<Open> open;
    std::size_t at = 0;
    std::uint64_t items = 0;
    const std::size_t n = bytes.size();

    // Reads the argument of the header at `at`; false when it is cut off or reserved.
    auto header = [&](unsigned& major, unsigned& info, std::uint64_t& arg) {
        if (at >= n) return false;
        // The top three bits are the kind, the low five the argument or its width. In 19 01 2C the
        // info is 25, so 1 << 1 = 2 bytes follow and the argument is 300.
        major = bytes[at] >> 5;
        info = bytes[at] & 0x1F;
        ++at;
        if (info < 24) {
            arg = info;
            return true;
        }
        // arg is left as it was; callers test info for 31 before they rely on it.
        if (info == 31) return true;  // indefinite length or break
        if (info > 27) return false;
        const std::size_t width = std::size_t{1} << (info - 24);
        if (n - at < width) return false;
        arg = 0;
        for (std::size_t k = 0; k < width; ++k) arg = (arg << 8) | bytes[at + k];
        at += width;
        return true;
    };
    // len must already be known to fit in the remaining bytes.
    auto isUtf8At = [&](std::size_t from, std::uint64_t len) {
        return isValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()) + from,
                                            static_cast<std::size_t>(len)));
    };
    // One item ends: the containers it completes are closed, each an item of its own parent.
    bool topDone = false;
    // In 81 81 01, an array within an array, the number completes the inner array, which as an
    // item completes the outer one, and topDone is set.
    auto itemDone = [&]() {
        while (!open.empty()) {
            Open& top = open.back();
            if (top.indefinite) {
                // Its end is marked by a break, so the count closes nothing here.
                ++top.seen;
                return;
            }
            if (--top.left > 0) return;
            open.pop_back();
        }
        topDone = true;
    };

    // Each turn reads one header. Opening a container or a tag continues without ending an item;
    // everything else reaches itemDone().
    while (!topDone) {
        if (++items > kMaxStoreItems) return "too many items";
        unsigned major = 0, info = 0;
        std::uint64_t arg = 0;
        if (!header(major, info, arg)) return "a cut-off or reserved item header";
        const std::size_t remaining = n - at;
        if (major == 7 && info == 31) {  // a break closes an indefinite container
            // A break inside a container of known length, or right after a tag, is stray as well.
            if (open.empty() || !open.back().indefinite) return "a stray break";
            if (open.back().map && open.back().seen % 2 != 0) return "a map key without a value";
            open.pop_back();
            // The closed container is itself one item of its parent.
            itemDone();
            continue;
        }
        if (info == 31 && (major < 2 || major > 5)) return "an indefinite length where none is allowed";
        switch (major) {
            case 2:
            case 3:
                if (info == 31) {  // chunks of the same kind, up to a break
                    for (;;) {
                        if (at >= n) return "a cut-off text or byte string";
                        if (bytes[at] == 0xFF) {
                            ++at;
                            break;
                        }
                        unsigned chunkMajor = 0, chunkInfo = 0;
                        std::uint64_t len = 0;
                        // A chunk must have a known length, so strings cannot nest within strings.
                        if (!header(chunkMajor, chunkInfo, len) || chunkMajor != major || chunkInfo == 31)
                            return "a bad chunk of a text or byte string";
                        if (len > n - at) return "a length beyond the end of the file";
                        // Each chunk is checked alone, so a character split between two chunks is
                        // refused.
                        if (major == 3 && !isUtf8At(at, len)) return "a text that is not UTF-8";
                        at += static_cast<std::size_t>(len);
                        if (++items > kMaxStoreItems) return "too many items";
                    }
                } else {
                    if (arg > remaining) return "a length beyond the end of the file";
                    if (major == 3 && !isUtf8At(at, arg)) return "a text that is not UTF-8";
                    at += static_cast<std::size_t>(arg);
                }
                break;
            case 4:
            case 5: {
                const bool map = major == 5;
                // Dividing the remaining bytes, instead of doubling arg, cannot overflow: with 5
                // bytes left a map of 3 pairs is refused, as 5 / 2 is 2. After this test arg * 2
                // below is in range too.
                if (info != 31) {
                    // Every item takes at least one byte.
                    if (arg > remaining / (map ? 2 : 1)) return "a count beyond the end of the file";
                    // An empty container is complete at once. Pushed with 0 items left, its
                    // counter would wrap around at the next item instead of closing.
                    if (arg == 0) break;
                }
                if (open.size() >= kMaxStoreDepth) return "nesting too deep";
                open.push_back({map ? arg * 2 : arg, info == 31, map, 0});
                continue;  // the container ends with its last item
            }
            case 6:  // a tag and the one item it marks
                // Tags count as levels, since a chain of them nests just as containers do.
                if (open.size() >= kMaxStoreDepth) return "nesting too deep";
                open.push_back({1, false, false, 0});
                continue;
            // header() has already stepped over the value's bytes.
            default:  // numbers and simple values
                break;
        }
        itemDone();
    }
    if (at != n) return "bytes after the store";
    return {};
}

}  // namespace

// Bytes other than letters, digits, "_", "." and "-" become % and two hex digits. The percent sign
// is escaped too, which keeps names apart: "a/b" gives "a%2Fb.cbor", but "a%2Fb" gives
// "a%252Fb.cbor".
std::string LocalStore::fileNameFor(std::string_view name) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        // A plain char may be negative, and its shifted value would then index before kHex.
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '.' || c == '-';
        if (plain) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    // The suffix keeps "." and ".." (and the empty name) from naming a folder.
    return out + ".cbor";
}

// A missing or unreadable file still gives a store, an empty one, so callers need not test for
// null.
std::shared_ptr<LocalStore> LocalStore::open(std::string_view name) {
    auto& stores = openStores();
    if (auto it = stores.find(name); it != stores.end()) return it->second;
    auto store = std::make_shared<LocalStore>(Token{}, std::string(name),
                                              dataRoot() / "stores" / fileNameFor(name));
    // Loaded before it is registered, so an exception here leaves no half-made store in the map.
    store->load();
    stores.emplace(std::string(name), store);
    return store;
}

// Goes on after a failure, so one store that cannot be written does not hold back the rest. It
// stays dirty and is tried again by the next call.
bool LocalStore::flushAll() {
    bool ok = true;
    for (auto& [name, store] : openStores())
        if (store->dirty() && !store->flush()) ok = false;
    return ok;
}

// Nothing is flushed. A caller still holding a store keeps that object, while the next open() of
// the name loads a separate one.
void LocalStore::resetAllForTests() { openStores().clear(); }

LocalStore::LocalStore(Token, std::string name, fs::path file)
    : name_(std::move(name)), file_(std::move(file)) {}

// A missing file is an ordinary first start and passes silently; one that is there but cannot be
// used is logged. The file itself stays as it is until a flush replaces it.
void LocalStore::load() {
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling link counts as present and is
    // reported as unreadable below.
    if (!fs::exists(fs::symlink_status(file_, ec)) || ec) return;
    std::string problem;
    nlohmann::json parsed;
    if (auto bytes = files::readBytesAt(file_, kMaxStoreBytes); !bytes) {
        problem = "not a regular file of at most " + std::to_string(kMaxStoreBytes) + " bytes";
    } else if (problem = cborBoundsProblem(*bytes); problem.empty()) {
        try {
            // The first flag demands that the whole input be used; the second turns parse errors
            // into a discarded value. The handlers below catch what can still be thrown, such as a
            // failed allocation.
            parsed = nlohmann::json::from_cbor(*bytes, true, false);
            if (parsed.is_discarded()) problem = "not valid CBOR";
            else if (!parsed.is_object()) problem = "not a map";
        } catch (const std::exception& e) {
            problem = e.what();
        } catch (...) {
            problem = "a decoding failure";
        }
    }
    if (!problem.empty()) {
        log("[LocalStore] store \"" + name_ + "\" is unreadable (" + problem + "); starting empty");
        return;
    }
    // Only an object gets this far; the lookups and writes by key depend on it.
    data_ = std::move(parsed);
}

bool LocalStore::has(std::string_view key) const { return data_.contains(std::string(key)); }

// The result is a copy, so changing it does not change the store. A key whose value is null gives
// a JSON null, not none.
std::optional<nlohmann::json> LocalStore::get(std::string_view key) const {
    auto it = data_.find(std::string(key));
    if (it == data_.end()) return std::nullopt;
    return *it;
}

// Marks the store dirty even when the new value equals the old one.
void LocalStore::set(std::string_view key, nlohmann::json value) {
    data_[std::string(key)] = std::move(value);
    dirty_ = true;
}

bool LocalStore::remove(std::string_view key) {
    bool removed = data_.erase(std::string(key)) > 0;
    // An earlier unsaved change stays marked, and removing an absent key does not make a clean
    // store dirty.
    dirty_ = dirty_ || removed;
    return removed;
}

void LocalStore::clear() {
    if (!data_.empty()) dirty_ = true;
    // An empty object, not null: load() accepts nothing but a map.
    data_ = nlohmann::json::object();
}

// The keys come sorted, as nlohmann::json keeps its objects in key order.
std::vector<std::string> LocalStore::keys() const {
    std::vector<std::string> out;
    for (auto it = data_.begin(); it != data_.end(); ++it) out.push_back(it.key());
    return out;
}

// Writes the whole store, dirty or not. The mark is cleared only after the write succeeded, so a
// failed flush is not forgotten.
bool LocalStore::flush() {
    const std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(data_);
    if (!files::writeBytesAtomicAt(file_, bytes)) {
        log("[LocalStore] store \"" + name_ + "\" could not be written");
        return false;
    }
    dirty_ = false;
    return true;
}

// Encodes the whole store to measure what a flush would write now, so each call costs as much as
// an encoding.
std::size_t LocalStore::size() const { return nlohmann::json::to_cbor(data_).size(); }

}  // namespace rt
