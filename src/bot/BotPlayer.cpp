// The bot. Sections: tracking creatures | choosing and aiming | the input it writes | counting | the
// summary.
#include "bot/BotPlayer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "creatures/AIHealthManager.h"
#include "creatures/AnimalAI.h"
#include "creatures/GorillaAI.h"
#include "level/LevelManager.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/AmmoBox.h"
#include "platform/kit/CreatureDamageReceiver.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/WeaponItem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"

namespace wf {

namespace {

constexpr float kRadToDeg = 57.29577951308232f;

// --- Tracking creatures ----------------------------------------------------------------------------

// The template a creature came from: its root object's name without a copy suffix ("Wolf (2)").
std::string TemplateName(const SceneObject& root) {
  std::string name = root.name();
  if (size_t cut = name.find(" ("); cut != std::string::npos) name.resize(cut);
  return name;
}

// Where to aim: the middle of the creature's colliders, else a little above its feet.
Vec3 AimPoint(SceneObject& root) {
  std::vector<Collider*> colliders = root.GetComponentsInChildren<Collider>();
  for (Collider* collider : colliders)
    if (collider->enabled() && !collider->isTrigger) return collider->bounds().center;
  return root.transform().position() + Vec3(0, 0.8f, 0);
}

// Yaw (positive right, 0 along +Z) and pitch (positive down) of a direction, in degrees.
float YawOf(const Vec3& d) {
  return std::atan2(d.x, d.z) * kRadToDeg;
}
float PitchOf(const Vec3& d) {
  return -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadToDeg;
}

struct Tracked {
  Ref<Component> receiver;
  std::string templateName;
  bool alive = false;    // alive and active: a target, and a kill when it stops being one
  bool isAlive = false;  // the health's flag alone: its turning false is the creature's death
  int body = -1;         // index in Impl::bodies once dead
  int gorilla = -1;      // index in BotSummary::gorillas for a gorilla
  Ref<GorillaAI> gorillaAI;
};

// A creature that died during the run.
struct Body {
  double diedAt = 0;      // game time of the frame of the fatal hit
  double removedAt = -1;  // game time of the frame its object went, -1 while it is there
  bool removable = false;
  bool late = false;
};

}  // namespace

struct BotPlayer::Impl {
  World& world;
  BotSettings settings;
  std::vector<Tracked> tracked;
  std::vector<Body> bodies;
  size_t firstOpenBody = 0;  // bodies before it are removed or late: nothing left to watch
  BotSummary summary;
  std::vector<double> frameMs;
  bool coinsRead = false;
  bool wasDead = false;
  Ref<LevelManager> levelManager;
  double nextLevelSearch = 0;

  // Input state kept between frames: presses need a frame with the value back at 0.
  bool reloadHeldLastFrame = false;
  bool fireHeldLastFrame = false;
  bool useHeldLastFrame = false;
  int lastReserve = -1;  // the held weapon's reserve after the last frame, -1: none held
  Vec3 lastPosition{0};
  float stuckFor = 0;     // seconds walking forward without getting anywhere
  float sidestepFor = 0;  // seconds of sidestep left
  float sidestepSign = 1;

  Impl(World& w, BotSettings s) : world(w), settings(std::move(s)) {}

  // A receiver that is not creature health has no death to watch: it counts as alive.
  static bool Alive(const Component& receiver) {
    const auto* health = dynamic_cast<const AIHealthManager*>(&receiver);
    return !health || health->isAlive;
  }

  static bool Prey(SceneObject& root) {
    const AnimalAI* animal = root.GetComponent<AnimalAI>();
    return animal && animal->escapeFromPlayer;
  }

  // Adds creatures that appeared since the last frame and refreshes every one's alive flag; a
  // creature that went from alive to dead is a kill of its template. Deaths and removals are stamped
  // with the game time of the frame just run: hits and delayed destroys happen inside a frame, and time
  // does not move between frames.
  void Track(bool countDeaths) {
    const double now = world.time().time;
    for (const Tracked& t : tracked)
      if (!t.receiver && t.body >= 0 && bodies[t.body].removedAt < 0) bodies[t.body].removedAt = now;
    std::erase_if(tracked, [](const Tracked& t) { return !t.receiver; });
    std::unordered_set<const Component*> known;
    known.reserve(tracked.size());
    for (Tracked& t : tracked) {
      known.insert(t.receiver.Get());
      const bool isAliveNow = Alive(*t.receiver);
      const bool alive = t.receiver->isActiveAndEnabled() && isAliveNow;
      if (t.alive && !alive && countDeaths) {
        summary.killsByTemplate[t.templateName] += 1;
        summary.kills += 1;
      }
      if (t.isAlive && !isAliveNow && t.body < 0) {
        // Read at death: the destroy is asked for by the fatal hit, from this flag.
        const bool removable = RemovesBody(*t.receiver);
        t.body = static_cast<int>(bodies.size());
        bodies.push_back({now, -1, removable, false});
      }
      t.alive = alive;
      t.isAlive = isAliveNow;
    }
    for (CreatureDamageReceiver* receiver : world.FindObjectsOfType<CreatureDamageReceiver>()) {
      if (known.count(receiver)) continue;
      Tracked t;
      t.receiver = Ref<Component>(receiver);
      t.templateName = TemplateName(receiver->transform().root().object());
      t.isAlive = Alive(*receiver);
      t.alive = t.isAlive;
      if (GorillaAI* gorilla = receiver->transform().root().object().GetComponent<GorillaAI>()) {
        t.gorillaAI = Ref<GorillaAI>(gorilla);
        t.gorilla = static_cast<int>(summary.gorillas.size());
        summary.gorillas.push_back({gorilla->object().name(), gorilla->isMainBoss});
      }
      tracked.push_back(std::move(t));
    }
    WatchBodies(now);
    // The gorilla's own counts; a destroyed gorilla keeps the last ones read.
    for (const Tracked& t : tracked)
      if (const GorillaAI* gorilla = t.gorillaAI.Get()) {
        BotGorilla& g = summary.gorillas[t.gorilla];
        g.leaps = gorilla->leaps;
        g.landings = gorilla->landings;
        g.bounds = gorilla->bounds;
        g.grabs = gorilla->grabs;
        g.throws = gorilla->throws;
      }
    int living = 0;
    for (const Tracked& t : tracked)
      living += t.alive ? 1 : 0;
    summary.creaturesPeak = std::max(summary.creaturesPeak, living);
  }

  // A body the fatal hit should have destroyed, still there past the delay and a frame, is late.
  void WatchBodies(double now) {
    const double due = settings.bodyRemovalDelay + world.time().deltaTime + kTimeSlack;
    for (size_t i = firstOpenBody; i < bodies.size(); ++i) {
      Body& b = bodies[i];
      if (b.removable && b.removedAt < 0 && !b.late && now - b.diedAt > due) b.late = true;
    }
    // Bodies die in time order, so the ones with nothing left to watch gather at the front.
    while (firstOpenBody < bodies.size()) {
      const Body& b = bodies[firstOpenBody];
      if (b.removable && b.removedAt < 0 && !b.late) break;
      ++firstOpenBody;
    }
  }

  static bool RemovesBody(const Component& receiver) {
    const auto* health = dynamic_cast<const AIHealthManager*>(&receiver);
    return health && health->removeBodyOnDie;
  }

  static constexpr double kTimeSlack = 1e-4;  // seconds: game time is a sum of float frame steps

  LevelManager* FindLevelManager() {
    if (levelManager) return levelManager.Get();
    if (world.time().time < nextLevelSearch) return nullptr;
    nextLevelSearch = world.time().time + 1.0;  // the scan is long in a big scene: not every frame
    LevelManager* found = world.FindObjectOfType<LevelManager>(true);
    if (found) levelManager = Ref<LevelManager>(found);
    return found;
  }

  void ReadLevel() {
    if (LevelManager* level = FindLevelManager())
      summary.levelsReached = std::max(summary.levelsReached, level->currentLevel);
  }

  int Coins() { return world.GetSystem<Preferences>().GetInt(settings.coinsKey); }

  WeaponItem* HeldWeapon(PlayerAvatar& avatar) {
    if (WeaponItem* item = avatar.weaponItem.Get(); item && item->IsHeld()) return item;
    for (WeaponItem* item : world.FindObjectsOfType<WeaponItem>())
      if (item->IsHeld()) return item;
    return nullptr;
  }

  // --- Choosing and aiming, and the input it writes ----------------------------------------------
  void Drive() {
    InputSystem& input = world.GetSystem<InputSystem>();
    float moveX = 0, moveY = 0, lookX = 0, lookY = 0;
    bool fire = false, reload = false, sprint = false, next = false, use = false;
    auto write = [&] {
      input.SetScriptedValue("moveX", moveX);
      input.SetScriptedValue("moveY", moveY);
      input.SetScriptedValue("lookX", lookX);
      input.SetScriptedValue("lookY", lookY);
      input.SetScriptedValue("fire", fire ? 1.0f : 0.0f);
      input.SetScriptedValue("reload", reload ? 1.0f : 0.0f);
      input.SetScriptedValue("sprint", sprint ? 1.0f : 0.0f);
      input.SetScriptedValue("next", next ? 1.0f : 0.0f);
      input.SetScriptedValue("use", use ? 1.0f : 0.0f);
      reloadHeldLastFrame = reload;
      useHeldLastFrame = use;
      fireHeldLastFrame = fire;
      if (fire) summary.shots += 1;
    };

    PlayerAvatar* avatar = world.FindObjectOfType<PlayerAvatar>();
    Camera* camera = Camera::main();
    if (!avatar || avatar->dead || !camera || world.time().timeScale <= 0) return write();
    const float dt = std::max(world.time().fixedDeltaTime, 1e-3f);  // a frame's length is not known yet
    const Transform& view = camera->transform();
    const Vec3 eye = view.position();
    const Vec3 forward = view.Forward();
    const Vec3 feet = avatar->transform().position();

    // The nearest living attacker; prey only when no attacker is left (it runs, and the wave does
    // not wait for it).
    SceneObject* target = nullptr;
    float best = INFINITY;
    bool bestIsPrey = true;
    for (const Tracked& t : tracked) {
      if (!t.alive || !t.receiver) continue;
      SceneObject& root = t.receiver->transform().root().object();
      if (!root.activeInHierarchy()) continue;
      const bool prey = Prey(root);
      const float d = Distance(root.transform().position(), feet);
      if ((bestIsPrey && !prey) || (prey == bestIsPrey && d < best)) {
        target = &root;
        best = d;
        bestIsPrey = prey;
      }
    }

    WeaponItem* weapon = HeldWeapon(*avatar);
    const float maxTurn = settings.turnSpeed * dt;
    auto lookAt = [&](const Vec3& point) {
      const Vec3 to = point - eye;
      lookX = Clamp(DeltaAngle(YawOf(forward), YawOf(to)), -maxTurn, maxTurn);
      lookY = -Clamp(PitchOf(to) - PitchOf(forward), -maxTurn, maxTurn);  // positive lookY looks up
    };
    // Stuck against something while walking: sidestep for a moment.
    auto unstick = [&] {
      const float moved = Length(Vec3(feet.x - lastPosition.x, 0, feet.z - lastPosition.z));
      lastPosition = feet;
      if (sidestepFor > 0) {
        sidestepFor -= dt;
        moveX = sidestepSign;
      } else if (moveY != 0 && moved < 0.01f) {
        stuckFor += dt;
        if (stuckFor > 0.75f) {
          stuckFor = 0;
          sidestepFor = 0.8f;
          sidestepSign = -sidestepSign;
        }
      } else {
        stuckFor = 0;
      }
    };

    const bool clipEmpty = weapon && weapon->clipAmmo <= 0;
    if (weapon && !weapon->reloading && weapon->reserveAmmo > 0 && !reloadHeldLastFrame &&
        (clipEmpty || (!target && weapon->clipAmmo < weapon->clipSize)))
      reload = true;
    // Out of cartridges altogether: try the next weapon (a press every other frame).
    if (weapon && clipEmpty && weapon->reserveAmmo <= 0 && !weapon->isMelee)
      next = (world.time().frameCount % 2) == 0;

    // Low on spare cartridges: fetch more while no attacker is close, or at once with none left at all.
    if (weapon && !weapon->isMelee && !weapon->isGrenade) {
      const bool dry = clipEmpty && weapon->reserveAmmo <= 0;
      const bool low = weapon->reserveAmmo < settings.lowReserve;
      const bool attackerNear = target && !bestIsPrey && best < settings.ammoSafeRange;
      if (dry || (low && !attackerNear))
        if (AmmoBox* box = NearestBox(feet)) {
          FetchAmmo(*box, *avatar, feet, eye, forward, lookAt, moveY, sprint, use);
          unstick();
          return write();
        }
    }

    if (!target) return write();

    const Vec3 aim = AimPoint(*target);
    const Vec3 toTarget = aim - eye;
    const float distance = Length(toTarget);
    lookAt(aim);

    // Fires when the view is on the target and nothing solid is in between.
    const float error = AngleBetween(forward, toTarget);
    if (weapon && !clipEmpty && !weapon->reloading && distance < settings.fireRange &&
        error < settings.fireAngle) {
      RaycastHit hit;
      const uint32_t mask = weapon->rayMask.value;
      bool clear = true;
      if (Physics::Raycast(eye, forward, hit, distance + 1, mask, QueryTriggers::Ignore) && hit.collider)
        clear = hit.collider->transform().IsChildOf(target->transform());
      // One shot per press for a weapon that is not automatic.
      fire = clear && (weapon->automatic || !fireHeldLastFrame);
    }

    // Range: back off when the target is at the bite or when hurt, else close in.
    const float groundDistance = Length(Vec3(aim.x - feet.x, 0, aim.z - feet.z));
    const bool hurt =
        avatar->maxLifePoints > 0 && avatar->lifePoints / avatar->maxLifePoints < settings.hurtFraction;
    const bool facing = std::abs(DeltaAngle(YawOf(forward), YawOf(toTarget))) < 45;
    if (groundDistance < settings.closeRange || (hurt && groundDistance < settings.hurtRange)) {
      moveY = -1;
      sprint = false;
    } else if (groundDistance > settings.engageRange && facing) {
      moveY = 1;
      sprint = groundDistance > 2 * settings.engageRange && !fire;
    }

    unstick();
    write();
  }

  // The nearest ammunition box in the scene, or null.
  AmmoBox* NearestBox(const Vec3& feet) {
    AmmoBox* nearest = nullptr;
    float best = INFINITY;
    for (AmmoBox* box : world.FindObjectsOfType<AmmoBox>()) {
      if (!box->isActiveAndEnabled()) continue;
      const float d = Distance(box->transform().position(), feet);
      if (d < best) {
        nearest = box;
        best = d;
      }
    }
    return nearest;
  }

  // Walks up to the box and, once the use ray is on it (the pick-up button shows), presses use.
  template <class LookAt>
  void FetchAmmo(AmmoBox& box, PlayerAvatar& avatar, const Vec3& feet, const Vec3& eye, const Vec3& forward,
                 LookAt& lookAt, float& moveY, bool& sprint, bool& use) {
    Vec3 point = box.transform().position() + Vec3(0, 0.15f, 0);
    if (Collider* collider = box.GetComponentInChildren<Collider>()) point = collider->bounds().center;
    lookAt(point);
    const float ground = Length(Vec3(point.x - feet.x, 0, point.z - feet.z));
    if (ground > kUseStandOff) {
      if (std::abs(DeltaAngle(YawOf(forward), YawOf(point - eye))) < 45) moveY = 1;
      sprint = ground > 8;
    } else if (ground < 0.5f) {
      moveY = -1;  // standing over it: the ray cannot reach down past the body
    }
    Collider* onRay = avatar.useTarget.Get();
    if (onRay && onRay->transform().IsChildOf(box.transform()) && !useHeldLastFrame) use = true;
  }

  static constexpr float kUseStandOff = 1.2f;  // units from the box to stand at: within the use reach
};

BotPlayer::BotPlayer(World& world, BotSettings settings)
    : impl_(std::make_unique<Impl>(world, std::move(settings))) {}

BotPlayer::~BotPlayer() = default;

std::string BotPlayer::SummaryJson() const {
  return Summary().ToJson();
}

std::unique_ptr<ScenarioPlayer> MakeBotPlayer(World& world) {
  return std::make_unique<BotPlayer>(world);
}

void BotPlayer::BeforeStep() {
  impl_->Track(true);
  impl_->Drive();
}

void BotPlayer::AfterStep(double frameMs) {
  Impl& im = *impl_;
  if (frameMs >= 0) im.frameMs.push_back(frameMs);
  im.Track(true);
  im.ReadLevel();
  // The first frame runs the scene's Starts, which may give a fresh store its starting coins: the
  // balance to compare with is the one after it.
  if (!im.coinsRead) {
    im.coinsRead = true;
    im.summary.coinsAtStart = im.Coins();
  }
  im.summary.coinsAtEnd = im.Coins();
  if (PlayerAvatar* avatar = im.world.FindObjectOfType<PlayerAvatar>()) {
    WeaponItem* weapon = im.HeldWeapon(*avatar);
    const int reserve = weapon ? weapon->reserveAmmo : -1;
    if (weapon && im.lastReserve >= 0 && reserve > im.lastReserve) im.summary.refills += 1;
    im.lastReserve = reserve;
  }
  if (!im.wasDead)
    if (PlayerAvatar* avatar = im.world.FindObjectOfType<PlayerAvatar>(); avatar && avatar->dead) {
      im.wasDead = true;
      im.summary.playerDied = true;
      im.summary.playerDeathTime = im.world.time().time;
    }
}

BotSummary BotPlayer::Summary() const {
  BotSummary s = impl_->summary;
  std::vector<double> ms = impl_->frameMs;
  s.frames = static_cast<int64_t>(ms.size());
  if (!ms.empty()) {
    double total = 0;
    for (double v : ms)
      total += v;
    s.frameMsMean = total / static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    // The nearest-rank 99th percentile.
    size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ms.size())));
    s.frameMsP99 = ms[std::clamp<size_t>(rank, 1, ms.size()) - 1];
    s.frameMsMax = ms.back();
  }
  for (const Body& b : impl_->bodies) {
    s.bodies.died += 1;
    if (b.late) s.bodies.lateRemovals += 1;
    if (b.removedAt >= 0) {
      s.bodies.removed += 1;
      const double delay = b.removedAt - b.diedAt;
      if (s.bodies.removalDelayMin < 0 || delay < s.bodies.removalDelayMin) s.bodies.removalDelayMin = delay;
      s.bodies.removalDelayMax = std::max(s.bodies.removalDelayMax, delay);
    } else if (!b.removable) {
      s.bodies.kept += 1;
    } else if (!b.late) {
      s.bodies.waiting += 1;
    }
  }
  return s;
}

// --- The summary ---------------------------------------------------------------------------------

namespace {
double Rounded(double v, double scale) {
  return std::round(v * scale) / scale;
}
}  // namespace

std::string BotSummary::ToJson() const {
  Json kills = Json::object();
  for (const auto& [name, count] : killsByTemplate)
    kills[name] = count;
  Json gorillaList = Json::array();
  for (const BotGorilla& g : gorillas)
    gorillaList.push_back({{"name", g.name},
                           {"boss", g.boss},
                           {"leaps", g.leaps},
                           {"landings", g.landings},
                           {"bounds", g.bounds},
                           {"grabs", g.grabs},
                           {"throws", g.throws}});
  Json j{{"levelsReached", levelsReached},
         {"kills", kills},
         {"killsTotal", this->kills},
         {"coinsAtStart", coinsAtStart},
         {"coinsAtEnd", coinsAtEnd},
         {"coinsEarned", coinsEarned()},
         {"playerDied", playerDied},
         {"playerDeathTime", playerDied ? Json(Rounded(playerDeathTime, 1e3)) : Json(nullptr)},
         {"shots", shots},
         {"refills", refills},
         {"creaturesPeak", creaturesPeak},
         {"frameMs", Json{{"frames", frames},
                          {"mean", Rounded(frameMsMean, 1e4)},
                          {"p99", Rounded(frameMsP99, 1e4)},
                          {"max", Rounded(frameMsMax, 1e4)}}},
         {"bodies",
          Json{{"died", bodies.died},
               {"removed", bodies.removed},
               {"kept", bodies.kept},
               {"waiting", bodies.waiting},
               {"lateRemovals", bodies.lateRemovals},
               {"removalDelay", bodies.removed > 0 ? Json{{"min", Rounded(bodies.removalDelayMin, 1e4)},
                                                          {"max", Rounded(bodies.removalDelayMax, 1e4)}}
                                                   : Json(nullptr)}}},
         {"gorillas", gorillaList}};
  return j.dump();
}

std::string BotSummary::ToText() const {
  std::string out;
  out += fmt::format("levels reached: {}\n", levelsReached);
  std::string byTemplate;
  for (const auto& [name, count] : killsByTemplate)
    byTemplate += fmt::format("{}{} {}", byTemplate.empty() ? "" : ", ", count, name);
  out += fmt::format("kills: {}{}\n", kills, byTemplate.empty() ? "" : " (" + byTemplate + ")");
  out += fmt::format("coins earned: {} ({} -> {})\n", coinsEarned(), coinsAtStart, coinsAtEnd);
  out += playerDied ? fmt::format("the player died at {:.1f} s\n", playerDeathTime)
                    : std::string("the player survived\n");
  out += fmt::format(
      "frame cost: {:.3f} ms mean, {:.3f} ms at the 99th percentile, {:.3f} ms worst ({} frames)\n",
      frameMsMean, frameMsP99, frameMsMax, frames);
  out += fmt::format("bodies: {} died, {} removed", bodies.died, bodies.removed);
  if (bodies.removed > 0)
    out += fmt::format(" {:.2f} to {:.2f} s after death", bodies.removalDelayMin, bodies.removalDelayMax);
  out += fmt::format(", {} kept, {} waiting, {} late\n", bodies.kept, bodies.waiting, bodies.lateRemovals);
  for (const BotGorilla& g : gorillas)
    out += fmt::format("{}{}: {} leaps, {} landings, {} bounds, {} grabs, {} throws\n", g.name,
                       g.boss ? " (boss)" : "", g.leaps, g.landings, g.bounds, g.grabs, g.throws);
  return out;
}

}  // namespace wf
