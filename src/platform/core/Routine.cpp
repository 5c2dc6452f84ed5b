/*
 * Passes control between nested coroutines and records when a suspended one is due. Awaiting a
 * Routine hands the task pointer to the child and makes it the task's leaf; when the child ends,
 * the parent becomes the leaf again and resumes directly. The wait types only write a wake kind
 * and due values into the shared task, so the promise's task must be set before the first await.
 */
#include "platform/core/Routine.h"

#include <cstdio>
#include <exception>

#include "platform/core/World.h"

namespace wf {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle self) noexcept {
  promise_type& promise = self.promise();
  if (promise.continuation) {
    promise.task->leaf = promise.continuation;
    return promise.continuation;
  }
  // Without a continuation this was the outermost routine, so the whole task ends here.
  if (promise.task) promise.task->finished = true;
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  std::fputs("wildfront: an exception escaped a timed routine\n", stderr);
  std::terminate();
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  promise_type& child = handle_.promise();
  child.task = parent.promise().task;
  child.continuation = parent;
  child.task->leaf = handle_;
  return handle_;
}

void Wait::await_suspend(Routine::Handle routine) const noexcept {
  detail::RoutineTask* task = routine.promise().task;
  task->wake = detail::RoutineTask::Wake::GameTime;
  task->resumeAt = task->world->time().time + static_cast<double>(seconds);
  // Even Wait{0} is given a later frame: awaited in frame 10, it stores 11.
  task->resumeFrame = task->world->time().frameCount + 1;
}

void WaitRealtime::await_suspend(Routine::Handle routine) const noexcept {
  detail::RoutineTask* task = routine.promise().task;
  task->wake = detail::RoutineTask::Wake::RealTime;
  task->resumeAt = task->world->time().unscaledTime + static_cast<double>(seconds);
  task->resumeFrame = task->world->time().frameCount + 1;
}

void NextFrame::await_suspend(Routine::Handle routine) const noexcept {
  detail::RoutineTask* task = routine.promise().task;
  task->wake = detail::RoutineTask::Wake::NextFrame;
  task->resumeFrame = task->world->time().frameCount + 1;
}

bool RoutineHandle::IsRunning() const {
  auto task = task_.lock();
  return task && !task->finished && !task->cancelled;
}

}  // namespace wf
