#pragma once
// The picture cache of the cross-promotion views: pictures by name for bitmaps on screen.
//
// A name is one of the five built-in pictures ("frame_default_150", "frame_default_177",
// "close_default_150", "close_default_177", "ads_default"), a picture address (https, or
// http to a loopback address) or a plain picture name of the service (its "images/uploads/").
// A picture in memory is set at once; otherwise the disk cache is read (decoded on a later
// turn), and then the picture is downloaded: the first try on the first frame tick after it
// is queued, the next ones 60, 180, 360 and 600 ticks later (LOADER_DELAY x the number of the
// try), given up 900 ticks after the first; a name given up may be asked for again.
//
// Each bitmap on screen shows the picture of the last name asked for it: a picture that comes
// late for a name asked before does not replace it. The size asked (-1 keeps a side as the
// picture has it) is applied when the picture is set. Waiting bitmaps are held weakly.
//
// Disk files hold the bytes exactly as they came (a PNG stays a PNG with its transparency, a
// JPEG keeps its quality), once the decoder has taken them, each written atomically; the file
// name is a single path element of at most 255 bytes that no other address shares (see
// cacheFileName). Files and answers are outside data: at most MAX_PICTURE_BYTES are read or
// downloaded and the decoder's size bounds apply (rt::decodeImage).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/Display.h"
#include "runtime/Events.h"
#include "runtime/net/HttpClient.h"

namespace talvorn {

class PicLoader {
public:
    static constexpr int LOADER_DELAY = 60;
    static constexpr int LOADER_MAX_TRY = 5;
    static constexpr std::size_t MAX_PICTURE_BYTES = 8u * 1024 * 1024;
    static constexpr std::size_t MAX_FILE_NAME_BYTES = 255;
    static const std::string DIRECTORY;  // "talvorn/interstitialAds/images"

    // externalWrite: the cache goes under the documents folder, else the app's private storage.
    explicit PicLoader(bool externalWrite, std::string directory = DIRECTORY);
    ~PicLoader();
    PicLoader(const PicLoader&) = delete;
    PicLoader& operator=(const PicLoader&) = delete;

    // Gives `bmp` the picture named picUrl at bw x bh (-1 keeps that side). An empty name or
    // no bitmap does nothing.
    void replaceBmd(const std::shared_ptr<rt::Bitmap>& bmp, double bw, double bh, const std::string& picUrl);

    // The picture of a name when it is in memory (built-ins included), else none.
    std::shared_ptr<rt::BitmapData> picture(const std::string& name) const;
    bool has(const std::string& name) const { return picture(name) != nullptr; }
    // The name `bmp` waits for or shows from its last request ("" when none).
    std::string requested(const rt::Bitmap* bmp) const;

    // Called after a picture for the name arrived (disk or download) and was handed out.
    std::function<void(const std::string& name)> onPicture;

    // The cache file of an address: ":" as "@", "/" as "#", "." as "$", letters, digits, "_"
    // and "-" as they are and every other byte (those three signs and "%" included) as "%XX",
    // so that two addresses never share a name; a name that would pass MAX_FILE_NAME_BYTES is
    // cut and ends in "~" and the SHA-256 of the address.
    static std::string cacheFileName(const std::string& address);
    // The address a name is fetched from: the name itself when it is an address, the
    // service's picture folder for a plain picture name; none when neither.
    static std::optional<std::string> addressOf(const std::string& name);
    static bool builtIn(const std::string& name);

    // Diagnostics: writes nothing.
    static void debugLog(const std::string& str);

    // State for tests: the names in the download queue with their tries.
    struct QueueEntry {
        std::string picUrl;
        bool loaded = false;
        int loadTimer = 0;
        int loadTry = 0;
        rt::HttpClient::Id request = 0;
    };
    std::vector<QueueEntry> queue() const;

private:
    struct Want {
        std::string name;
        double width = -1, height = -1;
        bool sizePending = false;
    };
    using BitmapRef = std::weak_ptr<rt::Bitmap>;

    void set(rt::Bitmap& bmp, const std::shared_ptr<rt::BitmapData>& data, double bw, double bh);
    void tryLoadFromDisk(const std::string& name);
    void startURL(const std::string& name);
    void ef();
    void startLoadPic(const std::shared_ptr<QueueEntry>& entry);
    bool picLoadedFromServer(const std::string& name, std::vector<std::uint8_t> bytes);
    void store(const std::string& name, std::shared_ptr<rt::BitmapData> data);
    void dispatchLoadEvent(const std::string& name);
    std::string cachePath(const std::string& name) const;
    void listenToFrames(bool on);

    bool externalWrite_;
    std::string directory_;
    std::map<std::string, std::shared_ptr<rt::BitmapData>> picData_;
    std::vector<std::shared_ptr<QueueEntry>> objNeed_;
    std::map<std::string, std::shared_ptr<QueueEntry>> loadingURLnow_;
    std::set<std::string> loadingDISKnow_;
    std::map<std::string, std::vector<BitmapRef>> bmpListener_;
    std::map<BitmapRef, Want, std::owner_less<BitmapRef>> want_;
    std::shared_ptr<rt::EventDispatcher> ticker_;
    rt::ListenerKey tickKey_;
    bool ticking_ = false;
    std::shared_ptr<bool> alive_;
};

}  // namespace talvorn
