/*
 * Plays library sounds through an exchangeable back-end, either SDL_mixer or a silent recorder
 * that logs events. A library entry renders its samples on first use, Sound::play hands them to
 * the current back-end, and the returned SoundChannel refers to the playback by voice id. The
 * channel table holds weak references, so callers own their channels and a sound plays on without
 * one. Ends are noticed by polling: SoundMixer::poll collects finished voices and marks their
 * channels as ended at full length. Before a back-end is replaced its channels are ended, because
 * their final positions are read from it.
 */
#include "runtime/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <ostream>
#include <unordered_map>

#include "runtime/Log.h"

namespace rt {

// ---------------------------------------------------------------------------------------------
// Library entries

namespace detail {

// One registered sound, rendered at most once and shared by the library and the Sound objects made
// from it. Registering the name again puts a new entry in the library, while existing Sounds keep
// the old one.
struct SoundEntry {
    std::string name;
    SoundLibrary::Maker maker;
    SoundLibrary::LogFn log;
    std::shared_ptr<const SoundData> data;
    bool made = false;

    const std::shared_ptr<const SoundData>& get() {
        if (made) return data;
        // Set before the maker runs, so a failed sound is logged once and not tried again. After a
        // failure data still points to an empty SoundData, which callers can dereference.
        made = true;
        SoundData rendered;
        try {
            if (maker) rendered = maker();
        } catch (const std::exception& e) {
            log("sound could not be made: " + name + " (" + e.what() + ")");
            rendered = {};
        } catch (...) {
            log("sound could not be made: " + name);
            rendered = {};
        }
        // The channel count is checked before the division that uses it. Five samples in stereo
        // are refused, since they do not make whole frames.
        if (rendered.sampleRate <= 0 || (rendered.channels != 1 && rendered.channels != 2) ||
            rendered.samples.size() % std::size_t(rendered.channels) != 0) {
            log("sound has an unusable format: " + name);
            rendered = {};
        }
        // NaN and infinities become silence; std::clamp alone would let NaN through.
        for (float& s : rendered.samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        data = std::make_shared<const SoundData>(std::move(rendered));
        maker = nullptr;  // whatever it captured is no longer needed
        return data;
    }
};

}  // namespace detail

SoundLibrary::SoundLibrary(LogFn log) : log_(std::move(log)) {
    if (!log_) log_ = [](std::string_view line) { rt::log(line); };
}

SoundLibrary::~SoundLibrary() = default;

void SoundLibrary::registerSound(std::string name, Maker maker) {
    auto entry = std::make_shared<detail::SoundEntry>();
    entry->name = name;
    entry->maker = std::move(maker);
    entry->log = log_;
    entries_[std::move(name)] = std::move(entry);
}

bool SoundLibrary::has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

std::shared_ptr<Sound> SoundLibrary::make(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        log_("sound not in library: " + std::string(name));
        return nullptr;
    }
    return std::shared_ptr<Sound>(new Sound(it->second));
}

std::shared_ptr<const SoundData> SoundLibrary::data(std::string_view name) {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second->get();
}

std::vector<std::string> SoundLibrary::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) out.push_back(name);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Mixer state: the current back-end and the channels it plays

struct SoundChannelAccess {
    static std::shared_ptr<SoundChannel> make(std::string name, int voice, SoundTransform t, double lengthMs) {
        return std::shared_ptr<SoundChannel>(new SoundChannel(std::move(name), voice, t, lengthMs));
    }
    static int voice(const SoundChannel& c) { return c.voice_; }
    static double length(const SoundChannel& c) { return c.lengthMs_; }
    static void end(SoundChannel& c, double position) {
        c.playing_ = false;
        c.endPosition_ = position;
    }
};

namespace {

struct MixerState {
    std::unique_ptr<AudioBackend> backend = std::make_unique<RecordingBackend>();
    std::unordered_map<int, std::weak_ptr<SoundChannel>> channels;  // by voice id
};

MixerState& mixer() {
    static MixerState state;
    return state;
}

SoundTransform clamped(SoundTransform t) {
    // A volume that is not finite becomes silence rather than full volume, and such a pan becomes
    // the centre.
    t.volume = std::isfinite(t.volume) ? std::clamp(t.volume, 0.0, 1.0) : 0.0;
    t.pan = std::isfinite(t.pan) ? std::clamp(t.pan, -1.0, 1.0) : 0.0;
    return t;
}

// Ends every channel of the current back-end (before it is stopped or replaced).
void endAllChannels() {
    auto& m = mixer();
    for (auto& [voice, weak] : m.channels)
        if (auto ch = weak.lock()) SoundChannelAccess::end(*ch, m.backend->position(voice));
    m.channels.clear();
}

// next may be null while a device is being tried; the caller then has to install a back-end before
// anything else uses the mixer.
void replaceBackend(std::unique_ptr<AudioBackend> next) {
    auto& m = mixer();
    endAllChannels();
    m.backend.reset();  // closes a device before another one opens
    m.backend = std::move(next);
}

}  // namespace

void SoundChannel::stop() {
    if (!playing_) return;
    auto& m = mixer();
    // Read before the voice is stopped, as both back-ends return 0 for a voice they no longer
    // know.
    endPosition_ = m.backend->position(voice_);
    playing_ = false;
    m.backend->stop(voice_);
    m.channels.erase(voice_);
}

void SoundChannel::setSoundTransform(SoundTransform transform) {
    transform_ = clamped(transform);
    if (playing_) mixer().backend->setTransform(voice_, transform_);
}

double SoundChannel::position() const { return playing_ ? mixer().backend->position(voice_) : endPosition_; }

void SoundMixer::stopAll() {
    auto& m = mixer();
    endAllChannels();
    m.backend->stopAll();
}

void SoundMixer::poll() {
    auto& m = mixer();
    for (int voice : m.backend->takeFinished()) {
        auto it = m.channels.find(voice);
        // A finished voice may have no entry here, because the caller let go of its channel and an
        // earlier poll dropped it below.
        if (it == m.channels.end()) continue;
        if (auto ch = it->second.lock()) SoundChannelAccess::end(*ch, SoundChannelAccess::length(*ch));
        m.channels.erase(it);
    }
    // Channels nobody refers to any more are dropped from the table; their voices play on.
    std::erase_if(m.channels, [](const auto& kv) { return kv.second.expired(); });
}

AudioBackend& SoundMixer::backend() { return *mixer().backend; }

// ---------------------------------------------------------------------------------------------
// Sound objects

const std::string& Sound::name() const { return entry_->name; }

std::shared_ptr<const SoundData> Sound::data() const { return entry_->get(); }

double Sound::length() const { return entry_->get()->durationMs(); }

std::shared_ptr<SoundChannel> Sound::play(double startMs, int loops, SoundTransform transform) {
    const auto& data = entry_->get();
    if (!data || data->empty()) return nullptr;
    const double length = data->durationMs();
    // A negative or non-finite start counts as 0. A start at or past the end plays nothing and
    // gives null, as do an empty sound and a back-end that cannot start the voice.
    if (!std::isfinite(startMs) || startMs < 0) startMs = 0;
    if (startMs >= length) return nullptr;

    AudioBackend::Voice voice{entry_->name, data, startMs, loops, clamped(transform)};
    auto& m = mixer();
    const int id = m.backend->start(voice);
    if (id <= 0) return nullptr;
    auto channel = SoundChannelAccess::make(entry_->name, id, voice.transform, length);
    m.channels[id] = channel;
    return channel;
}

// ---------------------------------------------------------------------------------------------
// Recording back-end

std::ostream& operator<<(std::ostream& out, const SoundEvent& e) {
    out << '{' << e.kind;
    if (!e.name.empty()) out << ", " << e.name;
    if (e.kind == "play") out << ", loops " << e.loops;
    if (e.kind == "play" || e.kind == "volume") out << ", volume " << e.volume << ", pan " << e.pan;
    return out << '}';
}

int RecordingBackend::start(const Voice& voice) {
    if (active_.size() >= std::size_t(kMaxSoundChannels)) return 0;
    Active a;
    a.name = voice.name;
    a.startMs = voice.startMs;
    // A pass runs from the start offset to the end. A 1000 ms sound started at 400 with 3 loops
    // has passes of 600 ms and ends after 1800; after 700 ms position() gives 400 + 100 = 500.
    // Loops below 1 count as one pass.
    a.passMs = voice.data->durationMs() - voice.startMs;
    a.totalMs = a.passMs * std::max(1, voice.loops);
    const int id = nextVoice_++;
    active_.emplace(id, std::move(a));
    events_.push_back({"play", voice.name, voice.loops, voice.transform.volume, voice.transform.pan});
    return id;
}

void RecordingBackend::stop(int voice) {
    auto it = active_.find(voice);
    if (it == active_.end()) return;
    events_.push_back({"stop", it->second.name, 0, 0, 0});
    active_.erase(it);
}

void RecordingBackend::setTransform(int voice, SoundTransform t) {
    auto it = active_.find(voice);
    if (it == active_.end()) return;
    events_.push_back({"volume", it->second.name, 0, t.volume, t.pan});
}

void RecordingBackend::stopAll() {
    active_.clear();
    finished_.clear();
    events_.push_back({"stopAll", {}, 0, 0, 0});
}

double RecordingBackend::position(int voice) const {
    auto it = active_.find(voice);
    if (it == active_.end()) return 0;
    const Active& a = it->second;
    return a.passMs > 0 ? a.startMs + std::fmod(a.elapsedMs, a.passMs) : a.startMs;
}

std::vector<int> RecordingBackend::takeFinished() { return std::exchange(finished_, {}); }

void RecordingBackend::advance(double ms) {
    if (!std::isfinite(ms) || ms <= 0) return;
    // Time passes for the recorder in this method alone, so its playbacks reach their end just
    // when a caller advances it.
    for (auto it = active_.begin(); it != active_.end();) {
        it->second.elapsedMs += ms;
        if (it->second.elapsedMs >= it->second.totalMs) {
            finished_.push_back(it->first);
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
    // poll works on the current back-end, so a recorder that is not installed leaves it alone.
    if (&SoundMixer::backend() == this) SoundMixer::poll();
}

// ---------------------------------------------------------------------------------------------
// SDL2_mixer back-end

namespace {

// Number of playbacks that ended on each mixer channel. Written by SDL_mixer (on the audio
// thread, or inside a halt on the main thread); read on the main thread only.
std::array<std::atomic<unsigned>, kMaxSoundChannels> gChannelDone{};

void onChannelFinished(int channel) {
    // The callback just counts; the bookkeeping is left to retireFinished on the main thread,
    // whose acquire load pairs with this release.
    if (channel >= 0 && channel < kMaxSoundChannels) gChannelDone[channel].fetch_add(1, std::memory_order_release);
}

// A sound converted to the device's format, with chunks for the start offsets asked so far.
struct DevicePcm {
    // The weak reference tells whether a cache entry still belongs to the sound at its address.
    // The chunks point into bytes, which therefore must not be resized once one exists.
    std::weak_ptr<const SoundData> source;
    std::vector<Uint8> bytes;
    std::size_t frameBytes = 1;
    std::map<std::size_t, std::unique_ptr<Mix_Chunk>> chunks;  // by byte offset; not owned by SDL
};

// Each voice occupies one mixer channel. Its slot counts the playbacks begun there and the
// callback counts those ended, so equal counts mean the voice is over: with 3 begun and 2 ended
// the third is still playing.
class SdlMixerBackend final : public AudioBackend {
public:
    static std::unique_ptr<SdlMixerBackend> open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return nullptr;
        }
        if (Mix_OpenAudio(SoundData::kDefaultRate, AUDIO_S16SYS, 2, 1024) != 0) {
            error = Mix_GetError();
            // SDL subsystems are reference counted, so a successful init needs its own quit, here
            // on failure and otherwise in the destructor.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        auto backend = std::unique_ptr<SdlMixerBackend>(new SdlMixerBackend());
        int channels = 0;
        // The device may be opened with other settings than asked for, so conversion and offsets
        // use what it reports.
        Mix_QuerySpec(&backend->rate_, &backend->format_, &channels);
        backend->outChannels_ = channels;
        Mix_AllocateChannels(kMaxSoundChannels);
        // The counters are global and keep their values from one back-end to the next, so each
        // slot starts from the current count.
        for (int i = 0; i < kMaxSoundChannels; ++i) backend->slots_[i].started = gChannelDone[i].load();
        Mix_ChannelFinished(onChannelFinished);
        return backend;
    }

    ~SdlMixerBackend() override {
        // Halting comes first so that the mixer stops reading the sample buffers, which are freed
        // with the members after this body.
        Mix_HaltChannel(-1);
        Mix_ChannelFinished(nullptr);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int start(const Voice& voice) override {
        // Frees the slots of sounds that have ended since the last poll; their voices stay in
        // finished_ for the next one.
        retireFinished();
        int ch = -1;
        for (int i = 0; i < kMaxSoundChannels; ++i) {
            if (slots_[i].voice == 0 && !Mix_Playing(i)) {
                ch = i;
                break;
            }
        }
        if (ch < 0) return 0;
        auto pcm = pcmFor(voice.data);
        if (!pcm || pcm->bytes.empty()) return 0;
        Mix_Chunk* chunk = chunkAt(*pcm, voice.startMs);
        if (!chunk) return 0;

        apply(ch, voice.transform);
        Slot& slot = slots_[ch];
        slot.started += 1;  // counted before playing: an end can come at once
        // SDL_mixer counts the repeats after the first pass: 3 loops become 2, and 0 or less is
        // played once.
        if (Mix_PlayChannel(ch, chunk, std::max(1, voice.loops) - 1) < 0) {
            slot.started -= 1;
            return 0;
        }
        const int id = nextVoice_++;
        slot.voice = id;
        slot.pcm = std::move(pcm);
        slot.since = std::chrono::steady_clock::now();
        slot.startMs = voice.startMs;
        slot.passMs = voice.data->durationMs() - voice.startMs;
        voiceSlot_[id] = ch;
        return id;
    }

    void stop(int voice) override {
        auto it = voiceSlot_.find(voice);
        if (it == voiceSlot_.end()) return;
        const int ch = it->second;
        Mix_HaltChannel(ch);
        // The halt has run the callback, so the slot's counts agree again. Releasing it here keeps
        // the voice from being reported as finished.
        release(ch);
    }

    void setTransform(int voice, SoundTransform t) override {
        auto it = voiceSlot_.find(voice);
        if (it != voiceSlot_.end()) apply(it->second, t);
    }

    void stopAll() override {
        Mix_HaltChannel(-1);
        for (int i = 0; i < kMaxSoundChannels; ++i)
            if (slots_[i].voice) release(i);
        finished_.clear();
    }

    double position(int voice) const override {
        auto it = voiceSlot_.find(voice);
        if (it == voiceSlot_.end()) return 0;
        const Slot& s = slots_[it->second];
        // The position is estimated from the clock time since the start and wrapped at each pass;
        // the mixer is not asked.
        const double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.since).count();
        return s.passMs > 0 ? s.startMs + std::fmod(elapsed, s.passMs) : s.startMs;
    }

    std::vector<int> takeFinished() override {
        retireFinished();
        return std::exchange(finished_, {});
    }

    bool audible() const override { return true; }

private:
    struct Slot {
        int voice = 0;
        unsigned started = 0;  // playbacks begun on this mixer channel, compared with gChannelDone
        std::shared_ptr<DevicePcm> pcm;
        std::chrono::steady_clock::time_point since;
        double startMs = 0, passMs = 0;
    };

    SdlMixerBackend() = default;

    static void apply(int ch, SoundTransform t) {
        Mix_Volume(ch, int(std::lround(t.volume * MIX_MAX_VOLUME)));
        // Pan dims the far side and leaves the near one at full level: 0.5 gives left 128 and
        // right 255.
        const double left = t.pan > 0 ? 1 - t.pan : 1, right = t.pan < 0 ? 1 + t.pan : 1;
        Mix_SetPanning(ch, Uint8(std::lround(left * 255)), Uint8(std::lround(right * 255)));
    }

    void release(int ch) {
        Slot& s = slots_[ch];
        voiceSlot_.erase(s.voice);
        s.voice = 0;
        s.pcm.reset();
    }

    void retireFinished() {
        for (int i = 0; i < kMaxSoundChannels; ++i) {
            Slot& s = slots_[i];
            if (s.voice && gChannelDone[i].load(std::memory_order_acquire) == s.started) {
                finished_.push_back(s.voice);
                release(i);
            }
        }
    }

    std::shared_ptr<DevicePcm> pcmFor(const std::shared_ptr<const SoundData>& data) {
        // A converted sound is dropped when its source is gone and no slot holds it; a use count
        // of 1 is the cache's own reference.
        std::erase_if(cache_, [](const auto& kv) { return kv.second->source.expired() && kv.second.use_count() == 1; });
        auto it = cache_.find(data.get());
        // Another sound can come to lie at the address of a deleted one, so the address alone does
        // not prove a match.
        if (it != cache_.end() && it->second->source.lock() == data) return it->second;

        SDL_AudioCVT cvt;
        const int rc = SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, Uint8(data->channels), data->sampleRate, format_,
                                         Uint8(outChannels_), rate_);
        if (rc < 0) return nullptr;
        const std::size_t inBytes = data->samples.size() * sizeof(float);
        if (inBytes > std::size_t(INT32_MAX / std::max(1, cvt.len_mult))) return nullptr;
        auto pcm = std::make_shared<DevicePcm>();
        pcm->source = data;
        // SDL converts in place, so the buffer has to hold the largest intermediate size, len_mult
        // times the input. It is cut to the real length afterwards.
        pcm->bytes.resize(inBytes * std::size_t(std::max(1, cvt.len_mult)));
        std::memcpy(pcm->bytes.data(), data->samples.data(), inBytes);
        if (rc > 0) {
            cvt.buf = pcm->bytes.data();
            cvt.len = int(inBytes);
            if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
            pcm->bytes.resize(std::size_t(cvt.len_cvt));
        } else {
            pcm->bytes.resize(inBytes);
        }
        pcm->frameBytes = std::size_t(SDL_AUDIO_BITSIZE(format_) / 8) * std::size_t(std::max(1, outChannels_));
        cache_[data.get()] = pcm;
        return pcm;
    }

    Mix_Chunk* chunkAt(DevicePcm& pcm, double startMs) {
        const std::size_t frames = pcm.bytes.size() / pcm.frameBytes;
        // At a rate of 44100, 500 ms is frame 22050, which is byte 88200 in 16-bit stereo. The
        // start is held to the last frame, so that a late one cannot lead past the buffer.
        const auto startFrame = std::min<std::size_t>(std::size_t(startMs * rate_ / 1000.0), frames ? frames - 1 : 0);
        const std::size_t offset = startFrame * pcm.frameBytes;
        auto& chunk = pcm.chunks[offset];
        if (!chunk) {
            chunk = std::make_unique<Mix_Chunk>();
            // Marks the samples as not belonging to the chunk, so SDL_mixer would not free memory
            // owned by pcm.
            chunk->allocated = 0;
            chunk->abuf = pcm.bytes.data() + offset;
            chunk->alen = Uint32(frames * pcm.frameBytes - offset);
            chunk->volume = MIX_MAX_VOLUME;
        }
        return chunk->alen ? chunk.get() : nullptr;
    }

    int rate_ = SoundData::kDefaultRate;
    Uint16 format_ = AUDIO_S16SYS;
    int outChannels_ = 2;
    std::array<Slot, kMaxSoundChannels> slots_{};
    std::map<int, int> voiceSlot_;  // voice id -> mixer channel
    std::vector<int> finished_;
    // Starts at 1 because 0 stands for a free slot and, returned from start, for a failure.
    int nextVoice_ = 1;
    std::unordered_map<const SoundData*, std::shared_ptr<DevicePcm>> cache_;
};

}  // namespace

bool useSdlMixerBackend() {
    if (mixer().backend->audible()) return true;
    replaceBackend(nullptr);
    std::string error;
    if (auto sdl = SdlMixerBackend::open(error)) {
        mixer().backend = std::move(sdl);
        return true;
    }
    rt::log("[SOUND] audio output unavailable, continuing without sound: " + error);
    mixer().backend = std::make_unique<RecordingBackend>();
    return false;
}

RecordingBackend& useRecordingBackend() {
    auto recorder = std::make_unique<RecordingBackend>();
    // The object stays where it is when the pointer is moved, so the reference holds until another
    // back-end replaces this one.
    RecordingBackend& ref = *recorder;
    replaceBackend(std::move(recorder));
    return ref;
}

}  // namespace rt
