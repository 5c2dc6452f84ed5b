// FrameDriver: what drives a run from outside the loop that steps its world. A loop that keeps its own
// pace (the window, at real frame times) calls it around every frame; the scenario runner implements
// it, so a scripted run plays in the window without the window knowing scenarios.
//
//   while ((code = driver.BeforeFrame()) == FrameDriver::kRunning) {
//     world.Step(dt); driver.AfterFrame(ms);
//   }
#pragma once

#include <string_view>

namespace wf {

class FrameDriver {
 public:
  // What BeforeFrame returns while the run goes on.
  static constexpr int kRunning = -1;

  virtual ~FrameDriver() = default;
  // Before each frame: kRunning, or the run's exit code once it is over (the loop then stops).
  virtual int BeforeFrame() = 0;
  // After each frame; `frameMs` is its wall time.
  virtual void AfterFrame(double frameMs) = 0;
  // The loop stops before the driver did (the window closed, the screenshot was taken): the run's
  // exit code. A non-empty `reason` says why the run was cut short and counts as a failure.
  virtual int End(std::string_view reason) = 0;
};

}  // namespace wf
