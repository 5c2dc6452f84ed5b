// The kit's player over real frames: the body walking, sprinting, blocked by walls, jumping, changing
// posture and climbing steps; the view turning and clamping; the avatar's damage, death, pause, use
// check and pick-ups through the game's seams (a fake HUD and fake pick-up items).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/AimSights.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerAvatarListener.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"

namespace wf {
namespace {

// The game's HUD and game manager as the avatar sees them: every call is written to a journal.
class FakeHud : public Component, public PlayerAvatarListener {
 public:
  // Pairs the bar value with the life points read inside the same call, so a test can tell whether
  // the bar was updated before or after the damage was subtracted.
  struct HealthCall {
    float value;
    float lifePointsAtCall;
  };
  std::vector<std::string> journal;
  std::vector<HealthCall> health;
  std::vector<bool> pickupButton;
  // Set by the rig once both objects exist. While it is null, health calls record -1 as the life
  // points instead of dereferencing it.
  PlayerAvatar* avatar = nullptr;

  void UpdatePlayerHealthBar(float value) override {
    health.push_back({value, avatar ? avatar->lifePoints : -1});
  }
  void TriggerPickupButton(bool enable) override { pickupButton.push_back(enable); }
  void TriggerPauseMenu(bool enable) override { journal.push_back(enable ? "pause on" : "pause off"); }
  void TriggerGameOverMenu(bool enable) override {
    journal.push_back(enable ? "game over on" : "game over off");
  }
  void SetForceStopAudio(bool stop) override { journal.push_back(stop ? "mute" : "unmute"); }
  void OnGameOver() override { journal.push_back("OnGameOver"); }
};

class FakeItem : public Component, public PickUpItemReceiver {
 public:
  std::vector<std::string> takenBy;
  void PickUpItem(SceneObject& player) override { takenBy.push_back(player.name()); }
};

// A world with a 100 x 100 ground whose top is at y = 0, the player from the bundled template
// standing on it, and the fake HUD. Input comes from scripted values.
struct PlayerRig {
  // Frame counts turn into seconds by this: 50 frames are 1 s, 150 frames are 3 s.
  static constexpr float kFrame = 0.02f;  // one physics step per frame

  World world;
  // Both references are initialised from world, so world has to stay declared above them.
  InputSystem& input = world.GetSystem<InputSystem>();
  PhysicsWorld& physics = world.GetSystem<PhysicsWorld>();
  SceneObject* player = nullptr;
  PlayerMotor* motor = nullptr;
  PlayerAvatar* avatar = nullptr;
  PlayerCamera* view = nullptr;
  CapsuleCollider* capsule = nullptr;
  FakeHud* hud = nullptr;

  // Builds the ground, then the player, then the HUD, and lets them settle. A constructor cannot
  // use the ASSERT macros, so a failed load records a failure and returns early with the pointers
  // still null; a test must check ok() before it touches them.
  explicit PlayerRig(const Vec3& at = Vec3(0)) {
    Box("Ground", Vec3(0, -0.5f, 0), Vec3(100, 1, 100));
    Diagnostics diagnostics;
    auto rig = world.assets().LoadTemplate("templates/kit/player.json", diagnostics);
    EXPECT_TRUE(rig) << diagnostics.ToString();
    if (!rig) return;
    player = &world.Instantiate(*rig, at, IdentityRotation());
    motor = player->GetComponent<PlayerMotor>();
    avatar = player->GetComponent<PlayerAvatar>();
    capsule = player->GetComponent<CapsuleCollider>();
    // The view is found through the main camera, not through the player. It stays null when there
    // is no main camera or the camera object has no PlayerCamera, and ok() then reports false.
    if (Camera* camera = Camera::main()) view = camera->object().GetComponent<PlayerCamera>();
    hud = &world.CreateObject("Hud").AddComponent<FakeHud>();
    hud->avatar = avatar;
    Frames(25);  // settle on the ground
  }
  bool ok() const { return player && motor && avatar && capsule && view; }

  SceneObject& Box(const std::string& name, const Vec3& centre, const Vec3& size,
                   const std::string& tag = "") {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(centre);
    if (!tag.empty()) o.SetTag(tag);
    o.AddComponent<BoxCollider>().size = size;
    return o;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(kFrame);
  }
  // The value holds across frames until it is set again, so a test has to put it back to 0 to
  // release a button or stop a turn.
  void Set(const char* name, float value) { input.SetScriptedValue(name, value); }
  // A button pressed for one frame.
  void Press(const char* name) {
    // The reset to 0 is not stepped here; the release shows on the next frame. Two presses of one
    // button therefore need a frame between them, or they look like one long hold.
    Set(name, 1);
    Frames(1);
    Set(name, 0);
  }
  Vec3 Position() const { return player->transform().position(); }
};

// Each test gets its own rig with the player at the origin. A fatal failure in SetUp keeps the
// test body from running, so bodies may use the pointers unchecked.
class PlayerTest : public ::testing::Test, public PlayerRig {
 protected:
  void SetUp() override { ASSERT_TRUE(ok()); }
};

TEST(PlayerMotor, WalksRunsAndSprintsForwardAtTheirSpeeds) {
  struct Case {
    const char* name;
    float moveY;
    bool sprint;
    // Pointers to members let one table pick both the speed to measure and the flag to expect from
    // the same motor.
    float PlayerMotor::*speed;
    bool PlayerMotor::*flag;
  };
  const Case cases[] = {
      {"walk", 0.4f, false, &PlayerMotor::walkSpeed, &PlayerMotor::isWalking},
      {"run", 1.0f, false, &PlayerMotor::runSpeed, &PlayerMotor::isRunning},
      {"sprint", 1.0f, true, &PlayerMotor::sprintSpeed, &PlayerMotor::isSprinting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    ASSERT_TRUE(rig.ok());
    PlayerMotor& m = *rig.motor;
    ASSERT_TRUE(m.onGround);
    rig.Set("moveY", c.moveY);
    rig.Set("sprint", c.sprint ? 1.0f : 0.0f);
    rig.Frames(50);  // get up to speed
    // Starts measuring after the first second, so acceleration does not count. 100 frames of 0.02
    // s are 2 s: a speed of 5 would have to cover 10, give or take 0.5.
    float z0 = rig.Position().z;
    rig.Frames(100);  // two seconds at speed
    float covered = rig.Position().z - z0;
    float expected = 2.0f * (m.*c.speed);
    EXPECT_NEAR(covered, expected, 0.05f * expected) << "covered " << covered;
    EXPECT_TRUE(m.*c.flag);
    EXPECT_TRUE(m.onGround);
    EXPECT_NEAR(rig.Position().x, 0.0f, 0.02f) << "went straight";
    EXPECT_FLOAT_EQ(m.forwardInput, c.moveY);
  }
}

TEST_F(PlayerTest, StopsAtAWallAndSlidesAlongIt) {
  Box("Wall", Vec3(0, 1.5f, 4), Vec3(20, 3, 1));  // its near face at z = 3.5
  Set("moveY", 1);
  Frames(150);
  float radius = capsule->radius;
  // Position is the capsule's axis, so it should stop one radius short of the face. With a radius
  // of 0.4 that is z = 3.1, and the two checks accept 3.0 to 3.15.
  EXPECT_LT(Position().z, 3.5f - radius + 0.05f) << "the body does not go into the wall";
  EXPECT_GT(Position().z, 3.5f - radius - 0.1f) << "it reached the wall";
  // Pushing diagonally into the wall still moves along it.
  Set("moveX", 1);
  float x0 = Position().x;
  Frames(50);
  EXPECT_GT(Position().x - x0, 1.0f);
  EXPECT_LT(Position().z, 3.5f - radius + 0.05f);
}

TEST_F(PlayerTest, JumpsToItsHeightAndLands) {
  ASSERT_TRUE(motor->onGround);
  float ground = Position().y;
  Press("jump");
  float top = ground;
  // landed counts only after the ground was left. Without that order the loop could end on a frame
  // where the player has not taken off yet.
  bool leftGround = false, landed = false;
  for (int i = 0; i < 100 && !landed; ++i) {
    Frames(1);
    top = std::max(top, Position().y);
    leftGround = leftGround || !motor->onGround;
    landed = leftGround && motor->onGround;
  }
  EXPECT_TRUE(leftGround);
  EXPECT_TRUE(landed);
  EXPECT_NEAR(top - ground, motor->jumpHeight, 0.15f);
  Frames(10);
  EXPECT_NEAR(Position().y, ground, 0.03f) << "back on the ground";
}

TEST_F(PlayerTest, CrouchAndProneChangeTheCapsuleAndAskForHeadRoomToStand) {
  EXPECT_FLOAT_EQ(capsule->height, motor->standingHeight);
  Press("crouch");
  EXPECT_TRUE(motor->isCrouched);
  EXPECT_FLOAT_EQ(capsule->height, motor->crouchHeight);
  Press("prone");
  EXPECT_TRUE(motor->isProne);
  EXPECT_FALSE(motor->isCrouched);
  EXPECT_FLOAT_EQ(capsule->height, motor->proneHeight);
  // The eye height is checked only after 1.2 s, unlike the capsule height, so a gradual move of
  // the view has time to finish.
  Frames(60);
  EXPECT_NEAR(motor->leanPivot->transform().localPosition().y, motor->proneHeight - motor->eyeBelowTop, 1e-3f)
      << "the eyes went down with the body";
  // Shortening must lower the top and keep the bottom. A capsule shrunk about its middle would
  // lift its lowest point off the ground.
  EXPECT_NEAR(capsule->bounds().min().y, 0.0f, 0.05f) << "the feet stay on the ground";

  // Crawl under a low roof: there standing up is refused, a crouch is the best it can do.
  Box("Roof", Vec3(0, 1.4f, 3), Vec3(4, 0.4f, 4));  // underside at y = 1.2
  // The roof covers z = 1 to 5, and its underside has to stay between the crouch and standing
  // heights, or the fallback to a crouch could not be seen.
  Set("moveY", 1);
  Frames(150);
  Set("moveY", 0);
  Frames(10);
  ASSERT_GT(Position().z, 2.0f) << "crawled under the roof";
  EXPECT_TRUE(motor->isProne);
  Press("prone");
  EXPECT_FALSE(motor->isProne);
  EXPECT_TRUE(motor->isCrouched) << "no room to stand: crouched instead";
  Press("crouch");
  EXPECT_TRUE(motor->isCrouched) << "still no room";
  EXPECT_FLOAT_EQ(capsule->height, motor->crouchHeight);
}

TEST(PlayerMotor, ClimbsALowStepButNotAHighOne) {
  struct Case {
    float height;
    bool climbs;
  };
  for (const Case c : {Case{0.25f, true}, Case{0.7f, false}}) {
    SCOPED_TRACE(c.height);
    PlayerRig rig;
    ASSERT_TRUE(rig.ok());
    rig.Box("Step", Vec3(0, c.height * 0.5f, 12), Vec3(10, c.height, 20));  // its edge at z = 2
    rig.Set("moveY", 1);
    rig.Frames(100);
    Vec3 at = rig.Position();
    if (c.climbs) {
      EXPECT_GT(at.z, 3.0f);
      EXPECT_NEAR(at.y, c.height, 0.05f) << "standing on the step";
    } else {
      EXPECT_LT(at.z, 2.0f);
      EXPECT_NEAR(at.y, 0.0f, 0.05f);
    }
  }
}

TEST(PlayerMotor, WalksUpAWalkableSlopeStandsStillOnItAndCannotClimbASteepOne) {
  struct Case {
    float degrees;
    bool walkable;
  };
  for (const Case c : {Case{25, true}, Case{60, false}}) {
    SCOPED_TRACE(c.degrees);
    PlayerRig rig;
    ASSERT_TRUE(rig.ok());
    // A ramp rising along +Z whose foot is at z = 2 on the ground.
    SceneObject& ramp = rig.world.CreateObject("Ramp");
    float length = 12;
    float rad = c.degrees * kDegToRad;
    // The centre is found from the foot: half the length up the slope, then half the thickness of
    // 1 down, at right angles to the surface. At 25 degrees that gives y = 0.423 * 6 - 0.906 * 0.5
    // = 2.08 and z = 2 + 5.44 + 0.21 = 7.65, so the top face meets the ground at z = 2.
    ramp.transform().SetPosition(Vec3(0, std::sin(rad) * length * 0.5f - std::cos(rad) * 0.5f,
                                      2 + std::cos(rad) * length * 0.5f + std::sin(rad) * 0.5f));
    ramp.transform().SetRotation(FromEuler(Vec3(-c.degrees, 0, 0)));
    ramp.AddComponent<BoxCollider>().size = Vec3(10, 1, length);
    rig.Set("moveY", 1);
    rig.Frames(75);
    Vec3 at = rig.Position();
    // Height of the ramp's surface under the player: at z = 4 on the 25 degree ramp it is 2 *
    // 0.466 = 0.93.
    float rampHeightAt = (at.z - 2) * std::tan(rad);
    if (c.walkable) {
      ASSERT_GT(at.z, 4.0f) << "walked up the ramp";
      EXPECT_NEAR(at.y, rampHeightAt, 0.1f) << "on its surface";
      EXPECT_TRUE(rig.motor->onGround);
      rig.Set("moveY", 0);
      // 0.4 s to come to rest, then 2 s of standing: the comparison covers only the second part,
      // so the braking distance does not count as creeping.
      rig.Frames(20);
      Vec3 stopped = rig.Position();
      rig.Frames(100);
      EXPECT_LT(Distance(rig.Position(), stopped), 0.02f) << "no creeping down the slope";
    } else {
      EXPECT_LT(at.y, 0.6f) << "did not get far up the steep face";
    }
  }
}

// Reads the player's input from its own hooks; it sits earlier in the scene than the player.
class InputReader : public Component {
 public:
  Ref<PlayerInput> input;
  // Counts frames, not presses: a jumpPressed that stayed up for two frames would give 2.
  int fixedJumps = 0, updateJumps = 0;
  void FixedUpdate() override { fixedJumps += input && input->jumpPressed; }
  void Update() override { updateJumps += input && input->jumpPressed; }
};

TEST(PlayerInput, EveryHookOfTheFrameSeesThatFramesButtons) {
  World world;
  InputSystem& in = world.GetSystem<InputSystem>();
  auto& reader = world.CreateObject("Reader").AddComponent<InputReader>();
  SceneObject& player = world.CreateObject("Player");
  auto& input = player.AddComponent<PlayerInput>();
  input.readDevices = false;
  reader.input = &input;
  world.Step(0.02f);
  in.SetScriptedValue("jump", 1);
  in.SetScriptedValue("moveY", 0.5f);
  in.SetScriptedValue("slot3", 1);
  world.Step(0.02f);
  EXPECT_EQ(reader.fixedJumps, 1) << "the physics step of the press frame saw it";
  EXPECT_EQ(reader.updateJumps, 1);
  EXPECT_TRUE(input.slotKeyPressed[3]);
  EXPECT_FALSE(input.slotKeyPressed[2]);
  EXPECT_FLOAT_EQ(input.moveY, 0.5f);
  world.Step(0.02f);  // still held: a press lasts one frame, an axis stays
  EXPECT_FALSE(input.jumpPressed);
  EXPECT_FALSE(input.slotKeyPressed[3]);
  EXPECT_FLOAT_EQ(input.moveY, 0.5f);
  EXPECT_EQ(reader.updateJumps, 1);

  // Keys and mouse feed the same fields.
  input.readDevices = true;
  in.SetKey(Key::W, true);
  in.SetKey(Key::F, true);
  in.AddMouseDelta(Vec2(10, 0));
  // The scripted axis goes back to 0, so the 1.0 read below can come only from the key.
  in.SetScriptedValue("moveY", 0);
  world.Step(0.02f);
  EXPECT_FLOAT_EQ(input.moveY, 1.0f);
  EXPECT_TRUE(input.usePressed);
  EXPECT_FLOAT_EQ(input.lookX, 10 * input.mouseSensitivity);
}

TEST(PlayerInput, SeesItsFramesInputEvenWhenItComesUpBeforeTheInputSystem) {
  World world;  // no systems yet: the PlayerInput brings up its own system before the InputSystem
  auto& input = world.CreateObject("Player").AddComponent<PlayerInput>();
  // This has to stay below the AddComponent call. Asking for the InputSystem first would build the
  // other order, and the test would no longer cover the late one.
  InputSystem& in = world.GetSystem<InputSystem>();
  world.Step(0.02f);
  in.SetScriptedValue("jump", 1);
  world.Step(0.02f);
  EXPECT_TRUE(input.jumpPressed) << "the input latched before the PlayerInput read it";
}

TEST(PlayerInput, MeleeIsPressedForOneFrameFromVTheMiddleButtonOrAScript) {
  struct Case {
    const char* name;
    Key key;             // Key::None: scripted
    const char* script;  // the scripted value's name
  };
  const Case cases[] = {{"B", Key::B, ""},
                        {"Mouse2", Key::Mouse2, ""},
                        {"script melee", Key::None, "melee"},
                        {"script meleePressed", Key::None, "meleePressed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    InputSystem& in = world.GetSystem<InputSystem>();
    auto& input = world.CreateObject("Player").AddComponent<PlayerInput>();
    world.Step(0.02f);
    EXPECT_FALSE(input.meleePressed);
    auto hold = [&](bool down) {
      if (c.key != Key::None)
        in.SetKey(c.key, down);
      else
        in.SetScriptedValue(c.script, down ? 1.0f : 0.0f);
    };
    hold(true);
    world.Step(0.02f);
    EXPECT_TRUE(input.meleePressed);
    EXPECT_FALSE(input.firePressed) << "melee is a button of its own";
    world.Step(0.02f);
    EXPECT_FALSE(input.meleePressed) << "held, it counts once";
    // The release needs a frame of its own; without it the input would look held throughout and
    // the second press would not count.
    hold(false);
    world.Step(0.02f);
    hold(true);
    world.Step(0.02f);
    EXPECT_TRUE(input.meleePressed) << "a new press";
  }
}

TEST_F(PlayerTest, LookTurnsThePlayerAndClampsThePitch) {
  // The scripted look is taken as degrees for one frame, so 90 makes a quarter turn. Left set, it
  // would add another 90 on each frame.
  Set("lookX", 90);
  Frames(1);
  Set("lookX", 0);
  Vec3 forward = player->transform().Forward();
  EXPECT_NEAR(forward.x, 1.0f, 1e-3f) << "a positive yaw turns towards +X";
  // Walking forward now goes along +X.
  Set("moveY", 1);
  Frames(50);
  Set("moveY", 0);
  EXPECT_GT(Position().x, 3.0f);
  EXPECT_NEAR(Position().z, 0.0f, 0.05f);

  // Pitch runs against lookY: looking down raises it. -200 and then 400 overshoot the whole range,
  // so each ends on a limit.
  Set("lookY", -200);  // far down
  Frames(1);
  EXPECT_FLOAT_EQ(view->pitch, view->maxPitch);
  Set("lookY", 400);  // far up
  Frames(1);
  Set("lookY", 0);
  EXPECT_FLOAT_EQ(view->pitch, view->minPitch);
  Frames(1);
  Vec3 look = view->transform().Forward();
  EXPECT_GT(look.y, 0.99f) << "the camera looks up, pitched only on itself";
  EXPECT_NEAR(player->transform().Up().y, 1.0f, 1e-4f) << "the body stays upright";

  // A short press of the view toggle goes to third person: the camera sits behind the player.
  Set("lookY", view->minPitch);  // level again
  // lookY is subtracted from the pitch, so feeding in the pitch itself levels the view: at -85 it
  // gives -85 - (-85) = 0.
  Frames(1);
  Set("lookY", 0);
  Press("viewToggleHeld");
  // It is the release that tells a short press from a hold, and this frame is the first to see it.
  Frames(1);
  EXPECT_TRUE(view->thirdPersonView);
  EXPECT_FALSE(view->isOrbiting);
  Vec3 fromPlayer = view->transform().position() - Position();
  EXPECT_LT(Dot(fromPlayer, player->transform().Forward()), -2.0f) << "behind";
  // Held, it orbits: the look turns the camera round the player, not the player.
  Vec3 facing = player->transform().Forward();
  Set("viewToggleHeld", 1);
  Frames(20);
  EXPECT_TRUE(view->isOrbiting);
  // 30 degrees on each of three frames make the 90 of orbitYaw checked below.
  Set("lookX", 30);
  Frames(3);
  Set("lookX", 0);
  Set("viewToggleHeld", 0);
  EXPECT_NEAR(Dot(player->transform().Forward(), facing), 1.0f, 1e-4f);
  EXPECT_NEAR(view->orbitYaw, 90.0f, 1e-3f);
}

TEST_F(PlayerTest, AimNarrowsTheViewAndZooms) {
  AimSights& sights = *player->GetComponent<AimSights>();
  Camera& camera = *Camera::main();
  EXPECT_FLOAT_EQ(camera.fieldOfView, sights.defaultFieldOfView);
  Set("aim", 1);
  Frames(50);
  EXPECT_TRUE(avatar->isZoomed);
  EXPECT_NEAR(camera.fieldOfView, sights.aimFieldOfView, 0.5f);
  // aim is still held at 1 here, so the flag alone has to bring the sights down.
  sights.reloadInProgress = true;  // no aiming while reloading
  Frames(50);
  EXPECT_FALSE(avatar->isZoomed);
  EXPECT_NEAR(camera.fieldOfView, sights.defaultFieldOfView, 0.5f);
}

TEST_F(PlayerTest, TakeHitShowsTheHealthBeforeTheHitThenSubtracts) {
  size_t before = hud->health.size();
  avatar->TakeHit(25, nullptr, false);
  // No frame has run since the hit, so the one new call comes from TakeHit itself. Its value of
  // 1.0 is 100 / 100, read before the 25 is taken off.
  ASSERT_EQ(hud->health.size(), before + 1);
  EXPECT_FLOAT_EQ(hud->health.back().value, 1.0f);
  EXPECT_FLOAT_EQ(hud->health.back().lifePointsAtCall, 100.0f) << "called before the damage";
  EXPECT_FLOAT_EQ(avatar->lifePoints, 75.0f);
  EXPECT_EQ(player->GetComponent<AudioSource>()->oneShotCount(), 1) << "the hurt sound";
  Frames(1);  // the after-update call shows the new health
  EXPECT_FLOAT_EQ(hud->health.back().value, 0.75f);
  avatar->TakeHit(10, &player->transform(), true);
  // 75 / 100, the health before this hit; the 10 is taken off after the call, which leaves 65.
  EXPECT_FLOAT_EQ(hud->health.back().value, 0.75f);
  EXPECT_FLOAT_EQ(avatar->lifePoints, 65.0f);
  EXPECT_TRUE(hud->journal.empty()) << "no death, no pause";
}

TEST(PlayerAvatar, DiesOnceBelowOneLifePointWithTheSeamCallsInOrder) {
  struct Case {
    int gameType;
    bool dies;
  };
  // Type 7 is neither of the two named constants and still dies; training is the case that keeps
  // the player alive.
  for (const Case c : {Case{PlayerAvatar::kGameTypeNormal, true},
                       Case{PlayerAvatar::kGameTypeTraining, false}, Case{7, true}}) {
    SCOPED_TRACE(c.gameType);
    World w;
    PlayerPrefs::SetInt(PlayerAvatar::kGameTypeKey, c.gameType);
    SceneObject& p = w.CreateObject("Player");
    auto& a = p.AddComponent<PlayerAvatar>();
    auto& h = w.CreateObject("Hud").AddComponent<FakeHud>();
    w.Step(PlayerRig::kFrame);
    EXPECT_EQ(a.gameType, c.gameType);
    a.TakeHit(99.5f, nullptr, false);  // 0.5 left: below 1 is dead
    // A dead player ignores this hit, so 0.5 remains. In training the life points are held at 1
    // instead, however far the two hits would take them below it.
    a.TakeHit(30, nullptr, false);
    w.Step(PlayerRig::kFrame);
    if (c.dies) {
      EXPECT_TRUE(a.dead);
      EXPECT_EQ(h.journal, (std::vector<std::string>{"game over on", "OnGameOver"}));
      EXPECT_FLOAT_EQ(a.lifePoints, 0.5f) << "a dead player takes no more damage";
    } else {
      EXPECT_FALSE(a.dead);
      EXPECT_TRUE(h.journal.empty());
      EXPECT_FLOAT_EQ(a.lifePoints, 1.0f) << "training keeps the player alive";
    }
  }
}

TEST_F(PlayerTest, PauseStopsTimeAndTheSecondPressRestoresIt) {
  // A scale other than 1 tells restoring the old value apart from resetting to the default.
  Time::SetTimeScale(0.5f);
  Frames(1);
  Press("pause");
  EXPECT_TRUE(avatar->paused);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(hud->journal, (std::vector<std::string>{"mute", "pause on"}));
  // Paused: frames run, nothing moves.
  Set("moveY", 1);
  Vec3 at = Position();
  Frames(20);
  EXPECT_EQ(Position(), at);
  Set("moveY", 0);
  Press("pause");
  EXPECT_FALSE(avatar->paused);
  EXPECT_EQ(Time::timeScale(), 0.5f);
  EXPECT_EQ(hud->journal, (std::vector<std::string>{"mute", "pause on", "pause off", "unmute"}));
  // Holding the button is one press.
  Frames(1);
  // The frame before this showed the release of the last press. The five held frames then add two
  // entries, "mute" and "pause on", for 4 + 2 = 6; toggling on each frame would add ten.
  Set("pause", 1);
  Frames(5);
  Set("pause", 0);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(hud->journal.size(), 6u);
}

TEST_F(PlayerTest, PickUpButtonShowsOnlyForUsableItemsInReachWithoutTriggerPickup) {
  struct Case {
    const char* name;
    float distance;  // from the eyes along the view
    const char* tag;
    bool pickupByTrigger;
    bool shown;
  };
  const Case cases[] = {
      {"usable in reach", 1.5f, "Usable", false, true},
      {"usable out of reach", 4.0f, "Usable", false, false},
      {"not usable", 1.5f, "Untagged", false, false},
      {"taken by walking into it", 1.5f, "Usable", true, false},
  };
  // The 1.5 and 4.0 of the table have to lie on either side of useReach, or the cases would not
  // test what they name.
  ASSERT_LT(1.5f, avatar->useReach);
  ASSERT_GT(4.0f, avatar->useReach);
  Vec3 eyes = Camera::main()->transform().position();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra 0.1 is half the box's depth, so its near face, not its centre, is at the given
    // distance: 1.5 + 0.1 - 0.1 = 1.5.
    SceneObject& item = Box("Item", eyes + Vec3(0, 0, c.distance + 0.1f), Vec3(0.2f, 0.2f, 0.2f), c.tag);
    avatar->pickupByTrigger = c.pickupByTrigger;
    hud->pickupButton.clear();
    Frames(2);
    ASSERT_EQ(hud->pickupButton.size(), 2u) << "one check per frame";
    EXPECT_EQ(hud->pickupButton.back(), c.shown);
    world.DestroyImmediate(item);
  }
  // Nothing in front: hidden.
  Frames(1);
  EXPECT_FALSE(hud->pickupButton.back());
  EXPECT_FALSE(avatar->useTarget);
}

TEST_F(PlayerTest, PickUpFromColliderReachesReceiversUpTheHierarchy) {
  // Crate holds Lid, and Lid holds Handle, which has the collider but no receiver. The call has to
  // climb from Handle and reach both receivers, not stop at the nearest.
  SceneObject& crate = world.CreateObject("Crate");
  crate.transform().SetPosition(Vec3(10, 0, 10));  // away from the player
  auto& onCrate = crate.AddComponent<FakeItem>();
  SceneObject& lid = world.CreateObject("Lid", crate);
  auto& onLid = lid.AddComponent<FakeItem>();
  SceneObject& handle = world.CreateObject("Handle", lid);
  auto& shape = handle.AddComponent<BoxCollider>();
  SceneObject& other = world.CreateObject("Other");
  other.transform().SetPosition(Vec3(-10, 0, 10));
  auto& elsewhere = other.AddComponent<FakeItem>();

  avatar->PickUpFromCollider(shape);
  EXPECT_EQ(onLid.takenBy, std::vector<std::string>{"Player"});
  EXPECT_EQ(onCrate.takenBy, std::vector<std::string>{"Player"});
  EXPECT_TRUE(elsewhere.takenBy.empty());
  // A collider without a receiver anywhere above it is no error.
  avatar->PickUpFromCollider(other.AddComponent<BoxCollider>());
  EXPECT_TRUE(elsewhere.takenBy.size() == 1) << "a receiver on the collider's own object answers";

  // With useTakesItem the use button takes the item under the ray.
  avatar->useTakesItem = true;
  Vec3 eyes = Camera::main()->transform().position();
  // The near face is 1.2 - 0.15 = 1.05 from the eyes, inside the reach, and the box has the tag
  // the use check looks for.
  SceneObject& box = Box("Ammo", eyes + Vec3(0, 0, 1.2f), Vec3(0.3f, 0.3f, 0.3f), "Usable");
  auto& ammo = box.AddComponent<FakeItem>();
  Frames(3);
  EXPECT_TRUE(ammo.takenBy.empty()) << "not without the button";
  Press("use");
  EXPECT_EQ(ammo.takenBy, std::vector<std::string>{"Player"});
}

TEST(PlayerTemplates, BadPlayerDataIsRejectedWhenLoaded) {
  World world;
  world.assets().SetRoot(WF_SOURCE_DIR "/tests/fixtures");
  Diagnostics diagnostics;
  EXPECT_EQ(world.assets().LoadTemplate("kit/player_bad.json", diagnostics), nullptr);
  std::string all = diagnostics.ToString();
  // The load gathers its errors instead of stopping at the first: one report holds the path of the
  // component and three broken rules.
  EXPECT_NE(all.find("/root/components/0"), std::string::npos) << all;
  EXPECT_NE(all.find("walkSpeed <= runSpeed"), std::string::npos) << all;
  EXPECT_NE(all.find("maxLifePoints > 0"), std::string::npos) << all;
  EXPECT_NE(all.find("minPitch <= maxPitch"), std::string::npos) << all;
}

}  // namespace
}  // namespace wf
