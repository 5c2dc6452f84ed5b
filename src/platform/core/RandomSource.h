// RandomSource: the one seeded random source of a World (World::random()), read by game code through
// the Random facade in World.h. Tools and benchmarks make their own.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace wf {

// One seeded source for the whole game. Integer ranges exclude the upper bound, float ranges include
// both ends; the same seed gives the same sequence on every machine.
class RandomSource {
 public:
  explicit RandomSource(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  int Range(int minInclusive, int maxExclusive);  // min when max <= min
  float Range(float minInclusive, float maxInclusive);
  float Value() { return Range(0.0f, 1.0f); }
  Vec3 InsideUnitSphere();

 private:
  uint64_t state_[4];
};

}  // namespace wf
