#include "framework/Graphics.h"

#include "framework/SysUtils.h"

void TFont::Assign(const TPersistent& Source) {
  if (auto* f = dynamic_cast<const TFont*>(&Source)) {
    name_ = f->name_;
    height_ = f->height_;
    color_ = f->color_;
    style_ = f->style_;
    charset_ = f->charset_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TFont::SetName(const std::string& value) {
  if (value == name_) return;
  name_ = value;
  Changed();
}

void TFont::SetHeight(int value) {
  if (value == height_) return;
  height_ = value;
  Changed();
}

// Points to pixels and back at 96 dots per inch, rounded as MulDiv rounds.
int TFont::Size() const {
  int h = height_ < 0 ? -height_ : height_;
  int size = (h * 72 + 48) / 96;
  return height_ < 0 ? size : -size;
}

void TFont::SetSize(int points) {
  SetHeight(-((points * 96 + 36) / 72));
}

void TFont::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TFont::SetCharset(uint8_t value) {
  if (value == charset_) return;
  charset_ = value;
  Changed();
}

bool TFont::operator==(const TFont& other) const {
  return name_ == other.name_ && height_ == other.height_ && color_ == other.color_ &&
         style_ == other.style_ && charset_ == other.charset_;
}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}
