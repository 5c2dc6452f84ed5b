// The type registry and the type descriptions; the JSON side is in JsonCodec.cpp.
#include "platform/core/TypeRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace wf {

// --- Registry and type info -------------------------------------------------------------------------

TypeRegistry& TypeRegistry::Get() {
  // Built on the first call, so a registration that runs during static initialization of another
  // source file finds a ready registry, whichever file starts first.
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  // The map is keyed by std::string, so the view is copied into a key for the lookup.
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const EnumInfo* TypeRegistry::FindEnum(std::type_index type) const {
  auto it = enums_.find(type);
  return it == enums_.end() ? nullptr : &it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : byName_)
    out.push_back(info.get());
  // The hash map has no useful order. Names are unique, so sorting by them gives the same list on
  // every run.
  std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
  return out;
}

TypeInfo& TypeRegistry::Add(TypeInfo info) {
  // Both keys are checked before anything is stored, so one type under two names is stopped as
  // well.
  if (byName_.count(info.name) || byType_.count(info.type)) {
    // Two registrations of one name would make scene files mean different things per link order.
    std::fprintf(stderr, "TypeRegistry: type '%s' registered twice\n", info.name.c_str());
    std::abort();
  }
  // The info lives on the heap, so its address survives a rehash of either map. The caller can go
  // on filling in fields and operations through the returned reference.
  auto owned = std::make_unique<TypeInfo>(std::move(info));
  TypeInfo& added = *owned;
  byType_[added.type] = &added;
  byName_[added.name] = std::move(owned);
  return added;
}

void TypeRegistry::AddEnum(std::type_index type, EnumInfo info) {
  // Unlike Add, a second registration of the same enum type replaces the first.
  enums_[type] = std::move(info);
}

const TypeInfo* Object::Type() const {
  // Looks up the object's runtime class. A subclass that was not registered itself gives null, not
  // the info of its base.
  return TypeRegistry::Get().Find(std::type_index(typeid(*this)));
}

const TypeInfo* TypeInfo::base() const {
  // Resolved on use: the base may register after this type (static-init order across files).
  if (baseType == std::type_index(typeid(void))) return nullptr;
  // Also null when the base was never registered, which ends every walk up the chain there.
  return TypeRegistry::Get().Find(baseType);
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  // The most derived type comes first, so its field hides a base field of the same name.
  for (const TypeInfo* t = this; t; t = t->base())
    for (const FieldInfo& f : t->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view operationName) const {
  for (const TypeInfo* t = this; t; t = t->base())
    for (const OperationInfo& op : t->operations)
      if (op.name == operationName) return &op;
  return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  // Compares addresses, which works because the registry holds one TypeInfo per type; a copy would
  // not match. A type counts as being itself.
  for (const TypeInfo* t = this; t; t = t->base())
    if (t == &other) return true;
  return false;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base())
    chain.push_back(t);
  std::vector<const FieldInfo*> out;
  // The chain was gathered from derived to base, so it is walked backwards: for B derived from A
  // it holds [B, A], and A's fields come out first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const FieldInfo& f : (*it)->fields)
      out.push_back(&f);
  return out;
}

std::string TypeInfo::FieldNames(bool withReadOnly) const {
  std::string out;
  for (const FieldInfo* f : AllFields())
    if (withReadOnly || !f->readOnly) out += (out.empty() ? "" : ", ") + f->name;
  return out.empty() ? "none" : out;
}

std::string TypeInfo::OperationNames() const {
  std::string out;
  for (const TypeInfo* t = this; t; t = t->base())
    for (const OperationInfo& op : t->operations)
      out += (out.empty() ? "" : ", ") + op.name;
  return out.empty() ? "none" : out;
}

const std::string* EnumInfo::NameOf(int value) const {
  // When two names share a number, the first one listed wins.
  for (const auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

const int* EnumInfo::ValueOf(std::string_view valueName) const {
  // Returns a pointer so that a missing name (null) differs from a value of 0.
  for (const auto& [n, v] : values)
    if (n == valueName) return &v;
  return nullptr;
}

const char* ToString(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Int:
      return "an int";
    case ArgKind::Float:
      return "a float";
    case ArgKind::Bool:
      return "a bool";
    case ArgKind::String:
      return "a string";
  }
  // Reached only by a number outside the enum.
  return "?";
}

namespace detail {

std::string TypeNameOf(const std::type_info& type) {
  if (const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(type))) return info->name;
  if (const EnumInfo* info = TypeRegistry::Get().FindEnum(std::type_index(type))) return info->name;
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so it is copied into a string and then
  // released with free, which accepts the null of a failed call.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Registered names are unqualified; this is used before a type registers (static-init order), so
  // it must agree with the name it will register under.
  if (name.find('<') == std::string::npos)
    if (size_t colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
  // For example, "wf::Transform" has its last "::" at 2, so substr(4) leaves "Transform". Template
  // names stay whole, since their last "::" may lie inside the arguments.
  return name;
}

}  // namespace detail

}  // namespace wf
