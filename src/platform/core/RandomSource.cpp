/*
 * Produces a repeatable stream of pseudo-random numbers and shapes it into ranges and points.
 * Seeding fills the four state words; each NextU32 call steps them once and returns the high half
 * of a scrambled word. The other draws go through NextU32, so the order of calls decides what each
 * one returns.
 */
#include "platform/core/RandomSource.h"

namespace wf {

// xoshiro256** seeded through splitmix64, so the sequence is the same on every machine.

void RandomSource::Seed(uint64_t seed) {
  uint64_t x = seed;
  for (uint64_t& s : state_) {
    x += 0x9E3779B97F4A7C15ull;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    s = z ^ (z >> 31);
  }
}

static uint64_t Rotl(uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

uint32_t RandomSource::NextU32() {
  uint64_t* s = state_;
  uint64_t result = Rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return static_cast<uint32_t>(result >> 32);
}

int RandomSource::Range(int minInclusive, int maxExclusive) {
  // An empty or reversed range returns without a draw, so the stream does not move.
  if (maxExclusive <= minInclusive) return minInclusive;
  uint32_t range = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Lemire's multiply-shift with rejection: exactly uniform.
  uint64_t m = static_cast<uint64_t>(NextU32()) * range;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < range) {
    // Unsigned negation makes this 2^32 mod range: for range 10 it is 6, so low values 0 to 5 are
    // redrawn.
    uint32_t threshold = static_cast<uint32_t>(-range) % range;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextU32()) * range;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(minInclusive + static_cast<int64_t>(m >> 32));
}

float RandomSource::Range(float minInclusive, float maxInclusive) {
  double u = static_cast<double>(NextU32()) / 4294967295.0;  // both ends reachable
  return static_cast<float>(minInclusive + (static_cast<double>(maxInclusive) - minInclusive) * u);
}

Vec3 RandomSource::InsideUnitSphere() {
  for (;;) {
    Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace wf
