// The scene manager: the build list, and loading a scene at once or over several frames.
//
// A load goes through these stages, one per frame when asynchronous (all at once otherwise):
//   Parse -> Create (a chunk of root objects per frame) -> Fields (every field, validators, settings)
//   -> Steps (scene build steps, systems' OnSceneBuilt) -> Activate (old scene unloaded, new one live).
// Until Activate the new roots are "constructing": nothing in them runs or can be found.
#include "platform/core/Scene.h"

#include <filesystem>

#include "platform/core/Asset.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSettings.h"
#include "platform/core/World.h"

namespace wf {

namespace {
// Objects created per frame by an asynchronous load: enough that big scenes load in a few frames,
// few enough that a loading bar moves.
constexpr size_t kObjectsPerFrame = 64;

// Drops the folder and the last extension: "scenes/cave.json" gives "cave", the short name a scene
// can be loaded by.
std::string StemOf(std::string_view path) {
  return std::filesystem::path(path).stem().string();
}
}  // namespace

// The state of one load, kept between Advance calls so that an asynchronous load can go on where
// it stopped. `op` is shared with the caller, who may keep reading it after the job is gone.
struct SceneManager::Job {
  enum class Stage { Parse, Create, Fields, Steps, Activate, Done };
  std::string path;
  int buildIndex = -1;
  bool async = false;
  std::shared_ptr<AsyncOperation> op = std::make_shared<AsyncOperation>();
  Stage stage = Stage::Parse;
  Json document;
  Scene* scene = nullptr;
  // Its records point into `document`, so the document must neither change nor move while the
  // builder is in use.
  std::unique_ptr<loader::TreeBuilder> builder;
  size_t nextRoot = 0;
};

SceneManager::SceneManager(World& world) : world_(world) {}

// Defined here because destroying `jobs_` needs the complete Job type, which the header only
// declares.
SceneManager::~SceneManager() = default;

void SceneManager::SetBuildList(std::vector<std::string> scenePaths) {
  buildList_ = std::move(scenePaths);
}

// Collects as many errors as it can in one pass and replaces the current list only when there were
// none. On failure the old list, and so every build index, stays as it was.
bool SceneManager::LoadBuildList(std::string_view path, Diagnostics& diagnostics) {
  const std::string file(path);
  Json document;
  if (!loader::ReadDocument(world_.assets().Resolve(path), file, document, diagnostics)) return false;
  LoadContext ctx(world_, diagnostics, file);
  if (!loader::CheckKind(document, "build", ctx)) return false;
  size_t before = ctx.errorCount();
  for (auto it = document.begin(); it != document.end(); ++it)
    if (it.key() != "kind" && it.key() != loader::kGeneratedKey && it.key() != "scenes") {
      auto at = ctx.At(it.key());
      ctx.Error("unknown key '" + it.key() + "' in a build list (expected kind, generated, scenes)");
    }
  std::vector<std::string> scenes;
  if (!document.contains("scenes") || !document["scenes"].is_array()) {
    ctx.Error("a build list needs \"scenes\": an array of scene file paths");
  } else {
    auto at = ctx.At("scenes");
    const Json& list = document["scenes"];
    for (size_t i = 0; i < list.size(); ++i) {
      auto atEntry = ctx.At(i);
      if (!list[i].is_string()) {
        ctx.Error("expected a scene file path, got " + DescribeJson(list[i]));
        continue;
      }
      const std::string scene = list[i].get<std::string>();
      // With an error code, a path the file system rejects counts as a missing file instead of
      // throwing.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(world_.assets().Resolve(scene), ec))
        ctx.Error("scene file '" + scene + "' does not exist");
      // Scenes can be looked up by stem, so stems must differ: with "a/cave.json" and
      // "b/cave.json", the name "cave" would only ever find the first.
      for (const std::string& earlier : scenes)
        if (StemOf(earlier) == StemOf(scene)) ctx.Error("two scenes are named '" + StemOf(scene) + "'");
      scenes.push_back(scene);
    }
  }
  if (ctx.errorCount() != before) return false;
  buildList_ = std::move(scenes);
  return true;
}

// Accepts the exact listed path or the bare stem, and the first match wins. The stem comes from
// the file name, not from the "name" inside the scene document.
int SceneManager::BuildIndexOf(std::string_view nameOrPath) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == nameOrPath || StemOf(buildList_[i]) == nameOrPath) return static_cast<int>(i);
  return -1;
}

// Returns the path to load, or an empty string when nothing matches. The build list is tried
// first; the length test then asks for at least one character before ".json".
std::string SceneManager::PathFor(std::string_view nameOrPath) const {
  if (int index = BuildIndexOf(nameOrPath); index >= 0) return buildList_[static_cast<size_t>(index)];
  // A scene outside the build list, by its file path (tools and tests).
  std::error_code ec;  // a name too long for the file system is simply no scene
  if (nameOrPath.size() > 5 && nameOrPath.substr(nameOrPath.size() - 5) == ".json" &&
      std::filesystem::is_regular_file(world_.assets().Resolve(nameOrPath), ec))
    return std::string(nameOrPath);
  return "";
}

bool SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) return false;
  Begin(buildList_[static_cast<size_t>(buildIndex)], buildIndex, false);
  return true;
}

bool SceneManager::LoadScene(std::string_view nameOrPath) {
  std::string path = PathFor(nameOrPath);
  if (path.empty()) return false;
  // The index is looked up again from the resolved path, so a scene outside the build list gets
  // -1.
  Begin(path, BuildIndexOf(path), false);
  return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) return nullptr;
  return Begin(buildList_[static_cast<size_t>(buildIndex)], buildIndex, true);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view nameOrPath) {
  std::string path = PathFor(nameOrPath);
  if (path.empty()) return nullptr;
  return Begin(path, BuildIndexOf(path), true);
}

// Runs a job of its own on the stack, past the queue. `async` stays false, so the first Advance
// call goes through all the stages, and the operation's errors are then copied to the caller.
bool SceneManager::LoadNow(std::string_view nameOrPath, Diagnostics& diagnostics) {
  std::string path = PathFor(nameOrPath);
  if (path.empty()) {
    diagnostics.Error(std::string(nameOrPath), "", "no such scene in the build list or on disk");
    return false;
  }
  Job job;
  job.path = path;
  job.buildIndex = BuildIndexOf(path);
  while (!Advance(job)) {
  }
  diagnostics.Append(job.op->diagnostics);
  return !job.op->failed;
}

std::shared_ptr<AsyncOperation> SceneManager::Begin(std::string path, int buildIndex, bool async) {
  auto job = std::make_unique<Job>();
  job->path = std::move(path);
  job->buildIndex = buildIndex;
  job->async = async;
  std::shared_ptr<AsyncOperation> op = job->op;
  // Runs at once only when the load is synchronous, no frame is in progress and nothing is queued.
  // Otherwise the job joins the queue, so loads finish in the order they were requested.
  if (!async && !world_.InFrame() && jobs_.empty()) {
    while (!Advance(*job)) {
    }
    return op;
  }
  jobs_.push_back(std::move(job));
  return op;
}

Scene& SceneManager::activeScene() {
  return world_.activeScene();
}

bool SceneManager::loading() const {
  return !jobs_.empty();
}

void SceneManager::EndOfFrame() {
  if (jobs_.empty()) return;
  // Only the front job moves, so queued loads never overlap. It stays in `jobs_` while it runs,
  // which makes a load requested by one of its steps queue up behind it. Jobs are held by pointer,
  // so the reference survives the vector growing.
  if (Advance(*jobs_.front())) jobs_.erase(jobs_.begin());
}

// Runs the job's current stage, or all the remaining ones when it is synchronous, and returns true
// once the job has ended, whether it succeeded or failed. Each stage sets the next one before it
// breaks out of the switch.
bool SceneManager::Advance(Job& job) {
  using Stage = Job::Stage;
  AsyncOperation& op = *job.op;
  // Shared end for a failed load: destroys the objects built so far, marks the operation done and
  // failed, and logs each error. It is used only before the Activate stage, so the old scene is
  // still loaded.
  auto fail = [&] {
    if (job.builder) job.builder->DestroyAll();
    job.builder.reset();
    op.failed = true;
    op.isDone = true;
    job.stage = Stage::Done;
    world_.log().Write("Scene '" + job.path + "' failed to load:", world_.time().time);
    for (const Diagnostic& d : op.diagnostics.errors())
      world_.log().Write(d.ToString(), world_.time().time);
    return true;
  };
  // One stage per call when asynchronous; every stage in this call otherwise.
  do {
    switch (job.stage) {
      case Stage::Parse: {
        if (!loader::ReadDocument(world_.assets().Resolve(job.path), job.path, job.document, op.diagnostics))
          return fail();
        LoadContext ctx(world_, op.diagnostics, job.path);
        if (!loader::CheckSceneDocument(job.document, ctx)) return fail();
        // The document check has passed, so "name" is known to be a non-empty string here.
        job.scene = &world_.CreateScene(job.document["name"].get<std::string>(), job.buildIndex, job.path);
        job.builder = std::make_unique<loader::TreeBuilder>(world_, op.diagnostics, job.path,
                                                            loader::TreeBuilder::Mode::Scene, job.scene);
        job.stage = Stage::Create;
        op.progress = 0.1f;
        break;
      }
      case Stage::Create: {
        static const Json kNoObjects = Json::array();
        const Json& objects = job.document.contains("objects") ? job.document["objects"] : kNoObjects;
        // The limit is tested between roots, never inside one. With roots of 30 objects each, a
        // frame creates three: the count goes 30, 60, 90 and stops once it is at least 64.
        const size_t start = job.builder->objectCount();
        while (job.nextRoot < objects.size() &&
               (!job.async || job.builder->objectCount() - start < kObjectsPerFrame)) {
          job.builder->CreateRoot(objects[job.nextRoot], {"objects", std::to_string(job.nextRoot)});
          ++job.nextRoot;
        }
        const float share =
            objects.empty() ? 1.0f : static_cast<float>(job.nextRoot) / static_cast<float>(objects.size());
        // Creation covers 0.1 to 0.6 of the bar: 3 of 4 roots done gives 0.1 + 0.5 * 0.75 = 0.475.
        op.progress = 0.1f + 0.5f * share;
        if (job.nextRoot >= objects.size()) job.stage = Stage::Fields;
        break;
      }
      case Stage::Fields: {
        // Fields wait until all roots exist, because a reference may name an object that comes
        // later in the file.
        job.builder->Finish();
        if (!job.builder->ok()) return fail();
        // Settings go after the checks, so a scene that fails leaves the running scene's settings alone.
        if (!loader::ApplySettings(world_, job.document, job.path, op.diagnostics)) return fail();
        job.stage = Stage::Steps;
        op.progress = 0.7f;
        break;
      }
      case Stage::Steps: {
        for (const auto& [name, step] : SceneBuildSteps())
          step(world_, *job.scene);
        world_.NotifySceneBuilt(*job.scene);
        job.stage = Stage::Activate;
        op.progress = 0.9f;
        break;
      }
      case Stage::Activate: {
        // The old scene goes before the new one becomes active, and the new objects are activated
        // last, when the active scene and level time are already set. The persistent scene is
        // never unloaded here.
        Scene* old = world_.activeScene_;
        if (old && old != world_.persistentScene_ && old != job.scene) world_.UnloadScene(*old);
        world_.SetActiveScene(*job.scene);
        world_.ResetLevelTime();
        // Build steps have run since the roots were made, so a root that no longer exists is
        // skipped.
        std::vector<SceneObject*> roots;
        for (const Ref<SceneObject>& root : job.builder->roots())
          if (SceneObject* o = root.Get()) roots.push_back(o);
        world_.ActivateObjects(roots);
        // Dropping the builder does not destroy what it built; only DestroyAll does that.
        job.builder.reset();
        job.stage = Stage::Done;
        op.progress = 1.0f;
        op.isDone = true;
        return true;
      }
      case Stage::Done:
        return true;
    }
  } while (!job.async);
  return false;
}

// Chooses the check by the document's "kind". A scene is built with its fields and validators in a
// scratch scene and then destroyed; build steps and activation are not run. The result covers only
// errors added by this call, not those already in `diagnostics`.
bool SceneManager::CheckFile(World& world, std::string_view path, Diagnostics& diagnostics) {
  const std::string file(path);
  const size_t before = diagnostics.errors().size();
  Json document;
  if (!loader::ReadDocument(world.assets().Resolve(path), file, document, diagnostics)) return false;
  LoadContext ctx(world, diagnostics, file);
  const std::string kind = document.is_object() && document.contains("kind") && document["kind"].is_string()
                               ? document["kind"].get<std::string>()
                               : "";
  if (kind == "scene") {
    if (!loader::CheckSceneDocument(document, ctx)) return false;
    Scene& scratch = world.CreateScene(document["name"].get<std::string>() + " (check)", -1, file);
    loader::TreeBuilder builder(world, diagnostics, file, loader::TreeBuilder::Mode::Scene, &scratch);
    if (document.contains("objects"))
      for (size_t i = 0; i < document["objects"].size(); ++i)
        builder.CreateRoot(document["objects"][i], {"objects", std::to_string(i)});
    builder.Finish();
    if (builder.ok()) loader::ApplySettings(world, document, file, diagnostics);
    builder.DestroyAll();
  } else if (kind == "template") {
    world.assets().LoadTemplate(path, diagnostics);
  } else if (kind == "asset") {
    // Passing the base type Asset accepts an asset of any registered type.
    world.assets().LoadAsset(path, typeid(Asset), diagnostics);
  } else if (kind == "build") {
    SceneManager& scenes = world.scenes();
    // LoadBuildList replaces the manager's list when it succeeds, so the current one is kept here
    // and put back below. The loop walks a copy because a nested check can replace the list as
    // well.
    std::vector<std::string> keep = scenes.buildList();
    if (scenes.LoadBuildList(path, diagnostics)) {
      std::vector<std::string> listed = scenes.buildList();
      for (const std::string& scene : listed)
        CheckFile(world, scene, diagnostics);
    }
    scenes.SetBuildList(std::move(keep));
  } else {
    auto at = ctx.At("kind");
    ctx.Error("expected \"kind\": \"scene\", \"template\", \"asset\" or \"build\", got " +
              (document.is_object() && document.contains("kind") ? DescribeJson(document["kind"])
                                                                 : std::string("nothing")));
  }
  return diagnostics.errors().size() == before;
}

}  // namespace wf
