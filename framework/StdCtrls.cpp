/*
 * Keeps a memo's lines in a deque and shows them in a plain-text widget in batches. Each Add
 * stores the line, trims the deque to the line limit, counts the line as pending and starts a
 * single-shot timer if it is idle. When the timer fires, ShowPending sends the newest pending
 * lines, escaped by DisplayText, in one append and then cuts the widget's oldest blocks in one
 * removal. TEdit keeps a copy of its widget's text under a mutex. TButton hands its modal result
 * to the nearest enclosing form before the base click.
 */
#include "framework/StdCtrls.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "framework/Forms.h"
#include "framework/QtBridge.h"

void TMemoLines::Add(const std::string& line) {
  lines_.push_back(line);
  memo_.LineAdded();
}

void TMemoLines::Clear() {
  lines_.clear();
  // Zeroing pending_ means a timer still running when Clear is called finds nothing to append; the
  // widget is emptied here at once rather than on the timer.
  memo_.pending_ = 0;
  if (auto* w = qobject_cast<QPlainTextEdit*>(memo_.Widget())) w->clear();
}

// Two lines "a" and "b" give "a\r\nb\r\n"; an empty list gives an empty string.
std::string TMemoLines::Text() const {
  std::string text;
  for (const auto& l : lines_) text += l + "\r\n";
  return text;
}

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner) {
  SetTabStop(true);
  SetColor(clWindow);
  // Without widgets the memo still stores and trims its lines; repaint_ stays null, so LineAdded
  // never counts pending lines.
  if (WidgetsAvailable()) {
    auto w = std::make_unique<QPlainTextEdit>();
    w->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AttachWidget(std::move(w));
    repaint_ = std::make_unique<QTimer>();
    // Single-shot and started only when idle: the first line of a batch fixes when the batch
    // appears, at most kRepaintMs later, however many lines follow.
    repaint_->setSingleShot(true);
    repaint_->setInterval(kRepaintMs);
    QObject::connect(repaint_.get(), &QTimer::timeout, [this] { ShowPending(); });
  }
}

TMemo::~TMemo() = default;

// Bytes below 0x20 other than tab become \xNN in upper-case hex, so "a\nb" reads a\x0Ab; bytes
// from 0x7F up pass unchanged.
std::string TMemo::DisplayText(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  // Runs of plain text are copied whole; every line a flood logs passes through here.
  size_t plain = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 || c == '\t') continue;
    out.append(line.substr(plain, i - plain));
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
    plain = i + 1;
  }
  // A line with no control bytes leaves plain at 0 and is copied in this single append.
  out.append(line.substr(plain));
  return out;
}

void TMemo::LineAdded() {
  // Trimming happens on every add, widget or not, so the deque never holds more than max_lines_
  // lines when a limit is set.
  Trim();
  if (!repaint_ || !Widget()) return;
  ++pending_;
  if (!repaint_->isActive()) repaint_->start();
}

void TMemo::ShowPending() {
  auto* w = qobject_cast<QPlainTextEdit*>(Widget());
  // Lines the widget would drop at once need not reach it: only those still kept.
  const std::deque<std::string>& lines = lines_.lines_;
  // Pending lines may already be trimmed away: with 500 pending and a limit of 100, count is 100
  // and only the last 100 lines are appended.
  const size_t count = std::min(pending_, lines.size());
  // Reset before the early return so that pending_ cannot keep growing when there is no widget.
  pending_ = 0;
  if (!w || count == 0) return;
  std::string text;
  // Lines are joined with '\n' so a single appendPlainText call adds them all, each as its own
  // block.
  for (auto line = lines.end() - static_cast<std::ptrdiff_t>(count); line != lines.end(); ++line) {
    if (!text.empty()) text += '\n';
    text += DisplayText(*line);
  }
  w->appendPlainText(ToQString(text));
  TrimWidget();
}

// The oldest lines leave the widget in one removal per batch: the document's own
// maximum block count removes them one insertion at a time, several times slower.
void TMemo::TrimWidget() {
  auto* w = qobject_cast<QPlainTextEdit*>(Widget());
  if (!w || max_lines_ == 0) return;
  QTextDocument* document = w->document();
  // With 105 blocks and a limit of 100, excess is 5: the cursor selects from position 0 to the
  // start of block 5, which covers blocks 0 to 4 and their separators.
  const int excess = document->blockCount() - static_cast<int>(max_lines_);
  if (excess <= 0) return;
  QTextCursor cursor(document);
  cursor.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

void TMemo::Trim() {
  if (max_lines_ == 0) return;
  while (lines_.lines_.size() > max_lines_) lines_.lines_.pop_front();
}

void TMemo::SetWordWrap(bool value) {
  word_wrap_ = value;
  if (auto* w = qobject_cast<QPlainTextEdit*>(Widget()))
    w->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetReadOnly(bool value) {
  read_only_ = value;
  if (auto* w = qobject_cast<QPlainTextEdit*>(Widget())) w->setReadOnly(value);
}

void TMemo::SetScrollBars(TScrollStyle value) {
  scroll_bars_ = value;
  if (auto* w = qobject_cast<QPlainTextEdit*>(Widget())) {
    // ssBoth turns both bars on, and ssNone turns both off.
    bool h = value == ssHorizontal || value == ssBoth, v = value == ssVertical || value == ssBoth;
    w->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    w->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
}

void TMemo::SetMaxLines(size_t value) {
  max_lines_ = value;
  // Stored lines are trimmed to the new limit at once; pending lines lost this way are skipped
  // through the clamp in ShowPending.
  Trim();
  if (auto* w = qobject_cast<QPlainTextEdit*>(Widget())) {
    // Lines the program adds are not the user's edits to undo, and an undo history
    // would keep every line ever shown.
    w->setUndoRedoEnabled(value == 0);
    TrimWidget();
  }
}

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner) {
  SetTabStop(true);
  SetColor(clWindow);
  if (WidgetsAvailable()) {
    auto w = std::make_unique<QLineEdit>();
    // The text is read far more often than the user changes it: keep it converted.
    QObject::connect(w.get(), &QLineEdit::textChanged,
                     [this](const QString& text) { StoreText(FromQString(text)); });
    AttachWidget(std::move(w));
  }
}

std::string TEdit::Text() const {
  // Returns a copy taken under the lock, so a reader on another thread never sees a string that is
  // only partly assigned.
  std::lock_guard lock(text_mutex_);
  return text_;
}

void TEdit::StoreText(std::string value) {
  std::lock_guard lock(text_mutex_);
  text_ = std::move(value);
}

void TEdit::SetText(const std::string& value) {
  // The value is stored before the widget is updated; the textChanged signal that setText emits
  // stores the same converted text again.
  StoreText(value);
  if (auto* w = qobject_cast<QLineEdit*>(Widget())) w->setText(ToQString(value));
}

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  if (WidgetsAvailable()) {
    auto w = std::make_unique<QPushButton>();
    QObject::connect(w.get(), &QPushButton::clicked, [this] { RunGuarded([this] { Click(); }); });
    AttachWidget(std::move(w));
  }
}

void TButton::SetDefault(bool value) {
  default_ = value;
  if (auto* w = qobject_cast<QPushButton*>(Widget())) w->setDefault(value);
}

void TButton::Click() {
  if (modal_result_ != mrNone) {
    // The search climbs the parent chain and stops at the first TForm, so only the nearest form
    // gets the result; with no form, nothing is set.
    for (TWinControl* p = Parent(); p; p = p->Parent()) {
      if (auto* form = dynamic_cast<TForm*>(p)) {
        form->SetModalResult(modal_result_);
        break;
      }
    }
  }
  // The form's modal result is already set by the time the base click runs.
  TControl::Click();
}

void TButton::CaptionChanged() {
  if (auto* w = qobject_cast<QPushButton*>(Widget())) w->setText(ToQString(Caption()));
}
