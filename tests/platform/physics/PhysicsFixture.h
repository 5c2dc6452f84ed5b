// A headless world with helpers to place colliders and bodies, and a component that records the
// physics callbacks it receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace wf::test {

// Logs each callback in the order received. Names are copied as strings, so an entry can still be
// read after the other object is destroyed. An empty name means that the collision had no game
// object.
class ContactRecorder : public Component {
 public:
  struct Stay {
    std::string other;
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity;
  };
  std::vector<Stay> stays;
  std::vector<std::string> exits;
  std::vector<std::string> triggerEnters;

  void OnCollisionStay(const Collision& c) override {
    stays.push_back({c.gameObject ? c.gameObject->name() : "", c.contacts, c.relativeVelocity});
  }
  void OnCollisionExit(const Collision& c) override {
    exits.push_back(c.gameObject ? c.gameObject->name() : "");
  }
  void OnTriggerEnter(Collider& other) override { triggerEnters.push_back(other.object().name()); }
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty world of its
// own.
class PhysicsTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 0.02f;  // one physics step per frame

  World world;
  // Initialized from `world`, so it must stay declared after it.
  PhysicsWorld& physics = world.GetSystem<PhysicsWorld>();

  // Creates an object with no parent. It gets no collider or body until one is added.
  SceneObject& Object(const std::string& name, const Vec3& position, int layer = 0) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(position);
    o.SetLayer(layer);
    return o;
  }
  // Returns the collider so that a test can go on to set its centre or trigger flag.
  BoxCollider& Box(SceneObject& o, const Vec3& size) {
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    return box;
  }
  SphereCollider& Sphere(SceneObject& o, float radius) {
    auto& sphere = o.AddComponent<SphereCollider>();
    sphere.radius = radius;
    return sphere;
  }
  Rigidbody& Body(SceneObject& o, float mass = 1.0f) {
    auto& body = o.AddComponent<Rigidbody>();
    body.mass = mass;
    return body;
  }
  // A 40 x 1 x 40 static slab whose top is at y = 0.
  SceneObject& Ground(int layer = 0) {
    SceneObject& g = Object("Ground", {0, -0.5f, 0}, layer);
    Box(g, {40, 1, 40});
    return g;
  }
  // Steps the world by a fixed 0.02 s, independent of real time: Frames(50) is one simulated
  // second.
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(kFrame);
  }
};

}  // namespace wf::test
