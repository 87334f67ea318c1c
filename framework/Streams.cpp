/*
 * Defines streams as three primitives, Read, Write and Seek, which the base class turns into
 * all-or-nothing transfers and a size query. TMemoryStream keeps its bytes in a vector with a
 * position that grows the vector as it is written.
 */
#include "framework/Streams.h"

#include <algorithm>
#include <cstring>

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A zero Count skips the call; a short transfer raises an exception.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::Size() {
  // The size is found by seeking: with the position at 10 and the end at 50, this returns 50 and
  // puts the position back at 10.
  const int64_t pos = Seek(0, soCurrent);
  const int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || position_ >= Size()) return 0;
  const int64_t n = std::min(Count, Size() - position_);
  std::memcpy(Buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = position_ + Count;
  // Writing 2 bytes at position 10 of a 4-byte stream grows it to 12, and bytes 4 to 9 become
  // zero.
  if (end > Size()) SetSize(end);
  std::memcpy(data_.data() + position_, Buffer, static_cast<size_t>(Count));
  position_ = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning:
      position_ = Offset;
      break;
    case soCurrent:
      position_ += Offset;
      break;
    case soEnd:
      position_ = Size() + Offset;
      break;
  }
  // A position past the end is allowed (a later write fills the gap with zeros); one
  // before the start is not.
  if (position_ < 0) position_ = 0;
  return position_;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  data_.resize(static_cast<size_t>(NewSize));
  if (position_ > NewSize) position_ = NewSize;
}

void TMemoryStream::Clear() {
  // Unlike SetSize(0), this also gives the memory back.
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}
