// A popup menu with a caption band: a strip down the left side of the open menu, filled
// (by default a gradient from black at the top to blue at the bottom) and carrying a
// caption turned to read from bottom to top. The items are drawn in the standard way to
// the right of the band.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/Bitmap.h"
#include "framework/Graphics.h"
#include "framework/Menus.h"
#include "ui/LMDBevel.h"
#include "ui/LMDFillObject.h"
#include "ui/LMDFxCaption.h"
#include "ui/LMDGlyphTextLayout.h"
#include "ui/LMDImageListReference.h"

enum TLMDPopUpOption : unsigned { poDisplayBar = 1, poUseAppTitle = 2 };
using TLMDPopUpOptions = unsigned;

using TLMDBeforePopupEvent = std::function<void(TObject* Sender, int X, int Y, bool& Cancel)>;

class TLMDPopupMenu : public TPopupMenu {
 public:
  explicit TLMDPopupMenu(TComponent* AOwner);
  ~TLMDPopupMenu() override;

  // Opens the menu with its band and returns when it has closed; OnBeforePopup may
  // cancel it. Every popup measures and paints the band afresh.
  void Popup(int X, int Y) override;

  TLMDPopUpOptions Options() const { return options_; }
  // The menu is owner-drawn exactly when the band is shown.
  void SetOptions(TLMDPopUpOptions value);
  uint16_t BarWidth() const { return bar_width_; }
  void SetBarWidth(uint16_t value) { bar_width_ = value; }
  // Pixels between the band and the items.
  uint16_t BarGap() const { return bar_gap_; }
  void SetBarGap(uint16_t value) { bar_gap_ = value; }
  // The band's text; a blank one stands for the application's title with poUseAppTitle.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value) { caption_ = value; }

  // Objects that are assigned are copied into the menu's own.
  TFont& Font() { return font_; }
  void SetFont(const TFont& value) { font_.Assign(value); }
  TLMDFxCaption& FontFX() { return font_fx_; }
  void SetFontFX(const TLMDFxCaption& value) { font_fx_.Assign(value); }
  TLMDFillObject& FillObject() { return fill_object_; }
  void SetFillObject(const TLMDFillObject& value) { fill_object_.Assign(value); }
  TLMDBevel& Bevel() { return bevel_; }
  void SetBevel(const TLMDBevel& value) { bevel_.Assign(value); }
  TLMDGlyphTextLayout& Layout() { return layout_; }
  void SetLayout(const TLMDGlyphTextLayout& value) { layout_.Assign(value); }
  // The band's glyph, unless the image list gives one.
  TBitmap& Bitmap() { return bitmap_; }
  void SetBitmap(const TBitmap& value) { bitmap_.Assign(value); }

  // The band's glyph from a list: image ImageIndex of list ListIndex (a list holds one
  // list, number 0). Negative indexes are refused; the list becomes none when it goes.
  TImageList* ImageList() const { return image_.List; }
  void SetImageList(TImageList* value);
  int ListIndex() const { return image_.ListIndex; }
  void SetListIndex(int value);
  int ImageIndex() const { return image_.ImageIndex; }
  void SetImageIndex(int value);

  // A note for the designer; nothing reads it.
  const std::string& About() const { return about_; }
  void SetAbout(const std::string& value) { about_ = value; }

  TLMDBeforePopupEvent OnBeforePopup;
  TNotifyEvent OnAfterPopUp;

 protected:
  // Raises OnAfterPopUp; runs once the menu has closed.
  virtual void AfterPopup();
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void MeasureItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height);
  void DrawItem(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State);
  void PaintBar();
  std::string Title() const;
  void EndPopup(bool temporary_images);

  TLMDPopUpOptions options_ = poDisplayBar | poUseAppTitle;
  uint16_t bar_width_ = 26;
  uint16_t bar_gap_ = 1;
  std::string caption_;
  TFont font_;
  TLMDFxCaption font_fx_;
  TLMDFillObject fill_object_;
  TLMDBevel bevel_;
  TLMDGlyphTextLayout layout_;
  TBitmap bitmap_;
  TLMDImageListReference image_;
  std::string about_;

  // While a popup runs: the band, painted once, and its height, the sum of the
  // measured visible items.
  std::unique_ptr<TBitmap> bar_;
  bool bar_drawn_ = false;
  uint16_t bar_height_ = 0;
  // Outlives the menu, so that a popup finds out that the menu went while it was open.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
