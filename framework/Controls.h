// Visual controls: position, size, anchors, caption, colour, font and visibility.
// Each control has a widget when the program runs with a display; headless it keeps
// the same state without one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Classes.h"
#include "framework/Graphics.h"
#include "framework/Types.h"
#include "platform/WinTypes.h"

class QWidget;
class TWinControl;

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

// The mouse pointer over a control.
enum TCursor { crDefault, crHandPoint };

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Keys and mouse buttons held, and whether a press is the second of a double click.
enum : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
};
using TShiftState = unsigned;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// True when the process shows widgets (an application object with a display exists).
bool WidgetsAvailable();

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* AParent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
  void SetTop(int value) { SetBounds(left_, value, width_, height_); }
  void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
  void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors value) { anchors_ = value; }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);

  TColor Color() const { return color_; }
  // Setting a colour of its own ends taking the parent's.
  void SetColor(TColor value);
  // Takes the parent's colour, now and whenever the parent's changes.
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool value);
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);

  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int value) { tab_order_ = value; }
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool value);

  TNotifyEvent OnClick;
  virtual void Click();

  // The control's widget, or nullptr when running without a display.
  QWidget* Widget() const;

  // Anchoring: the parent's client area changed by (dw, dh).
  void ParentResized(int dw, int dh);

  // Between screen coordinates and the control's client coordinates.
  TPoint ScreenToClient(TPoint point) const;
  TPoint ClientToScreen(TPoint point) const;

 protected:
  // Makes the widget (with a display only); called once by the concrete control.
  void AttachWidget(std::unique_ptr<QWidget> widget);
  virtual void CaptionChanged() {}
  virtual void ParentChanged() {}
  virtual void EnabledChanged() {}
  virtual void FontChanged() {}
  virtual void ColorChanged() {}
  virtual void UpdateWidgetBounds();
  void ApplyFont();
  void ApplyColor();

 private:
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAnchors anchors_ = akLeft | akTop;
  bool visible_ = true;
  bool enabled_ = true;
  bool parent_color_ = false;
  bool tab_stop_ = false;
  int tab_order_ = -1;
  std::string caption_;
  TColor color_ = clBtnFace;
  TFont font_;
  TCursor cursor_ = crDefault;
  void StoreColor(TColor value);
  struct Peer;
  std::unique_ptr<Peer> peer_;
};

// A control that can hold other controls.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(index); }

  int ClientWidth() const;
  int ClientHeight() const;

  // The control's window, made when first asked for: shown, hidden and brought to
  // the front through the window calls like any window.
  HWND Handle();

 protected:
  virtual bool WindowIconic() const { return false; }
  // Acts on an SW_ command given to the control's window.
  virtual void ShowWindowCommand(int nCmdShow);

  // Keeps right- and bottom-anchored children at their distance to the edges.
  void ClientResized(int new_width, int new_height);
  void SetDesignClientSize(int width, int height);

 private:
  friend class TControl;
  class WindowPeer;
  std::vector<TControl*> controls_;
  int client_width_ = 0, client_height_ = 0;
  HWND handle_ = nullptr;
};
