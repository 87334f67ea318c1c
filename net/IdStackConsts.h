// Constants of the socket calls under the names the socket stack's users know them by.
#pragma once

#include "platform/WinSock2.h"

constexpr int Id_PF_INET = WS_AF_INET;
constexpr int Id_SOCK_STREAM = WS_SOCK_STREAM;
constexpr int Id_SOCK_DGRAM = WS_SOCK_DGRAM;
constexpr int Id_IPPROTO_IP = WS_IPPROTO_IP;
constexpr int Id_SOL_SOCKET = WS_SOL_SOCKET;
constexpr int Id_SO_BROADCAST = WS_SO_BROADCAST;
constexpr int Id_SO_RCVBUF = WS_SO_RCVBUF;
constexpr int Id_IP_PKTINFO = WS_IP_PKTINFO;
constexpr int Id_SD_Recv = SD_RECEIVE;
constexpr int Id_SD_Send = SD_SEND;
constexpr int Id_SD_Both = SD_BOTH;
constexpr int Id_SOCKET_ERROR = SOCKET_ERROR;
constexpr TSocket Id_INVALID_SOCKET = INVALID_SOCKET;
constexpr int Id_WSAEMSGSIZE = WSAEMSGSIZE;
constexpr int Id_WSAEWOULDBLOCK = WSAEWOULDBLOCK;
constexpr int Id_WSAEADDRINUSE = WSAEADDRINUSE;
