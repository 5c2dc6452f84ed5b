#include "frontend/SkyGrid.h"

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

// Below this height of the view ray the sky is all haze.
constexpr float kHazeBelow = -0.25f;

float Glow(const SkyLook& look, const Vec3& ray) {
  const float s = std::max(glm::dot(ray, look.toSun), 0.0f);
  const float s4 = s * s * s * s;
  return s4 * s4 * s4 * 0.12f;  // s^12
}

// The world point at a screen position and depth (-1 the near plane, 1 the far one).
Vec3 Unproject(const Mat4& inverseViewProjection, const Vec2& ndc, float depth) {
  const Vec4 p = inverseViewProjection * Vec4(ndc, depth, 1);
  return Vec3(p) / p.w;
}

Vec3 RayAt(const Mat4& inverseViewProjection, const Vec3& eye, const Vec2& ndc) {
  return glm::normalize(Unproject(inverseViewProjection, ndc, 1) - eye);
}

}  // namespace

Vec3 SkyColor(const SkyLook& look, const Vec3& ray) {
  // A square root bends the gradient nearly as a power of 0.45 would.
  Vec3 color = glm::mix(look.fog, look.zenith, std::sqrt(Clamp01(ray.y)));
  // Below the horizon the haze thickens slightly, so the ground's far edge melts into it.
  color = glm::mix(color, SkyHaze(look), Clamp01(-ray.y * 4));
  return color + look.sunColor * Glow(look, ray);
}

Vec3 SkyHaze(const SkyLook& look) {
  return look.fog * 0.92f;
}

float SunDisc(const SkyLook& look, const Vec3& ray) {
  const float s = std::max(glm::dot(ray, look.toSun), 0.0f);
  return std::pow(s, 900.0f) * 1.2f;
}

void BuildSkyGrid(const SkyLook& look, const Mat4& inverseViewProjection, const Vec3& eye, int columns,
                  int rows, SkyGrid& out, float hiddenBelow) {
  out.vertices.clear();
  out.indices.clear();
  if (columns < 1 || rows < 1) return;
  // A corner shows no sky where the ground hides it, or only haze where the ray is well below the
  // horizon and the glow has faded out.
  std::vector<bool> hazeOnly;
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i) {
      const Vec2 ndc{-1 + 2 * static_cast<float>(i) / static_cast<float>(columns),
                     -1 + 2 * static_cast<float>(j) / static_cast<float>(rows)};
      const Vec3 ray = RayAt(inverseViewProjection, eye, ndc);
      out.vertices.push_back({ndc, SkyColor(look, ray)});
      hazeOnly.push_back(ray.y < hiddenBelow ||
                         (ray.y < kHazeBelow && glm::length(look.sunColor) * Glow(look, ray) < 0.5f / 255));
    }
  const uint32_t stride = static_cast<uint32_t>(columns) + 1;
  for (uint32_t j = 0; j < static_cast<uint32_t>(rows); ++j)
    for (uint32_t i = 0; i < static_cast<uint32_t>(columns); ++i) {
      const uint32_t a = j * stride + i, b = a + 1, c = a + stride, d = c + 1;
      if (hazeOnly[a] && hazeOnly[b] && hazeOnly[c] && hazeOnly[d]) continue;
      out.indices.insert(out.indices.end(), {a, b, d, a, d, c});
    }
}

std::optional<Vec4> SunDiscRect(const SkyLook& look, const Mat4& viewProjection) {
  // The disc's rim: directions at its radius around the sun, projected as points at infinity.
  const Vec3 side = std::abs(look.toSun.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  const Vec3 u = glm::normalize(glm::cross(look.toSun, side)), v = glm::cross(look.toSun, u);
  // The rim's chords cut inside it; a polygon of n sides fits inside the circle's 1/cos(pi/n) larger one.
  constexpr int kRim = 12;
  const float reach = std::tan(kSunDiscRadius) / std::cos(kPi / kRim);
  Vec2 lo(1e9f), hi(-1e9f);
  bool behind = false;
  for (int k = 0; k < kRim; ++k) {
    const float a = 2 * kPi * static_cast<float>(k) / kRim;
    const Vec3 direction = look.toSun + reach * (std::cos(a) * u + std::sin(a) * v);
    const Vec4 clip = viewProjection * Vec4(direction, 0);
    if (clip.w <= 1e-6f) {
      behind = true;
      continue;
    }
    lo = glm::min(lo, Vec2(clip) / clip.w);
    hi = glm::max(hi, Vec2(clip) / clip.w);
  }
  if (behind) {
    // Part of the rim is beside or behind the eye: the disc is in view only if it comes nearer the
    // view's axis than the screen's corners, and then it may reach anywhere on the screen.
    const Mat4 inverse = glm::inverse(viewProjection);
    auto directionAt = [&](float x, float y) {
      return glm::normalize(Unproject(inverse, {x, y}, 1) - Unproject(inverse, {x, y}, -1));
    };
    const Vec3 axis = directionAt(0, 0);
    float widest = 0;
    for (const Vec2& corner : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{-1, 1}, Vec2{1, 1}})
      widest = std::max(widest,
                        std::acos(std::clamp(glm::dot(axis, directionAt(corner.x, corner.y)), -1.0f, 1.0f)));
    const float offAxis = std::acos(std::clamp(glm::dot(axis, look.toSun), -1.0f, 1.0f));
    if (offAxis - kSunDiscRadius > widest) return std::nullopt;
    return Vec4(-1, -1, 1, 1);
  }
  if (hi.x < -1 || hi.y < -1 || lo.x > 1 || lo.y > 1) return std::nullopt;
  return Vec4(glm::max(lo, Vec2(-1)), glm::min(hi, Vec2(1)));
}

}  // namespace wf
