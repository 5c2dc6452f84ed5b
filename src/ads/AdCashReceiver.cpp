#include "ads/AdCashReceiver.h"

namespace wf {

namespace {
// The Ref says whether the owner still lives; the pointer is only used while it does.
Ref<Component> g_owner;
AdCashReceiver* g_receiver = nullptr;
}  // namespace

AdCashReceiver* AdCashReceiver::Instance() {
  return g_owner ? g_receiver : nullptr;
}

void AdCashReceiver::SetInstance(Component& owner, AdCashReceiver& receiver) {
  g_owner = Ref<Component>(owner);
  g_receiver = &receiver;
}

}  // namespace wf
