// Assets: content shared by scenes and components, loaded once per path: object templates, data assets
// (gorilla schedules, animation controllers) and code-made assets (synthesised audio clips).
//
// Paths are relative to the asset root ("templates/wolf.json"); the root is the bundled assets/ folder
// unless WF_ASSETS or AssetDatabase::SetRoot says otherwise.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

class World;
class Diagnostics;

// The longest file path and file or folder name a file of ours may have (Linux's PATH_MAX and NAME_MAX,
// in bytes). Names are checked against them before the file system is asked, which would fail or throw.
inline constexpr size_t kMaxPathBytes = 4095;
inline constexpr size_t kMaxNameBytes = 255;
// Empty when `path` is within those limits; else what is too long, for a message.
std::string PathTooLong(std::string_view path);

class SceneObject;
class Template;

class Asset : public Object {
 public:
  const std::string& path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }

 private:
  std::string path_;
};

class AssetDatabase {
 public:
  explicit AssetDatabase(World& world);
  ~AssetDatabase();

  // The folder relative paths resolve against.
  void SetRoot(std::filesystem::path root) { root_ = std::move(root); }
  const std::filesystem::path& root() const { return root_; }
  // The bundled assets folder: $WF_ASSETS, else the source tree's assets/ this binary was built from.
  static std::filesystem::path DefaultRoot();
  // The file a path names: absolute paths as they are, others under the root.
  std::filesystem::path Resolve(std::string_view path) const;

  // Loads (once) and checks a template; null with the errors in `diagnostics` when it is bad.
  std::shared_ptr<Template> LoadTemplate(std::string_view path, Diagnostics& diagnostics);
  // Loads (once) a data asset file whose "type" must be `expected` or derived from it.
  std::shared_ptr<Asset> LoadAsset(std::string_view path, const std::type_info& expected,
                                   Diagnostics& diagnostics);
  template <class T>
  std::shared_ptr<T> Load(std::string_view path, Diagnostics& diagnostics) {
    return std::static_pointer_cast<T>(LoadAsset(path, typeid(T), diagnostics));
  }
  // Registers an asset made in code under a path ("clips/shot").
  void Add(const std::string& path, std::shared_ptr<Asset> asset);
  // A code-made asset by path, or null.
  std::shared_ptr<Asset> FindLoaded(std::string_view path) const;

  // Makers for assets referenced by a path that is not a file: "synth:shot" makes a clip. The maker
  // gets the part after the prefix and returns null when it does not know the name.
  void AddMaker(std::string prefix, std::function<std::shared_ptr<Asset>(std::string_view name)> maker);

  // A maker every AssetDatabase gets, registered by a layer from a static initialiser (the audio layer
  // registers "synth:"), so scene files can name code-made assets in any world.
  static void RegisterDefaultMaker(std::string prefix,
                                   std::function<std::shared_ptr<Asset>(std::string_view name)> maker);

 private:
  std::string Key(std::string_view path) const;
  World& world_;
  std::filesystem::path root_;
  std::unordered_map<std::string, std::shared_ptr<Asset>> loaded_;
  std::unordered_map<std::string, std::function<std::shared_ptr<Asset>(std::string_view)>> makers_;
  std::vector<std::string> loading_;  // to report a template that contains itself
};

#define WF_REGISTER_ASSET_MAKER(prefix, ...)                          \
  namespace {                                                         \
  [[maybe_unused]] const bool WF_ASSET_MAKER_NAME(__COUNTER__) = [] { \
    ::wf::AssetDatabase::RegisterDefaultMaker(prefix, __VA_ARGS__);   \
    return true;                                                      \
  }();                                                                \
  }
#define WF_ASSET_MAKER_NAME_INNER(line) wfAssetMaker##line
#define WF_ASSET_MAKER_NAME(line) WF_ASSET_MAKER_NAME_INNER(line)

// An object template: a stored scene object tree that can be created at a position and rotation.
class Template final : public Asset {
 public:
  Template();
  ~Template() override;
  const std::string& name() const { return name_; }

  // Creates the tree (fields set, references inside the template resolved), not yet live.
  // Errors go to `diagnostics`; the returned root is null then.
  SceneObject* Build(World& world, Diagnostics& diagnostics) const;

  struct Data;  // the parsed file, kept private to the loader
  const Data& data() const { return *data_; }

 private:
  friend class AssetDatabase;
  std::string name_;
  std::unique_ptr<Data> data_;
};

}  // namespace wf
