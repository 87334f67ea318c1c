// Objects, persistent objects and components: ownership, names, loading state and
// free notification.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An object whose published state can be copied from another of its kind.
class TPersistent : public TObject {
 public:
  // Copies the state of Source; the base raises EConvertError "Cannot assign a X to a Y".
  virtual void Assign(const TPersistent& Source);
};

// Component state flags.
enum : unsigned {
  csLoading = 1u << 0,     // properties are being given from a window description
  csDesigning = 1u << 1,   // the component sits in a designer, not in a running program
  csDestroying = 1u << 2,  // the component is being destroyed
};

enum TOperation { opInsert, opRemove };

// A component is owned by another component (or by nobody) and destroys the
// components it owns, in reverse order of their creation, when it is destroyed.
// Owned components are made with Create<T>(owner, ...), which hands ownership to the owner.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  // Makes a component owned by AOwner (or, with no owner, by the returned pointer's
  // holder: use MakeUnowned). Loading state is inherited from the owner.
  template <class T, class... Args>
  static T* Create(TComponent* AOwner, Args&&... args) {
    auto component = std::make_unique<T>(AOwner, std::forward<Args>(args)...);
    T* raw = component.get();
    AOwner->InsertComponent(std::move(component));
    return raw;
  }

  // Destroys an owned component now (its owner stops owning it).
  void Free();

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  unsigned ComponentState() const { return state_; }
  bool IsLoading() const { return (state_ & csLoading) != 0; }
  bool IsDesigning() const { return (state_ & csDesigning) != 0; }
  bool IsDestroying() const { return (state_ & csDestroying) != 0; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index).get(); }
  TComponent* FindComponent(const std::string& name) const;

  // Asks to be told (Notification with opRemove) when AComponent is destroyed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Loading: the owner enters the loading state before its components are made and
  // given their properties; EndLoading runs Loaded for each owned component in order
  // of creation, then for the owner itself.
  void BeginLoading();
  void EndLoading();
  void SetDesigning(bool value);

 protected:
  // The end-of-loading step. The base clears csLoading; overrides call it first.
  virtual void Loaded();
  // Told when a component this one watches (owned, or asked for) goes away.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

  // Marks the component as being destroyed; a derived destructor calls it before it
  // takes anything apart, so handlers that still run can tell.
  void Destroying() { state_ |= csDestroying; }

  // Destroys owned components for which pred is true, last created first.
  void DestroyComponentsIf(const std::function<bool(TComponent*)>& pred);
  void DestroyComponents();

 private:
  void InsertComponent(std::unique_ptr<TComponent> component);
  void RemoveNotifiers();

  TComponent* owner_;
  std::string name_;
  unsigned state_ = 0;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::vector<TComponent*> free_notifies_;
};
