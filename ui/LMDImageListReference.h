// An image named in an image list: image ImageIndex of list ListIndex. The framework's
// image lists hold one list, so only ListIndex 0 finds images.
#pragma once

#include "framework/Bitmap.h"
#include "framework/ImgList.h"

struct TLMDImageListReference {
  TImageList* List = nullptr;
  int ListIndex = 0;
  int ImageIndex = 0;

  // True when List, ListIndex and ImageIndex name an image.
  bool HasImage() const {
    return List && ListIndex == 0 && ImageIndex >= 0 && ImageIndex < List->Count();
  }
  // Draws that image onto Image; false, Image unchanged, when there is none.
  bool GetImage(TBitmap& Image) const { return HasImage() && List->GetBitmap(ImageIndex, Image); }
};
