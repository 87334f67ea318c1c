#include "framework/ImgList.h"

#include <algorithm>

TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

TImageList::~TImageList() {
  Destroying();
  for (TChangeLink* link : links_) link->sender_ = nullptr;
}

int TImageList::AddIcon(const TIcon& Image) {
  if (Image.Empty()) return -1;
  auto icon = std::make_unique<TIcon>();
  icon->Assign(Image);
  icons_.push_back(std::move(icon));
  Change();
  return Count() - 1;
}

void TImageList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  icons_.erase(icons_.begin() + Index);
  Change();
}

void TImageList::Clear() {
  if (icons_.empty()) return;
  icons_.clear();
  Change();
}

void TImageList::GetIcon(int Index, TIcon& Image) const {
  if (Index < 0 || Index >= Count())
    Image.Clear();
  else
    Image.Assign(*icons_[Index]);
}

void TImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value || Value->sender_ == this) return;
  if (Value->sender_) Value->sender_->UnRegisterChanges(Value);
  Value->sender_ = this;
  links_.push_back(Value);
}

void TImageList::UnRegisterChanges(TChangeLink* Value) {
  auto it = std::find(links_.begin(), links_.end(), Value);
  if (it == links_.end()) return;
  links_.erase(it);
  Value->sender_ = nullptr;
}

void TImageList::Change() {
  // A handler may register or unregister links: walk a copy, skip those that left.
  std::vector<TChangeLink*> links = links_;
  for (TChangeLink* link : links)
    if (std::find(links_.begin(), links_.end(), link) != links_.end() && link->OnChange)
      link->OnChange(this);
  if (OnChange) OnChange(this);
}
