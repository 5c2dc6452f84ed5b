// Collision: what OnCollisionStay and OnCollisionExit receive: the other collider and body, the contact
// points of this step in world space, and the relative velocity. The pointers are valid for the call
// only; keep Ref<> to anything that must outlive it.
#pragma once

#include <vector>

#include "platform/core/Math.h"

namespace wf {

class Collider;
class Rigidbody;
class Transform;
class SceneObject;

struct ContactPoint {
  Vec3 point{0};         // world position, midway between the two surfaces
  Vec3 normal{0, 1, 0};  // unit, pointing from the other collider towards this one
  float separation = 0;  // negative while penetrating, units
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  Collider* collider = nullptr;    // the other collider; null on exit when it was destroyed
  Rigidbody* rigidbody = nullptr;  // the other collider's body, or null (static)
  Transform* transform = nullptr;  // the other body's transform, else the other collider's
  SceneObject* gameObject = nullptr;
  std::vector<ContactPoint> contacts;  // empty on exit
  Vec3 relativeVelocity{0};            // the other body's velocity minus this one's, units/s

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const { return contacts.at(index); }
};

}  // namespace wf
