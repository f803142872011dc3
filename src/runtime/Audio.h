#pragma once
// Sound playback: rendered PCM, the registry of named library sounds, playing channels with
// volume and pan, and the audio back-ends behind them.
//
// Everything here runs on the main thread. The program picks a back-end once at start
// (useSdlMixerBackend() for real output, useRecordingBackend() for tests and headless runs;
// until then a silent recording back-end is in place) and calls SoundMixer::poll() once a frame
// so that channels whose sound has played out report playing() == false.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

// Rendered sound: interleaved float PCM, one or two channels, samples in [-1, 1].
struct SoundData {
    static constexpr int kDefaultRate = 44100;
    int sampleRate = kDefaultRate;
    int channels = 1;  // 1 = mono, 2 = stereo (left, right, left, right, ...)
    std::vector<float> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    double durationMs() const { return sampleRate > 0 ? double(frames()) * 1000.0 / sampleRate : 0.0; }
    bool empty() const { return frames() == 0; }
};

// Volume 0..1 and pan -1 (left) .. 1 (right); values outside are clamped when applied.
struct SoundTransform {
    double volume = 1;
    double pan = 0;
    bool operator==(const SoundTransform&) const = default;
};

// Most voices that may sound at once; a further play() gets no channel.
inline constexpr int kMaxSoundChannels = 32;

// One started playback of a sound. It stays valid after the sound ended or was stopped.
class SoundChannel {
public:
    void stop();
    SoundTransform soundTransform() const { return transform_; }
    void setSoundTransform(SoundTransform transform);
    // Milliseconds into the sound (within the current pass when looping).
    double position() const;
    bool playing() const { return playing_; }
    const std::string& name() const { return name_; }

private:
    friend struct SoundChannelAccess;
    SoundChannel(std::string name, int voice, SoundTransform transform, double lengthMs)
        : name_(std::move(name)), voice_(voice), transform_(transform), lengthMs_(lengthMs) {}

    std::string name_;
    int voice_ = 0;
    SoundTransform transform_;
    double lengthMs_ = 0;
    bool playing_ = true;
    double endPosition_ = 0;
};

namespace detail {
struct SoundEntry;
}

// One library sound object. Its PCM is rendered on first need and shared by every object
// made from the same library name.
class Sound {
public:
    const std::string& name() const;
    // Length in milliseconds (0 when the sound could not be made).
    double length() const;
    // Plays `loops` times (0 and 1 both play once) from `startMs`; every pass restarts there.
    // Returns nullptr when no channel is available or the sound is empty.
    std::shared_ptr<SoundChannel> play(double startMs = 0, int loops = 0, SoundTransform transform = {});
    std::shared_ptr<const SoundData> data() const;

private:
    friend class SoundLibrary;
    explicit Sound(std::shared_ptr<detail::SoundEntry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<detail::SoundEntry> entry_;
};

// Registry of named sounds. Makers run lazily, once per name, and their result is cached.
class SoundLibrary {
public:
    using Maker = std::function<SoundData()>;
    using LogFn = std::function<void(std::string_view)>;

    // `log` receives the library's log lines; empty means rt::log.
    explicit SoundLibrary(LogFn log = {});
    ~SoundLibrary();
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    // Registering a name again replaces its maker for sound objects made afterwards.
    void registerSound(std::string name, Maker maker);
    bool has(std::string_view name) const;
    // A new sound object, or nullptr (and the log line "sound not in library: NAME").
    std::shared_ptr<Sound> make(std::string_view name);
    // The rendered PCM of a name, or nullptr when unknown.
    std::shared_ptr<const SoundData> data(std::string_view name);
    std::vector<std::string> names() const;

private:
    LogFn log_;
    std::map<std::string, std::shared_ptr<detail::SoundEntry>, std::less<>> entries_;
};

// Interface of an audio output. Voices are identified by positive ids that are never reused.
class AudioBackend {
public:
    struct Voice {
        std::string name;
        std::shared_ptr<const SoundData> data;  // never empty
        double startMs = 0;                     // 0 <= startMs < data->durationMs()
        int loops = 1;                          // as asked by the caller (0 and 1 = once)
        SoundTransform transform;               // already clamped
    };

    virtual ~AudioBackend() = default;
    // Starts a voice; returns its id, or 0 when the back-end refuses (no free channel).
    virtual int start(const Voice& voice) = 0;
    virtual void stop(int voice) = 0;
    virtual void setTransform(int voice, SoundTransform transform) = 0;
    virtual void stopAll() = 0;
    virtual double position(int voice) const = 0;
    // Voices that played out on their own since the last call (main thread).
    virtual std::vector<int> takeFinished() = 0;
    // True when sound actually reaches a device.
    virtual bool audible() const = 0;
};

// What a recording back-end saw: {"play", name, loops, volume, pan}, {"stop", name},
// {"volume", name, volume, pan}, {"stopAll"}.
struct SoundEvent {
    std::string kind;
    std::string name;
    int loops = 0;
    double volume = 0;
    double pan = 0;
    bool operator==(const SoundEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SoundEvent& event);

// Silent back-end that records what happens and runs on a clock of its own, moved by advance().
class RecordingBackend final : public AudioBackend {
public:
    const std::vector<SoundEvent>& events() const { return events_; }
    void clear() { events_.clear(); }
    // Moves the clock; voices that have played all their passes end (their channels with them).
    void advance(double ms);

    int start(const Voice& voice) override;
    void stop(int voice) override;
    void setTransform(int voice, SoundTransform transform) override;
    void stopAll() override;
    double position(int voice) const override;
    std::vector<int> takeFinished() override;
    bool audible() const override { return false; }

private:
    struct Active {
        std::string name;
        double startMs = 0, passMs = 0, totalMs = 0, elapsedMs = 0;
    };
    std::map<int, Active> active_;
    std::vector<int> finished_;
    std::vector<SoundEvent> events_;
    int nextVoice_ = 1;
};

class SoundMixer {
public:
    SoundMixer() = delete;
    // Stops every channel at once.
    static void stopAll();
    // Once a frame: ends the channels whose sound has played out.
    static void poll();
    static AudioBackend& backend();
};

// Opens the audio device through SDL2_mixer. When it cannot be opened, logs one line, stays
// silent (a recording back-end) and returns false. Channels of the previous back-end stop.
bool useSdlMixerBackend();
// Replaces the back-end with a fresh recorder (this also closes an SDL device) and returns it;
// the reference is valid until the next use...Backend() call.
RecordingBackend& useRecordingBackend();

}  // namespace rt
