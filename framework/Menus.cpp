#include "framework/Menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include <algorithm>

#include "framework/Controls.h"
#include "framework/QtBridge.h"

// The item's action in the open menu, and a token that outlives it only as long as
// the item lives (a posted click checks it).
struct TMenuItem::Peer {
  QPointer<QAction> action;
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), peer_(std::make_unique<Peer>()) {}

TMenuItem::~TMenuItem() {
  Destroying();
  if (parent_) parent_->Remove(this);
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

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item || Item == this) return;
  // An item cannot go below itself.
  for (TMenuItem* p = parent_; p; p = p->parent_)
    if (p == Item) return;
  if (Item->parent_) Item->parent_->Remove(Item);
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

// Mirrors the item's state on its action while the menu is open.
void TMenuItem::UpdateAction() {
  QAction* action = peer_->action;
  if (!action) return;
  if (!action->isSeparator()) action->setText(ToQString(caption_));
  action->setVisible(visible_);
  action->setEnabled(enabled_);
  action->setCheckable(checked_);
  action->setChecked(checked_);
  QFont font = action->font();
  font.setBold(default_);
  action->setFont(font);
}

struct TPopupMenu::Peer {
  QPointer<QMenu> open;
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  static void Fill(QMenu& menu, const TMenuItem& parent) {
    for (TMenuItem* item : parent.items_) {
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
      item->UpdateAction();
    }
  }

  static TMenuItem* ItemOf(const TMenuItem& parent, const QAction* action) {
    for (TMenuItem* item : parent.items_) {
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
  if (QMenu* menu = peer_->open) menu->close();
}

void TPopupMenu::SetPopupComponent(TComponent* value) {
  popup_component_ = value;
  if (value) FreeNotification(value);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == popup_component_) popup_component_ = nullptr;
}

QWidget* TPopupMenu::MenuWidget() const {
  return peer_->open.data();
}

void TPopupMenu::Popup(int X, int Y) {
  if (!WidgetsAvailable() || peer_->open) return;
  std::weak_ptr<int> alive = peer_->alive;
  popup_point_ = {X, Y};
  if (OnPopup) OnPopup(this);
  if (alive.expired()) return;

  auto menu = std::make_unique<QMenu>();
  // Each separator is drawn, as the platform does; the toolkit would merge runs.
  menu->setSeparatorsCollapsible(false);
  Peer::Fill(*menu, *items_);
  QPointer<QAction> chosen;
  QObject::connect(menu.get(), &QMenu::triggered, [&chosen](QAction* action) { chosen = action; });
  QPoint at(X, Y);
  if (alignment_ == paRight)
    at.rx() -= menu->sizeHint().width();
  else if (alignment_ == paCenter)
    at.rx() -= menu->sizeHint().width() / 2;
  peer_->open = menu.get();
  menu->exec(at);
  if (alive.expired()) return;
  peer_->open = nullptr;

  TMenuItem* item = chosen ? Peer::ItemOf(*items_, chosen) : nullptr;
  menu.reset();
  if (!item) return;
  std::weak_ptr<int> item_alive = item->peer_->alive;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [item, item_alive] {
        if (!item_alive.expired()) item->Click();
      },
      Qt::QueuedConnection);
}
