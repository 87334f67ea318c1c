// A windowless control linked to an image list, from which it may take its picture.
#pragma once

#include "framework/Bitmap.h"
#include "framework/ImgList.h"
#include "ui/LMDControl.h"

class TLMDBaseControl : public TLMDControl {
 public:
  explicit TLMDBaseControl(TComponent* AOwner);
  ~TLMDBaseControl() override;

  TImageList* ImageList() const { return image_list_; }
  void SetImageList(TImageList* value);
  // The framework's image lists hold one list: only ListIndex 0 finds images.
  int ListIndex() const { return list_index_; }
  void SetListIndex(int value);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int value);

  // True when ImageList, ListIndex and ImageIndex name an image.
  bool HasListImage() const;
  // Draws that image onto Image; false, Image unchanged, when there is none.
  bool GetListImage(TBitmap& Image) const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The list, or which of its images is taken, changed.
  virtual void ListImageChanged() { Invalidate(); }

 private:
  TImageList* image_list_ = nullptr;
  int list_index_ = 0;
  int image_index_ = 0;
  TChangeLink link_;
};
