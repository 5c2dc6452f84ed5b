// WeaponFx over real frames: a shot's muzzle flash, a blast's growing and fading fireball from each of
// the kit's explosives, shots and blasts in a scene without a WeaponFx, and its lifetimes at load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "WeaponTestRig.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/kit/ExplosiveProp.h"
#include "platform/kit/Grenade.h"
#include "platform/kit/LandMine.h"
#include "platform/render/MeshRenderer.h"

namespace wf::test {
namespace {

// The live effect objects called `name` (one renderer each counted once: the first on the object).
std::vector<MeshRenderer*> Visuals(World& world, const std::string& name) {
  // The result is a snapshot of raw pointers. Effect objects go away as their lifetime runs out,
  // so the tests ask again after stepping the world instead of keeping the list.
  std::vector<MeshRenderer*> out;
  for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>())
    if (r->object().name() == name && r->object().GetComponent<MeshRenderer>() == r) out.push_back(r);
  return out;
}

TEST(WeaponFx, AShotShowsOneFlashAtTheMuzzleThatIsGoneAfterItsLifetime) {
  struct Case {
    const char* name;
    int rays;
    bool muzzlePoint;  // else the flash is at the camera, where the shot starts
  };
  const Case cases[] = {
      {"one ray from the muzzle point", 1, true},
      {"six rays from the muzzle point: still one flash", 6, true},
      {"no muzzle point", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponRig rig;
    // The rig switches visuals off; without this there would be no MuzzleFlash renderer to find,
    // whatever the counters say.
    rig.fx->spawnVisuals = true;
    WeaponItem& gun = rig.Weapon("Gun", [&](WeaponItem& w) {
      w.raysPerShot = c.rays;
      w.spread = c.rays > 1 ? 3.0f : 0.0f;
    });
    if (c.muzzlePoint) {
      // The muzzle is a child of the gun and placed in local space, so its world position follows
      // the camera and differs from it. That offset lets the position check tell the two flash
      // origins apart.
      SceneObject& muzzle = rig.world.CreateObject("Muzzle", gun.object());
      muzzle.transform().SetLocalPosition(Vec3(0.2f, -0.15f, 0.6f));
      gun.muzzleFlashPoint = &muzzle.transform();
    }
    rig.Target("Wall", 10, 0);
    rig.Frames(1);
    const Vec3 expected =
        c.muzzlePoint ? gun.muzzleFlashPoint->position() : rig.camera->transform().position();
    // The trigger is down for a single frame, which gives the one shot asserted below.
    rig.Set("fire", 1);
    rig.Frames(1);
    rig.Set("fire", 0);
    ASSERT_EQ(gun.shotsFired, 1);
    // Tracers go by ray and flashes by shot: the six-ray case must give 6 tracers but still 1
    // flash.
    EXPECT_EQ(rig.fx->tracersSpawned, c.rays);
    EXPECT_EQ(rig.fx->flashesSpawned, 1);
    ASSERT_EQ(rig.fx->flashes().size(), 1u);
    const WeaponFx::Flash& flash = rig.fx->flashes()[0];
    EXPECT_LT(Distance(flash.position, expected), 1e-4f);
    EXPECT_GT(flash.direction.z, 0.999f) << "along the camera's forward";
    EXPECT_TRUE(flash.fromPlayer);

    std::vector<MeshRenderer*> shown = Visuals(rig.world, "MuzzleFlash");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]->emissive);
    EXPECT_LE(shown[0]->size.x, 0.1f) << "a few centimetres wide";
    const Vec3 at = shown[0]->transform().position();
    // The visual is not centred on the recorded flash position. It may sit up to 0.1 ahead, and
    // the next check makes sure the shift is forward.
    EXPECT_LT(Distance(at, expected), 0.1f);
    EXPECT_GT(at.z, expected.z) << "it opens ahead of the muzzle";
    // The cone's local -Y axis must come out as world +Z, the way the camera looks.
    EXPECT_LT(Distance(shown[0]->transform().TransformDirection(Vec3(0, -1, 0)), Vec3(0, 0, 1)), 1e-3f)
        << "the cone's open end faces along the shot";

    // Seconds rounds to whole frames, so two spare frames make sure the lifetime has really
    // passed.
    rig.Seconds(rig.fx->flashLifetime + 2 * WeaponRig::kFrame);
    EXPECT_TRUE(Visuals(rig.world, "MuzzleFlash").empty());
    EXPECT_TRUE(rig.fx->flashes().empty());
    EXPECT_EQ(rig.fx->flashesSpawned, 1) << "the count is kept";
  }
}

// One explosive per case, set off in a scene with a WeaponFx showing its effects.
struct BlastCase {
  const char* name;
  float radius;
  bool ownSound;  // Detonate plays the explosion clip; the grenade plays the sound it was given
  // On return the blast must have gone off. The prop and the mine explode at once, while the
  // grenade steps frames itself. An ASSERT in here leaves just the lambda, so the caller checks
  // the blast count again.
  std::function<void(WeaponRig&, const Vec3&, float)> setOff;
};

const BlastCase kBlastCases[] = {
    {"explosive prop", 4, true,
     [](WeaponRig& rig, const Vec3& at, float radius) {
       SceneObject& barrel = rig.world.CreateObject("Barrel");
       barrel.transform().SetPosition(at);
       auto& prop = barrel.AddComponent<ExplosiveProp>();
       prop.explosion.radius = radius;
       // One more than its health destroys the prop whatever its default health is.
       prop.ReceiveDamage(prop.health + 1);
       ASSERT_TRUE(prop.exploded());
     }},
    {"land mine", 2.5f, true,
     [](WeaponRig& rig, const Vec3& at, float radius) {
       SceneObject& mine = rig.world.CreateObject("Mine");
       mine.transform().SetPosition(at);
       auto& landMine = mine.AddComponent<LandMine>();
       landMine.explosion.radius = radius;
       landMine.Explode();
       ASSERT_TRUE(landMine.exploded());
     }},
    {"grenade", 5, false,
     [](WeaponRig& rig, const Vec3& at, float radius) {
       SceneObject& thrown = rig.world.CreateObject("Frag");
       thrown.transform().SetPosition(at);
       auto& grenade = thrown.AddComponent<Grenade>();
       // 0.1 s is about 5 frames of 0.02 s, well inside the 20 frames allowed below.
       grenade.fuseTime = 0.1f;
       grenade.blastRadius = radius;
       // Its fuse runs in the frames; it removes itself when it has gone off.
       Ref<Grenade> live(grenade);
       // Stops at the frame in which the grenade disappears, so the caller samples the fireball
       // while it is still young. The cap keeps a fuse that never ends from hanging the test.
       for (int i = 0; i < 20 && live; ++i)
         rig.Frames(1);
       ASSERT_FALSE(live);
     }},
};

TEST(WeaponFx, ABlastGrowsAndFadesThenIsGoneAfterItsLifetime) {
  for (const BlastCase& c : kBlastCases) {
    SCOPED_TRACE(c.name);
    WeaponRig rig;
    rig.fx->spawnVisuals = true;
    rig.Frames(1);
    const Vec3 at(3, 0.5f, 12);
    c.setOff(rig, at, c.radius);
    ASSERT_EQ(rig.fx->blastsSpawned, 1);
    ASSERT_EQ(rig.fx->blasts().size(), 1u);
    EXPECT_LT(Distance(rig.fx->blasts()[0].centre, at), 1e-4f);
    EXPECT_FLOAT_EQ(rig.fx->blasts()[0].radius, c.radius);
    SceneObject* sound = rig.world.Find("ExplosionSound");
    if (c.ownSound) {
      ASSERT_NE(sound, nullptr);
      EXPECT_TRUE(sound->GetComponent<AudioSource>()->isPlaying());
      EXPECT_LT(Distance(sound->transform().position(), at), 1e-4f);
    } else {
      EXPECT_EQ(sound, nullptr);
    }

    // Diameters and opacities, frame by frame while the fireball lasts.
    std::vector<float> sizes, alphas;
    // Samples before stepping, so the first entry is the fireball as setOff left it. The cap of
    // 100 frames is 2 s.
    for (int frame = 0; frame < 100; ++frame) {
      std::vector<MeshRenderer*> shown = Visuals(rig.world, "Blast");
      if (shown.empty()) break;
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_TRUE(shown[0]->emissive);
      EXPECT_LT(Distance(shown[0]->transform().position(), at), 1e-4f);
      sizes.push_back(shown[0]->size.x);
      alphas.push_back(shown[0]->color.a);
      rig.Frames(1);
    }
    // The window allows for where in a frame the blast starts and ends. A lifetime of 1 s would be
    // 50 frames, so 49 to 52 samples would pass.
    const float lifetimeFrames = rig.fx->blastLifetime / WeaponRig::kFrame;
    ASSERT_GE(sizes.size(), static_cast<size_t>(lifetimeFrames - 1));
    EXPECT_LE(sizes.size(), static_cast<size_t>(lifetimeFrames + 2)) << "gone after its lifetime";
    // size.x is a diameter, hence the factor 2: the fireball grows from 0.3 to 0.8 of the blast
    // radius. For radius 4 that is 2.4 to 6.4, each within 0.2.
    EXPECT_NEAR(sizes.front(), 2 * 0.3f * c.radius, 0.05f * c.radius);
    EXPECT_NEAR(sizes.back(), 2 * 0.8f * c.radius, 0.05f * c.radius);
    for (size_t i = 1; i < sizes.size(); ++i) {
      EXPECT_GT(sizes[i], sizes[i - 1]) << "frame " << i;
      EXPECT_LT(alphas[i], alphas[i - 1]) << "frame " << i;
    }
    EXPECT_LT(alphas.front(), 1.0f) << "see-through from the start";
    EXPECT_LT(alphas.back(), 0.2f) << "faded out by the end";
    rig.Frames(1);  // the record lasts to the first frame past its lifetime
    EXPECT_TRUE(rig.fx->blasts().empty());
    EXPECT_EQ(rig.fx->blastsSpawned, 1);
  }
}

TEST(WeaponFx, WithoutOneShotsAndBlastsStillWork) {
  WeaponRig rig;
  rig.world.Destroy(*rig.fx);
  // The rig's pointer would dangle once the component is destroyed, so it is cleared here; nothing
  // below may use rig.fx.
  rig.fx = nullptr;
  WeaponItem& gun = rig.Weapon("Gun", [](WeaponItem& w) { w.damage = 20; });
  FakeProp& wall = rig.Target("Wall", 10, 0).AddComponent<FakeProp>();
  rig.Frames(1);
  ASSERT_EQ(rig.world.FindObjectOfType<WeaponFx>(), nullptr);
  rig.Set("fire", 1);
  rig.Frames(1);
  rig.Set("fire", 0);
  EXPECT_EQ(gun.shotsFired, 1);
  ASSERT_EQ(wall.hits.size(), 1u);
  EXPECT_FLOAT_EQ(wall.hits[0], 20.0f);

  // Each explosive goes off next to a prop, which its blast still reaches.
  for (const BlastCase& c : kBlastCases) {
    SCOPED_TRACE(c.name);
    SceneObject& crate = rig.world.CreateObject(std::string("Crate near the ") + c.name);
    // The crate's near face is 0.5 from the blast centre, inside even the mine's radius of 2.5. At
    // x = -10 the blasts are too far from the wall to reach it, as the largest radius is 5.
    crate.transform().SetPosition(Vec3(-10, 0.5f, 1));
    crate.AddComponent<BoxCollider>().size = Vec3(1, 1, 1);
    FakeProp& prop = crate.AddComponent<FakeProp>();
    c.setOff(rig, Vec3(-10, 0.5f, 0), c.radius);
    rig.Seconds(0.3f);
    EXPECT_EQ(prop.hits.size(), 1u);
    EXPECT_EQ(rig.world.Find("ExplosionSound") != nullptr, c.ownSound) << "the bang needs no WeaponFx";
    // Gives the explosion sound time to go away. Find goes by name, so a sound left over from the
    // mine would fail the grenade case, which expects none.
    rig.Seconds(3.0f);
    // The next case puts its crate in the same place, so this one has to be gone at once.
    rig.world.DestroyImmediate(crate);
  }
  EXPECT_TRUE(Visuals(rig.world, "MuzzleFlash").empty());
  EXPECT_TRUE(Visuals(rig.world, "Blast").empty());
}

TEST(WeaponFx, LifetimesOfZeroOrLessAreRefusedAtLoad) {
  struct Case {
    const char* field;
    const char* value;
    bool good;
  };
  const Case cases[] = {
      {"flashLifetime", "0", false}, {"flashLifetime", "-0.05", false}, {"flashLifetime", "0.05", true},
      {"blastLifetime", "0", false}, {"blastLifetime", "-1", false},    {"blastLifetime", "0.6", true},
  };
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "weapon_fx_load";
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    // Field and value together make the name unique, as in "blastLifetime-1.json", so no case
    // reads another's file.
    const std::filesystem::path file = dir / (std::string(c.field) + c.value + ".json");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // CheckFile opens the file.
    std::ofstream(file) << R"({"kind": "scene", "name": "Fx", "objects": [{"name": "WeaponRoot", )"
                        << R"("components": [{"type": "WeaponFx", ")" << c.field << "\": " << c.value
                        << "}]}]}";
    World world;
    Diagnostics diagnostics;
    EXPECT_EQ(SceneManager::CheckFile(world, file.string(), diagnostics), c.good) << diagnostics.ToString();
    if (c.good) continue;
    // Exactly one error: the bad lifetime must not set off further complaints about the same
    // component.
    ASSERT_EQ(diagnostics.errors().size(), 1u) << diagnostics.ToString();
    const Diagnostic& error = diagnostics.errors()[0];
    EXPECT_NE(error.message.find(std::string("WeaponFx ") + c.field + " must be above 0"), std::string::npos)
        << error.message;
    EXPECT_EQ(error.jsonPath.rfind("/objects/0/components/0", 0), 0u) << error.jsonPath;
  }
}

}  // namespace
}  // namespace wf::test
