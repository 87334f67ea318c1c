// Points, sizes and rectangles of the window framework. A rectangle's right and
// bottom edges are exclusive, as on the platform.
#pragma once

#include "platform/WinTypes.h"

// Converts implicitly to the platform POINT, so a TPoint can be passed wherever a POINT is
// expected.
struct TPoint {
  int X = 0;
  int Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int x, int y) : X(x), Y(y) {}
  constexpr bool operator==(const TPoint&) const = default;
  constexpr operator POINT() const { return POINT{X, Y}; }
};

struct TSize {
  int cx = 0;
  int cy = 0;
  constexpr bool operator==(const TSize&) const = default;
};

// Converts both ways with RECT; Width and Height go negative when edges are swapped, so Rect(5, 0,
// 2, 1) has Width -3 and counts as empty.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr TRect() = default;
  constexpr TRect(int left, int top, int right, int bottom)
      : Left(left), Top(top), Right(right), Bottom(bottom) {}
  constexpr TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  constexpr operator RECT() const { return RECT{Left, Top, Right, Bottom}; }

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  // Nothing to paint: no width or no height.
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr void Offset(int dx, int dy) {
    Left += dx;
    Right += dx;
    Top += dy;
    Bottom += dy;
  }
  // Positive amounts grow each side, so Inflate(2, 2) turns a 10 by 10 rectangle into 14 by 14;
  // negative amounts shrink it.
  constexpr void Inflate(int dx, int dy) {
    Left -= dx;
    Right += dx;
    Top -= dy;
    Bottom += dy;
  }
  // Right and bottom are exclusive: Rect(0, 0, 10, 10) contains (9, 9) but not (10, 0).
  constexpr bool Contains(TPoint p) const {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }
  constexpr bool operator==(const TRect&) const = default;
};

constexpr TPoint Point(int x, int y) {
  return {x, y};
}
constexpr TRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}
// Takes a size instead of far edges: Bounds(2, 3, 4, 5) equals Rect(2, 3, 6, 8).
constexpr TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}
