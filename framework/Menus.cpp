/*
 * Holds the menu item tree and shows it as a popup, either as a toolkit QMenu built from the items
 * or as an owner-drawn TMenuPopupWindow. TMenuItem keeps parent and child links, measures and
 * paints itself for the owner-drawn menu, and pushes each state change to the open view through
 * UpdateAction. TPopupMenu::Popup runs the open menu's own loop, then posts the chosen item's
 * Click. Weak tokens stand in for the menu and the item in case either is destroyed while the loop
 * runs.
 */
#include "framework/Menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include <algorithm>

#include "framework/Canvas.h"
#include "framework/Controls.h"
#include "framework/Gdi.h"
#include "framework/ImgList.h"
#include "framework/MenuPopup.h"
#include "framework/QtBridge.h"

namespace {

// The platform's check-mark size: the image column of a menu without images.
constexpr int kCheckSize = 16;

void FillBox(TCanvas& canvas, const TRect& r, TColor color) {
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(color);
  canvas.FillRect(r);
}

// A 7 x 7 tick centred in Box.
void DrawCheck(TCanvas& canvas, const TRect& box, TColor color) {
  static constexpr int kTop[] = {2, 3, 4, 3, 2, 1, 0};
  const int x = box.Left + (box.Width() - 7) / 2, y = box.Top + (box.Height() - 7) / 2;
  // Seven one-pixel columns, each three pixels tall and lowered by its kTop entry; in a 19 by 19
  // box the tick starts 6 pixels in from the left and top.
  for (int c = 0; c < 7; ++c)
    FillBox(canvas, Rect(x + c, y + kTop[c], x + c + 1, y + kTop[c] + 3), color);
}

// The sub-menu arrow: a triangle pointing right, vertically centred in Box.
void DrawSubMenuArrow(TCanvas& canvas, const TRect& box, TColor color) {
  const int x = box.Right - 12, cy = box.Top + box.Height() / 2;
  // Four columns 7, 5, 3 and 1 pixels tall, each centred on cy, starting 12 pixels left of the
  // box's right edge.
  for (int k = 0; k < 4; ++k)
    FillBox(canvas, Rect(x + k, cy - 3 + k, x + k + 1, cy + 4 - k), color);
}

}  // namespace

void GetMenuFont(TFont& Font) {
  TFont menu;
  menu.SetName("Tahoma");
  menu.SetHeight(-11);
  menu.SetColor(clMenuText);
  // Everything in Font is replaced by the menu font.
  Font.Assign(menu);
}

// The item's action in the open menu, and a token that outlives it only as long as
// the item lives (a posted click checks it).
struct TMenuItem::Peer {
  QPointer<QAction> action;
  QPointer<TMenuPopupWindow> window;
  // Weak copies of alive expire when the item, and with it this Peer, is destroyed.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), peer_(std::make_unique<Peer>()) {}

TMenuItem::~TMenuItem() {
  Destroying();
  // The open owner-drawn menu drops the item while its links are still intact.
  if (TMenuPopupWindow* window = peer_->window) window->ItemGone(this);
  if (parent_) parent_->Remove(this);
  // Children are only unlinked and stay alive, without a parent.
  for (TMenuItem* item : items_) item->parent_ = nullptr;
  items_.clear();
  // Out of an open menu at once; the menu may be inside its own event handling.
  if (QAction* action = peer_->action) {
    action->setVisible(false);
    action->deleteLater();
  }
}

void TMenuItem::SetCaption(const std::string& value) {
  caption_ = value;
  UpdateAction();
}

void TMenuItem::SetDefault(bool value) {
  default_ = value;
  // At most one sibling is default: setting one clears the others, each refreshing its own view.
  if (value && parent_)
    for (TMenuItem* sibling : parent_->items_)
      if (sibling != this && sibling->default_) {
        sibling->default_ = false;
        sibling->UpdateAction();
      }
  UpdateAction();
}

void TMenuItem::SetVisible(bool value) {
  visible_ = value;
  UpdateAction();
}

void TMenuItem::SetEnabled(bool value) {
  enabled_ = value;
  UpdateAction();
}

void TMenuItem::SetChecked(bool value) {
  checked_ = value;
  UpdateAction();
}

void TMenuItem::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

TImageList* TMenuItem::GetImageList() const {
  // The image list is that of the popup menu owning the top of this item's tree, if any.
  const TMenuItem* root = this;
  while (root->parent_) root = root->parent_;
  auto* menu = dynamic_cast<const TPopupMenu*>(root->Owner());
  return menu ? menu->Images() : nullptr;
}

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
  const TImageList* images = GetImageList();
  // Without images a plain item starts at 31 by 19, the check size plus 15 and plus 3; a separator
  // at -2 by 8. A caption 40 wide then makes the plain item 78 wide.
  if (IsLine()) {
    Width = -2;
    Height = 5;
  } else {
    Width = (images ? images->Width() : kCheckSize) + 15;
    Height = images ? images->Height() : kCheckSize;
  }
  Height += 3;
  if (ACanvas) {
    // The bold face stays on the canvas, so measured and drawn text agree; the popup window resets
    // the canvas before each use.
    if (default_) ACanvas->Font().SetStyle(ACanvas->Font().Style() | fsBold);
    RECT r{0, 0, 0, 0};
    DrawTextA(ACanvas->Handle(), caption_.data(), static_cast<int>(caption_.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    Width += r.right - r.left + 7;
  }
  // A copy: the handler may replace the item's event while it runs.
  if (TMenuMeasureItemEvent handler = OnMeasureItem) handler(this, ACanvas, Width, Height);
}

void TMenuItem::AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State) {
  if (!ACanvas) return;
  if (TAdvancedMenuDrawItemEvent handler = OnAdvancedDrawItem)
    handler(this, ACanvas, ARect, State);
  else
    DrawStandard(*ACanvas, ARect, State);
}

void TMenuItem::DrawStandard(TCanvas& ACanvas, const TRect& ARect, TOwnerDrawState State) {
  const bool selected = State & odSelected;
  FillBox(ACanvas, ARect, selected ? clHighlight : clMenu);
  if (IsLine()) {
    // From x = 1 of the menu to its right edge less 1, whatever the rectangle's left.
    RECT line{1, ARect.Top + 4, ARect.Right, ARect.Top + 6};
    DrawEdge(ACanvas.Handle(), &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  const TImageList* images = GetImageList();
  // The image column plus 3: without images the check is centred in the first 19 pixels and the
  // text starts at 22.
  const int column = (images ? images->Width() : kCheckSize) + 3;
  const TColor color = selected ? clHighlightText : clMenuText;
  if (checked_)
    DrawCheck(ACanvas, Rect(ARect.Left, ARect.Top, ARect.Left + column, ARect.Bottom),
              enabled_ ? color : clBtnShadow);
  if (!items_.empty()) DrawSubMenuArrow(ACanvas, ARect, enabled_ ? color : clBtnShadow);

  if (default_) ACanvas.Font().SetStyle(ACanvas.Font().Style() | fsBold);
  ACanvas.Brush().SetStyle(bsClear);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | DT_LEFT |
                      ((State & odNoAccel) ? DT_HIDEPREFIX : 0);
  auto text = [&](int dx, TColor c) {
    ACanvas.Font().SetColor(c);
    RECT r{ARect.Left + column + 3 + dx, ARect.Top + dx, ARect.Right - 4 + dx, ARect.Bottom + dx};
    DrawTextA(ACanvas.Handle(), caption_.data(), static_cast<int>(caption_.size()), &r, format);
  };
  if (enabled_) {
    text(0, color);
  } else {
    // Embossed; on the highlight only the shadow shows.
    if (!selected) text(1, clBtnHighlight);
    text(0, clBtnShadow);
  }
}

void TMenuItem::AttachWindow(TMenuPopupWindow* Window) {
  peer_->window = Window;
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  // Null, the item itself and any of this item's ancestors are refused, so the tree has no cycles.
  if (!Item || Item == this) return;
  // An item cannot go below itself.
  for (TMenuItem* p = parent_; p; p = p->parent_)
    if (p == Item) return;
  if (Item->parent_) Item->parent_->Remove(Item);
  // The item leaves its old parent first; an index past the end appends, so Insert(99, x) under
  // three items puts x at 3.
  Index = std::clamp(Index, 0, Count());
  items_.insert(items_.begin() + Index, Item);
  Item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(items_.begin(), items_.end(), Item);
  if (it == items_.end()) return;
  items_.erase(it);
  Item->parent_ = nullptr;
}

// Mirrors the item's state on its action or its owner-drawn menu while the menu is open.
void TMenuItem::UpdateAction() {
  // The owner-drawn window hears of the change first, then the toolkit action, if either is open.
  if (TMenuPopupWindow* window = peer_->window) window->ItemChanged(this);
  QAction* action = peer_->action;
  if (!action) return;
  if (!action->isSeparator()) action->setText(ToQString(caption_));
  action->setVisible(visible_);
  action->setEnabled(enabled_);
  // Checkable only while checked, so an unchecked item shows no check box.
  action->setCheckable(checked_);
  action->setChecked(checked_);
  QFont font = action->font();
  font.setBold(default_);
  action->setFont(font);
}

struct TPopupMenu::Peer {
  QPointer<QWidget> open;
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  static void Fill(QMenu& menu, const TMenuItem& parent) {
    for (TMenuItem* item : parent.items_) {
      // Hidden items get no action in this menu.
      if (!item->Visible()) continue;
      QAction* action = nullptr;
      if (item->IsLine()) {
        action = menu.addSeparator();
      } else if (item->Count() > 0) {
        QMenu* sub = menu.addMenu(ToQString(item->Caption()));
        sub->setSeparatorsCollapsible(false);
        Fill(*sub, *item);
        action = sub->menuAction();
      } else {
        action = menu.addAction(ToQString(item->Caption()));
      }
      item->peer_->action = action;
      // Applies the item's state to its new action.
      item->UpdateAction();
    }
  }

  static TMenuItem* ItemOf(const TMenuItem& parent, const QAction* action) {
    for (TMenuItem* item : parent.items_) {
      // Depth first over the whole tree, checking each item before its sub-items.
      if (item->peer_->action == action) return item;
      if (TMenuItem* found = ItemOf(*item, action)) return found;
    }
    return nullptr;
  }
};

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), peer_(std::make_unique<Peer>()) {
  items_ = TComponent::Create<TMenuItem>(this);
}

TPopupMenu::~TPopupMenu() {
  Destroying();
  // Ends the menu's own loop; Popup finds this menu gone and touches nothing.
  if (QWidget* menu = peer_->open) menu->close();
}

void TPopupMenu::SetPopupComponent(TComponent* value) {
  popup_component_ = value;
  if (value) FreeNotification(value);
}

void TPopupMenu::SetImages(TImageList* value) {
  if (value == images_) return;
  // The notification stays while the old list is also the popup component, which still needs it.
  if (images_ && images_ != popup_component_) RemoveFreeNotification(images_);
  images_ = value;
  if (value) FreeNotification(value);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == popup_component_) popup_component_ = nullptr;
  if (AComponent == images_) images_ = nullptr;
}

QWidget* TPopupMenu::MenuWidget() const {
  return peer_->open.data();
}

TRect TPopupMenu::ItemRect(const TMenuItem* Item) const {
  if (!Item) return {};
  if (auto* window = dynamic_cast<TMenuPopupWindow*>(peer_->open.data()))
    return window->ItemRect(Item);
  // For a toolkit menu the rect comes from the action's geometry, empty for an action not in the
  // top level.
  if (auto* menu = qobject_cast<QMenu*>(peer_->open.data())) {
    QAction* action = Item->peer_->action;
    if (!action || !action->isVisible() || !menu->actions().contains(action)) return {};
    const QRect r = menu->actionGeometry(action);
    return Bounds(r.x(), r.y(), r.width(), r.height());
  }
  return {};
}

void TPopupMenu::Popup(int X, int Y) {
  // No second menu while one is open.
  if (!WidgetsAvailable() || peer_->open) return;
  std::weak_ptr<int> alive = peer_->alive;
  popup_point_ = {X, Y};
  if (OnPopup) OnPopup(this);
  // OnPopup may have destroyed this menu; then nothing here is touched.
  if (alive.expired()) return;

  TMenuItem* item = nullptr;
  if (owner_draw_) {
    TMenuPopupWindow::Session session;
    // Window and session live on this stack frame; sub-menus are child widgets and go with the
    // window.
    auto window = std::make_unique<TMenuPopupWindow>(*items_, session, nullptr);
    if (!window->HasItems()) return;
    window->PopupAt(QPoint(X, Y), alignment_);
    peer_->open = window.get();
    // Runs until the root window hides; a window that did not show skips it.
    if (window->isVisible()) session.loop.exec();
    // Destroyed while its loop ran: members are gone, so return at once.
    if (alive.expired()) return;
    peer_->open = nullptr;
    item = session.chosen;
  } else {
    auto menu = std::make_unique<QMenu>();
    // Each separator is drawn, as the platform does; the toolkit would merge runs.
    menu->setSeparatorsCollapsible(false);
    Peer::Fill(*menu, *items_);
    QPointer<QAction> chosen;
    QObject::connect(menu.get(), &QMenu::triggered,
                     [&chosen](QAction* action) { chosen = action; });
    QPoint at(X, Y);
    // The size hint gives the width before the menu is shown.
    if (alignment_ == paRight)
      at.rx() -= menu->sizeHint().width();
    else if (alignment_ == paCenter)
      at.rx() -= menu->sizeHint().width() / 2;
    peer_->open = menu.get();
    menu->exec(at);
    if (alive.expired()) return;
    peer_->open = nullptr;
    // The pointer is null when the chosen action has been deleted meanwhile.
    item = chosen ? Peer::ItemOf(*items_, chosen) : nullptr;
  }
  if (!item) return;
  std::weak_ptr<int> item_alive = item->peer_->alive;
  // The click is posted, so it runs after Popup has returned and the menu is closed, and only if
  // the item still exists then.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [item, item_alive] {
        if (!item_alive.expired()) item->Click();
      },
      Qt::QueuedConnection);
}
