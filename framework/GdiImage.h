// Device contexts over Qt images, for framework sources that own the pixels (widgets'
// surfaces, bitmaps). Code above the framework uses TBitmap and TCanvas instead.
#pragma once

#include "framework/GdiTypes.h"

class QImage;

// A context that draws on image, which must outlive it; free it with DeleteDC.
HDC CreateImageDC(QImage* image);
// The pixels of a bitmap object (nullptr for other handles).
QImage* GdiBitmapImage(HBITMAP bitmap);
// A bitmap object holding a copy of image (32 bits per pixel).
HBITMAP CreateBitmapFromImage(const QImage& image);
