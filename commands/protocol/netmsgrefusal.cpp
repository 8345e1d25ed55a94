// The refusal lines of the host's request checks, at most one per layer, slot and second.
#include "commands/protocol/netmsgrefusal.h"

#include "commands/gameshell.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsglayer.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <map>

namespace zq {

namespace {

// Writes a refused request's line to the layer's network log, and to the console of a dedicated
// server, unless that sender had one less than a second ago. The times are kept per layer address
// in a table made on first use, and setting a clock replaces the layer's whole entry, its times
// included.
constexpr int64_t kRefusalIntervalMs = 1000;

int64_t monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Refusals {
    std::function<int64_t()> clock = &monotonicMs;
    // When each sender (slot + 1; 0 the host's own packages) last had a line.
    std::array<int64_t, 10> last{};
    // Tells a sender without a line yet from one whose last line was at time 0.
    std::array<bool, 10> any{};
};

std::map<const CNetMsgLayer*, Refusals>& refusals()
{
    static std::map<const CNetMsgLayer*, Refusals> table;
    return table;
}

}  // namespace

void netmsgRefuse(CNetMsgLayer& layer, int16_t senderSlot, uint16_t opcode, const char* reason)
{
    Refusals& state = refusals()[&layer];
    // Slots 0 to 8 take entries 1 to 9; any other slot shares entry 0, which keeps the index
    // inside the arrays.
    const size_t sender = senderSlot >= 0 && senderSlot < int16_t(state.last.size()) - 1 ? size_t(senderSlot + 1) : 0;
    const int64_t now = state.clock();
    // After a line at 5000, one at 5999 is dropped and one at 6000 written; a dropped line does
    // not move the time.
    if (state.any[sender] && now - state.last[sender] < kRefusalIntervalMs)
        return;
    state.any[sender] = true;
    state.last[sender] = now;
    char line[256];
    std::snprintf(line, sizeof line, "%s from slot %d ignored: %s\n", netmsgName(opcode), int(senderSlot), reason);
    layer.netLog("%s", line);
    if (layer.shell().isDedicatedServer())
        layer.shell().progressPrint(line);
}

void netmsgSetRefusalClock(CNetMsgLayer& layer, std::function<int64_t()> clock)
{
    if (!clock) {
        refusals().erase(&layer);
        return;
    }
    refusals()[&layer] = Refusals{std::move(clock)};
}

}  // namespace zq
