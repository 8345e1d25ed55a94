#pragma once
// The host's line for a client's request it refuses: "%s from slot %d ignored: %s\n" (the opcode's
// name, the sending slot, the reason) in the network log and, on a dedicated server, on its
// console. A layer writes at most one such line per sending slot and second; the others of that
// second are dropped, so a flooding client cannot flood the log.

#include <cstdint>
#include <functional>

namespace zq {

class CNetMsgLayer;

void netmsgRefuse(CNetMsgLayer& layer, int16_t senderSlot, uint16_t opcode, const char* reason);

// The clock of the limit in milliseconds for a layer (default: the monotonic clock; null restores
// it and forgets the layer's last lines).
void netmsgSetRefusalClock(CNetMsgLayer& layer, std::function<int64_t()> clock);

}  // namespace zq
