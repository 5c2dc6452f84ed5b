// GameTime: the clock of one World (World::time()): game time, which time scale slows and stops, and
// real time, which it never touches. The Time facade in World.h reads the current world's.
#pragma once

#include <cstdint>

namespace wf {

struct GameTime {
  float deltaTime = 0;          // game seconds of this frame (scaled)
  float unscaledDeltaTime = 0;  // real seconds of this frame
  double time = 0;              // game seconds since the world started (scaled)
  double unscaledTime = 0;
  double levelLoadTime = 0;      // game time when the current scene finished loading
  float timeScale = 1;           // 0 pauses game time, waits and physics
  float fixedDeltaTime = 0.02f;  // physics step, game seconds
  int64_t frameCount = 0;
  float timeSinceLevelLoad() const { return static_cast<float>(time - levelLoadTime); }
};

}  // namespace wf
