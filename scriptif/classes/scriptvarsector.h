#pragma once
// CScriptVarSector: the script class "objectsector", a handle on one cell of a party's object
// sector grid, with its cell position as members; and the global functions "ObjectSectors::..."
// that describe the grids and hand out such handles.
//
// A handle is (party + 1) << 24 | row << 12 | column: never 0, below 2^31. It is decoded and
// checked against the party's grid on every use, so a forged number or a handle from before the
// grids were made again names no sector and nothing dangles.

#include "objects/world/sectors.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvarint.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

// The cell a handle names, with its grid index (party).
struct SectorHandleCell {
    CObjectSector* cell = nullptr;
    int32_t party = -1;
};
// The handle of a party's cell; 0 outside the grid or for another party.
int32_t sectorToHandle(int32_t party, int32_t column, int32_t row);
// The cell a handle names; no cell for 0, a forged value or a cell outside the grid.
SectorHandleCell sectorFromHandle(int32_t handle);

class CScriptVarSector : public CScriptVarInt {
public:
    enum Member : int32_t { M_X, M_Y, M_COUNT };
    // Column (i32), row (i32), grid index (i16).
    static constexpr int32_t kSavedSize = 10;

    const char* getTypeName() override { return "objectsector"; }
    // Both members are read-only: writes are refused.
    bool setMemberValue(int32_t, int32_t) override { return false; }
    int32_t getMemberValue(int32_t member) override;
    bool save(_datastream& stream) override;
    // Fails on a form shorter than 10 bytes; a grid outside 0 to 8 or a cell outside its grid loads
    // as no sector.
    bool load(_datastream& stream) override;

    // The cell the variable names; null without sector.
    CObjectSector* cell() const { return sectorFromHandle(value).cell; }

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarSector(); }
    static void membersInit(CScriptClassRow* row);
    // The callbacks of "objectsector.<method>" and of "ObjectSectors::<function>"; null for others.
    static ScriptCommandCallback scriptMethod(const char* name);
};

}  // namespace zq
