/*
 * Keeps one socket stack shared by all components, reference-counted under a mutex, and supplies
 * the parts of TIdStack every platform shares: error texts, IPv4 text conversion, result checking,
 * and message and batch receives built on the platform's primitives. A platform registers its
 * factory through SetGStackClass; AcquireStack makes the stack on the first reference and
 * ReleaseStack destroys it on the last. GStack returns the current stack, null while no reference
 * is held.
 */
#include "net/IdStack.h"

#include <algorithm>
#include <charconv>

#include <mutex>

#include "framework/SysUtils.h"
#include "net/IdResourceStrings.h"
#include "net/IdStackConsts.h"

namespace {

// The shared stack, the number of socket components and the lock that guards both.
struct TStackHolder {
  std::mutex lock;
  // Acquires not yet matched by a release; the stack exists exactly while this is above 0.
  int count = 0;
  std::unique_ptr<TIdStack> stack;
  // The platform's stack sets itself here when the program starts.
  TIdStackClass stack_class = nullptr;
};

// A function-local static is built on first use, so registering the stack class at program start
// cannot run before it exists.
TStackHolder& Holder() {
  static TStackHolder holder;
  return holder;
}

const char* ErrorDescription(int n) {
  switch (n) {
    case WSAEINTR:
      return RSStackEINTR;
    case WSAEBADF:
      return RSStackEBADF;
    case WSAEACCES:
      return RSStackEACCES;
    case WSAEFAULT:
      return RSStackEFAULT;
    case WSAEINVAL:
      return RSStackEINVAL;
    case WSAEMFILE:
      return RSStackEMFILE;
    case WSAEWOULDBLOCK:
      return RSStackEWOULDBLOCK;
    case WSAEINPROGRESS:
      return RSStackEINPROGRESS;
    case WSAEALREADY:
      return RSStackEALREADY;
    case WSAENOTSOCK:
      return RSStackENOTSOCK;
    case WSAEDESTADDRREQ:
      return RSStackEDESTADDRREQ;
    case WSAEMSGSIZE:
      return RSStackEMSGSIZE;
    case WSAEPROTOTYPE:
      return RSStackEPROTOTYPE;
    case WSAENOPROTOOPT:
      return RSStackENOPROTOOPT;
    case WSAEPROTONOSUPPORT:
      return RSStackEPROTONOSUPPORT;
    case WSAESOCKTNOSUPPORT:
      return RSStackESOCKTNOSUPPORT;
    case WSAEOPNOTSUPP:
      return RSStackEOPNOTSUPP;
    case WSAEPFNOSUPPORT:
      return RSStackEPFNOSUPPORT;
    case WSAEAFNOSUPPORT:
      return RSStackEAFNOSUPPORT;
    case WSAEADDRINUSE:
      return RSStackEADDRINUSE;
    case WSAEADDRNOTAVAIL:
      return RSStackEADDRNOTAVAIL;
    case WSAENETDOWN:
      return RSStackENETDOWN;
    case WSAENETUNREACH:
      return RSStackENETUNREACH;
    case WSAENETRESET:
      return RSStackENETRESET;
    case WSAECONNABORTED:
      return RSStackECONNABORTED;
    case WSAECONNRESET:
      return RSStackECONNRESET;
    case WSAENOBUFS:
      return RSStackENOBUFS;
    case WSAEISCONN:
      return RSStackEISCONN;
    case WSAENOTCONN:
      return RSStackENOTCONN;
    case WSAESHUTDOWN:
      return RSStackESHUTDOWN;
    case WSAETOOMANYREFS:
      return RSStackETOOMANYREFS;
    case WSAETIMEDOUT:
      return RSStackETIMEDOUT;
    case WSAECONNREFUSED:
      return RSStackECONNREFUSED;
    case WSAELOOP:
      return RSStackELOOP;
    case WSAENAMETOOLONG:
      return RSStackENAMETOOLONG;
    case WSAEHOSTDOWN:
      return RSStackEHOSTDOWN;
    case WSAEHOSTUNREACH:
      return RSStackEHOSTUNREACH;
    case WSAENOTEMPTY:
      return RSStackENOTEMPTY;
    default:
      return "";
  }
}

}  // namespace

std::string TIdStack::ErrorText(int AErrorNumber) {
  // E.g. the connection-reset number n gives "Socket Error # n", a line break, then "Connection
  // reset by peer.".
  return Format(RSStackError, AErrorNumber, ErrorDescription(AErrorNumber));
}

std::string TIdStack::AddressToText(const TIdInAddr& AAddress) {
  // Written in place: this runs for every datagram received.
  char text[sizeof "255.255.255.255"];
  char* end = text;
  for (size_t i = 0; i < AAddress.size(); ++i) {
    if (i > 0) *end++ = '.';
    end = std::to_chars(end, text + sizeof text, AAddress[i]).ptr;
  }
  return std::string(text, end);
}

TIdStackSocketHandle TIdStack::NewSocket(int AStruct, int AProtocol) {
  TIdStackSocketHandle handle = StackSocket(WS_AF_INET, AStruct, AProtocol);
  if (handle == INVALID_SOCKET) throw EIdInvalidSocket(RSCannotAllocateSocket);
  return handle;
}

bool TIdStack::CheckResult(int AResult, std::initializer_list<int> AIgnore) {
  // Success gives false so the caller goes on; true means one of the ignored errors happened.
  if (AResult != SOCKET_ERROR) return false;
  // The number raised is this thread's own, whatever other threads record meanwhile.
  const int error = StackLastError();
  last_error_.store(error);
  for (int ignored : AIgnore)
    if (ignored == error) return true;
  // RaiseError always throws, so control never falls off the end here.
  RaiseError(error);
}

void TIdStack::RaiseError(int AErrorNumber) {
  throw EIdSocketError(AErrorNumber, ErrorText(AErrorNumber));
}

TIdInAddr TIdStack::TextToAddress(const std::string& AIP) {
  TIdInAddr address{};
  TranslateStringToTInAddr(AIP, address);
  return address;
}

void TIdStack::TranslateStringToTInAddr(const std::string& AIP, TIdInAddr& AAddress) {
  // Each piece is the text before the next "." (the rest when there is none), read as an
  // integer of which the low byte counts; pieces after the fourth are ignored.
  std::string_view rest = AIP;
  for (uint8_t& byte : AAddress) {
    const size_t dot = rest.find('.');
    const std::string_view piece = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    // One to three digits, as every address a socket gives: read at once.
    if (!piece.empty() && piece.size() <= 3 &&
        std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      int value = 0;
      for (char c : piece) value = value * 10 + (c - '0');
      byte = static_cast<uint8_t>(value & 0xFF);
      continue;
    }
    // Longer, empty or non-digit pieces, such as "0300" or "-1", go to StrToInt.
    byte = static_cast<uint8_t>(StrToInt(piece) & 0xFF);
  }
}

TIdStackClass GStackClass() {
  std::lock_guard lock(Holder().lock);
  return Holder().stack_class;
}

void SetGStackClass(TIdStackClass AClass) {
  std::lock_guard lock(Holder().lock);
  Holder().stack_class = AClass;
}

TIdStack* GStack() {
  std::lock_guard lock(Holder().lock);
  return Holder().stack.get();
}

void AcquireStack() {
  TStackHolder& h = Holder();
  std::lock_guard lock(h.lock);
  // Only the first reference makes the stack; later ones share it.
  if (h.count == 0) {
    // A program linked without a stack has nothing to make.
    if (!h.stack_class) throw EIdStackInitializationFailed(RSWinsockInitializationError);
    h.stack = h.stack_class();  // a failure leaves the count as it was
  }
  ++h.count;
}

void ReleaseStack() {
  TStackHolder& h = Holder();
  std::lock_guard lock(h.lock);
  // A release without a matching acquire is ignored, so the count never goes below 0.
  if (h.count == 0) return;
  // After the last release GStack returns null until the next acquire.
  if (--h.count == 0) h.stack.reset();
}

int TIdStack::StackRecvMsg(TIdStackSocketHandle AHandle, void* ABuffer, int ALength, int AFlags,
                           std::string& AFromIP, int& AFromPort, TIdPacketInfo& AInfo) {
  // This default learns nothing of where the datagram was sent, so the info is left empty.
  AInfo = {};
  return StackRecvFrom(AHandle, ABuffer, ALength, AFlags, AFromIP, AFromPort);
}

int TIdStack::StackRecvMsgBatch(TIdStackSocketHandle AHandle, TIdReceivedDatagram* ADatagrams,
                                int ACount) {
  for (int i = 0; i < ACount; ++i) {
    // Only the first receive may wait; each later one is taken only if a zero-timeout select
    // reports data, so a batch of 8 with 3 waiting returns 3.
    if (i > 0) {
      TIdStackSocketList more{AHandle};
      if (StackSelect(&more, nullptr, 0, nullptr) <= 0 || more.empty()) return i;
    }
    TIdReceivedDatagram& d = ADatagrams[i];
    d.Size = StackRecvMsg(AHandle, d.Buffer, d.Length, 0, d.FromIP, d.FromPort, d.Info);
    // A datagram too long for its buffer is gone; it counts, as one received and lost.
    if (d.Size == Id_SOCKET_ERROR && StackLastError() != Id_WSAEMSGSIZE)
      return i > 0 ? i : Id_SOCKET_ERROR;
  }
  return ACount;
}

int TIdStack::StackSendMsg(TIdStackSocketHandle AHandle, const void* ABuffer, int ALength,
                           int AFlags, const std::string& AIP, int APort,
                           const TIdPacketInfo& ASource) {
  // This default ignores ASource, so the system picks the sending address.
  return StackSendTo(AHandle, ABuffer, ALength, AFlags, AIP, APort);
}

int TIdStack::StackSetBlocking(TIdStackSocketHandle AHandle, bool ABlocking) {
  // This default reports failure for every call, so SetBlocking through it raises whatever error
  // StackLastError then reports.
  return Id_SOCKET_ERROR;
}
