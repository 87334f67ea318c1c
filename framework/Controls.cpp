/*
 * Implements the control tree. Each TControl keeps its position, size, visibility, colour and font
 * as plain fields, and copies them onto a Qt widget only once AttachWidget has given it one, so
 * the same calls work without a display. SetParent keeps the parent's controls_ list in step with
 * the widget's Qt parent. Colour flows down through StoreColor to children that take their
 * parent's colour. A TWinControl passes each change of its client size to its children's
 * ParentResized for anchoring, and makes a framework window on demand whose WindowPeer sends
 * window calls back to the control.
 */
#include "framework/Controls.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "framework/QtBridge.h"
#include "framework/WinUser.h"

// True only when the Qt application object is a QApplication; a QCoreApplication (headless) or no
// application at all gives false.
bool WidgetsAvailable() {
  return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// The widget of a control. It may already be gone when a Qt parent took it along.
struct TControl::Peer {
  // The QPointer turns null once the widget is deleted elsewhere, for instance together with a Qt
  // parent, so the delete below then deletes nullptr and does nothing.
  QPointer<QWidget> widget;
  ~Peer() { delete widget.data(); }
};

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Any change to the font, reported through its OnChange, calls FontChanged and is copied onto
  // the widget.
  font_.OnChange = [this](TObject*) { ApplyFont(); };
}

TControl::~TControl() {
  // Leaving the parent first takes this control out of the parent's controls_, so the parent never
  // keeps a pointer to a destroyed control.
  SetParent(nullptr);
  peer_.reset();
}

QWidget* TControl::Widget() const {
  return peer_ ? peer_->widget.data() : nullptr;
}

void TControl::AttachWidget(std::unique_ptr<QWidget> widget) {
  if (!widget) return;
  peer_ = std::make_unique<Peer>();
  peer_->widget = widget.release();  // owned by the peer from here on
  // The widget only gets a Qt parent when the parent control already has a widget; otherwise it
  // stays top-level until a later SetParent.
  if (parent_ && parent_->Widget()) peer_->widget->setParent(parent_->Widget());
  UpdateWidgetBounds();
  ApplyFont();
  peer_->widget->setEnabled(enabled_);
  peer_->widget->setFocusPolicy(tab_stop_ ? Qt::StrongFocus : Qt::NoFocus);
  // Without a parent the new widget is left unshown even when visible_ is true, so it does not
  // appear as a window of its own; SetParent shows it later.
  if (parent_) peer_->widget->setVisible(visible_);
}

void TControl::SetParent(TWinControl* AParent) {
  // Setting the same parent again does nothing, and ParentChanged is not called.
  if (parent_ == AParent) return;
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = AParent;
  if (parent_) parent_->controls_.push_back(this);
  // A control that takes its parent's colour picks up the new parent's colour at once, and passes
  // it on to its own children.
  if (parent_ && parent_color_) StoreColor(parent_->Color());
  if (QWidget* w = Widget()) {
    w->setParent(parent_ ? parent_->Widget() : nullptr);
    // Qt hides a widget whose parent changes, so the stored visibility is applied again.
    if (parent_) w->setVisible(visible_);
  }
  ParentChanged();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  UpdateWidgetBounds();
}

void TControl::UpdateWidgetBounds() {
  if (QWidget* w = Widget()) w->setGeometry(left_, top_, width_, height_);
}

void TControl::ParentResized(int dw, int dh) {
  // Works on copies so that SetBounds applies all four values at once. For example, with
  // akLeft|akRight and dw = 20, a width of 100 becomes 120; with akRight alone, a left of 10
  // becomes 30. Without akRight the control keeps its horizontal place.
  int left = left_, top = top_, width = width_, height = height_;
  if (anchors_ & akRight) {
    if (anchors_ & akLeft)
      width += dw;
    else
      left += dw;
  }
  if (anchors_ & akBottom) {
    if (anchors_ & akTop)
      height += dh;
    else
      top += dh;
  }
  SetBounds(left, top, width, height);
}

void TControl::SetVisible(bool value) {
  visible_ = value;
  // visible_ is stored in any case; the widget is only shown or hidden while the control has a
  // parent.
  if (QWidget* w = Widget(); w && parent_) w->setVisible(value);
}

void TControl::SetEnabled(bool value) {
  // Only a real change reaches the widget and EnabledChanged.
  if (value == enabled_) return;
  enabled_ = value;
  if (QWidget* w = Widget()) w->setEnabled(value);
  EnabledChanged();
}

void TControl::SetCaption(const std::string& value) {
  if (value == caption_) return;
  caption_ = value;
  CaptionChanged();
}

void TControl::SetColor(TColor value) {
  // An explicit colour first clears parent_color_, so later changes of the parent's colour no
  // longer reach this control.
  parent_color_ = false;
  StoreColor(value);
}

void TControl::SetParentColor(bool value) {
  parent_color_ = value;
  if (value && parent_) StoreColor(parent_->Color());
}

void TControl::StoreColor(TColor value) {
  color_ = value;
  ApplyColor();
  ColorChanged();
  // For a TWinControl the same value goes to each child that takes its parent's colour, and
  // through their StoreColor on down to their children.
  if (auto* self = dynamic_cast<TWinControl*>(this))
    for (TControl* c : self->controls_)
      if (c->parent_color_) c->StoreColor(value);
}

void TControl::SetCursor(TCursor value) {
  cursor_ = value;
  if (QWidget* w = Widget()) {
    // Only crHandPoint maps to a Qt cursor; any other value gives the widget back its inherited
    // cursor.
    if (value == crHandPoint)
      w->setCursor(Qt::PointingHandCursor);
    else
      w->unsetCursor();
  }
}

void TControl::SetTabStop(bool value) {
  tab_stop_ = value;
  if (QWidget* w = Widget()) w->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

TPoint TControl::ScreenToClient(TPoint point) const {
  // With a widget, Qt maps through the real screen position. Without one, the origin comes from
  // ClientToScreen: a control at (10,20) in a top control at (100,50) has its origin at (110,70),
  // so the screen point (130,90) becomes (20,20).
  if (QWidget* w = Widget()) {
    QPoint p = w->mapFromGlobal(QPoint(point.X, point.Y));
    return {p.x(), p.y()};
  }
  TPoint origin = ClientToScreen({0, 0});
  return {point.X - origin.X, point.Y - origin.Y};
}

TPoint TControl::ClientToScreen(TPoint point) const {
  if (QWidget* w = Widget()) {
    QPoint p = w->mapToGlobal(QPoint(point.X, point.Y));
    return {p.x(), p.y()};
  }
  // Headless, the Left/Top offsets of each level are added up to the topmost control; frames and
  // captions are not counted.
  TPoint p{point.X + left_, point.Y + top_};
  return parent_ ? parent_->ClientToScreen(p) : p;
}

void TControl::ApplyFont() {
  // FontChanged runs even without a widget, so subclasses see font changes when headless too.
  FontChanged();
  if (QWidget* w = Widget()) {
    w->setFont(ToQFont(font_));
    QPalette p = w->palette();
    // The font colour goes into both text roles, so widgets that draw with either role show it.
    p.setColor(QPalette::WindowText, ToQColor(font_.Color()));
    p.setColor(QPalette::Text, ToQColor(font_.Color()));
    w->setPalette(p);
  }
}

void TControl::ApplyColor() {
  if (QWidget* w = Widget()) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ToQColor(color_));
    w->setPalette(p);
    // Without auto-fill, the Window colour of the palette is not painted behind a child widget.
    w->setAutoFillBackground(true);
  }
}

// What the window calls do to a control's window.
class TWinControl::WindowPeer : public TWindowPeer {
 public:
  explicit WindowPeer(TWinControl* control) : control_(control) {}
  // Visibility and the iconic state are read from the control, and show commands go through its
  // ShowWindowCommand.
  bool IsVisible() const override { return control_->Visible(); }
  bool IsIconic() const override { return control_->WindowIconic(); }
  void Show(int nCmdShow) override { control_->ShowWindowCommand(nCmdShow); }
  void BringToFront() override {
    // Only a visible control with a widget is raised, and it is the widget's top-level window that
    // comes forward and is activated.
    if (QWidget* w = control_->Widget(); w && control_->Visible()) {
      w->window()->raise();
      w->window()->activateWindow();
    }
  }

 private:
  TWinControl* control_;
};

TWinControl::~TWinControl() {
  if (handle_) DestroyWindow(handle_);
  // Works on a copy because SetParent(nullptr) erases each child from controls_ during the loop;
  // children are detached here, not destroyed.
  for (TControl* c : std::vector<TControl*>(controls_)) c->SetParent(nullptr);
}

HWND TWinControl::Handle() {
  if (!handle_) {
    // The window is made on the first call only, with a class name of "T" plus the component's
    // name and the caption as its title.
    handle_ = CreateFrameworkWindow("T" + Name(), Caption(), DefWindowProcInstance(),
                                    std::make_unique<WindowPeer>(this));
  }
  return handle_;
}

void TWinControl::ShowWindowCommand(int nCmdShow) {
  // Every command but SW_HIDE shows the control.
  SetVisible(nCmdShow != SW_HIDE);
}

int TWinControl::ClientWidth() const {
  // Zero means no design client size was given, so the outer size stands in for it.
  return client_width_ ? client_width_ : Width();
}
int TWinControl::ClientHeight() const {
  return client_height_ ? client_height_ : Height();
}

void TWinControl::SetDesignClientSize(int width, int height) {
  client_width_ = width;
  client_height_ = height;
}

void TWinControl::ClientResized(int new_width, int new_height) {
  // The changes are measured against the old client size: with a client width of 400 and a new
  // width of 450, dw is 50, and each child moves or widens by 50 according to its anchors.
  int dw = new_width - ClientWidth(), dh = new_height - ClientHeight();
  client_width_ = new_width;
  client_height_ = new_height;
  // The new size is stored even when it did not change, but children are only told of a real
  // change.
  if (dw == 0 && dh == 0) return;
  for (TControl* c : controls_) c->ParentResized(dw, dh);
}
