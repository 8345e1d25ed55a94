// libFuzzer target for the game-message receive path: every input is a run of datagrams handed to
// a fresh host layer (from a client slot) and a fresh client layer (from the host), whose queues
// then run over a small object world with the session receivers and a reader for every catalogue
// message installed. Nothing touches a socket or the user's folders.
//
// Input: records of [u8 control][u16 length][length bytes]; control bit 0 picks the client layer,
// bits 1-3 the sender's slot on the host, bit 4 runs both queues afterwards, bit 5 sets the
// client's execution sync flag, bits 6-7 move both clocks on by 100 ticks each.

#include "commands/protocol/netmsgcodec.h"
#include "commands/session/sessionmessages.h"
#include "commands/tests/fakeshell.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/littleendian.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>
#include <string>

using namespace zq;

namespace {

void quiet(const char*) {}
void quietRaise(const _string&, bool) {}

// Reads the message with its record's reader and touches the current object.
template <uint16_t Op>
void readRecord(NetMsgContext& ctx)
{
    NetMsg<Op> record;
    if (netmsgRead(ctx.msg, ctx.length, record) && ctx.object)
        ctx.object->bDestroyed ^= 1;
}

template <uint16_t... Ops>
void installReaders(CNetMsgDispatcher& dispatcher, std::integer_sequence<uint16_t, Ops...>)
{
    // The session receivers installed before stay; the others read their record.
    auto install = [&dispatcher](NetFamily family, uint16_t op, NetMsgAction action) {
        if (!dispatcher.action(family, op))
            dispatcher.setAction(family, op, action);
    };
    (install(NetFamily::Client, Ops, &readRecord<Ops>), ...);
    (install(NetFamily::Host, Ops, &readRecord<Ops>), ...);
}

struct World {
    std::array<_OBJECT, 64> objects{};
    World()
    {
        for (size_t i = 0; i < objects.size(); ++i) {
            objects[i].sObjNr = int16_t(i);
            objects[i].lUniqueId = int32_t(i * 7 + 1);
        }
    }
    _OBJECT* find(int32_t objnr)
    {
        return objnr >= 0 && objnr < int32_t(objects.size()) ? &objects[size_t(objnr)] : nullptr;
    }
};

class NullTransport final : public INetMsgTransport {
public:
    bool send(const uint8_t*, int32_t) override { return true; }
};

const std::string& scratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zq-fuzz-netmsg-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}

void prepareShell(test::FakeShell& shell)
{
    shell.folder = scratchFolder();
    shell.levels = {"mp\\duel", "mp\\four"};
    shell.enabledParties[1] = false;
}

// The two layers live across inputs (building one costs more than a run); every input starts
// them afresh.
struct Sides {
    test::FakeShell hostShell;
    test::FakeShell clientShell;
    NullTransport transport;
    World world;
    CNetMsgLayer host{&hostShell};
    CNetMsgLayer client{&clientShell};

    Sides()
    {
        for (CNetMsgLayer* layer : {&host, &client}) {
            layer->setTransport(&transport);
            installSessionMessages(*layer);
            installReaders(layer->dispatcher(), NetMsgCatalogueOpcodes{});
        }
        client.dispatcher().setObjectLookup([this](int32_t objnr) { return world.find(objnr); });
    }

    void restart()
    {
        hostShell = test::FakeShell{};
        clientShell = test::FakeShell{};
        prepareShell(hostShell);
        prepareShell(clientShell);
        world = World{};
        for (CNetMsgLayer* layer : {&host, &client}) {
            layer->clearQueue();
            layer->reset(NetStream::Scheduled);
            layer->reset(NetStream::Immediate);
            layer->forgetObjects();
            layer->resetForLevel();
            layer->session() = NetSessionState{};
        }
        host.session().host = true;
        client.session().client = true;
        client.session().localSlot = 1;
        for (int16_t n = 0; n < 48; ++n)
            client.dispatcher().mapObject(n * 3, n);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        setLogOutputHook(&quiet);
        _exception::setHandler(&quietRaise);
        return true;
    }();
    (void)once;
    static Sides sides;
    sides.restart();
    test::FakeShell& hostShell = sides.hostShell;
    test::FakeShell& clientShell = sides.clientShell;
    CNetMsgLayer* host = &sides.host;
    CNetMsgLayer* client = &sides.client;

    size_t pos = 0;
    while (pos + 3 <= size) {
        const uint8_t control = data[pos];
        const size_t length = getLE16(data + pos + 1);
        pos += 3;
        const size_t take = length < size - pos ? length : size - pos;
        const int32_t ticks = (control >> 6) * 100;
        hostShell.tick += ticks;
        clientShell.tick += ticks;
        if (control & 0x20)
            client->setExecutionSync(true);
        if (control & 1)
            client->receive(data + pos, int32_t(take), -1);
        else
            host->receive(data + pos, int32_t(take), int16_t((control >> 1) & 7));
        pos += take;
        if (control & 0x10) {
            host->processQueue(false);
            client->processQueue(false);
        }
    }
    hostShell.tick += 1000000;
    clientShell.tick += 1000000;
    host->processQueue(false);
    client->processQueue(false);
    host->flush(NetStream::Scheduled);
    host->flush(NetStream::Immediate);
    client->flush(NetStream::Immediate);
    return 0;
}

// Packages of the kinds a session starts with: talk, an object message, the start, the level
// and the ready message.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
        {"talk", {0x12, 0x13, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0xff, 0xff, 0x03,
                  0x00, 0x68, 0x69, 0x00, 0x1f, 0x00}},
        {"object", {0x31, 0x10, 0x00, 0x1e, 0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x80, 0x05, 0x02, 0x0a, 0x00, 0x06,
                    0x00, 0x1f, 0x00}},
        {"start", {0x11, 0x16, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05,
                   0x00, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x1f, 0x00}},
        {"level", {0x11, 0x0e, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1f, 0x00}},
        {"ready", {0x12, 0x10, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
                   0x00, 0x1f, 0x00}},
    };
    for (const auto& [name, bytes] : seeds)
        std::ofstream(std::string(folder) + "/seed-" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
