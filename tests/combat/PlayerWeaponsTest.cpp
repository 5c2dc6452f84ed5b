// The player's weapon inventory through real frames: the kit's player rig on flat ground, the kit's
// weapon templates under its weapon root (slot 0 empty hands, 1 pistol = backup, 2 rifle, 3 shotgun,
// 4 and 5 two grenade types), driven by PlayerInput's scripted values.
#include "combat/PlayerWeapons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/PreferenceManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/AimSights.h"
#include "platform/kit/ArmsPickup.h"
#include "platform/kit/Grenade.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/kit/WeaponItem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"

namespace wf::test {
namespace {

// The values double as indexes into Armoury::models and as PlayerWeapons slots, because
// weaponOrder is filled from models in the same order; the enum and that list have to change
// together.
enum Slot { kHands = 0, kPistol = 1, kRifle = 2, kShotgun = 3, kFrag = 4, kSmoke = 5 };
constexpr float kFrame = 0.02f;

// Reads a field by its registered name through the TypeRegistry's writer, so the tests can look at
// private state without friend access. A name that is not registered fails the test and gives back
// an empty Json.
template <class T>
Json ReadField(const T& c, const std::string& name) {
  const FieldInfo* field = TypeRegistry::Get().Find<T>()->FindField(name);
  EXPECT_NE(field, nullptr) << name;
  return field ? field->write(static_cast<const void*>(&c)) : Json();
}

// Builds a player with six weapons in a world of its own and runs one frame, after which the
// start-up is over. Everything the first frame reads, from the stored preferences to the weapon
// lists, has to be in place before that, which is why configure comes last.
struct Armoury {
  // `configure` runs before the first frame, so what it sets counts as scene data.
  explicit Armoury(int selectedWeaponIndex = 0, const std::function<void(Armoury&)>& configure = {}) {
    // Kept in memory, so a test neither reads nor changes settings on the machine. It is installed
    // before the PreferenceManager is created and holds the shop's choice as a slot number.
    std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
    store->SetInt("GameRunFirstTime", 1);
    store->SetInt("SelectedWeaponIndex", selectedWeaponIndex);
    world.GetSystem<Preferences>().Install(store);
    world.CreateObject("PreferenceManager").AddComponent<PreferenceManager>();
    SceneObject& ground = world.CreateObject("Ground");
    ground.AddComponent<BoxCollider>().size = {80, 1, 80};
    ground.transform().SetPosition({0, -0.5f, 0});

    player = &Instantiate("templates/kit/player.json", nullptr);
    input = player->GetComponent<PlayerInput>();
    input->readDevices = false;
    motor = player->GetComponent<PlayerMotor>();
    avatar = player->GetComponent<PlayerAvatar>();
    sights = player->GetComponent<AimSights>();
    holder = avatar->weaponRoot.Get();
    holder->AddComponent<AudioSource>().playOnAwake = false;
    weaponAudio = &holder->AddComponent<AudioSource>();
    weaponAudio->playOnAwake = false;

    SceneObject& hands = world.CreateObject("Hands", *holder);
    auto& fists = hands.AddComponent<WeaponItem>();
    fists.isMelee = true;
    fists.rayMask = LayerMask(1u);
    fists.canBeDropped = false;
    fists.countsTowardTotal = false;
    models = {&hands,
              &Instantiate("templates/kit/weapon_pistol.json", holder),
              &Instantiate("templates/kit/weapon_rifle.json", holder),
              &Instantiate("templates/kit/weapon_shotgun.json", holder),
              &Instantiate("templates/kit/weapon_grenade.json", holder),
              &Instantiate("templates/kit/weapon_grenade.json", holder)};
    models[kSmoke]->SetName("SmokeGrenade");
    // The shotgun is left uncarried: the shop, refusal and pick-up tests need a weapon the player
    // does not have yet.
    for (int slot : {kPistol, kRifle, kFrag, kSmoke})
      Item(slot).isCarried = true;

    weapons = &holder->AddComponent<PlayerWeapons>();
    weapons->firstWeapon = kRifle;
    weapons->backupWeapon = kPistol;
    for (SceneObject* model : models)
      weapons->weaponOrder.emplace_back(model);
    // currentGrenade is an index into this list (0 or 1), while grenadeWeapon is the slot found
    // there (4 or 5).
    weapons->grenadeOrder = {Ref<SceneObject>(models[kFrag]), Ref<SceneObject>(models[kSmoke])};
    weapons->changesnd = std::make_shared<AudioClip>("switch", std::vector<float>(4410, 0.1f), 44100);
    if (configure) configure(*this);
    Frames(1);
  }

  SceneObject& Instantiate(const char* path, SceneObject* parent) {
    Diagnostics diagnostics;
    auto tmpl = world.assets().LoadTemplate(path, diagnostics);
    EXPECT_TRUE(tmpl) << diagnostics.ToString();
    SceneObject& o = world.Instantiate(*tmpl, {0, 0, 0}, IdentityRotation());
    if (parent) o.transform().SetParent(&parent->transform(), false);
    return o;
  }

  WeaponItem& Item(int slot) const { return *models[static_cast<size_t>(slot)]->GetComponent<WeaponItem>(); }
  bool Shown(int slot) const { return models[static_cast<size_t>(slot)]->activeSelf(); }
  template <class T = bool>
  T Private(const std::string& name) const {
    return ReadField(*weapons, name).get<T>();
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(kFrame);
  }
  // Rounds to whole frames, because 0.3f / 0.02f need not come out as exactly 15 and cutting it
  // off could lose a frame.
  void Seconds(float seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }
  // Past the 2 s input delay and the start switch's lock.
  void PastInputDelay() {
    float left = 2.2f - world.time().timeSinceLevelLoad();
    if (left > 0) Seconds(left);
  }
  void Set(const char* name, float value) { world.GetSystem<InputSystem>().SetScriptedValue(name, value); }
  // One frame with the button down, then released; and the switch lock waited out.
  void Press(const char* name, float settle = 0.95f) {
    // A press inside the switch lock is ignored, so the default settle of 0.95 s lets the next
    // press count. With a settle of 0 the caller sees the state right after the single frame.
    Set(name, 1);
    Frames(1);
    Set(name, 0);
    Seconds(settle);
  }

  World world;
  SceneObject* player = nullptr;
  SceneObject* holder = nullptr;
  PlayerInput* input = nullptr;
  PlayerMotor* motor = nullptr;
  PlayerAvatar* avatar = nullptr;
  AimSights* sights = nullptr;
  AudioSource* weaponAudio = nullptr;
  std::vector<SceneObject*> models;
  PlayerWeapons* weapons = nullptr;
};

// --- Start-up -----------------------------------------------------------------------------------

struct StartCase {
  const char* name;
  int selectedWeaponIndex;
  int carriedExtra;  // slot the shop's choice makes carried, -1: none
};

class StartUp : public testing::TestWithParam<StartCase> {};

// The shop's choice marks a slot as carried and fills its reserve, but leaves the rifle in hand.
// totalWeapons is not brought up to date by it: with the shotgun it reads 1 until
// UpdateTotalWeapons makes it 2. Choosing the pistol keeps it at 1, as the backup is not counted.
TEST_P(StartUp, ShopChoiceIsCarriedButNotHeldNorCountedUntilTheFirstRecount) {
  const StartCase& c = GetParam();
  Armoury a(c.selectedWeaponIndex);
  PlayerWeapons& w = *a.weapons;
  EXPECT_EQ(w.currentWeapon, kRifle) << "firstWeapon stays the held one";
  EXPECT_TRUE(a.Shown(kRifle));
  for (int slot : {kHands, kPistol, kShotgun, kFrag, kSmoke})
    EXPECT_FALSE(a.Shown(slot)) << slot;
  EXPECT_EQ(a.Item(kShotgun).isCarried, c.carriedExtra == kShotgun);
  if (c.carriedExtra >= 0) {
    EXPECT_EQ(a.Item(c.carriedExtra).reserveAmmo, a.Item(c.carriedExtra).reserveAmmoMax);
  }
  EXPECT_EQ(w.totalWeapons, 1) << "only the rifle counts at start";
  w.UpdateTotalWeapons();
  EXPECT_EQ(w.totalWeapons, c.carriedExtra == kShotgun ? 2 : 1) << "the recount includes the shop's weapon";
  EXPECT_FALSE(a.Item(kPistol).canBeDropped);
  EXPECT_FALSE(a.Item(kPistol).countsTowardTotal);
}

// Slots run from 0 to 5, so 6 is the first index past the end; it and 40 must change nothing.
INSTANTIATE_TEST_SUITE_P(SelectedWeaponIndex, StartUp,
                         testing::Values(StartCase{"NothingChosen", 0, -1},
                                         StartCase{"Shotgun", kShotgun, kShotgun},
                                         StartCase{"TheBackupPistol", kPistol, kPistol},
                                         StartCase{"AtTheSlotCount", 6, -1},
                                         StartCase{"PastTheSlots", 40, -1}),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// The one frame run by the constructor is enough for the switch to finish. The held item is kept
// in three places, PlayerWeapons, AimSights and PlayerAvatar, and all have to name the same rifle.
TEST(PlayerWeapons, TheLevelStartSwitchCompletesAtOnceWithoutSoundAndWiresTheKit) {
  Armoury a;
  PlayerWeapons& w = *a.weapons;
  EXPECT_EQ(w.CurrentWeaponItem.Get(), &a.Item(kRifle));
  EXPECT_EQ(a.sights->gunObject.Get(), a.models[kRifle]);
  EXPECT_EQ(a.sights->weaponItem.Get(), &a.Item(kRifle));
  EXPECT_EQ(a.avatar->weaponItem.Get(), &a.Item(kRifle));
  EXPECT_FLOAT_EQ(a.sights->switchDip, 0.0f) << "no dip in the first 2 s";
  EXPECT_EQ(w.playerObj.Get(), a.player);
  EXPECT_EQ(w.grenadeWeapon, kFrag);
  EXPECT_TRUE(a.avatar->pickupByTrigger) << "detectWeaponByEnteringTrigger is copied";
  for (int slot = 0; slot < 6; ++slot)
    EXPECT_EQ(a.Item(slot).slotIndex, slot);
  // The switch sound source was added to the player and has played nothing.
  std::vector<AudioSource*> sources = a.player->GetComponents<AudioSource>();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_FALSE(sources[1]->isPlaying());
}

// The pistol is carried here and still not chosen: the fallback is slot 0, not the next weapon at
// hand.
TEST(PlayerWeapons, FirstWeaponNotCarriedStartsInEmptyHands) {
  Armoury a(0, [](Armoury& a) { a.Item(kRifle).isCarried = false; });
  EXPECT_EQ(a.weapons->currentWeapon, kHands);
  EXPECT_TRUE(a.Shown(kHands));
  EXPECT_FALSE(a.Shown(kRifle));
}

// --- Switching ----------------------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  int slot;
  bool offhand;
  std::function<void(Armoury&)> arrange;
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

// StartSelectWeapon is called directly, past the input gate, so the refusal is the switch's own.
// Half a second is more than a switch takes, so one that was wrongly let through would show.
TEST_P(Refusal, KeepsTheHeldWeaponButStillClearsTheDropWait) {
  const RefusalCase& c = GetParam();
  Armoury a;
  a.PastInputDelay();
  if (c.arrange) c.arrange(a);
  a.weapons->StartSelectWeapon(c.slot, c.offhand, false);
  a.Seconds(0.5f);
  EXPECT_EQ(a.weapons->currentWeapon, kRifle);
  EXPECT_TRUE(a.Shown(kRifle));
  EXPECT_FALSE(a.Shown(c.slot));
  EXPECT_FALSE(a.Private("dropWeapon"));
  EXPECT_EQ(a.weapons->switchesRefused, 1);
}

// The frag grenade is carried, so what turns it away is only its place outside the selection cycle
// in a switch that is not offhand. Hidden weapons and a pulled throw refuse even the pistol, which
// is otherwise free to take.
INSTANTIATE_TEST_SUITE_P(SelectWeapon, Refusal,
                         testing::Values(RefusalCase{"NotCarried", kShotgun, false, {}},
                                         RefusalCase{"OutsideTheCycle", kFrag, false, {}},
                                         RefusalCase{"WeaponHidden", kPistol, false,
                                                     [](Armoury& a) { a.motor->weaponHidden = true; }},
                                         RefusalCase{"ThrowPulled", kPistol, false,
                                                     [](Armoury& a) { a.weapons->pullGrenadeState = true; }}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(PlayerWeapons, EmptyHandsMayBeSelectedUncarriedAndKeepItsFlag) {
  Armoury a;
  a.PastInputDelay();
  ASSERT_FALSE(a.Item(kHands).isCarried);
  a.weapons->StartSelectWeapon(kHands, false, false);
  a.Seconds(0.3f);
  EXPECT_EQ(a.weapons->currentWeapon, kHands);
  EXPECT_FALSE(a.Item(kHands).isCarried);
  a.Item(kHands).isCarried = true;
  a.weapons->StartSelectWeapon(kPistol, false, false);
  a.Seconds(0.3f);
  EXPECT_FALSE(a.Item(kHands).isCarried) << "selecting another slot lets go of empty hands";
}

TEST(PlayerWeapons, AfterTwoSecondsTheOldWeaponDipsAwayForAFifthOfASecond) {
  struct Case {
    bool vertical;
    bool offhand;
    float dip;
  };
  // A vertically held weapon dips three times as deep, -1.2 against -0.4, except in an offhand
  // switch. The dip is set within the call, before a frame has run.
  for (const Case& c : {Case{false, false, -0.4f}, Case{true, false, -1.2f}, Case{true, true, -0.4f}}) {
    Armoury a;
    a.PastInputDelay();
    a.Item(kRifle).holdsVertically = c.vertical;
    a.weapons->StartSelectWeapon(kPistol, c.offhand, false);
    EXPECT_FLOAT_EQ(a.sights->switchDip, c.dip) << c.vertical << c.offhand;
    // 5 frames and then 7 more put the checks at 0.1 s and 0.24 s, on either side of the 0.2 s
    // needed to put the rifle away.
    a.Seconds(0.1f);
    EXPECT_TRUE(a.Shown(kRifle)) << "still putting the rifle away";
    EXPECT_EQ(a.weapons->currentWeapon, kRifle);
    a.Seconds(0.14f);
    EXPECT_TRUE(a.Shown(kPistol));
    EXPECT_FALSE(a.Shown(kRifle));
    EXPECT_EQ(a.weapons->currentWeapon, kPistol);
    EXPECT_FLOAT_EQ(a.sights->switchDip, 0.0f);
  }
}

TEST(PlayerWeapons, SwitchSoundPlaysOnlyAfterTheFirstSecond) {
  Armoury a;
  AudioSource* switchSource = a.player->GetComponents<AudioSource>()[1];
  a.weapons->StartSelectWeapon(kPistol, false, false);
  EXPECT_EQ(a.weapons->currentWeapon, kPistol) << "in the first 2 s the switch completes at once";
  EXPECT_FALSE(switchSource->isPlaying());
  // This leads to about 1.22 s into the level: late enough for the sound, yet still inside the
  // first 2 s, so the switch completes within the call and can be checked without a frame.
  a.Seconds(1.2f);
  a.weapons->StartSelectWeapon(kRifle, false, false);
  EXPECT_EQ(a.weapons->currentWeapon, kRifle);
  EXPECT_TRUE(switchSource->isPlaying());
  EXPECT_EQ(switchSource->clip, a.weapons->changesnd);
}

// --- The input gate, cycling and slot keys ------------------------------------------------------

TEST(PlayerWeapons, NoWeaponInputWhileTheGateIsShut) {
  struct Case {
    const char* name;
    std::function<void(Armoury&)> shut;
  };
  const Case cases[] = {
      {"first two seconds", [](Armoury&) {}},
      {"paused",
       [](Armoury& a) {
         a.PastInputDelay();
         a.world.time().timeScale = 0;
       }},
      {"holding an object",
       [](Armoury& a) {
         a.PastInputDelay();
         a.motor->isHoldingObject = true;
       }},
      {"view toggle held",
       [](Armoury& a) {
         a.PastInputDelay();
         a.Set("viewToggleHeld", 1);
       }},
      {"within the switch lock",
       [](Armoury& a) {
         a.PastInputDelay();
         // Selecting the rifle already in hand still starts the lock, and 0.5 s later it is not
         // over.
         a.weapons->StartSelectWeapon(kRifle, false, false);
         a.Seconds(0.5f);
       }},
  };
  for (const Case& c : cases) {
    Armoury a;
    c.shut(a);
    a.Set("slot1", 1);
    a.Frames(1);
    a.Set("slot1", 0);
    // Time has to run again for the paused case, or a switch that was wrongly accepted would stand
    // still and go unseen. 0.3 s is longer than the 0.2 s of a switch.
    a.world.time().timeScale = 1;
    a.Seconds(0.3f);
    EXPECT_EQ(a.weapons->currentWeapon, kRifle) << c.name;
  }
  // Proves that slot1 does work here; without it every case above would pass with a dead key.
  Armoury open;
  open.PastInputDelay();
  open.Press("slot1");
  EXPECT_EQ(open.weapons->currentWeapon, kPistol) << "the same key with the gate open";
}

struct CycleCase {
  const char* name;
  std::vector<int> carried;  // besides what is carried from start: extra slots
  std::vector<int> dropped;  // carried from start, let go before the test
  bool smokeInCycle;
  int from;
  const char* button;
  int expected;
};

class Cycling : public testing::TestWithParam<CycleCase> {};

// A slot qualifies when it is carried and in the selection cycle; empty hands are passed over. For
// next from the rifle (2), slot 3 is not carried and 4 and 5 are outside the cycle, so the search
// wraps, skips 0 and ends at the pistol (1). Previous from slot 1 also skips 0 and goes to the
// highest, the shotgun (3) when carried.
TEST_P(Cycling, FindsTheNextQualifyingSlotWithItsWrapRule) {
  const CycleCase& c = GetParam();
  Armoury a(0, [&](Armoury& a) {
    for (int slot : c.carried)
      a.Item(slot).isCarried = true;
    for (int slot : c.dropped)
      a.Item(slot).isCarried = false;
    a.Item(kSmoke).inSelectionCycle = c.smokeInCycle;
  });
  a.PastInputDelay();
  a.weapons->StartSelectWeapon(c.from, c.from == kSmoke, false);
  a.Seconds(0.95f);
  ASSERT_EQ(a.weapons->currentWeapon, c.from);
  a.Press(c.button);
  EXPECT_EQ(a.weapons->currentWeapon, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    PlayerWeapons, Cycling,
    testing::Values(
        CycleCase{
            "PreviousFromEmptyHandsGoesToTheHighest", {kShotgun}, {}, false, kHands, "previous", kShotgun},
        CycleCase{
            "PreviousFromSlotOneWrapsToTheHighest", {kShotgun}, {}, false, kPistol, "previous", kShotgun},
        CycleCase{"PreviousStepsDown", {kShotgun}, {}, false, kShotgun, "previous", kRifle},
        CycleCase{"NextStepsUp", {}, {}, false, kPistol, "next", kRifle},
        CycleCase{"NextReachesTheLastSlotGoingUp", {}, {}, true, kRifle, "next", kSmoke},
        CycleCase{"NextFromTheLastSlotGoesToTheLowest", {}, {}, true, kSmoke, "next", kPistol},
        CycleCase{"NextWrapsFromTheTopOfTheCycle", {}, {}, false, kRifle, "next", kPistol},
        CycleCase{"PadRightIsNext", {}, {}, false, kPistol, "padRight", kRifle},
        CycleCase{"PadLeftIsPrevious", {}, {}, false, kRifle, "padLeft", kPistol},
        CycleCase{"NothingElseQualifies", {}, {kPistol}, false, kRifle, "next", kRifle}),
    [](const testing::TestParamInfo<CycleCase>& info) { return info.param.name; });

TEST(PlayerWeapons, SlotKeysHolsterAndKeysForMissingSlots) {
  Armoury a;
  a.PastInputDelay();
  a.Press("slot9");
  EXPECT_EQ(a.weapons->currentWeapon, kRifle) << "no slot 9";
  EXPECT_EQ(a.weapons->switchesStarted, 1) << "only the start switch";
  a.Press("slot2");
  // The count of switches tells an ignored key from a switch back to the same weapon, which
  // currentWeapon could not.
  EXPECT_EQ(a.weapons->switchesStarted, 1) << "the held slot's key does nothing";
  a.Press("slot1");
  EXPECT_EQ(a.weapons->currentWeapon, kPistol);
  a.Press("holster");
  EXPECT_EQ(a.weapons->currentWeapon, kHands);
  // A missing slot's key is passed over and the next key pressed is still looked at.
  a.Set("slot9", 1);
  a.Set("slot2", 1);
  a.Frames(1);
  a.Set("slot9", 0);
  a.Set("slot2", 0);
  a.Seconds(0.95f);
  EXPECT_EQ(a.weapons->currentWeapon, kRifle);
}

TEST(PlayerWeapons, BreakingIntoASprintLocksCyclingForAMoment) {
  Armoury a;
  a.PastInputDelay();
  a.Set("sprint", 1);
  a.Set("moveY", 1);
  // Gives the motor up to 100 frames (2 s) to break into a sprint, so a motor that never does
  // fails the check below instead of looping forever.
  for (int i = 0; i < 100 && !a.motor->isSprinting; ++i)
    a.Frames(1);
  ASSERT_TRUE(a.motor->isSprinting);
  EXPECT_NEAR(a.weapons->sprintSwitchTime, a.world.time().time, 0.05);
  a.Press("slot1", 0.0f);
  // An accepted switch would be done after 0.3 s. The second wait brings the time since the sprint
  // began to about 0.62 s, past the 0.44 s lock, and then the same key works.
  a.Seconds(0.3f);
  EXPECT_EQ(a.weapons->currentWeapon, kRifle) << "within 0.44 s of breaking into the sprint";
  a.Seconds(0.3f);
  a.Press("slot1");
  EXPECT_EQ(a.weapons->currentWeapon, kPistol) << "on the ground a sprint blocks only the drop";
}

// --- Dropping -----------------------------------------------------------------------------------

TEST(PlayerWeapons, DropThrowsTheWeaponHarderWhenMovingForward) {
  struct Case {
    const char* name;
    float moveY;
    bool dead;
    float impulse;
  };
  // Forward, standing and backward throws have impulses of 8, 4 and 2; for a dead player forward
  // and standing are half as strong, 4 and 2.
  for (const Case& c :
       {Case{"forward", 1, false, 8}, Case{"standing", 0, false, 4}, Case{"backward", -1, false, 2},
        Case{"dead forward", 1, true, 4}, Case{"dead standing", 0, true, 2}}) {
    Armoury a;
    a.PastInputDelay();
    a.Set("moveY", c.moveY);
    a.Frames(2);
    if (c.dead) {
      // The motor stops reading the stick once the player is dead; hold its last input for the drop.
      a.motor->SetEnabled(false);
      a.motor->forwardInput = c.moveY;
      // 500 is more than the full 100 points of life, so the death itself causes the drop and no
      // key is pressed.
      a.avatar->TakeHit(500, nullptr, false);
    } else {
      a.Set("drop", 1);
    }
    a.Frames(1);
    a.Set("drop", 0);
    std::vector<Rigidbody*> bodies;
    for (Rigidbody* body : a.world.FindObjectsOfType<Rigidbody>())
      if (body->object().name() == "DroppedRifle") bodies.push_back(body);
    ASSERT_EQ(bodies.size(), 1u) << c.name;
    Vec3 forward = a.player->transform().Forward();
    float mass = bodies[0]->mass;
    // Mass times the speed along the player's facing gives the impulse back; speed to the side,
    // upwards or from falling is left out of the product.
    float along = Dot(bodies[0]->velocity(), forward);
    EXPECT_NEAR(along * mass, c.impulse, 0.25f) << c.name;
    EXPECT_FALSE(a.Item(kRifle).isCarried);
  }
}

TEST(PlayerWeapons, DroppingTheLastCountedWeaponTakesTheBackupOut) {
  Armoury a;
  a.PastInputDelay();
  a.Press("drop");
  EXPECT_EQ(a.weapons->totalWeapons, 0);
  EXPECT_EQ(a.weapons->currentWeapon, kPistol);
  EXPECT_TRUE(a.Shown(kPistol));
  a.Press("drop");
  EXPECT_TRUE(a.Item(kPistol).isCarried) << "the backup cannot be dropped with the key";
}

TEST(PlayerWeapons, DroppingWithOtherWeaponsLeftMovesOnPastTheBackup) {
  Armoury a(kShotgun);
  a.PastInputDelay();
  // The shop's shotgun is not counted at start; the recount makes the total 2, so dropping the
  // rifle leaves one.
  a.weapons->UpdateTotalWeapons();
  a.Set("drop", 1);
  a.Frames(1);
  a.Set("drop", 0);
  // The same pass cycles on after the drop key; the dropped model stays in hand while it goes away.
  EXPECT_FALSE(a.Private("dropWeapon"));
  EXPECT_TRUE(a.Shown(kRifle));
  a.Seconds(0.95f);
  EXPECT_EQ(a.weapons->currentWeapon, kShotgun) << "the pistol in slot 1 is passed over";
  EXPECT_EQ(a.weapons->weaponsDropped, 1);
}

TEST(PlayerWeapons, ADropFromOutsideWaitsForTheNextOpenFrame) {
  Armoury a(kShotgun);
  a.PastInputDelay();
  a.Item(kRifle).isCarried = true;
  a.weapons->StartSelectWeapon(kShotgun, false, false);
  a.Seconds(0.3f);
  a.weapons->DropWeapon(kShotgun);  // as a full-handed pick-up does, inside the switch lock
  EXPECT_TRUE(a.Private("dropWeapon"));
  a.Seconds(0.3f);
  EXPECT_TRUE(a.Private("dropWeapon")) << "the gate is still shut";
  EXPECT_EQ(a.weapons->currentWeapon, kShotgun);
  // The lock began 0.6 s before this point. By 1.2 s it has ended, and the waiting drop and the
  // switch after it have both run. From slot 3 the search passes 4 and 5, which are outside the
  // cycle, wraps, passes the backup and ends at 2.
  a.Seconds(0.6f);
  EXPECT_FALSE(a.Private("dropWeapon"));
  EXPECT_EQ(a.weapons->currentWeapon, kRifle) << "next from the shotgun wraps past the backup pistol";
}

TEST(PlayerWeapons, DeathDropsTheHeldWeaponOnceAndHolsters) {
  Armoury a;
  a.PastInputDelay();
  // The pistol is the hard case: the drop key refuses it, but death must drop it all the same.
  a.weapons->StartSelectWeapon(kPistol, false, false);
  a.Seconds(0.95f);
  a.avatar->TakeHit(500, nullptr, false);
  a.Seconds(1.5f);
  EXPECT_TRUE(a.Private("deadDropped"));
  EXPECT_FALSE(a.Item(kPistol).isCarried) << "dropped although the backup is not droppable";
  EXPECT_EQ(a.weapons->currentWeapon, kHands);
  EXPECT_EQ(a.weapons->weaponsDropped, 1);
  // Another 2 s while dead: the drop must not run again in later frames.
  a.Seconds(2.0f);
  EXPECT_EQ(a.weapons->weaponsDropped, 1);
  // The pistol has no drop template: nothing was left in the world for it.
  for (Rigidbody* body : a.world.FindObjectsOfType<Rigidbody>())
    EXPECT_EQ(body->object().GetComponent<WeaponItem>(), nullptr);
}

// --- Grenades -----------------------------------------------------------------------------------

TEST(PlayerWeapons, GrenadeSelectionStepsOnlyToAUsableType) {
  struct Case {
    const char* name;
    int startAt;
    int fragReserve;
    int smokeReserve;
    int expected;
  };
  // The step goes to the other grenade only if it has reserve left; with a smoke reserve of 0 the
  // index stays at 0, so the choice remains on the type that can be thrown.
  for (const Case& c :
       {Case{"to the second", 0, 3, 3, 1}, Case{"second unusable: stays", 0, 3, 0, 0},
        Case{"back to the first", 1, 3, 3, 0}, Case{"first unusable: stays on the second", 1, 0, 3, 1}}) {
    Armoury a;
    a.PastInputDelay();
    a.weapons->currentGrenade = c.startAt;
    a.Item(kFrag).reserveAmmo = c.fragReserve;
    a.Item(kSmoke).reserveAmmo = c.smokeReserve;
    a.Press("grenadeSelect", 0.0f);
    EXPECT_EQ(a.weapons->currentGrenade, c.expected) << c.name;
  }
}

// Three moments after the press: at about 0.5 s the smoke grenade is in hand, at 1.5 s the rifle
// is back while displayingGrenade still stands, and at 2.1 s the flag is gone. The flag therefore
// outlasts the grenade in hand, and the two must not be taken for one.
TEST(PlayerWeapons, GrenadeDisplayShowsTheTypeForASecondThenTakesTheWeaponBack) {
  Armoury a;
  a.PastInputDelay();
  a.Press("grenadeSelect", 0.0f);
  EXPECT_TRUE(a.weapons->displayingGrenade);
  EXPECT_EQ(a.weapons->grenadeWeapon, kSmoke);
  a.Seconds(0.5f);
  EXPECT_EQ(a.weapons->currentWeapon, kSmoke);
  a.Seconds(1.0f);
  EXPECT_EQ(a.weapons->currentWeapon, kRifle);
  EXPECT_TRUE(a.weapons->displayingGrenade) << "cleared 2 s after the display began";
  a.Seconds(0.6f);
  EXPECT_FALSE(a.weapons->displayingGrenade);
}

// The press sets pullGrenadeState and offhandThrowActive in the same frame and starts the switch
// to the grenade. Holding keeps it pulled; letting go spawns the Grenade object and takes one from
// the reserve in the next frame; then the rifle returns. All three flags must be clear by the end,
// because a pullGrenadeState left set makes StartSelectWeapon refuse, as the ThrowPulled case
// shows.
TEST(PlayerWeapons, OffhandThrowFromPullToReturnLeavesSwitchingWorking) {
  Armoury a;
  a.PastInputDelay();
  int grenadesBefore = a.Item(kFrag).reserveAmmo;
  a.Set("throwHeld", 1);
  a.Frames(1);
  EXPECT_TRUE(a.weapons->pullGrenadeState);
  EXPECT_TRUE(a.weapons->offhandThrowActive);
  a.Seconds(0.5f);
  EXPECT_EQ(a.weapons->currentWeapon, kFrag);
  EXPECT_TRUE(a.Item(kFrag).pulling);
  EXPECT_EQ(a.world.FindObjectsOfType<Grenade>().size(), 0u) << "held until the button is let go";
  a.Set("throwHeld", 0);
  a.Frames(1);
  EXPECT_EQ(a.world.FindObjectsOfType<Grenade>().size(), 1u);
  EXPECT_EQ(a.Item(kFrag).reserveAmmo, grenadesBefore - 1);
  a.Seconds(0.5f);
  EXPECT_EQ(a.weapons->currentWeapon, kRifle) << "the previous weapon came back";
  EXPECT_FALSE(a.weapons->pullGrenadeState);
  EXPECT_FALSE(a.weapons->offhandThrowActive);
  EXPECT_FALSE(a.weapons->grenadeThrownState);
  EXPECT_EQ(a.weapons->offhandThrows, 1);
  a.Seconds(0.5f);
  a.Press("slot1");
  EXPECT_EQ(a.weapons->currentWeapon, kPistol) << "switching works again after the throw";
}

TEST(PlayerWeapons, OffhandThrowWithNoGrenadeInHandPullsNothing) {
  Armoury a;
  a.PastInputDelay();
  a.Item(kFrag).isCarried = false;  // counted but not carried: the switch to it is refused
  a.Set("throwHeld", 1);
  a.Frames(1);
  a.Set("throwHeld", 0);
  // With the switch refused there is nothing to pull, and the flag must not stay set, or the press
  // of slot1 below would be refused.
  EXPECT_FALSE(a.weapons->pullGrenadeState);
  a.Seconds(0.95f);
  a.Press("slot1");
  EXPECT_EQ(a.weapons->currentWeapon, kPistol);
}

// --- Audio and pick-ups -------------------------------------------------------------------------

TEST(PlayerWeapons, WeaponAudioPausesWithTheGameAndResumes) {
  Armoury a;
  // Four seconds long and looped, so it cannot run out during the test and be mistaken for a
  // paused one.
  a.weaponAudio->clip =
      std::make_shared<AudioClip>("hum", std::vector<float>(size_t{44100} * 4, 0.1f), 44100);
  a.weaponAudio->loop = true;
  a.weaponAudio->Play();
  a.Frames(2);
  a.world.time().timeScale = 0;
  a.Frames(2);
  EXPECT_TRUE(a.weaponAudio->isPaused());
  EXPECT_TRUE(a.Private("audioPaused"));
  a.world.time().timeScale = 1;
  a.Frames(2);
  EXPECT_TRUE(a.weaponAudio->isPlaying());
  EXPECT_FALSE(a.Private("audioPaused"));
}

TEST(PlayerWeapons, ProximityPickUpTakesOneUsableItemPerPressedFrame) {
  Armoury a(0, [](Armoury& a) { a.weapons->detectionRadius = 2.0f; });
  a.PastInputDelay();
  auto pickup = [&](const char* name, int slot, float x) -> ArmsPickup& {
    SceneObject& o = a.world.CreateObject(name);
    o.transform().SetPosition(a.holder->transform().position() + Vec3(x, -0.5f, 0.5f));
    o.AddComponent<BoxCollider>().size = Vec3(0.3f);
    auto& p = o.AddComponent<ArmsPickup>();
    p.weaponNumber = slot;
    return p;
  };
  SceneObject& crate = a.world.CreateObject("NotUsable");
  // Nearer than either pick-up, at about 0.71 m against 0.77 m, but with no ArmsPickup on it, so
  // it must be passed over and left in the world.
  crate.transform().SetPosition(a.holder->transform().position() + Vec3(0, -0.5f, -0.5f));
  crate.AddComponent<BoxCollider>().size = Vec3(0.3f);
  // A Ref turns empty when its object is destroyed, so the checks can count taken items without
  // touching a dead object.
  Ref<ArmsPickup> first = pickup("Shotgun Pickup", kShotgun, 0.3f);
  Ref<ArmsPickup> second = pickup("Rifle Ammo", kRifle, -0.3f);
  a.Item(kRifle).reserveAmmo = 0;
  a.Seconds(0.5f);
  EXPECT_FALSE(a.Item(kShotgun).isCarried) << "nothing is taken without the use button";
  a.Set("use", 1);
  a.Frames(1);
  a.Set("use", 0);
  // Which of the two goes first is left open; the sum counts items gone, so 1 means just one.
  EXPECT_EQ((first ? 0 : 1) + (second ? 0 : 1), 1) << "one item in a frame";
  a.Frames(1);
  EXPECT_EQ((first ? 0 : 1) + (second ? 0 : 1), 1) << "none without the button";
  a.Seconds(0.95f);
  a.Press("use");
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(a.Item(kShotgun).isCarried);
  EXPECT_GT(a.Item(kRifle).reserveAmmo, 0);
  EXPECT_NE(a.world.Find("NotUsable"), nullptr);
}

// --- Scene data ---------------------------------------------------------------------------------

TEST(PlayerWeapons, BadHolderDataIsRefusedAtLoadWithItsPlace) {
  World world;
  Diagnostics diagnostics;
  std::string file = std::string(WF_SOURCE_DIR) + "/tests/fixtures/combat/weapons_holder_bad.json";
  // The file has two objects with different faults. The first has an empty weaponOrder, so no
  // number can be one of its slots and firstWeapon and backupWeapon are reported too.
  EXPECT_FALSE(SceneManager::CheckFile(world, file, diagnostics));
  struct Expected {
    const char* path;
    const char* text;
  };
  const Expected expected[] = {
      {"/objects/0/components/2/weaponOrder", "weaponOrder is empty"},
      {"/objects/0/components/2/grenadeOrder", "grenadeOrder is empty"},
      {"/objects/0/components/2/firstWeapon", "firstWeapon must be a slot of weaponOrder"},
      {"/objects/0/components/2/backupWeapon", "backupWeapon must be a slot of weaponOrder"},
      {"/objects/1/components/1/weaponOrder/1", "carries no WeaponItem"},
      {"/objects/1/components/1/grenadeOrder/0", "has no slot in weaponOrder"},
      {"/objects/1/components/1", "needs two AudioSources"},
  };
  for (const Expected& e : expected) {
    // An error counts only if path, text and file all fit, so a right message at the wrong place
    // fails.
    bool found = false;
    for (const Diagnostic& d : diagnostics.errors())
      found = found || (d.jsonPath == e.path && d.message.find(e.text) != std::string::npos &&
                        d.file.find("weapons_holder_bad.json") != std::string::npos);
    EXPECT_TRUE(found) << e.path << ": " << e.text << "\n" << diagnostics.ToString();
  }
  // The loop finds missing errors; the equal count finds surplus ones, so the list must grow with
  // the fixture.
  EXPECT_EQ(diagnostics.errors().size(), std::size(expected)) << diagnostics.ToString();
}

}  // namespace
}  // namespace wf::test
