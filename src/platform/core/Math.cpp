/*
 * Converts between quaternions and Euler angles, measures angles and eases values towards targets.
 * Both Euler readers share BasisOf and YawOf, so their yaws agree exactly. Degrees are used at the
 * interface and radians inside. Nothing is kept between calls: SmoothDamp leaves its velocity with
 * the caller, who must pass the same variable back each step.
 */
#include "platform/core/Math.h"

#include <fmt/format.h>

#include <algorithm>

namespace wf {

Quat AngleAxis(float degrees, const Vec3& axis) {
  float len = glm::length(axis);
  if (len < 1e-9f) return IdentityRotation();
  return glm::angleAxis(degrees * kDegToRad, axis / len);
}

// The rightmost factor acts first, so the order of this product must match the matrix formulas in
// ToEuler.
Quat FromEuler(const Vec3& degrees) {
  return AngleAxis(degrees.y, Vectors::up) * AngleAxis(degrees.x, Vectors::right) *
         AngleAxis(degrees.z, Vectors::forward);
}

static float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360, which this brings back to 0.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

namespace {
// The rotation matrix ToEuler reads its angles from, and the sine of the pitch (clamped).
struct EulerBasis {
  glm::mat3 m;  // m[col][row]
  float sx;
};

// Normalises first so the matrix is a pure rotation; the clamp keeps rounding from pushing the
// sine past 1, where asin gives NaN.
EulerBasis BasisOf(const Quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // For Ry*Rx*Rz: m(1,2) (row 1, col 2) = -sin(x).
  return {m, std::clamp(-m[2][1], -1.0f, 1.0f)};
}

// True within about 0.08 degrees of straight up or down, where yaw and roll turn about the same
// axis.
bool GimbalLocked(float sx) {
  return std::abs(sx) >= 0.999999f;
}

// Radians; at gimbal lock the roll is folded into it.
float YawOf(const EulerBasis& b) {
  // Away from the lock both arguments carry the factor cos(pitch), which is positive and cancels.
  // At pitch 90, yaw 30 and roll 10 only their difference survives, so this gives yaw 20 and
  // ToEuler sets roll to 0.
  return GimbalLocked(b.sx) ? std::atan2(-b.m[0][2], b.m[0][0]) : std::atan2(b.m[2][0], b.m[2][2]);
}
}  // namespace

Vec3 ToEuler(const Quat& q) {
  // Inverse of R = Ry * Rx * Rz, read from the rotation matrix.
  const EulerBasis b = BasisOf(q);
  const float x = std::asin(b.sx);
  const float y = YawOf(b);
  const float z = GimbalLocked(b.sx) ? 0 : std::atan2(b.m[0][1], b.m[1][1]);
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

float ToEulerYaw(const Quat& q) {
  return Wrap360(YawOf(BasisOf(q)) * kRadToDeg);
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = Normalized(forward);
  if (Length(f) < 1e-6f) return IdentityRotation();
  Vec3 r = Cross(up, f);
  // Looking along `up` itself: take the limit of looking almost that way, tilted towards +Z.
  if (Length(r) < 1e-6f) r = Cross(up, f + Vectors::forward * 1e-3f);
  // The tilt changes nothing when `up` itself lies along Z, so +X stands in as the right axis.
  if (Length(r) < 1e-9f) r = Vectors::right;
  r = Normalized(r);
  Vec3 u = Cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

float AngleBetween(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value; the cap at 1 keeps acos defined
  // after rounding.
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

float AngleBetween(const Vec3& a, const Vec3& b) {
  float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0;
  return std::acos(std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * kRadToDeg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  float angle = AngleBetween(from, to);
  float sign = glm::dot(axis, glm::cross(from, to)) < 0 ? -1.0f : 1.0f;
  return angle * sign;
}

float Length(const Vec3& v) {
  return glm::length(v);
}
float Distance(const Vec3& a, const Vec3& b) {
  return glm::length(a - b);
}
Vec3 Normalized(const Vec3& v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3(0);
}
float Dot(const Vec3& a, const Vec3& b) {
  return glm::dot(a, b);
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return glm::cross(a, b);
}

float Clamp(float value, float min, float max) {
  return std::clamp(value, min, max);
}
float Clamp01(float value) {
  return std::clamp(value, 0.0f, 1.0f);
}
int Clamp(int value, int min, int max) {
  return std::clamp(value, min, max);
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
  return a + (b - a) * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta) {
  Vec3 d = target - current;
  float len = glm::length(d);
  // The zero test matters for a negative step, which would otherwise divide by a zero length.
  if (len <= maxDistanceDelta || len == 0) return target;
  return current + d / len * maxDistanceDelta;
}

// From 350 to 10 the remainder is -340, which becomes 20; a half turn comes out as +180.
float DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.0f);
  if (d < 0) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // A cheap approximation of e^-x; it is 1 at x = 0, so a zero dt leaves the position where it
  // was.
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  // Limits speed by pulling the target closer: with maxSpeed 10 and smoothTime 0.5 it chases a
  // point at most 5 away.
  float maxChange = maxSpeed * smoothTime;
  change = std::clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Do not overshoot.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    // Lands exactly on the real target and, for a positive dt, zeroes the velocity, so the next
    // call starts from rest.
    output = originalTo;
    velocity = dt > 0 ? (output - originalTo) / dt : 0;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt,
                      float maxSpeed) {
  // Moves the target to the near side: from 350, a target of 10 becomes 370, so results may leave
  // 0..360.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, dt, maxSpeed);
}

std::string ToString(const Vec3& v) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

}  // namespace wf
