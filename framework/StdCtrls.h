// Standard controls: the multi-line text box, the one-line text box and the push button.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/Controls.h"

class QTimer;
class TMemo;

// The lines of a multi-line text box.
class TMemoLines {
 public:
  explicit TMemoLines(TMemo& memo) : memo_(memo) {}
  // Appends one line at the end (the oldest lines go when the box is full).
  void Add(const std::string& line);
  void Clear();
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_.at(index); }
  // All lines joined with CR LF, each line ended by CR LF.
  std::string Text() const;

 private:
  friend class TMemo;
  TMemo& memo_;
  std::deque<std::string> lines_;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line text box. With a display it shows its lines in a widget, control
// characters as \xNN so that a line stays one line. Lines added in quick succession
// reach the widget together, at most every kRepaintMs, so a flood of lines costs one
// repaint per interval rather than one per line.
class TMemo : public TControl {
 public:
  static constexpr int kRepaintMs = 40;

  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;

  TMemoLines& Lines() { return lines_; }
  const TMemoLines& Lines() const { return lines_; }

  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool value);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle value);
  // Most lines kept; 0 keeps every line.
  size_t MaxLines() const { return max_lines_; }
  void SetMaxLines(size_t value);

  // How a line reads on screen or terminal.
  static std::string DisplayText(std::string_view line);

 private:
  friend class TMemoLines;
  void LineAdded();
  void Trim();
  void TrimWidget();
  // Appends the lines waiting for the widget.
  void ShowPending();

  // Lines at the end of lines_ not yet in the widget.
  size_t pending_ = 0;
  std::unique_ptr<QTimer> repaint_;

  TMemoLines lines_{*this};
  bool word_wrap_ = true;
  bool read_only_ = false;
  TScrollStyle scroll_bars_ = ssNone;
  size_t max_lines_ = 0;
};

// A one-line text box; its text is what the user sees and edits.
class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* AOwner);
  // Readable from any thread: a worker may answer with what the field shows.
  std::string Text() const;
  void SetText(const std::string& value);

 private:
  void StoreText(std::string value);

  mutable std::mutex text_mutex_;
  std::string text_;
};

// A plain push button, 75 x 25 when made.
class TButton : public TControl {
 public:
  explicit TButton(TComponent* AOwner);

  // Clicking sets the form's ModalResult to this value, unless it is mrNone.
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int value) { modal_result_ = value; }
  // Enter on the form clicks the default button, Esc the cancel button.
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }

  void Click() override;

 protected:
  void CaptionChanged() override;

 private:
  int modal_result_ = 0;
  bool default_ = false;
  bool cancel_ = false;
};
