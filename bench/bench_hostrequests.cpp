// Speed of the host's request family: seven clients each send a package of 64 mixed requests
// (preselections, selections, ground targets and lines, preferred targets, mode switches, squad
// stops, viewports, and stale, foreign and forged ones the host refuses) on a world of 2,000 objects
// of eight parties; the host receives and runs all 448 per iteration. Reported: requests per second
// and the share of the 4 ms game tick one such round takes.
#include "bench/fixtures/benchtypes.h"
#include "bench/fixtures/benchworld.h"
#include "commands/input/hostrequests.h"
#include "commands/input/selectionsets.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/fakeshell.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace zq;
using namespace zq::bench;

namespace {

// Divides evenly among the eight parties: 250 objects each, so a client's 64 requests can each
// name a different object of its own.
constexpr int32_t kObjects = 2000;
constexpr int32_t kClients = 7;
constexpr int32_t kRequestsPerClient = 64;
constexpr double kTickMs = 4.0;

// Drops what the host writes in answer and reports success, so the round includes composing the
// answers but not carrying them anywhere.
class NullTransport final : public INetMsgTransport {
public:
    bool send(const uint8_t*, int32_t) override { return true; }
};

// Hands a client's flushed package to the host under the client's slot.
class ToHost final : public INetMsgTransport {
public:
    CNetMsgLayer* host = nullptr;
    int16_t slot = 0;
    std::vector<std::vector<uint8_t>> packages;
    bool send(const uint8_t* data, int32_t length) override
    {
        // The bytes are copied because the package is replayed in each iteration, long after the
        // client layer that wrote it is gone.
        packages.emplace_back(data, data + length);
        return true;
    }
};

void loadTypes()
{
    BenchTypes types;
    // Types 1 to 4 get the same values; they match the types that 1 + i % 4 hands out when the
    // world is filled.
    for (int16_t type = 1; type <= 4; ++type)
        types.set(type, {{98, cell(3)}, {1, cell(300)}});
    types.load(nullptr, -1, 600);
}

// One client's package of 64 requests over its own objects, with a few it has no right to.
std::vector<uint8_t> clientPackage(int16_t slot, const std::vector<_OBJECT*>& own, const _OBJECT* foreign)
{
    test::FakeShell shell;
    CNetMsgLayer client(&shell);
    ToHost out;
    client.setTransport(&out);
    client.session().client = true;
    for (int32_t i = 0; i < kRequestsPerClient; ++i) {
        // The list of own objects must not be empty, as its size is the divisor.
        const _OBJECT* o = own[size_t(i) % own.size()];
        const auto nr = o->sObjNr;
        const int32_t uid = o->lUniqueId;
        // 64 requests are five full rounds of twelve and four more, so cases 0 to 3 occur six
        // times and the others five times.
        switch (i % 12) {
        case 0: {
            NetMsg<NETMSG_CLIENTPRESELECT> pre;
            pre.player = slot;
            // Four neighbours from the own list, starting at i: request 12 preselects entries 12
            // to 15.
            for (size_t k = 0; k < 4; ++k)
                pre.refs.items.push_back({own[(size_t(i) + k) % own.size()]->sObjNr, own[(size_t(i) + k) % own.size()]->lUniqueId});
            netmsgWrite(client, NetStream::Immediate, pre);
            break;
        }
        case 1: netmsgWrite(client, NetStream::Immediate, NetMsg<NETMSG_SELECTOBJECT>{slot, i}); break;
        case 2: netmsgWrite(client, NetStream::Immediate, NetMsg<NETMSG_SETGROUNDTARGET>{nr, uid, 900, 900, 30}); break;
        case 3: netmsgWrite(client, NetStream::Immediate, NetMsg<NETMSG_SETGROUNDLINE>{nr, uid, 950, 900, 2}); break;
        case 4:
            netmsgWrite(client, NetStream::Immediate,
                        NetMsg<NETMSG_SETPREFERREDTARGET>{nr, uid, foreign->sObjNr, foreign->lUniqueId});
            break;
        case 5: netmsgWrite(client, NetStream::Immediate, NetMsg<NETMSG_SWITCHALTERNATEMODE>{nr, uid, 1}); break;
        case 6: netmsgWrite(client, NetStream::Immediate, NetMsg<NETMSG_SQUADSTOP>{slot}); break;
        case 7: netmsgWrite(client, NetStream::Immediate, NetMsg<NETMSG_CLIENTTELLVIEWPORT>{slot, 0, 0, 640, 480}); break;
        // The object number is right but the unique id is one too high, so the pair doesn't match
        // the object: this is the stale request.
        case 8: netmsgWrite(client, NetStream::Immediate, NetMsg<NETMSG_SETGROUNDTARGET>{nr, uid + 1, 9, 9, 1}); break;
        case 9:
            // Here the foreign object is the one being ordered, not the target as in case 4.
            netmsgWrite(client, NetStream::Immediate,
                        NetMsg<NETMSG_SETPREFERREDTARGETGROUP>{foreign->sObjNr, foreign->lUniqueId, 2});
            break;
        // Names another client's slot as the sender: slot 1 claims to be 2, and slot 7 wraps round
        // to 1.
        case 10: netmsgWrite(client, NetStream::Immediate, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{int16_t(slot % 7 + 1)}); break;
        default: netmsgWrite(client, NetStream::Immediate, NetMsg<NETMSG_ITIF_RECTSELECT>{slot, i}); break;
        }
    }
    client.flush(NetStream::Immediate);
    // Only the first package is handed back, so all 64 requests have to fit into one; if nothing
    // was flushed the result is empty.
    return out.packages.empty() ? std::vector<uint8_t>() : out.packages.front();
}

void BM_HostRequests7x64(benchmark::State& state)
{
    BenchObjectWorld fixture(8192, 8192, 5);
    CObjectWorld& world = fixture.world();
    world.initialState = 2;
    loadTypes();
    test::FakeShell shell;
    CNetMsgLayer host(&shell);
    NullTransport nowhere;
    host.setTransport(&nowhere);
    host.session().host = true;
    CNetMsgObjectMessages messages(host);
    setObjectMessages(&messages);
    installHostRequests(host);
    // Indexed by party number, 1 to 8; entry 0 stays empty.
    std::vector<std::vector<_OBJECT*>> byParty(9);
    for (int32_t i = 0; i < kObjects; ++i) {
        // Because 8 is a multiple of 4, a party's objects all share one type: parties 1 and 5 get
        // type 1, parties 4 and 8 type 4.
        const auto party = int16_t(1 + i % 8);
        // Fifty objects to a row, 40 apart: object 1999 stands at x = 500 + 40 * 49 = 2460, y =
        // 500 + 40 * 39 = 2060.
        _OBJECT* object = createMainObject(world, party, int16_t(1 + i % 4), int16_t(500 + 40 * (i % 50)),
                                           int16_t(500 + 40 * (i / 50)));
        if (object)
            byParty[size_t(party)].push_back(object);
    }
    std::vector<std::vector<uint8_t>> packages;
    for (int16_t slot = 1; slot <= kClients; ++slot) {
        // Slot and party numbers are the same here, which makes byParty[slot] the client's own
        // objects.
        host.session().players[size_t(slot)].sParty = slot;
        host.session().players[size_t(slot)].bSlotUsed = 1;
        // Party 8 has no client, so its first object is foreign to all seven. The packages are
        // built once, outside the timed loop.
        packages.push_back(clientPackage(slot, byParty[size_t(slot)], byParty[8].front()));
    }
    host.reset(NetStream::Scheduled);
    int64_t requests = 0;
    for (auto _ : state) {
        for (int16_t slot = 1; slot <= kClients; ++slot) {
            const std::vector<uint8_t>& bytes = packages[size_t(slot - 1)];
            host.receive(bytes.data(), int32_t(bytes.size()), slot);
        }
        // All seven packages are received before the queue is run, so one iteration is one host
        // round with every client's requests waiting.
        host.processQueue(false);
        host.flush(NetStream::Scheduled);
        requests += kClients * kRequestsPerClient;
    }
    state.counters["requests/s"] = benchmark::Counter(double(requests), benchmark::Counter::kIsRate);
    // The value is the tick time available to all rounds, in seconds; the rate divides it by the
    // time spent and the inversion turns that round. 1,000 rounds in 0.4 s: 4 s / 0.4 s = 10,
    // inverted 0.1, a tenth of the tick.
    state.counters["tick share"] = benchmark::Counter(
        double(state.iterations()) * kTickMs * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Selections go first, while the objects they were made from still exist.
    selectionState().reset();
    world.deleteAllObjects();
}
BENCHMARK(BM_HostRequests7x64)->Unit(benchmark::kMicrosecond);

}  // namespace
