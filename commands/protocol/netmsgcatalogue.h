#pragma once
// The catalogue of the game protocol: per opcode its log name and payload size. Seven opcodes carry
// a signed 16-bit count that adds elements to a fixed head; the object prefix (bit 15) has no
// payload; an opcode the catalogue does not know has payload size 0.

#include <cstdint>

namespace zq {

// Limits of messages and packages.
inline constexpr int32_t kNetMsgPackageCapacity = 16384;  // bytes of a write buffer
inline constexpr int32_t kNetMsgFlushThreshold = 8192;    // a message begun at this length flushes first
inline constexpr int32_t kNetMsgMaxMessage = 8191;        // longest message, opcode included
inline constexpr int32_t kNetMsgMaxPackage = 16367;       // longest package a datagram carries
inline constexpr int32_t kNetMsgHeaderSize = 6;           // PACKAGEBEGIN and its stamp
inline constexpr int32_t kNetMsgQueueCapacity = 327680;   // bytes of the receive queue
inline constexpr int32_t kNetMsgMaxObjNr = 8191;          // highest object number of the main pool

struct NetMsgCatalogueRow {
    uint16_t opcode;
    const char* name;     // "" for the unnamed opcodes
    int32_t payloadSize;  // fixed part; for counted opcodes the head before the elements
    int32_t countOffset;  // offset of the i16 count from the opcode, -1 when fixed
    int32_t elementSize;  // bytes per counted element
};

// The row of an opcode, or null (unknown opcodes and the object prefix).
const NetMsgCatalogueRow* netmsgCatalogueRow(uint16_t opcode);
// All rows, in opcode order.
const NetMsgCatalogueRow* netmsgCatalogueRows(int32_t& count);

inline bool netmsgIsObjectPrefix(uint16_t opcode)
{
    return (opcode & 0x8000) != 0;
}

// The payload size of the message at msg. For a counted opcode the count is read from the message,
// so the caller guarantees its bytes are there; a negative count gives -1.
int32_t netmsgPayloadSize(const uint8_t* msg);

// The whole length (opcode included) of the message at msg within available bytes; -1 when the
// message is cut off or its count is negative.
int32_t netmsgMessageLength(const uint8_t* msg, int32_t available);

// The log name of an opcode, or null when it has none.
const char* netmsgName(uint16_t opcode);

}  // namespace zq
