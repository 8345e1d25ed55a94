// The 76-byte wire form of a player record, field by field.
#include "commands/protocol/netplayer.h"

#include "zqgen_lib/io/littleendian.h"

#include <cstring>

namespace zq {

// Converts player records to and from 76-byte little-endian records, and whole tables by placing
// slot n's record at byte n * 76, 608 bytes in all. Encoder and decoder spell out the same offsets
// separately, so a moved field must be moved in both. No length is passed or checked: the caller
// provides the full 76 or 608 bytes.
void netPlayerEncode(const _NETPLAYER& player, uint8_t* out)
{
    // Clearing first gives the bytes no field writes a fixed 0, among them byte 35, which ends the
    // name.
    std::memset(out, 0, kNetPlayerRecordSize);
    putLE16(out + 0, uint16_t(player.sParty));
    std::memcpy(out + 2, player.name.text, kNetPlayerNameSize - 1);
    putLE32(out + 36, uint32_t(player.lAddress));
    putLE16(out + 40, player.usPort);
    out[44] = player.bSlotUsed;
    out[45] = player.bReserved45;
    out[46] = player.bPresent;
    out[47] = player.bReady;
    out[48] = player.bClientReady;
    out[49] = player.bInMenu;
    // Four values at bytes 52, 56, 60 and 64, so the next field starts at 68.
    for (int32_t i = 0; i < 4; ++i)
        putLE32(out + 52 + 4 * i, uint32_t(player.viewRect[i]));
    putLE16(out + 68, uint16_t(player.sPreferredTarget));
    putLE16(out + 70, uint16_t(player.sInputMode));
    putLE32(out + 72, uint32_t(player.lInputModeTimer));
}

_NETPLAYER netPlayerDecode(const uint8_t* in)
{
    _NETPLAYER player;
    player.sParty = int16_t(getLE16(in + 0));
    std::memcpy(player.name.text, in + 2, kNetPlayerNameSize - 1);
    // Byte 35 of the wire is not read: the end is set here, so 33 name bytes without a zero still
    // end as text.
    player.name.text[kNetPlayerNameSize - 1] = 0;
    player.lAddress = int32_t(getLE32(in + 36));
    player.usPort = getLE16(in + 40);
    player.bSlotUsed = in[44];
    player.bReserved45 = in[45];
    player.bPresent = in[46];
    player.bReady = in[47];
    player.bClientReady = in[48];
    player.bInMenu = in[49];
    for (int32_t i = 0; i < 4; ++i)
        player.viewRect[i] = int32_t(getLE32(in + 52 + 4 * i));
    player.sPreferredTarget = int16_t(getLE16(in + 68));
    player.sInputMode = int16_t(getLE16(in + 70));
    player.lInputModeTimer = int32_t(getLE32(in + 72));
    return player;
}

void netPlayerTableEncode(const NetPlayerTable& table, uint8_t* out)
{
    for (int32_t slot = 0; slot < kNetPlayerSlots; ++slot)
        netPlayerEncode(table[slot], out + slot * kNetPlayerRecordSize);
}

void netPlayerTableDecode(const uint8_t* in, NetPlayerTable& table)
{
    for (int32_t slot = 0; slot < kNetPlayerSlots; ++slot)
        table[slot] = netPlayerDecode(in + slot * kNetPlayerRecordSize);
}

}  // namespace zq
