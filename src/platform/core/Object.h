// Object: the base of everything a weak reference can point at (scene objects, components, assets),
// and Ref<T>, that weak reference.
//
// A Ref reads as absent once its target has been destroyed; lists that outlive a frame (a wave's
// attackers, a gorilla's other targets, static `Instance` references) hold Refs, never raw pointers.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace wf {

class Object;
struct TypeInfo;

namespace detail {
// Shared by an object and every Ref to it; the object clears `target` when it dies.
struct Handle {
  Object* target = nullptr;
};
}  // namespace detail

class Object {
 public:
  Object() : handle_(std::make_shared<detail::Handle>(detail::Handle{this})) {}
  virtual ~Object() { handle_->target = nullptr; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<detail::Handle>& handle() const { return handle_; }
  // The described type of this object (components and assets register theirs), or null.
  const TypeInfo* Type() const;

 private:
  std::shared_ptr<detail::Handle> handle_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : nullptr) {}
  Ref(T& target) : handle_(static_cast<const Object&>(target).handle()) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : handle_(other.handle_) {}

  // The live target, or null once it was destroyed (or when never set).
  T* Get() const {
    Object* target = handle_ ? handle_->target : nullptr;
    return target ? static_cast<T*>(target) : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { handle_.reset(); }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<detail::Handle> handle_;
};

}  // namespace wf
