/*
 * Turns a picture name into bitmap data from memory, then the disk cache, then a download queue
 * driven by frame ticks, and hands it to the bitmaps waiting for that name. replaceBmd records
 * what a bitmap wants before a load begins. The disk decode and the download both end in store,
 * which fills picData_ before dispatchLoadEvent serves the waiting list. A missing or undecodable
 * cache file falls through to startURL. Decodes and requests finish later and capture this, so
 * their callbacks test alive_ first.
 */
#include "talvorn/construct/PicLoader.h"

#include <glib.h>

#include <algorithm>

#include "library/TalvornInterstitialSymbols.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "runtime/net/PictureLoader.h"
#include "talvorn/Path.h"
#include "talvorn/utils/StoragePlace.h"

namespace talvorn {

namespace {

// Built-in names and the library symbols that hold their pictures.
const std::map<std::string, std::string>& builtIns() {
    static const std::map<std::string, std::string> m = {
        {"frame_default_150", library::SYMBOL_DS_INTRS_FRAME_150},
        {"frame_default_177", library::SYMBOL_DS_INTRS_FRAME_177},
        {"close_default_150", library::SYMBOL_DS_INTRS_BTN_CLOSE_150},
        {"close_default_177", library::SYMBOL_DS_INTRS_BTN_CLOSE_177},
        {"ads_default", library::SYMBOL_DS_INTRS_ADS},
    };
    return m;
}

// Names longer than this are not looked up at all (no address of the service is).
constexpr std::size_t kMaxNameBytes = 4096;

}  // namespace

const std::string PicLoader::DIRECTORY = "talvorn/interstitialAds/images";

PicLoader::PicLoader(bool externalWrite, std::string directory)
    : externalWrite_(externalWrite),
      directory_(std::move(directory)),
      ticker_(std::make_shared<rt::EventDispatcher>()),
      tickKey_(rt::ListenerKey::unique()),
      alive_(std::make_shared<bool>(true)) {
    // The symbols are defined before their pictures are fetched. Built-ins go straight into
    // picData_, so replaceBmd finds them in memory; a symbol that yields no picture is left out,
    // and its name takes the ordinary route.
    library::defineTalvornInterstitialSymbols();
    for (const auto& [name, symbol] : builtIns())
        if (auto data = library::talvornInterstitialPicture(symbol)) picData_[name] = data;
}

// The flag is cleared first so that a late callback returns before it touches a member. Both
// containers are walked because an entry given up in ef has left objNeed_ while its last request
// may still be listed in loadingURLnow_.
PicLoader::~PicLoader() {
    *alive_ = false;
    listenToFrames(false);
    for (auto& [name, entry] : loadingURLnow_)
        if (entry->request) rt::HttpClient::get().cancel(entry->request);
    for (auto& entry : objNeed_)
        if (entry->request) rt::HttpClient::get().cancel(entry->request);
}

void PicLoader::debugLog(const std::string&) {}

bool PicLoader::builtIn(const std::string& name) { return builtIns().count(name) != 0; }

std::shared_ptr<rt::BitmapData> PicLoader::picture(const std::string& name) const {
    auto it = picData_.find(name);
    return it == picData_.end() ? nullptr : it->second;
}

std::string PicLoader::requested(const rt::Bitmap* bmp) const {
    for (const auto& [ref, want] : want_) {
        auto b = ref.lock();
        if (b.get() == bmp) return want.name;
    }
    return "";
}

std::string PicLoader::cacheFileName(const std::string& address) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    // Reading the bytes as unsigned keeps those above 127 positive, so both halves index hex
    // within 0 to 15. For example, "a.b/c d" becomes "a$b#c%20d".
    for (unsigned char c : address) {
        if (c == ':') out += '@';
        else if (c == '/') out += '#';
        else if (c == '.') out += '$';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // An empty address needs a file name too, and a lone "%" is free because an escaped byte has
    // two digits after the sign.
    if (out.empty()) out = "%";
    if (out.size() <= MAX_FILE_NAME_BYTES) return out;
    gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(address.data()),
                                             address.size());
    std::string digest = sum ? sum : "";
    g_free(sum);
    // The cut never splits a "%XX" (its three bytes stay together or go together).
    std::size_t keep = MAX_FILE_NAME_BYTES - 1 - digest.size();
    // The digest has 64 hex digits, so keep starts at 255 - 1 - 64 = 190. A "%" at index 189
    // lowers it to 189 and one at index 188 to 188, giving names of 253 to 255 bytes. The "~"
    // marks a cut name, since that sign is otherwise written "%7E".
    if (keep >= 1 && out[keep - 1] == '%') keep -= 1;
    else if (keep >= 2 && out[keep - 2] == '%') keep -= 2;
    return out.substr(0, keep) + "~" + digest;
}

std::optional<std::string> PicLoader::addressOf(const std::string& name) {
    if (name.size() > kMaxNameBytes) return std::nullopt;
    if (name.find("://") != std::string::npos) {
        // A name with "://" that is refused here is not tried again as a plain picture name.
        if (!Path::pictureAllowed(name)) return std::nullopt;
        return name;
    }
    return Path::icon(name);
}

std::vector<PicLoader::QueueEntry> PicLoader::queue() const {
    std::vector<QueueEntry> out;
    for (const auto& e : objNeed_) out.push_back(*e);
    return out;
}

void PicLoader::set(rt::Bitmap& bmp, const std::shared_ptr<rt::BitmapData>& data, double bw, double bh) {
    bmp.bitmapData = data;
    // The scale left from the previous picture is cleared first, so a side passed as -1 shows the
    // new picture at its own size.
    bmp.setScaleX(1);
    bmp.setScaleY(1);
    if (bw != -1) bmp.setWidth(bw);
    if (bh != -1) bmp.setHeight(bh);
}

void PicLoader::replaceBmd(const std::shared_ptr<rt::Bitmap>& bmp, double bw, double bh, const std::string& picUrl) {
    if (!bmp || picUrl.empty()) return;
    BitmapRef ref = bmp;
    if (auto data = picture(picUrl)) {
        want_[ref] = Want{picUrl, bw, bh, false};
        set(*bmp, data, bw, bh);
        return;
    }
    want_[ref] = Want{picUrl, bw, bh, true};
    auto& waiting = bmpListener_[picUrl];
    // A bitmap that asks twice for the same name is listed once; the want written above already
    // carries the newer size.
    bool listed = std::any_of(waiting.begin(), waiting.end(), [&](const BitmapRef& w) { return w.lock() == bmp; });
    if (!listed) waiting.push_back(ref);
    tryLoadFromDisk(picUrl);
}

std::string PicLoader::cachePath(const std::string& name) const { return directory_ + "/" + cacheFileName(name); }

void PicLoader::tryLoadFromDisk(const std::string& name) {
    // One decode per name is enough, because its result goes to the whole waiting list, including
    // bitmaps added meanwhile.
    if (loadingDISKnow_.count(name)) return;
    rt::Folder folder = StoragePlace::folder(externalWrite_);
    std::optional<std::vector<std::uint8_t>> bytes;
    if (name.size() <= kMaxNameBytes) {
        auto path = rt::files::resolve(folder, cachePath(name));
        if (path && rt::files::sizeAt(*path) > 0) bytes = rt::files::readBytesAt(*path, MAX_PICTURE_BYTES);
    }
    if (!bytes || bytes->empty()) {
        startURL(name);
        return;
    }
    loadingDISKnow_.insert(name);
    std::weak_ptr<bool> alive = alive_;
    rt::decodePictureLater(
        std::move(*bytes),
        [this, alive, name](std::shared_ptr<rt::BitmapData> data) {
            if (alive.expired() || !*alive.lock()) return;
            loadingDISKnow_.erase(name);
            if (!data) {
                // The name has left loadingDISKnow_ by now, and a download that succeeds writes
                // the cache file again.
                startURL(name);
                return;
            }
            store(name, std::move(data));
        },
        [this, alive, name](const std::string& why) {
            if (alive.expired() || !*alive.lock()) return;
            debugLog("[PicLoader] cache file of " + name + " not taken: " + why);
            loadingDISKnow_.erase(name);
            startURL(name);
        });
}

void PicLoader::startURL(const std::string& name) {
    // A name is queued at most once. A new entry starts with timer 0 and no tries, so the next
    // tick starts its first download, also for a name that was given up earlier.
    for (const auto& e : objNeed_)
        if (e->picUrl == name) return;
    auto entry = std::make_shared<QueueEntry>();
    entry->picUrl = name;
    objNeed_.push_back(entry);
    listenToFrames(true);
}

void PicLoader::listenToFrames(bool on) {
    if (on == ticking_) return;
    ticking_ = on;
    if (on) {
        ticker_->addEventListener(rt::Event::ENTER_FRAME, tickKey_, [this](rt::Event&) { ef(); });
    } else {
        ticker_->removeEventListener(rt::Event::ENTER_FRAME, tickKey_);
    }
}

void PicLoader::ef() {
    // Walking from the back lets an entry be erased without skipping the ones still to be visited.
    for (std::size_t i = objNeed_.size(); i-- > 0;) {
        if (i >= objNeed_.size()) continue;
        std::shared_ptr<QueueEntry> entry = objNeed_[i];
        if (!entry || entry->loaded) {
            objNeed_.erase(objNeed_.begin() + std::ptrdiff_t(i));
            continue;
        }
        entry->loadTimer -= 1;
        if (entry->loadTimer > 0) continue;
        entry->loadTry += 1;
        // The count passes 5 only after the wait of the fifth try has run out. Bitmaps stay in
        // bmpListener_ and a request still running is not cancelled here, so a late answer can
        // still serve them.
        if (entry->loadTry > LOADER_MAX_TRY) {
            debugLog("[PicLoader] given up: " + entry->picUrl);
            objNeed_.erase(objNeed_.begin() + std::ptrdiff_t(i));
            continue;
        }
        // The wait grows with each try: 60, 120, 180, 240 and 300 ticks, 900 together.
        entry->loadTimer = entry->loadTry * LOADER_DELAY;
        startLoadPic(entry);
    }
    if (objNeed_.empty()) listenToFrames(false);
}

void PicLoader::startLoadPic(const std::shared_ptr<QueueEntry>& entry) {
    auto& client = rt::HttpClient::get();
    // A request still unanswered when the next try is due is dropped, so an entry has one running
    // request at most.
    if (entry->request) client.cancel(entry->request);
    entry->request = 0;
    auto address = addressOf(entry->picUrl);
    // A name without an address still uses up the try, so ef drops it from the queue after the
    // usual count.
    if (!address) {
        debugLog("[PicLoader] no address for " + entry->picUrl.substr(0, 200));
        return;
    }
    rt::HttpCall call;
    call.address = *address;
    call.maxBytes = MAX_PICTURE_BYTES;
    call.connectTimeoutMs = rt::HttpRequest::kDefaultTimeoutMs;
    call.timeoutMs = rt::HttpRequest::kDefaultTimeoutMs;
    loadingURLnow_[entry->picUrl] = entry;
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<QueueEntry> weakEntry = entry;
    std::string name = entry->picUrl;
    entry->request = client.start(std::move(call), [this, alive, weakEntry, name](rt::HttpResult r) {
        if (alive.expired() || !*alive.lock()) return;
        auto e = weakEntry.lock();
        if (e) e->request = 0;
        auto it = loadingURLnow_.find(name);
        // The record is removed only if it is still this entry's. A name given up and asked for
        // again may have put a newer entry under the same key, and that one must stay.
        if (it != loadingURLnow_.end() && it->second == e) loadingURLnow_.erase(it);
        // The entry stays in the queue after a failure, and its timer in ef starts the next try.
        if (r.failed || r.status < 200 || r.status >= 300) {
            debugLog("[PicLoader] try failed for " + name + ": " + r.error);
            return;
        }
        // An answer that is no picture counts as a failed try.
        if (picLoadedFromServer(name, std::move(r.body)) && e) e->loaded = true;
    });
}

bool PicLoader::picLoadedFromServer(const std::string& name, std::vector<std::uint8_t> bytes) {
    std::string why;
    auto data = rt::PictureLoader::decode(bytes, why);
    if (!data) {
        debugLog("[PicLoader] " + name + ": " + why);
        return false;
    }
    // The bytes the decoder took are kept as they came.
    if (name.size() <= kMaxNameBytes) {
        rt::Folder folder = StoragePlace::folder(externalWrite_);
        // Caching is optional: if the folder or the file cannot be written, the picture is still
        // stored and the download counts as done.
        if (rt::files::createDirectories(folder, directory_)) {
            if (!rt::files::writeBytesAtomic(folder, cachePath(name), bytes))
                debugLog("[PicLoader] cache file not written for " + name);
        }
    }
    store(name, std::move(data));
    return true;
}

void PicLoader::store(const std::string& name, std::shared_ptr<rt::BitmapData> data) {
    picData_[name] = std::move(data);
    // picData_ must be filled before this call, which reads the picture back by name. onPicture
    // runs last, when the waiting bitmaps already show it.
    dispatchLoadEvent(name);
    if (onPicture) onPicture(name);
}

void PicLoader::dispatchLoadEvent(const std::string& name) {
    auto listeners = bmpListener_.find(name);
    if (listeners == bmpListener_.end()) return;
    // The list is moved out and its key erased before the bitmaps are set, so a later request for
    // the name starts with a fresh list.
    std::vector<BitmapRef> waiting = std::move(listeners->second);
    bmpListener_.erase(listeners);
    auto data = picture(name);
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        auto bmp = it->lock();
        if (!bmp) continue;
        auto w = want_.find(*it);
        // A bitmap asked for another name since waits for that one only.
        if (w == want_.end() || w->second.name != name) continue;
        if (w->second.sizePending) {
            set(*bmp, data, w->second.width, w->second.height);
            w->second.sizePending = false;
        } else {
            set(*bmp, data, -1, -1);
        }
    }
    // Wants of destroyed bitmaps are swept out here, as nothing else erases them. The map orders
    // its keys by owner, so an expired key keeps its place.
    for (auto it = want_.begin(); it != want_.end();) {
        if (it->first.expired()) it = want_.erase(it);
        else ++it;
    }
}

}  // namespace talvorn
