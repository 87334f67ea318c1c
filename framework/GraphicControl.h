// Controls without a window of their own: they paint on their part of the parent's
// surface and track the mouse themselves. While a mouse button is held on one, it
// keeps the mouse (moves and the release come to it wherever the cursor is).
#pragma once

#include <memory>

#include "framework/Canvas.h"
#include "framework/Controls.h"
#include "framework/Types.h"

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  // Paints again when the event loop comes round.
  void Invalidate();
  // Paints now.
  void Repaint();

  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  // The control's part of the parent's surface, (0, 0) at its top-left. What is drawn
  // shows when the event loop comes round; an exposed control shows it again without
  // painting anew.
  TCanvas& Canvas();
  virtual void Paint() {}
  // Fills Rect with what the parent shows behind the control.
  void PaintParentBackground(const TRect& Rect);

  // Each raises its event. A double click comes as DblClick, then MouseDown with
  // ssDouble in Shift.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void DblClick();
  // The cursor came over the control or left it. While a button is held on a control,
  // others hear nothing of the mouse.
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  // The desktop's visual style changed; the control is painted anew.
  virtual void ThemeChanged() {}

  void UpdateWidgetBounds() override;
  void CaptionChanged() override { Invalidate(); }
  void EnabledChanged() override { Invalidate(); }
  void FontChanged() override { Invalidate(); }
  void ColorChanged() override { Invalidate(); }

 private:
  class Surface;
  struct Peer;
  void PaintEvent();
  std::unique_ptr<Peer> peer_;
};
