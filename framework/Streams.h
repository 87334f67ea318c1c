// Byte streams: a position over a sequence of bytes, read and written in place.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/Classes.h"
#include "framework/SysUtils.h"

class EStreamError : public Exception {
  using Exception::Exception;
};
// "Stream read error"
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
// "Stream write error"
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  // Read at most Count bytes into Buffer; returns how many were read.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Write Count bytes from Buffer; returns how many were written.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  // Read or write exactly Count bytes, or raise EReadError / EWriteError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize) = 0;
};

// A stream held in memory that grows as it is written. Bytes past the old end that a
// larger size exposes are zero.
class TMemoryStream : public TStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  // Keeps the position unless it lies past the new end. Memory that a smaller size
  // frees is kept for the next growth.
  void SetSize(int64_t NewSize) override;
  void Clear();

  // The bytes, valid until the size next changes.
  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};
