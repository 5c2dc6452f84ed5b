// AdCashReceiver: where a rewarded video's coins go. The main menu implements it and registers itself
// as the Instance while it is loaded; AddsMain.RewardSystem credits through it, so the ads sit below
// the menus and do not know them. With no main menu loaded there is no Instance and a reward is lost.
//
// It is not a Component itself, so that the menu can derive from it beside its other bases.
#pragma once

#include <type_traits>

#include "platform/core/Component.h"

namespace wf {

class AdCashReceiver {
 public:
  virtual ~AdCashReceiver() = default;

  // Adds `_amount` to "TotalCoins" and shows the new balance.
  virtual void AdCash(int _amount) = 0;

  // The registered receiver while its component lives, else null.
  static AdCashReceiver* Instance();
  // Registers a component that implements this interface, replacing any earlier one.
  template <class T>
  requires(std::is_base_of_v<Component, T>&& std::is_base_of_v<AdCashReceiver, T>) static void SetInstance(
      T& receiver) {
    SetInstance(static_cast<Component&>(receiver), static_cast<AdCashReceiver&>(receiver));
  }

 private:
  static void SetInstance(Component& owner, AdCashReceiver& receiver);
};

}  // namespace wf
