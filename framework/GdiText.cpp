// Text output: single runs with alignment and escapement, and formatted text.
#include "framework/GdiText.h"

#include <QFontMetrics>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "framework/GdiInternal.h"

using namespace gdi_internal;

namespace {

// Draws (or adds to the open path) a run of text whose top-left cell corner, before
// turning by the font's escapement, is at origin.
void DrawRun(Context& dc, const Metrics& m, QPointF origin, double degrees, const QString& text,
             const INT* dx, const std::optional<QRect>& clip) {
  // An empty run or metrics that failed to load draw nothing, so callers need not check for
  // either.
  if (text.isEmpty() || !m.valid) return;
  // Translate first, then rotate, so the run turns about origin. Qt's rotate is clockwise with y
  // pointing down, hence the negated angle. For example, lfEscapement 900 gives 90 degrees, and
  // the text runs upward.
  QTransform turn;
  turn.translate(origin.x(), origin.y());
  turn.rotate(-degrees);
  // With a path open, the text becomes outline geometry in dc.path and nothing is painted. The
  // path is created on first use.
  if (dc.path_open) {
    QPainterPath run;
    // The baseline sits at ascent, so (0,0) in the turned space is the top-left corner of the
    // cell.
    run.addText(QPointF(0, m.ascent), m.font, text);
    if (!dc.path) dc.path.emplace();
    dc.path->addPath(turn.map(run));
    return;
  }
  if (!dc.target) return;
  Painter p(dc);
  // An existing clip region is narrowed by the rectangle; with no clip region the rectangle
  // becomes the clip.
  if (clip) p->setClipRect(*clip, dc.s.clip ? Qt::IntersectClip : Qt::ReplaceClip);
  p->setTransform(turn);
  // The background covers the whole cell, measured by the font's own width and not by dx, and is
  // drawn before the glyphs.
  if (dc.s.bk_mode == OPAQUE)
    p->fillRect(QRect(0, 0, m.Width(text), m.height), Resolve(dc.s, dc.s.bk_color));
  p->setFont(m.font);
  p->setPen(Resolve(dc.s, dc.s.text_color));
  if (!dx) {
    p->drawText(QPointF(0, m.ascent), text);
    return;
  }
  // Each character is drawn alone and advanced by dx[i], so dx needs an entry for every character
  // of the converted text.
  double x = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    p->drawText(QPointF(x, m.ascent), QString(text[i]));
    x += dx[i];
  }
}

}  // namespace

BOOL ExtTextOutA(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  // The ETO_OPAQUE fill comes before the empty-text check, so an empty string still fills the
  // rectangle. It uses the background colour whatever the background mode is.
  if ((options & ETO_OPAQUE) && rect && !dc->path_open)
    FillRectWith(*dc, ToQRect(*rect), BrushAttrs{BS_SOLID, 0, dc->s.bk_color, {}});
  QString s = ToQ(text, static_cast<int>(length));
  if (s.isEmpty()) return TRUE;
  Metrics m(dc->s);
  int width = m.Width(s);
  // With dx, the advances set the cell width used for alignment instead of the measured width.
  if (dx) {
    width = 0;
    for (qsizetype i = 0; i < s.size(); ++i) width += dx[i];
  }
  // The reference point is a corner or the middle of the text cell, per the alignment.
  double ox = 0, oy = 0;
  // TA_CENTER (6) contains the TA_RIGHT bit (2), so the masked field is compared as a whole: 0 is
  // left, 2 right, 6 centre. Width 101 centred gives ox = -50, by integer division.
  UINT h = dc->s.text_align & TA_CENTER;
  if (h == TA_CENTER)
    ox = -width / 2;
  else if (h == TA_RIGHT)
    ox = -width;
  // The same holds vertically: TA_BASELINE (24) contains TA_BOTTOM (8), so 0 is top, 8 bottom and
  // 24 baseline.
  UINT v = dc->s.text_align & TA_BASELINE;
  if (v == TA_BASELINE)
    oy = -m.ascent;
  else if (v == TA_BOTTOM)
    oy = -m.height;
  double degrees = dc->s.font.lfEscapement / 10.0;
  double rad = degrees * std::numbers::pi / 180.0;
  // The offset is turned with the text. For example, at 90 degrees with ox -40 and oy 0, origin is
  // (x, y+40), so text running upward ends at the reference point.
  QPointF origin(x + ox * std::cos(rad) + oy * std::sin(rad),
                 y - ox * std::sin(rad) + oy * std::cos(rad));
  std::optional<QRect> clip;
  if ((options & ETO_CLIPPED) && rect) clip = ToQRect(*rect);
  DrawRun(*dc, m, origin, degrees, s, dx, clip);
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  // A negative length is clamped to zero before the conversion to UINT.
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(0, length)), nullptr);
}

namespace {

// One laid-out line, with the index of its prefix-underlined character in text.
struct TextLine {
  QString text;
  int underline = -1;  // character marked by a prefix, or -1
};

// Removes the prefix characters: "&&" stands for "&", "&x" underlines x.
TextLine StripPrefix(const QString& text, bool process) {
  TextLine line;
  if (!process) {
    line.text = text;
    return line;
  }
  // "&File&&Save" gives "File&Save" with underline 0. A lone trailing '&' is dropped, and when
  // several "&x" pairs appear the last one wins.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&') line.underline = int(line.text.size());
    } else if (text[i] == u'&') {
      continue;
    }
    line.text += text[i];
  }
  return line;
}

class TextLayout {
 public:
  TextLayout(const Metrics& m, UINT format, int tab_chars) : m_(m), format_(format) {
    // The tab stop spacing is tab_chars average character widths, with at least one character. A
    // value of 0 means tabs are not expanded and are measured as ordinary characters.
    tab_ = (format & DT_EXPANDTABS) ? std::max(1, tab_chars) * m.ave : 0;
  }

  int Width(const QString& text) const {
    if (!tab_) return m_.Width(text);
    int x = 0;
    qsizetype start = 0;
    // Each tab moves x to the next multiple of tab_, even when x is already on a stop. With tab_
    // 64 and "ab" 14 px wide, "ab\tc" measures 64 plus the width of "c".
    for (qsizetype i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == u'\t') {
        x += m_.Width(text.mid(start, i - start));
        if (i < text.size()) x = (x / tab_ + 1) * tab_;
        start = i + 1;
      }
    }
    return x;
  }

  // Splits into lines: at line ends unless single-line, and at spaces to fit the width
  // with word breaking. A word wider than the line stays whole.
  std::vector<TextLine> Lines(const QString& text, int limit) const {
    std::vector<QString> paragraphs;
    if (format_ & DT_SINGLELINE) {
      QString flat = text;
      flat.replace(u'\r', u' ').replace(u'\n', u' ');
      paragraphs.push_back(flat);
    } else {
      QString current;
      for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
          // "\r\n" counts as one break, and a lone '\r' or '\n' as one each. A trailing break adds
          // an empty final paragraph, and so an empty line.
          if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
          paragraphs.push_back(current);
          current.clear();
        } else {
          current += text[i];
        }
      }
      paragraphs.push_back(current);
    }
    bool prefix = !(format_ & DT_NOPREFIX);
    bool wrap = (format_ & DT_WORDBREAK) && !(format_ & DT_SINGLELINE);
    std::vector<TextLine> lines;
    for (const QString& paragraph : paragraphs) {
      // Prefixes are stripped before wrapping, so widths measure only the visible text.
      TextLine whole = StripPrefix(paragraph, prefix);
      if (!wrap) {
        lines.push_back(whole);
        continue;
      }
      qsizetype start = 0;
      const QString& t = whole.text;
      while (true) {
        qsizetype end = t.size();
        if (Width(t.mid(start)) > limit) {
          // The longest run of whole words that fits; at least one word.
          qsizetype fit = -1;
          // fit becomes the last space that ends a word and whose preceding text fits. With limit
          // 40 and "aa bb cc" measuring 14, 32 and 50, the line breaks after "bb".
          for (qsizetype i = start + 1; i < t.size(); ++i)
            if (t[i] == u' ' && t[i - 1] != u' ' && Width(t.mid(start, i - start)) <= limit)
              fit = i;
          // When no word run fits, the break falls at the first space after the first word, so an
          // over-wide word stays whole. With no space left, fit stays at or below start and the
          // rest becomes one line.
          if (fit < 0) {
            fit = t.indexOf(u' ', start + 1);
            while (fit > 0 && fit < t.size() && t[fit - 1] == u' ') fit = t.indexOf(u' ', fit + 1);
          }
          if (fit > start) end = fit;
        }
        TextLine line{t.mid(start, end - start), -1};
        // The underline is kept only on the line that holds its character, with its index rebased
        // to that line.
        if (whole.underline >= start && whole.underline < end)
          line.underline = int(whole.underline - start);
        lines.push_back(line);
        start = end;
        while (start < t.size() && t[start] == u' ') ++start;
        if (start >= t.size()) break;
      }
    }
    return lines;
  }

  // Shortens a line that is too wide and ends it with "...".
  void Ellipsis(TextLine& line, int limit) const {
    // Characters are chopped until the text plus "..." fits; if even "..." alone is too wide, the
    // result is just "...". The underline is dropped when its character was chopped.
    if (Width(line.text) <= limit) return;
    QString dots = QStringLiteral("...");
    QString t = line.text;
    while (!t.isEmpty() && Width(t + dots) > limit) t.chop(1);
    line.text = t + dots;
    if (line.underline >= t.size()) line.underline = -1;
  }

  void Draw(Context& dc, const TextLine& line, int x, int y) const {
    QString t = line.text;
    if (!t.isEmpty()) {
      int cx = x;
      qsizetype start = 0;
      for (qsizetype i = 0; i <= t.size(); ++i) {
        // Tabs are split out only when expansion is on. Each run is drawn at cx, and stops are
        // measured from x, matching Width, so measured and drawn widths agree.
        if (i == t.size() || (tab_ && t[i] == u'\t')) {
          QString run = t.mid(start, i - start);
          DrawRun(dc, m_, QPointF(cx, y), 0, run, nullptr, std::nullopt);
          cx += m_.Width(run);
          if (i < t.size()) cx = x + ((cx - x) / tab_ + 1) * tab_;
          start = i + 1;
        }
      }
    }
    // The underline is a 1-pixel bar one pixel below the baseline, spanning the marked character.
    // It is not drawn into paths.
    if (line.underline >= 0 && !(format_ & DT_HIDEPREFIX) && dc.target && !dc.path_open) {
      int from = x + Width(t.left(line.underline));
      int to = x + Width(t.left(line.underline + 1));
      Painter p(dc);
      p->fillRect(QRect(from, y + m_.ascent + 1, to - from, 1), Resolve(dc.s, dc.s.text_color));
    }
  }

 private:
  // Held by reference, so the Metrics must outlive the layout.
  const Metrics& m_;
  UINT format_;
  int tab_ = 0;
};

}  // namespace

int DrawTextExA(HDC handle, LPCSTR text, int length, LPRECT rect, UINT format,
                DRAWTEXTPARAMS* params) {
  Context* dc = Dc(handle);
  // Returns 0 when the context, the rectangle or the text is missing; otherwise it returns a
  // height in pixels.
  if (!dc || !rect || !text) return 0;
  QString s = ToQ(text, length);
  Metrics m(dc->s);
  int tab_chars = 8;
  // With DT_TABSTOP, bits 8 to 15 hold the tab size. They are cleared below so they are not read
  // as DT_NOCLIP through DT_END_ELLIPSIS.
  if (format & DT_TABSTOP) tab_chars = (format >> 8) & 0xFF;
  int left_margin = 0, right_margin = 0;
  if (params) {
    if (params->iTabLength > 0) tab_chars = params->iTabLength;
    left_margin = params->iLeftMargin;
    right_margin = params->iRightMargin;
    // uiLengthDrawn reports the whole input length, using strlen when the length is negative.
    params->uiLengthDrawn = static_cast<UINT>(length < 0 ? std::strlen(text) : length);
  }
  if (format & DT_TABSTOP) format &= ~0xFF00u & ~DT_TABSTOP;
  TextLayout layout(m, format, tab_chars);
  int left = rect->left + left_margin;
  // limit is the width left between the margins; it is used for wrapping, ellipsis and centring.
  int limit = rect->right - right_margin - left;
  std::vector<TextLine> lines;
  if (!s.isEmpty()) lines = layout.Lines(s, limit);
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
    for (TextLine& line : lines) layout.Ellipsis(line, limit);
  int line_height = m.height;
  if ((format & DT_EXTERNALLEADING) && m.valid) line_height += QFontMetrics(m.font).leading();
  int total = line_height * static_cast<int>(lines.size());
  int widest = 0;
  for (const TextLine& line : lines) widest = std::max(widest, layout.Width(line.text));

  // Resizes rect to the widest line plus the margins, and to all lines, without drawing. Empty
  // text leaves a zero-height rectangle.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + left_margin + widest + right_margin;
    rect->bottom = rect->top + total;
    return total;
  }

  int y = rect->top;
  bool single = format & DT_SINGLELINE;
  // For example, with top 10, bottom 50 and total 16, y is 22 and the result is 28: the distance
  // from the top to the bottom of the text.
  if (single && (format & DT_VCENTER))
    y = rect->top + (rect->bottom - rect->top - total) / 2;
  else if (single && (format & DT_BOTTOM))
    y = rect->bottom - total;
  int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? y - rect->top + total : total;
  if (lines.empty()) return result;

  // The clip is narrowed to the rectangle only while drawing and is restored afterwards, so the
  // caller's clip stays unchanged.
  std::optional<QRegion> saved = dc->s.clip;
  if (!(format & DT_NOCLIP)) {
    QRegion box(ToQRect(*rect));
    dc->s.clip = saved ? (*saved & box) : box;
  }
  for (const TextLine& line : lines) {
    int w = layout.Width(line.text);
    int x = left;
    if (format & DT_CENTER)
      x = left + (limit - w) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - right_margin - w;
    layout.Draw(*dc, line, x, y);
    y += line_height;
  }
  dc->s.clip = saved;
  return result;
}

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  return DrawTextExA(dc, text, length, rect, format, nullptr);
}
