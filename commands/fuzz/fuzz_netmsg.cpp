// libFuzzer target for the game-message receive path: every input is a run of datagrams handed to
// a fresh host layer (from a client slot) and a fresh client layer (from the host), whose queues
// then run with the session receivers, the host's request actions and a reader for every other
// catalogue message installed. The host runs its requests over a world of two players' parties
// (slots 1 and 2): a squad of two and a building with a main store each, a resource, a transporter
// and a hub, restored before each input; after each input the resource networks must still be
// consistent and every command list must end. Nothing touches a socket or the user's folders.
//
// Input: records of [u8 control][u16 length][length bytes]; control bit 0 picks the client layer,
// bits 1-3 the sender's slot on the host, bit 4 runs both queues afterwards, bit 5 sets the
// client's execution sync flag, bits 6-7 move both clocks on by 100 ticks each.

#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "commands/input/hostrequests.h"
#include "commands/input/selectionsets.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrefusal.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/session/sessionmessages.h"
#include "commands/tests/fakeshell.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/littleendian.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Unit, building, store, resource, transporter and hub rows.
constexpr int16_t kUnit = 1;
constexpr int16_t kBuilding = 2;
constexpr int16_t kStore = 3;
constexpr int16_t kResource = 4;
constexpr int16_t kTransporter = 5;
constexpr int16_t kHub = 6;

void loadTypes()
{
    CItemDbWriter writer;
    writer.propertyNames.assign(600, "");
    writer.addItem("", writer.addClass({}), {});
    const auto row = [&writer](const char* name, std::vector<int16_t> columns, std::vector<int32_t> values) {
        std::vector<CIdbWriterCell> cells;
        for (int32_t v : values)
            cells.push_back(CIdbWriterCell::makeLong(v));
        writer.addItem(name, writer.addClass(std::move(columns)), cells);
    };
    row("unit", {98, 1, 31}, {3, 300, 2});
    row("building", {98, 1}, {4, 2000});
    row("store", {98, 1, 96, 107, 117}, {4, 2000, 1, 1, 1000});
    row("resource", {98, 1}, {7, 5000});
    row("transporter", {98, 1}, {3, 900});
    row("hub", {98, 1}, {5, 1500});
    const std::vector<uint8_t> bytes = writer.build();
    g_itemDb.readBytes(bytes.data(), bytes.size());
}

// The host's world: objects numbered in creation order from 0 with unique ids from the first one.
struct HostWorld {
    CObjectWorld world;

    void restore()
    {
        setObjectWorld(&world);
        world.deleteAllObjects();
        resNetworks().deleteAll();
        world.uniqueIdCounter = kFirstUniqueId;
        world.initialState = 2;
        selectionState().reset();
        g_partyRelations.reset();
        g_partyRelations.setRelation(0, 1, 2);
        for (_PARTY& party : g_parties) {
            party = _PARTY{};
            party.itemStates.assign(g_itemDb.items.size(), 2);
        }
        for (int16_t party = 1; party <= 2; ++party) {
            const int16_t x = int16_t(party * 1000);
            _OBJECT* leader = createMainObject(world, party, kUnit, x, 1000);
            _OBJECT* member = createMainObject(world, party, kUnit, int16_t(x + 40), 1000);
            if (leader && member)
                appendToCmdGroup(member, leader, false, false, false);
            createMainObject(world, party, kBuilding, x, 1400);
            if (_OBJECT* store = createMainObject(world, party, kStore, x, 1800)) {
                resNetworks().addObject(store);
                if (CResNetwork* network = resNetworks().mainOfParty(party))
                    network->stock = _PRICE(500, 500, 500, 500);
            }
            CObjectVector& selection = *cui_joinSelection(party);
            selection.add(leader);
            selection.add(member);
            selectionState().playerSelections[size_t(party)].add(leader);
        }
        createMainObject(world, 0, kResource, 1500, 2500);
        createMainObject(world, 1, kTransporter, 1200, 1200);
        createMainObject(world, 2, kHub, 2200, 2200);
    }

    // Nothing of the world outlives the input (the leak check looks at the end of the run).
    void clear()
    {
        world.deleteAllObjects();
        resNetworks().deleteAll();
        selectionState().reset();
        setObjectWorld(nullptr);
        setObjectMessages(nullptr);
    }

    // Every command list ends within the store's size and every network holds a finite stock.
    void check()
    {
        for (int32_t n = 0; n < 64; ++n) {
            const _OBJECT* object = world.mainObject(n);
            if (!object || object->lUniqueId == -1)
                continue;
            const _CMDLISTHEADER* header = cmdListOf(object);
            int32_t steps = 0;
            for (uint32_t h = header ? header->hFirst : 0; h; h = groupCmdOf(h)->hNext)
                if (++steps > 100000)
                    std::abort();
        }
        if (!resNetworks().checkAll())
            std::abort();
        for (int32_t i = 0; i < resNetworks().size(); ++i) {
            const CResNetwork* network = resNetworks().network(i);
            if (!network)
                continue;
            const _PRICE& p = network->stock;
            for (float v : {p.fGreen, p.fRed, p.fBlue, p.fYellow})
                if (!std::isfinite(v))
                    std::abort();
        }
    }
};

class NullTransport final : public INetMsgTransport {
public:
    bool send(const uint8_t*, int32_t) override { return true; }
};

// The shells' game folder, below the system's temporary folder and removed with everything in it
// when the program ends (after the two layers, which are made after it).
struct ScratchFolder {
    std::string path;

    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zq-fuzz-netmsg-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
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
    CNetMsgObjectMessages hostMessages{host};
    HostWorld hostWorld;
    CRandom random{3};

    Sides()
    {
        loadTypes();
        installHostRequests(host);
        for (CNetMsgLayer* layer : {&host, &client}) {
            layer->setTransport(&transport);
            installSessionMessages(*layer);
            installReaders(layer->dispatcher(), NetMsgCatalogueOpcodes{});
            installReaders(layer->dispatcher(), NetMsgSessionCheckOpcodes{});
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
        for (int16_t slot = 1; slot <= 2; ++slot) {
            host.session().players[size_t(slot)].sParty = slot;
            host.session().players[size_t(slot)].bSlotUsed = 1;
        }
        netmsgSetRefusalClock(host, [] {
            static int64_t ms = 0;
            return ms += 600;
        });
        setRandom(&random);
        random.seed(3);
        setObjectMessages(&hostMessages);
        hostWorld.restore();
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
    sides.hostWorld.check();
    sides.hostWorld.clear();
    return 0;
}

namespace {

// Collects what a layer flushes.
class Capture final : public INetMsgTransport {
public:
    std::vector<std::vector<uint8_t>> packages;
    bool send(const uint8_t* data, int32_t length) override
    {
        packages.emplace_back(data, data + length);
        return true;
    }
};

// A client's immediate packages: the writer adds its requests, the packages come back framed as
// input records from the slot (run at once).
std::vector<uint8_t> requestRecords(int16_t slot, const std::function<void(CNetMsgLayer&)>& writer)
{
    test::FakeShell shell;
    CNetMsgLayer client(&shell);
    Capture capture;
    client.setTransport(&capture);
    client.session().client = true;
    writer(client);
    client.flush(NetStream::Immediate);
    std::vector<uint8_t> records;
    for (const std::vector<uint8_t>& package : capture.packages) {
        records.push_back(uint8_t(0x10 | (slot << 1)));
        records.push_back(uint8_t(package.size() & 0xFF));
        records.push_back(uint8_t(package.size() >> 8));
        records.insert(records.end(), package.begin(), package.end());
    }
    return records;
}

template <uint16_t Op>
void put(CNetMsgLayer& layer, const NetMsg<Op>& msg)
{
    netmsgWrite(layer, NetStream::Immediate, msg);
}

}  // namespace

// Packages of the kinds a session starts with: talk, an object message, the start, the level
// and the ready message; the requests of an honest player over the host's world (objects in
// creation order from number 0, unique ids from the first), and packages near the 8 KB flush.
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
    const auto write = [folder](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(std::string(folder) + "/seed-" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    for (const auto& [name, bytes] : seeds)
        write(name, bytes);

    constexpr int32_t u = kFirstUniqueId;
    write("orders", requestRecords(1, [](CNetMsgLayer& l) {
              put(l, NetMsg<NETMSG_ITIF_NEWDESTINATION>{1, 0, 1500, 1500});
              put(l, NetMsg<NETMSG_ITIF_NEWDESTINATION_LINE>{1, 900, 900, 1100, 900});
              put(l, NetMsg<NETMSG_ITIF_NEWTARGET>{1, 4, u + 4, 0});
              put(l, NetMsg<NETMSG_ITIF_NEWTARGET_CIRCLE>{1, 2000, 1000, 300, kUnit, 2, 1, 0});
              put(l, NetMsg<NETMSG_ITIF_BUILDBUILDING>{1, 0, kBuilding, 1300, 1300});
              put(l, NetMsg<NETMSG_ITIF_NEWFOUNTAINTOOCCUPY>{1, 8, 0});
              put(l, NetMsg<NETMSG_ITIF_TRANSPORTERTOUNITS>{1, 9, 0, 1000, 1000, 0});
              put(l, NetMsg<NETMSG_ITIF_TRANSPORTERUNLOADING>{1, 0, 0});
              put(l, NetMsg<NETMSG_ITIF_EXTRACTORTOSTATION>{1, 3, u + 3, 0});
              put(l, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{1});
              put(l, NetMsg<NETMSG_ITIF_CONTINUEBUILDING>{1, 0, 2, u + 2});
              put(l, NetMsg<NETMSG_ITIF_DECONSTRUCT>{1, 0, 2, u + 2});
              put(l, NetMsg<NETMSG_ITIF_ENTERTRANSPORTER>{1, 0, 9, u + 9});
              put(l, NetMsg<NETMSG_ITIF_ENTERHUB>{1, 0, 10, u + 10});
              put(l, NetMsg<NETMSG_ITIF_REPAIRUNIT>{1, 0, 1, u + 1});
              put(l, NetMsg<NETMSG_SQUADSTOP>{1});
              put(l, NetMsg<NETMSG_SQUADACTION>{1, 1, 0});
          }));
    write("selection", requestRecords(2, [](CNetMsgLayer& l) {
              NetMsg<NETMSG_CLIENTPRESELECT> pre;
              pre.player = 2;
              pre.refs.items = {{4, u + 4}, {5, u + 5}, {0, u}};
              put(l, pre);
              put(l, NetMsg<NETMSG_ITIF_RECTSELECT>{2, 1});
              put(l, NetMsg<NETMSG_GROUPOBJECTS>{2, 2});
              put(l, NetMsg<NETMSG_SELECTOBJECT>{2, 3});
              put(l, NetMsg<NETMSG_CLIENTTELLVIEWPORT>{2, 0, 0, 640, 480});
              put(l, NetMsg<NETMSG_UNLOCKOBJECT>{4, u + 4});
              put(l, NetMsg<NETMSG_ITIF_DESELECT>{2});
          }));
    write("objects", requestRecords(1, [](CNetMsgLayer& l) {
              put(l, NetMsg<NETMSG_ITIF_NEWFACTORYDESTINATION>{2, u + 2, 1100, 1600, -1, 0});
              put(l, NetMsg<NETMSG_ADDUNIT2BUILDLIST>{2, kUnit});
              put(l, NetMsg<NETMSG_SUBUNITFROMBUILDLIST>{2, kUnit});
              put(l, NetMsg<NETMSG_SETPREFERREDTARGETGROUP>{0, u, 3});
              put(l, NetMsg<NETMSG_BUYUPGRADE>{2, u + 2, kHub});
              put(l, NetMsg<NETMSG_SETGROUNDTARGET>{0, u, 1200, 1200, 40});
              put(l, NetMsg<NETMSG_SETGROUNDLINE>{0, u, 1250, 1200, 2});
              put(l, NetMsg<NETMSG_SETPREFERREDTARGET>{0, u, 4, u + 4});
              put(l, NetMsg<NETMSG_CANCELUPGRADE>{2, u + 2, kHub});
              put(l, NetMsg<NETMSG_SETVISIBLEFORPARTY>{9, 0, u, 1});
              put(l, NetMsg<NETMSG_SWITCHALTERNATEMODE>{0, u, 1});
              put(l, NetMsg<NETMSG_RELEASESQUAD>{9, u + 9, 0});
              put(l, NetMsg<NETMSG_CLICKSPECIALACTION>{2, u + 2, 1001});
              put(l, NetMsg<NETMSG_BUYSILOROCKET>{1});
              put(l, NetMsg<NETMSG_RELEASEALLUNITS>{9, u + 9});
              put(l, NetMsg<NETMSG_CONVERTRESOURCES>{3, u + 3, 2, 100});
              put(l, NetMsg<NETMSG_DECONSTRUCTBUILDING>{2, u + 2});
          }));
    // One preselection that fills the package to just below its 8,192 bytes, and a run of small
    // requests that crosses the limit into a second package.
    write("full-preselection", requestRecords(1, [](CNetMsgLayer& l) {
              NetMsg<NETMSG_CLIENTPRESELECT> pre;
              pre.player = 1;
              for (int32_t i = 0; i < 1362; ++i)
                  pre.refs.items.push_back({int16_t(i % 11), u + i % 11});
              put(l, pre);
          }));
    write("many-requests", requestRecords(1, [](CNetMsgLayer& l) {
              for (int32_t i = 0; i < 700; ++i)
                  put(l, NetMsg<NETMSG_SETGROUNDTARGET>{int16_t(i % 12), u + i % 12, uint16_t(i), uint16_t(i), 8});
          }));
}
