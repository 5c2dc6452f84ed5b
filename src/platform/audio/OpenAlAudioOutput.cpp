/*
 * Turns each frame's list of voices into OpenAL state. Opening tries the default device first and
 * falls back to a loopback device that renders into memory. Mix is then called once per frame: it
 * places the listener, takes back the sources of voices no longer listed, binds new voices to a
 * clip buffer and a source, and updates the bound ones. Voices are matched between frames by id,
 * so an id must stay the same for as long as its sound lasts. Buffers are shared by voices playing
 * the same clip and are dropped once the clip has died.
 */
#include "platform/audio/OpenAlAudioOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace wf {
namespace {

constexpr int kLoopbackRate = 44100;          // Hz
// At 44100 Hz this caps one mix at 11025 frames, so a one-second stall renders a quarter of a
// second and the rest is not caught up.
constexpr float kLongestLoopbackMix = 0.25f;  // s rendered per frame at most, after a stall

bool alcStarted = false;  // OpenAL Soft reads its configuration on the first ALC call of the process

// With no card (/dev/snd) and no sound server, every real driver fails; OpenAL Soft's null driver must be
// picked before OpenAL starts, since a setting made after the first failed open is never read.
void PreferNullDriverWithoutSoundHardware() {
  // Only the first call in the process can have an effect; later opens leave the environment as it
  // is.
  if (alcStarted) return;
  alcStarted = true;
  // A driver, configuration file or sound server named in the environment takes precedence over
  // the guess below.
  if (std::getenv("ALSOFT_DRIVERS") || std::getenv("ALSOFT_CONF") || std::getenv("PULSE_SERVER")) return;
  std::error_code ec;
  if (std::filesystem::exists("/dev/snd", ec)) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    const std::filesystem::path dir(runtime);
    if (std::filesystem::exists(dir / "pulse" / "native", ec) ||
        std::filesystem::exists(dir / "pipewire-0", ec))
      return;
  }
  setenv("ALSOFT_DRIVERS", "null", 0);
}

// OpenAL is right-handed with -Z forward; the game is left-handed with +Z forward.
void ToAl(const Vec3& v, ALfloat out[3]) {
  // Negating one axis switches handedness: the game's forward (0, 0, 1) becomes OpenAL's (0, 0,
  // -1), and x and y pass unchanged.
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

}  // namespace

struct OpenAlAudioOutput::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string deviceName;
  std::string driver;
  bool loopback = false;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  std::vector<float> scratch;
  float lastPeak[2] = {0, 0};  // left, right

  struct Bound {
    ALuint source;
    // The pause state last sent to OpenAL. Mix compares against it because alSourcePlay on a
    // source already playing would restart it from the beginning.
    bool paused;
  };
  std::unordered_map<uint64_t, Bound> bound;  // voice id -> source
  std::vector<ALuint> freeSources;
  int poolSize = 0;
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer;
  };
  // Keyed by raw address, which does not keep the clip alive; the weak pointer tells whether the
  // entry still belongs to the clip now at that address.
  std::unordered_map<const AudioClip*, Buffer> buffers;

  // Order matters: AL calls need the context current, sources go before the buffers attached to
  // them, and the context is destroyed before its device is closed.
  ~Impl() {
    if (context) {
      alcMakeContextCurrent(context);
      for (auto& [id, b] : bound) {
        alSourceStop(b.source);
        alDeleteSources(1, &b.source);
      }
      if (!freeSources.empty()) alDeleteSources(static_cast<ALsizei>(freeSources.size()), freeSources.data());
      for (auto& [clip, b] : buffers)
        alDeleteBuffers(1, &b.buffer);
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }

  bool OpenDefault() {
    device = alcOpenDevice(nullptr);
    if (!device) return false;
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) return false;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    deviceName = name ? name : "default";
    // OpenAL Soft names every device "OpenAL Soft"; the driver list it was started with tells them apart.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    driver = drivers && *drivers ? drivers : "default";
    return true;
  }

  bool OpenLoopback() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    // Kept as a member because Mix calls it every frame; the other two entry points are needed
    // only while opening.
    renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !renderSamples) return false;
    device = open(nullptr);
    if (!device) return false;
    // A failure from here on leaves the device open in the member, and the destructor closes it.
    if (!supported(device, kLoopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) return false;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 kLoopbackRate,
                                 0};
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) return false;
    deviceName = "loopback";
    driver = "loopback";
    loopback = true;
    return true;
  }

  // Undoes a failed OpenDefault so that OpenLoopback starts with null handles. It deletes no
  // sources or buffers, as none are made before the first Mix.
  void Close() {
    if (context) {
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
      context = nullptr;
    }
    if (device) alcCloseDevice(device);
    device = nullptr;
    loopback = false;
  }

  // Returns the clip's buffer, uploading it on first use, or 0 if OpenAL refuses. A failure is not
  // cached, so the next Mix tries again. The clip must not be null.
  ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers.find(clip.get());
    if (it != buffers.end() && it->second.clip.lock() == clip) return it->second.buffer;
    if (it != buffers.end()) {  // a dead clip's address was reused
      alDeleteBuffers(1, &it->second.buffer);
      buffers.erase(it);
    }
    std::vector<ALshort> pcm(clip->samples().size());
    std::transform(clip->samples().begin(), clip->samples().end(), pcm.begin(), [](float s) {
      // Clamping first keeps loud samples from wrapping in 16 bits: 1.5 becomes 32767, -1 becomes
      // -32767 and 0.5 becomes 16384.
      return static_cast<ALshort>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    ALuint buffer = 0;
    // Clears any older error, so the check below reports only on this upload.
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(ALshort)),
                 clip->sampleRate());
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    buffers[clip.get()] = {clip, buffer};
    return buffer;
  }

  // A free source, or 0 when OpenAL has no more (the voice is then not heard).
  ALuint AcquireSource() {
    if (!freeSources.empty()) {
      ALuint s = freeSources.back();
      freeSources.pop_back();
      return s;
    }
    ALuint s = 0;
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;
    ++poolSize;
    return s;
  }

  void Release(ALuint source) {
    alSourceStop(source);
    // Detaches the buffer, since OpenAL will not delete one that a source still holds.
    alSourcei(source, AL_BUFFER, 0);
    freeSources.push_back(source);
  }

  // Sources are reused, so each branch must set whatever the other could have left behind:
  // relative mode, position and roll-off.
  static void Apply(ALuint source, const AudioVoice& v) {
    alSourcef(source, AL_GAIN, v.gain);
    alSourcef(source, AL_PITCH, std::max(v.pitch, 0.0f));
    alSourcei(source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    if (v.spatial) {
      ALfloat p[3];
      ToAl(v.position, p);
      alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
      alSourcefv(source, AL_POSITION, p);
      // With the clamped inverse model, a minDistance of 2 heard from 8 away gives 2 / (2 + 6) =
      // 0.25 of the gain. The floor keeps the reference distance above zero.
      alSourcef(source, AL_REFERENCE_DISTANCE, std::max(v.minDistance, 0.01f));
      alSourcef(source, AL_MAX_DISTANCE, std::max(v.maxDistance, v.minDistance));
      alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
      // Sits exactly on the listener with no roll-off, so distance and direction have no effect.
      const ALfloat zero[3] = {0, 0, 0};
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcefv(source, AL_POSITION, zero);
      alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    }
  }

  void Mix(const AudioListenerState& ears, const std::vector<AudioVoice>& voices, float dt) {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);

    ALfloat position[3];
    ToAl(ears.position, position);
    ALfloat orientation[6];
    ToAl(ears.forward, orientation);
    ToAl(ears.up, orientation + 3);
    alListenerf(AL_GAIN, ears.volume);
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_ORIENTATION, orientation);

    // Voices that ended since the last frame give their source back first, so this frame can reuse it.
    std::unordered_set<uint64_t> live;
    for (const AudioVoice& v : voices)
      live.insert(v.id);
    for (auto it = bound.begin(); it != bound.end();) {
      if (live.count(it->first)) {
        ++it;
        continue;
      }
      Release(it->second.source);
      it = bound.erase(it);
    }

    for (const AudioVoice& v : voices) {
      auto it = bound.find(v.id);
      if (it == bound.end()) {
        if (!v.clip) continue;
        const ALuint buffer = BufferFor(v.clip);
        const ALuint source = buffer ? AcquireSource() : 0;
        // The voice stays unbound, so the next Mix tries it again with the offset it has by then.
        if (!source) continue;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        Apply(source, v);
        // Set after the buffer, which gives the offset its meaning, and kept 1 ms short of the end
        // because OpenAL rejects an offset past it: 0.45 in a 0.45 s clip becomes 0.449.
        alSourcef(source, AL_SEC_OFFSET, std::min(v.offset, std::max(0.0f, v.clip->length() - 0.001f)));
        if (!v.paused) alSourcePlay(source);
        bound[v.id] = {source, v.paused};
        continue;
      }
      Bound& b = it->second;
      Apply(b.source, v);
      if (v.paused != b.paused) {
        if (v.paused)
          alSourcePause(b.source);
        else
          alSourcePlay(b.source);
        b.paused = v.paused;
      }
    }

    // Runs after ended voices have released their sources, as an attached buffer cannot be
    // deleted.
    for (auto it = buffers.begin(); it != buffers.end();) {
      if (it->second.clip.expired()) {
        alDeleteBuffers(1, &it->second.buffer);
        it = buffers.erase(it);
      } else {
        ++it;
      }
    }

    if (loopback) {
      // A loopback device advances only when asked to render, so this call is what moves its
      // sounds on. A dt of 1/60 s gives 735 stereo frames, or 1470 floats.
      const int frames =
          static_cast<int>(std::lround(std::clamp(dt, 0.0f, kLongestLoopbackMix) * kLoopbackRate));
      scratch.resize(static_cast<size_t>(frames) * 2);
      lastPeak[0] = lastPeak[1] = 0;
      if (frames > 0) {
        renderSamples(device, scratch.data(), frames);
        // Samples are interleaved, so even indexes are left and odd ones right.
        for (size_t i = 0; i < scratch.size(); ++i)
          lastPeak[i % 2] = std::max(lastPeak[i % 2], std::abs(scratch[i]));
      }
    }
  }
};

OpenAlAudioOutput::OpenAlAudioOutput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenAlAudioOutput::~OpenAlAudioOutput() = default;

std::unique_ptr<OpenAlAudioOutput> OpenAlAudioOutput::Open() {
  PreferNullDriverWithoutSoundHardware();
  auto impl = std::make_unique<Impl>();
  if (!impl->OpenDefault()) {
    impl->Close();
    if (!impl->OpenLoopback()) return nullptr;
  }
  // The distance model belongs to the current context, so it can be set only once one of the two
  // opens has succeeded.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return std::unique_ptr<OpenAlAudioOutput>(new OpenAlAudioOutput(std::move(impl)));
}

std::string OpenAlAudioOutput::name() const {
  return "openal: " + impl_->driver;
}
const std::string& OpenAlAudioOutput::driver() const {
  return impl_->driver;
}
const std::string& OpenAlAudioOutput::deviceName() const {
  return impl_->deviceName;
}
bool OpenAlAudioOutput::loopback() const {
  return impl_->loopback;
}
float OpenAlAudioOutput::lastMixPeak(int channel) const {
  if (channel == 0 || channel == 1) return impl_->lastPeak[channel];
  // Any channel other than 0 or 1 means both: peaks of 0.2 and 0.6 give 0.6.
  return std::max(impl_->lastPeak[0], impl_->lastPeak[1]);
}
int OpenAlAudioOutput::sourcePoolSize() const {
  return impl_->poolSize;
}
int OpenAlAudioOutput::boundVoiceCount() const {
  return static_cast<int>(impl_->bound.size());
}

void OpenAlAudioOutput::Mix(const AudioListenerState& listener, const std::vector<AudioVoice>& voices,
                            float dt) {
  impl_->Mix(listener, voices, dt);
}

std::unique_ptr<AudioOutput> CreateAudioOutput() {
  if (auto openal = OpenAlAudioOutput::Open()) return openal;
  return std::make_unique<NullAudioOutput>();
}

}  // namespace wf
