// Transform: position, rotation and scale of a scene object, and its place in the hierarchy.
//
// Every SceneObject has exactly one, as its first component. Local values are relative to the parent;
// the world values are computed through the parents on demand.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace wf {

template <class T>
class Describer;
class Transform;

// The watched transforms that moved since their watcher last looked (see Transform::Watch): the
// physics world syncs only these instead of comparing every collider's pose.
class MovedTransforms {
 public:
  // Hands each transform queued since the last call to `visit` once, in the order they first moved,
  // and empties the list. `visit` may move transforms: those queue again for the next call.
  template <class Visit>
  void Take(Visit visit);
  bool empty() const { return queued_.empty(); }

 private:
  friend class Transform;
  std::vector<Transform*> queued_;  // null where one stopped being watched while queued
  std::vector<Transform*> taking_;
};

class Transform final : public Component {
 public:
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return ToEuler(rotation()); }
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& worldPosition);
  void SetRotation(const Quat& worldRotation);
  void SetEulerAngles(const Vec3& degrees) { SetRotation(FromEuler(degrees)); }
  void SetPositionAndRotation(const Vec3& worldPosition, const Quat& worldRotation);

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return ToEuler(localRotation_); }
  void SetLocalPosition(const Vec3& value);
  void SetLocalRotation(const Quat& value);
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(FromEuler(degrees)); }
  void SetLocalScale(const Vec3& value);

  Vec3 Forward() const;
  Vec3 Up() const;
  Vec3 Right() const;

  // Moves by `delta` in world axes.
  void Translate(const Vec3& delta) { SetPosition(position() + delta); }
  // Turns so that forward points at `target`.
  void LookAt(const Vec3& target, const Vec3& up = Vectors::up);
  void Rotate(const Vec3& eulerDegrees);  // about the local axes

  Mat4 localToWorldMatrix() const;
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const;
  Vec3 InverseTransformDirection(const Vec3& world) const;

  Transform* parent() const { return parent_; }
  // Re-parents; with keepWorld the world position and rotation stay as they are.
  void SetParent(Transform* newParent, bool keepWorld = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(index); }
  // A descendant by name ("Child" or "Child/Grandchild"), or null.
  Transform* Find(std::string_view path) const;
  Transform& root();
  bool IsChildOf(const Transform& other) const;

  // Bumped every time this transform or one of its ancestors moves; systems that mirror transforms
  // (physics bodies) compare it to notice outside moves.
  uint64_t version() const;
  // Bumped only when this transform or an ancestor changes parent: what hangs above it (the body a
  // collider moves with) can change only then.
  uint64_t hierarchyVersion() const;

  // A system that mirrors this transform (a physics collider or body on it) watches it: every move of it
  // or of an ancestor, and every re-parent at or above it, queues it once in `moved` until taken.
  // Counted: each Watch needs its Unwatch, and all watches of one transform share one list.
  void Watch(MovedTransforms& moved);
  void Unwatch();

  bool UsesFrameHooks() const override { return false; }
  static void Describe(Describer<Transform>& d);

 private:
  friend class SceneObject;
  friend class MovedTransforms;
  void NoteMoved() {
    if (watchedBelow_) QueueWatched();
  }
  void QueueWatched();
  void AddWatchedBelow(int64_t delta);  // on this transform and every ancestor
  Vec3 localPosition_{0};
  Quat localRotation_ = IdentityRotation();
  Vec3 localScale_{1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t version_ = 0;
  uint64_t parentStamp_ = 0;
  // The last world matrix worked out, and the version() it was worked out at: the renderer asks for
  // every transform's matrix each frame, and most never move.
  mutable Mat4 worldMatrix_{1};
  mutable uint64_t worldMatrixVersion_ = ~uint64_t{0};
  // Watches: on this transform, and on it and its descendants (so a move looks below only where some
  // watched transform is). The slot is its place in the list while queued, else -1.
  MovedTransforms* moved_ = nullptr;
  uint32_t watches_ = 0;
  uint32_t watchedBelow_ = 0;
  int32_t movedSlot_ = -1;
};

template <class Visit>
void MovedTransforms::Take(Visit visit) {
  if (queued_.empty()) return;
  taking_.swap(queued_);
  for (Transform* t : taking_)
    if (t) t->movedSlot_ = -1;
  for (Transform* t : taking_)
    if (t) visit(*t);
  taking_.clear();
}

}  // namespace wf

#include "platform/core/detail/Inline.h"
