/*
 * Stores local poses in a tree and derives world values from the parent chain. Writes take a new
 * stamp and call NoteMoved, and the world matrix is cached against the newest stamp up the chain,
 * so descendants of a moved transform recompute it only when asked. Watched transforms are also
 * put in a MovedTransforms queue, found by following per-subtree watch counts.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Assert.h"

namespace wf {

namespace {
// Every transform write takes a fresh stamp; a transform's version is the newest stamp along its
// parent chain, so any move of it or an ancestor, or a re-parent, gives a version never seen before.
uint64_t g_transformStamp = 0;
}  // namespace

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return parent_->TransformPoint(localPosition_);
}

Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  return parent_->rotation() * localRotation_;
}

Vec3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  return parent_->lossyScale() * localScale_;
}

void Transform::SetPosition(const Vec3& worldPosition) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::SetRotation(const Quat& worldRotation) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * worldRotation : worldRotation);
}

void Transform::SetPositionAndRotation(const Vec3& worldPosition, const Quat& worldRotation) {
  SetPosition(worldPosition);
  SetRotation(worldRotation);
}

void Transform::SetLocalPosition(const Vec3& value) {
  localPosition_ = value;
  version_ = ++g_transformStamp;
  NoteMoved();
}

void Transform::SetLocalRotation(const Quat& value) {
  // Normalised so that repeated Rotate calls don't let rounding errors build up in the
  // quaternion's length.
  localRotation_ = glm::normalize(value);
  version_ = ++g_transformStamp;
  NoteMoved();
}

void Transform::SetLocalScale(const Vec3& value) {
  localScale_ = value;
  version_ = ++g_transformStamp;
  NoteMoved();
}

Vec3 Transform::Forward() const {
  return rotation() * Vectors::forward;
}
Vec3 Transform::Up() const {
  return rotation() * Vectors::up;
}
Vec3 Transform::Right() const {
  return rotation() * Vectors::right;
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
  Vec3 direction = target - position();
  // A target at the transform's own position gives no direction, so the rotation is left alone.
  if (Length(direction) < 1e-6f) return;
  SetRotation(LookRotation(direction, up));
}

void Transform::Rotate(const Vec3& eulerDegrees) {
  // Multiplying on the right turns about the transform's own axes, not the parent's.
  SetLocalRotation(localRotation_ * FromEuler(eulerDegrees));
}

Mat4 Transform::localToWorldMatrix() const {
  const uint64_t current = version();
  // With own stamp 3 and parent stamp 5 the matrix is cached as version 5; if the parent then
  // moves and takes stamp 9, the versions differ and it is rebuilt.
  if (worldMatrixVersion_ == current) return worldMatrix_;
  Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1), localScale_);
  worldMatrix_ = parent_ ? parent_->localToWorldMatrix() * local : local;
  worldMatrixVersion_ = current;
  return worldMatrix_;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  return Vec3(localToWorldMatrix() * Vec4(local, 1));
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(world, 1));
}

Vec3 Transform::TransformDirection(const Vec3& local) const {
  // Uses the rotation alone, so position and scale have no effect on a direction.
  return rotation() * local;
}

Vec3 Transform::InverseTransformDirection(const Vec3& world) const {
  return glm::inverse(rotation()) * world;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_ || newParent == this) return;
  if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
  // The pose, activity and scene must be read before the links change, since they are found
  // through parent_.
  Vec3 worldPosition = position();
  Quat worldRotation = rotation();
  bool wasActive = object().activeInHierarchy();
  Scene* oldScene = object().scene();
  const uint32_t watched = watchedBelow_;
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The whole subtree's watches leave the old ancestors and join the new ones: with 2 watches
    // below, each old ancestor loses 2 and each new one gains 2.
    if (watched) parent_->AddWatchedBelow(-static_cast<int64_t>(watched));
  }
  parent_ = newParent;
  if (parent_) {
    parent_->children_.push_back(this);
    if (watched) parent_->AddWatchedBelow(watched);
  }
  // A root taken out of a hierarchy stays in the scene it was in.
  if (!parent_) object().scene_ = oldScene;
  // Only position and rotation are kept; the local scale stays as it is, so lossyScale can change.
  if (keepWorld) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
  }
  // Needed even when keepWorld is false: under a parent with older stamps, version() could
  // otherwise repeat an earlier value and leave a stale matrix in use.
  version_ = ++g_transformStamp;
  parentStamp_ = version_;
  NoteMoved();
  // Compares the activity cached under the old parent with what the new parent gives, and
  // refreshes the subtree only if they differ.
  if (wasActive != object().ComputeActive()) object().world().RefreshSubtree(object());
}

Transform* Transform::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->object().name() != head) continue;
    if (slash == std::string_view::npos) return child;
    // Siblings may share a name, so a failed search goes on to the next match: for "Arm/Hand", a
    // second Arm is tried if the first has no Hand.
    if (Transform* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_)
    t = t->parent_;
  return *t;
}

// A transform counts as a child of itself here.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

uint64_t Transform::hierarchyVersion() const {
  // Changes when this transform or an ancestor is re-parented, but not when one merely moves,
  // because the pose setters leave parentStamp_ alone.
  uint64_t newest = parentStamp_;
  for (const Transform* t = parent_; t; t = t->parent_)
    newest = std::max(newest, t->parentStamp_);
  return newest;
}

void Transform::Watch(MovedTransforms& moved) {
  WF_ASSERT(!moved_ || moved_ == &moved, "a transform is watched through one list");
  moved_ = &moved;
  ++watches_;
  AddWatchedBelow(1);
}

void Transform::Unwatch() {
  WF_ASSERT(watches_ > 0, "Unwatch without a Watch");
  AddWatchedBelow(-1);
  // Watches are counted, so the transform stays tied to its list until the last one is released.
  if (--watches_ > 0) return;
  // The slot is cleared, not erased, so the slot numbers held by other queued transforms stay
  // right; code walking the queue must expect null entries.
  if (movedSlot_ >= 0) moved_->queued_[static_cast<size_t>(movedSlot_)] = nullptr;
  movedSlot_ = -1;
  moved_ = nullptr;
}

void Transform::AddWatchedBelow(int64_t delta) {
  for (Transform* t = this; t; t = t->parent_)
    t->watchedBelow_ = static_cast<uint32_t>(static_cast<int64_t>(t->watchedBelow_) + delta);
}

void Transform::QueueWatched() {
  // A transform that already has a slot isn't queued again, however often it moves.
  if (watches_ && movedSlot_ < 0) {
    movedSlot_ = static_cast<int32_t>(moved_->queued_.size());
    moved_->queued_.push_back(this);
  }
  // Only subtrees that hold a watched transform are walked: a creature's bones cost nothing here.
  if (watchedBelow_ > watches_)
    for (Transform* child : children_)
      if (child->watchedBelow_) child->QueueWatched();
}

uint64_t Transform::version() const {
  uint64_t newest = version_;
  for (const Transform* t = parent_; t; t = t->parent_)
    newest = std::max(newest, t->version_);
  return newest;
}

}  // namespace wf
