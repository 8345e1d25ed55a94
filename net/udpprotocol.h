#pragma once
// Datagram types and states of the UDP connection layer.
//
// Every datagram begins with the service id (u8) and the type (u16). Types whose top four bits are
// 0xF are unnumbered control and service datagrams with their fields at offset 3; every other type
// is numbered: a u32 package number at offset 3, then the payload, delivered reliably and in order.
// Bit 0x0800 of a numbered type marks server-to-client datagrams. All integers are little-endian.

#include <cstddef>
#include <cstdint>

namespace zq {

// Connection control (client to server).
inline constexpr uint16_t ZQP_C_JOIN = 0xF000;       // u32 local address, u16 local port
inline constexpr uint16_t ZQP_C_LEAVE = 0xF001;      // u32 last number sent, u32 highest number received
inline constexpr uint16_t ZQP_C_KEEPALIVE = 0xF002;  // u16 0, u32 clock, u32 last number sent
inline constexpr uint16_t ZQP_C_RESEND = 0xF003;     // (first, count) pairs of u32

// Connection control (server to client).
inline constexpr uint16_t ZQP_S_REJECTJOIN = 0xF800;
inline constexpr uint16_t ZQP_S_JOINOK = 0xF801;       // u32 the server's package counter
inline constexpr uint16_t ZQP_S_SHUTDOWN = 0xF802;
inline constexpr uint16_t ZQP_S_KEEPALIVEOK = 0xF803;  // u32 clock from the keep-alive, u32 last number sent
inline constexpr uint16_t ZQP_S_RESEND = 0xF804;       // (first, count) pairs of u32
inline constexpr uint16_t ZQP_S_LEAVEOK = 0xF805;

// Address exchange and hole punching.
inline constexpr uint16_t ZQP_C_ANNOUNCE = 0xF900;     // u32 local address, u16 local port
inline constexpr uint16_t ZQP_S_PEERADDRESS = 0xF901;  // u32+u16 public address, u32+u16 local address
inline constexpr uint16_t ZQP_PUNCH = 0xF902;
inline constexpr uint16_t ZQP_PUNCHOK = 0xF903;

// A numbered server-to-client datagram without payload, filling a number meant for another client.
inline constexpr uint16_t ZQP_S_EMPTYPACKAGE = 0xE840;
// Posted locally when the layer drops a peer; never sent.
inline constexpr uint16_t ZQP_CONNECTIONLOST = 0xF102;

// Client connection states.
inline constexpr uint16_t USS_CLIENT_NONE = 0;
inline constexpr uint16_t USS_CLIENT_JOINING = 1;
inline constexpr uint16_t USS_CLIENT_JOINED = 2;
inline constexpr uint16_t USS_CLIENT_REJECTED = 3;
inline constexpr uint16_t USS_CLIENT_LEAVING = 4;
inline constexpr uint16_t USS_CLIENT_LEAVING_WITHREJOIN = 5;

// Server states.
inline constexpr uint16_t USS_SERVER_OPEN = 0x1000;
inline constexpr uint16_t USS_SERVER_CLOSING = 0x1001;

// Service ids.
inline constexpr uint8_t UDP_SERVICE_MASTER = 3;
inline constexpr uint8_t UDP_SERVICE_SESSIONLIST = 6;
inline constexpr uint8_t UDP_SERVICE_FILE = 7;
inline constexpr uint8_t UDP_SERVICE_CHAT = 128;
inline constexpr uint8_t UDP_SERVICE_GAME = 255;

inline constexpr size_t kDatagramHeader = 3;          // service id, type
inline constexpr size_t kNumberedHeader = 7;          // service id, type, package number
inline constexpr size_t kMaxDatagramSize = 16374;

inline bool isControlType(uint16_t type)
{
    return (type & 0xF000) == 0xF000;
}

inline bool isServerToClient(uint16_t type)
{
    return (type & 0x0800) != 0;
}

// The unnumbered types of the services, which the layer passes on unchanged.
inline bool isServiceControlType(uint16_t type)
{
    return type == 0xF004 || type == 0xF100 || type == 0xF101 || type == 0xF103 ||
           (type >= 0xFA00 && type <= 0xFA05) || (type >= 0xFB00 && type <= 0xFB03) || type == 0xFB80;
}

}  // namespace zq
