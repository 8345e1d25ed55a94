#pragma once
// The hosted session record `_APPSESSION`: what a host announces and the session list shows, with
// its 148-byte little-endian wire form and the bits of its state word.

#include "commands/protocol/netmsgfields.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kAppSessionSize = 148;
inline constexpr int32_t kAppSessionInfoSize = 64;
inline constexpr uint16_t kAppSessionVersion = 1098;

// State word: bit 0 running, bits 1-3 cleared when running, 4-7 game mode, 8-11 human players,
// 12-15 AI players.
inline constexpr uint16_t kAppSessionRunning = 0x0001;
inline constexpr uint16_t kAppSessionStartClears = 0x000E;

struct _APPSESSION {
    NetText<64> name;
    NetBytes<kAppSessionInfoSize> info{};
    int32_t lAddress = 0;
    uint16_t usPort = 0;
    uint16_t usState = 0;
    uint16_t usVersion = kAppSessionVersion;
    int32_t lValue = 0;
    int32_t lUniqueId = 0;
};

// Bytes 134-135 are written as zero; the name is always terminated on decode.
void appSessionEncode(const _APPSESSION& session, uint8_t* out);
_APPSESSION appSessionDecode(const uint8_t* in);

// Copies one record field by field (the two bytes after the port are not part of the record).
void copyAppSession(_APPSESSION& to, const _APPSESSION& from);

// The state word's fields; the value is masked to its four bits.
void appSessionSetNibble(_APPSESSION& session, int32_t shift, int32_t value);
void appSessionMarkStarted(_APPSESSION& session);

}  // namespace zq
