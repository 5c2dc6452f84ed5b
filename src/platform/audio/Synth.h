// Synth: makes the game's sound clips in code at start, so the game ships no recorded audio. Each clip
// has a name ("shot_rifle"); scene data refers to one as "synth:shot_rifle" (the audio system registers
// that prefix with the asset database). The same name always gives the same samples.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

class AudioClip;
class AssetDatabase;

namespace Synth {

inline constexpr int sampleRate = 44100;  // Hz, every synthesised clip

// Every clip the synthesiser knows, in a stable order.
const std::vector<std::string>& Names();
// A new clip, or null for an unknown name. With `deferSamples` its samples are made only when they are
// first read, which a world that plays nothing aloud never does (synthesis was a fifth of a headless
// start); its length is known at once either way.
std::shared_ptr<AudioClip> Make(std::string_view name, bool deferSamples = false);
// Lets `assets` make "synth:<name>" on first use (and cache it like any other asset).
void Install(AssetDatabase& assets, bool deferSamples);

}  // namespace Synth
}  // namespace wf
