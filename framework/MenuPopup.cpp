/*
 * Shows one level of an owner-drawn menu as a popup widget and follows the keyboard and mouse over
 * it. The constructor measures each visible sub-item on a screen canvas, and Layout stacks them on
 * an image surface with a canvas of its own. The first paint draws every item there; later changes
 * redraw single items, and paintEvent copies the surface inside the frame. Opening a sub-item
 * makes a child window of the same class, linked both ways through child_ and parent_popup_, and
 * all of them share one Session. Choosing an item stores it in the session and hides the root,
 * whose hideEvent ends the session's loop.
 */
#include "framework/MenuPopup.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "framework/Gdi.h"
#include "framework/GdiImage.h"
#include "framework/QtBridge.h"

namespace {

// A canvas on a context of the screen, for measuring.
class ScreenCanvas {
 public:
  ScreenCanvas() : dc_(GetDC(nullptr)), canvas_(std::make_unique<TCanvas>(dc_)) {}
  ~ScreenCanvas() {
    // The canvas goes before the context it draws on is given back.
    canvas_.reset();
    ReleaseDC(nullptr, dc_);
  }
  ScreenCanvas(const ScreenCanvas&) = delete;
  ScreenCanvas& operator=(const ScreenCanvas&) = delete;
  TCanvas& operator*() { return *canvas_; }

 private:
  HDC dc_;
  std::unique_ptr<TCanvas> canvas_;
};

// What the platform gives an item's painting: the menu font and colours, no clipping.
void ResetCanvas(TCanvas& canvas) {
  GetMenuFont(canvas.Font());
  canvas.Brush().SetBitmap(nullptr);
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(clMenu);
  canvas.Pen().SetStyle(psSolid);
  canvas.Pen().SetWidth(1);
  canvas.Pen().SetColor(clMenuText);
  // A handler may leave a clip region on the shared canvas; it is dropped before the next item
  // draws.
  if (canvas.HandleAllocated()) SelectClipRgn(canvas.Handle(), nullptr);
}

}  // namespace

TMenuPopupWindow::TMenuPopupWindow(const TMenuItem& Parent, Session& Session,
                                   TMenuPopupWindow* ParentPopup)
    : QWidget(ParentPopup, Qt::Popup),
      parent_(&Parent),
      session_(Session),
      parent_popup_(ParentPopup) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A click outside closes the menu and goes no further, as on the platform.
  setAttribute(Qt::WA_NoMouseReplay);
  setMouseTracking(true);
  for (int i = 0; i < Parent.Count(); ++i)
    if (TMenuItem* item = Parent.Items(i); item->Visible()) entries_.push_back(Measure(item));
  // From now on the items report their changes and their end here, through ItemChanged and
  // ItemGone.
  for (Entry& e : entries_) e.item->AttachWindow(this);
  Layout();
}

TMenuPopupWindow::~TMenuPopupWindow() = default;

TMenuPopupWindow::Entry TMenuPopupWindow::Measure(TMenuItem* item) {
  ScreenCanvas canvas;
  ResetCanvas(*canvas);
  int width = 0, height = 0;
  item->MeasureItem(&*canvas, width, height);
  // Sizes a handler leaves negative count as zero.
  return {item, std::max(0, width), std::max(0, height), {}};
}

// Stacks the items in the measured heights, all as wide as the widest.
void TMenuPopupWindow::Layout() {
  // The width starts at 1 so an empty menu still has a surface. Widths 120 and 80 with heights 19
  // and 8 give rects 0-19 and 19-27, both 120 wide, a 120 by 27 surface and a 126 by 33 widget.
  int width = 1, y = 0;
  for (const Entry& e : entries_) width = std::max(width, e.width);
  for (Entry& e : entries_) {
    e.rect = Rect(0, y, width, y + e.height);
    y += e.height;
  }
  // The canvas draws through the context and the context on the image, so they are released in
  // that order before the image is replaced, then made again over the new one.
  canvas_.reset();
  dc_.reset();
  surface_ = QImage(width, std::max(1, y), QImage::Format_RGB32);
  dc_.reset(CreateImageDC(&surface_));
  canvas_ = std::make_unique<TCanvas>(dc_.get());
  painted_ = false;
  setFixedSize(surface_.width() + 2 * kFrame, surface_.height() + 2 * kFrame);
  update();
}

void TMenuPopupWindow::PopupAt(QPoint At, TPopupAlignment Alignment) {
  QPoint at = At;
  if (Alignment == paRight)
    at.rx() -= width();
  else if (Alignment == paCenter)
    at.rx() -= width() / 2;
  QScreen* screen = QGuiApplication::screenAt(At);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    // Where there is no room the menu opens the other way from the point (a sub-menu:
    // on the other side of its parent).
    const QRect room = screen->availableGeometry();
    // With the screen's usable right edge at 1919, a 200-wide root menu asked at x 1800 would end
    // at 2000, so it opens at 1600; a sub-menu goes left of its parent, overlapping it by the
    // frame.
    if (at.x() + width() > room.right() + 1)
      at.rx() = parent_popup_ ? parent_popup_->mapToGlobal(QPoint(0, 0)).x() - width() + kFrame
                              : at.x() - width();
    if (at.y() + height() > room.bottom() + 1)
      at.ry() = parent_popup_ ? room.bottom() + 1 - height() : at.y() - height();
    // The left and top edges win last, so a menu larger than the screen shows its first items.
    at.rx() = std::max(at.x(), room.left());
    at.ry() = std::max(at.y(), room.top());
  }
  move(at);
  show();
}

TRect TMenuPopupWindow::ItemRect(const TMenuItem* Item) const {
  int i = IndexOf(Item);
  if (i < 0) return {};
  TRect r = entries_[i].rect;
  // Entry rects are on the surface; the frame offset gives widget coordinates.
  r.Offset(kFrame, kFrame);
  return r;
}

void TMenuPopupWindow::ItemChanged(TMenuItem* Item) {
  if (!isVisible()) return;
  int i = IndexOf(Item);
  // A shown item that turned invisible goes; one still shown is redrawn, first closing its open
  // sub-menu if it lost its sub-items or was disabled; an item of this menu shown again is put
  // back.
  if (i >= 0 && !Item->Visible()) {
    ItemGone(Item);
  } else if (i >= 0) {
    if (Item == child_item_ && (Item->Count() == 0 || !Item->Enabled())) CloseChild();
    if (painted_) DrawEntry(i);
  } else if (Item->Visible() && Item->Parent() == parent_) {
    // Shown again: measured alone and put back in its place.
    int at = 0;
    // The place is the first entry that comes no earlier in the parent: entries at parent indices
    // 0, 2 and 5 with the item at 3 give 2.
    while (at < static_cast<int>(entries_.size()) &&
           parent_->IndexOf(entries_[at].item) < parent_->IndexOf(Item))
      ++at;
    entries_.insert(entries_.begin() + at, Measure(Item));
    Item->AttachWindow(this);
    if (selected_ >= at) ++selected_;
    Layout();
  }
}

void TMenuPopupWindow::ItemGone(TMenuItem* Item) {
  // Clears the choice so the session never hands back an item that is gone.
  if (session_.chosen == Item) session_.chosen = nullptr;
  if (Item == child_item_) CloseChild();
  int i = IndexOf(Item);
  if (i < 0) return;
  entries_.erase(entries_.begin() + i);
  Item->AttachWindow(nullptr);
  // A selection on the removed item is cleared; one after it moves back with its item.
  if (selected_ == i)
    selected_ = -1;
  else if (selected_ > i)
    --selected_;
  Layout();
}

int TMenuPopupWindow::IndexOf(const TMenuItem* item) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].item == item) return static_cast<int>(i);
  return -1;
}

int TMenuPopupWindow::EntryAt(QPoint local) const {
  const TPoint p(local.x() - kFrame, local.y() - kFrame);
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].rect.Contains(p)) return static_cast<int>(i);
  return -1;
}

void TMenuPopupWindow::paintEvent(QPaintEvent*) {
  if (!painted_) PaintAll();
  QPainter p(this);
  const int w = width(), h = height();
  p.fillRect(rect(), ToQColor(clMenu));
  // The platform's raised edge: light and dark shadow outside, highlight and shadow inside.
  auto edge = [&](int inset, TColor light, TColor dark) {
    p.setPen(ToQColor(light));
    p.drawLine(inset, inset, w - 2 - inset, inset);
    p.drawLine(inset, inset, inset, h - 2 - inset);
    p.setPen(ToQColor(dark));
    p.drawLine(inset, h - 1 - inset, w - 1 - inset, h - 1 - inset);
    p.drawLine(w - 1 - inset, inset, w - 1 - inset, h - 1 - inset);
  };
  // Top and left lines stop one pixel short of the far corners, so the dark lines own them; the
  // third ring of the border keeps the fill colour.
  edge(0, cl3DLight, cl3DDkShadow);
  edge(1, clBtnHighlight, clBtnShadow);
  p.drawImage(kFrame, kFrame, surface_);
}

void TMenuPopupWindow::PaintAll() {
  // Set first: a painting that fails is reported once, not at every paint.
  painted_ = true;
  surface_.fill(ToQColor(clMenu));
  for (size_t i = 0; i < entries_.size(); ++i) DrawEntry(static_cast<int>(i));
}

void TMenuPopupWindow::DrawEntry(int index) {
  TMenuItem* item = entries_[index].item;
  const TRect rect = entries_[index].rect;
  TOwnerDrawState state = 0;
  if (index == selected_) state |= odSelected;
  if (!item->Enabled()) state |= odDisabled | odGrayed;
  if (item->Checked()) state |= odChecked;
  if (item->Default()) state |= odDefault;
  // Reset before each item, since a handler or the standard drawing can leave font, brush, pen and
  // clip changed.
  ResetCanvas(*canvas_);
  item->AdvancedDrawItem(canvas_.get(), rect, state);
  update();
}

bool TMenuPopupWindow::Selectable(int index) const {
  return index >= 0 && index < static_cast<int>(entries_.size()) && !entries_[index].item->IsLine();
}

void TMenuPopupWindow::Select(int index) {
  if (index == selected_) return;
  const int old = selected_;
  selected_ = index;
  // Moving off the item whose sub-menu is open closes that sub-menu.
  if (child_ && (index < 0 || entries_[index].item != child_item_)) CloseChild();
  // Only the two items whose look changed are painted again.
  if (painted_) {
    if (old >= 0) DrawEntry(old);
    if (index >= 0) DrawEntry(index);
  }
}

// To the next selectable item in Direction, round the end; separators are passed over.
void TMenuPopupWindow::Step(int direction) {
  const int n = static_cast<int>(entries_.size());
  // Without a selection the walk starts just outside the ends, so Down lands on the first item and
  // Up on the last; with 4 entries and item 0 selected, Up gives ((0 - 1) % 4 + 4) % 4 = 3. At
  // most n steps are tried, so a menu of separators only leaves the selection as it is.
  int i = selected_ >= 0 ? selected_ : (direction > 0 ? -1 : n);
  for (int k = 0; k < n; ++k) {
    i = ((i + direction) % n + n) % n;
    if (Selectable(i)) {
      Select(i);
      return;
    }
  }
}

// The items whose "&" marks Key: one is chosen, of several the next is selected.
bool TMenuPopupWindow::Accelerate(QChar key) {
  std::vector<int> hits;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const QString caption = ToQString(entries_[i].item->Caption());
    // Only the first single mark counts; a pair stands for a literal "&" and is passed over. In
    // "Save && &Quit" the pair at 5 is skipped and the mark at 8 gives Q.
    for (qsizetype at = caption.indexOf('&'); at >= 0 && at + 1 < caption.size();
         at = caption.indexOf('&', at + 2)) {
      if (caption[at + 1] == '&') continue;
      if (caption[at + 1].toCaseFolded() == key.toCaseFolded()) hits.push_back(static_cast<int>(i));
      break;
    }
  }
  if (hits.empty()) return false;
  if (hits.size() == 1) {
    Select(hits[0]);
    Choose(hits[0]);
    return true;
  }
  // Hits are in ascending order, so this is the first hit after the selection, wrapping round:
  // hits 1 and 4 with 4 selected give 1.
  auto next = std::upper_bound(hits.begin(), hits.end(), selected_);
  Select(next != hits.end() ? *next : hits[0]);
  return true;
}

void TMenuPopupWindow::Choose(int index) {
  if (!Selectable(index)) return;
  TMenuItem* item = entries_[index].item;
  if (!item->Enabled()) return;
  // An item with sub-items opens them with their first selectable item selected, and is not itself
  // chosen.
  if (item->Count() > 0) {
    OpenChild(index, true);
    return;
  }
  session_.chosen = item;
  // Hiding the root ends the session's loop.
  CloseAll();
}

void TMenuPopupWindow::OpenChild(int index, bool select_first) {
  TMenuItem* item = entries_[index].item;
  if (item->Count() == 0 || !item->Enabled()) return;
  Select(index);
  if (!child_ || child_item_ != item) {
    CloseChild();
    // Owned by this menu, as a window of its own.
    auto* child = new TMenuPopupWindow(*item, session_, this);
    // With all sub-items hidden no window is shown.
    if (!child->HasItems()) {
      child->deleteLater();
      return;
    }
    child_ = child;
    child_item_ = item;
    // Beside this menu, its first item level with the item.
    child->PopupAt(mapToGlobal(QPoint(width() - kFrame, entries_[index].rect.Top)), paLeft);
  }
  // The keyboard opens with a selection, hovering without one.
  if (select_first && child_->selected_ < 0) child_->Step(1);
}

void TMenuPopupWindow::CloseChild() {
  if (!child_) return;
  TMenuPopupWindow* child = child_;
  child_ = nullptr;
  child_item_ = nullptr;
  // Sub-menus close deepest first; the child's own hideEvent then finds nothing open.
  child->CloseChild();
  child->hide();
  // It may be the one handling the event that closes it.
  child->deleteLater();
}

void TMenuPopupWindow::CloseAll() {
  TMenuPopupWindow* root = Root();
  root->CloseChild();
  root->hide();
}

TMenuPopupWindow* TMenuPopupWindow::Root() {
  TMenuPopupWindow* m = this;
  while (m->parent_popup_) m = m->parent_popup_;
  return m;
}

TMenuPopupWindow* TMenuPopupWindow::MenuAt(QPoint global) {
  // Only this menu and those it was opened from are searched, from the deepest up.
  for (TMenuPopupWindow* m = this; m; m = m->parent_popup_)
    if (m->isVisible() && QRect(m->mapToGlobal(QPoint(0, 0)), m->size()).contains(global)) return m;
  return nullptr;
}

void TMenuPopupWindow::HoverAt(QPoint local) {
  const int i = EntryAt(local);
  if (!Selectable(i)) {
    // Off the items the highlight goes, unless it leads to an open sub-menu.
    if (!child_) Select(-1);
    return;
  }
  Select(i);
  if (entries_[i].item->Count() > 0) OpenChild(i, false);
}

void TMenuPopupWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      Step(-1);
      break;
    case Qt::Key_Down:
      Step(1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (selected_ >= 0) Choose(selected_);
      break;
    case Qt::Key_Right:
      if (Selectable(selected_)) OpenChild(selected_, true);
      break;
    case Qt::Key_Left:
    case Qt::Key_Escape:
      // Left or Escape in a sub-menu closes only that one; Escape in the root closes all, Left
      // there does nothing.
      if (parent_popup_)
        parent_popup_->CloseChild();
      else if (event->key() == Qt::Key_Escape)
        CloseAll();
      break;
    default:
      if (!event->text().isEmpty()) Accelerate(event->text()[0]);
  }
  event->accept();
}

// The open menu that is on top gets every mouse event; it hands on what falls on a
// menu it was opened from.
void TMenuPopupWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  // Off every menu, the point lands on no entry, which clears this menu's highlight unless a
  // sub-menu is open.
  if (TMenuPopupWindow* m = MenuAt(global))
    m->HoverAt(m->mapFromGlobal(global));
  else
    HoverAt(QPoint(-1, -1));
  event->accept();
}

void TMenuPopupWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  // A press on no open menu closes them all; one on a menu only moves the highlight.
  if (TMenuPopupWindow* m = MenuAt(global))
    m->HoverAt(m->mapFromGlobal(global));
  else
    CloseAll();
  event->accept();
}

void TMenuPopupWindow::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  if (TMenuPopupWindow* m = MenuAt(global)) {
    const int i = m->EntryAt(m->mapFromGlobal(global));
    // Choose passes over separators and disabled items, and a release outside every menu does
    // nothing.
    if (i >= 0) m->Choose(i);
  }
  event->accept();
}

void TMenuPopupWindow::hideEvent(QHideEvent* event) {
  CloseChild();
  // Only the root ends the loop, so Popup's exec returns once however many sub-menus closed.
  if (!parent_popup_) session_.loop.quit();
  QWidget::hideEvent(event);
}
