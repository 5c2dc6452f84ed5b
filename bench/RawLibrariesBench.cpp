// The yardstick for the game's frame: Bullet and Detour called directly on the Gameplay level's static
// world, against the game's own frames on the same level. One case per count of live wolves (10, 50,
// 100, 200, 500) loads the level as the game does, spreads the wolves round the player (the training
// game, the level loop held off, as in GameplayBench), lets them close in, and then copies what the
// libraries get from it into a program of their own:
//   - every static collider as the same Bullet shape at the same pose (boxes, spheres, capsules; the
//     terrain and meshes as triangle meshes), in a world with the same broadphase, solver and gravity;
//   - every wolf as the same kinematic box, moved to its agent's position and heading every frame;
//   - a Detour crowd on a mesh built by the same Recast build from the same triangles, each agent with
//     the game agent's radius, height, speed, acceleration, avoidance settings and destination;
//   - the same frame: 0.05 s, fixed steps of 0.02 s (one stepSimulation each), then the crowd;
//   - the same steering: each frame every agent takes the speed and destination its game wolf's AI
//     set in that frame, and arrives as the game's agents do (braking to the stopping distance, a
//     halted agent steering no more round the others). Left at their first values, the raw wolves that
//     started far off kept walking while the game's broke into a run, and they kept heading for where the
//     player stood while the game's pack shoved him on: the raw pack stayed looser, its broadphase searches
//     met under half as many neighbours, and the raw side looked cheaper than the same work.
// Game and raw frames alternate, so a busy machine slows both alike; the counters give each one's
// median and their ratio.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "creatures/AIHealthManager.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/nav/detail/CrowdSettings.h"
#include "platform/nav/detail/NavMeshBuild.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/prefs/Preferences.h"

namespace {

using wf::Quat;
using wf::Vec3;

constexpr float kFrame = 0.05f;
constexpr float kFixedStep = 0.02f;

btVector3 Bt(const Vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
btTransform Bt(const Vec3& p, const Quat& q) {
  return btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(p));
}

std::unique_ptr<wf::World> LoadGameplay() {
  auto world = std::make_unique<wf::World>(11);
  world->GetSystem<wf::Preferences>().Install(wf::PreferenceStore::InMemory());
  world->GetSystem<wf::Preferences>().SetInt("Mode", 2);
  world->GetSystem<wf::Preferences>().SetInt("Game Type", 1);
  wf::Diagnostics diagnostics;
  if (!world->scenes().LoadBuildList("build.json", diagnostics)) return nullptr;
  if (!world->scenes().LoadNow("Gameplay", diagnostics)) return nullptr;
  return world;
}

// Bullet and Detour on their own.
class RawLevel {
 public:
  bool Build(wf::World& world) {
    world_.setGravity(Bt(world.GetSystem<wf::PhysicsWorld>().gravity()));
    // Static shapes, as the game builds them.
    for (wf::BoxCollider* box : world.FindObjectsOfType<wf::BoxCollider>()) {
      if (!wf::IsStaticGeometry(*box)) continue;
      const wf::Transform& t = box->transform();
      const Vec3 half = glm::max(glm::abs(box->size) * 0.5f * glm::abs(t.lossyScale()), Vec3(1e-3f));
      auto shape = std::make_unique<btBoxShape>(Bt(half));
      const float smallest = std::min({half.x, half.y, half.z});
      if (smallest < 2 * shape->getMargin()) shape->setMargin(smallest * 0.5f);
      AddStatic(std::move(shape), t.position() + t.rotation() * (box->center * t.lossyScale()), t.rotation());
    }
    for (wf::SphereCollider* sphere : world.FindObjectsOfType<wf::SphereCollider>()) {
      if (!wf::IsStaticGeometry(*sphere)) continue;
      const wf::Transform& t = sphere->transform();
      AddStatic(std::make_unique<btSphereShape>(std::max(sphere->worldRadius(), 1e-3f)),
                t.position() + t.rotation() * (sphere->center * t.lossyScale()), t.rotation());
    }
    for (wf::CapsuleCollider* capsule : world.FindObjectsOfType<wf::CapsuleCollider>()) {
      if (!wf::IsStaticGeometry(*capsule)) continue;
      Vec3 a, b;
      float radius = 0;
      capsule->WorldSegment(a, b, radius);
      const int axis = std::clamp(capsule->direction, 0, 2);
      const float length = glm::length(b - a);
      radius = std::max(radius, 1e-3f);
      std::unique_ptr<btCollisionShape> shape;
      if (axis == 0)
        shape = std::make_unique<btCapsuleShapeX>(radius, length);
      else if (axis == 1)
        shape = std::make_unique<btCapsuleShape>(radius, length);
      else
        shape = std::make_unique<btCapsuleShapeZ>(radius, length);
      AddStatic(std::move(shape), (a + b) * 0.5f, capsule->transform().rotation());
    }
    // Terrain and meshes: one triangle mesh each, in world space.
    std::vector<wf::Collider*> concave;
    for (wf::TerrainCollider* terrain : world.FindObjectsOfType<wf::TerrainCollider>())
      if (wf::IsStaticGeometry(*terrain)) concave.push_back(terrain);
    for (wf::MeshCollider* mesh : world.FindObjectsOfType<wf::MeshCollider>())
      if (wf::IsStaticGeometry(*mesh)) concave.push_back(mesh);
    for (wf::Collider* collider : concave) {
      auto& mesh = meshes_.emplace_back(std::make_unique<Mesh>());
      wf::CollectStaticTriangles(world, mesh->vertices, mesh->indices,
                                 [collider](const wf::Collider& c) { return &c == collider; });
      if (mesh->indices.empty()) continue;
      mesh->array = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(mesh->indices.size() / 3), mesh->indices.data(), 3 * sizeof(int),
          static_cast<int>(mesh->vertices.size()), &mesh->vertices[0].x, sizeof(Vec3));
      AddStatic(std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true), Vec3(0),
                wf::IdentityRotation());
    }

    // The navigation mesh, from the same triangles and settings.
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    wf::CollectStaticTriangles(world, vertices, triangles);
    wf::NavMeshBuildResult built =
        wf::BuildNavMesh(vertices, triangles, world.GetSystem<wf::NavMeshSystem>().settings());
    if (!built.mesh) return false;
    mesh_ = std::move(built.mesh);
    const wf::NavMeshBuildSettings& s = world.GetSystem<wf::NavMeshSystem>().settings();
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(s.maxAgents, s.maxAgentRadius, mesh_.get())) return false;
    query_ = dtAllocNavMeshQuery();  // the corridor edits below want one of their own
    if (!query_ || dtStatusFailed(query_->init(mesh_.get(), 4096))) return false;
    wf::ConfigureObstacleAvoidance(*crowd_);
    return true;
  }

  // What a wolf's AI asks of its agent in a frame.
  struct Steering {
    float speed = 0;
    Vec3 goal{0};
  };

  // How an agent arrives, from the game agent's settings.
  struct Arrival {
    float radius = 0, height = 0, acceleration = 0, stoppingDistance = 0;
    bool autoBraking = true;
  };

  // A wolf: its kinematic box and its crowd agent, copied from the game's.
  bool AddWolf(const wf::NavAgent& agent, const wf::BoxCollider& box) {
    const wf::Transform& t = agent.transform();
    Wolf wolf;
    wolf.center = box.center * t.lossyScale();
    wolf.shape = std::make_unique<btBoxShape>(Bt(glm::abs(box.size) * 0.5f * glm::abs(t.lossyScale())));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, wolf.shape.get());
    wolf.body = std::make_unique<btRigidBody>(info);
    wolf.body->setCollisionFlags(wolf.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    wolf.body->forceActivationState(DISABLE_DEACTIVATION);
    wolf.body->setWorldTransform(Bt(t.position() + t.rotation() * wolf.center, t.rotation()));
    world_.addRigidBody(wolf.body.get());

    dtCrowdAgentParams params;
    wf::FillCrowdAgentParams(agent.radius, agent.height, agent.acceleration, agent.speed, params);
    const Vec3 p = t.position();
    wolf.index = crowd_->addAgent(&p.x, &params);
    if (wolf.index < 0) return false;
    wolf.steering = {std::max(agent.speed, 0.0f), agent.destination()};
    wolf.arrival = {agent.radius, agent.height, std::max(agent.acceleration, 0.0f),
                    std::max(agent.stoppingDistance, 0.0f), agent.autoBraking};
    RequestGoal(wolf);
    wolf.yaw = std::atan2(t.Forward().x, t.Forward().z);
    wolves_.push_back(std::move(wolf));
    return true;
  }

  // One frame; `steering` holds one entry a wolf, in the order they were added (empty: no change).
  void Frame(const std::vector<Steering>& steering) {
    for (size_t i = 0; i < steering.size() && i < wolves_.size(); ++i) {
      Wolf& wolf = wolves_[i];
      wolf.steering.speed = steering[i].speed;
      if (steering[i].goal != wolf.steering.goal) MoveGoal(wolf, steering[i].goal);
    }
    accumulated_ += kFrame;
    while (accumulated_ >= kFixedStep - 1e-6f) {
      accumulated_ -= kFixedStep;
      world_.stepSimulation(kFixedStep, 0, kFixedStep);
    }
    for (const Wolf& wolf : wolves_) {
      const dtCrowdAgent* agent = crowd_->getAgent(wolf.index);
      const Arrival& a = wolf.arrival;
      dtCrowdAgentParams params;
      wf::FillCrowdAgentParams(a.radius, a.height, a.acceleration, TopSpeed(wolf, *agent), params);
      if (params.maxSpeed != agent->params.maxSpeed || params.updateFlags != agent->params.updateFlags)
        crowd_->updateAgentParameters(wolf.index, &params);
    }
    crowd_->update(kFrame, nullptr);
    for (Wolf& wolf : wolves_) {
      const dtCrowdAgent* agent = crowd_->getAgent(wolf.index);
      const float* v = agent->vel;
      if (v[0] * v[0] + v[2] * v[2] > 1e-4f) wolf.yaw = std::atan2(v[0], v[2]);
      const Quat rotation = glm::angleAxis(wolf.yaw, Vec3(0, 1, 0));
      const Vec3 p(agent->npos[0], agent->npos[1], agent->npos[2]);
      const btTransform pose = Bt(p + rotation * wolf.center, rotation);
      wolf.body->setWorldTransform(pose);
      wolf.body->setInterpolationWorldTransform(pose);
    }
  }

  ~RawLevel() {
    for (Wolf& wolf : wolves_)
      world_.removeRigidBody(wolf.body.get());
    for (auto& object : statics_)
      world_.removeCollisionObject(object.get());
    dtFreeCrowd(crowd_);
    dtFreeNavMeshQuery(query_);
  }

 private:
  struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
  };
  struct Wolf {
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btRigidBody> body;
    Vec3 center{0};
    float yaw = 0;
    int index = -1;
    Steering steering;  // as last applied
    Arrival arrival;
  };

  // The speed an agent may go now: none without a goal or within the stopping distance, and no more
  // than lets it brake to a halt there.
  static float TopSpeed(const Wolf& wolf, const dtCrowdAgent& agent) {
    if (agent.targetState == DT_CROWDAGENT_TARGET_NONE) return 0;
    float remaining = std::numeric_limits<float>::infinity();
    if (agent.ncorners > 0 && (agent.cornerFlags[agent.ncorners - 1] & DT_STRAIGHTPATH_END)) {
      remaining = dtVdist2D(agent.npos, &agent.cornerVerts[0]);
      for (int i = 1; i < agent.ncorners; ++i)
        remaining += dtVdist2D(&agent.cornerVerts[(i - 1) * 3], &agent.cornerVerts[i * 3]);
    } else if (agent.ncorners == 0 && agent.corridor.getPathCount() <= 1) {
      remaining = dtVdist2D(agent.npos, agent.corridor.getTarget());
    }
    const Arrival& a = wolf.arrival;
    if (remaining <= a.stoppingDistance) return 0;
    float top = wolf.steering.speed;
    if (a.autoBraking && a.acceleration > 0)
      top = std::min(top, std::sqrt(2 * a.acceleration * (remaining - a.stoppingDistance)));
    return top;
  }

  // A goal that moved a little (the player shoved along) slides the end of the agent's corridor over
  // to it, as the game's navigation does, rather than planning again; else the crowd plans anew.
  void MoveGoal(Wolf& wolf, const Vec3& goal) {
    dtCrowdAgent* agent = crowd_->getEditableAgent(wolf.index);
    const bool near = glm::length(goal - wolf.steering.goal) < 2.0f;
    wolf.steering.goal = goal;
    if (near && agent->targetState == DT_CROWDAGENT_TARGET_VALID &&
        agent->corridor.getLastPoly() == agent->targetRef &&
        agent->corridor.moveTargetPosition(&goal.x, query_, crowd_->getFilter(0))) {
      const float* reached = agent->corridor.getTarget();
      if (dtVdist2D(reached, &goal.x) < 1e-3f && std::fabs(reached[1] - goal.y) < 0.5f) {
        agent->targetRef = agent->corridor.getLastPoly();
        dtVcopy(agent->targetPos, reached);
        return;
      }
    }
    RequestGoal(wolf);
  }

  void RequestGoal(const Wolf& wolf) {
    const float extents[3] = {2, 4, 2};
    dtPolyRef ref = 0;
    float nearest[3];
    crowd_->getNavMeshQuery()->findNearestPoly(&wolf.steering.goal.x, extents, crowd_->getFilter(0), &ref,
                                               nearest);
    if (ref) crowd_->requestMoveTarget(wolf.index, ref, nearest);
  }

  void AddStatic(std::unique_ptr<btCollisionShape> shape, const Vec3& position, const Quat& rotation) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape.get());
    object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    object->setWorldTransform(Bt(position, rotation));
    world_.addCollisionObject(object.get());
    shapes_.push_back(std::move(shape));
    statics_.push_back(std::move(object));
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> statics_;
  std::vector<std::unique_ptr<Mesh>> meshes_;
  std::unique_ptr<dtNavMesh, wf::FreeNavMesh> mesh_;
  dtCrowd* crowd_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::vector<Wolf> wolves_;
  float accumulated_ = 0;

 public:
  int staticCount() const { return static_cast<int>(statics_.size()); }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_GameplayAgainstRawLibraries(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto world = LoadGameplay();
  if (!world) return state.SkipWithError("the level does not load");
  if (wf::SceneObject* starter = world->Find("Level Start")) starter->SetActive(false);
  if (wf::SceneObject* allies = world->Find("Allies")) allies->SetActive(false);
  wf::SceneObject* player = world->Find("Player");
  if (!player) return state.SkipWithError("the level has no Player");
  wf::Diagnostics diagnostics;
  std::shared_ptr<wf::Template> wolfTemplate =
      world->assets().LoadTemplate("templates/creatures/wolf.json", diagnostics);
  if (!wolfTemplate) return state.SkipWithError("the wolf template does not load");
  const wf::NavMeshSystem& navigation = world->GetSystem<wf::NavMeshSystem>();
  const Vec3 centre = player->transform().position();
  for (int i = 0; i < count; ++i) {
    const float angle = static_cast<float>(i) * 2.39996f;  // golden angle: an even spread
    const float radius = 8 + 37 * std::sqrt(static_cast<float>(i + 1) / static_cast<float>(count));
    Vec3 at = centre + Vec3(radius * std::cos(angle), 0, radius * std::sin(angle));
    if (Vec3 ground; navigation.FindNearestPoint(at, ground, 20)) at = ground;
    world->Instantiate(*wolfTemplate, at, wf::IdentityRotation());
  }
  for (int i = 0; i < 20; ++i)
    world->Step(kFrame);

  RawLevel raw;
  if (!raw.Build(*world)) return state.SkipWithError("the raw level does not build");
  std::vector<wf::Ref<wf::NavAgent>> agents;
  for (wf::NavAgent* agent : world->FindObjectsOfType<wf::NavAgent>()) {
    const wf::BoxCollider* box = agent->GetComponent<wf::BoxCollider>();
    const wf::AIHealthManager* health = agent->GetComponent<wf::AIHealthManager>();
    if (!box || !health || !health->isAlive) continue;
    if (!raw.AddWolf(*agent, *box)) return state.SkipWithError("the crowd is full");
    agents.emplace_back(agent);
  }
  const int wolves = static_cast<int>(agents.size());
  for (int i = 0; i < 20; ++i)
    raw.Frame({});

  // The game's AI steers its agents during the game frame; the raw agents take the same orders.
  std::vector<RawLevel::Steering> steering(agents.size());
  auto readSteering = [&] {
    for (size_t i = 0; i < agents.size(); ++i)
      if (const wf::NavAgent* agent = agents[i].Get())
        steering[i] = {agent->isStopped ? 0.0f : std::max(agent->speed, 0.0f), agent->destination()};
  };

  using Clock = std::chrono::steady_clock;
  std::vector<double> game, library;
  for (auto _ : state) {
    const auto start = Clock::now();
    world->Step(kFrame);
    const auto between = Clock::now();
    readSteering();
    const auto rawStart = Clock::now();
    raw.Frame(steering);
    const auto end = Clock::now();
    game.push_back(std::chrono::duration<double, std::milli>(between - start).count());
    library.push_back(std::chrono::duration<double, std::milli>(end - rawStart).count());
  }
  const double gameMs = Median(game), rawMs = Median(library);
  state.counters["wolves"] = wolves;
  state.counters["statics"] = raw.staticCount();
  state.counters["game_ms"] = gameMs;
  state.counters["raw_ms"] = rawMs;
  state.counters["ratio"] = rawMs > 0 ? gameMs / rawMs : 0;
}
BENCHMARK(BM_GameplayAgainstRawLibraries)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
