// GoAwayAtEscapeKey: hides its own object when the back key (Escape) is released; the press alone
// does nothing. Panels use it to close with the device's back button.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

class GoAwayAtEscapeKey : public Component {
 public:
  void Update() override;

  static void Describe(Describer<GoAwayAtEscapeKey>& d);
};

}  // namespace wf
