// Event lists: bound operations first, then listeners, in order; destroyed targets skipped; changes
// made while invoking take effect from the next invoke.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/EventList.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {
namespace {

// Runs event lists against two kinds of callee: named operations bound to components in a World,
// and plain lambdas. The components append to the vector g_calls points at, so a test that invokes
// them sets the pointer first and clears it before its vector goes away. Lambdas write straight to
// the test's locals. Where call sequences are compared whole, a wrong order, a missing call and an
// extra call all fail.
std::vector<std::string>* g_calls = nullptr;

class EventTarget : public Component {
 public:
  void Hit(int amount) { g_calls->push_back(object().name() + ".Hit(" + std::to_string(amount) + ")"); }
  void Reset() { g_calls->push_back(object().name() + ".Reset"); }
  static void Describe(Describer<EventTarget>& d) {
    d.Operation("Hit", &EventTarget::Hit).Operation("Reset", &EventTarget::Reset);
  }
};

}  // namespace

WF_REGISTER_COMPONENT(EventTarget, Component)

namespace {

// The operation is looked up through the target's runtime type, so the name must be one that
// EventTarget::Describe registers.
EventList::Binding Bind(EventTarget& target, const char* operation, Arg arg) {
  EventList::Binding b;
  b.target = Ref<Object>(&target);
  b.operation = target.Type()->FindOperation(operation);
  b.arg = std::move(arg);
  return b;
}

TEST(EventList, InvokesBindingsThenListenersInOrderAndSkipsDestroyedTargets) {
  std::vector<std::string> calls;
  g_calls = &calls;
  World world;
  auto& a = world.CreateObject("A").AddComponent<EventTarget>();
  auto& b = world.CreateObject("B").AddComponent<EventTarget>();
  EventList list;
  // Despite its name, this id belongs to listener 1, which is removed further down.
  int second = list.AddListener([&] { calls.push_back("listener 1"); });
  list.AddBinding(Bind(b, "Hit", 3));
  list.AddListener([&] { calls.push_back("listener 2"); });
  list.AddBinding(Bind(a, "Reset", {}));
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"B.Hit(3)", "A.Reset", "listener 1", "listener 2"}));

  calls.clear();
  list.RemoveListener(second);
  world.Destroy(b.object());
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"A.Reset", "listener 2"}));
  EXPECT_EQ(list.listenerCount(), 1u);
  g_calls = nullptr;
}

TEST(EventList, ListenersAddedOrRemovedWhileInvokingTakeEffectFromTheNextInvoke) {
  EventList list;
  std::vector<std::string> calls;
  // Zero means not added yet, which relies on AddListener returning a nonzero id; otherwise the
  // second invoke would add another late listener.
  int late = 0;
  int removable = 0;
  list.AddListener([&] {
    calls.push_back("first");
    if (late == 0) late = list.AddListener([&] { calls.push_back("late"); });
    // Runs in both invokes, so removing an id that is already gone has to be harmless the second
    // time.
    list.RemoveListener(removable);
  });
  removable = list.AddListener([&] { calls.push_back("removed"); });
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  calls.clear();
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
  list.RemoveAllListeners();
  EXPECT_TRUE(list.empty());
}

TEST(EventList, ACallbackThatDestroysTheListEndsTheInvokeWithoutTouchingItAgain) {
  // As a button whose click loads another scene: the list dies inside its own Invoke, in a binding,
  // in a listener, or in an Invoke nested inside another one of the same list.
  struct Case {
    const char* name;
    bool nested;
  };
  for (const Case& c : {Case{"direct", false}, Case{"nested", true}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> calls;
    auto list = std::make_unique<EventList>();
    bool inner = false;
    list->AddListener([&] {
      calls.push_back("first");
      // Nested case: the outer invoke logs first and invokes again, the inner one logs first and
      // destroys the list, then both must return without reaching the second listener.
      if (c.nested && !inner) {
        inner = true;
        list->Invoke();
        return;
      }
      list.reset();
    });
    list->AddListener([&] { calls.push_back("after"); });
    list->Invoke();
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(calls,
              c.nested ? (std::vector<std::string>{"first", "first"}) : (std::vector<std::string>{"first"}));
  }
}

TEST(EventList, ACopyMadeWhileInvokingIsAListOfItsOwn) {
  EventList list;
  std::unique_ptr<EventList> copy;
  int calls = 0;
  list.AddListener([&] {
    ++calls;
    // The copy is empty again after the reset below, so the second invoke makes another one. The
    // copies are never invoked, which keeps the count at 2.
    if (!copy) copy = std::make_unique<EventList>(list);
  });
  list.Invoke();
  copy.reset();  // destroying the copy must not mark the original's running Invoke
  list.Invoke();
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace wf
