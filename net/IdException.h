// The exceptions of the UDP transport.
#pragma once

#include <string>

#include "framework/SysUtils.h"

// Root of every transport exception here, so one handler catches them all.
class EIdException : public Exception {
 public:
  using Exception::Exception;
};

// A failed socket call, with the platform's error number.
class EIdSocketError : public EIdException {
 public:
  // Keeps the number apart from the text RaiseError formats, so handlers can test it directly.
  EIdSocketError(int AErrorNumber, std::string AMessage)
      : EIdException(std::move(AMessage)), error_number_(AErrorNumber) {}
  int ErrorNumber() const { return error_number_; }

 private:
  int error_number_;
};

// "Cannot allocate socket."
class EIdInvalidSocket : public EIdException {
 public:
  using EIdException::EIdException;
};

class EIdInvalidServiceName : public EIdException {
 public:
  using EIdException::EIdException;
};

// Failures of a socket binding.
class EIdSocketHandleError : public EIdException {
 public:
  using EIdException::EIdException;
};
// Raised by BindSocket when a single-port bind finds the address and port in use.
class EIdCouldNotBindSocket : public EIdSocketHandleError {
 public:
  using EIdSocketHandleError::EIdSocketHandleError;
};
// Raised when ClientPortMin exceeds ClientPortMax, e.g. 5000 and 4000.
class EIdInvalidPortRange : public EIdSocketHandleError {
 public:
  using EIdSocketHandleError::EIdSocketHandleError;
};
// Raised when every port of a valid range was in use.
class EIdCanNotBindPortInRange : public EIdSocketHandleError {
 public:
  using EIdSocketHandleError::EIdSocketHandleError;
};
// Raised by SendDatagram when the stack reports the datagram too long.
class EIdPackageSizeTooBig : public EIdSocketHandleError {
 public:
  using EIdSocketHandleError::EIdSocketHandleError;
};
class EIdNotAllBytesSent : public EIdSocketHandleError {
 public:
  using EIdSocketHandleError::EIdSocketHandleError;
};
