// The outlines of small shapes, turned to the eye on the CPU: each stands in the plane through the
// shape's axis that faces the eye, as wide as the shape, its middle turned to the eye; several make
// one mesh whose indices each point at their own outline's vertices.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include "frontend/Primitives.h"

namespace wf {
namespace {

struct OutlineCase {
  const char* what;
  int corners;
  Vec3 centre, scale;
  float tilt;  // degrees about +X: the shape's axis leans toward +Z
  Vec3 eye;
};

TEST(Primitives, AnOutlineStandsTurnedToTheEyeAsWideAsItsShape) {
  const OutlineCase cases[] = {
      {"a sphere ahead", 6, {0, 1, 10}, {2, 2, 2}, 0, {0, 1.5f, 0}},
      {"a sphere off to the side, seen from above", 6, {8, 0, 3}, {1, 1, 1}, 0, {-2, 9, -4}},
      {"a trunk, thin and tall", 4, {-5, 2, 20}, {0.4f, 4, 0.4f}, 0, {1, 1.7f, -3}},
      {"a leaning cone, wider across one way", 3, {3, 0, -12}, {1.5f, 2, 0.8f}, 25, {0, 2, 0}},
  };
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Mat4 model = glm::scale(
        glm::rotate(glm::translate(Mat4(1), c.centre), glm::radians(c.tilt), Vec3{1, 0, 0}), c.scale);
    const MeshData outline = MakeSilhouetteMesh(c.corners);
    float outlineHalfWidth = 0, outlineHalfHeight = 0;  // in its own frame
    for (const Vec3& p : outline.positions) {
      outlineHalfWidth = std::max(outlineHalfWidth, std::abs(p.x));
      outlineHalfHeight = std::max(outlineHalfHeight, std::abs(p.y));
    }
    MeshData out;
    AppendTurnedOutline(outline, model, c.eye, out);
    ASSERT_FALSE(out.positions.empty());
    ASSERT_EQ(out.normals.size(), out.positions.size());

    const Vec3 axis = glm::normalize(Vec3(model[1]));
    const Vec3 toEye = c.eye - c.centre;
    const Vec3 facing = glm::normalize(toEye - axis * glm::dot(toEye, axis));  // to the eye, across the axis
    const Vec3 across = glm::normalize(glm::cross(axis, facing));
    float halfWidth = 0, height = 0;
    for (size_t i = 0; i < out.positions.size(); ++i) {
      const Vec3 offset = out.positions[i] - c.centre;
      EXPECT_NEAR(glm::dot(offset, facing), 0, 1e-4f) << "vertex " << i << " leaves the plane facing the eye";
      halfWidth = std::max(halfWidth, std::abs(glm::dot(offset, across)));
      height = std::max(height, std::abs(glm::dot(offset, axis)));
      EXPECT_NEAR(glm::length(out.normals[i]), 1, 1e-4f);
      EXPECT_GT(glm::dot(out.normals[i], facing), -1e-4f) << "normal " << i << " turned away from the eye";
    }
    EXPECT_NEAR(halfWidth, outlineHalfWidth * std::max(c.scale.x, c.scale.z), 1e-3f);
    EXPECT_NEAR(height, outlineHalfHeight * c.scale.y, 1e-3f);
    if (c.corners > 4) {
      EXPECT_NEAR(glm::dot(out.normals[0], facing), 1, 1e-4f) << "the middle faces the eye";
    }
  }
}

TEST(Primitives, OutlinesShareOneMeshEachIndexingItsOwnVertices) {
  const MeshData sphere = MakeSilhouetteMesh(6), cone = MakeSilhouetteMesh(3);
  MeshData out;
  AppendTurnedOutline(sphere, glm::translate(Mat4(1), Vec3{0, 0, 10}), {0, 0, 0}, out);
  AppendTurnedOutline(cone, glm::translate(Mat4(1), Vec3{50, 0, 10}), {0, 0, 0}, out);
  ASSERT_EQ(out.positions.size(), sphere.positions.size() + cone.positions.size());
  ASSERT_EQ(out.indices.size(), sphere.indices.size() + cone.indices.size());
  for (size_t i = 0; i < out.indices.size(); ++i) {
    const bool second = i >= sphere.indices.size();
    ASSERT_LT(out.indices[i], out.positions.size());
    EXPECT_EQ(out.indices[i] >= sphere.positions.size(), second)
        << "index " << i << " points into the other outline";
    EXPECT_NEAR(out.positions[out.indices[i]].x, second ? 50 : 0, 1) << "index " << i;
  }
}

TEST(Primitives, AnOutlineSeenAlongItsAxisKeepsTheShapesOwnSide) {
  // Straight above a trunk there is no side to turn to: the outline must still be a finite shape.
  MeshData out;
  AppendTurnedOutline(MakeSilhouetteMesh(4), glm::scale(Mat4(1), Vec3{2, 6, 2}), {0, 20, 0}, out);
  for (const Vec3& p : out.positions) {
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_NEAR(std::abs(p.x), 1, 1e-4f) << "across along the model's own x axis";
  }
  for (const Vec3& n : out.normals)
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
}

}  // namespace
}  // namespace wf
