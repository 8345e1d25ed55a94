// The script class "objectsector", its saved form and the sector functions.
#include "scriptif/classes/scriptvarsector.h"

#include "objects/world/objectworld.h"
#include "scriptif/objectclasses/scriptvarolss.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptclasses.h"

#include <initializer_list>

namespace zq {

namespace {

// Translates between packed integer handles and the cells of the per-party sector grids, and gives
// scripts their queries on those cells. sectorToHandle packs a position only after partyCell has
// found a cell there, and sectorFromHandle unpacks the number and looks the cell up again. Member
// reads, the object methods and save all start from that second lookup, while the dimension
// functions read the grid of party 0 alone.
constexpr int32_t kPartyGrids = 9;
constexpr int32_t kPartyShift = 24;
constexpr int32_t kRowShift = 12;
constexpr int32_t kPositionMask = 0xFFF;

// The cell of the party's grid at the position; null outside the grid or for another party.
CObjectSector* partyCell(int32_t party, int32_t column, int32_t row)
{
    // Negative positions must be turned away here, because the check against the grid below
    // compares only with its upper bounds.
    if (party < 0 || party >= kPartyGrids || column < 0 || row < 0)
        return nullptr;
    CPartyObjectSectors* grid = objectWorld().partySectors(party);
    if (!grid || column >= grid->columns() || row >= grid->rows())
        return nullptr;
    return dynamic_cast<CObjectSector*>(grid->getCellAt(column, row));
}

// The grid of party 0, which the dimension functions describe.
const CPartyObjectSectors* firstGrid()
{
    return objectWorld().partySectors(0);
}

// Runs fn with the receiver's cell and leaves the result to it. The cell is null when the receiver
// is no sector variable or names no sector, so fn has to handle null. A prologue state of 0 or
// less ends the call before fn: 0 returns true, a negative state false.
template <typename Fn>
bool runOnSector(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver, CScript* script,
                 CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarSector* sector = scriptReceiverAs<CScriptVarSector>(receiver);
    fn(sector ? sector->cell() : nullptr, call);
    return true;
}

bool cmdGetObjects(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnSector("()", {""}, r, s, c, op, [](CObjectSector* cell, CScriptLine* line) {
        line->setResult(cell ? cell->getCount() : 0);
    });
}

bool cmdGetOlss(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnSector("(olss)", {"olss&"}, r, s, c, op, [](CObjectSector* cell, CScriptLine* line) {
        // The list is emptied before the cell is checked, so a call without a sector leaves no
        // entries of an earlier call behind.
        auto* list = scriptReceiverAs<CScriptVarOLSS>(scriptParamVar(line->getParam(0)));
        if (list)
            list->clear();
        if (!cell) {
            line->setResult(0);
            return;
        }
        // The smaller of the two sizes is the limit, which keeps the index inside entries() even
        // if the cell's count is larger.
        const int32_t count = std::min<int32_t>(cell->getCount(), int32_t(cell->entries().size()));
        for (int32_t i = 0; list && i < count; ++i) {
            // A slot without an object is handed on as an empty reference instead of being
            // skipped.
            const _OBJECT* object = cell->getObjectAt(i);
            list->addRef(object ? cell->entries()[size_t(i)] : _REFOBJ{});
        }
        line->setResult(1);
    });
}

// The dimension functions: a number of party 0's grid, 0 without grids.
template <int32_t (CSectors::*Field)() const>
bool cmdGridValue(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    const CPartyObjectSectors* grid = firstGrid();
    call->setResult(grid ? (grid->*Field)() : 0);
    return true;
}

bool cmdGetSector(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sectorX,sectorY,sParty)", {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Only the low 16 bits of the party count: -1 becomes 65535, which is outside the nine grids
    // and gives handle 0, while 65537 is read as party 1.
    const int32_t party = uint16_t(call->getParam(2)->getValue());
    call->setResult(sectorToHandle(party, call->getParam(0)->getValue(), call->getParam(1)->getValue()));
    return true;
}

}  // namespace

int32_t sectorToHandle(int32_t party, int32_t column, int32_t row)
{
    // A column or row above 4095 would spill into the neighbouring bits and name another cell, so
    // it gets no handle even if the grid were that large.
    if (column > kPositionMask || row > kPositionMask || !partyCell(party, column, row))
        return 0;
    // Party 2, column 5, row 3 gives 3 << 24 | 3 << 12 | 5 = 50343941. Adding 1 to the party keeps
    // the handle of party 0, cell (0, 0) apart from 0.
    return (party + 1) << kPartyShift | row << kRowShift | column;
}

SectorHandleCell sectorFromHandle(int32_t handle)
{
    const int32_t party = (handle >> kPartyShift) - 1;
    if (handle <= 0 || party < 0 || party >= kPartyGrids)
        return {};
    // The row needs the mask as well, since the party bits still stand above it after the shift by
    // 12.
    CObjectSector* cell = partyCell(party, handle & kPositionMask, (handle >> kRowShift) & kPositionMask);
    return cell ? SectorHandleCell{cell, party} : SectorHandleCell{};
}

int32_t CScriptVarSector::getMemberValue(int32_t member)
{
    // Without a sector both members read 0, the same as for the cell at column 0, row 0.
    const CObjectSector* sector = cell();
    if (!sector)
        return 0;
    switch (member) {
    case M_X: return sector->column();
    case M_Y: return sector->row();
    default: return 0;
    }
}

bool CScriptVarSector::save(_datastream& stream)
{
    // The position is written instead of the handle; a handle that no longer names a cell is saved
    // as -1, -1, -1.
    const SectorHandleCell named = sectorFromHandle(value);
    if (!named.cell)
        stream << int32_t(-1) << int32_t(-1) << int16_t(-1);
    else
        stream << named.cell->column() << named.cell->row() << int16_t(named.party);
    return !stream.hasFailed();
}

bool CScriptVarSector::load(_datastream& stream)
{
    if (stream.getRemaining() < kSavedSize)
        return false;
    int32_t column = 0;
    int32_t row = 0;
    int16_t grid = 0;
    stream >> column >> row >> grid;
    if (stream.hasFailed())
        return false;
    // The handle is built anew against the present grids, so these must exist before loading;
    // otherwise the value becomes 0 although load still returns true.
    value = (column == -1 && row == -1) ? 0 : sectorToHandle(grid, column, row);
    return true;
}

void CScriptVarSector::membersInit(CScriptClassRow* row)
{
    static const char* const names[M_COUNT] = {"x", "y"};
    row->ensureMembers().fill(M_COUNT, nullptr, names);
}

ScriptCommandCallback CScriptVarSector::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {
        {"objectsector.getObjects", cmdGetObjects},
        {"objectsector.getOlss", cmdGetOlss},
        {"ObjectSectors::getSectorWidth", cmdGridValue<&CSectors::cellWidth>},
        {"ObjectSectors::getSectorHeight", cmdGridValue<&CSectors::cellHeight>},
        {"ObjectSectors::getSectorRows", cmdGridValue<&CSectors::rows>},
        {"ObjectSectors::getSectorCols", cmdGridValue<&CSectors::columns>},
        {"ObjectSectors::getSector", cmdGetSector}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
