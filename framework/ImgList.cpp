/*
 * Holds copies of icons together with the size they are drawn at. It also tracks change links that
 * point back at it. The list and its links keep raw pointers to each other, and whichever is
 * destroyed first clears the other's side. Each change of content calls Change, which fires the
 * links and then the list's own OnChange.
 */
#include "framework/ImgList.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "framework/Bitmap.h"
#include "framework/GdiImage.h"

TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

TImageList::~TImageList() {
  Destroying();
  // Clearing each link's sender_ keeps the links' destructors from calling into a destroyed list.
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

void TImageList::SetSize(int AWidth, int AHeight) {
  // Sizes below 1 are raised to 1, so SetSize(0, 20) gives 1 x 20. Any real change of size
  // discards every icon.
  AWidth = std::max(1, AWidth);
  AHeight = std::max(1, AHeight);
  if (AWidth == width_ && AHeight == height_) return;
  width_ = AWidth;
  height_ = AHeight;
  icons_.clear();
  Change();
}

bool TImageList::GetBitmap(int Index, TBitmap& Image) const {
  if (Index < 0 || Index >= Count()) return false;
  // A key colour stands for the icon's transparent pixels.
  constexpr TColor kBackground = clFuchsia;
  Image.SetSize(width_, height_);
  Image.Canvas().Brush().SetColor(kBackground);
  Image.Canvas().Brush().SetStyle(bsSolid);
  Image.Canvas().FillRect(Rect(0, 0, width_, height_));
  const QImage picture = IconImageFor(icons_[Index]->Handle(), width_, height_);
  if (QImage* pixels = GdiBitmapImage(Image.Handle()); pixels && !picture.isNull()) {
    QPainter painter(pixels);
    painter.drawImage(QRect(0, 0, width_, height_), picture);
  }
  Image.SetTransparentColor(kBackground);
  Image.SetTransparent(true);
  return true;
}

void TImageList::RegisterChanges(TChangeLink* Value) {
  // Registering again with the same list is ignored. A link held by another list is moved over to
  // this one.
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
