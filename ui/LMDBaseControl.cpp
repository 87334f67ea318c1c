#include "ui/LMDBaseControl.h"

TLMDBaseControl::TLMDBaseControl(TComponent* AOwner) : TLMDControl(AOwner) {
  link_.OnChange = [this](TObject*) { ListImageChanged(); };
}

TLMDBaseControl::~TLMDBaseControl() {
  if (image_list_) image_list_->RemoveFreeNotification(this);
}

void TLMDBaseControl::SetImageList(TImageList* value) {
  if (value == image_list_) return;
  if (image_list_) {
    image_list_->UnRegisterChanges(&link_);
    image_list_->RemoveFreeNotification(this);
  }
  image_list_ = value;
  if (image_list_) {
    image_list_->RegisterChanges(&link_);
    image_list_->FreeNotification(this);
  }
  ListImageChanged();
}

void TLMDBaseControl::SetListIndex(int value) {
  if (value == list_index_) return;
  list_index_ = value;
  if (image_list_) ListImageChanged();
}

void TLMDBaseControl::SetImageIndex(int value) {
  if (value == image_index_) return;
  image_index_ = value;
  if (image_list_) ListImageChanged();
}

bool TLMDBaseControl::HasListImage() const {
  return image_list_ && list_index_ == 0 && image_index_ >= 0 &&
         image_index_ < image_list_->Count();
}

bool TLMDBaseControl::GetListImage(TBitmap& Image) const {
  return HasListImage() && image_list_->GetBitmap(image_index_, Image);
}

void TLMDBaseControl::Notification(TComponent* AComponent, TOperation Operation) {
  TLMDControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == image_list_) {
    image_list_ = nullptr;
    ListImageChanged();
  }
}
