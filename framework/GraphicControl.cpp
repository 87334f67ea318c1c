/*
 * Gives a control that has no window of its own an offscreen image to draw on, and shows that
 * image through a child widget. The Peer owns the image, a device context over it and the TCanvas
 * bound to that context. The Surface widget copies the image to the screen in its paint events and
 * forwards mouse, enter, leave and style events to the control. Canvas() rebuilds the image
 * whenever the size changes, and Invalidate() marks the image stale. PaintEvent() calls Paint only
 * when the image is stale or the wrong size; the in_paint_event flag keeps Canvas() from
 * scheduling another update while that runs.
 */
#include "framework/GraphicControl.h"

#include <QEnterEvent>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "framework/Forms.h"
#include "framework/Gdi.h"
#include "framework/GdiImage.h"

namespace {

// Merges the keyboard modifiers with the mouse buttons that are held at the moment of the event.
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Returns false for any other button, such as the extra side buttons; the callers then drop the
// event.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton:
      out = mbLeft;
      return true;
    case Qt::RightButton:
      out = mbRight;
      return true;
    case Qt::MiddleButton:
      out = mbMiddle;
      return true;
    default:
      return false;
  }
}

}  // namespace

// The pixels of the control's part of the parent's surface and the canvas over them.
// Valid: they show the last Paint, so an exposed control is shown without painting.
struct TGraphicControl::Peer {
  QImage image;
  TDCHandle dc;
  TCanvas canvas;
  bool valid = false;
  bool in_paint_event = false;
  QPointer<Surface> surface;  // the control's widget, owned by the control

  // The destructor body runs before members are destroyed, so the canvas lets go of the handle
  // before dc frees the context.
  ~Peer() { canvas.SetHandle(nullptr); }
};

// The widget that stands for the control's place on the parent: it shows the pixels
// and passes the mouse on. Qt keeps the mouse with the widget a button was pressed on.
class TGraphicControl::Surface : public QWidget {
 public:
  explicit Surface(TGraphicControl* control) : control_(control) {
    // Mouse tracking makes move events arrive with no button held. The opaque attribute holds
    // because paintEvent draws the image over the widget, so Qt need not erase it first.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // The control is going: events that still come find nobody.
  void Detach() { control_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (control_) RunGuarded([this] { control_->PaintEvent(); });
  }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, false); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, true); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    TMouseButton b;
    QPoint p = e->position().toPoint();
    // The shift state is built from the buttons still held after the release, so it does not
    // include the released button.
    if (control_ && ButtonOf(e->button(), b)) {
      TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
      RunGuarded([&] { control_->MouseUp(b, shift, p.x(), p.y()); });
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    QPoint p = e->position().toPoint();
    TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
    if (control_) RunGuarded([&] { control_->MouseMove(shift, p.x(), p.y()); });
  }
  void enterEvent(QEnterEvent*) override {
    if (control_) RunGuarded([this] { control_->MouseEnter(); });
  }
  void leaveEvent(QEvent*) override {
    if (control_) RunGuarded([this] { control_->MouseLeave(); });
  }
  void changeEvent(QEvent* e) override {
    if (control_ && e->type() == QEvent::StyleChange) {
      // The theme hook runs first, then the image is marked stale so the next paint uses the new
      // style.
      control_->ThemeChanged();
      control_->Invalidate();
    }
    QWidget::changeEvent(e);
  }

 private:
  // A double click calls DblClick and then MouseDown with ssDouble added. control_ is checked
  // again in between, because the DblClick handler may destroy the control, which detaches this
  // widget.
  void Mouse(QMouseEvent* e, bool dbl) {
    TMouseButton b;
    if (!control_ || !ButtonOf(e->button(), b)) return;
    QPoint p = e->position().toPoint();
    TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
    RunGuarded([&] {
      if (dbl) {
        control_->DblClick();
        shift |= ssDouble;
      }
      if (control_) control_->MouseDown(b, shift, p.x(), p.y());
    });
  }

  TGraphicControl* control_;
};

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), peer_(std::make_unique<Peer>()) {
  SetParentColor(true);
  // When widgets are unavailable there is no Surface, so peer_->surface stays null and Canvas and
  // Invalidate schedule nothing.
  if (WidgetsAvailable()) {
    auto w = std::make_unique<Surface>(this);
    peer_->surface = w.get();
    AttachWidget(std::move(w));
  }
}

TGraphicControl::~TGraphicControl() {
  // Late events reaching the widget after this point find no control and do nothing.
  if (peer_->surface) peer_->surface->Detach();
}

TCanvas& TGraphicControl::Canvas() {
  // A zero size is raised to 1, so the image is never empty; for example Width 0 gives a
  // 1-pixel-wide image.
  const int w = std::max(1, Width()), h = std::max(1, Height());
  if (peer_->image.width() != w || peer_->image.height() != h || !peer_->dc) {
    // The canvas is unbound before the old context is replaced. The new image starts white and is
    // marked stale, because it no longer holds the last Paint.
    peer_->canvas.SetHandle(nullptr);
    peer_->image = QImage(w, h, QImage::Format_RGB32);
    peer_->image.fill(static_cast<QRgb>(0xFFFFFFFF));
    peer_->dc.reset(CreateImageDC(&peer_->image));
    peer_->canvas.SetHandle(peer_->dc.get());
    peer_->valid = false;
  }
  // Drawn outside a paint event: show it when the loop comes round.
  if (peer_->surface && !peer_->in_paint_event) peer_->surface->update();
  return peer_->canvas;
}

void TGraphicControl::Invalidate() {
  if (!peer_) return;
  peer_->valid = false;
  if (peer_->surface) peer_->surface->update();
}

void TGraphicControl::Repaint() {
  // Paints into the image straight away and marks it valid; it does not call update itself.
  if (!peer_ || !Visible()) return;
  Paint();
  peer_->valid = true;
}

void TGraphicControl::PaintEvent() {
  Peer& p = *peer_;
  // A control with zero Width or Height keeps a 1-pixel image, so this test fails and Paint runs
  // on every paint event.
  if (!p.valid || p.image.width() != Width() || p.image.height() != Height()) {
    // The guard clears the flag on any exit from the block, including an exception thrown out of
    // Paint.
    struct InPaintEvent {
      bool& flag;
      explicit InPaintEvent(bool& f) : flag(f) { flag = true; }
      ~InPaintEvent() { flag = false; }
    } scope(p.in_paint_event);
    // Called first so the image and canvas match the current size before Paint draws.
    Canvas();
    Paint();
    p.valid = true;
  }
  QPainter painter(p.surface);
  painter.drawImage(0, 0, p.image);
}

void TGraphicControl::PaintParentBackground(const TRect& Rect) {
  TCanvas& c = Canvas();
  // Falls back to the control's own colour when it has no parent. The brush is freed when it goes
  // out of scope.
  TColor color = Parent() ? Parent()->Color() : Color();
  TGdiHandle<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color))));
  RECT r = Rect;
  FillRect(c.Handle(), &r, brush.get());
}

void TGraphicControl::UpdateWidgetBounds() {
  // Moving or resizing the control makes the image stale, so it is repainted at the new size.
  TControl::UpdateWidgetBounds();
  Invalidate();
}

// Each of these handlers only raises its event when a handler is assigned; overrides can add
// behaviour.
void TGraphicControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TGraphicControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TGraphicControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TGraphicControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
