// LoadContext: where content is being read (a scene, a template, an asset, a scenario): the file, the
// JSON path, how object references resolve, and where the errors go. Validators of described types
// report through it; the loader and the JSON codecs (JsonCodec.h) move it along the document.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Diagnostics.h"

namespace wf {

class SceneObject;
class World;

class LoadContext {
 public:
  LoadContext(World& world, Diagnostics& diagnostics, std::string file);

  World& world;
  Diagnostics& diagnostics;
  std::string file;
  // Resolves an object path ("Player/Camera") of the scene or template being read. Null resolver:
  // references cannot be read here. Returns null and fills `error` when the path does not resolve.
  std::function<SceneObject*(std::string_view path, std::string& error)> resolveObject;

  void Error(const std::string& message);
  std::string jsonPath() const;
  size_t errorCount() const { return diagnostics.errors().size(); }

  // Scoped JSON path segments: `auto at = ctx.At("components");`
  class Scope {
   public:
    Scope(LoadContext& ctx, std::string segment);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    LoadContext& ctx_;
  };
  Scope At(std::string_view key) { return Scope(*this, std::string(key)); }
  Scope At(size_t index) { return Scope(*this, std::to_string(index)); }

 private:
  std::vector<std::string> path_;
};

}  // namespace wf
