/*
 * Carries out visual-style drawing on Qt's widget style. OpenThemeData turns the first known name
 * in a class list into a heap HTHEME__ holding a mark and a class kind; Valid accepts only handles
 * whose mark is intact, and CloseThemeData clears the mark and frees the handle.
 * DrawThemeBackground copies the target area of a device context into a bitmap, lets the current
 * QStyle paint a push button, tool button or drop-down panel over it, and copies the clipped part
 * back. IsThemeActive reports themes off under the style named "windows" or without widgets.
 */
#include "framework/UxTheme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <string_view>

#include "framework/Controls.h"
#include "framework/Gdi.h"
#include "framework/GdiImage.h"

namespace {

enum class ThemeClass { Button, Toolbar, ComboBox };
constexpr unsigned kThemeMark = 0x54484D45;

// Folds only ASCII a to z to upper case, so "Button" matches "BUTTON"; every other character must
// match exactly.
bool SameClass(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// The bevel is drawn one pixel inside the rectangle; PBS_NORMAL and any unknown state draw the
// plain raised, enabled button.
void DrawButton(QPainter& p, int state, const QRect& rect) {
  QStyleOptionButton opt;
  opt.rect = rect.adjusted(1, 1, -1, -1);
  opt.palette = QApplication::palette("QPushButton");
  opt.state = QStyle::State_Active | QStyle::State_Enabled | QStyle::State_Raised;
  switch (state) {
    case PBS_HOT:
      opt.state |= QStyle::State_MouseOver;
      break;
    case PBS_PRESSED:
      opt.state = (opt.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
      break;
    case PBS_DISABLED:
      opt.state &= ~QStyle::State_Enabled;
      opt.palette.setCurrentColorGroup(QPalette::Disabled);
      break;
    case PBS_DEFAULTED:
      opt.features |= QStyleOptionButton::DefaultButton;
      break;
    default:
      break;
  }
  QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, nullptr);
}

// Each known state adds flags to an active, enabled, auto-raised base; unknown states keep the
// base, and TS_DISABLED also switches the palette to its disabled group.
QStyleOptionToolButton ToolOption(int state, const QRect& rect) {
  QStyleOptionToolButton opt;
  opt.rect = rect;
  opt.palette = QApplication::palette("QToolButton");
  opt.state = QStyle::State_Active | QStyle::State_Enabled | QStyle::State_AutoRaise;
  switch (state) {
    case TS_HOT:
      opt.state |= QStyle::State_MouseOver | QStyle::State_Raised;
      break;
    case TS_PRESSED:
      opt.state |= QStyle::State_Sunken;
      break;
    case TS_CHECKED:
      opt.state |= QStyle::State_On | QStyle::State_Sunken;
      break;
    case TS_HOTCHECKED:
      opt.state |= QStyle::State_On | QStyle::State_MouseOver | QStyle::State_Sunken;
      break;
    case TS_DISABLED:
      opt.state &= ~QStyle::State_Enabled;
      opt.palette.setCurrentColorGroup(QPalette::Disabled);
      break;
    default:
      break;
  }
  return opt;
}

}  // namespace

// Valid compares the mark to tell a live handle, and CloseThemeData zeroes it as the handle is
// freed.
struct HTHEME__ {
  unsigned mark = kThemeMark;
  ThemeClass kind = ThemeClass::Button;
};

namespace {

const HTHEME__* Valid(HTHEME theme) {
  return theme && theme->mark == kThemeMark ? theme : nullptr;
}

}  // namespace

BOOL IsThemeActive() {
  if (!WidgetsAvailable()) return FALSE;
  // Any style name other than "windows", compared without case, counts as themed.
  return QApplication::style()->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0;
}

HTHEME OpenThemeData(HWND, const WCHAR* ClassList) {
  if (!ClassList || !IsThemeActive()) return nullptr;
  std::u16string_view list(ClassList);
  // Walks the semicolon-separated list: for u"EDIT;button" the first name is unknown and skipped,
  // the second gives a Button theme; empty names, as in u";;", are skipped too. Each try allocates
  // a handle that the unique_ptr frees unless it is returned.
  while (!list.empty()) {
    size_t end = list.find(u';');
    std::u16string_view name = list.substr(0, end);
    auto theme = std::make_unique<HTHEME__>();
    bool known = true;
    if (SameClass(name, u"BUTTON"))
      theme->kind = ThemeClass::Button;
    else if (SameClass(name, u"TOOLBAR"))
      theme->kind = ThemeClass::Toolbar;
    else if (SameClass(name, u"COMBOBOX"))
      theme->kind = ThemeClass::ComboBox;
    else
      known = false;
    if (known) return theme.release();  // owned by the caller until CloseThemeData
    // After the last name find gives npos and the list becomes empty, ending the loop.
    list = end == std::u16string_view::npos ? std::u16string_view() : list.substr(end + 1);
  }
  return nullptr;
}

HRESULT CloseThemeData(HTHEME Theme) {
  if (!Valid(Theme)) return E_HANDLE;
  std::unique_ptr<HTHEME__> owned(Theme);
  owned->mark = 0;
  return S_OK;
}

HRESULT DrawThemeBackground(HTHEME Theme, HDC Dc, int PartId, int StateId, const RECT* Rect,
                            const RECT* ClipRect) {
  const HTHEME__* theme = Valid(Theme);
  if (!theme) return E_HANDLE;
  if (!Dc || !Rect || !WidgetsAvailable()) return E_FAIL;
  RECT target = *Rect;
  // A clip that misses Rect, or an empty Rect, draws nothing yet reports success.
  if (ClipRect && !IntersectRect(&target, Rect, ClipRect)) return S_OK;
  if (IsRectEmpty(&target)) return S_OK;
  // The bitmap covers all of Rect even when only part is shown, so the style always paints the
  // whole part.
  const int w = Rect->right - Rect->left, h = Rect->bottom - Rect->top;

  // The part is drawn over a copy of what lies beneath, which shows through its corners.
  TGdiHandle<HBITMAP> bitmap(CreateBitmapFromImage(QImage(w, h, QImage::Format_RGB32)));
  TDCHandle mem(CreateCompatibleDC(nullptr));
  HGDIOBJ old = SelectObject(mem.get(), bitmap.get());
  // The copy starts at Rect's corner, so bitmap point (0, 0) is Rect's top-left; a part id the
  // class does not know leaves the copy untouched and it goes back unchanged.
  BitBlt(mem.get(), 0, 0, w, h, Dc, Rect->left, Rect->top, SRCCOPY);
  {
    QPainter p(GdiBitmapImage(bitmap.get()));
    const QRect area(0, 0, w, h);
    switch (theme->kind) {
      case ThemeClass::Button:
        if (PartId == BP_PUSHBUTTON) DrawButton(p, StateId, area);
        break;
      case ThemeClass::Toolbar:
        if (PartId == TP_BUTTON) {
          QStyleOptionToolButton opt = ToolOption(StateId, area);
          QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, nullptr);
        }
        break;
      case ThemeClass::ComboBox:
        if (PartId == CP_DROPDOWNBUTTON) {
          static constexpr int kToolState[] = {TS_NORMAL, TS_HOT, TS_HOT, TS_PRESSED, TS_DISABLED};
          // States outside 1 to 4 fall back to TS_NORMAL; the panel is then forced raised and a
          // down arrow is drawn over it.
          int tool = StateId >= 1 && StateId <= 4 ? kToolState[StateId] : TS_NORMAL;
          QStyleOptionToolButton opt = ToolOption(tool, area);
          opt.state |= QStyle::State_Raised;
          QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, nullptr);
          QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &opt, &p, nullptr);
        }
        break;
    }
  }
  // Rect (10, 10, 110, 40) with ClipRect (50, 0, 200, 200) gives target (50, 10, 110, 40): a 100
  // by 30 bitmap is painted and its 60 by 30 part from x 40 returns to the context.
  BitBlt(Dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
         mem.get(), target.left - Rect->left, target.top - Rect->top, SRCCOPY);
  // The previous bitmap goes back into the memory context, so it no longer holds the painted
  // bitmap when both handles are released.
  SelectObject(mem.get(), old);
  return S_OK;
}
