// The sky worked out on the CPU, through view-projections built as the renderer builds them: the colour
// gradient's ends, the grid's corner colours and the cells it may leave to the cleared haze, and the
// sun disc's screen rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "frontend/SkyGrid.h"

namespace wf {
namespace {

constexpr float kFieldOfView = 60, kAspect = 16.0f / 9.0f;
constexpr int kColumns = 16, kRows = 9;  // as the renderer draws it

// A camera turned by yaw (about +Y, from +Z towards +X) and pitch (up), in degrees, with its matrices and
// its own basis, so rays and projections can be worked out without the matrices.
struct Camera {
  Vec3 eye, forward, right, up;
  Mat4 viewProjection;
  float tanHalf = std::tan(glm::radians(kFieldOfView) * 0.5f);

  Camera(Vec3 at, float yaw, float pitch) : eye(at) {
    const float y = glm::radians(yaw), p = glm::radians(pitch);
    forward = {std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
    const Vec3 worldUp = std::abs(forward.y) > 0.99f ? Vec3{std::sin(y), 0, std::cos(y)} : Vec3{0, 1, 0};
    const Mat4 view = glm::lookAtLH(eye, eye + forward, worldUp);
    viewProjection = glm::perspectiveLH_NO(glm::radians(kFieldOfView), kAspect, 0.1f, 1000.0f) * view;
    right = glm::normalize(glm::cross(worldUp, forward));
    up = glm::cross(forward, right);
  }
  Vec3 Ray(Vec2 ndc) const {
    return glm::normalize(forward + ndc.x * tanHalf * kAspect * right + ndc.y * tanHalf * up);
  }
  // Where a direction lands on the screen, if it lies ahead.
  std::optional<Vec2> Project(const Vec3& direction) const {
    const float ahead = glm::dot(direction, forward);
    if (ahead <= 1e-6f) return std::nullopt;
    return Vec2{glm::dot(direction, right) / (ahead * tanHalf * kAspect),
                glm::dot(direction, up) / (ahead * tanHalf)};
  }
};

Vec3 Direction(float yaw, float pitch) {
  const float y = glm::radians(yaw), p = glm::radians(pitch);
  return {std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
}

float Largest(const Vec3& v) {
  return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

TEST(SkyColor, GradientRunsFromFogToZenithAndSinksIntoHaze) {
  SkyLook look;
  look.sunColor = {1, 0.9f, 0.8f};
  const Vec3 rays[] = {Direction(0, 0),    Direction(90, 0),    Direction(200, 0), Direction(0, 90),
                       Direction(30, 15),  Direction(120, 60),  Direction(0, -10), Direction(70, -14.6f),
                       Direction(10, -15), Direction(250, -40), Direction(0, -90)};
  for (const Vec3& ray : rays) {
    SCOPED_TRACE(testing::Message() << "ray " << ray.x << ", " << ray.y << ", " << ray.z);
    look.toSun = -ray;  // as far off as the sun can be
    const Vec3 color = SkyColor(look, ray);
    if (std::abs(ray.y) < 1e-6f) {
      EXPECT_LT(Largest(color - look.fog), 1e-6f);
    }
    if (ray.y > 1 - 1e-6f) {
      EXPECT_LT(Largest(color - look.zenith), 1e-6f);
    }
    if (ray.y > 0)
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(color[k], std::min(look.fog[k], look.zenith[k]) - 1e-6f);
        EXPECT_LE(color[k], std::max(look.fog[k], look.zenith[k]) + 1e-6f);
      }
    if (ray.y <= -0.25f) {
      EXPECT_LT(Largest(color - SkyHaze(look)), 1e-6f);
    }
    if (ray.y < 0 && ray.y > -0.25f) {
      EXPECT_GT(Largest(color - SkyHaze(look)), 1e-3f);
    }
    // Facing the sun the glow adds on top, the brighter the closer.
    look.toSun = ray;
    EXPECT_GT(SkyColor(look, ray).x, color.x + 0.05f);
  }
  // The disc has faded out by the radius its screen rectangle is sized for.
  look.toSun = Direction(20, 10);
  EXPECT_GT(SunDisc(look, look.toSun), 1);
  EXPECT_LT(SunDisc(look, Direction(20, 10 + glm::degrees(kSunDiscRadius))), 0.5f / 255);
}

struct SkyCase {
  const char* name;
  float yaw, pitch;
  Vec3 toSun;
  float hiddenBelow;
};

// Cells left out show the cleared haze (or lie under the ground); kept cells show something else.
TEST(SkyGrid, LeavesOutOnlyCellsThatShowNothingButHazeOrGround) {
  const SkyCase cases[] = {
      {"level", 0, 0, Direction(-40, 30), -1},
      {"looking down", 30, -40, Direction(-40, 30), -1},
      {"straight down", 0, -89.5f, Direction(180, 40), -1},
      {"looking up", 200, 35, Direction(200, 50), -1},
      {"down at a sun on the horizon", 10, -38, Direction(0, 0), -1},
      {"level over ground", 0, 0, Direction(-40, 30), -0.08f},
      {"down over ground", 90, -20, Direction(100, 5), -0.15f},
  };
  const Vec3 eye{4, 2, -3};
  for (const SkyCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    SkyLook look;
    look.toSun = glm::normalize(sc.toSun);
    const Camera camera(eye, sc.yaw, sc.pitch);
    SkyGrid grid;
    grid.indices = {1, 2, 3};  // stale contents are replaced
    BuildSkyGrid(look, glm::inverse(camera.viewProjection), eye, kColumns, kRows, grid, sc.hiddenBelow);
    ASSERT_EQ(grid.vertices.size(), static_cast<size_t>((kColumns + 1) * (kRows + 1)));
    ASSERT_EQ(grid.indices.size() % 6, 0u);

    std::vector<Vec3> rays;
    for (int j = 0; j <= kRows; ++j)
      for (int i = 0; i <= kColumns; ++i) {
        const SkyVertex& v = grid.vertices[static_cast<size_t>(j) * (kColumns + 1) + i];
        const Vec2 ndc{-1 + 2.0f * i / kColumns, -1 + 2.0f * j / kRows};
        ASSERT_LT(glm::length(v.position - ndc), 1e-5f);
        rays.push_back(camera.Ray(ndc));
        // Each corner shows the sky along the ray through it (the sun off to one side tells left from right).
        EXPECT_LT(Largest(v.color - SkyColor(look, rays.back())), 2e-3f) << "corner " << i << ", " << j;
      }

    // Which cells the triangles draw; two triangles per cell, sharing its diagonal.
    std::set<int> kept;
    for (size_t t = 0; t < grid.indices.size(); t += 6) {
      const uint32_t a = grid.indices[t];
      const int i = static_cast<int>(a % (kColumns + 1)), j = static_cast<int>(a / (kColumns + 1));
      ASSERT_TRUE(i < kColumns && j < kRows);
      const uint32_t b = a + 1, c = a + kColumns + 1, d = c + 1;
      EXPECT_EQ(std::multiset<uint32_t>(grid.indices.begin() + t, grid.indices.begin() + t + 6),
                (std::multiset<uint32_t>{a, b, d, a, d, c}));
      EXPECT_TRUE(kept.insert(j * kColumns + i).second) << "cell drawn twice";
    }
    int hiddenCells = 0, glowCells = 0;
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kColumns; ++i) {
        const size_t a = static_cast<size_t>(j) * (kColumns + 1) + i;
        const size_t corners[] = {a, a + 1, a + kColumns + 1, a + kColumns + 2};
        float highest = -1, nearestSun = -1;
        bool allHaze = true, allFaint = true;  // within half a colour step of the haze; well within
        for (size_t k : corners) {
          highest = std::max(highest, rays[k].y);
          nearestSun = std::max(nearestSun, glm::dot(rays[k], look.toSun));
          const float off = Largest(SkyColor(look, rays[k]) - SkyHaze(look));
          allHaze = allHaze && off <= 0.5f / 255;
          allFaint = allFaint && off <= 0.2f / 255;
        }
        const bool hidden = highest < sc.hiddenBelow - 1e-4f;
        hiddenCells += hidden;
        if (!kept.count(j * kColumns + i)) {
          EXPECT_TRUE(allHaze || highest < sc.hiddenBelow + 1e-4f)
              << "visible cell " << i << ", " << j << " left out";
        } else {
          EXPECT_FALSE(hidden || (allFaint && highest < -0.3f))
              << "cell " << i << ", " << j << " drawn for nothing";
        }
        // A sun on the horizon glows into the haze below it: the cells near it stay.
        if (std::abs(look.toSun.y) < 0.01f && highest < -0.26f &&
            nearestSun > std::cos(glm::radians(30.0f))) {
          ++glowCells;
          EXPECT_TRUE(kept.count(j * kColumns + i)) << "glow cell " << i << ", " << j << " left out";
        }
        // Above the ground's bound nothing is taken away.
        if (sc.hiddenBelow > -1 && highest > sc.hiddenBelow + 1e-4f) {
          EXPECT_TRUE(kept.count(j * kColumns + i))
              << "cell " << i << ", " << j << " over the ground left out";
        }
      }
    if (sc.hiddenBelow > -1) {
      EXPECT_GT(hiddenCells, 0) << "the fixture hides nothing";
    }

    if (sc.pitch == 0) {  // a level camera shows sky over the whole upper half
      for (int j = kRows / 2; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i)
          EXPECT_TRUE(kept.count(j * kColumns + i)) << "upper cell " << i << ", " << j << " left out";
    }
    if (sc.pitch < -89) {
      EXPECT_TRUE(kept.empty()) << "nothing but haze in view";
    }
    if (sc.pitch < -30) {
      EXPECT_LT(kept.size(), static_cast<size_t>(kColumns * kRows)) << "nothing left out";
    }
    if (std::abs(look.toSun.y) < 0.01f) {
      EXPECT_GT(glowCells, 0) << "no glow below the haze line in view";
    }
  }
}

TEST(SkyGrid, GroundBoundSplitsALevelViewAtItsHeight) {
  SkyLook look;
  look.toSun = Direction(160, 20);  // behind: no glow in view
  const Vec3 eye{0, 1, 0};
  const Camera camera(eye, 0, 0);
  // Kept exactly when a corner looks higher than the bound: the ground's, or else the haze line at -0.25
  // (the sun is behind). Level, a cell's top corners look highest.
  auto expectedIndices = [&](float bound) {
    size_t count = 0;
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kColumns; ++i) {
        const float top = -1 + 2.0f * (j + 1) / kRows;
        const float left = camera.Ray({-1 + 2.0f * i / kColumns, top}).y;
        const float right = camera.Ray({-1 + 2.0f * (i + 1) / kColumns, top}).y;
        if (std::max(left, right) >= bound) count += 6;
      }
    return count;
  };
  SkyGrid open, covered;
  BuildSkyGrid(look, glm::inverse(camera.viewProjection), eye, kColumns, kRows, open);
  BuildSkyGrid(look, glm::inverse(camera.viewProjection), eye, kColumns, kRows, covered, -0.1f);
  EXPECT_EQ(open.indices.size(), expectedIndices(-0.25f));
  EXPECT_EQ(covered.indices.size(), expectedIndices(-0.1f));
  EXPECT_LT(covered.indices.size(), open.indices.size());
}

TEST(SunDiscRect, HoldsTheWholeDiscOnScreenOrIsNone) {
  struct DiscCase {
    const char* name;
    float yaw, pitch;  // of the camera
    Vec3 toSun;
    bool onScreen;
  };
  const DiscCase cases[] = {
      {"ahead", 0, 0, Direction(0, 10), true},
      {"off centre", 30, 5, Direction(10, 20), true},
      {"over the right edge", 0, 0, Direction(46, 5), true},
      {"over the top edge", 0, 0, Direction(-10, 32), true},
      {"overhead, looking up", 40, 70, Vec3{0, 1, 0}, true},
      {"beside the eye, out of view", 0, 0, Direction(90, 0), false},
      {"well off to the side", 0, 0, Direction(75, 0), false},
      {"behind", 0, 0, Direction(180, 10), false},
      {"behind, looking down", 0, -50, Direction(180, 30), false},
      {"above, looking down", 0, -50, Direction(0, 30), false},
  };
  for (const DiscCase& dc : cases) {
    SCOPED_TRACE(dc.name);
    SkyLook look;
    look.toSun = glm::normalize(dc.toSun);
    const Camera camera({1, 2, 3}, dc.yaw, dc.pitch);
    const std::optional<Vec4> rect = SunDiscRect(look, camera.viewProjection);
    EXPECT_EQ(rect.has_value(), dc.onScreen);
    if (rect.has_value() != dc.onScreen) {
      if (rect) ADD_FAILURE() << "got " << rect->x << ", " << rect->y << " .. " << rect->z << ", " << rect->w;
      continue;
    }

    // The sun's centre and directions round it out to the disc's radius.
    const Vec3 side = std::abs(look.toSun.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 u = glm::normalize(glm::cross(look.toSun, side)), v = glm::cross(look.toSun, u);
    std::vector<Vec3> disc{look.toSun};
    for (float radius : {0.5f * kSunDiscRadius, kSunDiscRadius})
      for (int k = 0; k < 72; ++k) {
        const float a = 2 * kPi * k / 72;
        disc.push_back(std::cos(radius) * look.toSun +
                       std::sin(radius) * (std::cos(a) * u + std::sin(a) * v));
      }
    int seen = 0, ahead = 0;
    for (const Vec3& d : disc) {
      const std::optional<Vec2> at = camera.Project(d);
      if (!at) continue;
      ++ahead;
      const bool inView = std::abs(at->x) <= 1 && std::abs(at->y) <= 1;
      seen += inView;
      if (!rect) {
        EXPECT_FALSE(inView) << "disc shows at " << at->x << ", " << at->y << " with no rectangle";
        continue;
      }
      const Vec2 clamped = glm::clamp(*at, Vec2(-1), Vec2(1));
      EXPECT_TRUE(clamped.x >= rect->x - 1e-4f && clamped.y >= rect->y - 1e-4f &&
                  clamped.x <= rect->z + 1e-4f && clamped.y <= rect->w + 1e-4f)
          << "disc point " << at->x << ", " << at->y << " outside " << rect->x << ", " << rect->y << " .. "
          << rect->z << ", " << rect->w;
    }
    if (rect) {
      // Part of the disc behind the eye may give the whole screen; otherwise some of it shows.
      if (ahead == static_cast<int>(disc.size())) {
        EXPECT_GT(seen, 0) << "a rectangle for a disc out of view";
      }
      EXPECT_TRUE(rect->x >= -1 && rect->y >= -1 && rect->z <= 1 && rect->w <= 1);
      EXPECT_TRUE(rect->x < rect->z && rect->y < rect->w);
      // Tight enough to be worth it when the whole disc is ahead and on screen.
      if (dc.toSun == Direction(0, 10)) {
        EXPECT_LT((rect->z - rect->x) * (rect->w - rect->y), 0.2f);
      }
    }
  }
}

}  // namespace
}  // namespace wf
