// Base of the small persistent painting objects: an update bracket and one change
// handler that the owner installs to repaint.
#pragma once

#include "framework/Classes.h"

class TLMDObject : public TPersistent {
 public:
  // Not a counter: EndUpdate ends every BeginUpdate before it.
  void BeginUpdate() { updating_ = true; }
  void EndUpdate(bool Notify = false) {
    updating_ = false;
    if (Notify) NotifyChange();
  }
  bool Updating() const { return updating_; }

  // Calls OnChange with this object unless an update is running.
  virtual void NotifyChange() {
    if (!updating_ && OnChange) OnChange(this);
  }

  TNotifyEvent OnChange;

 protected:
  // Stores a differing value and reports the change.
  template <class T, class V>
  void SetProp(T& field, const V& value) {
    if (field == static_cast<T>(value)) return;
    field = static_cast<T>(value);
    NotifyChange();
  }

 private:
  bool updating_ = false;
};
