// LayerMask: a 32-bit set of layers (bit n = layer n) for ray casts, overlaps and the collision matrix.
// Game fields of type "layer mask" use it; scene files write it as a number or a list of layer numbers
// (see LayerMaskCodec.h).
#pragma once

#include <cstdint>
#include <initializer_list>

namespace wf {

struct LayerMask {
  uint32_t value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(uint32_t bits) : value(bits) {}
  constexpr operator uint32_t() const { return value; }

  // The mask of the given layers: GetMask({0, 11, 13}). Numbers outside 0..31 are ignored.
  static constexpr LayerMask GetMask(std::initializer_list<int> layers) {
    uint32_t bits = 0;
    for (int layer : layers)
      if (layer >= 0 && layer < 32) bits |= 1u << layer;
    return LayerMask(bits);
  }
  static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
  friend constexpr bool operator==(LayerMask a, LayerMask b) { return a.value == b.value; }
};

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// Layer 2 is left out of the default query mask, like the usual "ignore ray cast" layer.
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

}  // namespace wf
