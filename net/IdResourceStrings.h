// Message texts of the UDP transport, byte for byte.
#pragma once

// Takes the error number, then ErrorDescription's text; an unknown number leaves the second line
// empty, so number n gives "Socket Error # n" and a bare line break.
inline constexpr const char* RSStackError = "Socket Error # %d\r\n%s";
// NewSocket raises this when the stack returns INVALID_SOCKET.
inline constexpr const char* RSCannotAllocateSocket = "Cannot allocate socket.";
// AcquireStack raises this when no platform stack class has been registered.
inline constexpr const char* RSWinsockInitializationError = "Winsock Initialization Error.";
inline constexpr const char* RSSetSizeExceeded = "Set Size Exceeded.";
// Takes one text argument.
inline constexpr const char* RSWS2LoadError = "Error on loading Winsock2 library (%s)";
inline constexpr const char* RSWS2CallError = "Error on call Winsock2 library function %s";

// BindSocket raises this when a bind without a port range meets an address already in use; any
// other bind error raises the socket error instead.
inline constexpr const char* RSCouldNotBindSocket =
    "Could not bind socket. Address and port are already in use.";
// Takes ClientPortMin then ClientPortMax, so a range of 5000 to 4000 reads "Invalid Port Range
// (5000 - 4000)".
inline constexpr const char* RSInvalidPortRange = "Invalid Port Range (%d - %d)";
// Same argument order; raised once every port from the top of the range down to the bottom failed
// to bind.
inline constexpr const char* RSCannotBindRange = "Can not bind in port range (%d - %d)";
// SendDatagram raises this when the send fails with the message-size error; other send errors keep
// their socket error text.
inline constexpr const char* RSPackageSizeTooBig = "Package Size Too Big.";
// Raised when the send returned a count other than the datagram's size.
inline constexpr const char* RSNotAllBytesSent = "Not all bytes sent.";
inline constexpr const char* RSThreadTerminateAndWaitFor =
    "Cannot call TerminateAndWaitFor on FreeAndTerminate threads";

// Texts of the socket error numbers.
inline constexpr const char* RSStackEINTR = "Interrupted system call.";
// Each of these is returned by ErrorDescription for its matching WSA error number and becomes the
// second line of RSStackError.
inline constexpr const char* RSStackEBADF = "Bad file number.";
inline constexpr const char* RSStackEACCES = "Access denied.";
inline constexpr const char* RSStackEFAULT = "Bad address.";
inline constexpr const char* RSStackEINVAL = "Invalid argument.";
inline constexpr const char* RSStackEMFILE = "Too many open files.";
// The trailing space is part of the text and ends ErrorText's message.
inline constexpr const char* RSStackEWOULDBLOCK = "Operation would block. ";
inline constexpr const char* RSStackEINPROGRESS = "Operation now in progress.";
inline constexpr const char* RSStackEALREADY = "Operation already in progress.";
inline constexpr const char* RSStackENOTSOCK = "Socket operation on non-socket.";
inline constexpr const char* RSStackEDESTADDRREQ = "Destination address required.";
inline constexpr const char* RSStackEMSGSIZE = "Message too long.";
inline constexpr const char* RSStackEPROTOTYPE = "Protocol wrong type for socket.";
inline constexpr const char* RSStackENOPROTOOPT = "Bad protocol option.";
inline constexpr const char* RSStackEPROTONOSUPPORT = "Protocol not supported.";
inline constexpr const char* RSStackESOCKTNOSUPPORT = "Socket type not supported.";
inline constexpr const char* RSStackEOPNOTSUPP = "Operation not supported on socket.";
inline constexpr const char* RSStackEPFNOSUPPORT = "Protocol family not supported.";
inline constexpr const char* RSStackEAFNOSUPPORT =
    "Address family not supported by protocol family.";
inline constexpr const char* RSStackEADDRINUSE = "Address already in use.";
inline constexpr const char* RSStackEADDRNOTAVAIL = "Cannot assign requested address.";
inline constexpr const char* RSStackENETDOWN = "Network is down.";
inline constexpr const char* RSStackENETUNREACH = "Network is unreachable.";
inline constexpr const char* RSStackENETRESET = "Net dropped connection or reset.";
inline constexpr const char* RSStackECONNABORTED = "Software caused connection abort.";
inline constexpr const char* RSStackECONNRESET = "Connection reset by peer.";
inline constexpr const char* RSStackENOBUFS = "No buffer space available.";
inline constexpr const char* RSStackEISCONN = "Socket is already connected.";
inline constexpr const char* RSStackENOTCONN = "Socket is not connected.";
inline constexpr const char* RSStackESHUTDOWN = "Cannot send or receive after socket is closed.";
inline constexpr const char* RSStackETOOMANYREFS = "Too many references, cannot splice.";
inline constexpr const char* RSStackETIMEDOUT = "Connection timed out.";
inline constexpr const char* RSStackECONNREFUSED = "Connection refused.";
inline constexpr const char* RSStackELOOP = "Too many levels of symbolic links.";
inline constexpr const char* RSStackENAMETOOLONG = "File name too long.";
inline constexpr const char* RSStackEHOSTDOWN = "Host is down.";
inline constexpr const char* RSStackEHOSTUNREACH = "No route to host.";
inline constexpr const char* RSStackENOTEMPTY = "Directory not empty";
inline constexpr const char* RSStackHOST_NOT_FOUND = "Host not found.";
