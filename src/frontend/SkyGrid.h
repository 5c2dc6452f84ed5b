// SkyGrid: the sky's colours worked out on the CPU at the corners of a coarse grid over the screen, so
// the GL only interpolates them. The gradient from the horizon haze to the zenith and the sun's wide
// glow are smooth enough for that; the sun's small disc is not, so it gets a quad of its own, shaded
// per pixel. Cells that show nothing but the haze below the horizon are left out: the frame is
// cleared to that colour. Used by Renderer; no GL here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Math.h"

namespace wf {

struct SkyLook {
  Vec3 zenith{0.4f, 0.57f, 0.87f};
  Vec3 fog{0.73f, 0.81f, 0.92f};  // the horizon's haze
  Vec3 toSun{0, 1, 0};            // unit
  Vec3 sunColor{1, 1, 1};
};

// The colour of the sky along the unit `ray`, without the sun's disc.
Vec3 SkyColor(const SkyLook& look, const Vec3& ray);
// What the sky shows well below the horizon; the frame is cleared to it.
Vec3 SkyHaze(const SkyLook& look);
// The disc's share along the unit `ray`, to add to SkyColor (the GL's sun shader does the same per pixel).
float SunDisc(const SkyLook& look, const Vec3& ray);
// How far from the sun's centre the disc shows at all, in radians.
constexpr float kSunDiscRadius = 0.13f;

struct SkyVertex {
  Vec2 position;  // normalised device coordinates
  Vec3 color;
};

struct SkyGrid {
  std::vector<SkyVertex> vertices;
  std::vector<uint32_t> indices;  // two triangles per drawn cell
};

// The grid of `columns` x `rows` cells over the screen seen through `inverseViewProjection` from `eye`,
// without the cells whose every corner shows only the haze, nor those whose every corner looks lower
// than `hiddenBelow` (the sine of the height angle under which the ground hides the sky; -1: none).
void BuildSkyGrid(const SkyLook& look, const Mat4& inverseViewProjection, const Vec3& eye, int columns,
                  int rows, SkyGrid& out, float hiddenBelow = -1);

// The screen rectangle (min x, min y, max x, max y in normalised device coordinates) that holds the
// sun's disc, or none when the disc is out of view; the whole screen when the disc is near enough the
// view to be seen but reaches round beside the eye.
std::optional<Vec4> SunDiscRect(const SkyLook& look, const Mat4& viewProjection);

}  // namespace wf
