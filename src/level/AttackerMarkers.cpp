/*
 * Each frame this rebuilds a list of marks from the spawner's attackers and matches the pooled
 * arrow markers to it by index. LateUpdate filters the attackers and passes each one's position to
 * Place, which either finds it in view or fills in an edge and a canvas position. Show then turns
 * the mark into the marker's position, size and child anchors. Without the level manager and
 * spawner that Start looks up, no arrow is shown.
 */
#include "level/AttackerMarkers.h"

#include <algorithm>
#include <cmath>

#include "creatures/AIHealthManager.h"
#include "level/AnimalSpawnManager.h"
#include "level/LevelManager.h"
#include "platform/app/Application.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

namespace wf {

namespace {

constexpr float kDegrees = 180.0f / kPi;
constexpr float kCanvasWidth = Canvas::kReferenceWidth;
constexpr float kCanvasHeight = Canvas::kReferenceHeight;

// Aim at the body, not the feet: a wolf at the bottom edge of the view is seen.
constexpr float kBodyHeight = 0.6f;  // units above the creature's origin

// Unit direction along the ground, or exactly zero when the input is nearly vertical; Place tests
// for that zero.
Vec3 Flat(Vec3 v) {
  v.y = 0;
  const float length = Length(v);
  return length > 1e-5f ? v / length : Vec3{0, 0, 0};
}

}  // namespace

void AttackerMarkers::Start() {
  level_ = FindObjectOfType<LevelManager>();
  spawner_ = FindObjectOfType<AnimalSpawnManager>();
  for (const Ref<UiRect>& marker : markers)
    if (UiRect* r = marker.Get()) r->object().SetActive(false);
}

void AttackerMarkers::LateUpdate() {
  marks_.clear();
  LevelManager* level = level_.Get();
  AnimalSpawnManager* spawner = spawner_.Get();
  const bool showing =
      level && spawner && Camera::main() && level->currentLevel >= 1 && level->currentLevel <= lastLevel;
  if (showing)
    for (const Ref<SceneObject>& ref : spawner->attackersOfCurrentWave) {
      SceneObject* attacker = ref.Get();
      if (!attacker || !attacker->activeInHierarchy()) continue;
      const AIHealthManager* health = attacker->GetComponent<AIHealthManager>();
      // A creature that has not started yet still has isAlive false, so it gets no arrow until
      // then.
      if (!health || !health->isAlive) continue;
      Mark mark;
      mark.attacker = attacker;
      if (Place(attacker->transform().position() + Vec3{0, kBodyHeight, 0}, mark)) marks_.push_back(mark);
      // The list is in spawn order, so when the pool runs out the earliest spawned keep the
      // arrows.
      if (marks_.size() == markers.size()) break;
    }

  // Runs even when nothing may show: the list is empty then, so arrows left from the frame before
  // are switched off.
  for (size_t i = 0; i < markers.size(); ++i) {
    UiRect* marker = markers[i].Get();
    if (!marker) continue;
    const bool shown = i < marks_.size();
    if (shown) Show(*marker, marks_[i]);
    if (marker->object().activeSelf() != shown) marker->object().SetActive(shown);
  }
}

// The caller must have checked that a main camera exists.
bool AttackerMarkers::Place(const Vec3& at, Mark& mark) const {
  const Camera& camera = *Camera::main();
  const Transform& view = camera.transform();
  const Vec3 to = at - view.position();
  const float x = Dot(to, view.Right()), y = Dot(to, view.Up()), z = Dot(to, view.Forward());

  float aspect = kCanvasWidth / kCanvasHeight;
  if (Screen::width() > 0 && Screen::height() > 0)
    aspect = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
  const float tanY = std::tan(camera.fieldOfView * 0.5f / kDegrees), tanX = tanY * aspect;
  // At depth z the view reaches z * tanX to each side; with viewShare 0.92 a point in the outer 8%
  // still counts as unseen.
  if (z > camera.nearClipPlane && std::abs(x) <= viewShare * z * tanX && std::abs(y) <= viewShare * z * tanY)
    return false;

  // Left and right are taken on the ground, as the player turns: looking down does not make "behind"
  // into "below".
  Vec3 forward = Flat(view.Forward());
  // Looking straight down leaves forward no ground direction; the camera's up vector then supplies
  // it.
  if (Length(forward) == 0) forward = Flat(view.Up());
  const Vec3 right = Flat(view.Right());
  const float heading = std::atan2(Dot(to, right), Dot(to, forward)) * kDegrees;  // 0 ahead, 90 right
  const float halfView = std::atan(tanX) * kDegrees;
  const float halfW = kCanvasWidth * 0.5f - edgeMargin, halfH = kCanvasHeight * 0.5f - edgeMargin;

  if (std::abs(heading) <= halfView) {
    // Ahead, but above or below the view.
    mark.edge = y > 0 ? Edge::Top : Edge::Bottom;
    // The quotient runs from -1 to 1 across the view: 0.5 lands a quarter of the canvas width
    // right of centre. Under a steep tilt a point ahead on the ground can have z at or below 0,
    // where dividing would swap sides or fail, so it goes to the corner on its side.
    const float across = z > 0 ? x / (z * tanX) : (x > 0 ? 1.0f : -1.0f);
    mark.position = Vec2{std::clamp(across * kCanvasWidth * 0.5f, -halfW, halfW), y > 0 ? halfH : -halfH};
    return true;
  }
  // To a side or behind: the side to turn to, lower down the further round it stands.
  mark.edge = heading > 0 ? Edge::Right : Edge::Left;
  // With a half view of 45 degrees, a heading of 90 gives 45 / 135, so a behindDrop of 99 lowers
  // the arrow by 33 pixels; 180 gives the full drop.
  const float round = std::clamp((std::abs(heading) - halfView) / (180.0f - halfView), 0.0f, 1.0f);
  mark.position = Vec2{heading > 0 ? halfW : -halfW, -round * std::min(behindDrop, halfH)};
  return true;
}

void AttackerMarkers::Show(UiRect& marker, const Mark& mark) const {
  const bool sideways = mark.edge == Edge::Left || mark.edge == Edge::Right;
  marker.anchoredPosition = mark.position;
  marker.sizeDelta = sideways ? Vec2{arrowLength, arrowWidth} : Vec2{arrowWidth, arrowLength};

  // A stepped triangle: column 0 is the full-width base, each further column narrower, the last the tip.
  const std::vector<Transform*>& parts = marker.transform().children();
  // Children i and i + columns share a column. Fewer than two children give zero columns, and the
  // skipped loop keeps i % columns from dividing by zero.
  const int columns = static_cast<int>(parts.size()) / 2;
  for (int i = 0; i < columns * 2; ++i) {
    UiRect* part = parts[static_cast<size_t>(i)]->object().GetComponent<UiRect>();
    if (!part) continue;
    const int c = i % columns;
    const float n = static_cast<float>(columns);
    float along0 = static_cast<float>(c) / n, along1 = static_cast<float>(c + 1) / n;
    // The tip points left or down here, so the columns are mirrored: of three, column 0 takes 2/3
    // to 1 instead of 0 to 1/3.
    if (mark.edge == Edge::Left || mark.edge == Edge::Bottom) {
      along0 = 1 - static_cast<float>(c + 1) / n;
      along1 = 1 - static_cast<float>(c) / n;
    }
    // Three columns get widths of 1, 2/3 and 1/3 of the base, each centred.
    const float across0 = static_cast<float>(c) / (2 * n), across1 = 1 - across0;
    part->anchorMin = sideways ? Vec2{along0, across0} : Vec2{across0, along0};
    part->anchorMax = sideways ? Vec2{along1, across1} : Vec2{across1, along1};
    part->pivot = Vec2{0.5f, 0.5f};
    part->anchoredPosition = Vec2{0, 0};
    const float pad = i < columns ? 2 * outline : 0;
    part->sizeDelta = Vec2{pad, pad};
  }
}

void AttackerMarkers::Describe(Describer<AttackerMarkers>& d) {
  d.Field("markers", &AttackerMarkers::markers);
  d.Field("lastLevel", &AttackerMarkers::lastLevel);
  d.Field("edgeMargin", &AttackerMarkers::edgeMargin);
  d.Field("arrowLength", &AttackerMarkers::arrowLength);
  d.Field("arrowWidth", &AttackerMarkers::arrowWidth);
  d.Field("outline", &AttackerMarkers::outline);
  d.Field("viewShare", &AttackerMarkers::viewShare);
  d.Field("behindDrop", &AttackerMarkers::behindDrop);
  d.Validate([](const AttackerMarkers& m, LoadContext& ctx) {
    if (m.lastLevel < 1) ctx.Error("lastLevel must be 1 or more");
    // The negated comparisons make NaN fail too.
    if (!(m.arrowLength > 0) || !(m.arrowWidth > 0))
      ctx.Error("arrowLength and arrowWidth must be more than 0");
    if (m.edgeMargin < 0 || m.outline < 0 || m.behindDrop < 0)
      ctx.Error("edgeMargin, outline and behindDrop must be 0 or more");
    if (!(m.viewShare > 0 && m.viewShare <= 1)) ctx.Error("viewShare must be more than 0 and at most 1");
  });
}

WF_REGISTER_COMPONENT(AttackerMarkers, Component)

}  // namespace wf
