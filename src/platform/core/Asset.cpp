/*
 * Serves assets by path from one cache, and on a miss makes them with a prefix's maker or reads
 * them from a file. Loads, Add and FindLoaded share one normalised key, so different spellings of
 * a path meet at the same entry. A template stays cached only if a trial build in the world
 * succeeds. Makers from static initialisers wait in a shared list that each database copies when
 * constructed.
 */
#include "platform/core/Asset.h"

#include <algorithm>

#include <cstdlib>

#include "platform/core/Diagnostics.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace wf {

namespace {
using Maker = std::function<std::shared_ptr<Asset>(std::string_view)>;
// A local static is built on first call, so static initialisers elsewhere can register makers in
// whatever order they run.
std::vector<std::pair<std::string, Maker>>& DefaultMakers() {
  static std::vector<std::pair<std::string, Maker>> makers;
  return makers;
}
}  // namespace

void AssetDatabase::RegisterDefaultMaker(std::string prefix, Maker maker) {
  DefaultMakers().emplace_back(std::move(prefix), std::move(maker));
}

// Copies the list as it stands, so a default maker registered later misses this database. For a
// repeated prefix the later maker wins.
AssetDatabase::AssetDatabase(World& world) : world_(world), root_(DefaultRoot()) {
  for (const auto& [prefix, maker] : DefaultMakers())
    makers_[prefix] = maker;
}

AssetDatabase::~AssetDatabase() = default;

std::filesystem::path AssetDatabase::DefaultRoot() {
  if (const char* env = std::getenv("WF_ASSETS"); env && *env) return env;
#ifdef WF_DEFAULT_ASSET_DIR
  return WF_DEFAULT_ASSET_DIR;
#else
  return "assets";
#endif
}

std::string PathTooLong(std::string_view path) {
  if (path.size() > kMaxPathBytes)
    return "the path is " + std::to_string(path.size()) + " bytes long (at most " +
           std::to_string(kMaxPathBytes) + ")";
  size_t start = 0;
  while (start <= path.size()) {
    // With no slash left, min turns npos into the path's end, so the last name is measured too.
    // For "a/bc" the names span 0 to 1 and 2 to 4; start then becomes 5 and the loop ends.
    size_t slash = std::min(path.find('/', start), path.size());
    if (slash - start > kMaxNameBytes)
      return "a name in the path is " + std::to_string(slash - start) + " bytes long (at most " +
             std::to_string(kMaxNameBytes) + ")";
    start = slash + 1;
  }
  return "";
}

std::filesystem::path AssetDatabase::Resolve(std::string_view path) const {
  std::filesystem::path p(path);
  if (p.is_absolute()) return p;
  return root_ / p;
}

// Works on the text alone, without asking the file system: under the root "assets",
// "templates/./wolf.json" and "templates/wolf.json" both give "assets/templates/wolf.json".
std::string AssetDatabase::Key(std::string_view path) const {
  return Resolve(path).lexically_normal().string();
}

std::shared_ptr<Template> AssetDatabase::LoadTemplate(std::string_view path, Diagnostics& diagnostics) {
  const std::string file(path);
  const std::string key = Key(path);
  if (auto it = loaded_.find(key); it != loaded_.end()) {
    auto tmpl = std::dynamic_pointer_cast<Template>(it->second);
    if (!tmpl) diagnostics.Error(file, "", "expected a template, but this path holds a data asset");
    return tmpl;
  }
  Json document;
  if (!loader::ReadDocument(Resolve(path), file, document, diagnostics)) return nullptr;
  LoadContext ctx(world_, diagnostics, file);
  if (!loader::CheckKind(document, "template", ctx)) return nullptr;
  size_t before = ctx.errorCount();
  for (auto it = document.begin(); it != document.end(); ++it)
    if (it.key() != "kind" && it.key() != loader::kGeneratedKey && it.key() != "name" && it.key() != "root") {
      auto at = ctx.At(it.key());
      ctx.Error("unknown key '" + it.key() + "' in a template (expected kind, generated, name, root)");
    }
  std::string name;
  if (!document.contains("name")) {
    ctx.Error("missing \"name\" of the template");
  } else if (!document["name"].is_string() || document["name"].get<std::string>().empty()) {
    auto at = ctx.At("name");
    ctx.Error("expected a non-empty name, got " + DescribeJson(document["name"]));
  } else {
    name = document["name"].get<std::string>();
  }
  if (!document.contains("root")) {
    ctx.Error("missing \"root\": the template's object");
  } else if (!document["root"].is_object()) {
    auto at = ctx.At("root");
    ctx.Error("expected an object description, got " + DescribeJson(document["root"]));
  }
  if (ctx.errorCount() != before) return nullptr;

  auto tmpl = std::make_shared<Template>();
  tmpl->name_ = name;
  tmpl->data_ = std::make_unique<Template::Data>(Template::Data{file, std::move(document)});
  tmpl->SetPath(file);
  // Listed before the trial build, so a field of the template that names the template itself (a
  // spawner of its own kind) finds it; an instance of itself is caught by the build as a cycle.
  loaded_[key] = tmpl;
  loading_.push_back(key);
  // Kept apart from the caller's diagnostics, which may already hold errors, so ok() below judges
  // this build alone.
  Diagnostics trial;
  SceneObject* root = loader::BuildTemplate(world_, *tmpl, trial, nullptr, nullptr);
  if (root) world_.DestroyImmediate(*root);
  loading_.pop_back();
  if (!trial.ok()) {
    diagnostics.Append(trial);
    // Takes back the early entry, or later loads would get the broken template from the cache.
    loaded_.erase(key);
    return nullptr;
  }
  return tmpl;
}

std::shared_ptr<Asset> AssetDatabase::LoadAsset(std::string_view path, const std::type_info& expected,
                                                Diagnostics& diagnostics) {
  if (expected == typeid(Template)) return LoadTemplate(path, diagnostics);
  const std::string file(path);
  const std::string key = Key(path);
  // Load<T> casts statically, so a cached or made asset must prove its type here. A request for
  // plain Asset accepts anything; an unregistered type on either side is refused.
  auto checkType = [&](const std::shared_ptr<Asset>& asset) -> std::shared_ptr<Asset> {
    if (!asset || expected == typeid(Asset)) return asset;
    const TypeInfo* want = TypeRegistry::Get().Find(std::type_index(expected));
    const TypeInfo* have = asset->Type();
    if (want && have && have->IsA(*want)) return asset;
    diagnostics.Error(file, "",
                      "expected a " + detail::TypeNameOf(expected) + " asset, got " +
                          (have ? have->name : std::string("an unregistered type")));
    return nullptr;
  };
  if (auto it = loaded_.find(key); it != loaded_.end()) return checkType(it->second);

  for (const auto& [prefix, maker] : makers_) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    std::string_view name = path.substr(prefix.size());
    // A prefix may be registered without its colon. With "synth", the path "synth:shot" leaves
    // ":shot" and then "shot", while "synthetic.json" leaves "etic.json" and is passed over.
    if (prefix.back() != ':') {
      if (name.empty() || name[0] != ':') continue;
      name.remove_prefix(1);
    }
    std::shared_ptr<Asset> made = maker(name);
    if (!made) {
      diagnostics.Error(file, "",
                        "no asset named '" + std::string(name) + "' can be made by '" + prefix + "'");
      return nullptr;
    }
    made->SetPath(file);
    // Cached before the type check, so after a request for the wrong type the right one still
    // finds it made.
    loaded_[key] = made;
    return checkType(made);
  }

  Json document;
  if (!loader::ReadDocument(Resolve(path), file, document, diagnostics)) return nullptr;
  std::shared_ptr<Asset> asset = loader::ReadAssetDocument(world_, document, file, expected, diagnostics);
  if (asset) loaded_[key] = asset;
  return asset;
}

// The asset must not be null. An entry already under the path is replaced; earlier holders keep
// the old asset.
void AssetDatabase::Add(const std::string& path, std::shared_ptr<Asset> asset) {
  asset->SetPath(path);
  loaded_[Key(path)] = std::move(asset);
}

std::shared_ptr<Asset> AssetDatabase::FindLoaded(std::string_view path) const {
  auto it = loaded_.find(Key(path));
  return it == loaded_.end() ? nullptr : it->second;
}

// Replaces a maker already under this prefix, a default one included, for this database only.
void AssetDatabase::AddMaker(std::string prefix,
                             std::function<std::shared_ptr<Asset>(std::string_view name)> maker) {
  makers_[std::move(prefix)] = std::move(maker);
}

// Defined here because destroying data_ needs the full Data type, which the header only declares.
Template::Template() = default;
Template::~Template() = default;

SceneObject* Template::Build(World& world, Diagnostics& diagnostics) const {
  // No scene yet: World::Instantiate puts the root into the active one.
  return loader::BuildTemplate(world, *this, diagnostics, nullptr, nullptr);
}

}  // namespace wf
