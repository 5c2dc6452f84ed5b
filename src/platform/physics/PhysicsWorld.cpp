// Sections: Bullet world and filters | registration | reconciling the scene with Bullet | transforms |
// the step | contacts and triggers | joints | queries.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "platform/core/Assert.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/BallJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/BulletBridge.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace wf {

namespace detail {

// Pairs the broadphase may keep: at least one side moves, they are not parts of one body, and the
// layer matrix lets some collider of each side meet some collider of the other. Bullet's own group and
// mask bits say the same inline (see FilterBits below); this callback stands in only when the layers in
// use need more bits than Bullet has.
enum FilterClass { kStatic, kStaticTrigger, kKinematic, kMoving, kFilterClasses };
// Nothing pushes a static or kinematic object: two of them only meet where one is a trigger, and two
// static ones never.
constexpr bool kClassesMeet[kFilterClasses][kFilterClasses] = {{false, false, false, true},
                                                               {false, false, true, true},
                                                               {false, true, false, true},
                                                               {true, true, true, true}};

FilterClass ClassOf(const Entry& e) {
  if (!e.moving) return e.trigger ? kStaticTrigger : kStatic;
  return e.kind == Entry::Kind::Body && e.kinematic ? kKinematic : kMoving;
}

struct LayerFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* e0 = static_cast<const Entry*>(o0->getUserPointer());
    auto* e1 = static_cast<const Entry*>(o1->getUserPointer());
    if (!e0 || !e1) return false;
    if (!kClassesMeet[ClassOf(*e0)][ClassOf(*e1)]) return false;
    if (e0->body && e0->body == e1->body) return false;
    return (e0->layerBits & e1->collideMask) && (e1->layerBits & e0->collideMask);
  }
};

// Group and mask bits cannot tell that two objects belong to one body (a trigger riding on it): such a
// pair may enter the broadphase, and is dropped here before any contact is computed.
struct Dispatcher final : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    auto* ea = static_cast<const Entry*>(a->getUserPointer());
    auto* eb = static_cast<const Entry*>(b->getUserPointer());
    if (ea && eb && ea->body && ea->body == eb->body) return false;
    return btCollisionDispatcher::needsCollision(a, b);
  }
};

// Bullet's broadphase group and mask bits for the layer matrix: one bit for each (layer, filter class)
// that some object in the world has, handed out as they first appear. An object's group holds the bits
// of its own layers and class; its mask those of every (layer, class) it may meet. Bullet keeps a pair
// when each side's group meets the other's mask: exactly the rule of LayerFilter, tested inline.
struct FilterBits {
  std::array<std::array<int8_t, kFilterClasses>, 32> bit;
  int used = 0;
  bool overflow = false;  // more than 32 were needed: LayerFilter decides from then on
  FilterBits() { Reset(); }
  void Reset() {
    for (auto& row : bit)
      row.fill(-1);
    used = 0;
    overflow = false;
  }
  uint32_t Mask(const Entry& e) const {
    uint32_t mask = 0;
    const FilterClass own = ClassOf(e);
    for (int layer = 0; layer < 32; ++layer) {
      if (!((e.collideMask >> layer) & 1u)) continue;
      for (int c = 0; c < kFilterClasses; ++c)
        if (kClassesMeet[own][c] && bit[layer][c] >= 0) mask |= 1u << bit[layer][c];
    }
    return mask;
  }
};

struct RayHit {
  Collider* collider;
  float fraction;
  Vec3 normal;
};

struct ContactRecord {
  uint64_t key = 0;
  Ref<Collider> a, b;                // a has the lower registration serial
  std::vector<ContactPoint> points;  // as seen by a (normals point towards a)
  bool trigger = false;
};

// Bullet refreshes the bounds of every "active" object each step, static ones included; ours change only
// when SyncTransformsIn moves them, and it refreshes them then.
struct DynamicsWorld final : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* object = m_collisionObjects[i];
      if (!object->isStaticObject() && (m_forceUpdateAllAabbs || object->isActive()))
        updateSingleAabb(object);
    }
  }
  // Bullet gives each kinematic body the velocity of its move since the last step, walking every object
  // in the world and working the rotation out of two poses even when they are the same. Ours are all in
  // the moving list (their flags are set before they are added), and one that has not moved is still.
  void saveKinematicState(btScalar timeStep) override {
    if (timeStep == btScalar(0)) return;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
      if (!body->getMotionState() && body->getWorldTransform() == body->getInterpolationWorldTransform()) {
        const btVector3 still(0, 0, 0);
        body->setLinearVelocity(still);
        body->setAngularVelocity(still);
        body->setInterpolationLinearVelocity(still);
        body->setInterpolationAngularVelocity(still);
      } else {
        body->saveKinematicState(timeStep);
      }
    }
  }
};

struct PhysicsImpl {
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerFilter filter;
  FilterBits filterBits;
  // Contact delivery, kept from step to step: the first previousCount records of `previous` are last
  // step's touching pairs and triggers; `current` is this step's, built in place over older records.
  std::vector<ContactRecord> previous, current;
  size_t previousCount = 0;
  std::unordered_map<uint64_t, size_t> previousIndex, currentIndex;  // pair key -> record
  std::vector<size_t> exits;
  std::vector<Ref<Component>> targets;
  Collision collision;
  bool delivering = false;

  // Transform moves: each registered collider and body watches its transform; what moved is queued
  // here and synced into Bullet once at the next step or query, in registration order.
  struct Watchers {
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
  };
  MovedTransforms moved;
  std::unordered_map<const Transform*, Watchers> watchers;
  std::vector<Collider*> syncColliders;  // may hold ones whose flag was cleared since: skipped
  std::vector<Rigidbody*> syncBodies;
  std::vector<RayHit> rayHits;  // RaycastAll's scratch, kept to spare an allocation per ray
};

namespace {
constexpr float kTouchDistance = 0.01f;  // manifold points closer than this count as contacts

Collider* ColliderOf(const btCollisionObject* object, const btCollisionShape* childShape) {
  auto* entry = static_cast<const Entry*>(object->getUserPointer());
  if (!entry) return nullptr;
  if (entry->kind == Entry::Kind::Collider) return entry->collider;
  return childShape ? static_cast<Collider*>(childShape->getUserPointer()) : nullptr;
}

Collider* ColliderOf(const btCollisionObject* object, int childIndex) {
  auto* entry = static_cast<const Entry*>(object->getUserPointer());
  if (!entry) return nullptr;
  if (entry->kind == Entry::Kind::Collider) return entry->collider;
  const btCollisionShape* shape = object->getCollisionShape();
  if (!shape->isCompound()) return static_cast<Collider*>(shape->getUserPointer());  // a lone collider
  auto* compound = static_cast<const btCompoundShape*>(shape);
  if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
  return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
}

uint64_t PairKey(uint32_t a, uint32_t b) {
  return (static_cast<uint64_t>(a) << 32) | b;
}

float DragToDamping(float drag) {
  return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f);
}
}  // namespace

// The group bits of an entry, handing out a bit to each (layer, class) seen for the first time; the
// objects already in the world that may meet it get that bit in their masks.
uint32_t FilterGroup(PhysicsImpl& impl, const Entry& entry) {
  FilterBits& bits = impl.filterBits;
  const FilterClass own = ClassOf(entry);
  uint32_t group = 0;
  for (int layer = 0; layer < 32; ++layer) {
    if (!((entry.layerBits >> layer) & 1u)) continue;
    int8_t& bit = bits.bit[layer][own];
    if (bit < 0) {
      if (bits.used == 32) {
        if (!bits.overflow) impl.world.getPairCache()->setOverlapFilterCallback(&impl.filter);
        bits.overflow = true;
        continue;
      }
      bit = static_cast<int8_t>(bits.used++);
      const btCollisionObjectArray& objects = impl.world.getCollisionObjectArray();
      for (int i = 0; i < objects.size(); ++i) {
        auto* other = static_cast<const Entry*>(objects[i]->getUserPointer());
        btBroadphaseProxy* proxy = objects[i]->getBroadphaseHandle();
        if (other && proxy && ((other->collideMask >> layer) & 1u) && kClassesMeet[ClassOf(*other)][own])
          proxy->m_collisionFilterMask =
              static_cast<int>(static_cast<uint32_t>(proxy->m_collisionFilterMask) | (1u << bit));
      }
    }
    group |= 1u << bit;
  }
  return group;
}

// Puts a collision object or body into Bullet under the filter bits of its entry.
void AddToWorld(PhysicsImpl& impl, btCollisionObject& object, const Entry& entry) {
  const int group = static_cast<int>(FilterGroup(impl, entry));
  const int mask = static_cast<int>(impl.filterBits.Mask(entry));
  if (btRigidBody* body = btRigidBody::upcast(&object))
    impl.world.addRigidBody(body, group, mask);
  else
    impl.world.addCollisionObject(&object, group, mask);
}

// Bullet leaves a sleeping body where it is when what it lies on leaves the world: wake the bodies
// touching `object` before it goes, so they fall.
void WakeTouching(PhysicsImpl& impl, const btCollisionObject& object) {
  btDispatcher& dispatcher = impl.dispatcher;
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* other = m->getBody0() == &object   ? m->getBody1()
                                     : m->getBody1() == &object ? m->getBody0()
                                                                : nullptr;
    if (other) const_cast<btCollisionObject*>(other)->activate();
  }
}

std::unique_ptr<btBoxShape> MakeBox(const Vec3& half) {
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  float smallest = std::min({half.x, half.y, half.z});
  if (smallest < 2 * box->getMargin()) box->setMargin(smallest * 0.5f);
  return box;
}

}  // namespace detail

using detail::Entry;
using detail::FromBt;
using detail::ToBt;

// --- Bullet world and filters ----------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<detail::PhysicsImpl>()) {
  ResetLayerCollisions();
  impl_->world.setGravity(ToBt(gravity_));
  // Static objects' boxes are refreshed when we move them; Bullet only recomputes active ones.
  impl_->world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  auto letGo = [&](auto& joints) {
    for (auto* joint : joints) {
      if (joint->state_ && joint->state_->constraint)
        impl_->world.removeConstraint(joint->state_->constraint.get());
      joint->state_.reset();
      joint->physics_ = nullptr;
    }
  };
  letGo(joints_);
  letGo(ballJoints_);
  for (Collider* c : colliders_)
    c->transform().Unwatch();
  for (Rigidbody* body : bodies_)
    body->transform().Unwatch();
  for (Collider* c : colliders_) {
    if (c->state_ && c->state_->object) impl_->world.removeCollisionObject(c->state_->object.get());
  }
  for (Rigidbody* body : bodies_) {
    if (body->state_ && body->state_->inWorld) impl_->world.removeRigidBody(body->state_->body.get());
  }
  // Bodies hold compounds that point at the colliders' shapes: free them first.
  for (Rigidbody* body : bodies_) {
    body->state_.reset();
    body->physics_ = nullptr;
  }
  for (Collider* c : colliders_) {
    c->state_.reset();
    c->physics_ = nullptr;
  }
}

void PhysicsWorld::SetGravity(const Vec3& value) {
  gravity_ = value;
  impl_->world.setGravity(ToBt(value));
  for (Rigidbody* body : bodies_)
    if (body->state_->inWorld) body->state_->body->activate(true);
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return;
  auto set = [&](int row, int column) {
    if (ignore)
      matrix_[row] &= ~(1u << column);
    else
      matrix_[row] |= 1u << column;
  };
  set(layerA, layerB);
  set(layerB, layerA);
  filtersChanged_ = true;
  MarkDirty();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
  return !((matrix_[layerA] >> layerB) & 1u);
}

uint32_t PhysicsWorld::CollisionMask(int layer) const {
  return layer >= 0 && layer < 32 ? matrix_[layer] : 0;
}

void PhysicsWorld::ResetLayerCollisions() {
  matrix_.fill(0xFFFFFFFFu);
  filtersChanged_ = true;
  MarkDirty();
}

int PhysicsWorld::collisionObjectCount() const {
  return impl_->world.getNumCollisionObjects();
}

// Entries cache layer bits; after a matrix change they are recomputed and every object is re-added, with
// masks from the new matrix, so the broadphase forgets pairs the matrix now forbids.
void PhysicsWorld::ApplyFilters() {
  filtersChanged_ = false;
  for (Collider* c : colliders_) {
    auto& s = *c->state_;
    if (!s.object) continue;
    s.entry.collideMask = CollisionMask(c->layer());
    impl_->world.removeCollisionObject(s.object.get());
    detail::AddToWorld(*impl_, *s.object, s.entry);
  }
  for (Rigidbody* body : bodies_)
    body->state_->needsRebuild = true;
}

// --- Registration ----------------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& collider) {
  if (collider.physics_ == this) return;
  WF_ASSERT(!collider.physics_, "a collider belongs to one physics world");
  collider.physics_ = this;
  collider.state_ = std::make_unique<detail::ColliderState>();
  collider.state_->transform = &collider.transform();
  collider.serial_ = nextSerial_++;
  colliders_.push_back(&collider);
  collider.transform().Watch(impl_->moved);
  impl_->watchers[&collider.transform()].colliders.push_back(&collider);
  MarkDirty();
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  if (collider.physics_ != this) return;
  Detach(collider);
  std::erase(colliders_, &collider);
  Unwatch(collider.transform(), &collider, nullptr);
  std::erase(impl_->syncColliders, &collider);
  collider.state_.reset();
  collider.physics_ = nullptr;
  MarkDirty();
}

void PhysicsWorld::AddBody(Rigidbody& body) {
  if (body.physics_ == this) return;
  WF_ASSERT(!body.physics_, "a body belongs to one physics world");
  body.physics_ = this;
  auto state = std::make_unique<detail::BodyState>();
  state->placeholder = std::make_unique<btSphereShape>(0.05f);
  state->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, state->compound.get());
  state->body = std::make_unique<btRigidBody>(info);
  state->entry.kind = Entry::Kind::Body;
  state->entry.body = &body;
  state->entry.moving = true;
  state->body->setUserPointer(&state->entry);
  state->body->setLinearVelocity(ToBt(body.pendingVelocity_));
  state->body->setAngularVelocity(ToBt(body.pendingAngularVelocity_));
  state->serial = nextBodySerial_++;
  body.state_ = std::move(state);
  bodies_.push_back(&body);
  body.transform().Watch(impl_->moved);
  impl_->watchers[&body.transform()].bodies.push_back(&body);
  ++bodiesVersion_;
  // Colliders below it that were static now move with it.
  for (Collider* c : colliders_)
    if (c->state_->placed && c->transform().IsChildOf(body.transform())) Detach(*c);
  MarkDirty();
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
  if (body.physics_ != this) return;
  auto& s = *body.state_;
  DropJointsOf(body);
  RemoveBodyFromWorld(body);
  for (Collider* c : colliders_)
    if (c->state_->owner == &body || c->state_->entry.body == &body) Detach(*c);
  body.pendingVelocity_ = FromBt(s.body->getLinearVelocity());
  body.pendingAngularVelocity_ = FromBt(s.body->getAngularVelocity());
  std::erase(bodies_, &body);
  Unwatch(body.transform(), nullptr, &body);
  std::erase(impl_->syncBodies, &body);
  ++bodiesVersion_;
  body.state_.reset();
  body.physics_ = nullptr;
  MarkDirty();
}

void PhysicsWorld::Unwatch(Transform& transform, Collider* collider, Rigidbody* body) {
  transform.Unwatch();
  auto it = impl_->watchers.find(&transform);
  if (it == impl_->watchers.end()) return;
  std::erase(it->second.colliders, collider);
  std::erase(it->second.bodies, body);
  if (it->second.colliders.empty() && it->second.bodies.empty()) impl_->watchers.erase(it);
}

void PhysicsWorld::AddJoint(FixedJoint& joint) {
  if (joint.physics_ == this) return;
  joints_.push_back(&joint);
  TrackJoint(joint);
}

void PhysicsWorld::AddJoint(BallJoint& joint) {
  if (joint.physics_ == this) return;
  ballJoints_.push_back(&joint);
  TrackJoint(joint);
}

void PhysicsWorld::RemoveJoint(FixedJoint& joint) {
  if (joint.physics_ != this) return;
  std::erase(joints_, &joint);
  ForgetJoint(joint);
}

void PhysicsWorld::RemoveJoint(BallJoint& joint) {
  if (joint.physics_ != this) return;
  std::erase(ballJoints_, &joint);
  ForgetJoint(joint);
}

void PhysicsWorld::TrackJoint(Joint& joint) {
  joint.physics_ = this;
  joint.state_ = std::make_unique<detail::JointState>();
  MarkDirty();
}

void PhysicsWorld::ForgetJoint(Joint& joint) {
  if (joint.state_->constraint) impl_->world.removeConstraint(joint.state_->constraint.get());
  joint.state_.reset();
  joint.physics_ = nullptr;
  joint.currentForce_ = 0;
}

// --- Reconciling the scene with Bullet ---------------------------------------------------------------

void PhysicsWorld::RemoveBodyFromWorld(Rigidbody& body) {
  auto& s = *body.state_;
  if (!s.inWorld) return;
  impl_->world.removeRigidBody(s.body.get());
  s.inWorld = false;
  s.needsRebuild = true;
}

void PhysicsWorld::Detach(Collider& collider) {
  auto& s = *collider.state_;
  if (s.owner) {
    auto& b = *s.owner->state_;
    RemoveBodyFromWorld(*s.owner);
    std::erase(b.members, &collider);
    if (s.build.shape) b.compound->removeChildShape(s.build.shape.get());
    if (b.body->getCollisionShape() == s.build.shape.get()) b.body->setCollisionShape(b.compound.get());
    s.owner = nullptr;
  }
  if (s.object) {
    detail::WakeTouching(*impl_, *s.object);
    impl_->world.removeCollisionObject(s.object.get());
    s.object.reset();
  }
  s.entry.body = nullptr;
  s.placed = false;
  MarkDirty();
}

void PhysicsWorld::Place(Collider& collider, Rigidbody* owner) {
  auto& s = *collider.state_;
  s.build = detail::ShapeBuild{};
  collider.BuildShape(s.build);
  s.placed = true;
  s.entry.body = owner;
  if (!s.build.shape) return;  // an empty mesh: nothing to collide with
  s.build.shape->setUserPointer(&collider);
  if (owner && !collider.isTrigger && !collider.concave()) {
    s.owner = owner;
    owner->state_->members.push_back(&collider);
    RemoveBodyFromWorld(*owner);
    return;
  }
  // Its own object: static, a trigger, or a mesh riding on a body.
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.build.shape.get());
  int flags = s.object->getCollisionFlags();
  if (collider.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (owner) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    s.object->setActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    // Bullet leaves a pair out of the narrowphase only when neither side is active, and a plain
    // collision object starts active: a body asleep on the terrain would still be tested against its
    // triangles every step. Static bodies added as rigid bodies rest the same way inside Bullet.
    // Triggers stay awake, so one moved onto a sleeping body still finds it.
    if (!collider.isTrigger) s.object->setActivationState(ISLAND_SLEEPING);
  }
  s.object->setCollisionFlags(flags);
  s.entry.kind = Entry::Kind::Collider;
  s.entry.collider = &collider;
  s.entry.layerBits = 1u << collider.layer();
  s.entry.collideMask = CollisionMask(collider.layer());
  s.entry.moving = owner != nullptr;
  s.entry.trigger = collider.isTrigger;
  s.object->setUserPointer(&s.entry);
  s.object->setWorldTransform(ToBt(collider.ShapePosition(), collider.ShapeRotation()));
  s.syncQueued = false;  // the pose was just taken
  detail::AddToWorld(*impl_, *s.object, s.entry);
}

namespace {
// Whether a field still holds the very numbers it was built from: a byte compare, cheaper than
// comparing float by float, and a NaN field does not count as edited at every step.
template <class T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

detail::BodyKey KeyOf(const Rigidbody& b) {
  return {b.mass,
          b.drag,
          b.angularDrag,
          b.useGravity,
          b.isKinematic,
          b.freezeRotation,
          b.freezePositionX,
          b.freezePositionY,
          b.freezePositionZ,
          b.freezeRotationX,
          b.freezeRotationY,
          b.freezeRotationZ,
          b.sleepVelocity,
          b.sleepAngularVelocity};
}
}  // namespace

void PhysicsWorld::RebuildBody(Rigidbody& rb) {
  auto& s = *rb.state_;
  RemoveBodyFromWorld(rb);
  btRigidBody& body = *s.body;
  const Transform& t = rb.transform();
  const Vec3 origin = t.position();
  const Quat rotation = t.rotation();
  const Quat inverse = glm::inverse(rotation);

  // Centre of mass: the volume-weighted centre of the colliders, so a capsule with a raised centre
  // stands on its feet.
  std::vector<btTransform> locals;
  Vec3 weighted{0};
  float totalVolume = 0;
  s.entry.layerBits = 0;
  s.entry.collideMask = 0;
  for (Collider* m : s.members) {
    Vec3 p = inverse * (m->ShapePosition() - origin);
    Quat q = inverse * m->ShapeRotation();
    locals.push_back(ToBt(p, q));
    float volume = std::max(m->state_->build.volume, 1e-6f);
    weighted += p * volume;
    totalVolume += volume;
    s.entry.layerBits |= 1u << m->layer();
    s.entry.collideMask |= CollisionMask(m->layer());
  }
  s.centerOfMass = totalVolume > 0 ? weighted / totalVolume : Vec3(0);

  auto compound = std::make_unique<btCompoundShape>();
  // A kinematic body's lone collider on its own object sits at the centre of mass with the body's
  // rotation, and cannot move within it: Bullet takes its shape as it is, without a compound round it
  // (cheaper bounds at every move of a pack of animals). Dynamic bodies keep the compound: the shape's
  // own algorithms would settle them differently from how they rest now.
  const bool lone = rb.isKinematic && s.members.size() == 1 && s.members[0]->state_->transform == &t;
  for (size_t i = 0; i < s.members.size() && !lone; ++i) {
    btTransform local = locals[i];
    local.setOrigin(local.getOrigin() - ToBt(s.centerOfMass));
    compound->addChildShape(local, s.members[i]->state_->build.shape.get());
  }
  if (s.members.empty()) compound->addChildShape(btTransform::getIdentity(), s.placeholder.get());
  body.setCollisionShape(lone ? s.members[0]->state_->build.shape.get() : compound.get());
  s.compound = std::move(compound);

  const bool kinematic = rb.isKinematic;
  s.entry.kinematic = kinematic;  // before it re-enters the broadphase, whose filter reads it
  const float mass = kinematic ? 0.0f : std::max(rb.mass, 1e-4f);
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    if (s.members.size() == 1)
      s.members[0]->state_->build.shape->calculateLocalInertia(mass, inertia);
    else
      s.compound->calculateLocalInertia(mass, inertia);
  }
  body.setMassProps(mass, inertia);
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  if (kinematic)
    body.forceActivationState(DISABLE_DEACTIVATION);
  else if (body.getActivationState() == DISABLE_DEACTIVATION)
    body.forceActivationState(ACTIVE_TAG);

  body.setDamping(detail::DragToDamping(rb.drag), detail::DragToDamping(rb.angularDrag));
  body.setSleepingThresholds(std::max(rb.sleepVelocity, 0.0f), std::max(rb.sleepAngularVelocity, 0.0f));
  body.setLinearFactor(
      btVector3(rb.freezePositionX ? 0 : 1, rb.freezePositionY ? 0 : 1, rb.freezePositionZ ? 0 : 1));
  if (rb.freezeRotation)
    body.setAngularFactor(0);
  else
    body.setAngularFactor(
        btVector3(rb.freezeRotationX ? 0 : 1, rb.freezeRotationY ? 0 : 1, rb.freezeRotationZ ? 0 : 1));
  int bodyFlags = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
  if (!rb.useGravity) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
  body.setFlags(bodyFlags);
  if (!rb.useGravity) body.setGravity(btVector3(0, 0, 0));

  btTransform pose = ToBt(origin + rotation * s.centerOfMass, rotation);
  body.setCenterOfMassTransform(pose);
  body.setInterpolationWorldTransform(pose);
  detail::AddToWorld(*impl_, body, s.entry);
  body.updateInertiaTensor();
  body.activate(true);
  s.inWorld = true;
  s.needsRebuild = false;
  s.key = KeyOf(rb);
  s.syncQueued = s.membersMoved = false;  // the poses were just taken
}

void PhysicsWorld::Reconcile() {
  TakeMoved();
  if (filtersChanged_) ApplyFilters();
  for (Rigidbody* body : bodies_)
    if (!(KeyOf(*body) == body->state_->key)) body->state_->needsRebuild = true;

  // Runs at every step: fields are plain members that code may change at any time, so each collider is
  // compared, but only with inline numbers; the hierarchy is looked at again only when it changed.
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider& c = *colliders_[i];
    auto& s = *c.state_;
    const Transform& t = *s.transform;
    if (s.movedSinceReconcile) {
      s.lossyScale = t.lossyScale();
      s.movedSinceReconcile = false;
      const uint64_t hierarchy = t.hierarchyVersion();
      if (hierarchy != s.reconciledHierarchy || bodiesVersion_ != s.reconciledBodies) {
        s.attached = c.attachedRigidbody();
        s.reconciledHierarchy = hierarchy;
        s.reconciledBodies = bodiesVersion_;
      }
    } else if (bodiesVersion_ != s.reconciledBodies) {
      s.attached = c.attachedRigidbody();
      s.reconciledBodies = bodiesVersion_;
    }
    Rigidbody* owner = s.attached;
    if (owner && owner->physics_ != this) owner = nullptr;
    // Nearly always nothing changed: compare in place, cheapest first, before building a new key.
    const detail::ColliderKey& placed = s.key;
    if (s.placed && s.entry.body == owner && c.isTrigger == placed.trigger &&
        SameBits(c.center, placed.center) && SameBits(s.lossyScale, placed.scale) &&
        c.layer() == placed.layer && SameBits(c.Signature().values, placed.shape))
      continue;
    Detach(c);
    s.key = {c.isTrigger, c.layer(), c.center, s.lossyScale, c.Signature().values};
    Place(c, owner);
  }
  for (Rigidbody* body : bodies_)
    if (body->state_->needsRebuild || !body->state_->inWorld) RebuildBody(*body);
  dirty_ = false;
}

// --- Transforms --------------------------------------------------------------------------------------

void PhysicsWorld::SyncTransforms() {
  if (dirty_ || filtersChanged_) Reconcile();
  SyncTransformsIn();
}

// Turns the transforms that moved into colliders and bodies to sync, each queued once.
void PhysicsWorld::TakeMoved() {
  auto& impl = *impl_;
  impl.moved.Take([&](Transform& t) {
    auto it = impl.watchers.find(&t);
    if (it == impl.watchers.end()) return;
    for (Collider* c : it->second.colliders) {
      auto& s = *c->state_;
      s.movedSinceReconcile = true;
      if (s.owner) {
        QueueBody(*s.owner);
        // One on the body's own object keeps its place in the body.
        if (&t != &s.owner->transform()) s.owner->state_->membersMoved = true;
      } else if (!s.syncQueued) {
        s.syncQueued = true;
        impl.syncColliders.push_back(c);
      }
    }
    for (Rigidbody* body : it->second.bodies)
      QueueBody(*body);
  });
}

void PhysicsWorld::QueueBody(Rigidbody& body) {
  auto& s = *body.state_;
  if (s.syncQueued) return;
  s.syncQueued = true;
  impl_->syncBodies.push_back(&body);
}

void PhysicsWorld::SyncTransformsIn() {
  TakeMoved();
  auto& impl = *impl_;
  if (impl.syncColliders.empty() && impl.syncBodies.empty()) return;
  // Registration order, as a walk of every collider and body would take them: Bullet's broadphase
  // and so the contacts' order depend on the order of the updates.
  std::sort(impl.syncColliders.begin(), impl.syncColliders.end(),
            [](const Collider* a, const Collider* b) { return a->serial_ < b->serial_; });
  std::sort(impl.syncBodies.begin(), impl.syncBodies.end(),
            [](const Rigidbody* a, const Rigidbody* b) { return a->state_->serial < b->state_->serial; });
  for (Collider* c : impl.syncColliders) {
    auto& s = *c->state_;
    if (!s.syncQueued) continue;
    s.syncQueued = false;
    if (!s.object) continue;
    s.object->setWorldTransform(ToBt(c->ShapePosition(), c->ShapeRotation()));
    impl.world.updateSingleAabb(s.object.get());
  }
  impl.syncColliders.clear();
  for (Rigidbody* rb : impl.syncBodies) {
    auto& s = *rb->state_;
    if (!s.syncQueued) continue;
    const bool memberMoved = s.membersMoved;
    s.syncQueued = s.membersMoved = false;
    if (!s.inWorld) continue;
    const Transform& t = rb->transform();
    const Vec3 origin = t.position();
    const Quat rotation = t.rotation();
    if (memberMoved && s.body->getCollisionShape() == s.compound.get()) {
      const Quat inverse = glm::inverse(rotation);
      for (size_t i = 0; i < s.members.size(); ++i) {
        Collider* m = s.members[i];
        Vec3 p = inverse * (m->ShapePosition() - origin) - s.centerOfMass;
        s.compound->updateChildTransform(static_cast<int>(i), ToBt(p, inverse * m->ShapeRotation()),
                                         i + 1 == s.members.size());
      }
    }
    // Moved by code: a teleport (no velocity from it, also for kinematic bodies).
    btTransform pose = ToBt(origin + rotation * s.centerOfMass, rotation);
    s.body->setWorldTransform(pose);
    s.body->setInterpolationWorldTransform(pose);
    s.body->activate(true);
    impl.world.updateSingleAabb(s.body.get());
  }
  impl.syncBodies.clear();
}

void PhysicsWorld::WriteBack() {
  std::vector<std::pair<int, Rigidbody*>> moved;
  for (Rigidbody* rb : bodies_) {
    auto& s = *rb->state_;
    if (!s.inWorld) continue;
    if (s.moved || (!rb->isKinematic && s.body->isActive())) {
      int depth = 0;
      for (const Transform* p = rb->transform().parent(); p; p = p->parent())
        ++depth;
      moved.push_back({depth, rb});
    }
    s.moved = false;
  }
  // Parents before children, so a child body's world pose is not shifted by its parent's write.
  std::stable_sort(moved.begin(), moved.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [depth, rb] : moved) {
    auto& s = *rb->state_;
    const btTransform& pose = s.body->getWorldTransform();
    Quat rotation = FromBt(pose.getRotation());
    rb->transform().SetPositionAndRotation(FromBt(pose.getOrigin()) - rotation * s.centerOfMass, rotation);
  }
  // Bullet holds these poses already; what else the writes moved (a trigger riding on a body, a
  // resting body below a moving one) is synced at the next step or query.
  TakeMoved();
  for (auto& [depth, rb] : moved)
    rb->state_->syncQueued = rb->state_->membersMoved = false;
}

// --- The step ----------------------------------------------------------------------------------------

void PhysicsWorld::FixedStep(float dt) {
  lastStep_ = dt;
  Reconcile();
  SyncTransformsIn();
  // After the transform sync: a joint made this frame takes the bodies' current relative pose (a
  // grabber moved to the hand just before the joint was added).
  UpdateJoints(dt);
  // MovePosition / MoveRotation: kinematic bodies sweep (Bullet derives their velocity from the
  // change), dynamic ones are placed.
  for (Rigidbody* rb : bodies_) {
    auto& s = *rb->state_;
    if (!s.inWorld || !(s.hasMovePosition || s.hasMoveRotation)) continue;
    btTransform pose = s.body->getWorldTransform();
    Quat rotation = s.hasMoveRotation ? glm::normalize(s.moveRotation) : FromBt(pose.getRotation());
    Vec3 origin = s.hasMovePosition ? s.movePosition
                                    : FromBt(pose.getOrigin()) - FromBt(pose.getRotation()) * s.centerOfMass;
    btTransform target = ToBt(origin + rotation * s.centerOfMass, rotation);
    s.body->setWorldTransform(target);
    if (!rb->isKinematic) s.body->setInterpolationWorldTransform(target);
    s.body->activate(true);
    s.hasMovePosition = s.hasMoveRotation = false;
    s.moved = true;
  }
  impl_->world.stepSimulation(dt, 0, dt);
  ++stepCount_;
  WriteBack();

  BreakJoints();
  DeliverCallbacks();
}

// --- Contacts and triggers --------------------------------------------------------------------------

namespace {
Rigidbody* BodyOf(const Collider&, const detail::ColliderState* s) {
  if (!s) return nullptr;
  return s->owner ? s->owner : s->entry.body;
}

// Calls `hook` on the live components of the collider's object and, when its body sits on another
// object, of the body's object too. `targets` is scratch space, kept to spare an allocation per call.
template <class Hook>
void SendTo(SceneObject& object, SceneObject* bodyObject, std::vector<Ref<Component>>& targets, Hook hook) {
  auto send = [&](SceneObject& o) {
    targets.clear();
    for (const auto& c : o.components())
      targets.push_back(c.get());
    for (auto& target : targets)
      if (Component* c = target.Get(); c && c->isActiveAndEnabled()) hook(*c);
  };
  send(object);
  if (bodyObject && bodyObject != &object) send(*bodyObject);
}
}  // namespace

void PhysicsWorld::DeliverCallbacks() {
  // The containers live from step to step: the records (and their point lists) are reused in place,
  // and this step's pairs become the next step's "before".
  auto& impl = *impl_;
  WF_ASSERT(!impl.delivering, "contact callbacks do not nest");
  auto& current = impl.current;
  auto& index = impl.currentIndex;
  index.clear();
  size_t count = 0;
  btCollisionDispatcher& dispatcher = impl.dispatcher;
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > detail::kTouchDistance) continue;
      Collider* c0 = detail::ColliderOf(o0, pt.m_index0);
      Collider* c1 = detail::ColliderOf(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1 || !c0->isActiveAndEnabled() || !c1->isActiveAndEnabled()) continue;
      if (!((matrix_[c0->layer()] >> c1->layer()) & 1u)) continue;
      Rigidbody* b0 = BodyOf(*c0, c0->state_.get());
      if (b0 && b0 == BodyOf(*c1, c1->state_.get())) continue;
      ContactPoint cp;
      Vec3 onA = FromBt(pt.getPositionWorldOnA()), onB = FromBt(pt.getPositionWorldOnB());
      cp.point = (onA + onB) * 0.5f;
      cp.normal = FromBt(pt.m_normalWorldOnB);  // from body1 towards body0
      cp.separation = pt.getDistance();
      Collider* a = c0;
      Collider* b = c1;
      if (c0->serial_ > c1->serial_) {
        std::swap(a, b);
        cp.normal = -cp.normal;
      }
      uint64_t key = detail::PairKey(a->serial_, b->serial_);
      auto [it, added] = index.try_emplace(key, count);
      if (added) {
        if (count == current.size()) current.emplace_back();
        detail::ContactRecord& record = current[count++];
        record.key = key;
        record.a = a;
        record.b = b;
        record.trigger = a->isTrigger || b->isTrigger;
        record.points.clear();
      }
      current[it->second].points.push_back(cp);
    }
  }

  auto& previous = impl.previous;
  const auto& before = impl.previousIndex;
  auto& exits = impl.exits;
  exits.clear();
  for (size_t i = 0; i < impl.previousCount; ++i)
    if (!previous[i].trigger && !index.count(previous[i].key)) exits.push_back(i);

  auto velocityOf = [](Rigidbody* b) { return b ? b->velocity() : Vec3(0); };
  // Fills the Collision that `self` receives about `other`; flip turns a's view into b's.
  Collision& collision = impl.collision;
  auto makeCollision = [&](Collider* self, Collider* other, const std::vector<ContactPoint>* points,
                           bool flip) {
    collision.collider = nullptr;
    collision.rigidbody = nullptr;
    collision.transform = nullptr;
    collision.gameObject = nullptr;
    collision.contacts.clear();
    Rigidbody* selfBody = self ? BodyOf(*self, self->state_.get()) : nullptr;
    if (other) {
      collision.collider = other;
      collision.rigidbody = BodyOf(*other, other->state_.get());
      collision.transform = collision.rigidbody ? &collision.rigidbody->transform() : &other->transform();
      collision.gameObject = &other->object();
    }
    collision.relativeVelocity = velocityOf(collision.rigidbody) - velocityOf(selfBody);
    if (points)
      for (ContactPoint cp : *points) {
        if (flip) cp.normal = -cp.normal;
        cp.thisCollider = self;
        cp.otherCollider = other;
        collision.contacts.push_back(cp);
      }
  };
  auto bodyObjectOf = [](Collider* c) -> SceneObject* {
    Rigidbody* b = BodyOf(*c, c->state_.get());
    return b ? &b->object() : nullptr;
  };

  impl.delivering = true;
  for (size_t i = 0; i < count; ++i) {
    const detail::ContactRecord& r = current[i];
    const bool entered = !before.count(r.key);
    if (r.trigger) {
      if (!entered) continue;
      for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? r.a.Get() : r.b.Get();
        Collider* other = side == 0 ? r.b.Get() : r.a.Get();
        if (!self || !other || !self->isActiveAndEnabled()) continue;
        Ref<Collider> otherRef = other;
        SendTo(self->object(), bodyObjectOf(self), impl.targets, [&](Component& c) {
          if (Collider* o = otherRef.Get()) c.OnTriggerEnter(*o);
        });
      }
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? r.a.Get() : r.b.Get();
      Collider* other = side == 0 ? r.b.Get() : r.a.Get();
      if (!self || !self->isActiveAndEnabled()) continue;
      makeCollision(self, other, &r.points, side == 1);
      SendTo(self->object(), bodyObjectOf(self), impl.targets,
             [&](Component& c) { c.OnCollisionStay(collision); });
    }
  }
  for (size_t i : exits) {
    const detail::ContactRecord& r = previous[i];
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? r.a.Get() : r.b.Get();
      Collider* other = side == 0 ? r.b.Get() : r.a.Get();
      if (!self || !self->isActiveAndEnabled()) continue;
      makeCollision(self, other, nullptr, side == 1);
      SendTo(self->object(), bodyObjectOf(self), impl.targets,
             [&](Component& c) { c.OnCollisionExit(collision); });
    }
  }
  impl.delivering = false;
  std::swap(impl.previous, impl.current);
  std::swap(impl.previousIndex, impl.currentIndex);
  impl.previousCount = count;
}

// --- Joints -----------------------------------------------------------------------------------------

void PhysicsWorld::DropJointsOf(Rigidbody& body) {
  btRigidBody* rb = body.state_->body.get();
  auto drop = [&](auto& joints) {
    for (auto* joint : joints) {
      auto& js = *joint->state_;
      if (js.constraint && (js.a == rb || js.b == rb)) {
        impl_->world.removeConstraint(js.constraint.get());
        js.constraint.reset();
      }
    }
  };
  drop(joints_);
  drop(ballJoints_);
}

namespace {

std::unique_ptr<btTypedConstraint> MakeConstraint(const FixedJoint&, btRigidBody& a, btRigidBody* b) {
  btTransform poseA = a.getWorldTransform();
  btRigidBody& bodyB = b ? *b : btTypedConstraint::getFixedBody();
  btTransform frameB = b ? b->getWorldTransform().inverse() * poseA : poseA;
  return std::make_unique<btFixedConstraint>(a, bodyB, btTransform::getIdentity(), frameB);
}

// A basis whose X axis is `axis` (unit), for the cone-twist frames.
btMatrix3x3 BasisAlong(const btVector3& axis) {
  btVector3 helper = std::abs(axis.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(1, 0, 0);
  btVector3 y = axis.cross(helper).normalized();
  btVector3 z = axis.cross(y);
  return btMatrix3x3(axis.x(), y.x(), z.x(), axis.y(), y.y(), z.y(), axis.z(), y.z(), z.z());
}

std::unique_ptr<btTypedConstraint> MakeConstraint(const BallJoint& joint, btRigidBody& a, btRigidBody* b) {
  // The transforms are in sync with Bullet here, so the anchor's world point is where both pivots meet.
  const btVector3 pivot = ToBt(joint.transform().TransformPoint(joint.anchor));
  const btTransform poseA = a.getWorldTransform();
  const btTransform poseB = b ? b->getWorldTransform() : btTransform::getIdentity();
  btRigidBody& bodyB = b ? *b : btTypedConstraint::getFixedBody();
  if (!joint.limited()) {
    return std::make_unique<btPoint2PointConstraint>(a, bodyB, poseA.inverse() * pivot,
                                                     poseB.inverse() * pivot);
  }
  // Rest direction: from the pivot towards the connected body (down the limb), else the own body.
  btVector3 axis = (b ? poseB.getOrigin() : poseA.getOrigin()) - pivot;
  if (axis.length2() < 1e-8f) axis = poseA.getBasis() * btVector3(0, -1, 0);
  axis.normalize();
  const btTransform frame(BasisAlong(axis), pivot);
  auto cone =
      std::make_unique<btConeTwistConstraint>(a, bodyB, poseA.inverse() * frame, poseB.inverse() * frame);
  const btScalar swing = btRadians(std::min(joint.swingLimit, 180.0f));
  const btScalar twist = btRadians(std::min(joint.twistLimit, 180.0f));
  cone->setLimit(swing, swing, twist);
  return cone;
}

}  // namespace

void PhysicsWorld::UpdateJoints(float dt) {
  auto update = [&](auto& joints) {
    for (auto* joint : joints) {
      auto& js = *joint->state_;
      if (joint->broken_) continue;
      Rigidbody* own = nullptr;
      for (Rigidbody* b : joint->template GetComponents<Rigidbody>())
        if (b->physics_ == this && b->state_->inWorld) own = b;
      Rigidbody* other = joint->connectedBody.Get();
      if (other && (other->physics_ != this || !other->state_->inWorld)) other = nullptr;
      btRigidBody* a = own ? own->state_->body.get() : nullptr;
      btRigidBody* b = other ? other->state_->body.get() : nullptr;
      bool wantsWorld = !joint->connectedBody;  // unset: held to the world; set but not live: not held
      if (js.constraint && (js.a != a || js.b != b)) {
        impl_->world.removeConstraint(js.constraint.get());
        js.constraint.reset();
      }
      if (!a || (!b && !wantsWorld) || a == b) continue;
      if (!js.constraint) {
        js.constraint = MakeConstraint(*joint, *a, b);
        js.constraint->setJointFeedback(&js.feedback);
        js.a = a;
        js.b = b;
        impl_->world.addConstraint(js.constraint.get(), !joint->enableCollision);
      }
      float threshold =
          std::isfinite(joint->breakForce) ? std::max(joint->breakForce, 0.0f) * dt : SIMD_INFINITY;
      js.constraint->setBreakingImpulseThreshold(threshold);
    }
  };
  update(joints_);
  update(ballJoints_);
}

// Joints that broke in this step let go for good.
void PhysicsWorld::BreakJoints() {
  std::vector<Ref<FixedJoint>> fixedBroke;
  std::vector<Ref<BallJoint>> ballBroke;
  auto scan = [&](auto& joints, auto& brokeNow) {
    for (auto* joint : joints) {
      auto& js = *joint->state_;
      if (!js.constraint) continue;
      joint->currentForce_ = glm::length(FromBt(js.feedback.m_appliedForceBodyA));
      if (js.constraint->isEnabled()) continue;
      // Removing it also restores collisions between the two bodies.
      impl_->world.removeConstraint(js.constraint.get());
      js.constraint.reset();
      joint->broken_ = true;
      joint->currentForce_ = 0;
      brokeNow.push_back(joint);
    }
  };
  scan(joints_, fixedBroke);
  scan(ballJoints_, ballBroke);
  for (auto& joint : fixedBroke)
    if (joint) joint->OnJointBreak.Invoke();
  for (auto& joint : ballBroke)
    if (joint) joint->OnJointBreak.Invoke();
}

// --- Queries ----------------------------------------------------------------------------------------

namespace {
struct QueryFilter {
  uint32_t mask;
  bool triggers;
  bool Accept(const Collider* c) const {
    return c && c->isActiveAndEnabled() && ((mask >> c->layer()) & 1u) && (triggers || !c->isTrigger);
  }
  bool MayHit(btBroadphaseProxy* proxy) const {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    auto* entry = static_cast<const Entry*>(object->getUserPointer());
    return entry && (entry->layerBits & mask);
  }
};

Vec3 HitNormal(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
  btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
  return glm::normalize(FromBt(n));
}

int ChildIndex(const btCollisionWorld::LocalRayResult& r) {
  return r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
}

struct ClosestRay final : btCollisionWorld::RayResultCallback {
  explicit ClosestRay(QueryFilter f) : filter(f) { m_flags = btTriangleRaycastCallback::kF_FilterBackfaces; }
  QueryFilter filter;
  Collider* collider = nullptr;
  Vec3 normal{0};
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.MayHit(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = detail::ColliderOf(r.m_collisionObject, ChildIndex(r));
    if (!filter.Accept(c) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = HitNormal(r, normalInWorldSpace);
    return r.m_hitFraction;
  }
};

struct AllRay final : btCollisionWorld::RayResultCallback {
  using Hit = detail::RayHit;
  AllRay(QueryFilter f, std::vector<Hit>& scratch) : filter(f), hits(scratch) {
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    hits.clear();
  }
  QueryFilter filter;
  std::vector<Hit>& hits;  // one per collider, its nearest, in the order Bullet reported them
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.MayHit(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = detail::ColliderOf(r.m_collisionObject, ChildIndex(r));
    if (!filter.Accept(c)) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    auto it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.collider == c; });
    if (it == hits.end())
      hits.push_back({c, r.m_hitFraction, HitNormal(r, normalInWorldSpace)});
    else if (r.m_hitFraction < it->fraction)
      *it = {c, r.m_hitFraction, HitNormal(r, normalInWorldSpace)};
    return m_closestHitFraction;  // stays 1: keep every hit coming
  }
};

struct Overlap final : btCollisionWorld::ContactResultCallback {
  Overlap(QueryFilter f, const btCollisionObject* p) : filter(f), probe(p) {}
  QueryFilter filter;
  const btCollisionObject* probe;
  std::vector<Collider*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.MayHit(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Some algorithms also report near misses (positive distance): only touching counts.
    if (cp.getDistance() > 1e-4f) return 0;
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
    Collider* c = detail::ColliderOf(other->getCollisionObject(), other->getCollisionShape());
    if (filter.Accept(c) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
};

// A query's filter: `UseGlobal` takes the world's queriesHitTriggers.
QueryFilter FilterFor(uint32_t layerMask, QueryTriggers triggers, bool queriesHitTriggers) {
  return {layerMask,
          triggers == QueryTriggers::Collide || (triggers == QueryTriggers::UseGlobal && queriesHitTriggers)};
}

// The ray Bullet casts: a unit direction and a length no longer than kMaxRayLength. False for a ray
// that can hit nothing (no direction, no distance).
bool AimRay(const Vec3& direction, float maxDistance, Vec3& unitDirection, float& length) {
  float lengthOfDirection = glm::length(direction);
  if (!(lengthOfDirection > 1e-12f) || !(maxDistance > 0)) return false;
  unitDirection = direction / lengthOfDirection;
  length = std::min(maxDistance, kMaxRayLength);
  return true;
}

}  // namespace

RaycastHit PhysicsWorld::MakeHit(Collider* c, const Vec3& origin, const Vec3& direction, float length,
                                 float fraction, const Vec3& normal) const {
  RaycastHit hit;
  hit.distance = fraction * length;
  hit.point = origin + direction * hit.distance;
  hit.normal = normal;
  hit.collider = c;
  hit.rigidbody = AttachedBody(*c);
  hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &c->transform();
  return hit;
}

// Collider::attachedRigidbody() searches the hierarchy's components for every hit; the last reconcile
// already worked it out, and that answer holds while neither the hierarchy nor the set of bodies changed.
Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const {
  const auto* s = c.state_.get();
  if (s && s->reconciledBodies == bodiesVersion_ &&
      s->reconciledHierarchy == s->transform->hierarchyVersion())
    return s->attached;
  return c.attachedRigidbody();
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance,
                           uint32_t layerMask, QueryTriggers triggers) {
  Vec3 dir;
  float length;
  if (!AimRay(direction, maxDistance, dir, length)) return false;
  SyncTransforms();
  ClosestRay callback(FilterFor(layerMask, triggers, queriesHitTriggers));
  impl_->world.rayTest(ToBt(origin), ToBt(origin + dir * length), callback);
  if (!callback.collider) return false;
  if (hit)
    *hit = MakeHit(callback.collider, origin, dir, length, callback.m_closestHitFraction, callback.normal);
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  Vec3 dir;
  float length;
  if (!AimRay(direction, maxDistance, dir, length)) return out;
  SyncTransforms();
  AllRay callback(FilterFor(layerMask, triggers, queriesHitTriggers), impl_->rayHits);
  impl_->world.rayTest(ToBt(origin), ToBt(origin + dir * length), callback);
  out.reserve(callback.hits.size());
  for (const auto& h : callback.hits)
    out.push_back(MakeHit(h.collider, origin, dir, length, h.fraction, h.normal));
  return out;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
  if (!(radius > 0)) return {};
  SyncTransforms();
  btSphereShape shape(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  Overlap callback(FilterFor(layerMask, triggers, queriesHitTriggers), &probe);
  impl_->world.contactTest(&probe, callback);
  return callback.found;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                                const Quat& rotation, uint32_t layerMask,
                                                QueryTriggers triggers) {
  Vec3 half = glm::abs(halfExtents);
  if (!(half.x > 0 && half.y > 0 && half.z > 0)) return {};
  SyncTransforms();
  auto shape = detail::MakeBox(half);
  btCollisionObject probe;
  probe.setCollisionShape(shape.get());
  probe.setWorldTransform(ToBt(center, glm::normalize(rotation)));
  Overlap callback(FilterFor(layerMask, triggers, queriesHitTriggers), &probe);
  impl_->world.contactTest(&probe, callback);
  return callback.found;
}

}  // namespace wf
