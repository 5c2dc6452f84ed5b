// KeyboardNavigation: lets the player work a menu's buttons from the keyboard. One button has the
// focus, shown by focusFrame drawn over it: the arrow keys move it to the nearest button that way,
// Enter (or Space) clicks it, and Esc clicks the first of backButtons that is shown. Only buttons that
// can be clicked count, where a click at their centre reaches them (none under the loading screen), on
// the topmost canvas that has any (so an ad's panel takes the keys while it is up); when the focused one goes
// (its panel closed), the focus moves to the first button of the panel now shown, in scene order.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Button;
class SceneObject;

class KeyboardNavigation : public Component {
 public:
  Ref<SceneObject> focusFrame;           // a widget under the canvas root, drawn last; hidden with no focus
  std::vector<Ref<Button>> backButtons;  // Esc clicks the first one shown
  // Only buttons under it count (a panel of a canvas whose other buttons are no menu, as the level's
  // HUD with its pick-up button); none: every button of the topmost canvas.
  Ref<SceneObject> scope;

  void Update() override;

  // The button that Enter clicks now, or null.
  Button* focused() const { return focused_.Get(); }

  static void Describe(Describer<KeyboardNavigation>& d);

 private:
  std::vector<Button*> Candidates() const;
  void Move(const std::vector<Button*>& _candidates, float _dx, float _dy);
  void PlaceFrame();

  Ref<Button> focused_;
};

}  // namespace wf
