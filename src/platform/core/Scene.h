// Scene: a loaded scene file's root objects, and the SceneManager that loads scenes by build index or
// by name, at once or over several frames with a progress value for a loading bar.
//
// A new scene replaces the current one: the current scene's objects are destroyed, except those kept
// with World::DontDestroyOnLoad. A load requested during a frame happens at the end of that frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Diagnostics.h"

namespace wf {

class World;
class SceneObject;

class Scene {
 public:
  Scene(std::string name, int buildIndex, std::string path)
      : name_(std::move(name)), buildIndex_(buildIndex), path_(std::move(path)) {}
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }  // -1 when not in the build list
  const std::string& path() const { return path_; }
  bool isLoaded() const { return loaded_; }
  std::vector<SceneObject*> RootObjects(World& world) const;  // defined in World.cpp

 private:
  friend class SceneManager;
  friend class World;
  std::string name_;
  int buildIndex_;
  std::string path_;
  bool loaded_ = false;
};

// The progress of an asynchronous load. progress goes 0 -> 1 over several frames; isDone is set on
// the frame the new scene becomes active (or the load failed: then `failed` and `diagnostics`).
struct AsyncOperation {
  float progress = 0;
  bool isDone = false;
  bool failed = false;
  Diagnostics diagnostics;
};

class SceneManager {
 public:
  explicit SceneManager(World& world);
  ~SceneManager();

  // The build list: scene file paths (relative to the asset root); the index is the build index.
  void SetBuildList(std::vector<std::string> scenePaths);
  // Reads the build list file ("build.json" under the asset root by default).
  bool LoadBuildList(std::string_view path, Diagnostics& diagnostics);
  const std::vector<std::string>& buildList() const { return buildList_; }
  int sceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }
  // Build index of a scene name or path, or -1.
  int BuildIndexOf(std::string_view nameOrPath) const;

  // Loads at the end of this frame (at once when called between frames). A scene that fails to load
  // leaves the current one in place and logs the errors. Returns false for an unknown name or index.
  bool LoadScene(int buildIndex);
  bool LoadScene(std::string_view nameOrPath);
  // Loads over several frames; the returned operation reports progress.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view nameOrPath);

  // Loads a scene file now, replacing the current scene (between frames only: tools and tests).
  bool LoadNow(std::string_view nameOrPath, Diagnostics& diagnostics);
  // Checks a file (scene, template or asset) without keeping anything it builds.
  static bool CheckFile(World& world, std::string_view path, Diagnostics& diagnostics);

  Scene& activeScene();
  bool loading() const;

  // Called by the World at the end of each frame.
  void EndOfFrame();

 private:
  struct Job;
  std::string PathFor(std::string_view nameOrPath) const;
  std::shared_ptr<AsyncOperation> Begin(std::string path, int buildIndex, bool async);
  bool Advance(Job& job);  // one loading step; true when the job is finished

  World& world_;
  std::vector<std::string> buildList_;
  std::vector<std::unique_ptr<Job>> jobs_;
};

}  // namespace wf
