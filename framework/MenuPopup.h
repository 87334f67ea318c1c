// The open owner-drawn menu: a popup window that measures and paints its items through
// their MeasureItem and AdvancedDrawItem on a canvas over a surface of its own, and
// follows the keyboard and the mouse as the platform's menus do. Framework sources only.
#pragma once

#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "framework/Canvas.h"
#include "framework/GdiTypes.h"
#include "framework/Menus.h"

class TMenuPopupWindow : public QWidget {
 public:
  // What a menu and the sub-menus opened from it share: the choice and the loop that
  // runs while the menu is open.
  struct Session {
    TMenuItem* chosen = nullptr;
    QEventLoop loop;
  };
  // The raised frame around the items; the items' surface starts inside it.
  static constexpr int kFrame = 3;

  // Measures the visible sub-items of Parent; nothing is shown yet.
  TMenuPopupWindow(const TMenuItem& Parent, Session& Session, TMenuPopupWindow* ParentPopup);
  ~TMenuPopupWindow() override;

  bool HasItems() const { return !entries_.empty(); }
  // Shows the menu at the screen point, placed by Alignment and kept on the screen.
  void PopupAt(QPoint At, TPopupAlignment Alignment);
  // The item's place in the widget; empty for an item not shown here.
  TRect ItemRect(const TMenuItem* Item) const;

  // An item's state changed, or it goes, while the menu is open.
  void ItemChanged(TMenuItem* Item);
  void ItemGone(TMenuItem* Item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Entry {
    TMenuItem* item;
    int width;
    int height;
    TRect rect;  // on the surface
  };

  Entry Measure(TMenuItem* item);
  void Layout();
  void PaintAll();
  void DrawEntry(int index);
  int IndexOf(const TMenuItem* item) const;
  int EntryAt(QPoint local) const;
  bool Selectable(int index) const;
  void Select(int index);
  void Step(int direction);
  bool Accelerate(QChar key);
  void Choose(int index);
  void OpenChild(int index, bool select_first);
  void CloseChild();
  void CloseAll();
  TMenuPopupWindow* Root();
  // The menu of this chain (this one or one it was opened from) under a screen point.
  TMenuPopupWindow* MenuAt(QPoint global);
  void HoverAt(QPoint local);

  const TMenuItem* parent_;
  Session& session_;
  TMenuPopupWindow* parent_popup_;
  std::vector<Entry> entries_;
  int selected_ = -1;
  QPointer<TMenuPopupWindow> child_;
  const TMenuItem* child_item_ = nullptr;
  // The surface keeps what was painted, so that a changed item is painted alone.
  QImage surface_;
  TDCHandle dc_;
  std::unique_ptr<TCanvas> canvas_;
  bool painted_ = false;
};
