// Sections: documents | tree builder, phase one | tree builder, phase two and references |
// templates | assets | settings
#include "platform/core/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/JsonReader.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSettings.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/core/detail/WorldInternals.h"

namespace wf::loader {

// --- Documents -------------------------------------------------------------------------------------

bool ParseDocument(std::string_view text, const std::string& file, Json& out, Diagnostics& diagnostics) {
  JsonReadError error;
  if (ReadJson(text, out, error)) return true;
  diagnostics.Error(file, error.jsonPath, error.message);
  return false;
}

// `resolved` is the path that gets opened, while `file` is the name that errors are reported
// under. Returns false after exactly one error when the file cannot be opened or parsed.
bool ReadDocument(const std::filesystem::path& resolved, const std::string& file, Json& out,
                  Diagnostics& diagnostics) {
  if (std::string tooLong = PathTooLong(resolved.string()); !tooLong.empty()) {
    diagnostics.Error(file, "", "cannot open the file: " + tooLong);
    return false;
  }
  // Tested before opening because on some platforms a folder opens as a stream without an error
  // and would then look like an empty document.
  std::error_code ec;
  if (std::filesystem::is_directory(resolved, ec)) {
    diagnostics.Error(file, "", "is a folder, not a file (looked for " + resolved.string() + ")");
    return false;
  }
  std::ifstream in(resolved, std::ios::binary);
  if (!in) {
    diagnostics.Error(file, "", "cannot open the file (looked for " + resolved.string() + ")");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParseDocument(text.str(), file, out, diagnostics);
}

// Stops at the first problem, in the order shape, "generated", "kind", since nothing else in a
// document of the wrong kind is worth checking. The comma expressions report the error and then
// yield false.
bool CheckKind(const Json& document, std::string_view kind, LoadContext& ctx) {
  if (!document.is_object())
    return ctx.Error("expected a JSON object at the top, got " + DescribeJson(document)), false;
  const std::string generated(kGeneratedKey);
  if (document.contains(generated) && !document[generated].is_string()) {
    auto at = ctx.At(generated);
    return ctx.Error("expected text saying which tool wrote the file, got " +
                     DescribeJson(document[generated])),
           false;
  }
  auto at = ctx.At("kind");
  if (!document.contains("kind"))
    return ctx.Error("missing \"kind\" (expected \"" + std::string(kind) + "\")"), false;
  const Json& k = document["kind"];
  if (!k.is_string() || k.get<std::string>() != kind)
    return ctx.Error("expected \"kind\": \"" + std::string(kind) + "\", got " + DescribeJson(k)), false;
  return true;
}

namespace {
// Reports each key that is not allowed instead of stopping at the first, so a misspelt field name
// shows up rather than being ignored. `hint` is added after the list of expected keys.
bool CheckKeys(const Json& object, std::initializer_list<std::string_view> allowed, LoadContext& ctx,
               const char* what, const char* hint = "") {
  bool ok = true;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end()) continue;
    std::string list;
    for (std::string_view a : allowed)
      list += (list.empty() ? "" : ", ") + std::string(a);
    auto at = ctx.At(it.key());
    ctx.Error("unknown key '" + it.key() + "' in " + what + " (expected " + list + hint + ")");
    ok = false;
  }
  return ok;
}

bool RequireName(const Json& object, LoadContext& ctx, const char* what, std::string& name) {
  if (!object.contains("name")) return ctx.Error(std::string("missing \"name\" of ") + what), false;
  auto at = ctx.At("name");
  const Json& n = object["name"];
  if (!n.is_string() || n.get<std::string>().empty())
    return ctx.Error("expected a non-empty name, got " + DescribeJson(n)), false;
  // Stored before the '/' test on purpose of order: a caller that carries on after the error still
  // has the name to build with.
  name = n.get<std::string>();
  if (name.find('/') != std::string::npos)
    return ctx.Error("a name cannot contain '/' (it separates the parts of a reference path)"), false;
  return true;
}
}  // namespace

// Only a wrong kind ends the check early; the other problems are gathered in one pass. When it
// returns true, "name" is a usable string, "objects" is an array if present and "settings" an
// object if present, which the loading stages rely on.
bool CheckSceneDocument(const Json& document, LoadContext& ctx) {
  if (!CheckKind(document, "scene", ctx)) return false;
  bool ok = CheckKeys(document, {"kind", kGeneratedKey, "name", "settings", "objects"}, ctx, "a scene");
  std::string name;
  // The call stands left of && so that it runs, and reports, even when `ok` is already false.
  ok = RequireName(document, ctx, "the scene", name) && ok;
  if (document.contains("objects") && !document["objects"].is_array()) {
    auto at = ctx.At("objects");
    ctx.Error("expected an array of objects, got " + DescribeJson(document["objects"]));
    ok = false;
  }
  if (document.contains("settings") && !document["settings"].is_object()) {
    auto at = ctx.At("settings");
    ctx.Error("expected an object of settings sections, got " + DescribeJson(document["settings"]));
    ok = false;
  }
  return ok;
}

// --- Tree builder, phase one ------------------------------------------------------------------------

struct TreeBuilder::Record {
  Ref<SceneObject> object;
  // Points into the caller's JSON, which must stay alive and unchanged until Finish has run.
  const Json* description = nullptr;
  // Where the description sits in the document, such as {"objects", "2", "children", "0"}, so that
  // phase two can report errors at the same place.
  std::vector<std::string> at;
  struct Part {
    Ref<Component> component;  // null when the entry was refused in phase one
    // Position in the JSON "components" array, used to find the fields again in phase two.
    size_t index;
  };
  std::vector<Part> components;
  bool instance = false;  // a template instance: its template read its own fields
};

// Puts the context's path (and the builder's mirror of it) at a stored place, or one segment deeper.
class TreeBuilder::PathGuard {
 public:
  // One segment, the common case (a field, an index): held in place, no allocation for the scope.
  PathGuard(TreeBuilder& b, std::string segment) : b_(b) {
    // The segment is copied here first and moved on the next line; the other order would store a
    // moved-from string.
    b_.at_.push_back(segment);
    single_.emplace(b_.ctx_, std::move(segment));
  }
  PathGuard(TreeBuilder& b, const std::vector<std::string>& path) : b_(b) {
    for (const std::string& s : path)
      Push(s);
  }
  // Undoes the constructor innermost first, taking one segment off the context and one off `at_`
  // each time so that the two stay equal.
  ~PathGuard() {
    while (!scopes_.empty()) {
      scopes_.pop_back();
      b_.at_.pop_back();
    }
    if (single_) {
      single_.reset();
      b_.at_.pop_back();
    }
  }
  // A copy would take the same segments off twice.
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;

 private:
  void Push(std::string s) {
    b_.at_.push_back(s);
    scopes_.push_back(std::make_unique<LoadContext::Scope>(b_.ctx_, std::move(s)));
  }
  TreeBuilder& b_;
  std::optional<LoadContext::Scope> single_;
  std::vector<std::unique_ptr<LoadContext::Scope>> scopes_;
};

TreeBuilder::TreeBuilder(World& world, Diagnostics& diagnostics, std::string file, Mode mode, Scene* scene,
                         SceneObject* parent)
    : world_(world),
      diagnostics_(diagnostics),
      startErrors_(diagnostics.errors().size()),
      ctx_(world, diagnostics, std::move(file)),
      mode_(mode),
      scene_(scene),
      parent_(parent) {
  // The lambda keeps `this`, so the builder must stay at one address for as long as its context
  // may resolve references.
  ctx_.resolveObject = [this](std::string_view path, std::string& error) { return Resolve(path, error); };
}

TreeBuilder::~TreeBuilder() = default;

// Counts records, not scene objects: a template instance adds one, however many objects its
// template holds. After DestroyAll the count is zero again.
size_t TreeBuilder::objectCount() const {
  return records_.size();
}

// `at` is the path of the description, such as {"objects", "3"}. A description that yields no
// object adds no root; its error is already reported.
void TreeBuilder::CreateRoot(const Json& description, const std::vector<std::string>& at) {
  PathGuard guard(*this, at);
  if (mode_ == Mode::Template && !roots_.empty()) {
    ctx_.Error("a template has one root object");
    return;
  }
  if (SceneObject* root = CreateObject(description, parent_)) roots_.push_back(Ref<SceneObject>(root));
}

// Phase one for one object and, by recursion, its children: creates the object, its transform and
// empty components, but reads no component fields. Most errors are only reported and building goes
// on, so one run shows as many problems as possible. Returns null only when no object could be
// made.
SceneObject* TreeBuilder::CreateObject(const Json& d, SceneObject* parent) {
  if (!d.is_object()) {
    ctx_.Error("expected an object description {\"name\": ..., \"components\": [...]}, got " +
               DescribeJson(d));
    return nullptr;
  }
  if (d.contains("template")) return CreateInstance(d, parent);
  CheckKeys(d, {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"},
            ctx_, "an object", "; or \"template\" for a template instance");
  std::string name;
  // A nameless object is still built, so the rest of its description is checked too.
  RequireName(d, ctx_, "the object", name);

  // With a parent the object is created under it; a top-level one goes into `scene_`.
  SceneObject* object = parent ? &world_.CreateObject(name, *parent)
                               : &detail::WorldInternals::NewObject(world_, name, scene_, true);
  size_t recordIndex = records_.size();
  // Added before the children are built, so a parent's record comes before those of its
  // descendants and Finish handles it first.
  records_.push_back(Record{Ref<SceneObject>(object), &d, at_, {}, false});

  if (d.contains("tag")) {
    PathGuard at(*this, "tag");
    std::string tag;
    if (Codec<std::string>::Read(d["tag"], tag, ctx_)) object->SetTag(tag);
  }
  if (d.contains("layer")) {
    PathGuard at(*this, "layer");
    int layer = 0;
    if (Codec<int>::Read(d["layer"], layer, ctx_)) {
      if (layer < 0 || layer > 31)
        ctx_.Error("expected a layer 0..31, got " + std::to_string(layer));
      else
        object->SetLayer(layer);
    }
  }
  if (d.contains("active")) {
    PathGuard at(*this, "active");
    bool active = true;
    // No hook runs: the root is still constructing.
    if (Codec<bool>::Read(d["active"], active, ctx_)) object->SetActive(active);
  }
  Transform& t = object->transform();
  if (d.contains("position")) {
    PathGuard at(*this, "position");
    Vec3 v;
    if (Codec<Vec3>::Read(d["position"], v, ctx_)) t.SetLocalPosition(v);
  }
  if (d.contains("rotation")) {
    PathGuard at(*this, "rotation");
    Quat q;
    if (Codec<Quat>::Read(d["rotation"], q, ctx_)) t.SetLocalRotation(q);
  }
  if (d.contains("scale")) {
    PathGuard at(*this, "scale");
    Vec3 v;
    if (Codec<Vec3>::Read(d["scale"], v, ctx_)) t.SetLocalScale(v);
  }

  if (d.contains("components")) {
    PathGuard at(*this, "components");
    const Json& list = d["components"];
    if (!list.is_array()) {
      ctx_.Error("expected an array of components, got " + DescribeJson(list));
    } else {
      for (size_t i = 0; i < list.size(); ++i) {
        PathGuard atEntry(*this, std::to_string(i));
        const Json& c = list[i];
        Component* made = nullptr;
        if (!c.is_object()) {
          ctx_.Error("expected a component {\"type\": ..., fields...}, got " + DescribeJson(c));
        } else if (!c.contains("type") || !c["type"].is_string()) {
          ctx_.Error("a component needs \"type\": the name of its registered type");
        } else {
          PathGuard atType(*this, "type");
          const std::string typeName = c["type"].get<std::string>();
          const TypeInfo* type = TypeRegistry::Get().Find(typeName);
          if (!type) {
            ctx_.Error("unknown component type '" + typeName + "'");
          } else if (!type->isComponent) {
            ctx_.Error("'" + typeName + "' is not a component type");
          } else if (type->type == std::type_index(typeid(Transform))) {
            ctx_.Error(
                "every object has a Transform already: set \"position\", \"rotation\" and \"scale\" on the "
                "object");
          } else if (!type->create) {
            ctx_.Error("'" + typeName +
                       "' cannot be created from scene data (it is abstract or has no default constructor)");
          } else {
            std::unique_ptr<Object> created = type->create();
            // Ownership is released only after the cast succeeds; if it fails, `created` still
            // deletes the object.
            made = dynamic_cast<Component*>(created.get());
            if (made) {
              (void)created.release();  // owned through `made` from here
              object->AddComponent(std::unique_ptr<Component>(made));
            }
          }
        }
        // Refused entries are recorded too, with a null component, so the parts match the JSON
        // array one for one and Finish can skip the gaps.
        records_[recordIndex].components.push_back(Record::Part{Ref<Component>(made), i});
      }
    }
  }

  if (d.contains("children")) {
    PathGuard at(*this, "children");
    const Json& list = d["children"];
    if (!list.is_array()) {
      ctx_.Error("expected an array of child objects, got " + DescribeJson(list));
    } else {
      for (size_t i = 0; i < list.size(); ++i) {
        PathGuard atChild(*this, std::to_string(i));
        // The result can be ignored: a refused child has reported its error, and its siblings are
        // still built.
        CreateObject(list[i], object);
      }
    }
  }
  return object;
}

// Builds the whole template first, fields and validators included, and then applies the instance's
// own values to the root, so they win over the template's. Only name, active, position and
// rotation can be overridden; a value that is left out or unreadable keeps what the template set.
SceneObject* TreeBuilder::CreateInstance(const Json& d, SceneObject* parent) {
  CheckKeys(d, {"template", "name", "position", "rotation", "active"}, ctx_, "a template instance");
  const Json& path = d["template"];
  std::shared_ptr<Template> tmpl;
  {
    PathGuard at(*this, "template");
    if (!path.is_string()) {
      ctx_.Error("expected a template path such as \"templates/wolf.json\", got " + DescribeJson(path));
      return nullptr;
    }
    // The shared pointer keeps the template, and the JSON its builder points into, alive until the
    // build has ended.
    tmpl = world_.assets().LoadTemplate(path.get<std::string>(), diagnostics_);
    if (!tmpl) {
      ctx_.Error("template '" + path.get<std::string>() + "' could not be loaded");
      return nullptr;
    }
  }
  SceneObject* root = BuildTemplate(world_, *tmpl, diagnostics_, scene_, parent);
  if (!root) {
    PathGuard at(*this, "template");
    ctx_.Error("template '" + path.get<std::string>() + "' could not be built here");
    return nullptr;
  }
  // Marked as an instance so that Finish passes over it: its components were read from the
  // template's document, and `d` has no "components" to read.
  records_.push_back(Record{Ref<SceneObject>(root), &d, at_, {}, true});
  if (d.contains("name")) {
    std::string name;
    if (RequireName(d, ctx_, "the instance", name)) root->SetName(name);
  }
  if (d.contains("active")) {
    PathGuard at(*this, "active");
    bool active = true;
    if (Codec<bool>::Read(d["active"], active, ctx_)) root->SetActive(active);
  }
  if (d.contains("position")) {
    PathGuard at(*this, "position");
    Vec3 v;
    if (Codec<Vec3>::Read(d["position"], v, ctx_)) root->transform().SetLocalPosition(v);
  }
  if (d.contains("rotation")) {
    PathGuard at(*this, "rotation");
    Quat q;
    if (Codec<Quat>::Read(d["rotation"], q, ctx_)) root->transform().SetLocalRotation(q);
  }
  return root;
}

// --- Tree builder, phase two and references ---------------------------------------------------------

void TreeBuilder::Finish() {
  // First pass: reads the fields of each component. Every object exists by now, so a field can
  // refer to one that comes later in the file. Validators wait for a second pass, so one that
  // looks at another component finds its fields already read.
  for (const Record& r : records_) {
    if (r.instance || !r.object || r.components.empty()) continue;
    PathGuard at(*this, r.at);
    PathGuard atComponents(*this, "components");
    // Must be an array here: phase one records parts only while walking one, and records without
    // parts were skipped above.
    const Json& list = (*r.description)["components"];
    for (const Record::Part& part : r.components) {
      Component* c = part.component.Get();
      if (!c) continue;
      PathGuard atEntry(*this, std::to_string(part.index));
      const TypeInfo* type = c->Type();
      // Single inheritance from Component: the component's address is that of every described base.
      detail::ReadFields(list[part.index], ctx_, *type, static_cast<void*>(c), {"type"});
    }
  }
  if (!ok()) return;  // validators assume their fields were read
  for (const Record& r : records_) {
    if (r.instance || !r.object) continue;
    PathGuard at(*this, r.at);
    PathGuard atComponents(*this, "components");
    for (const Record::Part& part : r.components) {
      Component* c = part.component.Get();
      if (!c) continue;
      PathGuard atEntry(*this, std::to_string(part.index));
      // Collected from the component's own type up to its last base, then walked backwards so that
      // base checks run first. For Leaf on Middle on Base, the chain is Leaf, Middle, Base and the
      // validators run Base, Middle, Leaf.
      std::vector<const TypeInfo*> chain;
      for (const TypeInfo* t = c->Type(); t; t = t->base())
        chain.push_back(t);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& validate : (*it)->validators)
          validate(*c, ctx_);
    }
  }
}

// Takes back what the builder made, last root first, skipping roots that are already gone.
// Clearing the records also drops their pointers into the JSON, so the builder has nothing left
// for Finish to read.
void TreeBuilder::DestroyAll() {
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
    if (SceneObject* root = it->Get()) world_.DestroyImmediate(*root);
  roots_.clear();
  records_.clear();
}

namespace {
// The one object named `name` among `candidates`; an error when there is none or more than one.
SceneObject* PickByName(const std::vector<SceneObject*>& candidates, std::string_view name,
                        std::string_view where, std::string_view path, std::string& error) {
  // Counting goes on after the first match because duplicates are an error and the message gives
  // their number. Null candidates, such as a root that has been destroyed, are passed over.
  SceneObject* found = nullptr;
  int count = 0;
  for (SceneObject* o : candidates)
    if (o && o->name() == name) {
      if (!found) found = o;
      ++count;
    }
  if (count == 0) {
    error = "reference '" + std::string(path) + "' does not resolve: no object '" + std::string(name) + "' " +
            std::string(where);
    return nullptr;
  }
  if (count > 1) {
    error = "reference '" + std::string(path) + "' is ambiguous: " + std::to_string(count) +
            " objects named '" + std::string(name) + "' " + std::string(where) +
            " (give siblings distinct names)";
    return nullptr;
  }
  return found;
}

std::vector<SceneObject*> ChildrenOf(const SceneObject& o) {
  std::vector<SceneObject*> out;
  for (Transform* t : o.transform().children())
    out.push_back(&t->object());
  return out;
}
}  // namespace

// Follows a '/'-separated path one name at a time, and each name must match exactly one object at
// its level. In a scene the first part names a root, so "camp/tent" is the child tent of the root
// camp. In a template the path starts below the root, which itself is written "" or ".". On
// failure it returns null and fills `error`.
SceneObject* TreeBuilder::Resolve(std::string_view path, std::string& error) const {
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  if (mode_ == Mode::Template) {
    if (rest == "" || rest == ".") {
      if (roots_.empty() || !roots_[0]) return error = "the template has no root", nullptr;
      return roots_[0].Get();
    }
    // Makes "./jaw" mean the same as "jaw". A lone "./" leaves an empty rest, which is refused
    // below as an empty part.
    if (rest.substr(0, 2) == "./") rest.remove_prefix(2);
  }
  while (true) {
    // The last part has no slash, so substr takes all that remains. "camp//tent" splits into
    // "camp", "" and "tent", and the middle one is refused.
    size_t slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  for (std::string_view p : parts)
    if (p.empty()) return error = "reference '" + std::string(path) + "' has an empty part", nullptr;

  SceneObject* current = nullptr;
  std::vector<SceneObject*> candidates;
  std::string where;
  if (mode_ == Mode::Template) {
    current = roots_.empty() ? nullptr : roots_[0].Get();
    if (!current) return error = "the template has no root", nullptr;
    candidates = ChildrenOf(*current);
    where = "under the template root";
  } else {
    for (const auto& r : roots_)
      candidates.push_back(r.Get());
    where = "at the top of the scene";
  }
  for (std::string_view p : parts) {
    current = PickByName(candidates, p, where, path, error);
    if (!current) return nullptr;
    // The object just found supplies the candidates for the next part, and `where` follows along
    // so that an error names the level that failed.
    candidates = ChildrenOf(*current);
    where = "under '" + current->Path() + "'";
  }
  return current;
}

// --- Templates -------------------------------------------------------------------------------------

namespace {
// The templates being built, outermost first: a template met again inside itself is a cycle.
std::vector<const Template*>& BuildStack() {
  // One stack serves all template builds, which works only if they nest on a single thread and
  // each build removes its own entry.
  static std::vector<const Template*> stack;
  return stack;
}
}  // namespace

// Builds a template through both phases and returns its root, or destroys what was made and
// returns null. Nested templates come back here through CreateInstance, and that is how the stack
// sees a cycle. Templates are compared by address, not by file name.
SceneObject* BuildTemplate(World& world, const Template& tmpl, Diagnostics& diagnostics, Scene* scene,
                           SceneObject* parent) {
  auto& stack = BuildStack();
  if (std::find(stack.begin(), stack.end(), &tmpl) != stack.end()) {
    std::string chain;
    // For a.json containing b.json containing a.json, the message reads "a.json -> b.json ->
    // a.json".
    for (const Template* t : stack)
      chain += t->data().file + " -> ";
    diagnostics.Error(tmpl.data().file, "/root",
                      "template includes itself (" + chain + tmpl.data().file + ")");
    return nullptr;
  }
  stack.push_back(&tmpl);
  TreeBuilder builder(world, diagnostics, tmpl.data().file, TreeBuilder::Mode::Template, scene, parent);
  builder.CreateRoot(tmpl.data().document["root"], {"root"});
  // Fields are read only after a clean first phase; otherwise errors from missing components would
  // add further ones about the references to them.
  if (builder.ok()) builder.Finish();
  // Removed before either return below, or the next use of this template would be taken for a
  // cycle.
  stack.pop_back();
  if (!builder.ok() || builder.roots().empty()) {
    builder.DestroyAll();
    return nullptr;
  }
  // The builder ends here, but its destructor leaves the objects in the world.
  return builder.roots()[0].Get();
}

// --- Assets ----------------------------------------------------------------------------------------

std::shared_ptr<Asset> ReadAssetDocument(World& world, const Json& document, const std::string& file,
                                         const std::type_info& expected, Diagnostics& diagnostics) {
  // Turns an asset document into an object of its registered type: checks the kind and type,
  // creates the object, reads its fields and runs its validators. Any error on the way gives null,
  // so a caller never gets a half-read asset.
  LoadContext ctx(world, diagnostics, file);
  if (!CheckKind(document, "asset", ctx)) return nullptr;
  const TypeInfo* type = nullptr;
  {
    // Lives only in this block, so that later field errors are not reported under "type".
    auto at = ctx.At("type");
    if (!document.contains("type") || !document["type"].is_string()) {
      ctx.Error("an asset needs \"type\": the name of its registered asset type");
      return nullptr;
    }
    const std::string typeName = document["type"].get<std::string>();
    type = TypeRegistry::Get().Find(typeName);
    if (!type || !type->isAsset || !type->create) {
      ctx.Error("unknown asset type '" + typeName + "'");
      return nullptr;
    }
    const TypeInfo* want = TypeRegistry::Get().Find(std::type_index(expected));
    // Asset itself means that any asset type will do. For another expected type, the found type
    // must be that type or derive from it, and an expected type that is not registered matches
    // nothing.
    if (expected != typeid(Asset) && (!want || !type->IsA(*want))) {
      ctx.Error("expected a " + detail::TypeNameOf(expected) + " asset, got " + typeName);
      return nullptr;
    }
  }
  std::unique_ptr<Object> created = type->create();
  auto* raw = dynamic_cast<Asset*>(created.get());
  if (!raw) return ctx.Error("'" + type->name + "' is not an asset"), nullptr;
  (void)created.release();  // owned through `raw` from here
  // Takes ownership at once, so the early returns below delete the asset.
  std::shared_ptr<Asset> asset(raw);
  size_t before = ctx.errorCount();
  detail::ReadFields(document, ctx, *type, static_cast<void*>(raw), {"kind", kGeneratedKey, "type"});
  // Validators run only on fields that were read without errors, as in TreeBuilder::Finish.
  if (ctx.errorCount() != before) return nullptr;
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = type; t; t = t->base())
    chain.push_back(t);
  // The chain runs from derived to base, so walking it backwards checks the base's rules first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& validate : (*it)->validators)
      validate(*asset, ctx);
  if (ctx.errorCount() != before) return nullptr;
  asset->SetPath(file);
  return asset;
}

// --- Settings --------------------------------------------------------------------------------------

bool ApplySettings(World& world, const Json& document, const std::string& file, Diagnostics& diagnostics) {
  // Hands each settings section to the handler registered under its name, and sections the scene
  // omits get an empty object. An error in one section does not stop the others, so a false result
  // can leave some settings already changed.
  LoadContext ctx(world, diagnostics, file);
  auto atSettings = ctx.At("settings");
  static const Json kNoSettings = Json::object();
  const Json& settings = document.contains("settings") ? document["settings"] : kNoSettings;
  size_t before = ctx.errorCount();
  // A section the scene leaves out gets that layer's defaults, not whatever the previous scene set.
  for (const std::string& section : SceneSettingsSections())
    if (!settings.contains(section)) (*FindSceneSettings(section))(world, kNoSettings, ctx);
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    auto at = ctx.At(it.key());
    const SceneSettingsHandler* handler = FindSceneSettings(it.key());
    if (!handler) {
      std::string known;
      for (const std::string& s : SceneSettingsSections())
        known += (known.empty() ? "" : ", ") + s;
      ctx.Error("unknown settings section '" + it.key() + "' (known: " + (known.empty() ? "none" : known) +
                ")");
      continue;
    }
    (*handler)(world, it.value(), ctx);
  }
  // Compares with the count taken at the start, so errors reported before these settings do not
  // make them fail.
  return ctx.errorCount() == before;
}

}  // namespace wf::loader
