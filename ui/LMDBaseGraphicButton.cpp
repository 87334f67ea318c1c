/*
 * Moves a windowless button between states, always through SetState. MouseDown starts tracking,
 * MouseMove switches between pushed and the rest state, and MouseUp latches or releases within the
 * group and then clicks. Latching one button makes each sibling under the same parent with the
 * same nonzero GroupIndex let go. With hot tracking, a timer ends the hot state when the cursor
 * leaves unnoticed.
 */
#include "ui/LMDBaseGraphicButton.h"

#include "framework/WinUser.h"

namespace {

constexpr unsigned kHotTimerInterval = 100;

}  // namespace

TLMDBaseGraphicButton::TLMDBaseGraphicButton(TComponent* AOwner) : TLMDBaseControl(AOwner) {
  // A new glyph marks the list glyph stale, because StateImage copies the glyph's style into it.
  glyph_.OnChange = [this] {
    list_glyph_stale_ = true;
    Invalidate();
  };
  list_glyph_.OnChange = [this] { Invalidate(); };
  layout_.OnChange = [this](TObject*) { Invalidate(); };
  font_fx_.OnChange = [this](TObject*) { Invalidate(); };
}

TLMDBaseGraphicButton::~TLMDBaseGraphicButton() {
  hot_timer_.reset();
  spent_timer_.reset();
  glyph_.OnChange = nullptr;
  list_glyph_.OnChange = nullptr;
}

void TLMDBaseGraphicButton::SetGlyph(const TBitmap& value) {
  glyph_.SetBitmap(value);
  if (IsLoading()) return;
  // Only a width that divides evenly by the height sets the count; for example, 64x16 gives 4
  // cells. A count above kMaxNumGlyphs falls back to 1.
  if (!value.Empty() && value.Width() % value.Height() == 0) {
    int cells = value.Width() / value.Height();
    glyph_.SetNumGlyphs(cells <= kMaxNumGlyphs ? cells : 1);
  }
  SetImageList(nullptr);
}

void TLMDBaseGraphicButton::SetUseCaption(bool value) {
  if (value == use_caption_) return;
  use_caption_ = value;
  Invalidate();
}

void TLMDBaseGraphicButton::SetMultiLine(bool value) {
  if (value == multi_line_) return;
  multi_line_ = value;
  Invalidate();
}

void TLMDBaseGraphicButton::SetEnterColor(TColor value) {
  if (value == enter_color_) return;
  enter_color_ = value;
  if (enter_color_change_) Invalidate();
}

void TLMDBaseGraphicButton::SetEnterColorChange(bool value) {
  if (value == enter_color_change_) return;
  enter_color_change_ = value;
  Invalidate();
}

void TLMDBaseGraphicButton::SetGroupIndex(int value) {
  if (value == group_index_) return;
  group_index_ = value;
  if (group_index_ == 0) SetPressed(false);
}

void TLMDBaseGraphicButton::SetAllowAllUp(bool value) {
  allow_all_up_ = value;
}

void TLMDBaseGraphicButton::SetPressed(bool value) {
  // Outside a group a button cannot latch, so a true request becomes false.
  if (group_index_ == 0) value = false;
  if (value == pressed_) return;
  pressed_ = value;
  if (pressed_) GroupPressed();
  // A disabled button shows its latch through the disabled states. While tracking, the press owns
  // the look and only pressed_ changes.
  if (!Enabled())
    SetState(pressed_ ? bstDisabledLatched : bstDisabled);
  else if (!tracking_)
    SetState(pressed_ ? bstLatched : (state_ == bstHot ? bstHot : bstUp));
}

void TLMDBaseGraphicButton::GroupPressed() {
  if (!Parent()) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* other = dynamic_cast<TLMDBaseGraphicButton*>(Parent()->Controls(i)))
      if (other != this) other->ReleaseForGroup(group_index_, this);
}

void TLMDBaseGraphicButton::ReleaseForGroup(int Group, TLMDBaseGraphicButton* Sender) {
  // Buttons of another group, or of group 0, ignore the call. Members copy the sender's
  // AllowAllUp, so the whole group ends up with one setting.
  if (Group != group_index_ || group_index_ == 0) return;
  allow_all_up_ = Sender->allow_all_up_;
  if (!pressed_) return;
  pressed_ = false;
  if (!Enabled()) {
    SetState(bstDisabled);
    return;
  }
  SetState(LookDependsOnHot() && CursorInside() ? bstHot : bstUp);
}

void TLMDBaseGraphicButton::SetState(TLMDButtonState NewState, bool Force) {
  if (NewState == state_ && !Force) return;
  const TLMDButtonState old = state_;
  // previous_ is where MouseLeave returns to. Entering hot from a latched state records latched;
  // entering hot from any other state records up.
  previous_ = NewState == bstHot && old != bstLatched ? bstUp : old;
  state_ = NewState;
  if (Visible() && !IsLoading()) {
    auto between = [&](TLMDButtonState a, TLMDButtonState b) {
      return (old == a && NewState == b) || (old == b && NewState == a);
    };
    // No repaint happens between up and hot when the look does not depend on hot, or between hot
    // and latched with fewer than 3 glyph cells.
    const bool same_look = (between(bstUp, bstHot) && !LookDependsOnHot()) ||
                           (NumGlyphs() < 3 && between(bstHot, bstLatched));
    if (!same_look) Repaint();
  }
  if (!HotTracking()) return;
  if (NewState != bstHot) {
    // The tick may be running: the timer stops now and goes with the next one.
    if (hot_timer_) {
      hot_timer_->SetEnabled(false);
      spent_timer_ = std::move(hot_timer_);
    }
  } else if (!pressed_) {
    // The spent timer from an earlier leave is freed here, outside its own tick.
    spent_timer_.reset();
    hot_timer_ = std::make_unique<TTimer>(nullptr);
    hot_timer_->SetInterval(kHotTimerInterval);
    hot_timer_->SetOnTimer([this](TObject*) { HotTimerTick(); });
  }
}

void TLMDBaseGraphicButton::HotTimerTick() {
  if (Enabled() && !pressed_ && !CursorInside()) SetState(bstUp);
}

bool TLMDBaseGraphicButton::LookDependsOnHot() const {
  return glyph_.Style() != gsNormal || glyph_.NumGlyphs() > 2 || enter_color_change_;
}

bool TLMDBaseGraphicButton::ReadsCursorAfterClick() const {
  return glyph_.NumGlyphs() > 2 || glyph_.Style() != gsNormal;
}

bool TLMDBaseGraphicButton::InsideForMove(int X, int Y) const {
  return X >= 0 && X <= Width() && Y >= 0 && Y <= Height();
}

bool TLMDBaseGraphicButton::InsideForRelease(int X, int Y) const {
  return X >= 0 && X < Width() && Y >= 0 && Y <= Height();
}

bool TLMDBaseGraphicButton::CursorInside() const {
  POINT p{0, 0};
  GetCursorPos(&p);
  TPoint c = ScreenToClient({p.x, p.y});
  return InsideForRelease(c.X, c.Y);
}

void TLMDBaseGraphicButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLMDBaseControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  tracking_ = true;
  SetState(bstPushed);
}

void TLMDBaseGraphicButton::MouseMove(TShiftState Shift, int X, int Y) {
  TLMDBaseControl::MouseMove(Shift, X, Y);
  const bool inside = InsideForMove(X, Y);
  if (tracking_)
    SetState(inside ? bstPushed : RestState());
  else if (inside && state_ != bstHot)
    MouseEnter();
}

void TLMDBaseGraphicButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLMDBaseControl::MouseUp(Button, Shift, X, Y);
  // A release of another mouse button, or one without a matching press, changes nothing.
  if (Button != mbLeft || !tracking_) return;
  tracking_ = false;
  if (!InsideForRelease(X, Y)) {
    SetState(RestState());
    return;
  }
  // In a group, an unlatched button latches and releases the others. A latched button comes up
  // only with AllowAllUp; otherwise it stays latched.
  if (group_index_ != 0) {
    if (!pressed_) {
      pressed_ = true;
      GroupPressed();
    } else if (allow_all_up_) {
      pressed_ = false;
    }
  }
  // Click runs once the state is set. Afterwards a button with a hot picture shows hot if the
  // cursor is still inside, even when latched.
  SetState(pressed_ ? bstLatched : bstHot);
  Click();
  if (Enabled() && ReadsCursorAfterClick() && CursorInside()) SetState(bstHot);
}

void TLMDBaseGraphicButton::DblClick() {
  // The second press of a double click is a press; only a latched button hears more.
  if (pressed_) TLMDBaseControl::DblClick();
}

void TLMDBaseGraphicButton::MouseEnter() {
  TLMDBaseControl::MouseEnter();
  if (Enabled() && HotTracking() && state_ == bstUp) SetState(bstHot);
}

void TLMDBaseGraphicButton::MouseLeave() {
  TLMDBaseControl::MouseLeave();
  if (state_ == bstHot) SetState(previous_);
}

void TLMDBaseGraphicButton::EnabledChanged() {
  // Disabling the button during a press ends tracking, so the later release does not click.
  tracking_ = false;
  if (Enabled())
    SetState(pressed_ ? bstLatched : bstUp);
  else
    SetState(pressed_ ? bstDisabledLatched : bstDisabled);
}

void TLMDBaseGraphicButton::ListImageChanged() {
  list_glyph_stale_ = true;
  TLMDBaseControl::ListImageChanged();
}

TBitmap* TLMDBaseGraphicButton::StateImage() {
  if (!HasListImage()) return glyph_.Image(state_);
  // The list glyph is rebuilt only after the list, its indexes or the glyph change; otherwise the
  // cached cells are reused.
  if (list_glyph_stale_) {
    TBitmap picture;
    GetListImage(picture);
    list_glyph_.SetStyle(glyph_.Style());
    list_glyph_.SetBitmap(picture);
    list_glyph_stale_ = false;
  }
  return list_glyph_.Image(state_);
}
