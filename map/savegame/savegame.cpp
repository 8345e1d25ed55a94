// Save games: the writer, the two-pass reader and the header.
#include "map/savegame/savegame.h"

#include "behaviour/events/eventservice.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/economy/resnetworks.h"
#include "commands/gameshell.h"
#include "commands/session/localparty.h"
#include "commands/input/selectioncalls.h"
#include "hud/hudlogs.h"
#include "hud/screenfader.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/fog/fowmap.h"
#include "map/level/levelcalls.h"
#include "map/level/leveldata.h"
#include "map/savegame/objectchunks.h"
#include "map/savegame/savegameshell.h"
#include "map/missions/triggers.h"
#include "movement/routeserver.h"
#include "objects/interface/gameevents.h"
#include "objects/world/effectrecords.h"
#include "objects/world/objectworld.h"
#include "objects/world/objectptrs.h"
#include "objects/world/partyrelations.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/userfolders.h"
#include "scriptif/classes/scriptvarillo.h"
#include "scriptif/engines/frozenthreads.h"
#include "scriptif/engines/scriptsaveables.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/io/gamenames.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqscript_lib/script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <list>
#include <memory>
#include <cstring>
#include <ctime>

namespace zq {

// ---- staging ------------------------------------------------------------------------------------

struct SavedLayer {
    // Taken from the file as it stands and not recounted from the tiles; parseMap bounds it by 0
    // and the number of cells.
    int32_t used = 0;
    RleGrid tiles;
    RleGrid effects;
};

// One slot of the network list. An empty slot keeps present false and stays in the list, because a
// network's number has to equal its slot; dropping empty slots would shift the numbers behind
// them.
struct SavedNetwork {
    bool present = false;
    uint16_t number = 0;
    uint16_t party = 0;
    _PRICE price;
    std::vector<uint16_t> members;
};

// The supply, network and race words are kept unsigned as read and cast back to signed when
// applyParties copies them into the live party, so a stored 0xFFFF becomes -1 there. revealAll and
// active are checked to be 0 or 1 while parsing.
struct SavedParty {
    uint8_t revealAll = 0;
    uint8_t active = 0;
    uint32_t flags = 0;
    int32_t damageTaken = 0;
    uint16_t supplyBound = 0;
    uint16_t supply = 0;
    uint16_t network = 0;
    uint16_t race = 0;
    // Null for party 0 and for inactive parties, for which the file holds no fog map; applyParties
    // then leaves the live party's map as enableParty left it.
    std::unique_ptr<CFOWMap> fowMap;
    std::vector<int16_t> freeUnits;
    std::vector<uint16_t> upgrades;
    std::array<int16_t, 16> upgradeQueue{};
    std::array<int32_t, 2> siloData{};
    std::vector<int32_t> opsIds;
    std::vector<bool> itemEnabled;
    std::vector<uint16_t> buildingRestrictions;
};

// Serves both grid kinds: the object grids fill bits and refs, the opsid grids fill opsIds. The
// count is stored in either case and has to equal the number of entries, or the parse fails.
struct SavedSectorCell {
    int32_t x = 0;
    int32_t y = 0;
    int32_t count = 0;
    std::vector<uint8_t> bits;
    std::vector<_REFOBJ> refs;
    std::vector<_OPSIDENTRY> opsIds;
};

struct SavedSectorGrid {
    uint16_t index = 0;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    uint8_t built = 0;
    // Row by row: the cell at index i lies in column i % columns and row i / columns. With 5
    // columns, index 7 is column 2 of row 1. The parse compares this with the position stored in
    // each cell.
    std::vector<SavedSectorCell> cells;
};

struct SavedMisc {
    std::array<uint8_t, CScreenFader::kSaveSize> fader{};
    CPartyRelations relations;
    SavedCineScope cineScope;
    std::array<std::vector<uint8_t>, kHudLogSaveEntries> logs;
    uint8_t inputEnabled = 1;
    std::array<uint8_t, kSavedCameraBytes> camera{};
    CGameEvents events;
    std::vector<uint8_t> keyBindings;
    // Seven tables of nine entries: the first three hold colours, the last four hold the bit
    // patterns of floats, kept as words until applyMisc copies them back.
    std::array<std::array<uint32_t, 9>, 7> partyColors{};
};

// Filled by sm_parseSaveGame without touching the world and used up by sm_applySaveGame, which
// moves the fog maps, several lists and the triggers out of it; one parsed game can therefore be
// applied once.
struct SavedGame {
    SaveHeader header;
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    std::vector<SavedLayer> layers;
    uint16_t bgridCellWidth = CBuildingGrid::kCellWidth;
    uint16_t bgridCellHeight = CBuildingGrid::kCellHeight;
    RleGrid bgrid;
    std::vector<SavedNetwork> networks;
    SavedObjects objects;
    std::vector<CTrigger> triggers;
    uint16_t nextTriggerId = 0;
    std::array<SavedParty, kPartyRecordCount> parties;
    std::array<SavedSectorGrid, kPartyRecordCount> psectors;
    SavedSectorGrid pbsectors, tsectors, ssectors, osectors, osectorsLastPos;
    SavedMisc misc;
    std::vector<uint8_t> scriptState;
    std::vector<int32_t> frozenThreads;
    // The script saveables, checked in pass one (empty: the file has none).
    std::vector<CScriptSaveables::Saved> saveables;
    // "[simstate]" (absent in older files: what the level start set stays).
    bool hasSimState = false;
    uint32_t randomState = 0;
    std::list<_EVENTLINE> eventQueue;
    std::vector<int32_t> simCounters;
    RouteServerState routes;
    std::vector<int16_t> freeOrder;
    // The order of the world's lists that the tick walks (absent in older files: record order).
    std::vector<std::vector<int16_t>> listOrders;
    // Index 0 of each pair is the party's alertTicker, index 1 its rateTicker, in the order
    // writeSimStateBlock writes them.
    std::array<std::array<_ticker, 2>, kPartyRecordCount> partyTickers{};
};

namespace {

// Limits of the format's counts beyond what the bytes allow.
constexpr int32_t kMaxMapPixels = 1 << 16;
constexpr int32_t kMaxLayers = 256;
constexpr int32_t kMaxTriggers = 65536;
constexpr int32_t kMaxItemBits = 1 << 20;
constexpr int32_t kSectorBits = 8192;
constexpr int32_t kStreamCapacity = 2 << 20;
constexpr int32_t kMaxTextBytes = 1024;
constexpr int32_t kMaxInfoChildren = 32;

// The top-level chunks in file order.
constexpr const char* kTopChunks[] = {"[info]",     "[map]",     "[bgrid]",   "[networks]",
                                      "[chunks]",   "[networks]", "[triggers]", "[parties]",
                                      "[sectors]",  "[misc]",     "[scriptstate]"};
// Also the size of the header array in sm_parseSaveGame, whose reads name the chunks by their
// index in this table: 4 is the objects, 10 the script state. Inserting a name shifts those
// indexes.
constexpr int32_t kTopChunkCount = int32_t(std::size(kTopChunks));
// The chunk after them that older files lack: they load with no script saveables.
constexpr const char* kSaveablesChunk = "[saveables]";
// The simulation's state between ticks beyond the world's records (the game's generator, the
// delayed event lines, the shell's tick counters); older files lack it.
constexpr const char* kSimStateChunk = "[simstate]";
constexpr int32_t kMaxSimCounters = 256;
constexpr int32_t kSavedEventLineBytes = 16;
constexpr int32_t kSavedRouteStepBytes = 32;
constexpr int32_t kSavedReservedPointBytes = 12;

ISaveGameShell g_defaultShell;
ISaveGameShell* g_shell = nullptr;

// ---- writing ------------------------------------------------------------------------------------

void writeMark(_datastream& s, const char* mark)
{
    s.writeText(mark);
}

// A data-stream chunk: u16 0, then the block.
_datastream& beginBlock(_datastream& s)
{
    s.clear();
    s.writeUShort(0);
    return s;
}

// Without a level the chunk holds the global map size and a layer count of 0, so the reader finds
// the same three leading numbers in either case.
void writeMapChunk(_datastream& s, bool)
{
    s.clear();
    CLevelData* level = currentLevelData();
    const int32_t width = level && level->width() > 0 ? level->width() : g_mapPixelSize.width;
    // Tests the width too, as the line above does, so that both sides come from the same source,
    // either the level or the global size.
    const int32_t height = level && level->width() > 0 ? level->height() : g_mapPixelSize.height;
    const int32_t count = level ? level->layerCount() : 0;
    s.writeLong(width);
    s.writeLong(height);
    s.writeLong(count);
    for (int32_t i = 0; i < count; ++i) {
        CMinTileLayer& layer = level->layer(i);
        s.writeLong(kSavedLayerMark);
        s.writeLong(layer.used);
        rleWriteGrid(s, layer.tiles);
        s.writeLong(kSavedLayerMark);
        rleWriteGrid(s, layer.effects);
    }
}

void writeBgridChunk(_datastream& s, bool)
{
    s.clear();
    CBuildingGrid& grid = buildingGrid();
    s.writeUShort(uint16_t(grid.cellWidth));
    s.writeUShort(uint16_t(grid.cellHeight));
    rleWriteGrid(s, grid.cells());
}

void writeNetworksChunk(_datastream& s, bool)
{
    s.clear();
    const CResNetworks& networks = resNetworks();
    s.writeLong(networks.size());
    for (int32_t i = 0; i < networks.size(); ++i) {
        const CResNetwork* network = networks.network(i);
        if (!network) {
            // An empty slot is just this -1, so 2 bytes are the least an entry can take;
            // parseNetworks bounds its count by that.
            s.writeShort(-1);
            continue;
        }
        s.writeUShort(uint16_t(network->sNr));
        s.writeUShort(uint16_t(network->sParty));
        s << network->stock.fYellow << network->stock.fBlue << network->stock.fGreen << network->stock.fRed;
        // A member whose object is gone is not written: the loaded list is the live members alone,
        // and the state hash is the same before the save and after the load. (Older saves wrote
        // such a member as 0xFFFF; the reader skips it.)
        std::vector<uint16_t> live;
        for (const _REFOBJ& member : network->members.entries())
            if (const _OBJECT* object = getRefObject(member))
                live.push_back(uint16_t(object->sObjNr));
        s.writeLong(int32_t(live.size()));
        for (uint16_t number : live)
            s.writeUShort(number);
    }
}

void writeTriggersChunk(_datastream& s, bool)
{
    s.clear();
    const CTriggers& triggers = gameTriggers();
    s.writeLong(int32_t(triggers.triggers().size()));
    s.writeUShort(triggers.nextId());
    for (const CTrigger& trigger : triggers.triggers()) {
        s.writeUShort(trigger.fired ? 1 : 0);
        s.writeUShort(uint16_t(trigger.value));
        s.writeUShort(trigger.id);
    }
}

template <typename T>
void writeList(_datastream& s, const std::vector<T>& values)
{
    s.writeLong(int32_t(values.size()));
    for (T value : values)
        s << value;
}

// Each section starts with a mark that parseParties looks for at the same place, so a change in
// the order or width of a value here has to be made there too, and older files would no longer
// parse.
void writePartiesBlock(_datastream& s, bool)
{
    beginBlock(s).writeLong(kPartyRecordCount);
    for (int32_t i = 0; i < kPartyRecordCount; ++i) {
        _PARTY& party = g_parties[i];
        writeMark(s, "party");
        s << party.bRevealAll << party.bActive << party.lPartyFlags << party.lDamageTaken;
        s.writeUShort(uint16_t(party.sSupplyBound));
        s.writeUShort(uint16_t(party.sSupply));
        s.writeUShort(uint16_t(party.sMainNetwork));
        s.writeUShort(uint16_t(party.sRace));
        // parseParties repeats this test on the values it has just read to decide whether a fog
        // map follows; the two conditions have to stay the same.
        if (i != 0 && party.bActive) {
            writeMark(s, "fowmapwanted");
            if (party.pFowMap) {
                party.pFowMap->save(s);
            } else {
                // The reader expects a fog map for an active party even when the party has none,
                // so a fresh map of the current map size is written in its place.
                CFOWMap empty(g_mapPixelSize.width, g_mapPixelSize.height);
                empty.save(s);
            }
        }
        writeMark(s, "uff");
        s.writeLong(int32_t(party.unitsForFree.size()));
        for (int16_t type : party.unitsForFree)
            s.writeLong(type);
        writeMark(s, "upgrades");
        s.writeLong(int32_t(party.itemStates.size()));
        for (int16_t state : party.itemStates)
            s.writeShort(state);
        writeMark(s, "upgradeQueue");
        for (int16_t item : party.upgradeQueue)
            s.writeShort(item);
        writeMark(s, "silodata");
        s << party.siloData[0] << party.siloData[1];
        writeMark(s, "sd/opsids");
        writeList(s, party.opsIdList);
        writeMark(s, "itemEnabled");
        s.writeLong(int32_t(party.itemEnabled.size()));
        for (bool bit : party.itemEnabled)
            s.writeUChar(bit ? 1 : 0);
        writeMark(s, "buildingrestrictions");
        writeList(s, party.buildingRestrictions);
        writeMark(s, "/party");
    }
}

void writeGridHead(_datastream& s, const char* mark, const CSectors& grid)
{
    writeMark(s, mark);
    s.writeUShort(uint16_t(grid.index()));
    s << grid.cellWidth() << grid.cellHeight() << grid.rows() << grid.columns();
    s.writeUChar(grid.built() ? 1 : 0);
}

// Cells go out in the order the grid holds them, which has to be row by row for the reader's
// position check. A reference takes 8 bytes: the number, a 16-bit 0 as padding and the unique id;
// parseObjectGrid counts on that size.
void writeObjectGrid(_datastream& s, const CSectors& grid)
{
    writeGridHead(s, "objsectors", grid);
    for (const auto& cell : grid.cells()) {
        const auto& sector = static_cast<const CObjectSector&>(*cell);
        writeMark(s, "sector");
        s << sector.column() << sector.row() << sector.bits().bitCount();
        s.writeBlock(sector.bits().data(), sector.bits().byteCount());
        s.writeLong(int32_t(sector.entries().size()));
        for (const _REFOBJ& ref : sector.entries())
            s << ref.sObjNr << int16_t(0) << ref.lUniqueId;
        // The list's length was already written before the references; the reader compares the two
        // numbers and refuses a cell in which they differ.
        s.writeLong(sector.getCount());
    }
}

void writeOpsIdGrid(_datastream& s, const CSectors& grid)
{
    writeGridHead(s, "opsidsectors", grid);
    for (const auto& cell : grid.cells()) {
        const auto& sector = static_cast<const COpsIdSector&>(*cell);
        writeMark(s, "sector");
        s << sector.column() << sector.row() << sector.getCount() << int32_t(sector.entries().size());
        for (const _OPSIDENTRY& entry : sector.entries()) {
            // Eight fixed bytes stand before each entry, which parseOpsIdGrid reads as two longs
            // and drops; with the three values below an entry takes 20 bytes.
            s << uint16_t(0xFFFF) << uint16_t(0xFFFF) << int32_t(0);
            // The extension record goes as a flag: the load finds the record through the opsid.
            s << entry.opsId << entry.count << uint32_t(entry.hObjExt ? 1 : 0);
        }
    }
}

// The reader goes through the grids in exactly this order and also expects the grid index that
// belongs to each name, so a grid cannot be swapped with one of another index even when both have
// the same shape.
void writeSectorsBlock(_datastream& s, bool)
{
    CObjectWorld& world = objectWorld();
    beginBlock(s);
    writeMark(s, "psectors");
    s.writeLong(kPartyRecordCount);
    for (const CPartyObjectSectors& grid : world.psectors) {
        writeMark(s, "psector");
        writeObjectGrid(s, grid);
    }
    writeMark(s, "pbsectors");
    writeObjectGrid(s, world.pbsectors);
    writeMark(s, "tsectors");
    writeObjectGrid(s, world.tsectors);
    writeMark(s, "ssectors");
    writeObjectGrid(s, world.ssectors);
    writeMark(s, "osectors");
    writeOpsIdGrid(s, world.osectors);
    writeMark(s, "osectors_lp");
    writeOpsIdGrid(s, world.osectorsLastPos);
    writeMark(s, "/psectors");
}

// The party relations are game state; everything else here is the local player's view: the screen
// fader, the cinema bars, the game logs, the input switch, the camera, the game events shown to the
// local player, the key bindings and the party colours.
void writeMiscBlock(_datastream& s, bool presentation)
{
    ISaveGameShell& shell = saveGameShell();
    beginBlock(s);
    if (presentation) {
        writeMark(s, "sfader");
        g_screenFader.save(s);
    }
    writeMark(s, "prelations");
    g_partyRelations.write(s);
    // For the state hash the block ends after the relations; that shortened form is not meant for
    // parseMisc, which expects the fader first.
    if (!presentation)
        return;
    writeMark(s, "cinescope");
    const SavedCineScope scope = shell.cineScope();
    s << scope.flag << scope.word << scope.height << scope.time;
    const HudLogSaveEntry* logs = HudLogSaveEntries();
    for (int32_t i = 0; i < kHudLogSaveEntries; ++i) {
        writeMark(s, logs[i].key);
        logs[i].log->save(s);
    }
    writeMark(s, "ui");
    s.writeUChar(shell.inputEnabled());
    writeMark(s, "cam");
    const auto camera = shell.camera();
    s.writeBlock(camera.data(), kSavedCameraBytes);
    writeMark(s, "gevents");
    gameEvents().write(s);
    writeMark(s, "kbinds");
    shell.saveKeyBindings(s);
    writeMark(s, "partycolors");
    // Three colour tables and then four factor tables, nine 4-byte entries each, 252 bytes in all;
    // parseMisc reads them into partyColors in this order.
    for (const uint32_t* table : {g_partyColorShades, g_partyColorShadesMinimap, g_partyColors})
        for (int32_t i = 0; i < 9; ++i)
            s.writeULong(table[i]);
    for (const float* table : {g_partyColorFactor1, g_partyColorFactor2, g_partyColorFactor3, g_partyColorFactor4})
        for (int32_t i = 0; i < 9; ++i)
            s.writeFloat(table[i]);
}

// The script sources' file times belong to the installation, not to the state.
void writeScriptStateBlock(_datastream& s, bool presentation)
{
    beginBlock(s);
    // The state hash leaves out what only a window's drawing moves (an illustration's scroll).
    CScriptVarIllo::setSavingStateHash(!presentation);
    // The switch set above holds for the whole call of saveState and is put back right after it,
    // so a later save does not inherit the hash's shortened form. Without a script the block holds
    // just the frozen threads.
    if (CScript* script = gameShell().gameScript())
        script->saveState(s, presentation);
    CScriptVarIllo::setSavingStateHash(false);
    // Has to stay the last section: parseScriptState finds it by counting back from the end of the
    // chunk, so anything added after the ids would hide the mark.
    writeMark(s, "fthreads");
    writeList(s, frozenScriptThreads());
}

// The script saveables' names and values (scriptif/engines/scriptsaveables.h).
void writeSaveablesBlock(_datastream& s, bool)
{
    scriptSaveables().save(s);
}

// The lists of the world whose order the tick reads, beyond the free records: the objects are
// processed, their phases spread and their steps added in these orders.
std::vector<_OBJECTPTRS*> walkedLists()
{
    CObjectWorld& world = objectWorld();
    // The position here is a list's identity in the file: restoring pairs the first saved order
    // with mainUsed, the second with partyList and so on. A new list can be added at the end
    // without disturbing older files, whose orders then cover the first lists.
    return {&world.mainUsed, &world.partyList, &world.cvpList, &world.ncvpList};
}

// What the next ticks read beyond the records: the game's generator, the delayed event lines
// and the shell's counters.
void writeSimStateBlock(_datastream& s, bool)
{
    beginBlock(s);
    writeMark(s, "random");
    s.writeULong(currentRandom().state());
    writeMark(s, "eventlines");
    const std::list<_EVENTLINE>& lines = eventService().pendingLines();
    s.writeLong(int32_t(lines.size()));
    for (const _EVENTLINE& line : lines)
        s << line.lObjNr << line.lUniqueId << line.lEventAndLine << line.lDelay;
    writeMark(s, "counters");
    writeList(s, saveGameShell().simCounters());
    writeMark(s, "routes");
    const RouteServerState routes = routeServer().savedState();
    s.writeLong(int32_t(routes.steps.size()));
    for (const _ROUTESTEP& step : routes.steps) {
        // Three references of number and unique id, then four values, 32 bytes in all;
        // kSavedRouteStepBytes has to follow any change here, since count() checks the stored
        // number of steps against it.
        for (const _REFOBJ* ref : {&step.owner, &step.refA, &step.refB})
            s << ref->sObjNr << ref->lUniqueId;
        s << step.time << step.command << step.p[0] << step.p[1];
    }
    s.writeLong(int32_t(routes.reserved.size()));
    for (const _RESERVEDPOINT& point : routes.reserved)
        s << point.cellX << point.cellY << point.sOpsId << point.life;
    s.writeLong(int32_t(routes.recent.size()));
    for (const _curvepoint& point : routes.recent)
        s << point.x << point.y << point.z;
    s << routes.recentIndex << routes.expiryElapsed << uint8_t(routes.cold ? 1 : 0);
    // The order of the free object records: the next objects made take their numbers from it.
    writeMark(s, "freeorder");
    // The effects' range stays out: a world that shows effects holds those records apart.
    std::vector<_OBJECT*> free = objectPtrsMembers(&objectWorld().mainFree);
    std::erase_if(free, [](const _OBJECT* object) { return isEffectRecordNumber(object->sObjNr); });
    s.writeLong(int32_t(free.size()));
    for (const _OBJECT* object : free)
        s.writeShort(object->sObjNr);
    // The parties' alert and damage-rate periods.
    writeMark(s, "partytickers");
    for (const _PARTY& party : g_parties)
        for (const _ticker* ticker : {&party.alertTicker, &party.rateTicker})
            s << ticker->period << ticker->elapsed << uint8_t(ticker->repeat ? 1 : 0) << uint8_t(ticker->paused ? 1 : 0);
    // The order in which the tick walks the objects: a load places them in record order.
    writeMark(s, "listorder");
    const std::vector<_OBJECTPTRS*> walked = walkedLists();
    // The number of lists is stored, so a reader can take a file with fewer orders than
    // walkedLists() has; lists without a saved order are left as the load made them.
    s.writeLong(int32_t(walked.size()));
    for (const _OBJECTPTRS* list : walked) {
        // Effects are not saved, and a dedicated server makes none: their records stay out.
        std::vector<_OBJECT*> members = objectPtrsMembers(list);
        std::erase_if(members, [](const _OBJECT* object) { return isEffectRecordNumber(object->sObjNr); });
        s.writeLong(int32_t(members.size()));
        for (const _OBJECT* object : members)
            s.writeShort(object->sObjNr);
    }
    writeMark(s, "/simstate");
}

// The objects: `[chunks]`'s records (objectchunks.h).
void writeObjectsChunk(_datastream& s, bool presentation)
{
    s.clear();
    CMemChunks registry;
    // Collecting and encoding get the same presentation flag: the first leaves out whole objects,
    // the second leaves out fields of the records that remain.
    sm_collectAllObjectChunks(registry, presentation);
    const std::vector<uint8_t> data = sm_encodeChunks(registry, presentation);
    s.writeBlock(data.data(), int32_t(data.size()));
}

// The blocks after the header, in file order: the save writes each as a top-level chunk, the state
// hash reads each that is not the view's. A block added here is saved and hashed alike; the reader
// finds the same names in kTopChunks.
struct SaveBlockWriter {
    const char* name;
    SaveBlockKind kind;
    void (*write)(_datastream& s, bool presentation);
};
constexpr SaveBlockWriter kSaveBlocks[] = {
    {"[map]", SaveBlockKind::State, writeMapChunk},
    {"[bgrid]", SaveBlockKind::State, writeBgridChunk},
    {"[networks]", SaveBlockKind::State, writeNetworksChunk},
    {"[chunks]", SaveBlockKind::State, writeObjectsChunk},
    {"[networks]", SaveBlockKind::State, writeNetworksChunk},
    {"[triggers]", SaveBlockKind::State, writeTriggersChunk},
    {"[parties]", SaveBlockKind::State, writePartiesBlock},
    {"[sectors]", SaveBlockKind::State, writeSectorsBlock},
    {"[misc]", SaveBlockKind::State, writeMiscBlock},
    {"[scriptstate]", SaveBlockKind::State, writeScriptStateBlock},
    {kSaveablesChunk, SaveBlockKind::State, writeSaveablesBlock},
    {kSimStateChunk, SaveBlockKind::State, writeSimStateBlock},
};
// The two tables differ by three names: kTopChunks has [info], which the header writer makes, and
// lacks the two later chunks. That gives 12 blocks here against 11 names there.
static_assert(std::size(kSaveBlocks) == std::size(kTopChunks) + 1, "every block the save writes is read back");

// The children of "[info]". The file's name and date, the view's position, the local party, the
// minimap switch and the quick-select groups belong to the player, not to the game's state.
bool writeHeaderChildren(ISaveBlockSink& sink, const char* saveName)
{
    ISaveGameShell& shell = saveGameShell();
    const bool presentation = sink.wantsPresentation();
    _datastream s(256);
    // Hands the stream's content to the sink under the name and empties the stream for the next
    // child. The calls stand left of && ok, so the remaining children are still handed over after
    // one has failed.
    auto child = [&](const char* name, SaveBlockKind kind) {
        const bool ok = sink.headerChild(name, s.getData(), size_t(s.getSize()), kind);
        s.clear();
        return ok;
    };
    // Written with the closing zero, by which the reader finds where the first of the two texts in
    // [map] ends.
    auto text = [&](const char* value) { s.writeBlock(value, int32_t(std::strlen(value)) + 1); };
    text(saveName ? saveName : "");
    bool ok = child("[name]", SaveBlockKind::Presentation);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Five words: year, month from 1, day, hour, minute. tm counts years from 1900 and months from
    // 0, so 124 and 0 become 2024 and 1.
    for (int32_t value : {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min})
        s.writeUShort(uint16_t(value));
    ok = child("[date]", SaveBlockKind::Presentation) && ok;
    text(shell.levelName().c_str());
    text(shell.mapDisplayName().c_str());
    ok = child("[map]", SaveBlockKind::State) && ok;
    int32_t x = 0;
    int32_t y = 0;
    shell.scrollPos(x, y);
    s << x << y;
    ok = child("[pos]", SaveBlockKind::Presentation) && ok;
    const CObjectWorld& world = objectWorld();
    // The hash must come out the same for the same state, so the clock, the local party and the
    // minimap switch are left out and the child is shorter than in a file. The header reader
    // handles the file's form.
    if (presentation)
        s.writeLong(int32_t(uint32_t(now)));
    s << gameShell().gameTick() << world.uniqueIdCounter << world.keyCounter;
    if (presentation)
        s.writeUShort(uint16_t(getLocalSlotParty()));
    s.writeLong(shell.initEndPending());
    if (presentation)
        s.writeLong(shell.minimapSwitch());
    ok = child("[misc]", SaveBlockKind::State) && ok;
    text(kSaveGameVersion);
    ok = child("[version]", SaveBlockKind::State) && ok;
    _datastream groups(256);
    g_quickSelect.save(groups);
    // The size stands before the bytes; sm_readSaveHeader accepts the child when it equals
    // cui_qs::kSavedBytes and that many bytes are there.
    s.writeLong(groups.getSize());
    s.writeBlock(groups.getData(), groups.getSize());
    ok = child("[qs]", SaveBlockKind::Presentation) && ok;
    return ok && !s.hasFailed();
}

// The save file as the sink: "[info]" with its children, then the blocks at the top level.
class FileSink : public ISaveBlockSink {
public:
    explicit FileSink(CChunkFile& file) : m_file(file) {}

    bool wantsPresentation() const override { return true; }
    bool headerChild(const char* name, const uint8_t* data, size_t size, SaveBlockKind) override
    {
        // The first child opens the level below [info], the others are added beside it. The
        // counter is not reset, so a sink serves one header.
        const bool added = m_children++ == 0 ? m_file.addNamedSubChunk(name) : m_file.addNamedChunk(name);
        return added && write(data, size);
    }
    bool block(const char* name, const uint8_t* data, size_t size, SaveBlockKind) override
    {
        return m_file.addNamedChunk(name) && write(data, size);
    }

private:
    bool write(const uint8_t* data, size_t size)
    {
        return size == 0 || m_file.writeChunkData(data, int32_t(size));
    }

    CChunkFile& m_file;
    int32_t m_children = 0;
};

// The state hash as the sink: 64-bit FNV-1a over the name, the size and the bytes of every block
// and header child that is game state.
class HashSink : public ISaveBlockSink {
public:
    bool wantsPresentation() const override { return false; }
    bool headerChild(const char* name, const uint8_t* data, size_t size, SaveBlockKind kind) override
    {
        return block(name, data, size, kind);
    }
    bool block(const char* name, const uint8_t* data, size_t size, SaveBlockKind kind) override
    {
        if (kind == SaveBlockKind::Presentation)
            return true;
        // The name with its closing zero and the length go in before the data, so bytes that move
        // from the end of one block to the start of the next change what is hashed.
        m_hash = sm_hashBytes(m_hash, name, std::strlen(name) + 1);
        const uint64_t length = size;
        m_hash = sm_hashBytes(m_hash, &length, sizeof length);
        m_hash = sm_hashBytes(m_hash, data, size);
        return true;
    }
    uint64_t hash() const { return m_hash; }

private:
    uint64_t m_hash = kStateHashSeed;
};

// The state block by block: what the hash sink takes, each block kept apart.
class BlocksSink : public ISaveBlockSink {
public:
    bool wantsPresentation() const override { return false; }
    bool headerChild(const char* name, const uint8_t* data, size_t size, SaveBlockKind kind) override
    {
        // The prefix keeps the header's [map] and [misc] apart from the blocks with those names,
        // which would otherwise be numbered as repeats.
        return keep(std::string("[info]") + name, data, size, kind);
    }
    bool block(const char* name, const uint8_t* data, size_t size, SaveBlockKind kind) override
    {
        return keep(name, data, size, kind);
    }
    std::vector<StateBlock> take() { return std::move(m_blocks); }

private:
    bool keep(std::string name, const uint8_t* data, size_t size, SaveBlockKind kind)
    {
        if (kind == SaveBlockKind::Presentation)
            return true;
        // Counts the blocks kept so far under this name, with or without a number. The first
        // [networks] keeps its name, the second finds one match and becomes [networks]#2.
        int32_t same = 1;
        for (const StateBlock& block : m_blocks)
            if (block.name == name || block.name.rfind(name + "#", 0) == 0)
                ++same;
        if (same > 1)
            name += "#" + std::to_string(same);
        m_blocks.push_back(StateBlock{std::move(name), std::vector<uint8_t>(data, data + size)});
        return true;
    }

    std::vector<StateBlock> m_blocks;
};

// ---- reading helpers ----------------------------------------------------------------------------

// A failed check: the first fault is kept.
struct Fault {
    // The caller's string, which has to be empty at the start or an older message would be taken
    // for the first fault. fail() returns false, so a check can report and leave in one return
    // statement.
    std::string& text;
    bool fail(const std::string& what)
    {
        if (text.empty())
            text = what;
        return false;
    }
};

// A mark is its 16-bit length and then its letters, without a closing zero: party takes 7 bytes.
// On a match the stream moves behind it; on a mismatch it stays where it was and the expected name
// goes into the fault.
bool mark(_datastream& s, const char* expected, Fault& fault)
{
    const int32_t length = int32_t(std::strlen(expected));
    if (s.getRemaining() >= 2 + length) {
        const uint8_t* at = s.getCursor();
        if (int16_t(at[0] | (at[1] << 8)) == length && std::memcmp(at + 2, expected, size_t(length)) == 0) {
            s.skip(2 + length);
            return true;
        }
    }
    return fault.fail(std::string("_datastream check: expected mark '") + expected + "' not found...");
}

// Whether the stream's next item is the mark (a later addition an older file lacks).
bool nextIsMark(const _datastream& s, const char* expected)
{
    const int32_t length = int32_t(std::strlen(expected));
    // Looks without moving the stream or setting a fault, so the caller can go on with whatever
    // follows when the mark is absent.
    if (s.getRemaining() < 2 + length)
        return false;
    const uint8_t* at = s.getCursor();
    return int16_t(at[0] | (at[1] << 8)) == length && std::memcmp(at + 2, expected, size_t(length)) == 0;
}

// A count read from the stream that the remaining bytes (each element elementBytes) and the
// format's limit can hold.
bool count(_datastream& s, int32_t& value, int32_t elementBytes, int32_t limit, const char* what, Fault& fault)
{
    value = s.readLong();
    if (s.hasFailed())
        return fault.fail(std::string(what) + ": cut short");
    // The product is taken in 64 bits, so a large count cannot wrap around. With 8-byte elements
    // and 80 bytes left, 10 passes and 11 fails; callers can therefore resize to the value without
    // asking for more elements than the data can hold.
    if (value < 0 || value > limit || int64_t(value) * elementBytes > s.getRemaining())
        return fault.fail(std::string(what) + ": count " + std::to_string(value) + " out of range");
    return true;
}

// A read past the end marks the stream as failed but does not stop the parse, so values are read
// in groups and tested here before they are used as sizes or indexes.
bool intact(const CSerialBuffer& s, const char* what, Fault& fault)
{
    return !s.hasFailed() || fault.fail(std::string(what) + ": cut short");
}

std::vector<uint8_t> chunkBytes(CChunkFile& file)
{
    // A negative size is taken as 0. A failed read gives an empty vector, the same as an empty
    // chunk; the parsers in this file then fail at their first value and report the chunk as cut
    // short or without its start.
    std::vector<uint8_t> bytes(size_t(std::max(file.getChunkDataSize(), 0)));
    file.seekChunkData(0);
    if (!bytes.empty() && !file.readChunkData(int32_t(bytes.size()), bytes.data()))
        bytes.clear();
    return bytes;
}

// A data-stream chunk's block after its u16 0.
bool openBlock(_datastream& s, const char* name, Fault& fault)
{
    if (s.readUShort() != 0 || s.hasFailed())
        return fault.fail(std::string(name) + ": block start missing");
    return true;
}

std::string readText(CChunkFile& file)
{
    char text[kMaxTextBytes] = {};
    file.seekChunkData(0);
    file.readChunkString(0, text, int32_t(sizeof text));
    return text;
}

// ---- pass one -----------------------------------------------------------------------------------

bool parseMap(_datastream& s, SavedGame& g, Fault& fault)
{
    g.mapWidth = s.readLong();
    g.mapHeight = s.readLong();
    const int32_t layers = s.readLong();
    if (!intact(s, "[map]", fault))
        return false;
    // Sides are multiples of 32 pixels: 2048 x 1024 gives 64 x 32 cells, and that product is the
    // limit handed to rleReadGrid. A size of 0 is allowed for a level without a map, but with
    // width 0 there may be no layers.
    if (g.mapWidth < 0 || g.mapHeight < 0 || g.mapWidth > kMaxMapPixels || g.mapHeight > kMaxMapPixels ||
        g.mapWidth % 32 != 0 || g.mapHeight % 32 != 0)
        return fault.fail("[map]: map size out of range");
    if (layers < 0 || layers > kMaxLayers || (layers > 0 && g.mapWidth == 0))
        return fault.fail("[map]: layer count out of range");
    const int32_t columns = g.mapWidth / 32;
    const int32_t rows = g.mapHeight / 32;
    g.layers.resize(size_t(layers));
    std::string why;
    for (int32_t i = 0; i < layers; ++i) {
        SavedLayer& layer = g.layers[size_t(i)];
        if (s.readLong() != kSavedLayerMark)
            return fault.fail("[map]: layer mark missing");
        layer.used = s.readLong();
        if (!intact(s, "[map]", fault))
            return false;
        if (layer.used < 0 || int64_t(layer.used) > int64_t(columns) * rows)
            return fault.fail("[map]: layer used count out of range");
        if (!rleReadGrid(s, layer.tiles, int64_t(columns) * rows, why))
            return fault.fail("[map]: tiles: " + why);
        if (s.readLong() != kSavedLayerMark)
            return fault.fail("[map]: layer mark missing");
        if (!rleReadGrid(s, layer.effects, int64_t(columns) * rows, why))
            return fault.fail("[map]: effects: " + why);
        const bool tilesFit = layer.tiles.width == columns && layer.tiles.height == rows && layer.tiles.cellSize == 2;
        const bool effectsFit =
            layer.effects.width == columns && layer.effects.height == rows && layer.effects.cellSize == 1;
        // rleReadGrid bounds the number of cells but not the shape, so a 32 x 64 grid would pass
        // it for a map of 64 x 32 cells. An exact fit is needed because applyLayers puts the grid
        // into a layer created for the map's size.
        if (!tilesFit || !effectsFit)
            return fault.fail("[map]: layer grid does not fit the map");
    }
    return true;
}

bool parseBgrid(_datastream& s, SavedGame& g, Fault& fault)
{
    g.bgridCellWidth = s.readUShort();
    g.bgridCellHeight = s.readUShort();
    if (!intact(s, "[bgrid]", fault))
        return false;
    if (g.bgridCellWidth == 0 || g.bgridCellHeight == 0 || g.bgridCellWidth > 0x7FFF || g.bgridCellHeight > 0x7FFF)
        return fault.fail("[bgrid]: cell size out of range");
    // One column more than the whole cells of the map, which also covers a remainder: 100 pixels
    // in cells of 32 give 4 columns. Uses the map size from parseMap, so that chunk has to be
    // parsed first. The check above keeps the divisor from being 0.
    const int64_t columns = g.mapWidth / g.bgridCellWidth + 1;
    const int64_t rows = g.mapHeight / g.bgridCellHeight + 1;
    std::string why;
    if (!rleReadGrid(s, g.bgrid, columns * rows, why))
        return fault.fail("[bgrid]: " + why);
    if (!g.bgrid.cells.empty() && g.bgrid.cellSize != 2)
        return fault.fail("[bgrid]: cell size not 2");
    return true;
}

bool parseNetworks(_datastream& s, std::vector<SavedNetwork>& out, Fault& fault)
{
    int32_t entries = 0;
    if (!count(s, entries, 2, kMaxResNetworks, "[networks]", fault))
        return false;
    out.assign(size_t(entries), SavedNetwork{});
    for (size_t slot = 0; slot < out.size(); ++slot) {
        SavedNetwork& network = out[slot];
        const int16_t first = s.readShort();
        if (!intact(s, "[networks]", fault))
            return false;
        if (first == -1)
            continue;
        network.present = true;
        network.number = uint16_t(first);
        network.party = s.readUShort();
        s >> network.price.fYellow >> network.price.fBlue >> network.price.fGreen >> network.price.fRed;
        if (!intact(s, "[networks]", fault))
            return false;
        if (network.number >= kMaxResNetworks || network.party >= kPartyRecordCount)
            return fault.fail("[networks]: network number or party out of range");
        // applyNetworks stores this number in the member objects, so it has to agree with the
        // network's position in the list; the check also rules out two networks with one number.
        if (network.number != slot)
            return fault.fail("[networks]: network number not its slot");
        const _PRICE& p = network.price;
        // Any bit pattern can stand in the file; a NaN or an infinity in the stock would spread
        // through later sums.
        if (!std::isfinite(p.fGreen) || !std::isfinite(p.fRed) || !std::isfinite(p.fBlue) || !std::isfinite(p.fYellow))
            return fault.fail("[networks]: stock not a finite number");
        int32_t members = 0;
        if (!count(s, members, 2, kObjectNumbers, "[networks] members", fault))
            return false;
        network.members.resize(size_t(members));
        for (uint16_t& member : network.members) {
            member = s.readUShort();
            if (member != 0xFFFF && member >= kObjectNumbers)
                return fault.fail("[networks]: member number out of range");
        }
    }
    return intact(s, "[networks]", fault);
}

bool parseTriggers(_datastream& s, SavedGame& g, Fault& fault)
{
    int32_t triggers = 0;
    // Three 16-bit words make 6 bytes a trigger. The next id between the count and the triggers is
    // not part of that sum; if it makes the data too short, the check at the end catches it.
    if (!count(s, triggers, 6, kMaxTriggers, "[triggers]", fault))
        return false;
    g.nextTriggerId = s.readUShort();
    for (int32_t i = 0; i < triggers; ++i) {
        const uint16_t fired = s.readUShort();
        const int16_t value = int16_t(s.readUShort());
        const uint16_t id = s.readUShort();
        if (fired > 1)
            return fault.fail("[triggers]: fired flag not 0 or 1");
        g.triggers.emplace_back(id, value, uint8_t(fired));
    }
    return intact(s, "[triggers]", fault);
}

// The fog map after "fowmapwanted", read into a map of the stored size.
bool parseFowMap(_datastream& s, SavedParty& party, Fault& fault)
{
    // Peek the stored grid's size: mark "fowmap", text "mrb", i16 cell size, i32 width, height.
    const int32_t start = s.getPosition();
    // These marks and sizes are read to check the dimensions before a map of that size is
    // allocated; the stream then goes back to the start, since load() reads the whole form again
    // itself.
    if (!mark(s, "fowmap", fault) || !mark(s, "mrb", fault))
        return false;
    s.readShort();
    const int32_t width = s.readLong();
    const int32_t height = s.readLong();
    if (!intact(s, "[parties] fog map", fault))
        return false;
    const int32_t maxCells = kMaxMapPixels / kFowCellSize + 2;
    if (width < 2 || height < 2 || width > maxCells || height > maxCells)
        return fault.fail("[parties]: fog map size out of range");
    s.seek(start);
    // The constructor takes pixels, and the stored grid has 2 cells more on each axis than those
    // pixels fill, so 66 cells stand for 64 times kFowCellSize. The lower limit of 2 above keeps
    // the size from going negative.
    party.fowMap = std::make_unique<CFOWMap>((width - 2) * kFowCellSize, (height - 2) * kFowCellSize);
    if (!party.fowMap->load(s))
        return fault.fail("[parties]: fog map damaged");
    return true;
}

template <typename T>
bool parseList(_datastream& s, std::vector<T>& out, int32_t limit, const char* what, Fault& fault)
{
    int32_t n = 0;
    // Uses the size of T as the size in the file, so it suits element types that the stream stores
    // at their own width, such as the 16-bit and 32-bit lists here.
    if (!count(s, n, int32_t(sizeof(T)), limit, what, fault))
        return false;
    out.resize(size_t(n));
    for (T& value : out)
        s >> value;
    return true;
}

bool parseParties(_datastream& s, SavedGame& g, Fault& fault)
{
    if (!openBlock(s, "[parties]", fault))
        return false;
    if (s.readLong() != kPartyRecordCount)
        return fault.fail("[parties]: party count not 9");
    for (int32_t i = 0; i < kPartyRecordCount; ++i) {
        SavedParty& party = g.parties[size_t(i)];
        if (!mark(s, "party", fault))
            return false;
        s >> party.revealAll >> party.active >> party.flags >> party.damageTaken;
        s >> party.supplyBound >> party.supply >> party.network >> party.race;
        if (!intact(s, "[parties]", fault))
            return false;
        if (party.active > 1 || party.revealAll > 1)
            return fault.fail("[parties]: flag not 0 or 1");
        if (i != 0 && party.active && (!mark(s, "fowmapwanted", fault) || !parseFowMap(s, party, fault)))
            return false;
        std::vector<int32_t> freeUnits;
        if (!mark(s, "uff", fault) || !parseList(s, freeUnits, kMaxItemBits, "[parties] free units", fault))
            return false;
        for (int32_t type : freeUnits) {
            // The party keeps 16-bit types while the file holds 32-bit ones; the check keeps a
            // value such as 70000 from turning into 4464, another type, when it is cut down.
            if (type < INT16_MIN || type > INT16_MAX)
                return fault.fail("[parties]: free unit type out of range");
            party.freeUnits.push_back(int16_t(type));
        }
        if (!mark(s, "upgrades", fault) || !parseList(s, party.upgrades, kMaxItemBits, "[parties] upgrades", fault))
            return false;
        if (!mark(s, "upgradeQueue", fault))
            return false;
        for (int16_t& item : party.upgradeQueue)
            item = s.readShort();
        if (!mark(s, "silodata", fault))
            return false;
        s >> party.siloData[0] >> party.siloData[1];
        if (!mark(s, "sd/opsids", fault) || !parseList(s, party.opsIds, kMaxItemBits, "[parties] opsids", fault))
            return false;
        int32_t bits = 0;
        if (!mark(s, "itemEnabled", fault) || !count(s, bits, 1, kMaxItemBits, "[parties] item bits", fault))
            return false;
        party.itemEnabled.resize(size_t(bits));
        // Each item is a byte in the file, with any value but 0 taken as enabled.
        for (int32_t b = 0; b < bits; ++b)
            party.itemEnabled[size_t(b)] = s.readUChar() != 0;
        if (!mark(s, "buildingrestrictions", fault) ||
            !parseList(s, party.buildingRestrictions, kMaxItemBits, "[parties] restrictions", fault))
            return false;
        if (!mark(s, "/party", fault))
            return false;
    }
    return intact(s, "[parties]", fault);
}

bool parseGridHead(_datastream& s, const char* kind, int16_t index, const SavedGame& g, SavedSectorGrid& grid,
                   Fault& fault)
{
    if (!mark(s, kind, fault))
        return false;
    grid.index = s.readUShort();
    s >> grid.cellWidth >> grid.cellHeight >> grid.rows >> grid.columns >> grid.built;
    if (!intact(s, "[sectors]", fault))
        return false;
    if (grid.index != uint16_t(index) || grid.cellWidth != kSectorCellSize || grid.cellHeight != kSectorCellSize)
        return fault.fail("[sectors]: grid head does not fit");
    // The grids of a level without a map have no cells.
    const bool none = grid.rows == 0 && grid.columns == 0 && (g.mapWidth == 0 || g.mapHeight == 0);
    // A grid has one row and one column beyond the whole cells of the map, so rows equal mapHeight
    // / kSectorCellSize + 1. applySectors builds its grids from the same map size, and a file with
    // other dimensions would not line up with them cell by cell.
    if (!none && (grid.rows != g.mapHeight / kSectorCellSize + 1 || grid.columns != g.mapWidth / kSectorCellSize + 1))
        return fault.fail("[sectors]: rows or columns do not fit the level");
    return true;
}

bool parseObjectGrid(_datastream& s, int16_t index, const SavedGame& g, SavedSectorGrid& grid, Fault& fault)
{
    if (!parseGridHead(s, "objsectors", index, g, grid, fault))
        return false;
    // Bounded by the head check, which ties rows and columns to the map size. With no columns the
    // vector is empty, the loop is skipped and the modulo below is not reached.
    grid.cells.resize(size_t(grid.rows) * size_t(grid.columns));
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        SavedSectorCell& cell = grid.cells[i];
        if (!mark(s, "sector", fault))
            return false;
        int32_t bits = 0;
        s >> cell.x >> cell.y >> bits;
        if (!intact(s, "[sectors]", fault))
            return false;
        if (cell.x != int32_t(i) % grid.columns || cell.y != int32_t(i) / grid.columns)
            return fault.fail("[sectors]: cell position does not fit");
        // 8192 bits are stored as 8192 / 8 + 1 = 1025 bytes, one more than the bits need, and the
        // reader has to take that extra byte too or the following count would be read one byte
        // off.
        if (bits != kSectorBits || s.getRemaining() < bits / 8 + 1)
            return fault.fail("[sectors]: bit array not 8192 bits");
        cell.bits.resize(size_t(bits / 8 + 1));
        s.readBlock(cell.bits.data(), int32_t(cell.bits.size()));
        int32_t refs = 0;
        if (!count(s, refs, 8, kObjectNumbers, "[sectors] references", fault))
            return false;
        cell.refs.resize(size_t(refs));
        for (_REFOBJ& ref : cell.refs) {
            ref.sObjNr = s.readShort();
            s.readShort();
            ref.lUniqueId = s.readLong();
            if (ref.sObjNr < 0 || ref.sObjNr >= kObjectNumbers)
                return fault.fail("[sectors]: reference out of range");
        }
        cell.count = s.readLong();
        if (!intact(s, "[sectors]", fault))
            return false;
        if (cell.count != refs)
            return fault.fail("[sectors]: entry count does not fit");
    }
    return true;
}

bool parseOpsIdGrid(_datastream& s, int16_t index, const SavedGame& g, SavedSectorGrid& grid, Fault& fault)
{
    if (!parseGridHead(s, "opsidsectors", index, g, grid, fault))
        return false;
    grid.cells.resize(size_t(grid.rows) * size_t(grid.columns));
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        SavedSectorCell& cell = grid.cells[i];
        if (!mark(s, "sector", fault))
            return false;
        s >> cell.x >> cell.y >> cell.count;
        int32_t entries = 0;
        if (!count(s, entries, 20, kObjectNumbers, "[sectors] opsid entries", fault))
            return false;
        if (cell.x != int32_t(i) % grid.columns || cell.y != int32_t(i) / grid.columns || cell.count != entries)
            return fault.fail("[sectors]: opsid cell does not fit");
        cell.opsIds.resize(size_t(entries));
        for (_OPSIDENTRY& entry : cell.opsIds) {
            // The two longs are the fixed 8 bytes the writer puts before each entry. hObjExt below
            // is not a handle yet but a flag: applyOpsIdGrid replaces a value other than 0 with
            // the holder's current handle.
            s.readLong();
            s.readLong();
            entry.opsId = s.readLong();
            entry.count = s.readLong();
            entry.hObjExt = s.readULong();
        }
    }
    return intact(s, "[sectors]", fault);
}

bool parseSectors(_datastream& s, SavedGame& g, Fault& fault)
{
    if (!openBlock(s, "[sectors]", fault) || !mark(s, "psectors", fault))
        return false;
    if (s.readLong() != kPartyRecordCount)
        return fault.fail("[sectors]: party grid count not 9");
    for (SavedSectorGrid& grid : g.psectors)
        if (!mark(s, "psector", fault) || !parseObjectGrid(s, kGridParty, g, grid, fault))
            return false;
    return mark(s, "pbsectors", fault) && parseObjectGrid(s, kGridProbe, g, g.pbsectors, fault) &&
           mark(s, "tsectors", fault) && parseObjectGrid(s, kGridTerrain, g, g.tsectors, fault) &&
           mark(s, "ssectors", fault) && parseObjectGrid(s, kGridFurther, g, g.ssectors, fault) &&
           mark(s, "osectors", fault) && parseOpsIdGrid(s, kGridOpsId, g, g.osectors, fault) &&
           mark(s, "osectors_lp", fault) && parseOpsIdGrid(s, kGridOpsIdLast, g, g.osectorsLastPos, fault) &&
           mark(s, "/psectors", fault);
}

// Runs the owner's reader on a scratch instance; on success the bytes it took are kept for pass two.
template <typename Read>
bool takeBlock(_datastream& s, std::vector<uint8_t>& kept, const char* what, Fault& fault, Read read)
{
    // The bytes cannot be cut out in advance, because no length stands before these blocks; how
    // far the owner's reader got is what gives the end. Pass two then loads the kept copy into the
    // live object.
    const int32_t start = s.getPosition();
    if (!read(s) || s.hasFailed())
        return fault.fail(std::string("[misc]: ") + what + " damaged");
    kept.assign(s.getData() + start, s.getData() + s.getPosition());
    return true;
}

std::unique_ptr<CContentLog> scratchLog(int32_t entry)
{
    const CContentLog* log = HudLogSaveEntries()[entry].log;
    // Same concrete type as the live log, as each type may read its block differently. The scratch
    // copy is thrown away after it has shown where the block ends, and the live log is left
    // untouched.
    if (dynamic_cast<const CGameDialog*>(log))
        return std::make_unique<CGameDialog>();
    if (dynamic_cast<const CMapProgress*>(log))
        return std::make_unique<CMapProgress>();
    return std::make_unique<CGameLog>(false);
}

bool parseMisc(_datastream& s, SavedGame& g, Fault& fault)
{
    SavedMisc& m = g.misc;
    if (!openBlock(s, "[misc]", fault) || !mark(s, "sfader", fault))
        return false;
    if (!s.readBlock(m.fader.data(), int32_t(m.fader.size())))
        return fault.fail("[misc]: fader cut short");
    if (!mark(s, "prelations", fault))
        return false;
    const int32_t relations = s.getPosition();
    // Read ahead and undone by the seek below, so that the relations' own reader starts at the
    // size again once it is known to match.
    if (s.readShort() != kPartyCount)
        return fault.fail("[misc]: relation size not 9");
    s.seek(relations);
    if (!m.relations.read(s))
        return fault.fail("[misc]: relations cut short");
    if (!mark(s, "cinescope", fault))
        return false;
    s >> m.cineScope.flag >> m.cineScope.word >> m.cineScope.height >> m.cineScope.time;
    if (!intact(s, "[misc] cinescope", fault))
        return false;
    const HudLogSaveEntry* logs = HudLogSaveEntries();
    for (int32_t i = 0; i < kHudLogSaveEntries; ++i) {
        if (!mark(s, logs[i].key, fault))
            return false;
        auto scratch = scratchLog(i);
        if (!takeBlock(s, m.logs[size_t(i)], logs[i].key, fault, [&](_datastream& in) { return scratch->load(in); }))
            return false;
    }
    if (!mark(s, "ui", fault))
        return false;
    m.inputEnabled = s.readUChar();
    if (!mark(s, "cam", fault))
        return false;
    if (!s.readBlock(m.camera.data(), kSavedCameraBytes))
        return fault.fail("[misc]: camera cut short");
    if (!mark(s, "gevents", fault))
        return false;
    // The events' own reader takes what a count allows; the count is checked here first.
    const int32_t events = s.getPosition();
    if (!mark(s, "gev", fault))
        return false;
    // Skips the value between the mark and the count; the stream then returns to the mark for the
    // full read.
    s.readLong();
    int32_t n = 0;
    if (!count(s, n, kGameEventBytes, kMaxItemBits, "[misc] game events", fault))
        return false;
    s.seek(events);
    if (!m.events.read(s))
        return fault.fail("[misc]: game events damaged");
    if (!mark(s, "kbinds", fault))
        return false;
    if (!takeBlock(s, m.keyBindings, "key bindings", fault,
                   [](_datastream& in) { return saveGameShell().checkKeyBindings(in); }))
        return false;
    if (!mark(s, "partycolors", fault))
        return false;
    for (auto& table : m.partyColors)
        for (uint32_t& entry : table)
            entry = s.readULong();
    return intact(s, "[misc] party colours", fault);
}

// "[scriptstate]": the script's own record, then the mark "fthreads", a count and the ids. The tail
// is found from the end so that the script's record is kept whole for its reader.
bool parseScriptState(const std::vector<uint8_t>& bytes, SavedGame& g, Fault& fault)
{
    // The mark as stored: its length 8 as a little-endian word, then the letters, 10 bytes without
    // the closing zero. The literal is split because f is a hex digit and would otherwise be taken
    // into the escape before it.
    static constexpr char kMark[] = "\x08\x00" "fthreads";
    constexpr int32_t kMarkBytes = 10;
    const int32_t size = int32_t(bytes.size());
    if (size < 2 || bytes[0] != 0 || bytes[1] != 0)
        return fault.fail("[scriptstate]: block start missing");
    // Tries each possible number of ids from 0 up. For n = 2 the tail is 10 + 4 + 8 = 22 bytes, so
    // the mark is looked for at size - 22. The loop ends when the tail would reach into the
    // leading 2 bytes, and the product is taken in 64 bits.
    for (int32_t n = 0; int64_t(2) + kMarkBytes + 4 + int64_t(n) * 4 <= size; ++n) {
        const int32_t at = size - 4 * n - 4 - kMarkBytes;
        if (std::memcmp(bytes.data() + at, kMark, kMarkBytes) != 0)
            continue;
        _datastream tail(bytes.data() + at + kMarkBytes, 4 + 4 * n);
        // The count has to match the distance from the end as well, so script data that happens to
        // contain the mark's bytes is passed over unless both agree.
        if (tail.readLong() != n)
            continue;
        g.frozenThreads.resize(size_t(n));
        for (int32_t& id : g.frozenThreads)
            id = tail.readLong();
        // Leaves out the leading 16-bit 0, so the script's reader gets its own record alone. The
        // record's content is not checked here; one that does not fit shows up as late as pass
        // two, where it is logged.
        g.scriptState.assign(bytes.begin() + 2, bytes.begin() + at);
        return true;
    }
    return fault.fail("_datastream check: expected mark 'fthreads' not found...");
}

// Reached when the chunk is present; a damaged chunk then refuses the whole save, while an absent
// one is accepted. hasSimState is set after the closing mark, and sm_applySaveGame uses these
// values when it is set.
bool parseSimState(_datastream& s, SavedGame& g, Fault& fault)
{
    if (!openBlock(s, kSimStateChunk, fault) || !mark(s, "random", fault))
        return false;
    g.randomState = s.readULong();
    int32_t lines = 0;
    if (!mark(s, "eventlines", fault) ||
        !count(s, lines, kSavedEventLineBytes, kMaxItemBits, "[simstate] event lines", fault))
        return false;
    for (int32_t i = 0; i < lines; ++i) {
        _EVENTLINE line;
        s >> line.lObjNr >> line.lUniqueId >> line.lEventAndLine >> line.lDelay;
        // -1 passes as a number that names no record; other values have to be valid record
        // numbers.
        if (line.lObjNr < -1 || line.lObjNr >= kObjectNumbers)
            return fault.fail("[simstate]: event line object out of range");
        g.eventQueue.push_back(line);
    }
    if (!mark(s, "counters", fault) ||
        !parseList(s, g.simCounters, kMaxSimCounters, "[simstate] counters", fault))
        return false;
    RouteServerState& routes = g.routes;
    int32_t steps = 0;
    if (!mark(s, "routes", fault) || !count(s, steps, kSavedRouteStepBytes, kMaxItemBits, "[simstate] route steps", fault))
        return false;
    routes.steps.resize(size_t(steps));
    for (_ROUTESTEP& step : routes.steps) {
        for (_REFOBJ* ref : {&step.owner, &step.refA, &step.refB}) {
            s >> ref->sObjNr >> ref->lUniqueId;
            if (ref->sObjNr < -1 || ref->sObjNr >= kObjectNumbers)
                return fault.fail("[simstate]: route step object out of range");
        }
        s >> step.time >> step.command >> step.p[0] >> step.p[1];
    }
    int32_t reserved = 0;
    if (!count(s, reserved, kSavedReservedPointBytes, kMaxItemBits, "[simstate] reserved points", fault))
        return false;
    routes.reserved.resize(size_t(reserved));
    for (_RESERVEDPOINT& point : routes.reserved)
        s >> point.cellX >> point.cellY >> point.sOpsId >> point.life;
    int32_t recent = 0;
    if (!count(s, recent, 12, CRouteServer::kRecentPoints, "[simstate] recent points", fault))
        return false;
    routes.recent.resize(size_t(recent));
    for (_curvepoint& point : routes.recent)
        s >> point.x >> point.y >> point.z;
    uint8_t cold = 1;
    s >> routes.recentIndex >> routes.expiryElapsed >> cold;
    routes.cold = cold != 0;
    if (!intact(s, kSimStateChunk, fault))
        return false;
    if (routes.recentIndex < 0 || routes.recentIndex >= CRouteServer::kRecentPoints)
        return fault.fail("[simstate]: recent point index out of range");
    int32_t free = 0;
    if (!mark(s, "freeorder", fault) || !count(s, free, 2, kObjectNumbers, "[simstate] free records", fault))
        return false;
    g.freeOrder.resize(size_t(free));
    for (int16_t& number : g.freeOrder) {
        number = s.readShort();
        // restoreListOrder uses these numbers as indexes into a table of kObjectNumbers entries
        // without testing them again, so the range has to be settled here and, for the list
        // orders, below.
        if (number < 0 || number >= kObjectNumbers)
            return fault.fail("[simstate]: free record out of range");
    }
    if (!mark(s, "partytickers", fault))
        return false;
    for (auto& tickers : g.partyTickers)
        for (_ticker& ticker : tickers) {
            uint8_t repeat = 0;
            uint8_t paused = 0;
            s >> ticker.period >> ticker.elapsed >> repeat >> paused;
            ticker.repeat = repeat != 0;
            ticker.paused = paused != 0;
            if (ticker.elapsed < -1 || ticker.period < 0)
                return fault.fail("[simstate]: party ticker out of range");
        }
    // Without this section listOrders stays empty and the walked lists are not reordered. With it
    // there may be up to as many orders as walkedLists() has lists, each taking at least the 4
    // bytes of its own count.
    if (nextIsMark(s, "listorder")) {
        int32_t lists = 0;
        if (!mark(s, "listorder", fault) || !count(s, lists, 4, int32_t(walkedLists().size()), "[simstate] lists", fault))
            return false;
        g.listOrders.resize(size_t(lists));
        for (std::vector<int16_t>& order : g.listOrders) {
            int32_t members = 0;
            if (!count(s, members, 2, kObjectNumbers, "[simstate] list members", fault))
                return false;
            order.resize(size_t(members));
            for (int16_t& number : order) {
                number = s.readShort();
                if (number < 0 || number >= kObjectNumbers)
                    return fault.fail("[simstate]: list member out of range");
            }
        }
    }
    if (!mark(s, "/simstate", fault))
        return false;
    g.hasSimState = true;
    return intact(s, kSimStateChunk, fault);
}

// Reads the top-level chunks in their order; false when one is missing or out of place.
bool collectTopChunks(CChunkFile& file, std::array<CChunkHeader, kTopChunkCount>& headers, Fault& fault)
{
    if (!file.gotoFirstChunk())
        return fault.fail("no chunks");
    // The order is part of the format. The headers are kept by position, not by name, as
    // [networks] occurs twice; sm_parseSaveGame later jumps back to them. On success the file
    // stands at the last of these chunks, from where the optional ones are looked for.
    for (int32_t i = 0; i < kTopChunkCount; ++i) {
        if (i > 0 && !file.gotoNextChunk())
            return fault.fail(std::string("chunk '") + kTopChunks[i] + "' missing");
        if (std::strcmp(file.getHeader().name, kTopChunks[i]) != 0)
            return fault.fail(std::string("chunk '") + kTopChunks[i] + "' missing");
        headers[size_t(i)] = file.getHeader();
    }
    return true;
}

// ---- pass two -----------------------------------------------------------------------------------

void applyLayers(SavedGame& g)
{
    CLevelData* level = currentLevelData();
    if (!level)
        return;
    level->clear();
    if (g.mapWidth <= 0 || g.mapHeight <= 0)
        return;
    level->create(g.mapWidth, g.mapHeight, int32_t(g.layers.size()));
    for (int32_t i = 0; i < int32_t(g.layers.size()); ++i) {
        CMinTileLayer& layer = level->layer(i);
        rleApplyGrid(g.layers[size_t(i)].tiles, layer.tiles);
        rleApplyGrid(g.layers[size_t(i)].effects, layer.effects);
        layer.used = g.layers[size_t(i)].used;
    }
    // Runs once after the last layer is in place, so it sees the tiles and used counts of the
    // whole map.
    level->rebuildDerivedGrids();
}

void applyParties(SavedGame& g)
{
    for (int32_t i = 0; i < kPartyRecordCount; ++i) {
        SavedParty& saved = g.parties[size_t(i)];
        _PARTY& party = g_parties[i];
        party.bRevealAll = saved.revealAll;
        party.lPartyFlags = saved.flags;
        party.lDamageTaken = saved.damageTaken;
        party.sSupplyBound = int16_t(saved.supplyBound);
        party.sSupply = int16_t(saved.supply);
        party.sMainNetwork = int16_t(saved.network);
        party.sRace = int16_t(saved.race);
        // Comes before the fog map is put in: whatever map the call sets up is replaced by the
        // saved one, not the other way round.
        enableParty(i, saved.active != 0);
        if (saved.fowMap)
            party.pFowMap = std::move(saved.fowMap);
        party.unitsForFree = std::move(saved.freeUnits);
        party.itemStates.assign(saved.upgrades.begin(), saved.upgrades.end());
        party.upgradeQueue = saved.upgradeQueue;
        party.siloData = saved.siloData;
        party.opsIdList = std::move(saved.opsIds);
        party.itemEnabled = std::move(saved.itemEnabled);
        party.buildingRestrictions = std::move(saved.buildingRestrictions);
    }
}

void applyBgrid(SavedGame& g)
{
    CBuildingGrid& grid = buildingGrid();
    // A grid without cells is given a small one first, whose size does not matter because
    // rleApplyGrid below replaces it with the saved cells or with none.
    if (!grid.cells().hasCells())
        grid.create(10, 10);
    grid.cellWidth = int16_t(g.bgridCellWidth);
    grid.cellHeight = int16_t(g.bgridCellHeight);
    rleApplyGrid(g.bgrid, grid.cells());
}

// Runs after sm_applyChunks, because it looks members up by record number in the restored world.
// The existing networks are deleted, and the list gets its saved length with the empty slots
// included.
void applyNetworks(SavedGame& g)
{
    CResNetworks& networks = resNetworks();
    networks.deleteAll();
    networks.setSize(int32_t(g.networks.size()));
    for (size_t i = 0; i < g.networks.size(); ++i) {
        const SavedNetwork& saved = g.networks[i];
        if (!saved.present)
            continue;
        auto network = std::make_unique<CResNetwork>();
        network->sNr = int16_t(saved.number);
        network->sParty = int16_t(saved.party);
        network->stock = saved.price;
        for (uint16_t member : saved.members) {
            _OBJECT* object = member == 0xFFFF ? nullptr : objectWorld().mainObject(member);
            // Skips the 0xFFFF of older saves and records that hold no live object, recognised by
            // a unique id of -1. The rest get the network's number as well, so object and network
            // refer to each other.
            if (!object || object->lUniqueId == -1)
                continue;
            network->members.add(object);
            object->sResNetIndex = int16_t(saved.number);
        }
        networks.place(std::move(network));
    }
}

void applyObjectGrid(const SavedSectorGrid& saved, CSectors& grid)
{
    grid.restoreHead(saved.cellWidth, saved.cellHeight, saved.built);
    for (size_t i = 0; i < saved.cells.size() && i < grid.cells().size(); ++i) {
        const SavedSectorCell& cell = saved.cells[i];
        static_cast<CObjectSector&>(*grid.cells()[i]).restore(cell.bits.data(), cell.refs, cell.count);
    }
}

void applyOpsIdGrid(const SavedSectorGrid& saved, CSectors& grid)
{
    grid.restoreHead(saved.cellWidth, saved.cellHeight, saved.built);
    CObjectWorld& world = objectWorld();
    for (size_t i = 0; i < saved.cells.size() && i < grid.cells().size(); ++i) {
        std::vector<_OPSIDENTRY> entries = saved.cells[i].opsIds;
        for (_OPSIDENTRY& entry : entries) {
            // 0 means the entry had no record when it was saved, and stays 0. For others the
            // current handle is taken from the object that holds the opsid, so the objects and the
            // opsid map have to be restored before this runs.
            if (!entry.hObjExt)
                continue;
            // Opsids with bit 30 keep no record; an opsid no object holds any more loses it.
            const _OBJECT* holder = (entry.opsId & 0x40000000) ? nullptr : world.opsIds.find(entry.opsId);
            entry.hObjExt = holder ? holder->hObjExt : 0;
            if (!holder && !(entry.opsId & 0x40000000))
                dbgLog("[E] opsid: %d not found in g_opsIds, group: %d, party: %d ... \n", int(entry.opsId), -1, -1);
        }
        static_cast<COpsIdSector&>(*grid.cells()[i]).restore(std::move(entries), saved.cells[i].count);
    }
}

void applySectors(SavedGame& g)
{
    CObjectWorld& world = objectWorld();
    // The grids are made for the saved map size before they are filled, since the apply functions
    // fill the cells that are there.
    world.createSectorGrids(g.mapWidth, g.mapHeight);
    for (int32_t i = 0; i < kPartyRecordCount; ++i)
        applyObjectGrid(g.psectors[size_t(i)], world.psectors[size_t(i)]);
    applyObjectGrid(g.pbsectors, world.pbsectors);
    applyObjectGrid(g.tsectors, world.tsectors);
    applyObjectGrid(g.ssectors, world.ssectors);
    applyOpsIdGrid(g.osectors, world.osectors);
    applyOpsIdGrid(g.osectorsLastPos, world.osectorsLastPos);
}

void applyFader(const std::array<uint8_t, CScreenFader::kSaveSize>& bytes)
{
    _datastream s(bytes.data(), int32_t(bytes.size()));
    g_screenFader.load(s);
}

void applyMisc(SavedGame& g)
{
    SavedMisc& m = g.misc;
    applyFader(m.fader);
    g_partyRelations = m.relations;
    const HudLogSaveEntry* logs = HudLogSaveEntries();
    for (int32_t i = 0; i < kHudLogSaveEntries; ++i) {
        _datastream s(m.logs[size_t(i)].data(), int32_t(m.logs[size_t(i)].size()));
        // Loads the bytes that pass one already ran through a scratch log of the same type, so the
        // result is not tested again here.
        logs[i].log->load(s);
    }
    gameEvents().clear();
    for (const _GAMEEVENT& event : m.events.events())
        gameEvents().append(event);
    _datastream bindings(m.keyBindings.data(), int32_t(m.keyBindings.size()));
    saveGameShell().loadKeyBindings(bindings);
    uint32_t* colorTables[] = {g_partyColorShades, g_partyColorShadesMinimap, g_partyColors};
    for (int32_t t = 0; t < 3; ++t)
        std::copy(m.partyColors[size_t(t)].begin(), m.partyColors[size_t(t)].end(), colorTables[t]);
    // Tables 3 to 6 of the staging belong to these factors. The words were read as the floats'
    // bits, so they are copied as bytes; a plain assignment would convert the number instead.
    float* factors[] = {g_partyColorFactor1, g_partyColorFactor2, g_partyColorFactor3, g_partyColorFactor4};
    for (int32_t t = 0; t < 4; ++t)
        for (int32_t i = 0; i < 9; ++i)
            std::memcpy(&factors[t][i], &m.partyColors[size_t(3 + t)][size_t(i)], 4);
    installGfxPartyColors();
}

void applyHeaderState(const SaveHeader& header)
{
    CObjectWorld& world = objectWorld();
    world.uniqueIdCounter = header.misc.uniqueIdCounter;
    world.keyCounter = header.misc.keyCounter;
    // A header without [qs] clears the groups, so those of the game played before the load do not
    // stay.
    if (header.hasQs) {
        _datastream qs(header.qs.data(), int32_t(header.qs.size()));
        g_quickSelect.load(qs);
    } else {
        g_quickSelect.clear();
    }
}

// A list's members in the saved order; those the saved order does not name follow as they are.
void restoreListOrder(_OBJECTPTRS* list, const std::vector<int16_t>& saved)
{
    // Maps a record number to its saved position. Saved order 7, 3 with a list of 3, 5, 7 gives
    // the keys 1, 2 and 0, so the list becomes 7, 3, 5: the unnamed 5 gets a key past the saved
    // ones. A number saved twice keeps its first place.
    std::vector<int64_t> place(size_t(kObjectNumbers), -1);
    for (size_t i = 0; i < saved.size(); ++i)
        if (place[size_t(saved[i])] < 0)
            place[size_t(saved[i])] = int64_t(i);
    std::vector<std::pair<int64_t, _OBJECT*>> keyed;
    int64_t unnamed = int64_t(saved.size());
    forEachObjectPtr(list, [&](_OBJECT* object) {
        const bool named = object->sObjNr >= 0 && object->sObjNr < kObjectNumbers && place[size_t(object->sObjNr)] >= 0;
        keyed.emplace_back(named ? place[size_t(object->sObjNr)] : unnamed++, object);
        return 0;
    });
    sortObjectPtrsByKeys(list, keyed);
}

// Where a save is read: the write root's copy first, then the game folder's.
std::string readPathOf(const char* path)
{
    std::string inRoot;
    // Resolving alone is not enough: if the copy under the write root cannot be opened, the path
    // is returned as given.
    if (platform::resolveInRoot(platform::writeRoot(), path, inRoot) && platform::canOpenFile(inRoot, false))
        return inRoot;
    return path;
}

bool isNameChar(char c)
{
    // The cast is needed because isalnum is undefined for negative char values. Path separators
    // are not in the set, so a name that passes cannot reach into another folder.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.';
}

}  // namespace

// ---- shell ----------------------------------------------------------------------------------------

void ISaveGameShell::saveKeyBindings(_datastream& stream)
{
    stream.writeText("kbind");
    stream.writeLong(0);
    stream.writeText("/kbind");
}

// Accepts the form that saveKeyBindings of this class writes: a count of 0 between the marks. A
// block with entries is refused, since nothing here knows how long they are. The fault text is
// dropped, as takeBlock makes its own.
bool ISaveGameShell::checkKeyBindings(_datastream& stream)
{
    std::string ignored;
    Fault fault{ignored};
    return mark(stream, "kbind", fault) && stream.readLong() == 0 && mark(stream, "/kbind", fault);
}

// The objects go first, then the pools are set up again and the opsid map is emptied, so that
// sm_applyChunks starts from a world without old entries. A shell that overrides this has to leave
// the world in such a state.
void ISaveGameShell::beginLoad(SaveGameLevel&)
{
    CObjectWorld& world = objectWorld();
    world.deleteAllObjects();
    world.setUpPools();
    world.opsIds.clear();
}

int32_t g_minimapSwitch = 1;

ISaveGameShell& saveGameShell()
{
    return g_shell ? *g_shell : g_defaultShell;
}

// Passing null goes back to the default shell. The pointer is borrowed, so the object has to stay
// alive as long as it is set.
void setSaveGameShell(ISaveGameShell* shell)
{
    g_shell = shell;
}

// Defined here, where SavedGame is a complete type; code that holds a SavedGamePtr can then delete
// it without seeing the struct.
void SavedGameDeleter::operator()(SavedGame* saved) const
{
    delete saved;
}

// ---- public -------------------------------------------------------------------------------------

bool sm_isSaveGamePath(const char* path)
{
    if (!path)
        return false;
    const std::string text = path;
    const std::string folder = std::string(kSaveGameFolder) + "\\";
    // Leaves at least 4 characters for the name, so the last three can be taken as the extension
    // and one more stands before it: a.sg is the shortest form.
    if (text.size() <= folder.size() + 3)
        return false;
    // The path's letters are lowered but the folder's are not, so the match counts on
    // kSaveGameFolder being written in lower case.
    for (size_t i = 0; i < folder.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != folder[i])
            return false;
    const std::string name = text.substr(folder.size());
    const std::string ext = name.substr(name.size() - 3);
    if (!(ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 's' &&
          std::tolower(static_cast<unsigned char>(ext[2])) == 'g'))
        return false;
    // Names over 200 characters, names with a leading dot and names with two dots in a row are
    // refused. The character check that follows also keeps a further separator out, so the file
    // lies directly in the save folder.
    if (name.size() > 200 || name[0] == '.' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (!isNameChar(c))
            return false;
    return true;
}

bool sm_writeSaveHeader(CChunkFile& file, const char* saveName)
{
    FileSink sink(file);
    // The [info] chunk has a 16-bit 0 of its own before its children. The children are written one
    // level down, so the file has to go back to the parent before the blocks are added at the top
    // level.
    const bool ok = file.addNamedChunk("[info]") && file.writeChunkUShort(0) && writeHeaderChildren(sink, saveName);
    return ok && file.gotoParentChunk();
}

// Takes the children in whatever order they come and passes over names it does not know. It reads
// nothing beyond [info], so a header can be read without the rest of the save. After the walk the
// file goes back to the parent level.
bool sm_readSaveHeader(CChunkFile& file, SaveHeader& header, std::string& text)
{
    Fault fault{text};
    header = SaveHeader{};
    if (!file.gotoFirstChunk() || std::strcmp(file.getHeader().name, "[info]") != 0)
        return fault.fail("chunk '[info]' missing");
    if (!file.gotoSubChunk())
        return fault.fail("[info]: children missing");
    bool hasName = false, hasDate = false, hasMap = false, hasMisc = false;
    // A damaged file may link its chunks in a circle: the walk stops after the children a header
    // can have.
    int32_t children = 0;
    do {
        if (++children > kMaxInfoChildren)
            return fault.fail("[info]: too many children");
        const char* name = file.getHeader().name;
        std::vector<uint8_t> bytes = chunkBytes(file);
        _datastream s(bytes.data(), int32_t(bytes.size()));
        if (std::strcmp(name, "[name]") == 0) {
            header.name = readText(file);
            hasName = true;
        } else if (std::strcmp(name, "[date]") == 0) {
            for (uint16_t& value : header.date)
                value = s.readUShort();
            if (s.hasFailed() || header.date[1] < 1 || header.date[1] > 12 || header.date[2] > 31 ||
                header.date[3] > 23 || header.date[4] > 59)
                return fault.fail("[date] damaged");
            hasDate = true;
        } else if (std::strcmp(name, "[map]") == 0) {
            const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t(0));
            // [map] holds two texts one after the other. The first needs its closing zero within
            // kMaxTextBytes; the second may also end with the chunk, in which case it runs to the
            // last byte.
            if (zero == bytes.end() || zero - bytes.begin() >= kMaxTextBytes)
                return fault.fail("[info] [map] damaged");
            header.level.assign(bytes.begin(), zero);
            // The level name becomes part of the paths the load reads.
            if (!header.level.empty() && !isSafeGameName(header.level.c_str(), true))
                return fault.fail("[info] [map]: the level name is refused");
            const auto second = std::find(zero + 1, bytes.end(), uint8_t(0));
            if (second - (zero + 1) >= kMaxTextBytes)
                return fault.fail("[info] [map] damaged");
            header.mapName.assign(zero + 1, second);
            hasMap = true;
        } else if (std::strcmp(name, "[pos]") == 0) {
            s >> header.posX >> header.posY;
            if (s.hasFailed())
                return fault.fail("[pos] damaged");
        } else if (std::strcmp(name, "[misc]") == 0) {
            SaveHeaderMisc& misc = header.misc;
            s >> misc.saveTime >> misc.gameTick >> misc.uniqueIdCounter >> misc.keyCounter >> misc.partyWord;
            // The party word becomes the load's party number, so it has to name one of the
            // kPartyRecordCount records.
            if (s.hasFailed() || misc.gameTick < 0 || misc.partyWord >= kPartyRecordCount)
                return fault.fail("[info] [misc] damaged");
            // A header that ends before this value is accepted and the value counts as 0, so it
            // does not make the child damaged.
            misc.initEndPending = s.readLong();
            if (s.hasFailed())
                misc.initEndPending = 0;
            misc.minimapSwitch = s.readLong();
            // A header written before the switch was kept shows the minimap.
            if (s.hasFailed())
                misc.minimapSwitch = 1;
            hasMisc = true;
        } else if (std::strcmp(name, "[version]") == 0) {
            header.version = readText(file);
        } else if (std::strcmp(name, "[qs]") == 0) {
            // The byte count, then the ten group opsids; any other count is a damaged block.
            const int32_t n = s.readLong();
            if (s.hasFailed() || n != cui_qs::kSavedBytes || n > s.getRemaining())
                return fault.fail("[qs] damaged");
            header.qs.assign(s.getCursor(), s.getCursor() + n);
            header.hasQs = true;
        }
    } while (file.gotoNextChunk());
    file.gotoParentChunk();
    // [pos], [version] and [qs] may be absent and leave their defaults; these four may not.
    if (!hasName || !hasDate || !hasMap || !hasMisc)
        return fault.fail("[info]: a child is missing");
    return true;
}

namespace {

// The stream the blocks are written into, one per thread, kept with its capacity from one save or
// state hash to the next. Made afresh for each save, it grew by its fixed step up to the largest
// block every time: tens of megabytes allocated, zeroed and copied again and again, and faulted
// in from the system as often as the allocator found no freed room for the next larger block,
// which made the cost of a save swing by up to twenty times from one process to another.
class BlockStream {
public:
    BlockStream() : m_stream(kStreamCapacity) {}
    _datastream& stream() { return m_stream; }
    bool inUse = false;

private:
    _datastream m_stream;
};

}  // namespace

bool sm_writeSaveBlocks(ISaveBlockSink& sink)
{
    const bool presentation = sink.wantsPresentation();
    thread_local BlockStream kept;
    // A write inside a write (a block writer asking for the state hash) gets a stream of its own.
    std::unique_ptr<_datastream> own;
    if (kept.inUse)
        own = std::make_unique<_datastream>(kStreamCapacity);
    _datastream& s = own ? *own : kept.stream();
    // The call that took the kept stream is the one that gives it back. A nested call with its own
    // stream must not clear inUse, or the next nested write would go into the stream the outer
    // call is still filling.
    const bool mine = !own;
    if (mine)
        kept.inUse = true;
    bool ok = true;
    for (const SaveBlockWriter& writer : kSaveBlocks) {
        s.clear();
        writer.write(s, presentation);
        // A failed stream is not handed to the sink, and the remaining blocks still run, since ok
        // stands last. One failed block makes the result false, on which sm_saveGame discards the
        // file.
        ok = !s.hasFailed() && sink.block(writer.name, s.getData(), size_t(s.getSize()), writer.kind) && ok;
    }
    s.clear();
    if (mine)
        kept.inUse = false;
    return ok;
}

bool sm_writeSaveGameTo(CChunkFile& file, const char* saveName)
{
    FileSink sink(file);
    return sm_writeSaveHeader(file, saveName) && sm_writeSaveBlocks(sink);
}

uint64_t sm_hashBytes(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Continues from the hash passed in, so hashing two pieces in turn gives the same as hashing
    // them joined. HashSink relies on this and starts from kStateHashSeed.
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * kStateHashPrime;
    return hash;
}

uint64_t sm_stateHash()
{
    HashSink sink;
    // The name can be null because the child it goes into is left out of the hash. The order,
    // header first and then the blocks, is part of the result, so hashes compare when both sides
    // keep it.
    writeHeaderChildren(sink, nullptr);
    sm_writeSaveBlocks(sink);
    return sink.hash();
}

std::vector<StateBlock> sm_stateBlocks()
{
    BlocksSink sink;
    // Walks the same writers in the same order as sm_stateHash, so when two hashes differ these
    // lists can be compared entry by entry to find the block that differs.
    writeHeaderChildren(sink, nullptr);
    sm_writeSaveBlocks(sink);
    return sink.take();
}

bool sm_saveGame(const char* path, const char* saveName)
{
    if (!sm_isSaveGamePath(path)) {
        dbgLog("[E] sm_saveGame: '%s': not a save-game path\n", path ? path : "");
        return false;
    }
    dbgLog("sm_saveGame '%s' '%s'\n", path, saveName ? saveName : "");
    const std::string target = platform::writePath(path);
    CChunkFile file;
    if (target.empty() || !file.open(target.c_str(), CChunkFile::kModeCreate)) {
        dbgLog("[E] sm_saveGame: '%s': cannot be created\n", path);
        return false;
    }
    if (!sm_writeSaveGameTo(file, saveName)) {
        dbgLog("[E] sm_saveGame: '%s': a write failed\n", path);
        // Takes the place of close() here, so a save that failed halfway is not finished as a
        // file.
        file.discard();
        return false;
    }
    // Closing can still fail after the writes went well, so success is reported after it and not
    // before.
    if (!file.close()) {
        dbgLog("[E] sm_saveGame: '%s': %s\n", path, file.getError());
        return false;
    }
    return true;
}

SavedGamePtr sm_parseSaveGame(CChunkFile& file, std::string& text)
{
    Fault fault{text};
    // Every chunk and its data must lie inside the file before anything is read: a damaged size
    // would otherwise make the reader allocate what the header announces.
    if (const ChunkLayout layout = file.checkLayout(); layout != ChunkLayout::kWhole) {
        fault.fail(std::string(layout == ChunkLayout::kCut ? "truncated: " : "damaged: ") + file.getError());
        return nullptr;
    }
    SavedGamePtr g(new SavedGame);
    if (!sm_readSaveHeader(file, g->header, text))
        return nullptr;
    std::array<CChunkHeader, kTopChunkCount> headers;
    if (!collectTopChunks(file, headers, fault))
        return nullptr;
    // The optional chunks are looked for at once, while the file stands at the last fixed one;
    // bytesOf below moves it away. [simstate] is looked for directly behind [saveables], so a file
    // without the first is read without the second.
    if (file.gotoNextChunk() && std::strcmp(file.getHeader().name, kSaveablesChunk) == 0) {
        const std::vector<uint8_t> bytes = chunkBytes(file);
        if (!CScriptSaveables::parse(bytes.data(), bytes.size(), g->saveables)) {
            fault.fail(std::string(kSaveablesChunk) + " damaged");
            return nullptr;
        }
        if (file.gotoNextChunk() && std::strcmp(file.getHeader().name, kSimStateChunk) == 0) {
            const std::vector<uint8_t> bytes = chunkBytes(file);
            _datastream s(bytes.data(), int32_t(bytes.size()));
            if (!parseSimState(s, *g, fault))
                return nullptr;
        }
    }
    auto bytesOf = [&](int32_t i) {
        file.gotoChunk(headers[size_t(i)]);
        return chunkBytes(file);
    };
    auto parseChunk = [&](int32_t i, auto parse) {
        // The stream reads from these bytes, which end with the call, so a parser has to copy what
        // it wants to keep.
        const std::vector<uint8_t> bytes = bytesOf(i);
        _datastream s(bytes.data(), int32_t(bytes.size()));
        return parse(s);
    };
    // The order matters: the building grid and the sectors are checked against the map size, which
    // parseMap reads. The first failure ends the chain and the partly filled game is dropped, so
    // the caller gets either a complete game or none.
    const bool ok =
        parseChunk(1, [&](_datastream& s) { return parseMap(s, *g, fault); }) &&
        parseChunk(2, [&](_datastream& s) { return parseBgrid(s, *g, fault); }) &&
        parseChunk(3, [&](_datastream& s) { return parseNetworks(s, g->networks, fault); }) &&
        [&] {
            const std::vector<uint8_t> bytes = bytesOf(4);
            std::string why;
            return sm_parseChunks(bytes.data(), bytes.size(), g->objects, why) || fault.fail("[chunks]: " + why);
        }() &&
        parseChunk(5, [&](_datastream& s) {
            // The second [networks] is checked and then dropped. The networks applied are those of
            // the first, which applyNetworks fills in after the objects exist.
            std::vector<SavedNetwork> second;
            return parseNetworks(s, second, fault);
        }) &&
        parseChunk(6, [&](_datastream& s) { return parseTriggers(s, *g, fault); }) &&
        parseChunk(7, [&](_datastream& s) { return parseParties(s, *g, fault); }) &&
        parseChunk(8, [&](_datastream& s) { return parseSectors(s, *g, fault); }) &&
        parseChunk(9, [&](_datastream& s) { return parseMisc(s, *g, fault); }) &&
        parseScriptState(bytesOf(10), *g, fault);
    if (!ok)
        return nullptr;
    return g;
}

// Returns no result: the checks are done in sm_parseSaveGame, and a script state that does not fit
// is logged while the load goes on. The steps follow what each needs: the map before the parties,
// the objects before networks and sectors, the script state after the world, the tick's queues and
// orders at the end.
void sm_applySaveGame(SavedGame& g)
{
    ISaveGameShell& shell = saveGameShell();
    SaveGameLevel level;
    level.level = g.header.level;
    level.mapName = g.header.mapName;
    level.party = int16_t(g.header.misc.partyWord);
    level.sameMap = false;
    // The old fog maps go before the world is reset; a party for which the save has none could
    // otherwise keep a map of the earlier level's size.
    for (_PARTY& party : g_parties)
        party.pFowMap.reset();
    gameTriggers().clear();
    shell.beginLoad(level);
    eventService().clearQueue();
    // Sets the counters and the quick-select groups early; the same call follows after the
    // objects, so the counters stand at the saved values whatever the steps between have drawn
    // from them.
    applyHeaderState(g.header);
    applyLayers(g);
    g_mapPixelSize = {g.mapWidth, g.mapHeight};
    shell.afterMapLayers(level);
    applyParties(g);
    shell.afterParties(level);
    // The game script's threads end with the world they ran in, before the saved world replaces it:
    // what their variables finish as they go (a path or probe object's hidden probe) is finished
    // there, not in the loaded world, where the same object comes back for the loaded threads.
    CScript* running = gameShell().gameScript();
    // Without saved script state the running threads are left alone, as nothing would be loaded in
    // their place.
    if (running && !g.scriptState.empty()) {
        running->lockQueue.clear();
        running->threads.clear();
        running->runningThread = nullptr;
    }
    sm_applyChunks(g.objects);
    applyHeaderState(g.header);
    applyBgrid(g);
    applyNetworks(g);
    gameTriggers().restore(std::move(g.triggers), g.nextTriggerId);
    // Needs the restored objects: applyOpsIdGrid looks up the holder of an opsid to get the handle
    // of its extension record.
    applySectors(g);
    applyMisc(g);
    shell.beforeScriptState(level);
    // Variables that the script state or the scripts make from here on claim their stored values.
    scriptSaveables().restore(g.saveables);
    if (!g.scriptState.empty()) {
        if (CScript* script = gameShell().gameScript()) {
            _datastream state(g.scriptState.data(), int32_t(g.scriptState.size()));
            if (!script->loadState(state))
                dbgLog("[E] sm_loadGame: the game script's state does not fit the level's script\n");
        }
    }
    // The loaded script runs on, whatever paused it before (a script's game::load pauses its caller
    // and the caller's parents).
    if (CScript* script = gameShell().gameScript())
        script->runState = CScript::RS_CONTINUE;
    // Replaces the list as a whole, so ids frozen before the load do not carry over.
    frozenScriptThreads() = g.frozenThreads;
    shell.applyShellState(g.misc.cineScope, g.misc.camera);
    // The view stands where it stood when the game was saved.
    gameShell().setViewOrigin(g.header.posX, g.header.posY);
    g_minimapSwitch = g.header.misc.minimapSwitch;
    shell.finishLoad(level, g.header.misc, g.misc.inputEnabled);
    // Set after finishLoad, so the clock shows the saved tick whatever the shell did with it in
    // that call.
    gameShell().setGameTick(g.header.misc.gameTick);
    // Last, so that nothing the load itself does moves them on.
    if (g.hasSimState) {
        eventService().restoreQueue(std::move(g.eventQueue));
        routeServer().restoreState(g.routes);
        // Effect records are not named in the saved order and therefore go behind the named ones,
        // in their present order.
        restoreListOrder(&objectWorld().mainFree, g.freeOrder);
        const std::vector<_OBJECTPTRS*> walked = walkedLists();
        for (size_t i = 0; i < g.listOrders.size() && i < walked.size(); ++i)
            restoreListOrder(walked[i], g.listOrders[i]);
        for (int32_t i = 0; i < kPartyRecordCount; ++i) {
            g_parties[i].alertTicker = g.partyTickers[size_t(i)][0];
            g_parties[i].rateTicker = g.partyTickers[size_t(i)][1];
        }
        shell.restoreSimCounters(g.simCounters);
        // Seeded as the last step, so random numbers drawn during the load do not shift the
        // sequence that the next tick goes on with.
        currentRandom().seed(g.randomState);
    }
}

bool sm_loadGame(const char* path)
{
    const char* name = path ? path : "";
    dbgLog("sm_loadGame '%s'\n", name);
    if (gameShell().isDedicatedServer()) {
        char text[300];
        // The name is cut at 256 characters; with the 24 characters around it and the closing zero
        // the line takes at most 281 of the 300 bytes.
        std::snprintf(text, sizeof text, "loading save game '%.256s'...\n", name);
        gameShell().progressPrint(text);
        dbgLog("%s", text);
    }
    std::string fault;
    CChunkFile file;
    SavedGamePtr saved;
    // The three steps form a chain in which the first failure gives the fault text and saved stays
    // null. The world is still untouched when the function returns false.
    if (!sm_isSaveGamePath(path))
        fault = "not a save-game path";
    else if (!file.open(readPathOf(path).c_str(), CChunkFile::kModeMemory))
        fault = *file.getError() ? file.getError() : "cannot be opened";
    else
        saved = sm_parseSaveGame(file, fault);
    // Closed in either case and before the apply: the parsed game owns its data and no longer
    // needs the file.
    file.close();
    if (!saved) {
        dbgLog("[E] sm_loadGame: '%s': %s\n", name, fault.c_str());
        return false;
    }
    sm_applySaveGame(*saved);
    return true;
}

}  // namespace zq
