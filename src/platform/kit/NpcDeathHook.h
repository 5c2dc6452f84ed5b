// NpcDeathHooks: code the game runs when a kit NPC dies, before its body turns into a ragdoll.
//
// The game registers its hook once at start (the gorilla scheduler refreshes its NPC target list
// there); NpcDamage runs every registered hook, in registration order, synchronously inside the
// damage call that killed the NPC, then does its own ragdoll handling. A hook may deal damage or
// start routines, but must not destroy the dying NPC's object (it is still needed for the ragdoll).
// Tests register a recorder with ScopedNpcDeathHook so nothing leaks into the next test.
#pragma once

#include <functional>

namespace wf {

class NpcDamage;

using NpcDeathHook = std::function<void(NpcDamage& dying)>;

namespace NpcDeathHooks {
// Returns an id for Remove.
int Add(NpcDeathHook hook);
void Remove(int id);
// Runs every hook on `dying` (NpcDamage calls this; a hook added or removed meanwhile takes effect
// from the next death on).
void Run(NpcDamage& dying);
int count();
}  // namespace NpcDeathHooks

// Registers a hook for the lifetime of this object.
class ScopedNpcDeathHook {
 public:
  explicit ScopedNpcDeathHook(NpcDeathHook hook) : id_(NpcDeathHooks::Add(std::move(hook))) {}
  ~ScopedNpcDeathHook() { NpcDeathHooks::Remove(id_); }
  ScopedNpcDeathHook(const ScopedNpcDeathHook&) = delete;
  ScopedNpcDeathHook& operator=(const ScopedNpcDeathHook&) = delete;

 private:
  int id_;
};

}  // namespace wf
