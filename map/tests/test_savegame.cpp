// Save games: the run-length grids, a whole-file round trip, damaged and foreign saves refused
// without harm, the atomic write and the save paths.
#include "map/savegame/savegame.h"
#include "map/savegame/savegameshell.h"

#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/effects/objectsounds.h"
#include "behaviour/events/eventservice.h"
#include "movement/routeserver.h"
#include "hud/screenfader.h"
#include "commands/input/selectioncalls.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/levelcalls.h"
#include "map/missions/triggers.h"
#include "map/savegame/objectchunks.h"
#include "map/savegame/rlegrid.h"
#include "objects/interface/gameevents.h"
#include "objects/orders/targetlinks.h"
#include "objects/world/effectrecords.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "platform/files/userfolders.h"
#include "platform/tests/scopedenv.h"
#include "platform/tests/tempfolder.h"
#include "scriptif/engines/frozenthreads.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "scriptif/classes/scriptvarsaveable.h"
#include "scriptif/engines/scriptsaveables.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/random/random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <fstream>
#include <sstream>

using namespace zq;
namespace fs = std::filesystem;

namespace {

// ---- run-length grids ---------------------------------------------------------------------------

struct Packet {
    // True when count separate cells follow the packet head, false when one cell value follows and
    // stands for count equal cells.
    bool literal;
    int32_t count;
};

// Walks the written bytes without the reader under test: two longs and a 16-bit cell size, then
// packets until nothing remains. The buffer is taken by reference and is left at its end, so a
// caller that wants to read it again has to rewind first.
std::vector<Packet> packetsOf(CSerialBuffer& s)
{
    s.rewind();
    s.readLong();
    s.readLong();
    const int16_t size = int16_t(s.readUShort());
    std::vector<Packet> packets;
    while (s.getRemaining() > 0) {
        EXPECT_EQ(s.readUShort(), kRleMarker);
        const uint32_t word = s.readULong();
        // One 32-bit word carries both facts: kRleLiteralBit gives the kind and the remaining bits
        // the number of cells.
        const Packet p{(word & kRleLiteralBit) != 0, int32_t(word & ~kRleLiteralBit)};
        // A literal carries its cells one by one, a run carries a single one. With 2-byte cells a
        // literal of 3 skips 6 bytes, and a run of 6 skips 2.
        s.skip((p.literal ? p.count : 1) * size);
        packets.push_back(p);
    }
    return packets;
}

// Checks the exact split into packets and then that reading gives the cells back. In 5 5 5 1 2 3
// the writer makes a run of 3 and a literal of 3; in 1 2 3 3 3 4 the literal has to stop after 2
// cells, so that the run of 3 can start.
TEST(RleGrid, PacketsAndRoundTrip)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> cells;
        std::vector<std::pair<bool, int32_t>> packets;  // (literal, count)
    };
    const Case cases[] = {
        {"all equal: one run", {7, 7, 7, 7, 7, 7}, {{false, 6}}},
        {"last two differ: a literal holds the last cell", {5, 5, 5, 1, 2, 3}, {{false, 3}, {true, 3}}},
        {"a lone last cell", {4, 4, 4, 4, 4, 9}, {{false, 5}, {true, 1}}},
        {"literal up to the next pair", {1, 2, 3, 3, 3, 4}, {{true, 2}, {false, 3}, {true, 1}}},
        {"alternating", {1, 2, 1, 2, 1, 2}, {{true, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Packets count cells and not bytes, so the same list is expected for both cell sizes.
        for (int16_t size : {int16_t(1), int16_t(2)}) {
            CMemRectBuffer grid;
            grid.create(size, 3, 2);
            // The six cells fill 3 columns row by row, so index 4 lands at x 1, y 1. For 2-byte
            // cells the factor 257 puts the value into both bytes, 7 becoming 0x0707, so a lost
            // high byte shows.
            for (int32_t i = 0; i < 6; ++i)
                grid.set(i % 3, i / 3, c.cells[size_t(i)] * (size == 2 ? 257 : 1));
            CSerialBuffer s(64);
            rleWriteGrid(s, grid);
            std::vector<std::pair<bool, int32_t>> got;
            for (const Packet& p : packetsOf(s))
                got.emplace_back(p.literal, p.count);
            EXPECT_EQ(got, c.packets);

            // packetsOf has read the buffer to its end.
            s.rewind();
            RleGrid staged;
            std::string fault;
            ASSERT_TRUE(rleReadGrid(s, staged, 6, fault)) << fault;
            // Left without a size on purpose: rleApplyGrid has to give it the size and the cell
            // size from the staged grid.
            CMemRectBuffer back;
            rleApplyGrid(staged, back);
            ASSERT_EQ(back.getCellSize(), size);
            for (int32_t i = 0; i < 6; ++i)
                EXPECT_EQ(back.get(i % 3, i / 3), grid.get(i % 3, i / 3));
        }
    }
}

// Damages one field at a time in a good 4 x 4 grid and expects the matching message. The bytes are
// width at 0, height at 4, cell size at 8, packet marker at 10 and the packet's count word at 12,
// low byte first.
TEST(RleGrid, DamagedGridsAreRefused)
{
    CMemRectBuffer grid;
    grid.create(2, 4, 4);
    CSerialBuffer good(256);
    rleWriteGrid(good, grid);
    const std::vector<uint8_t> bytes(good.getData(), good.getData() + good.getSize());
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> patch;
        // The limit handed to the reader. The grid has 16 cells, so 15 refuses even the undamaged
        // bytes, while 100 leaves the refusal to the patch.
        int64_t maxCells;
        const char* fault;
    };
    const Case cases[] = {
        {"larger than the map", 0, {}, 15, "grid larger than the map"},
        {"negative width", 0, {0xFF, 0xFF, 0xFF, 0xFF}, 100, "grid size negative"},
        {"huge height", 4, {0xFF, 0xFF, 0xFF, 0x7F}, 100, "grid larger than the map"},
        {"cell size 4", 8, {4, 0}, 100, "grid cell size not 1 or 2"},
        {"marker broken", 10, {0x15}, 100, "grid packet marker missing"},
        {"run longer than the grid", 12, {17}, 100, "grid packet count out of range"},
        {"run of zero", 12, {0}, 100, "grid packet count out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> damaged = bytes;
        // An empty patch copies nothing, which the case with the limit of 15 relies on. The
        // patches overwrite in place, so the length stays that of the good grid.
        std::copy(c.patch.begin(), c.patch.end(), damaged.begin() + c.offset);
        CSerialBuffer s(damaged.data(), int32_t(damaged.size()));
        RleGrid staged;
        std::string fault;
        EXPECT_FALSE(rleReadGrid(s, staged, c.maxCells, fault));
        EXPECT_EQ(fault, c.fault);
    }
    // Cuts at each length from 0 to one byte short of the whole. No shorter piece may pass as a
    // complete grid, the empty buffer included.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CSerialBuffer s(bytes.data(), int32_t(cut));
        RleGrid staged;
        std::string fault;
        EXPECT_FALSE(rleReadGrid(s, staged, 100, fault)) << "cut at " << cut;
    }
}

TEST(RleGrid, FourByteGridsAreTheirHeadAlone)
{
    CMemRectBuffer grid;
    grid.create32(3, 3);
    CSerialBuffer s(64);
    rleWriteGrid(s, grid);
    // Two 4-byte sizes and the 2-byte cell size make 10 bytes, so no packet follows the head.
    EXPECT_EQ(s.getSize(), 10);
}

// A grid without cells comes back without cells and with the cell size it was saved with, whatever
// the grid it is read into held: saved again it gives the same bytes.
TEST(RleGrid, AnEmptyGridComesBackAsItWasSaved)
{
    CMemRectBuffer empty;
    CSerialBuffer first(64);
    rleWriteGrid(first, empty);
    first.rewind();
    RleGrid staged;
    std::string fault;
    ASSERT_TRUE(rleReadGrid(first, staged, 100, fault)) << fault;
    CMemRectBuffer target;
    // Given another size and cell size first, so that an apply which merely left the target alone
    // would fail the comparison below.
    target.create16(10, 10);
    rleApplyGrid(staged, target);
    CSerialBuffer second(64);
    rleWriteGrid(second, target);
    ASSERT_EQ(second.getSize(), first.getSize());
    EXPECT_EQ(std::memcmp(second.getData(), first.getData(), size_t(first.getSize())), 0);
    EXPECT_EQ(target.getCellSize(), empty.getCellSize());
}

// ---- save paths ---------------------------------------------------------------------------------

TEST(SaveGamePath, OnlySingleNamesBelowTheSaveFolder)
{
    // The folder name and the extension are accepted in either letter case, and the name may hold
    // spaces, digits, hyphens and underscores.
    for (const char* good : {"savegames\\q0.sg", "SaveGames\\My save 2.SG", "savegames\\a-b_c.sg"})
        EXPECT_TRUE(sm_isSaveGamePath(good)) << good;
    for (const char* bad : {"q0.sg", "savegames\\q0.sav", "savegames\\..\\x.sg", "savegames\\sub\\x.sg",
                            "savegames/../../etc/x.sg", "/tmp/x.sg", "savegames\\.sg", "savegames\\c:x.sg",
                            "levels\\x.sg", ""})
        EXPECT_FALSE(sm_isSaveGamePath(bad)) << bad;
    // A null pointer is answered with false, like a path of the wrong form.
    EXPECT_FALSE(sm_isSaveGamePath(nullptr));
}

// ---- the whole file -----------------------------------------------------------------------------

std::string readFile(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk, which the comparisons and offsets below
    // depend on. A file that cannot be opened gives an empty string and no error of its own.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before a load opens the file.
void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Both sizes are multiples of 32 (32 x 32 and 24 x 32). The load refuses a map whose width is not,
// as the damage case with width 33 shows.
constexpr int32_t kMapWidth = 1024;
constexpr int32_t kMapHeight = 768;
// Ties three places in buildLevel together: the object's sOpsId, the world's opsIds and
// quick-select group 3.
constexpr int32_t kGroupOpsId = 77;

// The running level's state that a load must leave alone or bring back, as text.
std::string stateText()
{
    // Two such texts are compared before and after a load. It samples: fog is read at cell (2,2),
    // the building grid at (130, 40), and for some party lists only the size is printed, so a
    // change elsewhere does not show here. It also runs the quick-select update, so calling it is
    // not a pure read.
    std::ostringstream out;
    CObjectWorld& world = objectWorld();
    out << "objects " << sm_dumpObjectWorld() << "\nuid " << world.uniqueIdCounter << " key " << world.keyCounter;
    out << "\ntriggers " << gameTriggers().nextId();
    for (const CTrigger& t : gameTriggers().triggers())
        out << " " << t.id << "/" << t.value << "/" << int(t.fired);
    for (int32_t p = 0; p < kPartyRecordCount; ++p) {
        const _PARTY& party = g_parties[p];
        // A party without a fog map prints -1, which keeps "no map" apart from a map with some fog
        // value.
        out << "\nparty " << p << " " << int(party.bActive) << " " << party.lPartyFlags << " " << party.sSupply << " "
            << party.sRace << " fog " << (party.pFowMap ? int(party.pFowMap->fogValue(2, 2)) : -1) << " free";
        for (int16_t t : party.unitsForFree)
            out << " " << t;
        out << " up " << party.itemStates.size() << " q " << party.upgradeQueue[0] << " silo " << party.siloData[1]
            << " bits " << party.itemEnabled.size() << " r " << party.buildingRestrictions.size();
    }
    out << "\nrelations";
    for (int32_t a = 0; a < 9; ++a)
        for (int32_t b = 0; b < 9; ++b)
            out << " " << int(g_partyRelations.get(a, b));
    out << "\nevents " << gameEvents().count();
    for (const _GAMEEVENT& e : gameEvents().events())
        out << " " << e.x << "," << e.time;
    out << "\nnetworks " << resNetworks().size();
    // Slots without a network print -1 and are not skipped, so a network that came back in another
    // slot changes the text.
    for (int32_t i = 0; i < resNetworks().size(); ++i) {
        const CResNetwork* n = resNetworks().network(i);
        out << " " << (n ? n->members.size() : -1);
        if (n)
            out << " " << n->stock.fGreen << "," << n->stock.fRed << "," << n->stock.fBlue << "," << n->stock.fYellow;
    }
    out << "\nsectors";
    // Counts the objects in each sector of party 1, which shows whether a load entered the units
    // into the sector grid again. The cast is unchecked and relies on these cells being
    // CObjectSector.
    for (const auto& cell : world.psectors[1].cells())
        out << " " << static_cast<const CObjectSector&>(*cell).getCount();
    out << "\nbgrid " << buildingGrid().cellAt(130, 40) << "\nfrozen " << frozenScriptThreads().size();
    // The groups of a loaded game come back at the next update.
    g_quickSelect.update();
    out << "\nqs " << cui_getQsFirstOpsId(3) << " " << g_quickSelect.group(3).size();
    out << "\nsaveables";
    // A record with a variable attached shows the variable's current value, one without shows the
    // stored value. Records that were loaded but not yet claimed are therefore part of the
    // comparison.
    for (const CScriptSaveables::Record& record : scriptSaveables().records())
        out << " " << record.name << "=" << (record.variable ? record.variable->getValue() : record.value) << "/"
            << int(record.restored);
    return out.str();
}

// Gives each test a small level of its own in a temporary folder. The world, triggers and building
// grid are members registered through global pointers, while parties, networks, events, relations
// and the like are globals. SetUp fills both kinds and TearDown has to withdraw or clear them, or
// the next test would start with leftovers or pointers into a destroyed fixture.
class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Remembered before the change, so TearDown can go back. The relative "savegames" created
        // below then lands in the temporary folder.
        m_old = fs::current_path();
        fs::current_path(m_temp.path());
        platform::setPortableMode(true);
        fs::create_directories("savegames");
        setObjectWorld(&m_world);
        setGameTriggers(&m_triggers);
        setBuildingGrid(&m_bgrid);
        setLogOutputHook(&SaveGameTest::captureLog);
        // The log text is static and outlives a single fixture, so it is emptied for each test.
        g_log.clear();
        g_mapPixelSize = {kMapWidth, kMapHeight};
        buildLevel();
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        // Also covers a test that ends early while its write fault is still installed.
        CChunkFile::setWriteFaultHook(nullptr);
        // The objects go while m_world is still the registered world; the pointer is withdrawn
        // afterwards.
        m_world.deleteAllObjects();
        setObjectWorld(nullptr);
        setGameTriggers(nullptr);
        setBuildingGrid(nullptr);
        clearLevelRecords();
        platform::setPortableMode(false);
        // Leaves the temporary folder before the fixture's members, m_temp among them, are
        // destroyed.
        fs::current_path(m_old);
    }

    // Appends, so a test that looks for the message of one call clears g_log before it. It is
    // static because the hook is given without an object, and so g_log has to be static too.
    static void captureLog(const char* text) { g_log += text; }

    // Moves a record from mainFree to mainUsed, gives it its position and enters it into its
    // party's sector grid. The party number is the index into psectors, so it must not be
    // negative.
    _OBJECT* unit(int16_t party, int16_t x, int16_t y)
    {
        _OBJECT* o = m_world.allocObject(party, 5, x, y, 0, 0, &m_world.mainUsed, &m_world.mainFree);
        o->fSubX = x;
        o->fSubY = y;
        sectorsInsertObject(m_world.psectors[size_t(party)], o);
        return o;
    }

    // Fills the level with values that differ from the defaults, so that something a save drops
    // shows in stateText. Other tests rely on the details: three units in mainUsed, two of them in
    // network 1, and the entry counts that the damage cases search for in the file.
    void buildLevel()
    {
        m_world.setUpPools();
        m_world.createSectorGrids(kMapWidth, kMapHeight);
        m_bgrid.create(kMapWidth, kMapHeight);
        m_bgrid.setAt(7, 130, 40);
        _OBJECT* a = unit(1, 300, 300);
        _OBJECT* b = unit(2, 700, 500);
        unit(1, 310, 320);
        for (int32_t p : {1, 2}) {
            g_parties[p].bActive = 1;
            g_parties[p].pFowMap = std::make_unique<CFOWMap>(kMapWidth, kMapHeight);
            g_parties[p].pFowMap->revealCircle(0, 300, 300, 200, false);
            // The parties get different numbers, supply 10 and 20 and race 1 and 2, so swapped
            // party records would be noticed.
            g_parties[p].sSupply = int16_t(10 * p);
            g_parties[p].sRace = int16_t(p);
            g_parties[p].lPartyFlags = 0x80000001u;
        }
        // The repeated 5 shows that neither order nor duplicates may be lost. The damage cases
        // look for "uff" followed by the count 3, so another number of entries here needs the same
        // change there.
        g_parties[1].unitsForFree = {5, 9, 5};
        g_parties[1].itemStates = {2, 1};
        g_parties[1].upgradeQueue[0] = 12;
        g_parties[1].siloData = {4, 5};
        g_parties[2].opsIdList = {100, 200};
        // Three entries with a false between them; the damage case for "itemEnabled" searches for
        // exactly this count.
        g_parties[2].itemEnabled = {true, false, true};
        g_parties[2].buildingRestrictions = {8};
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        gameEvents().append({64, 64, -1, 2, 1, 1000});
        // The first trigger is fired and the second is not, so both forms of the flag go through
        // the save.
        const int32_t t1 = m_triggers.create();
        m_triggers.create();
        m_triggers.fire(t1);
        auto network = std::make_unique<CResNetwork>();
        network->sNr = 1;
        network->sParty = 1;
        network->stock = _PRICE(1, 2, 3, 4);
        network->members.add(a);
        network->members.add(b);
        // The network is handed over with std::move, so the local pointer is empty from here on.
        resNetworks().place(std::move(network));
        // Membership is kept on both sides: the network lists the object, and the object names the
        // network's number. The third unit stays outside, so objects without a network are saved
        // as well.
        a->sResNetIndex = 1;
        b->sResNetIndex = 1;
        frozenScriptThreads() = {3, 4};
        // The object, the world's opsIds and the quick-select group all have to name the same id,
        // or group 3 would not lead to this unit.
        a->sOpsId = kGroupOpsId;
        m_world.opsIds.insert(kGroupOpsId, a);
        g_quickSelect.assign(3, kGroupOpsId);
    }

    fs::path savePath(const char* name) const { return fs::path(m_temp.path()) / "savegames" / name; }

    // The level's records outside the object world: parties, resource networks, game events,
    // party relations, quick-select groups and frozen script threads.
    static void clearLevelRecords()
    {
        // Assigning a fresh _PARTY also drops the fog map and the lists the old one held.
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        resNetworks().deleteAll();
        gameEvents().clear();
        g_partyRelations.reset();
        g_quickSelect.clear();
        frozenScriptThreads().clear();
    }
    // The world of a fresh level before a load.
    void resetRunningLevel()
    {
        // The building grid, the random generator, the route server and the event lines are not
        // touched here; a test that needs them changed does it itself.
        m_world.deleteAllObjects();
        m_world.setUpPools();
        m_triggers.clear();
        clearLevelRecords();
    }

    static std::string g_log;
    platform::test::TempFolder m_temp;
    // Built from m_temp.path(), so it has to stay declared after m_temp: members are constructed
    // in the order of their declaration and destroyed in reverse.
    platform::test::TestUserFolders m_folders{m_temp.path()};
    fs::path m_old;
    CObjectWorld m_world;
    CTriggers m_triggers;
    CBuildingGrid m_bgrid;
};

std::string SaveGameTest::g_log;

TEST_F(SaveGameTest, RoundTripRestoresTheLevelAndASecondSaveIsByteIdentical)
{
    const std::string before = stateText();
    ASSERT_TRUE(sm_saveGame("savegames\\one.sg", "first"));
    const std::string first = readFile(savePath("one.sg"));
    // With this variable set, the good save is also copied into the named folder. Without it the
    // test behaves the same and writes no copy.
    if (const char* seeds = std::getenv("ZQ_SAVEGAME_SEED_DIR"))
        writeFile(fs::path(seeds) / "round-trip.sg", first);
    resetRunningLevel();
    // Proves that the reset really changed the level. Otherwise a load that did nothing would pass
    // the comparison below.
    ASSERT_NE(stateText(), before);

    ASSERT_TRUE(sm_loadGame("savegames\\one.sg")) << g_log;
    EXPECT_EQ(stateText(), before);

    ASSERT_TRUE(sm_saveGame("savegames\\two.sg", "first"));
    const std::string second = readFile(savePath("two.sg"));
    // Only the header's save time and date may differ (a second may have passed).
    ASSERT_EQ(first.size(), second.size());
    // Counts differing positions. The sizes have to be compared first, because the loop indexes
    // the second file by the first one's length.
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i];
    EXPECT_LE(differing, 8u);
}

TEST_F(SaveGameTest, TheMinimapSwitchSurvivesASave)
{
    // Both values are tried, and the switch is flipped between save and load. For 0 the running
    // value is 1 when the load starts, so only a value read from the file can give 0 again.
    for (int32_t value : {0, 1}) {
        SCOPED_TRACE(value);
        g_minimapSwitch = value;
        ASSERT_TRUE(sm_saveGame("savegames\\minimap.sg", "minimap"));
        g_minimapSwitch = 1 - value;
        ASSERT_TRUE(sm_loadGame("savegames\\minimap.sg")) << g_log;
        EXPECT_EQ(g_minimapSwitch, value);
    }
    // The switch is a global the fixture does not reset, so it is put back to 1 for the tests that
    // follow.
    g_minimapSwitch = 1;
}

// The state hash follows what the save writes of the game's state; what only the player's view
// holds (quick-select groups, game events, party colours, the screen fader) leaves it alone.
TEST_F(SaveGameTest, TheStateHashFollowsTheStateAndNotTheView)
{
    _OBJECT* first = objectWorld().mainObject(objectPtrsMembers(&m_world.mainUsed).front()->sObjNr);
    const struct {
        const char* change;
        // True when the change must give another hash, false when the hash must stay the same.
        bool state;
        std::function<void()> apply;
    } cases[] = {
        {"the quick-select groups", false, [] { g_quickSelect.clear(); }},
        {"a game event", false, [] { gameEvents().append({128, 128, -1, 1, 1, 2000}); }},
        {"a party colour", false, [] { g_partyColors[3] ^= 0x00ff00u; }},
        {"the screen fader", false, [] { g_screenFader.lTargetColor = 0xff000000u; }},
        {"an object moved", true, [first] { first->fSubX += 1.0f; }},
        {"a party's supply", true, [] { g_parties[2].sSupply += 1; }},
        {"a fog map", true, [] { g_parties[2].pFowMap->revealCircle(0, 900, 700, 200, false); }},
        {"the party relations", true, [] { g_partyRelations.set(1, 2, CPartyRelations::kNeutral); }},
        {"a trigger fired", true, [this] { m_triggers.fire(m_triggers.create()); }},
        {"the building grid", true, [this] { m_bgrid.setAt(9, 260, 80); }},
        {"a network's stock", true, [] { resNetworks().network(1)->stock = _PRICE(5, 6, 7, 8); }},
        {"the frozen script threads", true, [] { frozenScriptThreads().push_back(9); }},
        {"a draw from the game's generator", true, [] { zq::rand(); }},
        {"a delayed event line", true, [first] { eventService().queueLine(first, 300, 1, 400); }},
        {"a queued route step", true, [first] { routeServer().queueStep(*first, 200, RA_CMD_BREAK); }},
        {"a looped sound of an object", false,
         [first] {
             // The hash has to leave out both the sound word and the attribute bit that goes with
             // it. If only one were ignored, this case would fail.
             first->lSoundWord = 2;
             first->lObjAttribs2 |= kAttr2LoopedSounds;
         }},
    };
    uint64_t hash = sm_stateHash();
    // Taking the hash must not change what it measures, for example by drawing from the generator,
    // so two calls in a row have to agree.
    EXPECT_EQ(sm_stateHash(), hash);
    // The changes are not undone and pile up from case to case. Each hash is compared with the one
    // after the previous case, so the order matters where one case builds on the state another
    // left.
    for (const auto& c : cases) {
        c.apply();
        const uint64_t now = sm_stateHash();
        if (c.state)
            EXPECT_NE(now, hash) << c.change;
        else
            EXPECT_EQ(now, hash) << c.change;
        hash = now;
    }    eventService().clearQueue();
    // The queued steps belong to a global service that TearDown does not clear, and they name an
    // object of this fixture.
    routeServer().clear();
}

// What the next ticks read beside the records comes back with a load: the game's generator goes
// on with the same numbers, the delayed event lines and the queued route steps are there again.
TEST_F(SaveGameTest, TheGeneratorEventLinesAndRouteWorkComeBack)
{
    _OBJECT* first = objectWorld().mainObject(objectPtrsMembers(&m_world.mainUsed).front()->sObjNr);
    // Starts from empty queues, since the counts checked after the load include whatever an
    // earlier test left behind.
    eventService().clearQueue();
    routeServer().clear();
    eventService().queueLine(first, 300, 2, 480);
    // A line without an object is allowed and is stored with the object number -1, which is
    // checked after the load.
    eventService().queueLine(nullptr, 301, 0, 40);
    routeServer().queueStep2(*first, 120, RA_CMD_IP_SETDESTINATION, 640, 480);
    routeServer().queueStep(*first, 120, RA_CMD_BREAK);
    zq::srand(4242);
    // One draw moves the generator away from its seed, so the save has to hold the current state;
    // keeping the seed 4242 alone would not pass.
    zq::rand();
    const uint32_t generator = currentRandom().state();
    // A copy and not a reference, because the queue itself is cleared before the load.
    const std::vector<_ROUTESTEP> steps = routeServer().queue();
    ASSERT_TRUE(sm_saveGame("savegames\\sim.sg", "sim"));

    // Another seed and empty queues make sure that what is found afterwards came from the file.
    zq::srand(1);
    eventService().clearQueue();
    routeServer().clear();
    ASSERT_TRUE(sm_loadGame("savegames\\sim.sg")) << g_log;
    EXPECT_EQ(currentRandom().state(), generator);
    const std::list<_EVENTLINE>& lines = eventService().pendingLines();
    ASSERT_EQ(lines.size(), 2u);
    // Front and back are checked separately, so the lines also have to return in the order they
    // were queued.
    EXPECT_EQ(lines.front().lObjNr, first->sObjNr);
    EXPECT_EQ(lines.front().lDelay, 480);
    EXPECT_EQ(lines.back().lObjNr, -1);
    const std::vector<_ROUTESTEP> loaded = routeServer().queue();
    ASSERT_EQ(loaded.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        // An owner is named by record number and unique id together; the number alone would also
        // fit a later object in the same record.
        EXPECT_EQ(loaded[i].owner.sObjNr, steps[i].owner.sObjNr);
        EXPECT_EQ(loaded[i].owner.lUniqueId, steps[i].owner.lUniqueId);
        EXPECT_EQ(loaded[i].command, steps[i].command);
        EXPECT_EQ(loaded[i].time, steps[i].time);
        EXPECT_EQ(loaded[i].p[0], steps[i].p[0]);
    }
    EXPECT_EQ(routeServer().pendingCount(first->sObjNr), 2);
    eventService().clearQueue();
    routeServer().clear();
}

// The tick walks the used, party, every-tick and one-in-32 lists in their order (processing,
// phases, command steps): a load gives each list its order back, whatever order the records
// come in, and the order is part of the state.
TEST_F(SaveGameTest, TheOrderTheTickWalksTheObjectsComesBack)
{
    const std::vector<_OBJECT*> units = objectPtrsMembers(&m_world.mainUsed);
    ASSERT_EQ(units.size(), 3u);
    _OBJECT* a = units[0];
    _OBJECT* b = units[1];
    _OBJECT* c = units[2];
    // Takes each object out and adds it again, so the sequence of adding alone decides their
    // places. The removal also runs for objects that a freshly cleared list does not hold.
    const auto reorder = [](_OBJECTPTRS* list, const std::vector<_OBJECT*>& order) {
        for (_OBJECT* object : order) {
            removeFromObjectPtrs(list, object);
            addToObjectPtrs(object, list);
        }
    };
    reorder(&m_world.mainUsed, {b, c, a});
    // Cleared first, so that the list holds just the objects added next, in that order.
    clearObjectPtrs(&m_world.partyList);
    reorder(&m_world.partyList, {c, a, b});
    clearObjectPtrs(&m_world.cvpList);
    reorder(&m_world.cvpList, {c, a});
    reorder(&m_world.ncvpList, {b});
    // Compares record numbers and not pointers, so the check does not depend on what the objects
    // themselves contain after the load.
    const auto numbers = [](const _OBJECTPTRS* list) {
        std::vector<int32_t> out;
        forEachObjectPtr(list, [&out](_OBJECT* object) {
            out.push_back(object->sObjNr);
            return 0;
        });
        return out;
    };
    // These point at the list heads inside m_world, which stay where they are through reset and
    // load, so the same pointers serve before and after.
    const _OBJECTPTRS* lists[] = {&m_world.mainUsed, &m_world.partyList, &m_world.cvpList, &m_world.ncvpList};
    std::vector<std::vector<int32_t>> before;
    for (const _OBJECTPTRS* list : lists)
        before.push_back(numbers(list));
    ASSERT_TRUE(sm_saveGame("savegames\\order.sg", "order"));
    resetRunningLevel();
    ASSERT_TRUE(sm_loadGame("savegames\\order.sg")) << g_log;
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(numbers(lists[i]), before[i]) << i;
    // Another order is another state.
    const uint64_t hash = sm_stateHash();
    // Moving c alone swaps the two entries of cvpList. The same objects with the same contents
    // must then give another hash.
    reorder(&m_world.cvpList, {c});
    EXPECT_NE(sm_stateHash(), hash);
}

// What one machine alone holds stays out of the state hash: the effects a window shows (their own
// unique-id range; a dedicated server makes none) and the links counted for the machine's own
// player (a dedicated server has none). The same record as a world object, or another attribute
// bit, is another state.
TEST_F(SaveGameTest, TheStateHashLeavesOutAWindowsEffectsAndItsOwnPlayersLinks)
{
    const std::vector<_OBJECT*> units = objectPtrsMembers(&m_world.mainUsed);
    ASSERT_FALSE(units.empty());
    _OBJECT* unit = units[0];
    const uint64_t hash = sm_stateHash();

    // A copy of the whole record, so the assignment below undoes each change at once.
    const _OBJECT unitBefore = *unit;
    unit->lObjAttribs3 |= kAttr3LinkedToLocal;
    unit->sLocalLinkCount = 3;
    EXPECT_EQ(sm_stateHash(), hash) << "the own player's links";
    // The exclusive or flips the bit whatever it held, so the word differs for certain. It shows
    // that the hash leaves out the link flag only and not the whole attribute word.
    unit->lObjAttribs3 ^= 1u << 13;
    EXPECT_NE(sm_stateHash(), hash) << "another attribute bit";
    *unit = unitBefore;

    // A record beside the unit's, made from it without anything it owns.
    _OBJECT* record = m_world.mainObject(kFirstEffectRecord + 5);
    ASSERT_NE(record, nullptr);
    const _OBJECT recordBefore = *record;
    *record = *unit;
    // The copy brought the unit's number along. A record has to carry its own in both fields, or
    // it would pass for the unit.
    record->sObjNr = recordBefore.sObjNr;
    record->sObjNrCopy = recordBefore.sObjNr;
    // The first unit holds a group id, which a second record must not claim.
    record->sOpsId = -1;
    // Copied handles would name the same blocks from two records. Zeroing them leaves the unit as
    // the only holder.
    for (uint32_t* handle : {&record->hPathPoints, &record->hPathLengths, &record->hAuxObject, &record->hThreeFloats,
                             &record->hRememberedTarget, &record->hBackLinks, &record->hSquad, &record->hCmdList,
                             &record->hCurrentCmd, &record->hObjExt, &record->hBuildList})
        *handle = 0;
    std::fill(std::begin(record->hRefSets), std::end(record->hRefSets), 0u);
    record->sPathCount = 0;
    // Asked before the removal, so that the record goes back to the free list at the end only if
    // it was there.
    const bool wasFree = isInObjectPtrs(&m_world.mainFree, record);
    removeFromObjectPtrs(&m_world.mainFree, record);
    addToObjectPtrs(record, &m_world.mainUsed);
    // Only the unique id differs between the two cases, so the id alone decides whether the record
    // counts: within the effects' range the hash stays, with the unit's id plus 1000 it changes.
    const struct {
        int32_t uniqueId;
        bool same;
    } cases[] = {{kFirstEffectUniqueId + 2, true}, {unit->lUniqueId + 1000, false}};
    for (const auto& c : cases) {
        record->lUniqueId = c.uniqueId;
        EXPECT_EQ(sm_stateHash() == hash, c.same) << c.uniqueId;
    }
    // The record leaves mainUsed before its old contents return; the last check then confirms that
    // the world is as it was at the start.
    removeFromObjectPtrs(&m_world.mainUsed, record);
    *record = recordBefore;
    if (wasFree)
        addToObjectPtrs(record, &m_world.mainFree);
    EXPECT_EQ(sm_stateHash(), hash);
}

// A save taken mid-fade holds the fader's block as it was, byte for byte, and the fade goes on
// from there after loading.
TEST_F(SaveGameTest, AFadeSavedMidwayContinuesAfterLoading)
{
    ScreenFaderSet(0xFF000000u);
    ScreenFaderFadeTo(0x00204060u, 2000);
    // As the checks below show, this fade ends after 1000 units of advance. 400 of them are 40
    // percent, so the top byte falls from 255 to 255 x 0.6 = 153, and another 600 reach the target
    // colour.
    ScreenFaderAdvance(400);
    // Values other than zero in the reserved fields, so the byte comparison also covers what the
    // fade itself does not show.
    g_screenFader.sReserved = 7;
    g_screenFader.fReserved = 0.25f;
    _datastream before(64);
    g_screenFader.save(before);
    ASSERT_TRUE(sm_saveGame("savegames\\fade.sg", "fade"));
    const std::string file = readFile(savePath("fade.sg"));
    const std::string block(reinterpret_cast<const char*>(before.getData()), size_t(before.getSize()));
    // The search for the block starts at its mark, so equal bytes earlier in the file are not
    // taken for it.
    const size_t at = file.find(std::string("sfader"));
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(file.find(block, at), std::string::npos);

    // Ends the running fade with an unrelated colour, so only the file can bring the midway state
    // back.
    ScreenFaderSet(0x12345678u);
    ASSERT_TRUE(sm_loadGame("savegames\\fade.sg")) << g_log;
    _datastream after(64);
    g_screenFader.save(after);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.getData()), size_t(after.getSize())), block);
    const uint32_t midway = g_screenFader.getColor();
    EXPECT_NEAR(double(midway >> 24), 153.0, 1.0);  // 255 x 0.6
    ScreenFaderAdvance(600);
    EXPECT_EQ(g_screenFader.getColor(), 0x00204060u);
    // The fader is global and is not reset by the fixture, so the test leaves it at a plain colour
    // with no fade running.
    ScreenFaderSet(0xFF000000u);
}

// A member whose object went without leaving its network is not written: the loaded network holds
// the live members alone, and the state hash before the save is the loaded game's. The second save
// is the first byte for byte (but its date).
TEST_F(SaveGameTest, AMemberWhoseObjectIsGoneIsNotWrittenAndTheLoadedGameHasTheSavedHash)
{
    _OBJECT* gone = objectWorld().mainObject(100);
    // The record gets an id only while it is added to the network. Setting it back to -1
    // afterwards leaves an entry whose object is gone, which size() still counts as the third
    // member.
    gone->lUniqueId = 999999;
    resNetworks().network(1)->members.add(gone);
    gone->lUniqueId = -1;
    ASSERT_EQ(resNetworks().network(1)->members.size(), 3);
    // Taken with the dead entry still listed. It can equal the loaded game's hash only if the hash
    // skips such entries just as the save does.
    const uint64_t saved = sm_stateHash();
    ASSERT_TRUE(sm_saveGame("savegames\\net.sg", ""));
    resetRunningLevel();
    ASSERT_TRUE(sm_loadGame("savegames\\net.sg")) << g_log;
    // Size counts slots: slot 0 and the network in slot 1.
    ASSERT_EQ(resNetworks().size(), 2);
    ASSERT_TRUE(resNetworks().network(1));
    EXPECT_EQ(resNetworks().network(1)->members.size(), 2);
    EXPECT_EQ(objectWorld().mainObject(0)->sResNetIndex, 1);
    EXPECT_EQ(sm_stateHash(), saved);
    ASSERT_TRUE(sm_saveGame("savegames\\again.sg", ""));
    const std::string first = readFile(savePath("net.sg"));
    const std::string second = readFile(savePath("again.sg"));
    ASSERT_EQ(first.size(), second.size());
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i];
    EXPECT_LE(differing, 8u);
}

TEST_F(SaveGameTest, NetworksWithoutEntriesAreWrittenAsCountZeroTwice)
{
    resNetworks().deleteAll();
    ASSERT_TRUE(sm_saveGame("savegames\\n.sg", ""));
    CChunkFile file;
    ASSERT_TRUE(file.open(savePath("n.sg").c_str(), CChunkFile::kModeMemory));
    int32_t found = 0;
    ASSERT_TRUE(file.gotoFirstChunk());
    do {
        // In a do loop, continue jumps to the condition, so gotoNextChunk still runs and the walk
        // moves on.
        if (std::string(file.getHeader().name) != "[networks]")
            continue;
        ++found;
        int32_t count = -1;
        // Four bytes are the count alone, with no entry after it.
        EXPECT_EQ(file.getChunkDataSize(), 4);
        file.seekChunkData(0);
        ASSERT_TRUE(file.readChunkLong(count));
        EXPECT_EQ(count, 0);
    } while (file.gotoNextChunk());
    EXPECT_EQ(found, 2);
}

// Damaged copies of a good save, each refused with its message and without a change.
TEST_F(SaveGameTest, DamagedSavesAreRefusedAndChangeNothing)
{
    // Registers one saveable, so the save has a record to damage. Its value 42 is also part of
    // stateText, so a refused load that touched it would be noticed.
    CScriptVarSaveable keep("keep");
    keep.setValue(42);
    ASSERT_TRUE(sm_saveGame("savegames\\good.sg", "good"));
    const std::string good = readFile(savePath("good.sg"));

    // The chunk boundaries: every header's offset and its data's end.
    std::vector<size_t> boundaries;
    // Names carry their parents in front, such as "[info][misc]".
    std::map<std::string, size_t> dataAt;  // the first chunk of each name
    CChunkFile file;
    ASSERT_TRUE(file.open(savePath("good.sg").c_str(), CChunkFile::kModeMemory));
    // Uses the file's single cursor: after the children it has to step back to the parent, or the
    // search for the next sibling would go on one level too deep. It is a std::function because
    // the lambda calls itself.
    std::function<void(const std::string&)> walk = [&](const std::string& prefix) {
        do {
            boundaries.push_back(size_t(file.getHeader().ownOffset));
            boundaries.push_back(size_t(file.getHeader().dataOffset + file.getHeader().dataSize));
            const std::string name = prefix + file.getHeader().name;
            // emplace keeps the first entry of a name, so for the networks chunk, which occurs
            // twice, later damage goes to the first one.
            dataAt.emplace(name, size_t(file.getHeader().dataOffset));
            if (file.gotoSubChunk()) {
                walk(name);
                file.gotoParentChunk();
            }
        } while (file.gotoNextChunk());
    };
    ASSERT_TRUE(file.gotoFirstChunk());
    walk("");
    file.close();

    struct Damage {
        std::string name;
        std::string bytes;
        std::string why = {};  // a part of the logged reason, where the case is about it
    };
    std::vector<Damage> damaged;
    for (size_t cut : boundaries)
        if (cut < good.size())
            damaged.push_back({"cut at chunk boundary " + std::to_string(cut), good.substr(0, cut)});
    // A fixed seed gives the same cuts on each run, so a failing case can be repeated.
    CRandom random(12345);
    for (int32_t i = 0; i < 40; ++i) {
        // Scales the draw to the file length: 16384 of 32768 cuts at half. The product is formed
        // in size_t before the division, so small files do not round down to 0.
        const size_t cut = size_t(random.next()) * good.size() / 32768;
        damaged.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
    }
    // A text inside the file changed in place.
    auto patched = [&](const std::string& what, const std::string& from, const std::string& to, size_t skip = 0) {
        // Finds the first occurrence and moves on skip times, so a skip of 3 changes the fourth
        // one.
        size_t at = good.find(from);
        for (size_t i = 0; i < skip && at != std::string::npos; ++i)
            at = good.find(from, at + 1);
        EXPECT_NE(at, std::string::npos) << what;
        std::string bytes = good;
        // Overwrites as many bytes as the new text has, so the file keeps its length and the
        // offsets stay valid. The new text may be shorter than the one searched for: in the
        // party-count case only the leading 9 becomes 10.
        if (at != std::string::npos)
            bytes.replace(at, to.size(), to);
        damaged.push_back({what, bytes});
    };
    // A mark is stored as a 2-byte length followed by its letters. The lengths are given to
    // std::string explicitly because the texts contain zero bytes, at which a plain literal would
    // end.
    patched("party mark broken", std::string("\x05\x00party", 7), std::string("\x05\x00parTy", 7));
    patched("sectors mark broken", "psectors", "psectorz");
    patched("fthreads mark broken", "fthreads", "fthreadz");
    patched("party count changed", std::string("\x09\x00\x00\x00\x05\x00party", 11), std::string("\x0a", 1));
    patched("free-unit count changed", std::string("uff\x03\x00\x00\x00", 7), std::string("uff\xff\xff\xff\x7f", 7));
    // Turns the count 2 into 65536, far more than the entries that follow it.
    patched("upgrade count changed", std::string("upgrades\x02\x00\x00\x00", 12),
            std::string("upgrades\x00\x00\x01\x00", 12));
    patched("item bit count changed", std::string("itemEnabled\x03\x00\x00\x00", 15),
            std::string("itemEnabled\xff\xff\x00\x00", 15));
    patched("relation size changed", std::string("prelations\x09\x00", 12), std::string("prelations\x08\x00", 12));
    patched("object-grid mark broken", "objsectors", "objsectorz", 3);
    // Values at the start of a chunk's data changed.
    auto atData = [&](const std::string& what, const char* chunk, size_t offset, std::string bytes) {
        // ASSERT_TRUE returns from this lambda only; the test counts as failed but carries on with
        // the next case.
        ASSERT_TRUE(dataAt.count(chunk)) << chunk;
        std::string damagedBytes = good;
        damagedBytes.replace(dataAt[chunk] + offset, bytes.size(), bytes);
        damaged.push_back({what, damagedBytes});
    };
    // The bytes are the number 300, low byte first. In the next case 0x21 is a width of 33, one
    // more than a multiple of 32.
    atData("layer count changed", "[map]", 8, std::string("\x2c\x01\x00\x00", 4));
    atData("map width not a multiple of 32", "[map]", 0, std::string("\x21\x00\x00\x00", 4));
    atData("building-grid cell width 0", "[bgrid]", 0, std::string("\x00\x00", 2));
    atData("network count changed", "[networks]", 0, std::string("\xe8\x03\x00\x00", 4));
    atData("trigger count changed", "[triggers]", 0, std::string("\xff\xff\xff\x7f", 4));
    atData("an object record of an unknown kind", "[chunks]", 0, std::string("\x63\x00", 2));
    atData("an object record's key 0", "[chunks]", 2, std::string("\x00\x00\x00\x00", 4));
    atData("header tick negative", "[info][misc]", 4, std::string("\xff\xff\xff\xff", 4));
    atData("level name leaving the level folder", "[info][map]", 0, "..\\");
    // The saveables: count, then per record value, name length with its zero, name ("keep").
    const struct {
        const char* what;
        // With the single record "keep" the count is at 0, the value at 4, the name length at 8,
        // the name at 12 to 15 and its closing zero at 16.
        size_t offset;
        std::string bytes;
    } saveables[] = {{"saveable count negative", 0, std::string("\xff\xff\xff\xff", 4)},
                     {"saveable count beyond the chunk", 0, std::string("\x00\x01\x00\x00", 4)},
                     {"saveable name length 0", 8, std::string("\x00\x00\x00\x00", 4)},
                     {"saveable name beyond the chunk", 8, std::string("\xff\x00\x00\x00", 4)},
                     {"saveable name without its zero", 16, "x"}};
    for (const auto& c : saveables) {
        atData(c.what, "[saveables]", c.offset, c.bytes);
        // Belongs to the case atData has just appended, so it has to follow that call directly.
        damaged.back().why = "[saveables] damaged";
    }
    // The simulation's state: its block start, and an event-line count beyond the chunk (after the
    // block start, the mark "random", the generator and the mark "eventlines").
    atData("simulation block start broken", "[simstate]", 0, std::string("\x01\x00", 2));
    damaged.back().why = "[simstate]: block start missing";
    // 26 is the sum of what comes before: 2 bytes of block start, 8 for the mark "random" with its
    // length, 4 for the generator and 12 for the mark "eventlines" with its length.
    atData("event line count beyond the chunk", "[simstate]", 26, std::string("\x00\x00\x01\x00", 4));
    damaged.back().why = "[simstate] event lines";
    // The quick-select block holds exactly ten opsids.
    for (const char* count : {"\x24", "\x2c", "\x00", "\xff"}) {
        // Ten ids take 40 bytes, so the counts 36, 44, 0 and 255 are all wrong. The string is
        // built with the length 1 because the zero count would otherwise give an empty text.
        atData(std::string("[qs] byte count ") + std::to_string(uint8_t(count[0])), "[info][qs]", 0,
               std::string(count, 1) + std::string("\x00\x00\x00", 3));
        damaged.back().why = "[qs] damaged";
    }
    // A chunk announcing far more data than the file holds (it was read into memory whole).
    {
        std::string oversized = good;
        // A chunk header is 60 bytes long and stands right before its data, so this goes from the
        // data back to the header. The data size is at byte 20 of it.
        const size_t name = dataAt["[info][name]"] - 60;
        oversized.replace(name + 20, 4, std::string("\x5b\x00\x60\x6d", 4));
        // Refused by the layout check before anything is allocated for it.
        damaged.push_back({"header chunk of 1.8 GB", oversized, "truncated: "});
    }
    // The first chunk linking back to a chunk after the file's own ones that announces 1.8 GB: going
    // back to the first chunk must not leave the chunks the layout check walked.
    {
        std::string back = good;
        const uint32_t forged = uint32_t(back.size());
        std::string header(60, '\0');
        // The header's first seven 32-bit fields: its own offset comes first, the data size is the
        // sixth and the data offset, right behind the 60 bytes, the seventh. The name starts after
        // them, at byte 28.
        const uint32_t fields[7] = {forged, 0, 0, 0, 0, 0x6d60005b, forged + 60};
        for (int i = 0; i < 7; ++i)
            for (int k = 0; k < 4; ++k)
                header[size_t(i * 4 + k)] = char((fields[i] >> (8 * k)) & 0xFF);
        header.replace(28, 6, "[info]");
        back += header;
        // The first chunk starts at byte 4 of the file, and the link to the chunk before it is at
        // byte 12 of its header.
        for (int k = 0; k < 4; ++k)
            back[4 + 12 + size_t(k)] = char((forged >> (8 * k)) & 0xFF);
        damaged.push_back({"first chunk linking back out of the walked chunks", back,
                           "damaged: chunk '[info]' at byte 4 names byte " + std::to_string(forged) +
                               " as the chunk before it, not 0"});
    }
    // The header's last child linked back to its first: a circle.
    {
        std::string circle = good;
        const size_t first = dataAt["[info][name]"] - 60;
        const size_t last = dataAt["[info][qs]"] - 60;
        // Byte 8 of a header is the link to the next chunk. Pointing the last child at the first
        // gives a list without an end, which the load has to refuse instead of following it
        // forever.
        for (int k = 0; k < 4; ++k)
            circle[last + 8 + k] = char((first >> (8 * k)) & 0xFF);
        damaged.push_back({"header children in a circle", circle});
    }
    for (Damage& d : damaged) {
        SCOPED_TRACE(d.name);
        writeFile(savePath("bad.sg"), d.bytes);
        // Taken anew for each case and before the load, so a change is blamed on the damage that
        // caused it.
        const std::string state = stateText();
        g_log.clear();
        EXPECT_FALSE(sm_loadGame("savegames\\bad.sg"));
        // For cases without a reason of their own this checks only that an error was logged for
        // this path.
        EXPECT_NE(g_log.find("[E] sm_loadGame: 'savegames\\bad.sg': " + d.why), std::string::npos) << g_log;
        EXPECT_EQ(stateText(), state);
    }
}

// Saveables come back as records without variable that the first variable of the name claims; a
// file without the chunk loads with none.
TEST_F(SaveGameTest, SaveablesComeBackForTheirNamesAndAFileWithoutThemLoadsNone)
{
    {
        CScriptVarSaveable keep("keep");
        keep.setValue(42);
        CScriptVarSaveable other("g/f/other");
        other.setValue(-7);
        ASSERT_TRUE(sm_saveGame("savegames\\saveables.sg", "saveables"));
    }
    // The two variables left their scope above, and their records went with them, so what is found
    // after the load comes from the file.
    EXPECT_TRUE(scriptSaveables().records().empty());
    ASSERT_TRUE(sm_loadGame("savegames\\saveables.sg")) << g_log;
    ASSERT_EQ(scriptSaveables().records().size(), 2u);
    EXPECT_TRUE(scriptSaveables().restoredFlag(std::string("g/f/other")));
    CScriptVarSaveable keep("keep");
    // The new variable still has to ask for its value: loadStored takes the record loaded under
    // the same name.
    EXPECT_TRUE(keep.loadStored());
    EXPECT_EQ(keep.getValue(), 42);

    // The same file without its chunks from "[saveables]" on, the one before them linking to
    // none: an earlier version's file.
    std::string bytes = readFile(savePath("saveables.sg"));
    CChunkFile file;
    ASSERT_TRUE(file.open(savePath("saveables.sg").c_str(), CChunkFile::kModeMemory));
    ASSERT_TRUE(file.gotoFirstChunk());
    size_t last = 0;
    size_t before = 0;
    // Ends with last at the "[saveables]" header and before at the one preceding it. The name is
    // tested first, so the cursor does not move on once the chunk is found.
    do {
        before = last;
        last = size_t(file.getHeader().ownOffset);
    } while (std::string(file.getHeader().name) != "[saveables]" && file.gotoNextChunk());
    file.close();
    std::string older = bytes.substr(0, last);
    // Clears the link to the next chunk in the header that is now last; it would otherwise point
    // to the end of the shortened file.
    older.replace(before + 8, 4, std::string(4, '\0'));
    writeFile(savePath("older.sg"), older);
    ASSERT_TRUE(sm_loadGame("savegames\\older.sg")) << g_log;
    EXPECT_TRUE(scriptSaveables().records().empty()) << "the load empties the registry";
    EXPECT_FALSE(keep.loadStored());
}

TEST_F(SaveGameTest, AFailedWriteKeepsThePreviousFileAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE(sm_saveGame(kQuickSaveFile, "quick"));
    const std::string previous = readFile(savePath("q0.sg"));
    // Failures at the very start, within the first bytes, in the middle and just before the end of
    // a file of the old length.
    for (int64_t failAt : {int64_t(0), int64_t(100), int64_t(previous.size() / 2), int64_t(previous.size() - 1)}) {
        SCOPED_TRACE(failAt);
        // Static, because the hook's lambda captures nothing. The value is assigned separately
        // since a static is initialised only once, not on each round.
        static int64_t s_failAt;
        s_failAt = failAt;
        // The hook returns true for a write that may go through. With a limit of 100, 4 bytes at
        // offset 96 pass and 4 bytes at offset 98 fail.
        CChunkFile::setWriteFaultHook(
            [](const char*, int64_t offset, int32_t bytes) { return offset + bytes <= s_failAt; });
        // Changes the level, so the refused save would hold other bytes than the previous file and
        // an overwrite could not go unnoticed.
        unit(1, 400, 400);
        EXPECT_FALSE(sm_saveGame(kQuickSaveFile, "quick"));
        CChunkFile::setWriteFaultHook(nullptr);
        EXPECT_EQ(readFile(savePath("q0.sg")), previous);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(savePath("")))
            names.push_back(entry.path().filename().string());
        // The folder may hold the old save and nothing else, so a temporary file left under
        // whatever name fails the test.
        EXPECT_EQ(names, std::vector<std::string>{"q0.sg"});
    }
}

TEST_F(SaveGameTest, PathsOutsideTheSaveFolderAreRefused)
{
    EXPECT_FALSE(sm_saveGame("savegames\\..\\escape.sg", ""));
    EXPECT_FALSE(sm_saveGame("escape.sg", ""));
    // This is where the first path would lead: from savegames one folder up, into the temporary
    // folder.
    EXPECT_FALSE(fs::exists(fs::path(m_temp.path()) / "escape.sg"));
    g_log.clear();
    EXPECT_FALSE(sm_loadGame("../x.sg"));
    EXPECT_NE(g_log.find("[E] sm_loadGame: '../x.sg': not a save-game path"), std::string::npos);
    // The form of this path is accepted, so here the refusal comes from the file that does not
    // exist.
    EXPECT_FALSE(sm_loadGame("savegames\\missing.sg"));
}

}  // namespace
