/*
 * Shows a popup menu with a painted caption band down its left side. Popup puts measuring and
 * drawing handlers on the top-level items and opens the base menu. Once the menu closes, EndPopup
 * removes those handlers and drops the band bitmap. While the menu is open, MeasureItem widens
 * each item and adds up the visible heights into bar_height_. DrawItem paints the band once into
 * bar_ through PaintBar, then copies strips of it beside later items.
 */
#include "ui/LMDPopupMenu.h"

#include <array>
#include <utility>

#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/WinUser.h"
#include "ui/LMDGraphUtils.h"

TLMDPopupMenu::TLMDPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {
  // Defaults: bold italic white text turned 90 degrees over a vertical gradient, with a zero-width
  // bevel.
  SetOwnerDraw(true);
  font_.SetName("Arial");
  font_.SetHeight(-19);  // 14 points
  font_.SetStyle(fsBold | fsItalic);
  font_.SetColor(clWhite);
  font_fx_.SetAngle(90);
  fill_object_.SetStyle(sfGradient);
  TLMDGradient& gradient = fill_object_.Gradient();
  gradient.SetColor(clBlack);
  gradient.SetEndColor(clBlue);
  gradient.SetColorCount(64);
  gradient.SetStyle(gstVertical);
  gradient.SetTwoColors(true);
  bevel_.SetMode(bmCustom);
  bevel_.SetWidthInner(0);
  bevel_.SetWidthOuter(0);
  layout_.SetAlignment(agBottomCenter);
  layout_.SetAlignText2Glyph(taTop);
  layout_.SetOffsetX(0);
  layout_.SetOffsetY(-2);
  layout_.SetSpacing(2);
}

TLMDPopupMenu::~TLMDPopupMenu() {
  Destroying();
}

void TLMDPopupMenu::SetOptions(TLMDPopUpOptions value) {
  // Bits other than the two options are dropped; owner drawing is on only while poDisplayBar is
  // set.
  options_ = value & (poDisplayBar | poUseAppTitle);
  SetOwnerDraw(options_ & poDisplayBar);
}

void TLMDPopupMenu::SetImageList(TImageList* value) {
  if (value == image_.List) return;
  // The old list keeps its free notification while it is also Images or PopupComponent.
  if (image_.List && image_.List != Images() && image_.List != PopupComponent())
    RemoveFreeNotification(image_.List);
  image_.List = value;
  if (value) FreeNotification(value);
}

void TLMDPopupMenu::SetListIndex(int value) {
  // A negative index is ignored and the old one kept.
  if (value >= 0) image_.ListIndex = value;
}

void TLMDPopupMenu::SetImageIndex(int value) {
  if (value >= 0) image_.ImageIndex = value;
}

void TLMDPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TPopupMenu::Notification(AComponent, Operation);
  // A destroyed list is forgotten, so the band falls back to bitmap_.
  if (Operation == opRemove && AComponent == image_.List) image_.List = nullptr;
}

void TLMDPopupMenu::Popup(int X, int Y) {
  if (OnBeforePopup) {
    bool cancel = false;
    OnBeforePopup(this, X, Y, cancel);
    if (cancel) return;
  }
  // This weak copy expires if the menu is destroyed during the popup, so no member is touched
  // after that.
  const std::weak_ptr<int> alive = alive_;
  bar_ = std::make_unique<TBitmap>();
  bar_drawn_ = false;
  bar_height_ = 0;
  // Only direct items get handlers; the lambdas capture this and EndPopup clears them.
  for (int i = 0; i < Items()->Count(); ++i) {
    TMenuItem* item = Items()->Items(i);
    item->OnMeasureItem = [this](TObject* s, TCanvas* c, int& w, int& h) {
      MeasureItem(s, c, w, h);
    };
    item->OnAdvancedDrawItem = [this](TObject* s, TCanvas* c, const TRect& r, TOwnerDrawState st) {
      DrawItem(s, c, r, st);
    };
  }
  // Without images of its own the menu gets an empty list for the popup: the standard
  // measuring then gives every item room for a 16 x 16 image.
  std::unique_ptr<TImageList> temporary;
  if (!Images()) {
    temporary = std::make_unique<TImageList>(nullptr);
    SetImages(temporary.get());
  }
  try {
    TPopupMenu::Popup(X, Y);
    if (!alive.expired()) AfterPopup();
  } catch (...) {
    // Cleans up before the exception goes on; temporary is freed only after SetImages(nullptr) has
    // detached it.
    if (!alive.expired()) EndPopup(temporary != nullptr);
    throw;
  }
  // A menu that went while open has nothing left to undo.
  if (!alive.expired()) EndPopup(temporary != nullptr);
}

void TLMDPopupMenu::EndPopup(bool temporary_images) {
  if (temporary_images) SetImages(nullptr);
  for (int i = 0; i < Items()->Count(); ++i) {
    Items()->Items(i)->OnMeasureItem = nullptr;
    Items()->Items(i)->OnAdvancedDrawItem = nullptr;
  }
  bar_.reset();
}

void TLMDPopupMenu::AfterPopup() {
  if (OnAfterPopUp) OnAfterPopUp(this);
}

void TLMDPopupMenu::MeasureItem(TObject* Sender, TCanvas*, int& Width, int& Height) {
  // With the defaults each item grows by 26 + 1 = 27 pixels; hidden items also widen but add no
  // height, so three visible 20-pixel items give a 60-pixel band.
  if (options_ & poDisplayBar) Width += bar_width_ + bar_gap_;
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item && item->Visible()) bar_height_ = static_cast<uint16_t>(bar_height_ + Height);
}

void TLMDPopupMenu::DrawItem(TObject* Sender, TCanvas* ACanvas, const TRect& ARect,
                             TOwnerDrawState State) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || !ACanvas) return;
  const bool bar = (options_ & poDisplayBar) && bar_;
  TRect content = ARect;
  if (bar) content.Left += bar_width_ + bar_gap_;
  {
    // The standard painting, which must not come back here.
    struct Restore {
      TMenuItem* item;
      TAdvancedMenuDrawItemEvent handler;
      // Puts the handler back when the block ends, also when painting throws.
      ~Restore() { item->OnAdvancedDrawItem = std::move(handler); }
    } restore{item, std::exchange(item->OnAdvancedDrawItem, nullptr)};
    item->AdvancedDrawItem(ACanvas, content, State);
  }
  if (!bar) return;
  // The first drawn item paints the whole band at the top, relying on every item having been
  // measured by then; later items copy only their own rows, e.g. rows 20 to 40.
  if (bar_drawn_) {
    const TRect strip = Rect(0, ARect.Top, bar_width_, ARect.Bottom);
    ACanvas->CopyRect(strip, bar_->Canvas(), strip);
  } else {
    PaintBar();
    ACanvas->Draw(0, 0, *bar_);
    bar_drawn_ = true;
  }
}

void TLMDPopupMenu::PaintBar() {
  bar_->SetSize(bar_width_, bar_height_);
  const TRect band = Rect(0, 0, bar_width_, bar_height_);
  TCanvas& canvas = bar_->Canvas();
  fill_object_.FillRectangle(canvas, band, fill_object_.Brush().Color());
  const TRect inner = bevel_.PaintBevel(canvas, band);
  canvas.Font().Assign(font_);
  TBitmap listed;
  TBitmap* glyph = &bitmap_;
  // An image from the list takes the place of bitmap_.
  if (image_.GetImage(listed)) glyph = &listed;
  DrawGlyphAndText(canvas, Title(), &font_fx_, inner, glyph, layout_, gtfEnabled,
                   DT_NOPREFIX | DT_SINGLELINE);
}

std::string TLMDPopupMenu::Title() const {
  // The caption wins when it has a non-space character or poUseAppTitle is off; an empty or
  // all-space caption with the option gives the application window's title.
  if (caption_.find_first_not_of(' ') != std::string::npos || !(options_ & poUseAppTitle))
    return caption_;
  TApplication* app = ApplicationOf(this);
  if (!app || !app->Handle()) return caption_;
  // Reads at most 255 characters; n counts those copied.
  std::array<char, 256> text{};
  const int n = GetWindowTextA(app->Handle(), text.data(), static_cast<int>(text.size()));
  return std::string(text.data(), static_cast<size_t>(n));
}
