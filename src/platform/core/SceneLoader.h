// SceneLoader: turns scene, template and data asset files into objects of a World. Used by the
// AssetDatabase (templates, assets) and the SceneManager (scenes); game code never includes it.
//
// Trees are built in two phases so references can point anywhere in the tree: first every object and
// component is created (roots stay "constructing", so no hook runs), then every field is read, then
// each type's validators run. The file format is described in docs/scene-format.md.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/JsonCodec.h"

namespace wf {

class Scene;

struct Template::Data {
  std::string file;  // the path it was loaded by, for messages
  Json document;     // the whole file; the tree is document["root"]
};

// The registered settings section names, for messages.
std::vector<std::string> SceneSettingsSections();

namespace detail {
// Reads every key of `j` (except those in `skip`) into the described fields of `instance`.
bool ReadFields(const Json& j, LoadContext& ctx, const TypeInfo& type, void* instance,
                std::initializer_list<std::string_view> skip);
}  // namespace detail

namespace loader {

// Reads and parses a file. `file` is the name used in messages. Malformed JSON is reported with its
// line and column.
bool ReadDocument(const std::filesystem::path& resolved, const std::string& file, Json& out,
                  Diagnostics& diagnostics);
bool ParseDocument(std::string_view text, const std::string& file, Json& out, Diagnostics& diagnostics);
// A top-level key every kind of file may carry: a text saying which tool wrote the file and how to
// write it again. The loader only checks that it is text; nothing reads it.
inline constexpr std::string_view kGeneratedKey = "generated";
// The document is an object whose "kind" is `kind` (and whose "generated" note, if any, is text).
bool CheckKind(const Json& document, std::string_view kind, LoadContext& ctx);
// The top level of a scene document: kind, name, settings, objects and nothing else.
bool CheckSceneDocument(const Json& document, LoadContext& ctx);

class TreeBuilder {
 public:
  enum class Mode { Scene, Template };
  // Scene mode: references are paths from the scene's roots. Template mode: paths from the one root
  // ("" or "." is the root). Roots are created in `scene` (constructing), or under `parent`.
  TreeBuilder(World& world, Diagnostics& diagnostics, std::string file, Mode mode, Scene* scene,
              SceneObject* parent = nullptr);
  ~TreeBuilder();
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  // Phase one for one root object description found at JSON path `at`.
  void CreateRoot(const Json& description, const std::vector<std::string>& at);
  // Phase two: every field, then the validators.
  void Finish();

  bool ok() const { return diagnostics_.errors().size() == startErrors_; }
  const std::vector<Ref<SceneObject>>& roots() const { return roots_; }
  size_t objectCount() const;
  // Destroys everything built (never activated, so no hook runs).
  void DestroyAll();

 private:
  struct Record;
  class PathGuard;
  SceneObject* CreateObject(const Json& d, SceneObject* parent);
  SceneObject* CreateInstance(const Json& d, SceneObject* parent);
  SceneObject* Resolve(std::string_view path, std::string& error) const;

  World& world_;
  Diagnostics& diagnostics_;
  size_t startErrors_;
  LoadContext ctx_;
  Mode mode_;
  Scene* scene_;
  SceneObject* parent_;
  std::vector<std::string> at_;  // mirrors the context's path while creating
  std::vector<Record> records_;
  std::vector<Ref<SceneObject>> roots_;
};

// Builds a template's tree under `parent`, or as a constructing root of `scene`. Null (and nothing
// left behind) on errors; a template that contains itself is an error.
SceneObject* BuildTemplate(World& world, const Template& tmpl, Diagnostics& diagnostics, Scene* scene,
                           SceneObject* parent);

// Reads a data asset document ("kind": "asset") whose type must be `expected` or derived from it.
std::shared_ptr<Asset> ReadAssetDocument(World& world, const Json& document, const std::string& file,
                                         const std::type_info& expected, Diagnostics& diagnostics);

// Applies a scene's "settings" sections through the handlers their layers registered.
bool ApplySettings(World& world, const Json& document, const std::string& file, Diagnostics& diagnostics);

}  // namespace loader
}  // namespace wf
