// Timed routines: C++20 coroutines run by the World.
//
//   Routine Flash() {
//     image->color.a = 1;
//     co_await Wait{0.5f};        // game seconds; does not advance while the time scale is 0
//     image->color.a = 0;
//   }
//   StartRoutine(Flash(), "Flash");
//
// A Routine does nothing until started: `StartRoutine` runs its first step inside the call. Awaiting
// another Routine runs it nested and resumes after it ends. Keep `co_await` operands simple (a named
// awaitable or one of the calls below): g++ 12 miscompiles some temporaries that own heap memory.
#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>

namespace wf {

class Component;
class World;

namespace detail {
struct RoutineTask;
}

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    detail::RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;  // the routine awaiting this one, if nested

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle self) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  ~Routine();

  // Created and not yet started or moved away.
  bool valid() const { return static_cast<bool>(handle_); }

  // Awaiting a routine runs it nested, inside the awaiting routine's task.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() noexcept {}

 private:
  friend class World;
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Wait this many seconds of game time (scaled). Always lasts at least until the next frame.
struct Wait {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const noexcept;
  void await_resume() const noexcept {}
};

// Wait this many seconds of real time, also while paused.
struct WaitRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const noexcept;
  void await_resume() const noexcept {}
};

// Resume in the routine phase of the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const noexcept;
  void await_resume() const noexcept {}
};

// A weak handle to a started routine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsRunning() const;

 private:
  friend class World;
  friend class Component;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineTask> task) : task_(std::move(task)) {}
  std::weak_ptr<detail::RoutineTask> task_;
};

namespace detail {
struct RoutineTask {
  enum class Wake { Now, NextFrame, GameTime, RealTime };
  World* world = nullptr;
  Component* owner = nullptr;
  std::string name;
  Routine root;
  std::coroutine_handle<> leaf;  // the innermost running routine of this task
  Wake wake = Wake::Now;
  double resumeAt = 0;
  int64_t resumeFrame = 0;
  bool running = false;
  bool finished = false;
  bool cancelled = false;
};
}  // namespace detail

}  // namespace wf
