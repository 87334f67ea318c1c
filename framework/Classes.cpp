/*
 * Ownership and notification for components. Each component owns, in a vector of unique pointers,
 * the components created with it as owner, and destroys them last first. Free-notification links
 * are stored on both sides, so either end can drop the other when it goes. The destructor marks
 * the component as destroying, destroys its owned components and then tells each linked component
 * it is gone. Loading is a flag set by BeginLoading and cleared by the Loaded step that EndLoading
 * runs.
 */
#include "framework/Classes.h"

#include <algorithm>
#include <typeinfo>

#include "framework/SysUtils.h"

void TPersistent::Assign(const TPersistent& Source) {
  throw EConvertError(
      Format("Cannot assign a %s to a %s", typeid(Source).name(), typeid(*this).name()));
}

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {}

TComponent::~TComponent() {
  state_ |= csDestroying;
  // Owned components are destroyed before this component's own links are dropped. Each removal is
  // passed on through Notification to the owned components that remain.
  DestroyComponents();
  RemoveNotifiers();
}

void TComponent::Free() {
  // Only an owned component is destroyed this way; with no owner the call does nothing.
  if (owner_) owner_->DestroyComponentsIf([this](TComponent* c) { return c == this; });
}

void TComponent::RemoveNotifiers() {
  // The list is moved out first, so the loop walks a copy that the notified components cannot
  // change under it.
  auto notifies = std::move(free_notifies_);
  free_notifies_.clear();
  for (TComponent* other : notifies) {
    auto& theirs = other->free_notifies_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    // Each linked component loses its back link before it is told, so afterwards it holds no
    // pointer to this one.
    other->Notification(this, opRemove);
  }
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  // A new component takes on its owner's loading and designing state, so the owner's EndLoading
  // also runs Loaded for it.
  if (IsLoading()) component->state_ |= csLoading;
  if (IsDesigning()) component->state_ |= csDesigning;
  TComponent* raw = component.get();
  components_.push_back(std::move(component));
  Notification(raw, opInsert);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (auto& c : components_)
    if (c && c->name_ == name) return c.get();
  return nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Links are added on both sides, at most once each; a null or self argument is ignored.
  if (std::find(free_notifies_.begin(), free_notifies_.end(), AComponent) == free_notifies_.end())
    free_notifies_.push_back(AComponent);
  auto& theirs = AComponent->free_notifies_;
  if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  auto& mine = free_notifies_;
  mine.erase(std::remove(mine.begin(), mine.end(), AComponent), mine.end());
  auto& theirs = AComponent->free_notifies_;
  theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::BeginLoading() {
  state_ |= csLoading;
  for (auto& c : components_) c->state_ |= csLoading;
}

void TComponent::EndLoading() {
  // A component may add components while it loads: walk by index.
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->IsLoading()) components_[i]->Loaded();
  if (IsLoading()) Loaded();
}

void TComponent::SetDesigning(bool value) {
  if (value)
    state_ |= csDesigning;
  else
    state_ &= ~csDesigning;
}

void TComponent::Loaded() {
  state_ &= ~csLoading;
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Owned components hear of each other's going, as they would through their owner.
  if (Operation == opRemove)
    for (auto& c : components_)
      if (c && c.get() != AComponent) c->Notification(AComponent, opRemove);
}

void TComponent::DestroyComponentsIf(const std::function<bool(TComponent*)>& pred) {
  for (size_t i = components_.size(); i-- > 0;) {
    // The index is checked again because a destructor or a notification can shrink the list; empty
    // slots are skipped.
    if (i >= components_.size() || !components_[i] || !pred(components_[i].get())) continue;
    std::unique_ptr<TComponent> doomed = std::move(components_[i]);
    // The slot is erased before notifying, so handlers and the destructor see the owner without
    // it.
    components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(i));
    Notification(doomed.get(), opRemove);  // told while it still exists
    doomed.reset();
  }
}

void TComponent::DestroyComponents() {
  DestroyComponentsIf([](TComponent*) { return true; });
}
