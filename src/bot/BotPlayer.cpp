// The bot. Sections: tracking creatures | choosing and aiming | the input it writes | counting | the
// summary.
#include "bot/BotPlayer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>
#include <variant>

#include "combat/PlayerWeapons.h"
#include "creatures/AIHealthManager.h"
#include "creatures/AnimalAI.h"
#include "creatures/GorillaAI.h"
#include "level/LevelManager.h"
#include "platform/app/ProcessMemory.h"
#include "platform/core/EventList.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/AmmoBox.h"
#include "platform/kit/ArmsPickup.h"
#include "platform/kit/CreatureDamageReceiver.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/WeaponItem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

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

// Counts the bodies of `list` into `into`, as the summary reports them.
void CountBodies(const std::vector<Body>& list, BotBodies& into) {
  for (const Body& b : list) {
    into.died += 1;
    if (b.late) into.lateRemovals += 1;
    if (b.removedAt >= 0) {
      into.removed += 1;
      const double delay = b.removedAt - b.diedAt;
      if (into.removalDelayMin < 0 || delay < into.removalDelayMin) into.removalDelayMin = delay;
      into.removalDelayMax = std::max(into.removalDelayMax, delay);
    } else if (!b.removable) {
      into.kept += 1;
    } else if (!b.late) {
      into.waiting += 1;
    }
  }
}

// Frame times in a fixed histogram of logarithmic bins, so a run of any length keeps the same few
// kilobytes: the mean and the worst are exact, the 99th percentile is its bin's upper edge.
class FrameTimes {
 public:
  void Add(double ms) {
    ++count_;
    sum_ += ms;
    max_ = std::max(max_, ms);
    ++bins_[BinOf(ms)];
  }
  int64_t count() const { return count_; }
  double mean() const { return count_ > 0 ? sum_ / static_cast<double>(count_) : 0; }
  double max() const { return max_; }
  // The nearest-rank 99th percentile.
  double P99() const {
    if (count_ == 0) return 0;
    const auto rank =
        std::clamp<int64_t>(static_cast<int64_t>(std::ceil(0.99 * static_cast<double>(count_))), 1, count_);
    int64_t seen = 0;
    for (size_t i = 0; i < bins_.size(); ++i) {
      seen += bins_[i];
      if (seen >= rank) return std::min(UpperEdge(i), max_);
    }
    return max_;
  }

 private:
  static constexpr double kLowestMs = 1e-3;   // bin 0 holds everything up to its upper edge
  static constexpr int kBinsPerDecade = 120;  // neighbouring edges 2% apart
  static constexpr int kDecades = 8;          // up to 100 s a frame; slower ones share the last bin
  static size_t BinOf(double ms) {
    if (!(ms > kLowestMs)) return 0;
    const double bin = std::log10(ms / kLowestMs) * kBinsPerDecade;
    return std::min(static_cast<size_t>(bin), static_cast<size_t>(kBinsPerDecade * kDecades - 1));
  }
  static double UpperEdge(size_t bin) {
    return kLowestMs * std::pow(10.0, static_cast<double>(bin + 1) / kBinsPerDecade);
  }
  std::array<int64_t, kBinsPerDecade * kDecades> bins_{};
  int64_t count_ = 0;
  double sum_ = 0;
  double max_ = 0;
};

// A button whose click loads the scene of build index `index`.
bool LoadsScene(const Button& button, int index) {
  for (const EventList::Binding& b : button.onClick.bindings())
    if (b.operation && b.operation->name == "LoadScene" && std::holds_alternative<int>(b.arg) &&
        std::get<int>(b.arg) == index)
      return true;
  return false;
}

constexpr double kMemorySampleEvery = 3600;  // game seconds

}  // namespace

struct BotPlayer::Impl {
  World& world;
  BotSettings settings;
  std::vector<Tracked> tracked;
  std::vector<Body> bodies;
  size_t firstOpenBody = 0;  // bodies before it are removed or late: nothing left to watch
  BotSummary summary;
  FrameTimes frameTimes;
  double nextMemorySample = kMemorySampleEvery;
  bool coinsRead = false;
  // The game under way: from its LevelManager's coming up to its scene's going.
  bool inGame = false;
  bool wasDead = false;
  bool wasWon = false;
  bool restartClicked = false;
  double gameStartedAt = 0;   // game time the level came up
  double nextPausePress = 0;  // unscaled seconds before which the pause key is not pressed again
  bool pauseHeldLastFrame = false;
  BotBodies pastBodies;  // the bodies of the games that ended, counted
  Ref<LevelManager> levelManager;
  double nextLevelSearch = 0;

  // Input state kept between frames: presses need a frame with the value back at 0.
  bool reloadHeldLastFrame = false;
  bool fireHeldLastFrame = false;
  bool useHeldLastFrame = false;
  int lastReserve = -1;  // the held weapon's reserve after the last frame, -1: none held
  bool slotKeyHeldLastFrame = false;
  bool grenadeSelectHeldLastFrame = false;
  bool dropHeldLastFrame = false;
  Vec3 lastPosition{0};
  // The inventory, when the scene has one.
  Ref<PlayerWeapons> weapons;
  double nextWeaponsSearch = 0;
  float throwHoldLeft = 0;  // seconds the off-hand throw button stays down
  double nextThrowAt = 0;   // game time before which no grenade is thrown
  bool changeGrenadeType = false;
  double nextChoiceAt = 0;  // game time of the next choice of weapon by range
  Ref<Component> fetching;  // the pick-up being walked to
  double fetchingSince = 0;
  std::vector<Ref<Component>> unreachable;  // pick-ups given up on
  struct SlotState {
    bool carried = false;
    int reserve = 0;
    int shots = 0;
  };
  std::vector<SlotState> slotStates;
  int lastSlot = -1;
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
    if (inGame && !levelManager) EndGame();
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
    LevelManager* level = FindLevelManager();
    if (!level) return;
    if (!inGame) {
      inGame = true;
      gameStartedAt = world.time().time;
      nextPausePress = 0;
      summary.games.played += 1;
    }
    summary.levelsReached = std::max(summary.levelsReached, level->currentLevel);
    if (level->playerWon && !wasWon) {
      wasWon = true;
      summary.games.won += 1;
    }
  }

  // The level's scene went (a restart, or the menu): what its bodies came to is final, and nothing of it
  // is watched any more. Bodies the unload took are not removals, so they are counted before the next
  // Track would stamp them.
  void EndGame() {
    inGame = false;
    CountBodies(bodies, pastBodies);
    bodies.clear();
    for (const BotGorilla& g : summary.gorillas) {
      BotGorillaTotals& past = summary.pastGorillas;
      past.gorillas += 1;
      past.bosses += g.boss ? 1 : 0;
      past.leaps += g.leaps;
      past.landings += g.landings;
      past.bounds += g.bounds;
      past.grabs += g.grabs;
      past.throws += g.throws;
    }
    summary.gorillas.clear();  // the tracked ones that indexed it are dropped below
    firstOpenBody = 0;
    tracked.clear();
    wasDead = wasWon = restartClicked = false;
    nextLevelSearch = nextWeaponsSearch = 0;
    weapons = {};
    fetching = {};
    unreachable.clear();
    lastReserve = -1;
    slotStates.clear();
    lastSlot = -1;
    throwHoldLeft = 0;
    stuckFor = sidestepFor = 0;
  }

  // Once the game ended, the end panel's button that loads this level again, clicked where it is drawn.
  // A game past `restartAfter` is paused with the pause key (pressed for one frame, again each second
  // until the panel is up), and its pause panel's restart button is clicked like the end panels'.
  void ClickRestart() {
    if (!settings.restart) return;
    bool pause = false;
    const bool overTime =
        settings.restartAfter > 0 && world.time().time - gameStartedAt > settings.restartAfter;
    if (inGame && !restartClicked && (wasDead || wasWon || overTime)) {
      const int level = world.activeScene().buildIndex();
      if (level < 0) return;  // a scene outside the build list cannot be loaded again by index
      UiSystem& ui = world.GetSystem<UiSystem>();
      bool shown = false;
      for (Button* button : world.FindObjectsOfType<Button>())
        if (button->enabled() && button->interactable && LoadsScene(*button, level)) {
          shown = true;
          restartClicked = ui.Click(ui.WorldRect(*button).center()) == button;
          if (restartClicked && !wasDead && !wasWon) summary.games.cutShort += 1;
          break;
        }
      const double now = world.time().unscaledTime;  // game time stands still once paused
      if (!shown && overTime && !wasDead && !wasWon && !pauseHeldLastFrame && now >= nextPausePress) {
        pause = true;
        nextPausePress = now + 1.0;
      }
    }
    world.GetSystem<InputSystem>().SetScriptedValue("pause", pause ? 1.0f : 0.0f);
    pauseHeldLastFrame = pause;
  }

  void SampleMemory() {
    if (world.time().time < nextMemorySample) return;
    nextMemorySample += kMemorySampleEvery;
    const ProcessMemory memory = ReadProcessMemory();
    summary.memoryByHour.push_back({world.time().time, memory.residentKb, memory.peakResidentKb});
  }

  int Coins() { return world.GetSystem<Preferences>().GetInt(settings.coinsKey); }

  WeaponItem* HeldWeapon(PlayerAvatar& avatar) {
    if (WeaponItem* item = avatar.weaponItem.Get(); item && item->IsHeld()) return item;
    for (WeaponItem* item : world.FindObjectsOfType<WeaponItem>())
      if (item->IsHeld()) return item;
    return nullptr;
  }

  PlayerWeapons* FindWeapons() {
    if (weapons) return weapons.Get();
    if (world.time().time < nextWeaponsSearch) return nullptr;
    nextWeaponsSearch = world.time().time + 1.0;
    PlayerWeapons* found = world.FindObjectOfType<PlayerWeapons>();
    if (found) weapons = Ref<PlayerWeapons>(found);
    return found;
  }

  static bool Usable(const WeaponItem* item) {
    return item && item->isCarried && item->inSelectionCycle && !item->isGrenade && !item->isMelee &&
           item->clipAmmo + item->reserveAmmo > 0;
  }

  // The weapon for a target at `distance`: a scope far off, pellets close in, else the automatic
  // that deals most per second; the held one when nothing better is carried.
  int ChooseSlot(const PlayerWeapons& inventory, float distance) const {
    int best = -1;
    float bestScore = -1;
    for (int slot = 1; slot < inventory.WeaponSlotCount(); ++slot) {
      const WeaponItem* item = inventory.WeaponInSlot(slot);
      if (!Usable(item)) continue;
      float perSecond = static_cast<float>(item->damage * std::max(1, item->raysPerShot)) / item->fireRate;
      float score = perSecond * (item->automatic ? 1.0f : 0.6f);
      if (distance > kLongRange)
        score = item->aimFieldOfView > 0 ? 1e6f : score * (item->raysPerShot > 1 ? 0.1f : 1);
      if (distance < kCloseRange && item->raysPerShot > 1) score = 1e6f;
      if (distance >= kCloseRange && item->raysPerShot > 1) score *= 0.3f;  // pellets spread out
      if (score > bestScore) {
        best = slot;
        bestScore = score;
      }
    }
    return best;
  }

  // Living attackers within `radius` of `point`.
  int AttackersNear(const Vec3& point, float radius) const {
    int count = 0;
    for (const Tracked& t : tracked) {
      if (!t.alive || !t.receiver) continue;
      SceneObject& root = t.receiver->transform().root().object();
      if (root.activeInHierarchy() && !Prey(root) && Distance(root.transform().position(), point) < radius)
        ++count;
    }
    return count;
  }

  // A weapon or grenade crate lying in the world that is worth the walk: a weapon not carried that
  // still has cartridges, or grenades the inventory has room for.
  ArmsPickup* NearestWorthwhilePickup(const PlayerWeapons& inventory, const Vec3& feet) {
    ArmsPickup* nearest = nullptr;
    float best = kPickupReach;
    for (ArmsPickup* pickup : world.FindObjectsOfType<ArmsPickup>()) {
      if (std::find(unreachable.begin(), unreachable.end(), Ref<Component>(pickup)) != unreachable.end())
        continue;
      const WeaponItem* item = inventory.WeaponInSlot(pickup->weaponNumber);
      if (!item) continue;
      // Full hands: taking another weapon would let go of one that is carried, which it would then
      // walk back for.
      if (!item->isCarried && item->countsTowardTotal && inventory.TotalWeapons() >= inventory.MaxWeapons())
        continue;
      bool worth = item->isCarried ? item->reserveAmmo < item->reserveAmmoMax && item->isGrenade
                                   : item->clipAmmo + item->reserveAmmo > 0 || pickup->reserveAmmoGiven > 0;
      if (!worth) continue;
      const float d = Distance(pickup->transform().position(), feet);
      if (d < best) {
        nearest = pickup;
        best = d;
      }
    }
    return nearest;
  }

  static constexpr float kLongRange = 35;                // units: beyond it a scope is worth it
  static constexpr float kCloseRange = 9;                // units: within it pellets are
  static constexpr float kPickupReach = 45;              // units: how far it walks for a weapon lying about
  static constexpr float kThrowMin = 6, kThrowMax = 20;  // units: where a grenade is thrown at a pack
  static constexpr float kPackRadius = 8;                // units: attackers this near each other are a pack
  static constexpr int kPackSize = 2;

  // --- Choosing and aiming, and the input it writes ----------------------------------------------
  void Drive() {
    InputSystem& input = world.GetSystem<InputSystem>();
    float moveX = 0, moveY = 0, lookX = 0, lookY = 0;
    bool fire = false, reload = false, sprint = false, next = false, use = false;
    bool throwHeld = false, grenadeSelect = false, drop = false;
    int slotKey = 0;  // 1..9: the number key pressed this frame
    auto write = [&] {
      static constexpr std::array<const char*, 9> kSlotKeys = {"slot1", "slot2", "slot3", "slot4", "slot5",
                                                               "slot6", "slot7", "slot8", "slot9"};
      for (int n = 1; n <= 9; ++n)
        input.SetScriptedValue(kSlotKeys[static_cast<size_t>(n - 1)], slotKey == n ? 1.0f : 0.0f);
      input.SetScriptedValue("throwHeld", throwHeld ? 1.0f : 0.0f);
      input.SetScriptedValue("grenadeSelect", grenadeSelect ? 1.0f : 0.0f);
      input.SetScriptedValue("drop", drop ? 1.0f : 0.0f);
      slotKeyHeldLastFrame = slotKey != 0;
      grenadeSelectHeldLastFrame = grenadeSelect;
      dropHeldLastFrame = drop;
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

    PlayerWeapons* inventory = FindWeapons();
    const double now = world.time().time;
    const bool attackerClose = target && !bestIsPrey && best < settings.ammoSafeRange;
    if (inventory && (throwHoldLeft > 0 || inventory->pullGrenadeState)) {
      // An off-hand throw under way: keep the view on the pack, a little above it for the arc, and
      // let go once the grenade had time to come to hand.
      if (target) {
        const Vec3 to = AimPoint(*target) - eye;
        const float flat = Length(Vec3(to.x, 0, to.z));
        // The throw's arc: the elevation (radians) that carries a 14 m/s throw this far.
        const float lift = 0.5f * std::asin(std::min(1.0f, 9.81f * flat / (14.0f * 14.0f)));
        const Vec3 up =
            Vec3(to.x, 0, to.z) * (std::cos(lift) / std::max(flat, 0.01f)) + Vec3(0, std::sin(lift), 0);
        lookAt(eye + up * 10.0f);
      }
      throwHoldLeft -= dt;
      throwHeld = throwHoldLeft > 0;
      unstick();
      return write();
    }
    if (inventory && !inventory->switching && !inventory->displayingGrenade) {
      const WeaponItem* grenade = inventory->WeaponInSlot(inventory->grenadeWeapon);
      // Both grenade types get used: after a throw, the next quiet moment changes the type.
      // The press needs the weapon at rest (a firing weapon shuts the inventory's input).
      if (changeGrenadeType && !attackerClose && !grenadeSelectHeldLastFrame && weapon && !weapon->isFiring) {
        grenadeSelect = true;
        changeGrenadeType = false;
        return write();
      } else if (target && !bestIsPrey && best > kThrowMin && best < kThrowMax && now >= nextThrowAt &&
                 grenade && grenade->isCarried && grenade->reserveAmmo > 0 &&
                 AttackersNear(target->transform().position(), kPackRadius) >= kPackSize) {
        throwHoldLeft = 0.45f;
        throwHeld = true;
        nextThrowAt = now + 8.0;
        changeGrenadeType = true;
        return write();
      } else if (weapon && weapon->canBeDropped && !weapon->isMelee &&
                 weapon->clipAmmo + weapon->reserveAmmo <= 0 && inventory->currentWeapon != 0 &&
                 !dropHeldLastFrame) {
        drop = true;  // nothing left to shoot with it
      } else if (target && now >= nextChoiceAt && !slotKeyHeldLastFrame) {
        nextChoiceAt = now + 0.5;
        int wanted = ChooseSlot(*inventory, best);
        // An empty clip with an attacker close: another loaded weapon beats a reload.
        if (clipEmpty && attackerClose)
          for (int slot = 1; slot < inventory->WeaponSlotCount(); ++slot)
            if (const WeaponItem* other = inventory->WeaponInSlot(slot);
                slot != inventory->currentWeapon && Usable(other) && other->clipAmmo > 0) {
              wanted = slot;
              break;
            }
        if (wanted > 0 && wanted <= 9 && wanted != inventory->currentWeapon) slotKey = wanted;
      }
      // A weapon or grenades lying about, with nothing close: go and take them.
      if (!attackerClose && !(target && !bestIsPrey && best < settings.engageRange)) {
        if (!fetching || now - fetchingSince > 20) {
          if (fetching) unreachable.push_back(fetching);
          ArmsPickup* found = NearestWorthwhilePickup(*inventory, feet);
          fetching = found ? Ref<Component>(found) : Ref<Component>();
          fetchingSince = now;
        }
        if (Component* item = fetching.Get()) {
          if (ArmsPickup* pickup = dynamic_cast<ArmsPickup*>(item);
              pickup && NearestWorthwhilePickup(*inventory, feet)) {
            FetchItem(*pickup, *avatar, feet, eye, forward, lookAt, moveY, sprint, use);
            unstick();
            return write();
          }
          fetching = Ref<Component>();
        }
      }
    }

    // Low on spare cartridges: fetch more while no attacker is close, or at once with none left at all.
    if (weapon && !weapon->isMelee && !weapon->isGrenade) {
      const bool dry = clipEmpty && weapon->reserveAmmo <= 0;
      const bool low = weapon->reserveAmmo < settings.lowReserve;
      const bool attackerNear = target && !bestIsPrey && best < settings.ammoSafeRange;
      if (dry || (low && !attackerNear))
        if (AmmoBox* box = NearestBox(feet, inventory ? weapon->slotIndex : -1)) {
          FetchItem(*box, *avatar, feet, eye, forward, lookAt, moveY, sprint, use);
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

  // The nearest ammunition box in the scene (for inventory slot `slot` when it is not -1), or null.
  AmmoBox* NearestBox(const Vec3& feet, int slot) {
    AmmoBox* nearest = nullptr;
    float best = INFINITY;
    for (AmmoBox* box : world.FindObjectsOfType<AmmoBox>()) {
      if (!box->isActiveAndEnabled() || (slot >= 0 && box->weaponNumber != slot)) continue;
      const float d = Distance(box->transform().position(), feet);
      if (d < best) {
        nearest = box;
        best = d;
      }
    }
    return nearest;
  }

  // Walks up to the item and, once the use ray is on it (the pick-up button shows), presses use.
  template <class LookAt>
  void FetchItem(Component& box, PlayerAvatar& avatar, const Vec3& feet, const Vec3& eye, const Vec3& forward,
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

  // What each weapon of the inventory did this frame.
  void CountWeapons() {
    PlayerWeapons* inventory = FindWeapons();
    if (!inventory) return;
    const int slots = inventory->WeaponSlotCount();
    const bool first = slotStates.empty();
    slotStates.resize(static_cast<size_t>(slots));
    for (int slot = 0; slot < slots; ++slot) {
      const WeaponItem* item = inventory->WeaponInSlot(slot);
      if (!item) continue;
      SlotState& last = slotStates[static_cast<size_t>(slot)];
      BotWeaponUse& use = summary.weapons[item->object().name()];
      if (!first) {
        const int shots = item->shotsFired - last.shots;
        use.shots += shots;
        if (item->isGrenade) use.throws += shots;
        if ((item->isCarried && !last.carried) || (last.carried && item->reserveAmmo > last.reserve))
          use.pickups += 1;
        if (!item->isCarried && last.carried) use.drops += 1;
        if (slot == inventory->currentWeapon && slot != lastSlot) use.switches += 1;
      }
      last = {item->isCarried, item->reserveAmmo, item->shotsFired};
    }
    lastSlot = inventory->currentWeapon;
  }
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
  impl_->ClickRestart();
}

void BotPlayer::AfterStep(double frameMs) {
  Impl& im = *impl_;
  if (frameMs >= 0) im.frameTimes.Add(frameMs);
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
  im.CountWeapons();
  if (!im.wasDead)
    if (PlayerAvatar* avatar = im.world.FindObjectOfType<PlayerAvatar>(); avatar && avatar->dead) {
      im.wasDead = true;
      im.summary.games.died += 1;
      if (!im.summary.playerDied) im.summary.playerDeathTime = im.world.time().time;
      im.summary.playerDied = true;
    }
  im.SampleMemory();
}

BotSummary BotPlayer::Summary() const {
  BotSummary s = impl_->summary;
  const FrameTimes& times = impl_->frameTimes;
  s.frames = times.count();
  s.frameMsMean = times.mean();
  s.frameMsP99 = times.P99();
  s.frameMsMax = times.max();
  s.bodies = impl_->pastBodies;
  CountBodies(impl_->bodies, s.bodies);
  const ProcessMemory memory = ReadProcessMemory();
  s.memoryAtEnd = {impl_->world.time().time, memory.residentKb, memory.peakResidentKb};
  return s;
}

// --- The summary ---------------------------------------------------------------------------------

namespace {
double Rounded(double v, double scale) {
  return std::round(v * scale) / scale;
}

Json MemoryJson(const BotMemorySample& sample) {
  return Json{{"gameTime", Rounded(sample.gameTime, 1e3)},
              {"rssKb", sample.residentKb},
              {"peakRssKb", sample.peakResidentKb}};
}

Json WeaponsJson(const std::map<std::string, BotWeaponUse>& weapons) {
  Json out = Json::object();
  for (const auto& [name, w] : weapons)
    out[name] = Json{{"shots", w.shots},
                     {"switches", w.switches},
                     {"throws", w.throws},
                     {"pickups", w.pickups},
                     {"drops", w.drops}};
  return out;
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
  const Json pastGorillasJson{{"gorillas", pastGorillas.gorillas}, {"bosses", pastGorillas.bosses},
                              {"leaps", pastGorillas.leaps},       {"landings", pastGorillas.landings},
                              {"bounds", pastGorillas.bounds},     {"grabs", pastGorillas.grabs},
                              {"throws", pastGorillas.throws}};
  Json memoryByHourList = Json::array();
  for (const BotMemorySample& sample : memoryByHour)
    memoryByHourList.push_back(MemoryJson(sample));
  const Json gamesJson{
      {"played", games.played}, {"won", games.won}, {"died", games.died}, {"cutShort", games.cutShort}};
  Json j{{"levelsReached", levelsReached},
         {"kills", kills},
         {"killsTotal", this->kills},
         {"coinsAtStart", coinsAtStart},
         {"coinsAtEnd", coinsAtEnd},
         {"coinsEarned", coinsEarned()},
         {"playerDied", playerDied},
         {"playerDeathTime", playerDied ? Json(Rounded(playerDeathTime, 1e3)) : Json(nullptr)},
         {"games", gamesJson},
         {"shots", shots},
         {"refills", refills},
         {"creaturesPeak", creaturesPeak},
         {"weapons", WeaponsJson(weapons)},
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
         {"gorillas", gorillaList},
         {"pastGorillas", pastGorillasJson},
         {"memory", Json{{"byHour", memoryByHourList}, {"end", MemoryJson(memoryAtEnd)}}}};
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
  out += fmt::format("games: {} played, {} won, {} lost, {} cut short\n", games.played, games.won, games.died,
                     games.cutShort);
  out += fmt::format(
      "frame cost: {:.3f} ms mean, {:.3f} ms at the 99th percentile, {:.3f} ms worst ({} frames)\n",
      frameMsMean, frameMsP99, frameMsMax, frames);
  for (const auto& [name, w] : weapons)
    if (w.shots + w.switches + w.pickups + w.drops > 0)
      out += fmt::format("{}: {} shots, {} switches, {} throws, {} pick-ups, {} drops\n", name, w.shots,
                         w.switches, w.throws, w.pickups, w.drops);
  out += fmt::format("bodies: {} died, {} removed", bodies.died, bodies.removed);
  if (bodies.removed > 0)
    out += fmt::format(" {:.2f} to {:.2f} s after death", bodies.removalDelayMin, bodies.removalDelayMax);
  out += fmt::format(", {} kept, {} waiting, {} late\n", bodies.kept, bodies.waiting, bodies.lateRemovals);
  for (const BotMemorySample& m : memoryByHour)
    out += fmt::format("memory at {:.0f} s: {} kB resident, {} kB at most\n", m.gameTime, m.residentKb,
                       m.peakResidentKb);
  for (const BotGorilla& g : gorillas)
    out += fmt::format("{}{}: {} leaps, {} landings, {} bounds, {} grabs, {} throws\n", g.name,
                       g.boss ? " (boss)" : "", g.leaps, g.landings, g.bounds, g.grabs, g.throws);
  if (const BotGorillaTotals& p = pastGorillas; p.gorillas > 0)
    out += fmt::format(
        "gorillas of earlier games: {} ({} bosses), {} leaps, {} landings, {} bounds, {} grabs, {} throws\n",
        p.gorillas, p.bosses, p.leaps, p.landings, p.bounds, p.grabs, p.throws);
  return out;
}

}  // namespace wf
