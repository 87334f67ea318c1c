// Menu items and the popup menu. A popup menu is built afresh from the items each time
// it opens: as the toolkit's menu, or, owner-drawn, as a popup window whose items are
// measured and painted through their events. Without widgets it does not open.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Classes.h"
#include "framework/Types.h"

class QWidget;
class TCanvas;
class TFont;
class TImageList;
class TMenuPopupWindow;

// How an owner-drawn item is to be painted (the platform's ODS_ values).
enum : unsigned {
  odSelected = 0x0001,
  odGrayed = 0x0002,
  odDisabled = 0x0004,
  odChecked = 0x0008,
  odFocused = 0x0010,
  odDefault = 0x0020,
  odHotLight = 0x0040,
  odInactive = 0x0080,
  odNoAccel = 0x0100,
  odNoFocusRect = 0x0200,
};
using TOwnerDrawState = unsigned;

using TMenuMeasureItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;
using TAdvancedMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas,
                                                      const TRect& ARect, TOwnerDrawState State)>;

// The caption that makes an item a separator line.
inline constexpr const char* cLineCaption = "-";

// Gives Font the system's menu font (the classic scheme's Tahoma, 8 points, menu text).
void GetMenuFont(TFont& Font);

// One entry of a menu, possibly with sub-items. An item belongs to its Owner; Add only
// links it in. An item that goes is taken out of its parent and out of an open menu.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  // ANSI text; "&" marks the access key; "-" makes a separator.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  bool IsLine() const { return caption_ == cLineCaption; }

  // Drawn bold; what a double click on a tray icon chooses. One per level: setting it
  // clears it on the item's siblings.
  bool Default() const { return default_; }
  void SetDefault(bool value);
  // An invisible item is left out of the menu.
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);

  TNotifyEvent OnClick;
  // Owner drawing: asked for the item's size, then to paint it.
  TMenuMeasureItemEvent OnMeasureItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

  // Runs OnClick when the item is enabled.
  virtual void Click();

  // Owner drawing. MeasureItem gives the standard size of the item (on ACanvas, which
  // holds the menu font), then lets OnMeasureItem change it. AdvancedDrawItem runs
  // OnAdvancedDrawItem, or, without one, the standard painting of the item in ARect.
  virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);
  virtual void AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State);
  // The images of the menu the item belongs to, if any.
  TImageList* GetImageList() const;

  // Sub-items, in menu order.
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int Index) const { return items_.at(static_cast<size_t>(Index)); }
  int IndexOf(const TMenuItem* Item) const;
  // Links Item in (taking it out of its previous parent).
  void Add(TMenuItem* Item) { Insert(Count(), Item); }
  void Insert(int Index, TMenuItem* Item);
  void Remove(TMenuItem* Item);
  TMenuItem* Parent() const { return parent_; }

 private:
  friend class TPopupMenu;
  friend class TMenuPopupWindow;
  struct Peer;
  void UpdateAction();
  void DrawStandard(TCanvas& ACanvas, const TRect& ARect, TOwnerDrawState State);
  // The open owner-drawn menu that shows the item, told of its changes.
  void AttachWindow(TMenuPopupWindow* Window);

  std::string caption_;
  bool default_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  bool checked_ = false;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
  std::unique_ptr<Peer> peer_;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // The root item; the menu shows its sub-items.
  TMenuItem* Items() const { return items_; }

  // Whether a control or tray icon opens the menu on its own (right button).
  bool AutoPopup() const { return auto_popup_; }
  void SetAutoPopup(bool value) { auto_popup_ = value; }
  // The component that opened the menu last; none once it has gone.
  TComponent* PopupComponent() const { return popup_component_; }
  void SetPopupComponent(TComponent* value);
  // The menu is measured and painted through its items' MeasureItem and
  // AdvancedDrawItem (their events, or the standard look); otherwise the toolkit's menu.
  bool OwnerDraw() const { return owner_draw_; }
  void SetOwnerDraw(bool value) { owner_draw_ = value; }
  // The images beside the items; their size sets the standard item size. None when the
  // list goes.
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* value);
  // Where the menu stands relative to the point it is opened at.
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment value) { alignment_ = value; }
  TPoint PopupPoint() const { return popup_point_; }

  // Raised just before the menu opens; handlers may still change the items.
  TNotifyEvent OnPopup;

  // Opens the menu at the screen point and returns when it has closed. The chosen
  // item's Click runs afterwards from the event loop, as the platform posts the
  // menu's command, so the handler finds the menu closed and may end the program.
  // Does nothing without widgets or while the menu is open already.
  virtual void Popup(int X, int Y);

  // The open menu's widget, or nullptr.
  QWidget* MenuWidget() const;
  // Where a top-level item stands in the open menu's widget; empty when it is not shown.
  TRect ItemRect(const TMenuItem* Item) const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  struct Peer;

  TMenuItem* items_ = nullptr;
  bool auto_popup_ = true;
  bool owner_draw_ = false;
  TImageList* images_ = nullptr;
  TPopupAlignment alignment_ = paLeft;
  TComponent* popup_component_ = nullptr;
  TPoint popup_point_;
  std::unique_ptr<Peer> peer_;
};
