// The damageable props and the lean hitbox: what ReceiveDamage does to each, with real physics.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "NpcTestFixture.h"
#include "platform/kit/BreakableProp.h"
#include "platform/kit/ExplosiveProp.h"
#include "platform/kit/FallingFruit.h"
#include "platform/kit/LandMine.h"
#include "platform/kit/LeanHitbox.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/Ragdoll.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"

namespace wf::test {
namespace {

// Adds two builders to NpcWorld, which supplies the world, the ground and the stepping used below.
class PropWorld : public NpcWorld {
 public:
  // A unit cube, so a centre at y = 0.5 rests it on the ground. With dynamic false the body is
  // kinematic: it stays where it was put and no blast moves it.
  SceneObject& Crate(const std::string& name, const Vec3& at, bool dynamic = true) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<BoxCollider>().size = {1, 1, 1};
    auto& body = o.AddComponent<Rigidbody>();
    body.mass = 10;
    body.isKinematic = !dynamic;
    return o;
  }
  PlayerAvatar& Player(const Vec3& at) {
    SceneObject& o = world.CreateObject("Player");
    o.SetTag("Player");
    o.SetLayer(11);
    o.transform().SetPosition(at);
    auto& capsule = o.AddComponent<CapsuleCollider>();
    // Centre 0.9 and height 1.8 put the feet at the object's own position. The body is kinematic,
    // so the player keeps the distance to a blast that a test works out.
    capsule.center = {0, 0.9f, 0};
    capsule.height = 1.8f;
    capsule.radius = 0.4f;
    o.AddComponent<Rigidbody>().isKinematic = true;
    return o.AddComponent<PlayerAvatar>();
  }
};

// One prop per case: built, hit with a harmless amount (where it has health), then a fatal one, and
// what the world looks like a second later.
struct PropCase {
  const char* name;
  float harmless;  // 0: any damage sets it off
  float fatal;
  std::function<Damageable&(PropWorld&)> build;
  // The test sees each prop as a Damageable; triggered and checkAfter cast it back to the type
  // that build made, so the three functions of a case have to agree on it.
  std::function<bool(Damageable&)> triggered;
  std::function<void(PropWorld&, Damageable&)> checkAfter;
};

class PropDamage : public PropWorld, public ::testing::WithParamInterface<PropCase> {};

TEST_P(PropDamage, ReceiveDamageDoesWhatThePropIsFor) {
  const PropCase& c = GetParam();
  Ground();
  // Props that go off are at most deactivated, not destroyed, so this reference is still valid in
  // checkAfter.
  Damageable& prop = c.build(*this);
  Run(0.5f);
  if (c.harmless > 0) {
    prop.ReceiveDamage(c.harmless);
    EXPECT_FALSE(c.triggered(prop)) << "still standing after " << c.harmless;
  }
  // Runs for the props without a harmless amount as well: half a second of physics must not set
  // them off by itself.
  EXPECT_FALSE(c.triggered(prop));
  prop.ReceiveDamage(c.fatal);
  EXPECT_TRUE(c.triggered(prop));
  Run(1.0f);
  c.checkAfter(*this, prop);
}

PropCase FallingFruitCase() {
  PropCase c{"FallingFruit", 0, 1, nullptr, nullptr, nullptr};
  c.build = [](PropWorld& w) -> Damageable& {
    SceneObject& o = w.world.CreateObject("Mango");
    o.transform().SetPosition({0, 4, 0});
    o.AddComponent<SphereCollider>().radius = 0.1f;
    // Kinematic, so it hangs at y = 4 until the hit; the hit has to turn that off for gravity to
    // act.
    o.AddComponent<Rigidbody>().isKinematic = true;
    return o.AddComponent<FallingFruit>();
  };
  c.triggered = [](Damageable& p) { return static_cast<FallingFruit&>(p).fallen(); };
  c.checkAfter = [](PropWorld&, Damageable& p) {
    EXPECT_FALSE(p.GetComponent<Rigidbody>()->isKinematic);
    EXPECT_LT(p.transform().position().y, 0.5f) << "it fell to the ground";
  };
  return c;
}

PropCase BreakableCase() {
  // Of 50 health, the harmless 30 leaves 20, and the second 30 uses that up.
  PropCase c{"BreakableProp", 30, 30, nullptr, nullptr, nullptr};
  c.build = [](PropWorld& w) -> Damageable& {
    // Made kinematic, so the crate is still exactly at x = 2, z = 1 when the pieces are compared
    // with it.
    SceneObject& o = w.Crate("Crate", {2, 0.5f, 1}, false);
    auto& prop = o.AddComponent<BreakableProp>();
    prop.health = 50;
    Diagnostics diagnostics;
    prop.brokenTemplate = w.world.assets().LoadTemplate(
        std::string(WF_SOURCE_DIR) + "/tests/fixtures/kit/npc_crate_pieces.json", diagnostics);
    EXPECT_TRUE(prop.brokenTemplate) << diagnostics.ToString();
    return prop;
  };
  c.triggered = [](Damageable& p) { return static_cast<BreakableProp&>(p).broken(); };
  c.checkAfter = [](PropWorld&, Damageable& p) {
    auto& prop = static_cast<BreakableProp&>(p);
    // The prop is switched off but still exists, which is why its pieces can be read through it.
    EXPECT_FALSE(prop.object().activeSelf());
    ASSERT_NE(prop.pieces(), nullptr);
    EXPECT_LT(Flat(prop.pieces()->transform().position(), {2, 0, 1}), 1e-3f) << "the pieces replace it";
    EXPECT_EQ(prop.pieces()->childCount(), 2);
    EXPECT_LT(prop.pieces()->child(0).transform().position().y, 0.2f) << "the pieces are loose bodies";
  };
  return c;
}

PropCase ExplosiveCase() {
  // 30 - 10 = 20 is left after the harmless hit, and 25 is more than that.
  PropCase c{"ExplosiveProp", 10, 25, nullptr, nullptr, nullptr};
  c.build = [](PropWorld& w) -> Damageable& {
    SceneObject& barrel = w.world.CreateObject("Barrel");
    barrel.transform().SetPosition({0, 0.5f, 0});
    barrel.AddComponent<BoxCollider>().size = {0.8f, 1, 0.8f};
    auto& prop = barrel.AddComponent<ExplosiveProp>();
    prop.health = 30;
    prop.explosion = ExplosionSettings{6, 300, 60, 1, true};
    // A second barrel close by goes up with it.
    SceneObject& other = w.world.CreateObject("Barrel2");
    other.transform().SetPosition({-1.5f, 0.5f, 0});
    other.AddComponent<BoxCollider>().size = {0.8f, 1, 0.8f};
    auto& chained = other.AddComponent<ExplosiveProp>();
    chained.health = 30;
    chained.explosion.damage = 0;  // it only pushes, so the player's loss below is the first blast's
    w.Soldier({3, 0, 0});
    // With 1000 life points the player survives the blast, so the exact loss can be read
    // afterwards.
    w.Player({0, 0, -4}).lifePoints = 1000;
    w.Crate("Near", {0, 0.5f, 3});
    w.Crate("Far", {0, 0.5f, 15});
    return prop;
  };
  c.triggered = [](Damageable& p) { return static_cast<ExplosiveProp&>(p).exploded(); };
  c.checkAfter = [](PropWorld& w, Damageable& p) {
    auto& prop = static_cast<ExplosiveProp&>(p);
    EXPECT_FALSE(prop.object().activeSelf());
    // These counts belong to this barrel's blast alone; the chained barrel keeps its own result.
    EXPECT_EQ(prop.lastBlast().npcsHit, 1);
    EXPECT_EQ(prop.lastBlast().playersHit, 1);
    EXPECT_TRUE(w.world.Find("Barrel2") == nullptr) << "the other barrel exploded too (and is inactive)";
    NpcDamage* npc = w.world.FindObjectOfType<NpcDamage>(true);
    ASSERT_NE(npc, nullptr);
    EXPECT_TRUE(npc->dead());
    EXPECT_TRUE(npc->ragdoll()->limp());
    EXPECT_TRUE(npc->lastHitFromPlayer());
    PlayerAvatar* player = w.world.FindObjectOfType<PlayerAvatar>();
    // The capsule's nearest point is 3.6 from the blast of radius 6: 300 * (1 - 3.6 / 6) = 120.
    EXPECT_NEAR(player->lifePoints, 1000.0f - 120.0f, 1.0f);
    EXPECT_GT(w.world.Find("Near")->transform().position().z, 3.5f) << "pushed away from the blast";
    EXPECT_NEAR(w.world.Find("Far")->transform().position().z, 15.0f, 1e-3f) << "out of range";
  };
  return c;
}

PropCase LandMineCase() {
  PropCase c{"LandMine", 0, 1, nullptr, nullptr, nullptr};
  c.build = [](PropWorld& w) -> Damageable& {
    SceneObject& mine = w.world.CreateObject("Mine");
    mine.transform().SetPosition({0, 0.1f, 0});
    // The box spans y = 0 to 0.2 and is a trigger, so bodies enter it instead of resting on top.
    auto& trigger = mine.AddComponent<BoxCollider>();
    trigger.size = {1, 0.2f, 1};
    trigger.isTrigger = true;
    w.Crate("Near", {2, 0.5f, 0});
    return mine.AddComponent<LandMine>();
  };
  c.triggered = [](Damageable& p) { return static_cast<LandMine&>(p).exploded(); };
  c.checkAfter = [](PropWorld& w, Damageable& p) {
    EXPECT_FALSE(p.object().activeSelf());
    // The crate is the pushed body; the mine itself has no Rigidbody to be counted.
    EXPECT_EQ(static_cast<LandMine&>(p).lastBlast().bodiesPushed, 1);
    EXPECT_GT(w.world.Find("Near")->transform().position().x, 2.5f);
  };
  return c;
}

PropCase LeanHitboxCase() {
  PropCase c{"LeanHitbox", 0, 15, nullptr, nullptr, nullptr};
  c.build = [](PropWorld& w) -> Damageable& {
    PlayerAvatar& player = w.Player({0, 0, 0});
    // The hitbox is a child of the player, because the damage has to reach a PlayerAvatar that
    // sits above it in the hierarchy.
    SceneObject& lean = w.world.CreateObject("Lean", player.object());
    lean.SetLayer(20);
    lean.transform().SetLocalPosition({0.4f, 1.5f, 0});
    lean.AddComponent<SphereCollider>().radius = 0.2f;
    return lean.AddComponent<LeanHitbox>();
  };
  c.triggered = [](Damageable& p) { return static_cast<LeanHitbox&>(p).damageForwarded > 0; };
  c.checkAfter = [](PropWorld&, Damageable& p) {
    // Forwarded once and in full: 100 - 15 = 85.
    EXPECT_FLOAT_EQ(p.GetComponentInParent<PlayerAvatar>()->lifePoints, 85.0f);
    EXPECT_FLOAT_EQ(static_cast<LeanHitbox&>(p).damageForwarded, 15.0f);
  };
  return c;
}

// The last argument names each run after its case, as in
// Props/PropDamage.ReceiveDamageDoesWhatThePropIsFor/LandMine. GoogleTest accepts only letters,
// digits and underscores there, and the names must not repeat.
INSTANTIATE_TEST_SUITE_P(Props, PropDamage,
                         ::testing::Values(FallingFruitCase(), BreakableCase(), ExplosiveCase(),
                                           LandMineCase(), LeanHitboxCase()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropWorld, ALandMineGoesOffWhenABodyLandsOnIt) {
  Ground();
  SceneObject& mine = world.CreateObject("Mine");
  mine.transform().SetPosition({0, 0.1f, 0});
  auto& trigger = mine.AddComponent<BoxCollider>();
  trigger.size = {1, 0.2f, 1};
  trigger.isTrigger = true;
  auto& landMine = mine.AddComponent<LandMine>();
  // The crate dropped from y = 4 has its underside at 3.5 and falls 3.3 to the trigger's top at
  // 0.2. With gravity at 9.81 that takes about 0.82 s, so it arrives after the 0.5 s of arming.
  landMine.armDelay = 0.5f;
  Crate("Bystander", {2.5f, 0.5f, 0});
  // An NPC killed from inside the physics step's trigger callback turns into a ragdoll there.
  NpcDamage& npc = *Soldier({0, 0, 2}).GetComponent<NpcDamage>();
  // Dropped before the mine is armed it would be ignored; this one arrives later.
  Crate("Falling", {0, 4, 0});
  int explosions = 0;
  landMine.onExplode.AddListener([&] { ++explosions; });
  ASSERT_TRUE(RunUntil(3.0f, [&] { return landMine.exploded(); }));
  EXPECT_GT(world.time().time, 0.5) << "not before it was armed";
  // The extra second lets the bodies fly and would also show a second explosion in the count.
  Run(1.0f);
  EXPECT_EQ(explosions, 1);
  EXPECT_GT(world.Find("Bystander")->transform().position().x, 2.7f);
  EXPECT_TRUE(npc.dead()) << "hit points left: " << npc.hitPoints;
  EXPECT_TRUE(npc.ragdoll()->limp());
  // The limp body folds as it flies, so measure where its mass went, not one limb.
  float mass = 0, massZ = 0;
  for (Rigidbody* body : npc.ragdoll()->bodies()) {
    mass += body->mass;
    massZ += body->mass * body->worldCenterOfMass().z;
  }
  // Average of z weighted by mass: parts of mass 1 at z = 2 and mass 3 at z = 3 give (2 + 9) / 4 =
  // 2.75. The soldier started at z = 2.
  EXPECT_GT(massZ / mass, 2.3f) << "thrown away from the mine";
}

// Barrels and mines go off the same way: the blast, the effect where they stood, onExplode once, the
// object gone; and only once, however often they are told to.
TEST_F(PropWorld, AnExplosiveGoesOffOnceWithItsEffectItsEventAndItsBang) {
  struct Case {
    const char* name;
    std::function<Damageable&(SceneObject&)> add;
  };
  const Case cases[] = {
      {"barrel", [](SceneObject& o) -> Damageable& { return o.AddComponent<ExplosiveProp>(); }},
      {"mine", [](SceneObject& o) -> Damageable& { return o.AddComponent<LandMine>(); }},
  };
  Diagnostics diagnostics;
  std::shared_ptr<Template> effect = world.assets().LoadTemplate(
      std::string(WF_SOURCE_DIR) + "/tests/fixtures/kit/npc_crate_pieces.json", diagnostics);
  ASSERT_TRUE(effect) << diagnostics.ToString();
  Ground();
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x += 20;  // out of each other's reach
    SceneObject& o = world.CreateObject(c.name);
    o.transform().SetPosition({x, 0.5f, 0});
    auto& trigger = o.AddComponent<BoxCollider>();
    trigger.size = {0.8f, 1, 0.8f};
    trigger.isTrigger = true;
    Damageable& explosive = c.add(o);
    Crate("Near", {x + 2, 0.5f, 0});
    int events = 0;
    // The two types are handled apart because the members used here are reached through the
    // concrete type, not through Damageable. Both branches explode twice in a row, and the result
    // comes back by value, as a copy of lastBlast.
    auto explode = [&] {
      if (auto* barrel = dynamic_cast<ExplosiveProp*>(&explosive)) {
        barrel->explosionTemplate = effect;
        barrel->onExplode.AddListener([&] { ++events; });
        barrel->Explode();
        barrel->Explode();
        return barrel->lastBlast();
      }
      auto& mine = static_cast<LandMine&>(explosive);
      mine.explosionTemplate = effect;
      mine.onExplode.AddListener([&] { ++events; });
      mine.Explode();
      mine.Explode();
      return mine.lastBlast();
    };
    Run(0.2f);
    const ExplosionResult blast = explode();
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(blast.bodiesPushed, 1);
    std::vector<SceneObject*> effects;
    // Walks the root objects because Find gives back a single object and could not show a second
    // effect.
    for (SceneObject* root : world.RootObjects())
      if (root->name() == "CratePieces") effects.push_back(root);
    ASSERT_EQ(effects.size(), 1u) << "one effect, however often it was told to explode";
    // The exact comparison holds because the object has no Rigidbody and so has not moved from
    // where it was placed.
    EXPECT_EQ(effects[0]->transform().position(), Vec3(x, 0.5f, 0));
    SceneObject* bang = world.Find("ExplosionSound");
    ASSERT_NE(bang, nullptr);
    EXPECT_EQ(bang->transform().position(), Vec3(x, 0.5f, 0));
    // The next case counts its own effect and bang.
    world.DestroyImmediate(*effects[0]);
    world.DestroyImmediate(*bang);
  }
}

}  // namespace
}  // namespace wf::test
