/*
 * Paints the speed button in one of its fourteen styles. Paint first lays down the background (the
 * parent's, a checkered latched fill or the plain colour). It then draws the frame, themed through
 * the desktop's visual style or classic with GDI edges. Last it draws the glyph and caption in the
 * content rectangle, inset by BorderInset and shifted one pixel when the button is down. Theme
 * data for the style's window class is opened lazily by Theme and released whenever the style, the
 * visual-style switch or the parent changes.
 */
#include "ui/LMDCustomSpeedButton.h"

#include <string>

#include "framework/Gdi.h"
#include "ui/LMDGraphUtils.h"

namespace {

// Down covers every pressed look, including the disabled latched state.
bool Down(TLMDButtonState s) {
  return s == bstLatched || s == bstPushed || s == bstDropDown || s == bstDisabledLatched;
}

// Range tests rely on the order in which TLMDUserButtonStyle declares its members.
bool InRange(TLMDUserButtonStyle s, TLMDUserButtonStyle first, TLMDUserButtonStyle last) {
  return s >= first && s <= last;
}

// The rectangle is written back, so a BF_ADJUST call leaves the caller's rectangle shrunk inside
// the edge.
void Edge(HDC dc, TRect& r, UINT edge, UINT flags) {
  RECT rc = r;
  DrawEdge(dc, &rc, edge, flags);
  r = rc;
}

void Fill(HDC dc, const TRect& r, TColor color) {
  // The brush is held in a TGdiHandle only for the length of the fill.
  TGdiHandle<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color))));
  RECT rc = r;
  FillRect(dc, &rc, brush.get());
}

void Frame(HDC dc, const TRect& r, TColor color) {
  TGdiHandle<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color))));
  RECT rc = r;
  FrameRect(dc, &rc, brush.get());
}

// The speed button's raised edge: outer all round, inner at the right and bottom.
void SpeedEdge(HDC dc, TRect r) {
  // BF_ADJUST shrinks r, so the inner right and bottom edge is drawn inside the outer edge.
  Edge(dc, r, BDR_RAISEDOUTER, BF_RECT | BF_SOFT | BF_ADJUST);
  Edge(dc, r, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM | BF_SOFT);
}

// PaintThemedFrame dispatches on the first letter of this class name, so each class must start
// with a different letter.
const WCHAR* ThemeClass(TLMDUserButtonStyle s) {
  switch (s) {
    case ubsWin31:
    case ubsWin40:
    case ubsOutlined:
    case ubsIntegrated:
    case ubsWin40Ext:
      return u"BUTTON";
    case ubsCombo:
      return u"COMBOBOX";
    default:
      return u"TOOLBAR";
  }
}

}  // namespace

TLMDCustomSpeedButton::TLMDCustomSpeedButton(TComponent* AOwner) : TLMDBaseGraphicButton(AOwner) {
  // New speed buttons are 23 by 22 pixels.
  SetBounds(Left(), Top(), 23, 22);
}

TLMDCustomSpeedButton::~TLMDCustomSpeedButton() = default;

void TLMDCustomSpeedButton::SetButtonStyle(TLMDUserButtonStyle value) {
  if (value == button_style_) return;
  // styled_with_theme_ is set only here, from UseXP before the change, and Transparent reads it
  // later.
  styled_with_theme_ = UseXP();
  button_style_ = value;
  // Only the flat uncoloured, navigator and explorer styles show a grey glyph until hot.
  const bool grey = value == ubsFlatUnColored || value == ubsNavigator || value == ubsExplorer;
  GlyphObject().SetStyle(grey ? gsGreyUntilHot : gsNormal);
  // The theme class can differ between styles, so the open theme data is released and Theme
  // reopens it.
  theme_.reset();
  Invalidate();
}

// Win31 needs 3 pixels for its double edge. The outlined and full-edge styles need 2, and the flat
// styles need 1.
int TLMDCustomSpeedButton::BorderInset(TLMDUserButtonStyle Style) {
  switch (Style) {
    case ubsWin31:
      return 3;
    case ubsWin40:
    case ubsOutlined:
    case ubsOutlinedFlat:
    case ubsNavigator:
    case ubsIntegrated:
    case ubsWin40Ext:
      return 2;
    default:
      return 1;
  }
}

bool TLMDCustomSpeedButton::Transparent() const {
  return styled_with_theme_ || button_style_ == ubsExplorer ||
         button_style_ == ubsExplorerColored || button_style_ == ubsOfficeTransp;
}

bool TLMDCustomSpeedButton::LookDependsOnHot() const {
  // By declaration order these ranges are ubsOutlinedFlat to ubsExplorerColored and ubsOffice to
  // ubsWin40Ext. ubsIntegrated, ubsCombo, ubsWin31, ubsWin40 and ubsOutlined depend on hot only
  // through the base or XP.
  return TLMDBaseGraphicButton::LookDependsOnHot() || UseXP() ||
         InRange(button_style_, ubsOutlinedFlat, ubsExplorerColored) ||
         InRange(button_style_, ubsOffice, ubsWin40Ext);
}

bool TLMDCustomSpeedButton::ReadsCursorAfterClick() const {
  return TLMDBaseGraphicButton::ReadsCursorAfterClick() || UseXP();
}

void TLMDCustomSpeedButton::XPChanged() {
  theme_.reset();
  TLMDBaseGraphicButton::XPChanged();
}

void TLMDCustomSpeedButton::ParentChanged() {
  theme_.reset();
  TLMDBaseGraphicButton::ParentChanged();
}

HTHEME TLMDCustomSpeedButton::Theme() {
  // The theme data is opened without a window handle; a failed open leaves it null and is retried
  // on the next call.
  if (!theme_) theme_.reset(OpenThemeData(nullptr, ThemeClass(button_style_)));
  return theme_.get();
}

void TLMDCustomSpeedButton::Paint() {
  if (IsLoading() || !Visible()) return;
  TCanvas& c = Canvas();
  const TRect client = Rect(0, 0, Width(), Height());
  const TLMDButtonState st = State();
  // Themed drawing also needs the theme data to have opened.
  const bool xp = UseXP() && Theme();

  // The checkered fill is used only for classic latched Win31, Win40, Outlined, Integrated and
  // Win40Ext buttons.
  const bool checkered = !xp && st == bstLatched &&
                         (button_style_ <= ubsOutlined || button_style_ == ubsIntegrated ||
                          button_style_ == ubsWin40Ext);
  // Transparent styles take the parent's background even when latched.
  if (Transparent())
    PaintParentBackground(client);
  else if (checkered)
    FillLatched(c, client);
  else
    Fill(c.Handle(), client, Color());

  if (xp)
    PaintThemedFrame(c, client);
  else
    PaintClassicFrame(c, client);

  TRect content = client;
  const int inset = BorderInset(button_style_);
  content.Inflate(-inset, -inset);
  // bstDisabledLatched is not shifted, although it counts as down for the frame.
  if (st == bstLatched || st == bstPushed || st == bstDropDown) content.Offset(1, 1);

  c.Font().Assign(Font());
  if (EnterColorChange() &&
      (st == bstHot || st == bstLatched || st == bstPushed || st == bstDropDown))
    c.Font().SetColor(EnterColor());
  const int flags = gtfDisabled3D | (Enabled() ? gtfEnabled : 0);
  // Combo buttons draw only a drop-down arrow, with a temporary layout, and no caption or glyph.
  if (button_style_ == ubsCombo) {
    TLMDButtonLayout arrow;
    arrow.SetArrow(true);
    DrawGlyphAndText(c, std::string(), nullptr, content, nullptr, arrow, flags, 0);
    return;
  }
  DrawGlyphAndText(c, UseCaption() ? Caption() : std::string(), &FontFX(), content, StateImage(),
                   ButtonLayout(), flags, MultiLine() ? DT_WORDBREAK : 0);
}

void TLMDCustomSpeedButton::FillLatched(TCanvas& Canvas, const TRect& Client) {
  // 8 x 8: Color where exactly one of x and y is odd, white elsewhere.
  TBitmap pattern;
  pattern.SetSize(8, 8);
  const TColor color = ColorToRGB(Color());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pattern.Canvas().SetPixel(x, y, (x + y) % 2 ? color : clWhite);
  TGdiHandle<HBRUSH> brush(CreatePatternBrush(pattern.Handle()));
  RECT rc = Client;
  FillRect(Canvas.Handle(), &rc, brush.get());
}

void TLMDCustomSpeedButton::PaintThemedFrame(TCanvas& Canvas, const TRect& Client) {
  HDC dc = Canvas.Handle();
  const TLMDButtonState st = State();
  const bool disabled = st == bstDisabled || st == bstDisabledLatched;
  RECT clip = Client;
  const WCHAR* kind = ThemeClass(button_style_);
  // Push buttons are drawn one pixel larger than the client and clipped to it, so the theme's
  // outer edge falls just outside.
  if (kind[0] == u'B') {
    int state = disabled       ? PBS_DISABLED
                : Down(st)     ? PBS_PRESSED
                : st == bstHot ? PBS_HOT
                               : PBS_NORMAL;
    TRect part = Client;
    part.Inflate(1, 1);
    RECT r = part;
    DrawThemeBackground(Theme(), dc, BP_PUSHBUTTON, state, &r, &clip);
  } else if (kind[0] == u'C') {
    int state = disabled       ? CBXS_DISABLED
                : Down(st)     ? CBXS_PRESSED
                : st == bstHot ? CBXS_HOT
                               : CBXS_NORMAL;
    DrawThemeBackground(Theme(), dc, CP_DROPDOWNBUTTON, state, &clip, &clip);
  } else {
    // Toolbar buttons tell pressed (pushed or drop-down) apart from checked (latched); a hot
    // button uses the hot-checked look when Pressed is true.
    int state = disabled                               ? TS_DISABLED
                : st == bstPushed || st == bstDropDown ? TS_PRESSED
                : st == bstLatched                     ? TS_CHECKED
                : st == bstHot                         ? (Pressed() ? TS_HOTCHECKED : TS_HOT)
                                                       : TS_NORMAL;
    DrawThemeBackground(Theme(), dc, TP_BUTTON, state, &clip, &clip);
  }
}

void TLMDCustomSpeedButton::PaintClassicFrame(TCanvas& Canvas, const TRect& Client) {
  HDC dc = Canvas.Handle();
  const TLMDButtonState st = State();
  const bool down = Down(st), hot = st == bstHot;
  TRect r = Client;
  switch (button_style_) {
    case ubsWin31:
      Edge(dc, r, BDR_SUNKENOUTER, BF_TOPLEFT);
      Edge(dc, r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
      r.Inflate(-1, -1);
      // Win31 draws a fixed outer double edge, then a sunken top-left or a raised full inner edge
      // inside it.
      Edge(dc, r, down ? BDR_SUNKENINNER : BDR_RAISEDINNER, down ? BF_TOPLEFT : BF_RECT);
      break;
    case ubsWin40:
      if (down)
        Edge(dc, r, EDGE_SUNKEN, BF_RECT | BF_SOFT);
      else
        SpeedEdge(dc, r);
      break;
    case ubsOutlined:
      Frame(dc, r, clBlack);
      r.Inflate(-1, -1);
      if (down) {
        Fill(dc, Rect(r.Left, r.Top, r.Right, r.Top + 1), clBtnShadow);
        Fill(dc, Rect(r.Left, r.Top, r.Left + 1, r.Bottom), clBtnShadow);
      } else {
        Edge(dc, r, BDR_RAISEDINNER, BF_RECT);
      }
      break;
    case ubsOutlinedFlat:
    case ubsNavigator:
      // The outlined flat and navigator styles draw no frame at all while idle.
      if (!hot && !down) break;
      Frame(dc, r, cl3DDkShadow);
      r.Inflate(-1, -1);
      Edge(dc, r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      break;
    case ubsFlat:
    case ubsFlatUnColored:
    case ubsExplorer:
    case ubsExplorerColored:
      if (hot || down) Edge(dc, r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      break;
    case ubsIntegrated:
    case ubsCombo:
      Frame(dc, r, down ? clBtnShadow : clBlack);
      if (!down) {
        r.Inflate(-1, -1);
        Edge(dc, r, BDR_RAISEDINNER, BF_RECT);
      }
      break;
    case ubsOffice:
    case ubsOfficeTransp:
      if (hot || down) {
        // The Office styles choose one of three fixed fills by hot and pressed state and frame it
        // in one fixed colour.
        TColor fill = hot ? (Pressed() ? 0xE0A88D : 0xEFD3C6) : 0xF7DFD6;
        Fill(dc, r, fill);
        Frame(dc, r, 0xC66931);
      }
      break;
    case ubsWin40Ext:
      if (down)
        Edge(dc, r, EDGE_SUNKEN, BF_RECT | BF_SOFT);
      else if (hot)
        SpeedEdge(dc, r);
      else
        Edge(dc, r, BDR_RAISEDINNER, BF_RECT);
      break;
  }
}
