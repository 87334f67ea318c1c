/*
 * Tests the lifetime rules of owned components with Probe, which writes each destruction,
 * end-of-loading step, property set and removal notice into a shared journal. Each test builds a
 * small owner tree and drives it through destruction, loading or freeing. It then compares the
 * journal with the exact order of events expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Classes.h"

namespace {

// Records its life in a shared journal.
class Probe : public TComponent {
 public:
  Probe(TComponent* owner, std::vector<std::string>& journal, std::string name)
      : TComponent(owner), journal_(journal) {
    SetName(std::move(name));
  }
  // The destructor body runs before the base class destructor, so a component's entry is written
  // before any of the components it owns are destroyed.
  ~Probe() override { journal_.push_back("destroy " + Name()); }

  void SetValue(int v) {
    // Shows whether the value arrived while its owner was loading.
    journal_.push_back(Name() + (IsLoading() ? " set while loading" : " set"));
  }
  TComponent* watched = nullptr;

 protected:
  void Loaded() override {
    TComponent::Loaded();
    journal_.push_back("loaded " + Name());
  }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    // Only removals of the watched component matter, and clearing watched leaves no pointer to the
    // destroyed target.
    if (op == opRemove && c == watched) {
      journal_.push_back(Name() + " told " + c->Name() + " goes");
      watched = nullptr;
    }
  }

 private:
  std::vector<std::string>& journal_;
};

// Root logs first, then its children in reverse creation order. a1 follows a because a writes its
// entry before destroying what it owns. ComponentCount counts only direct children, which makes 3.
TEST(Component, OwnedComponentsAreDestroyedLastCreatedFirst) {
  std::vector<std::string> journal;
  {
    auto root = std::make_unique<Probe>(nullptr, journal, "root");
    Probe* a = TComponent::Create<Probe>(root.get(), journal, "a");
    TComponent::Create<Probe>(a, journal, "a1");
    TComponent::Create<Probe>(root.get(), journal, "b");
    TComponent::Create<Probe>(root.get(), journal, "c");
    EXPECT_EQ(root->ComponentCount(), 3);
    EXPECT_EQ(root->FindComponent("b")->Owner(), root.get());
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"destroy root", "destroy c", "destroy b",
                                               "destroy a", "destroy a1"}));
}

TEST(Component, LoadingGivesPropertiesThenRunsEndStepsInCreationOrder) {
  std::vector<std::string> journal;
  Probe root(nullptr, journal, "form");
  // Components created while their owner loads report IsLoading. EndLoading then runs Loaded on
  // each child in creation order, and on the owner last.
  root.BeginLoading();
  auto* x = TComponent::Create<Probe>(&root, journal, "x");
  x->SetValue(1);
  auto* y = TComponent::Create<Probe>(&root, journal, "y");
  y->SetValue(2);
  EXPECT_TRUE(y->IsLoading());
  root.EndLoading();
  y->SetValue(3);
  EXPECT_FALSE(root.IsLoading());
  EXPECT_EQ(journal, (std::vector<std::string>{"x set while loading", "y set while loading",
                                               "loaded x", "loaded y", "loaded form", "y set"}));
}

TEST(Component, FreeNotificationTellsWatchersOnceAndForgetsThem) {
  std::vector<std::string> journal;
  auto owner_a = std::make_unique<Probe>(nullptr, journal, "A");
  auto watcher = std::make_unique<Probe>(nullptr, journal, "watcher");
  auto* target = TComponent::Create<Probe>(owner_a.get(), journal, "target");
  watcher->watched = target;
  // The watcher asks to be told when target is freed, although A owns target.
  watcher->FreeNotification(target);
  // Freeing target takes it off A's list and notifies the watcher once, after target's destructor
  // body has logged. Afterwards the watcher's own destruction sends nothing to target.
  target->Free();
  EXPECT_EQ(owner_a->ComponentCount(), 0);
  EXPECT_EQ(watcher->watched, nullptr);
  // The watcher going away later must not touch the destroyed target.
  watcher.reset();
  EXPECT_EQ(journal, (std::vector<std::string>{"destroy target", "watcher told target goes",
                                               "destroy watcher"}));
}

}  // namespace
