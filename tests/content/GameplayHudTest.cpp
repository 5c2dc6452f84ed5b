// The bundled Gameplay scene's aiming and guidance layer over real frames: the ammunition numbers and
// their warning follow the rifle's shots and reloads; a reload lowers the rifle and brings it back in
// its own reload time; the crosshair opens while the player walks or fires and closes again; arrows at
// the screen's edge point at attackers out of view in the first waves; the first-run hints show once
// per install; and a player standing still on Medium sees the first attacker, or an arrow at it, before
// it bites.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "combat/Crosshair.h"
#include "combat/PlayerWeapons.h"
#include "combat/WeaponHud.h"
#include "creatures/AIHealthManager.h"
#include "creatures/AnimalAI.h"
#include "level/AnimalSpawnManager.h"
#include "level/AttackerMarkers.h"
#include "level/FirstRunHints.h"
#include "level/LevelManager.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/AimSights.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/WeaponItem.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "support/BundledRun.h"

namespace wf {
namespace {

// Checks the ammunition display, crosshair, edge arrows and first-run hints by playing the bundled
// scene and reading the components' state. Each test builds a Launch, which owns a world and
// installs a preference store in it before loading the scene; many then call Quiet to keep waves
// and allies out. Input comes through named scripted values, and some cases write the rifle's or
// an attacker's state directly. InView works out visibility separately from the arrows, so the two
// can be held against each other. Only the hints test shares a store between two launches, which
// stands for a restart of the same install.
constexpr float kDt = 1.0f / 60;
// Degrees in one radian: multiply to get degrees, divide to get radians. A heading of 90 divided
// by it gives about 1.5708, a quarter turn.
constexpr float kDegrees = 57.29578f;

// One launch of the bundled Gameplay scene over `store`, with nobody at the keys.
struct Launch {
  // gtest's fatal assertions cannot be used in a constructor, so a failed load is only recorded in
  // `loaded`. Tests must assert it before going on, because the pointers stay null after a
  // failure.
  explicit Launch(std::shared_ptr<PreferenceStore> store, int mode = 0) {
    // The store goes in first, so that the mode is written to it and both are in place when the
    // scene's components come up.
    world.GetSystem<Preferences>().Install(std::move(store));
    world.GetSystem<Preferences>().SetInt("Mode", mode);
    world.assets().SetRoot(WF_SOURCE_DIR "/assets");
    Diagnostics diagnostics;
    loaded = world.scenes().LoadNow("scenes/Gameplay.json", diagnostics);
    EXPECT_TRUE(loaded) << diagnostics.ToString();
    if (!loaded) return;
    world.FindObjectOfType<PlayerInput>()->readDevices = false;
    player = world.FindObjectOfType<PlayerAvatar>();
    weapons = world.FindObjectOfType<PlayerWeapons>();
    level = world.FindObjectOfType<LevelManager>();
    spawner = world.FindObjectOfType<AnimalSpawnManager>();
  }

  void Run(float seconds) {
    // The frame count is rounded once instead of summing time in float, so it does not drift: 2.5
    // s is 150 frames and 0.1 s is 6.
    for (int frame = 0, frames = static_cast<int>(std::lround(seconds / kDt)); frame < frames; ++frame)
      world.Step(kDt);
  }
  template <class F>
  bool RunUntil(F done, float limit) {
    return test::StepUntil(world, done, limit, kDt);
  }
  // The value holds over the following frames until it is set again, so a test must set it back to
  // 0 to let go of a key.
  void Set(const char* name, float value) { world.GetSystem<InputSystem>().SetScriptedValue(name, value); }

  // No waves and no allies: the player alone with what the test puts there.
  void Quiet() {
    level->SetEnabled(false);
    for (NpcBrain* ally : world.FindObjectsOfType<NpcBrain>())
      ally->object().SetActive(false);
  }

  // The view's heading and right on the ground.
  Vec3 Ahead() const {
    // The height is dropped before normalising, so a view that looks down still gives a full unit
    // along the ground.
    Vec3 v = Camera::main()->transform().Forward();
    v.y = 0;
    return Normalized(v);
  }
  Vec3 Right() const {
    Vec3 v = Camera::main()->transform().Right();
    v.y = 0;
    return Normalized(v);
  }

  // Leaves out refs that no longer resolve, inactive objects and dead bodies. Each attacker is
  // expected to carry an AIHealthManager, which is used without a null check. Ask again after
  // stepping instead of keeping the list, since wave objects come and go.
  std::vector<SceneObject*> LiveAttackers() const {
    std::vector<SceneObject*> live;
    for (const Ref<SceneObject>& ref : spawner->attackersOfCurrentWave)
      if (SceneObject* o = ref.Get();
          o && o->activeInHierarchy() && o->GetComponent<AIHealthManager>()->isAlive)
        live.push_back(o);
    return live;
  }

  // Owns the scene; the pointers below borrow from it and last no longer than this Launch.
  World world;
  bool loaded = false;
  PlayerAvatar* player = nullptr;
  PlayerWeapons* weapons = nullptr;
  LevelManager* level = nullptr;
  AnimalSpawnManager* spawner = nullptr;
};

// Whether the main camera's whole frame shows `at` (the test's own projection, at the window's shape).
bool InView(const Vec3& at) {
  // Tests a single point and ignores whatever stands in between, so an attacker behind a wall
  // still counts as in view.
  const Camera& camera = *Camera::main();
  const Transform& view = camera.transform();
  const Vec3 to = at - view.position();
  const float x = Dot(to, view.Right()), y = Dot(to, view.Up()), z = Dot(to, view.Forward());
  // The field of view is vertical, so the width comes from the 960 by 540 shape. At 60 degrees
  // tanY is about 0.577 and tanX about 1.026, so a point 10 m ahead is in view up to 5.8 m above
  // or below and 10.3 m to either side.
  const float tanY = std::tan(camera.fieldOfView * 0.5f / kDegrees), tanX = tanY * 960.0f / 540.0f;
  // The depth test comes first because a point behind the camera is never in view, whatever its
  // sideways offsets.
  return z > 0 && std::abs(x) <= z * tanX && std::abs(y) <= z * tanY;
}

// The result points into the component's own list, so use it before the next step and look it up
// again afterwards. Null means the attacker has no mark.
const AttackerMarkers::Mark* MarkOf(const AttackerMarkers& markers, const SceneObject* attacker) {
  for (const AttackerMarkers::Mark& mark : markers.marks())
    if (mark.attacker.Get() == attacker) return &mark;
  return nullptr;
}

// --- Ammunition ----------------------------------------------------------------------------------------

TEST(GameplayHud, TheAmmoNumbersFollowShotsAndTheReloadWhileTheRifleLowersAndComesBack) {
  Launch game(PreferenceStore::InMemory());
  ASSERT_TRUE(game.loaded);
  game.Quiet();
  game.Run(2.5f);
  WeaponHud* hud = game.world.FindObjectOfType<WeaponHud>();
  AimSights* sights = game.world.FindObjectOfType<AimSights>();
  ASSERT_TRUE(hud && sights && hud->clipText && hud->reserveText && hud->statusText);
  WeaponItem* rifle = game.weapons->CurrentWeaponItem.Get();
  ASSERT_TRUE(rifle && sights->gunTransform);
  ASSERT_EQ(rifle->object().name(), "Assault Rifle");
  Text& clip = *hud->clipText;
  Text& reserve = *hud->reserveText;
  Text& status = *hud->statusText;
  // Kept so that the end of the test can show the warning colour being taken back after the
  // reload.
  const Color clipColor = clip.color;
  EXPECT_EQ(clip.text, std::to_string(rifle->clipAmmo));
  EXPECT_EQ(reserve.text, std::to_string(rifle->reserveAmmo));
  EXPECT_EQ(status.text, "");
  // If the normal and the warning colour were the same, the colour checks below would prove
  // nothing.
  ASSERT_NE(clipColor, hud->warningColor);

  // The model's height in the view, at rest.
  auto gunHeight = [&] {
    // Measured in the camera's space, so only the rifle's movement against the view counts, not
    // the camera's own.
    const Transform& view = Camera::main()->transform();
    return view.InverseTransformPoint(sights->gunTransform->position()).y;
  };
  const float restHeight = gunHeight();

  // Fire until the rifle reloads on its own: the numbers follow every shot, and the warning comes on
  // exactly when the clip is down to a quarter.
  const int clipSize = rifle->clipSize, reserveBefore = rifle->reserveAmmo;
  game.Set("fire", 1);
  int warnedAt = -1;
  // The predicate does the checking as well: it compares the display with the rifle on each frame
  // and ends the wait when the reload begins.
  bool reloadSeen = game.RunUntil(
      [&] {
        if (rifle->reloading) return true;
        EXPECT_EQ(clip.text, std::to_string(rifle->clipAmmo));
        // Multiplying avoids the rounding of an integer division. With a clip of 30, 8 rounds give
        // 32 and no warning, while 7 give 28 and the warning.
        const bool low = rifle->clipAmmo * 4 <= clipSize;
        if (low && warnedAt < 0) warnedAt = rifle->clipAmmo;
        EXPECT_EQ(status.text, low ? "RELOAD" : "") << "clip " << rifle->clipAmmo;
        EXPECT_EQ(clip.color == hud->warningColor, low) << "clip " << rifle->clipAmmo;
        return false;
      },
      10.0f);
  // The trigger is let go before the reload ends, or the rifle would fire from the new clip and
  // the full count expected below would be wrong.
  game.Set("fire", 0);
  ASSERT_TRUE(reloadSeen) << "the rifle never ran dry";
  // Integer division gives the same threshold, 30 / 4 = 7, so the count must have passed through
  // that value and not jumped below it.
  EXPECT_EQ(warnedAt, clipSize / 4) << "the first clip count that warned";

  // The reload: "RELOADING", the rifle goes down, then back up as the clip is filled.
  game.world.Step(kDt);
  EXPECT_EQ(status.text, "RELOADING");
  EXPECT_EQ(clip.text, "0");
  // Half the reload time leaves the rifle well inside the reload, and the assertion after it makes
  // sure that the height is read while it is still going on.
  game.Run(rifle->reloadTime * 0.5f);
  ASSERT_TRUE(rifle->reloading);
  EXPECT_LT(gunHeight(), restHeight - 0.15f) << "the rifle is lowered halfway through the reload";
  ASSERT_TRUE(game.RunUntil([&] { return !rifle->reloading; }, rifle->reloadTime));
  // The rifle gets a moment to settle before its height is compared with the one at rest.
  game.Run(0.3f);
  EXPECT_NEAR(gunHeight(), restHeight, 0.01f) << "back in place after the reload";
  EXPECT_EQ(clip.text, std::to_string(clipSize));
  // The clip ran down to 0, so a whole clip comes out of the reserve: from 90 rounds with a clip
  // of 30, 60 are left.
  EXPECT_EQ(reserve.text, std::to_string(reserveBefore - clipSize));
  EXPECT_EQ(status.text, "");
  EXPECT_EQ(clip.color, clipColor);
}

// `clip` and `reserve` are written to the rifle, and the other fields are what the display must
// then show. An empty `status` also means that the panel behind the text is hidden.
struct AmmoCase {
  std::string name;
  int clip, reserve;
  std::string status;
  bool clipRed, reserveRed;
};

void PrintTo(const AmmoCase& c, std::ostream* out) {
  *out << c.name;
}

class AmmoWarning : public ::testing::TestWithParam<AmmoCase> {};

TEST_P(AmmoWarning, TheHudWarnsAsTheRiflesAmmunitionStands) {
  const AmmoCase c = GetParam();
  Launch game(PreferenceStore::InMemory());
  ASSERT_TRUE(game.loaded);
  game.Quiet();
  game.Run(2.5f);
  WeaponHud* hud = game.world.FindObjectOfType<WeaponHud>();
  WeaponItem* rifle = game.weapons->CurrentWeaponItem.Get();
  ASSERT_TRUE(hud && rifle);
  // The counts are written straight to the rifle, which reaches combinations such as an empty
  // reserve without firing through all the ammunition.
  rifle->clipAmmo = c.clip;
  rifle->reserveAmmo = c.reserve;
  game.Run(0.1f);
  EXPECT_EQ(hud->statusText->text, c.status);
  ASSERT_TRUE(hud->statusPanel);
  EXPECT_EQ(hud->statusPanel->activeInHierarchy(), !c.status.empty()) << "the warning's backing";
  EXPECT_EQ(hud->clipText->color == hud->warningColor, c.clipRed);
  EXPECT_EQ(hud->reserveText->color == hud->warningColor, c.reserveRed);
}

// The clip of 30 puts the quarter between 8 and 7 rounds. An empty reserve takes precedence over
// the reload prompt, so 5 rounds with none in reserve read LOW AMMO and not RELOAD. An empty clip
// with rounds in reserve starts a reload by itself, and the short run catches it still going on.
INSTANTIATE_TEST_SUITE_P(GameplayHud, AmmoWarning,
                         ::testing::Values(AmmoCase{"Full", 30, 90, "", false, false},
                                           AmmoCase{"OneOverAQuarter", 8, 90, "", false, false},
                                           AmmoCase{"AQuarterLeft", 7, 90, "RELOAD", true, false},
                                           AmmoCase{"ReserveEmpty", 30, 0, "LOW AMMO", false, true},
                                           AmmoCase{"LastRoundsNoReserve", 5, 0, "LOW AMMO", true, true},
                                           AmmoCase{"NothingLeft", 0, 0, "NO AMMO", true, true},
                                           AmmoCase{"EmptyClipReloadsItself", 0, 90, "RELOADING", true,
                                                    false}),
                         [](const ::testing::TestParamInfo<AmmoCase>& info) { return info.param.name; });

// --- Crosshair -----------------------------------------------------------------------------------------

TEST(GameplayHud, TheCrosshairOpensWhileWalkingOrFiringAndClosesAgain) {
  Launch game(PreferenceStore::InMemory());
  ASSERT_TRUE(game.loaded);
  game.Quiet();
  Crosshair* crosshair = game.world.FindObjectOfType<Crosshair>();
  ASSERT_TRUE(crosshair && crosshair->top && crosshair->left);
  game.Run(2.5f);
  const float rest = crosshair->restGap;
  // The live gap is compared with the configured rest gap before anything opens it, so that later
  // changes can be put down to walking or firing.
  EXPECT_NEAR(crosshair->gap(), rest, 0.2f) << "standing still";
  const float restTop = crosshair->top->anchoredPosition.y;

  game.Set("moveY", 1);
  game.Run(1.0f);
  // Six tenths of the walking gap is enough, so the test does not depend on the opening having
  // reached its full width.
  EXPECT_GT(crosshair->gap(), rest + 0.6f * crosshair->moveGap) << "walking";
  EXPECT_GT(crosshair->top->anchoredPosition.y, restTop + 5) << "the lines move out with the gap";
  // The left line mirrors the top one: if the top rests at 10, it must pass 15 and the left line
  // must go below -15.
  EXPECT_LT(crosshair->left->anchoredPosition.x, -(restTop + 5));
  game.Set("moveY", 0);
  game.Run(1.5f);
  EXPECT_NEAR(crosshair->gap(), rest, 0.3f) << "settled after walking";

  game.Set("fire", 1);
  game.Run(0.5f);
  game.Set("fire", 0);
  // Half a second of held fire must open the gap by more than one `shotGap`, and it is read at
  // once, before it can close.
  EXPECT_GT(crosshair->gap(), rest + crosshair->shotGap) << "firing";
  game.Run(1.5f);
  EXPECT_NEAR(crosshair->gap(), rest, 0.3f) << "settled after firing";
  EXPECT_NEAR(crosshair->top->anchoredPosition.y, restTop, 0.3f);
}

// --- Edge markers --------------------------------------------------------------------------------------

struct Place {
  // `edge` and `low` count only when `marked` is true; for the case in view they are fillers that
  // the test never reads.
  std::string name;
  float heading;  // degrees clockwise from the view's heading
  bool marked;
  AttackerMarkers::Edge edge;
  bool low;  // shown well below the screen's middle (behind the player)
};

void PrintTo(const Place& p, std::ostream* out) {
  *out << p.name;
}

class EdgeMarker : public ::testing::TestWithParam<Place> {};

TEST_P(EdgeMarker, AnAttackerOutOfViewGetsAnArrowOnItsSide) {
  const Place place = GetParam();
  Launch game(PreferenceStore::InMemory());
  ASSERT_TRUE(game.loaded);
  AttackerMarkers* markers = game.world.FindObjectOfType<AttackerMarkers>();
  ASSERT_TRUE(markers);
  // The wave has to run to supply a real attacker, so this test switches off only the allies and
  // does not call Quiet.
  ASSERT_TRUE(game.RunUntil([&] { return !game.LiveAttackers().empty(); }, 2.0f));
  for (NpcBrain* ally : game.world.FindObjectsOfType<NpcBrain>())
    ally->object().SetActive(false);
  SceneObject* attacker = game.LiveAttackers().front();
  // Without its brain and its agent the attacker stays where the test puts it, so the heading
  // remains the one under test.
  attacker->GetComponent<AnimalAI>()->SetEnabled(false);
  attacker->GetComponent<NavAgent>()->SetEnabled(false);
  const float rad = place.heading / kDegrees;
  // Places the attacker on a circle of 14 m around the player, with positive headings to the
  // right. At 90 it stands 14 m to the right; at 150 it is about 12.1 m behind and 7 m to the
  // right.
  const Vec3 at = game.player->transform().position() +
                  (game.Ahead() * std::cos(rad) + game.Right() * std::sin(rad)) * 14.0f;
  attacker->transform().SetPosition(at);
  game.Run(0.1f);

  const AttackerMarkers::Mark* mark = MarkOf(*markers, attacker);
  ASSERT_EQ(mark != nullptr, place.marked);
  if (!mark) return;
  EXPECT_EQ(mark->edge, place.edge);
  // The marker drawn for it stands on that edge of the screen.
  UiRect* shown = nullptr;
  // Marks and drawn rectangles are paired by index, so the mark's place in the list tells which
  // rectangle belongs to it.
  for (size_t i = 0; i < markers->marks().size(); ++i)
    if (&markers->marks()[i] == mark) shown = markers->markers[i].Get();
  ASSERT_TRUE(shown && shown->object().activeInHierarchy());
  const Vec2 p = shown->anchoredPosition;
  EXPECT_GT(std::abs(p.x), 400) << "at the edge";
  EXPECT_EQ(p.x > 0, place.edge == AttackerMarkers::Edge::Right);
  // Holds both ways: an attacker behind the player must have its arrow more than 50 units below
  // the middle, and one at the side must not.
  EXPECT_EQ(p.y < -50, place.low) << "y " << p.y;

  // Turned to face it, the arrow goes.
  game.weapons->PlayerCameraComponent->Look(place.heading, 0);
  game.Run(0.1f);
  // Looked up afresh, since the frames just run may have changed the list that `mark` pointed
  // into.
  EXPECT_FALSE(MarkOf(*markers, attacker)) << "in view now";
  EXPECT_TRUE(InView(attacker->transform().position()));
}

INSTANTIATE_TEST_SUITE_P(
    GameplayHud, EdgeMarker,
    ::testing::Values(Place{"AheadInView", 0, false, AttackerMarkers::Edge::Left, false},
                      Place{"Right", 90, true, AttackerMarkers::Edge::Right, false},
                      Place{"Left", -90, true, AttackerMarkers::Edge::Left, false},
                      Place{"JustOutOfViewLeft", -65, true, AttackerMarkers::Edge::Left, false},
                      Place{"BehindRight", 150, true, AttackerMarkers::Edge::Right, true},
                      Place{"BehindLeft", -150, true, AttackerMarkers::Edge::Left, true}),
    [](const ::testing::TestParamInfo<Place>& info) { return info.param.name; });

TEST(GameplayHud, TheArrowsStopAfterTheSecondWave) {
  Launch game(PreferenceStore::InMemory());
  ASSERT_TRUE(game.loaded);
  AttackerMarkers* markers = game.world.FindObjectOfType<AttackerMarkers>();
  ASSERT_TRUE(markers);
  // Kill each wave as it comes until the third starts; bodies go 15 s after death and gate the wave.
  ASSERT_TRUE(game.RunUntil(
      [&] {
        // Runs on each check of the wait, so attackers that come in later are killed too, while
        // those already dead are left out by LiveAttackers.
        for (SceneObject* attacker : game.LiveAttackers())
          attacker->GetComponent<AIHealthManager>()->GetDamage(100000);
        return game.level->currentLevel >= 3;
      },
      60.0f))
      << "level " << game.level->currentLevel;
  ASSERT_TRUE(game.RunUntil([&] { return !game.LiveAttackers().empty(); }, 2.0f));
  game.weapons->PlayerCameraComponent->Look(180, 0);  // some of them are out of view
  game.Run(0.5f);
  bool outOfView = false;
  for (SceneObject* attacker : game.LiveAttackers())
    outOfView = outOfView || !InView(attacker->transform().position());
  // With every attacker in view, an empty list of marks would say nothing about the arrows having
  // stopped.
  ASSERT_TRUE(outOfView);
  EXPECT_TRUE(markers->marks().empty());
  // The list alone is not enough: a rectangle left active from an earlier wave would still be
  // drawn.
  for (const Ref<UiRect>& marker : markers->markers)
    EXPECT_FALSE(marker->object().activeSelf());
}

TEST(GameplayHud, StandingStillOnMediumTheFirstAttackerIsSeenOrMarkedBeforeItBites) {
  Launch game(PreferenceStore::InMemory(), 1);
  ASSERT_TRUE(game.loaded);
  AttackerMarkers* markers = game.world.FindObjectOfType<AttackerMarkers>();
  ASSERT_TRUE(markers);
  ASSERT_EQ(game.world.GetSystem<Preferences>().GetInt("Mode"), 1);
  // Every frame from the time each attacker comes within 25 m: was it in view or marked?
  std::map<const SceneObject*, int> unseenFrames, closeFrames;
  const float before = game.player->lifePoints;
  // The loss of life is tested first, so the frame of the bite itself is not counted. The other
  // frames record, for each attacker on its own, whether it was near and whether it was missed.
  const bool bitten = game.RunUntil(
      [&] {
        if (game.player->lifePoints < before) return true;
        const Vec3 me = game.player->transform().position();
        for (SceneObject* attacker : game.LiveAttackers()) {
          const Vec3 at = attacker->transform().position();
          if (Length(at - me) > 25) continue;
          ++closeFrames[attacker];
          // Looks 0.6 m above the attacker's position instead of at the ground point. A frame
          // counts against it only when it is both out of view and without a mark.
          if (!InView(at + Vec3{0, 0.6f, 0}) && !MarkOf(*markers, attacker)) ++unseenFrames[attacker];
        }
        return false;
      },
      120.0f);
  ASSERT_TRUE(bitten) << "nothing bit a player standing still for two minutes";
  Transform* biter = game.player->lastAttacker.Get();
  ASSERT_TRUE(biter) << "the bite names its attacker";
  const SceneObject* attacker = &biter->object();
  // An attacker that was never counted as close would have no unseen frames either, so this keeps
  // the next check from passing for nothing.
  EXPECT_GT(closeFrames[attacker], 0) << attacker->name() << " came close before biting";
  // Indexing the map adds a zero entry for an attacker that was never missed, which is why the
  // loop below compares counts with 0 and does not expect an empty map.
  EXPECT_EQ(unseenFrames[attacker], 0) << attacker->name() << " came unseen and unmarked";
  for (const auto& [who, frames] : unseenFrames)
    EXPECT_EQ(frames, 0) << who->name() << " was near, out of view and unmarked";
}

// --- First-run hints -----------------------------------------------------------------------------------

// Stands the player 1.2 m south of `target`, looking down at it.
void StandBefore(Launch& game, const SceneObject& target) {
  // South is the negative z direction, and the 0.1 m lifts the player slightly above the height of
  // the target's position.
  Vec3 at = target.transform().position() + Vec3(0, 0.1f, -1.2f);
  game.player->GetComponent<Rigidbody>()->MovePosition(at);
  // The body is moved through physics, so some frames must pass before the camera's position is
  // used to work out the aim.
  game.Run(0.3f);
  PlayerCamera& view = *game.weapons->PlayerCameraComponent;
  Vec3 aim = target.transform().position() - view.transform().position();
  // Positive angles look down. With the target 1.5 m below the eye and 1.2 m away along the
  // ground, this gives about 51 degrees.
  float down = std::atan2(-aim.y, std::hypot(aim.x, aim.z)) * kDegrees;
  const Vec3 flat = Normalized(Vec3{aim.x, 0, aim.z});
  // The turn is measured from the current heading, positive to the right, so a target straight to
  // the right gives 90.
  const float turn = std::atan2(Dot(flat, game.Right()), Dot(flat, game.Ahead())) * kDegrees;
  // Look takes changes and not absolute angles, so the present pitch is subtracted: to reach 51
  // from 10 it is given 41.
  view.Look(turn, down - view.pitch);
  game.Run(0.1f);
}

TEST(GameplayHud, TheHintsShowOnceAndNotAfterARestartWithTheSameStore) {
  // The test holds the store itself, so it outlives the first world and carries `HintsShown` into
  // the second.
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  {
    // The inner scope ends the first launch, world and all, before the second one starts.
    Launch game(store);
    ASSERT_TRUE(game.loaded);
    game.Quiet();
    FirstRunHints* hints = game.world.FindObjectOfType<FirstRunHints>();
    ASSERT_TRUE(hints && hints->hintText && hints->hintPanel);
    Text& line = *hints->hintText;
    SceneObject& panel = *hints->hintPanel;
    // The two waits bracket the delay: nothing after 0.5 s, and the first hint by 1.5 s.
    game.Run(0.5f);
    EXPECT_FALSE(panel.activeInHierarchy()) << "a moment to look round first";
    game.Run(1.0f);
    ASSERT_TRUE(panel.activeInHierarchy());
    EXPECT_EQ(line.text, "WASD to move, MOUSE to look");

    // Walking alone is not enough: the hint stays until the player has looked round too.
    game.Set("moveY", 1);
    game.Run(1.5f);
    game.Set("moveY", 0);
    EXPECT_EQ(hints->shownHint(), FirstRunHints::kMoveAndLook);
    game.Set("lookX", 2);
    game.Run(0.5f);
    game.Set("lookX", 0);
    game.Run(0.1f);
    // `HintsShown` is a set of bits, one for each finished hint. Comparing the whole value also
    // shows that no later hint has been recorded too early.
    EXPECT_EQ(store->GetInt("HintsShown"), FirstRunHints::kMoveAndLook);
    ASSERT_TRUE(panel.activeInHierarchy());
    EXPECT_EQ(line.text, "LEFT BUTTON to fire, R to reload");

    game.Set("fire", 1);
    game.Run(0.3f);
    game.Set("fire", 0);
    game.Run(0.1f);
    EXPECT_FALSE(panel.activeInHierarchy());
    EXPECT_EQ(store->GetInt("HintsShown"), FirstRunHints::kMoveAndLook | FirstRunHints::kFire);

    // The first ammunition box in reach: "F to pick up" while it stays there.
    SceneObject* box = game.world.Find("Ammunition/Ammo Box 1");
    ASSERT_TRUE(box);
    // Standing close is not enough by itself: the player is also turned to look at the box, and
    // turning away further down takes the prompt off again.
    StandBefore(game, *box);
    ASSERT_TRUE(game.player->useTarget) << "the box is in reach";
    EXPECT_TRUE(panel.activeInHierarchy());
    EXPECT_EQ(line.text, "F to pick up");
    game.weapons->PlayerCameraComponent->Look(180, 0);
    game.Run(0.2f);
    EXPECT_FALSE(panel.activeInHierarchy());
    // Read after the prompt has gone; by then all three bits are set, which is what keeps the
    // second launch quiet.
    EXPECT_EQ(store->GetInt("HintsShown"),
              FirstRunHints::kMoveAndLook | FirstRunHints::kFire | FirstRunHints::kPickUp);
  }

  // The same install again: no hint, whatever the player does or comes near.
  Launch again(store);
  ASSERT_TRUE(again.loaded);
  again.Quiet();
  FirstRunHints* hints = again.world.FindObjectOfType<FirstRunHints>();
  ASSERT_TRUE(hints && hints->hintPanel);
  bool shown = false;
  // Looks at the panel after every step and remembers any showing, since a hint that came and went
  // would be missed by one look at the end.
  auto watch = [&](float seconds) {
    for (float t = 0; t < seconds; t += kDt) {
      again.world.Step(kDt);
      shown = shown || hints->hintPanel->activeInHierarchy();
    }
  };
  watch(3.0f);
  StandBefore(again, *again.world.Find("Ammunition/Ammo Box 1"));
  ASSERT_TRUE(again.player->useTarget);
  // The player still stands at the box with it in reach, the same situation that brought up the
  // prompt in the first launch.
  watch(1.0f);
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace wf
