// The recipes are small signal chains (noise, swept oscillators, one-pole filters, resonators and
// exponential envelopes). Sections: building blocks, weapons, creatures, player and UI, music, lookup.
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

#include "platform/audio/AudioClip.h"
#include "platform/core/Asset.h"

namespace wf::Synth {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kDt = 1.0f / static_cast<float>(sampleRate);

// --- Building blocks --------------------------------------------------------------------------------

// Deterministic noise, independent of the game's seeded random source so clips never depend on it.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
  float Next() {  // -1..1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

// One-pole low-pass; `cutoff` in Hz.
class LowPass {
 public:
  float Process(float x, float cutoff) {
    const float a = 1.0f - std::exp(-kTwoPi * cutoff * kDt);
    y_ += a * (x - y_);
    return y_;
  }

 private:
  float y_ = 0;
};

// Two-pole resonator (band-pass around `frequency` Hz, `bandwidth` Hz wide), gain-normalised at the peak.
class Resonator {
 public:
  float Process(float x, float frequency, float bandwidth) {
    const float r = std::exp(-std::numbers::pi_v<float> * bandwidth * kDt);
    const float c = 2.0f * r * std::cos(kTwoPi * frequency * kDt);
    const float y = (1.0f - r) * x + c * y1_ - r * r * y2_;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  float y1_ = 0, y2_ = 0;
};

// An oscillator whose frequency may change every sample without clicks (it integrates the phase).
class Phase {
 public:
  float Advance(float frequency) {
    phase_ += frequency * kDt;
    phase_ -= std::floor(phase_);
    return phase_;
  }

 private:
  float phase_ = 0;
};

float Sine(float phase) {
  return std::sin(kTwoPi * phase);
}
float Saw(float phase) {
  return 2.0f * phase - 1.0f;
}
float Decay(float t, float tau) {
  return t < 0 ? 0.0f : std::exp(-t / tau);
}
// Linear rise over `attack` s, flat, then linear fall over the last `release` s of `length`.
float Envelope(float t, float length, float attack, float release) {
  if (t < 0 || t > length) return 0;
  float e = 1;
  if (attack > 0 && t < attack) e = t / attack;
  if (release > 0 && t > length - release) e = std::min(e, (length - t) / release);
  return e;
}
// Exponential glide from `from` to `to` Hz with time constant `tau` s.
float Glide(float t, float from, float to, float tau) {
  return to + (from - to) * std::exp(-t / tau);
}

uint32_t SeedOf(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name)
    h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// Runs `sample(t)` over `seconds`, fades the last 5 ms so every clip ends at silence, and scales the
// loudest sample to `peak`.
std::vector<float> Render(float seconds, float peak, const std::function<float(float t)>& sample) {
  const int count = static_cast<int>(seconds * sampleRate);
  std::vector<float> out(count);
  for (int i = 0; i < count; ++i)
    out[i] = sample(static_cast<float>(i) * kDt);
  const int fade = std::min(count, sampleRate / 200);
  for (int i = 0; i < fade; ++i)
    out[count - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  float loudest = 0;
  for (float s : out)
    loudest = std::max(loudest, std::abs(s));
  if (loudest > 0)
    for (float& s : out)
      s *= peak / loudest;
  return out;
}

// A bright metallic tick (gun mechanics), starting at `at` s.
float MetalTick(float t, float at, float pitch, Noise& noise) {
  const float u = t - at;
  if (u < 0) return 0;
  const float ring =
      Sine(u * 2500.0f * pitch) + 0.7f * Sine(u * 3710.0f * pitch) + 0.5f * Sine(u * 5130.0f * pitch);
  return (0.6f * ring + 0.5f * noise.Next()) * Decay(u, 0.006f);
}

// --- Weapons ----------------------------------------------------------------------------------------

// A gunshot: a bright crack, a filtered noise body, a falling low thump and a short tail.
struct ShotRecipe {
  float crackTau, bodyTau, bodyCutoff, thumpFrom, thumpTo, thumpTau, thumpLevel, tailTau;
};

std::vector<float> Shot(const ShotRecipe& r, uint32_t seed, float seconds) {
  Noise noise(seed);
  LowPass body, tail;
  Phase thump;
  return Render(seconds, 0.95f, [&](float t) {
    const float n = noise.Next();
    const float crack = n * Decay(t, r.crackTau);
    const float bodyNoise = body.Process(n, r.bodyCutoff) * Decay(t, r.bodyTau) * 3.0f;
    const float low = Sine(thump.Advance(Glide(t, r.thumpFrom, r.thumpTo, 0.04f))) * Decay(t, r.thumpTau);
    const float tailNoise = tail.Process(n, 900.0f) * Decay(t, r.tailTau) * 0.8f;
    return crack + bodyNoise + r.thumpLevel * low + tailNoise;
  });
}

std::vector<float> Reload(uint32_t seed, float seconds) {
  Noise noise(seed);
  LowPass slide;
  return Render(seconds, 0.8f, [&](float t) {
    // Magazine out, a sliding scrape, magazine in, then the bolt a beat later.
    const float scrape = slide.Process(noise.Next(), 2500.0f) * Envelope(t - 0.18f, 0.22f, 0.05f, 0.1f);
    return MetalTick(t, 0.03f, 0.8f, noise) + 0.8f * scrape + MetalTick(t, 0.42f, 1.0f, noise) +
           1.2f * MetalTick(t, 0.58f, 1.25f, noise);
  });
}

std::vector<float> EmptyClick(uint32_t seed, float seconds) {
  Noise noise(seed);
  return Render(seconds, 0.7f, [&](float t) { return MetalTick(t, 0.0f, 1.7f, noise); });
}

std::vector<float> Explosion(uint32_t seed, float seconds) {
  Noise noise(seed);
  Noise crackles(seed ^ 0x9e3779b9u);
  LowPass rumble, rumble2;
  Phase boom;
  return Render(seconds, 0.95f, [&](float t) {
    const float n = noise.Next();
    // The rumble darkens as it dies away.
    const float cutoff = 200.0f + 1800.0f * Decay(t, 0.25f);
    const float roll = rumble2.Process(rumble.Process(n, cutoff), cutoff) * Decay(t, 0.6f) * 4.0f;
    const float low = Sine(boom.Advance(Glide(t, 70.0f, 28.0f, 0.3f))) * Decay(t, 0.35f);
    const float c = crackles.Next();
    const float crackle = (std::abs(c) > 0.997f ? c : 0.0f) * Decay(t, 0.5f) * 3.0f;
    return n * Decay(t, 0.02f) + roll + 1.2f * low + crackle;
  });
}

// --- Creatures --------------------------------------------------------------------------------------

std::vector<float> Growl(uint32_t seed, float seconds) {
  Noise noise(seed);
  Phase voice, flutter;
  LowPass throat, breath;
  return Render(seconds, 0.85f, [&](float t) {
    const float f = 82.0f + 10.0f * Sine(flutter.Advance(4.5f));
    // A rough amplitude flutter gives the rattle of a growl.
    const float rattle = 0.55f + 0.45f * std::abs(Sine(t * 13.0f));
    const float tone = throat.Process(Saw(voice.Advance(f)), 700.0f) * rattle;
    const float air = breath.Process(noise.Next(), 500.0f) * 0.8f;
    return (tone + air) * Envelope(t, seconds, 0.15f, 0.35f);
  });
}

std::vector<float> Roar(uint32_t seed, float seconds) {
  Noise noise(seed);
  Phase voice, vibrato;
  Resonator formant1, formant2;
  LowPass breath;
  return Render(seconds, 0.95f, [&](float t) {
    // Pitch rises into the roar and falls as the breath runs out.
    const float contour =
        t < 0.5f ? 110.0f + 70.0f * (t / 0.5f) : 180.0f - 80.0f * std::min(1.0f, (t - 0.5f) / 1.2f);
    const float f = contour * (1.0f + 0.03f * Sine(vibrato.Advance(6.0f)));
    const float source = Saw(voice.Advance(f)) + 0.6f * breath.Process(noise.Next(), 3000.0f);
    const float shaped =
        8.0f * formant1.Process(source, 650.0f, 180.0f) + 5.0f * formant2.Process(source, 1150.0f, 250.0f);
    return std::tanh(1.5f * shaped) * Envelope(t, seconds, 0.2f, 0.6f);
  });
}

std::vector<float> Bite(uint32_t seed, float seconds) {
  Noise noise(seed);
  LowPass crunch;
  Resonator snap;
  return Render(seconds, 0.9f, [&](float t) {
    const float n = noise.Next();
    // Jaws snapping shut twice, then a wet crunch.
    const float jaws =
        snap.Process(n, 1100.0f, 300.0f) * 6.0f * (Decay(t, 0.012f) + 0.7f * Decay(t - 0.09f, 0.015f));
    const float grind =
        crunch.Process(n, 700.0f) * Envelope(t - 0.1f, 0.28f, 0.01f, 0.2f) * (0.5f + 0.5f * Sine(t * 23.0f));
    return jaws + 2.0f * grind;
  });
}

// A last cry: a yelp that falls away and breaks up as the breath goes; the source's pitch makes it a
// small or a large animal's.
std::vector<float> DeathCry(uint32_t seed, float seconds) {
  Noise noise(seed);
  Phase voice;
  Resonator formant;
  LowPass breath;
  return Render(seconds, 0.85f, [&](float t) {
    const float f = Glide(t, 480.0f, 120.0f, 0.3f);
    const float tone = std::tanh(2.5f * Sine(voice.Advance(f)));
    const float rasp = breath.Process(noise.Next(), 1800.0f) * std::min(1.0f, t * 2.0f);
    const float shaped = tone + 3.0f * formant.Process(tone + rasp, 700.0f, 260.0f);
    return shaped * Envelope(t, seconds, 0.02f, 0.6f) * (0.7f + 0.3f * Sine(t * 9.0f));
  });
}

// --- Player and UI ----------------------------------------------------------------------------------

std::vector<float> Hurt(uint32_t seed, float seconds) {
  Noise noise(seed);
  Phase voice;
  Resonator formant;
  return Render(seconds, 0.85f, [&](float t) {
    const float f = Glide(t, 270.0f, 165.0f, 0.12f);
    const float buzz = std::tanh(3.0f * Sine(voice.Advance(f)));
    const float shaped = buzz + 4.0f * formant.Process(buzz + 0.2f * noise.Next(), 820.0f, 200.0f);
    return shaped * Envelope(t, seconds, 0.04f, 0.3f);
  });
}

std::vector<float> Footstep(uint32_t seed, float seconds) {
  Noise noise(seed);
  LowPass thud, gritLow;
  Phase low;
  return Render(seconds, 0.6f, [&](float t) {
    const float n = noise.Next();
    const float grit = (n - gritLow.Process(n, 3000.0f)) * Decay(t, 0.015f) * 0.4f;
    return thud.Process(n, 350.0f) * Decay(t, 0.03f) * 4.0f + Sine(low.Advance(90.0f)) * Decay(t, 0.04f) +
           grit;
  });
}

std::vector<float> UiClick(uint32_t, float seconds) {
  return Render(seconds, 0.6f, [seconds](float t) {
    return (Sine(t * 1800.0f) + 0.5f * Sine(t * 2700.0f)) * Envelope(t, seconds, 0.001f, 0.0f) *
           Decay(t, 0.008f);
  });
}

// A band-limited square: odd harmonics up to 7.
float Square(float phase) {
  return Sine(phase) + Sine(3 * phase) / 3 + Sine(5 * phase) / 5 + Sine(7 * phase) / 7;
}

std::vector<float> Coin(uint32_t, float seconds) {
  Phase tone;
  return Render(seconds, 0.7f, [&](float t) {
    // Two notes a fourth apart, the second ringing out.
    const float f = t < 0.08f ? 987.77f : 1318.51f;
    const float env = t < 0.08f ? Envelope(t, 0.08f, 0.003f, 0.0f) : Decay(t - 0.08f, 0.15f);
    return Square(tone.Advance(f)) * env;
  });
}

// --- Music ------------------------------------------------------------------------------------------

float NoteHz(int midi) {
  return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

// Four chords of one second (A minor, F, C, G) under a plucked melody. Everything is periodic in the
// loop's length: the pad's frequencies are rounded to whole cycles per loop and its chord windows wrap,
// and each plucked note dies out inside its own slot, so the last sample leads into the first.
constexpr float kMusicLoopLength = 4.0f;  // s
constexpr float kMusicHuntLength = 6.0f;  // s

std::vector<float> MusicLoop(uint32_t, float) {
  constexpr float loopLength = kMusicLoopLength;
  constexpr int chordCount = 4;
  const int chords[chordCount][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
  const int bass[chordCount] = {45, 41, 48, 43};
  const int melody[16] = {76, 72, 69, 72, 77, 72, 69, 72, 76, 72, 67, 72, 74, 71, 67, 71};
  const float slot = loopLength / 16.0f;

  auto loopHz = [&](float hz) { return std::round(hz * loopLength) / loopLength; };
  auto pluck = [](float u, float slotLength, float hz) {
    if (u < 0 || u >= slotLength) return 0.0f;
    const float env = Envelope(u, slotLength, 0.004f, 0.02f) * Decay(u, 0.12f);
    return (Sine(u * hz) + 0.3f * Sine(u * 2.0f * hz)) * env;
  };

  // Every pitch once, not per sample: std::pow for each note of each sample was most of the clip's cost.
  float padHz[chordCount][3], bassHz[chordCount], melodyHz[16];
  for (int k = 0; k < chordCount; ++k) {
    for (int j = 0; j < 3; ++j)
      padHz[k][j] = loopHz(NoteHz(chords[k][j]));
    bassHz[k] = NoteHz(bass[k]);
  }
  for (int k = 0; k < 16; ++k)
    melodyHz[k] = NoteHz(melody[k]);

  const int count = static_cast<int>(loopLength * sampleRate);
  std::vector<float> out(count);
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) * kDt;
    float pad = 0;
    for (int k = 0; k < chordCount; ++k) {
      // cos² windows centred on each chord's second, one wide on each side, sum to one everywhere.
      float d = std::fmod(std::abs(t - (static_cast<float>(k) + 0.5f)), loopLength);
      d = std::min(d, loopLength - d);
      if (d >= 1.0f) continue;
      const float w = std::cos(0.5f * std::numbers::pi_v<float> * d);
      for (float hz : padHz[k])
        pad += w * w * Sine(t * hz) / 3.0f;
    }
    const int beat = static_cast<int>(t / (2 * slot));
    const int chord = std::min(chordCount - 1, static_cast<int>(t));
    const float bassLine = pluck(t - static_cast<float>(beat) * 2 * slot, 2 * slot, bassHz[chord]);
    const int step = std::min(15, static_cast<int>(t / slot));
    const float lead = pluck(t - static_cast<float>(step) * slot, slot, melodyHz[step]);
    out[i] = 0.35f * pad + 0.45f * bassLine + 0.4f * lead;
  }
  float loudest = 0;
  for (float s : out)
    loudest = std::max(loudest, std::abs(s));
  for (float& s : out)
    s *= 0.8f / loudest;
  return out;
}

// A sine from a table, for the music: its clips are long enough that std::sin per partial per sample
// was most of the main menu's start-up. Linear interpolation between 4096 steps is within 1e-6 of the
// true sine, far below what the output can carry.
float TableSine(float phase) {
  constexpr int kSteps = 4096;
  static const std::vector<float> table = [] {
    std::vector<float> t(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i)
      t[i] = std::sin(kTwoPi * static_cast<float>(i) / kSteps);
    return t;
  }();
  const float x = (phase - std::floor(phase)) * kSteps;
  const int i = std::min(kSteps - 1, static_cast<int>(x));
  const float f = x - static_cast<float>(i);
  return table[i] + f * (table[i + 1] - table[i]);
}

// A darker second tune of six seconds: a D drone, two pad chords (D minor, B flat) of three seconds,
// a low drum and a soft tick on the off-beats under a sparse minor melody. Seamless as MusicLoop is:
// whole cycles per loop for the held tones, and every struck note dies out inside its own slot.
std::vector<float> MusicHunt(uint32_t seed, float) {
  constexpr float loopLength = kMusicHuntLength;
  constexpr int beats = 8;
  constexpr float beat = loopLength / beats;
  const int chords[2][3] = {{50, 53, 57}, {46, 50, 53}};
  const bool drum[beats] = {true, false, false, true, true, false, true, false};
  const int melody[16] = {62, 0, 65, 0, 69, 67, 65, 0, 62, 0, 65, 0, 70, 69, 65, 64};  // 0: a rest
  const float step = loopLength / 16.0f;

  auto loopHz = [&](float hz) { return std::round(hz * loopLength) / loopLength; };
  const float droneHz = loopHz(NoteHz(38));
  float padHz[2][3], melodyHz[16];
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j)
      padHz[k][j] = loopHz(NoteHz(chords[k][j]));
  for (int k = 0; k < 16; ++k)
    melodyHz[k] = NoteHz(melody[k]);
  Noise noise(seed);

  const int count = static_cast<int>(loopLength * sampleRate);
  std::vector<float> out(count);
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) * kDt;
    const float drone = TableSine(t * droneHz) + 0.25f * TableSine(t * 2.0f * droneHz);
    float pad = 0;
    for (int k = 0; k < 2; ++k) {
      // cos² windows three seconds wide each side, centred on each chord: they sum to one and wrap.
      float d = std::fmod(std::abs(t - (static_cast<float>(k) * 3.0f + 1.5f)), loopLength);
      d = std::min(d, loopLength - d);
      if (d >= 3.0f) continue;
      const float w = TableSine(0.25f + d / 12.0f);
      for (float hz : padHz[k])
        pad += w * w * TableSine(t * hz) / 3.0f;
    }
    const int b = std::min(beats - 1, static_cast<int>(t / beat));
    const float u = t - static_cast<float>(b) * beat;
    float hit = 0;
    if (drum[b]) {
      // A pitch drop from 110 to 55 Hz; its phase is the integral of that glide.
      const float tau = 0.05f;
      const float phase = 55.0f * u + 55.0f * tau * (1.0f - std::exp(-u / tau));
      hit = TableSine(phase) * Decay(u, 0.14f) * Envelope(u, beat, 0.003f, 0.05f);
    }
    const float offbeat = u - 0.5f * beat;
    const float tick = offbeat >= 0 ? noise.Next() * Decay(offbeat, 0.012f) : 0.0f;
    const int s = std::min(15, static_cast<int>(t / step));
    float lead = 0;
    if (melody[s] != 0) {
      const float v = t - static_cast<float>(s) * step;
      const float hz = melodyHz[s];
      lead = (TableSine(v * hz) + 0.2f * TableSine(v * 3.0f * hz)) * Envelope(v, step, 0.01f, 0.04f) *
             Decay(v, 0.2f);
    }
    out[i] = 0.22f * drone + 0.3f * pad + 0.55f * hit + 0.06f * tick + 0.32f * lead;
  }
  float loudest = 0;
  for (float x : out)
    loudest = std::max(loudest, std::abs(x));
  for (float& x : out)
    x *= 0.8f / loudest;
  return out;
}

// --- Lookup -----------------------------------------------------------------------------------------

// A clip's length is given here rather than inside its maker, so that a clip made only when it is first
// heard knows its length (the sound's duration, which play reads) from the start.
struct Recipe {
  const char* name;
  std::vector<float> (*make)(uint32_t seed, float seconds);
  float seconds;  // the clip's length, > 0
};

std::vector<float> Pistol(uint32_t seed, float seconds) {
  return Shot({0.006f, 0.03f, 3500.0f, 200.0f, 70.0f, 0.05f, 0.8f, 0.08f}, seed, seconds);
}
std::vector<float> Rifle(uint32_t seed, float seconds) {
  return Shot({0.01f, 0.06f, 5000.0f, 140.0f, 55.0f, 0.07f, 1.0f, 0.15f}, seed, seconds);
}
std::vector<float> Shotgun(uint32_t seed, float seconds) {
  return Shot({0.008f, 0.14f, 1200.0f, 90.0f, 38.0f, 0.14f, 1.6f, 0.25f}, seed, seconds);
}

const Recipe kRecipes[] = {
    {"shot_pistol", Pistol, 0.3f},
    {"shot_rifle", Rifle, 0.45f},
    {"shot_shotgun", Shotgun, 0.75f},
    {"reload", Reload, 0.7f},
    {"empty_click", EmptyClick, 0.08f},
    {"explosion", Explosion, 2.2f},
    {"growl", Growl, 1.2f},
    {"roar", Roar, 1.8f},
    {"bite", Bite, 0.4f},
    {"hurt", Hurt, 0.45f},
    {"death_cry", DeathCry, 1.0f},
    {"footstep", Footstep, 0.18f},
    {"ui_click", UiClick, 0.05f},
    {"coin", Coin, 0.55f},
    {"music_loop", MusicLoop, kMusicLoopLength},
    {"music_hunt", MusicHunt, kMusicHuntLength},
};

}  // namespace

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Recipe& r : kRecipes)
      out.emplace_back(r.name);
    return out;
  }();
  return names;
}

std::shared_ptr<AudioClip> Make(std::string_view name, bool deferSamples) {
  for (const Recipe& r : kRecipes)
    if (name == r.name) {
      std::shared_ptr<AudioClip> clip;
      if (deferSamples) {
        // The same count as Render and the tracks' own loops make from the length.
        const int count = static_cast<int>(r.seconds * sampleRate);
        clip = std::make_shared<AudioClip>(
            std::string(name), count, sampleRate,
            [make = r.make, seed = SeedOf(name), seconds = r.seconds] { return make(seed, seconds); });
      } else {
        clip = std::make_shared<AudioClip>(std::string(name), r.make(SeedOf(name), r.seconds), sampleRate);
      }
      clip->SetPath("synth:" + std::string(name));
      return clip;
    }
  return nullptr;
}

void Install(AssetDatabase& assets, bool deferSamples) {
  assets.AddMaker("synth:", [deferSamples](std::string_view name) -> std::shared_ptr<Asset> {
    return Make(name, deferSamples);
  });
}

}  // namespace wf::Synth

// Every world's asset database knows the synthesised clips, so scene files can name "synth:roar"
// before anything has created the audio system. Until an output that plays aloud is installed, nothing
// is heard: the samples wait until they are.
WF_REGISTER_ASSET_MAKER("synth:", [](std::string_view name) -> std::shared_ptr<wf::Asset> {
  return wf::Synth::Make(name, true);
})
