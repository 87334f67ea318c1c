/*
 * Keeps the control's image-list reference in step with the list. A change link repaints on list
 * edits, and a free notification drops the reference when the list is destroyed. Each setter that
 * changes something ends in ListImageChanged.
 */
#include "ui/LMDBaseControl.h"

TLMDBaseControl::TLMDBaseControl(TComponent* AOwner) : TLMDControl(AOwner) {
  link_.OnChange = [this](TObject*) { ListImageChanged(); };
}

TLMDBaseControl::~TLMDBaseControl() {
  if (image_.List) image_.List->RemoveFreeNotification(this);
}

void TLMDBaseControl::SetImageList(TImageList* value) {
  if (value == image_.List) return;
  // The old list is unhooked first, so it no longer reports changes or its destruction to this
  // control.
  if (image_.List) {
    image_.List->UnRegisterChanges(&link_);
    image_.List->RemoveFreeNotification(this);
  }
  image_.List = value;
  if (image_.List) {
    image_.List->RegisterChanges(&link_);
    image_.List->FreeNotification(this);
  }
  ListImageChanged();
}

void TLMDBaseControl::SetListIndex(int value) {
  if (value == image_.ListIndex) return;
  image_.ListIndex = value;
  if (image_.List) ListImageChanged();
}

void TLMDBaseControl::SetImageIndex(int value) {
  if (value == image_.ImageIndex) return;
  image_.ImageIndex = value;
  if (image_.List) ListImageChanged();
}

void TLMDBaseControl::Notification(TComponent* AComponent, TOperation Operation) {
  TLMDControl::Notification(AComponent, Operation);
  // Forgetting the list here keeps the control from drawing from a destroyed list.
  if (Operation == opRemove && AComponent == image_.List) {
    image_.List = nullptr;
    ListImageChanged();
  }
}
