#include "app/GameSettings.h"

#include <algorithm>
#include <string>

#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace wf {

namespace {

std::vector<int> Range(int from, int to, int step) {
  std::vector<int> values;
  for (int v = from; v <= to; v += step)
    values.push_back(v);
  return values;
}

// The defaults are how the game played before these settings existed: the kit's look speed, no
// inversion, the player's 65-degree view, full volume and the 20 frames a second the game asks for.
const std::array<SettingInfo, kSettingCount>& Table() {
  static const std::array<SettingInfo, kSettingCount> table{{
      {"MouseSensitivity", 10, 300, 100, Range(10, 300, 10)},  // percent of the kit's look speed
      {"InvertLook", 0, 1, 0, {0, 1}},                         // 1: mouse up looks down
      {"FieldOfView", 50, 110, 65, Range(50, 110, 5)},         // vertical degrees, hip view
      {"MasterVolume", 0, 100, 100, Range(0, 100, 10)},        // percent, over the sound on/off setting
      {"FrameRateCap", 20, 240, 20, {20, 30, 45, 60, 90, 120, 144, 240}},  // frames per second
  }};
  return table;
}

}  // namespace

const SettingInfo& GameSettings::Info(Setting setting) {
  return Table()[static_cast<size_t>(setting)];
}

int GameSettings::Get(Setting setting) {
  const SettingInfo& info = Info(setting);
  Preferences& prefs = world_.GetSystem<Preferences>();
  if (!prefs.HasKey(info.key)) return info.fallback;
  const int32_t stored = prefs.GetInt(info.key);
  if (stored >= info.minimum && stored <= info.maximum) return stored;
  // Read every frame: the line is written once for each bad value, not once a frame.
  std::optional<int32_t>& reported = reported_[static_cast<size_t>(setting)];
  if (reported != stored) {
    reported = stored;
    world_.log().Write(std::string(info.key) + " holds " + std::to_string(stored) + ", outside " +
                           std::to_string(info.minimum) + ".." + std::to_string(info.maximum) +
                           "; playing with the default " + std::to_string(info.fallback),
                       world_.time().time);
  }
  return info.fallback;
}

void GameSettings::Set(Setting setting, int value) {
  const SettingInfo& info = Info(setting);
  world_.GetSystem<Preferences>().SetInt(info.key, std::clamp(value, info.minimum, info.maximum));
}

int GameSettings::Step(Setting setting, int direction) {
  const SettingInfo& info = Info(setting);
  const int current = Get(setting);
  int next = current;
  if (direction > 0) {
    auto above = std::upper_bound(info.choices.begin(), info.choices.end(), current);
    if (above != info.choices.end()) next = *above;
  } else if (direction < 0) {
    auto below = std::lower_bound(info.choices.begin(), info.choices.end(), current);
    if (below != info.choices.begin()) next = *std::prev(below);
  }
  if (next != current) Set(setting, next);
  return next;
}

}  // namespace wf
