#include "menus/KeyboardNavigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace wf {

namespace {
constexpr float kFramePadding = 4;  // canvas pixels around the focused button
}  // namespace

std::vector<Button*> KeyboardNavigation::Candidates() const {
  UiSystem& ui = world().GetSystem<UiSystem>();
  std::vector<Button*> buttons;
  std::vector<Vec2> centres;
  for (Button* button : world().FindObjectsOfType<Button>()) {
    if (!button->isActiveAndEnabled() || !button->interactable) continue;
    if (scope && !button->transform().IsChildOf(scope->transform())) continue;
    buttons.push_back(button);
    centres.push_back(ui.WorldRect(*button).center());
  }
  // The pause panel's navigation lives all through play with its panel hidden: with nothing to
  // reach, the hit test's walk over every widget would be the HUD's dearest work each frame.
  if (buttons.empty()) return {};
  // A button covered by another panel (the loading screen over the mode choice) can be neither seen
  // nor clicked, so the keyboard cannot reach it either. One hit test for all: the menu's frame cost
  // grew fourfold when each button gathered the widgets again.
  const std::vector<Button*> reached = ui.HitTest(centres);
  std::vector<std::pair<int, Button*>> live;
  for (size_t i = 0; i < buttons.size(); ++i) {
    Button* button = buttons[i];
    if (reached[i] != button) continue;
    Canvas* canvas = ui.CanvasOf(button->object());
    if (canvas && canvas->isActiveAndEnabled()) live.emplace_back(canvas->sortingOrder, button);
  }
  int top = std::numeric_limits<int>::min();
  for (const auto& [order, button] : live)
    top = std::max(top, order);
  std::vector<Button*> out;
  for (const auto& [order, button] : live)
    if (order == top) out.push_back(button);
  return out;
}

void KeyboardNavigation::Update() {
  const std::vector<Button*> candidates = Candidates();
  if (!focused_ || std::find(candidates.begin(), candidates.end(), focused_.Get()) == candidates.end())
    focused_ = candidates.empty() ? Ref<Button>() : Ref<Button>(*candidates.front());

  if (Input::GetKeyDown(Key::UpArrow)) Move(candidates, 0, 1);
  if (Input::GetKeyDown(Key::DownArrow)) Move(candidates, 0, -1);
  if (Input::GetKeyDown(Key::LeftArrow)) Move(candidates, -1, 0);
  if (Input::GetKeyDown(Key::RightArrow)) Move(candidates, 1, 0);
  // The click may switch panels; the next frame finds the new panel's first button.
  if ((Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::Space)) && focused_) {
    focused_->Click();
  } else if (Input::GetKeyDown(Key::Escape)) {
    for (Ref<Button>& back : backButtons)
      if (back && back->Click()) break;
  }
  PlaceFrame();
}

// The nearest button whose centre lies that way, favouring ones in line with the focused button.
void KeyboardNavigation::Move(const std::vector<Button*>& _candidates, float _dx, float _dy) {
  if (!focused_) return;
  UiSystem& ui = world().GetSystem<UiSystem>();
  const Vec2 from = ui.WorldRect(*focused_).center();
  Button* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (Button* button : _candidates) {
    if (button == focused_.Get()) continue;
    const Vec2 delta = ui.WorldRect(*button).center() - from;
    const float along = delta.x * _dx + delta.y * _dy;
    if (along < 1) continue;
    const float across = std::abs(delta.x * _dy - delta.y * _dx);
    const float score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = button;
    }
  }
  if (best) focused_ = Ref<Button>(*best);
}

void KeyboardNavigation::PlaceFrame() {
  if (!focusFrame) return;
  focusFrame->SetActive(static_cast<bool>(focused_));
  if (!focused_) return;
  UiRect* frame = focusFrame->GetComponent<UiRect>();
  if (!frame) return;
  const Rect r = world().GetSystem<UiSystem>().WorldRect(*focused_);
  frame->anchorMin = frame->anchorMax = frame->pivot = {0, 0};
  frame->anchoredPosition = {r.x - kFramePadding, r.y - kFramePadding};
  frame->sizeDelta = {r.width + 2 * kFramePadding, r.height + 2 * kFramePadding};
}

void KeyboardNavigation::Describe(Describer<KeyboardNavigation>& d) {
  d.Field("focusFrame", &KeyboardNavigation::focusFrame);
  d.Field("backButtons", &KeyboardNavigation::backButtons);
  d.Field("scope", &KeyboardNavigation::scope);
  d.Validate([](const KeyboardNavigation& nav, LoadContext& ctx) {
    if (nav.focusFrame && !nav.focusFrame->GetComponent<UiRect>()) {
      auto at = ctx.At("focusFrame");
      ctx.Error("focusFrame: '" + nav.focusFrame->Path() +
                "' needs a UiRect, which follows the focused button");
    }
  });
}

WF_REGISTER_COMPONENT(KeyboardNavigation, Component)

}  // namespace wf
