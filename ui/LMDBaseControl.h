// A windowless control linked to an image list, from which it may take its picture.
#pragma once

#include "framework/Bitmap.h"
#include "framework/ImgList.h"
#include "ui/LMDControl.h"
#include "ui/LMDImageListReference.h"

class TLMDBaseControl : public TLMDControl {
 public:
  explicit TLMDBaseControl(TComponent* AOwner);
  ~TLMDBaseControl() override;

  TImageList* ImageList() const { return image_.List; }
  void SetImageList(TImageList* value);
  // The framework's image lists hold one list: only ListIndex 0 finds images.
  int ListIndex() const { return image_.ListIndex; }
  void SetListIndex(int value);
  int ImageIndex() const { return image_.ImageIndex; }
  void SetImageIndex(int value);

  // True when ImageList, ListIndex and ImageIndex name an image.
  bool HasListImage() const { return image_.HasImage(); }
  // Draws that image onto Image; false, Image unchanged, when there is none.
  bool GetListImage(TBitmap& Image) const { return image_.GetImage(Image); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The list, or which of its images is taken, changed.
  virtual void ListImageChanged() { Invalidate(); }

 private:
  TLMDImageListReference image_;
  TChangeLink link_;
};
