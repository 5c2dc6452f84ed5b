// CoinsDisplay: a component that shows the coin balance and can redraw it on request. The main menu
// derives from it; PreferenceManager finds it by type after giving a fresh install its starting
// balance, since the menu may have drawn its display before the balance was stored.
#pragma once

#include "platform/core/Component.h"

namespace wf {

class CoinsDisplay : public Component {
 public:
  // Reads the balance from the preference store and shows it.
  virtual void UpdateCoinsUI() = 0;
};

}  // namespace wf
