// The hosted session record: its wire form, copy and state word.
#include "commands/protocol/appsession.h"

#include "zqgen_lib/io/littleendian.h"

#include <cstring>

namespace zq {

// Encoder and decoder map the record to the same fixed byte offsets, so a moved or added field
// must change in both, and in copyAppSession. Neither takes a length: the caller provides
// kAppSessionSize bytes. The last two functions edit usState in place, leaving the bits outside
// their masks alone.
void appSessionEncode(const _APPSESSION& session, uint8_t* out)
{
    // No later line writes bytes 134-135, so without this they would carry whatever the buffer
    // held before.
    std::memset(out, 0, kAppSessionSize);
    std::memcpy(out, session.name.text, sizeof session.name.text);
    // Terminates the name on the wire even if the caller filled all 64 characters.
    out[63] = 0;
    std::memcpy(out + 64, session.info.data(), session.info.size());
    putLE32(out + 128, uint32_t(session.lAddress));
    putLE16(out + 132, session.usPort);
    putLE16(out + 136, session.usState);
    putLE16(out + 138, session.usVersion);
    putLE32(out + 140, uint32_t(session.lValue));
    putLE32(out + 144, uint32_t(session.lUniqueId));
}

_APPSESSION appSessionDecode(const uint8_t* in)
{
    _APPSESSION session;
    std::memcpy(session.name.text, in, sizeof session.name.text);
    session.name.text[sizeof session.name.text - 1] = 0;
    std::memcpy(session.info.data(), in + 64, session.info.size());
    session.lAddress = int32_t(getLE32(in + 128));
    session.usPort = getLE16(in + 132);
    session.usState = getLE16(in + 136);
    session.usVersion = getLE16(in + 138);
    session.lValue = int32_t(getLE32(in + 140));
    session.lUniqueId = int32_t(getLE32(in + 144));
    return session;
}

void copyAppSession(_APPSESSION& to, const _APPSESSION& from)
{
    to.name = from.name;
    to.info = from.info;
    to.lAddress = from.lAddress;
    to.usPort = from.usPort;
    to.usState = from.usState;
    to.usVersion = from.usVersion;
    to.lValue = from.lValue;
    to.lUniqueId = from.lUniqueId;
}

void appSessionSetNibble(_APPSESSION& session, int32_t shift, int32_t value)
{
    // A shift of 8 gives mask 0x0F00: state 0x0021 with value 3 becomes 0x0321, and value 0x13
    // gives the same.
    const uint16_t mask = uint16_t(0xF << shift);
    session.usState = uint16_t((session.usState & ~mask) | ((uint32_t(value) << shift) & mask));
}

void appSessionMarkStarted(_APPSESSION& session)
{
    // For example, 0x032E becomes 0x0321: mode and player counts survive.
    session.usState = uint16_t((session.usState & ~kAppSessionStartClears) | kAppSessionRunning);
}

}  // namespace zq
