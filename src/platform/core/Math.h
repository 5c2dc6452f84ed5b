// Math types and helpers shared by the platform and the game.
//
// World axes follow the usual game-engine convention: +Y up, +Z forward, +X right. Rotations are
// quaternions; Euler angles are in degrees and applied Z, then X, then Y (roll, pitch, yaw), so a
// positive yaw turns forward (+Z) towards +X and a positive pitch tilts it down.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace wf {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// An RGBA colour, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

namespace Vectors {
inline constexpr Vec3 zero{0, 0, 0};
inline constexpr Vec3 one{1, 1, 1};
inline constexpr Vec3 up{0, 1, 0};
inline constexpr Vec3 down{0, -1, 0};
inline constexpr Vec3 forward{0, 0, 1};
inline constexpr Vec3 back{0, 0, -1};
inline constexpr Vec3 right{1, 0, 0};
inline constexpr Vec3 left{-1, 0, 0};
}  // namespace Vectors

inline Quat IdentityRotation() {
  return Quat(1, 0, 0, 0);
}

// Degrees (x pitch, y yaw, z roll) to a rotation, applied Z, X, then Y.
Quat FromEuler(const Vec3& degrees);
// The inverse of FromEuler; each angle in [0, 360).
Vec3 ToEuler(const Quat& rotation);
// ToEuler(rotation).y to the bit, without the other two angles (for code that turns things about the
// vertical every frame).
float ToEulerYaw(const Quat& rotation);
// Rotation of `degrees` about `axis` (need not be normalised; a zero axis gives the identity).
Quat AngleAxis(float degrees, const Vec3& axis);
// A rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vectors::up);
// Unsigned angle in degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b);
// Unsigned angle in degrees between two vectors (0 when either is zero).
float AngleBetween(const Vec3& a, const Vec3& b);
// Angle in degrees from a to b about `axis`, signed by the axis.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);

float Length(const Vec3& v);
float Distance(const Vec3& a, const Vec3& b);
// v scaled to length 1, or zero when v is (nearly) zero.
Vec3 Normalized(const Vec3& v);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);

float Clamp(float value, float min, float max);
float Clamp01(float value);
int Clamp(int value, int min, int max);
float Lerp(float a, float b, float t);  // t clamped to 0..1
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta);
// The shortest difference between two angles in degrees, in [-180, 180].
float DeltaAngle(float current, float target);
// Critically damped smoothing towards `target`, as game engines define it; `velocity` carries the
// rate between calls. smoothTime in seconds (> 0), dt in seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = INFINITY);
// SmoothDamp over angles in degrees, taking the short way round.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt,
                      float maxSpeed = INFINITY);

std::string ToString(const Vec3& v);

}  // namespace wf
