#include "platform/sim/StateHash.h"

#include <fmt/format.h>

#include <cstring>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {

namespace {

constexpr uint64_t kPrime = 1099511628211ull;  // FNV-1a's

// FNV-1a over 32-bit words rather than bytes: a quarter of the steps, and still every bit counts.
void Mix(uint64_t& h, uint32_t word) {
  h = (h ^ word) * kPrime;
}

// The float's bits: -0 and 0, or two NaNs, are different states.
void MixFloat(uint64_t& h, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  Mix(h, bits);
}

}  // namespace

void StateHash::AddFrame(const World& world) {
  const std::vector<SceneObject*> objects = world.AllObjects();
  Mix(transforms_, static_cast<uint32_t>(objects.size()));
  for (const SceneObject* object : objects) {
    const Transform& t = object->transform();
    const Vec3& p = t.localPosition();
    const Quat& r = t.localRotation();
    const Vec3& s = t.localScale();
    for (float v : {p.x, p.y, p.z, r.w, r.x, r.y, r.z, s.x, s.y, s.z})
      MixFloat(transforms_, v);
    Mix(transforms_, object->activeSelf() ? 1u : 0u);
  }
}

void StateHash::AddTrace(const LogSink& log) {
  for (const LogSink::Line& line : log.lines()) {
    uint64_t timeBits = 0;
    std::memcpy(&timeBits, &line.time, sizeof timeBits);
    Mix(trace_, static_cast<uint32_t>(timeBits));
    Mix(trace_, static_cast<uint32_t>(timeBits >> 32));
    for (unsigned char c : line.text)
      Mix(trace_, c);
    Mix(trace_, 0x0Au);  // the line's end, so "ab" + "c" differs from "a" + "bc"
  }
}

std::string StateHash::Hex(uint64_t value) {
  return fmt::format("{:016x}", value);
}

}  // namespace wf
