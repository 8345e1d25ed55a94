// The "dimarray" methods: init, getValue, store and zero on a fixed grid.

#include <algorithm>
#include <initializer_list>
#include <typeinfo>

#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/values/scriptvardimarray.h"

namespace zq {

namespace {

// Gives scripts a grid of integers with up to three dimensions, which they size with init and then
// read, write, add to or zero. Each command goes through onGrid, which deals with help and checks,
// finds the grid behind the receiver and passes it to a lambda. Cell access is shared in cellOf,
// which turns call parameters into indexes and gets a pointer from the grid, or null when there is
// no such cell.
CScriptVarDimArray* gridOf(CScriptVar* receiver)
{
    if (!receiver)
        return nullptr;
    // A dim array is its own referenced variable: the common receiver needs no virtual call.
    if (&typeid(*receiver) == &typeid(CScriptVarDimArray))
        return static_cast<CScriptVarDimArray*>(receiver);
    return scriptVarAs<CScriptVarDimArray>(receiver->getReferencedVar());
}

// The cell addressed by the call's parameters from index first on (missing indexes are -1).
int32_t* cellOf(CScriptVarDimArray* grid, CScriptLine* call, int32_t first)
{
    int32_t index[3] = {-1, -1, -1};
    // The parameter first is where the indexes begin: 0 for getValue, 1 for the stores, whose
    // parameter 0 is the value. setValue(9,2,1) therefore asks for cell (2,1,-1).
    for (int32_t d = 0; d < 3 && first + d < call->getParamCount(); ++d)
        index[d] = call->getParam(first + d)->getValue();
    return grid->cellAt(index[0], index[1], index[2]);
}

// A command on the receiver's grid: after the prologue, fn does the work on it; a receiver that
// is no grid ends the command with false.
template <typename Fn>
bool onGrid(const char* help, std::initializer_list<const char*> typeLists, CScriptVar* receiver, CScript* script,
            CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, typeLists, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarDimArray* grid = gridOf(receiver);
    if (!grid)
        return false;
    return fn(*grid);
}

bool cmdInit(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const auto init = [call](CScriptVarDimArray& grid) {
        int32_t extent[3] = {0, 0, 0};
        // The number of parameters becomes the number of dimensions, capped at the three extents
        // there are. init(4,5) passes n = 2 with extents 4, 5 and 0.
        const int32_t n = std::min(call->getParamCount(), 3);
        for (int32_t d = 0; d < n; ++d)
            extent[d] = call->getParam(d)->getValue();
        // The grid itself decides whether the size is acceptable; a refusal reports all three
        // extents, with 0 for those not given, and ends the command with false.
        if (!grid.init(static_cast<int16_t>(n), extent[0], extent[1], extent[2])) {
            call->setError("dimarray.init: invalid size %d x %d x %d...", extent[0], extent[1], extent[2]);
            return false;
        }
        call->setResult(0);
        return true;
    };
    return onGrid("(dim1[,dim2[,dim3]])", {"*", "*,*", "*,*,*"}, receiver, script, call, op, init);
}

bool cmdGetValue(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const auto get = [call](CScriptVarDimArray& grid) {
        const int32_t* cell = cellOf(&grid, call, 0);
        // An address without a cell reads as 0 and raises no error, so a script cannot tell it
        // from a cell that holds 0.
        call->setResult(cell ? *cell : 0);
        return true;
    };
    return onGrid("(dim1[,dim2[,dim3]])", {"*", "*,*", "*,*,*"}, receiver, script, call, op, get);
}

// Add selects at compile time between overwriting the cell (setValue) and adding to it (addValue).
template <bool Add>
bool cmdStore(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const auto store = [call](CScriptVarDimArray& grid) {
        const int32_t value = call->getParam(0)->getValue();
        // The value and the indexes are evaluated before the cell pointer exists, so their
        // expressions cannot make it stale. Adding as unsigned makes an overflow wrap instead of
        // being undefined: 2147483647 plus 1 becomes -2147483648. A store to an address without a
        // cell is dropped, still with result 0.
        if (int32_t* cell = cellOf(&grid, call, 1))
            *cell = Add ? static_cast<int32_t>(static_cast<uint32_t>(*cell) + static_cast<uint32_t>(value)) : value;
        call->setResult(0);
        return true;
    };
    return onGrid("(iVal,dim1[,dim2[,dim3]])", {"*,*", "*,*,*", "*,*,*,*"}, receiver, script, call, op, store);
}

bool cmdZero(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return onGrid("()", {""}, receiver, script, call, op, [call](CScriptVarDimArray& grid) {
        grid.zero();
        call->setResult(0);
        return true;
    });
}

}  // namespace

bool CScriptVarDimArray::registerCommands(CScriptCommandSet* commands)
{
    // The prototype lives only until this function returns, so its address must not be used for
    // the registered methods afterwards.
    CScriptVarDimArray prototype;
    bool ok = scriptAddMethod("init", &prototype, commands, cmdInit, false, true);
    // The call stands before "&& ok" so that it runs even after an earlier failure; the other
    // order would skip the remaining methods.
    ok = scriptAddMethod("getValue", &prototype, commands, cmdGetValue, false, true) && ok;
    ok = scriptAddMethod("setValue", &prototype, commands, cmdStore<false>, false, true) && ok;
    ok = scriptAddMethod("addValue", &prototype, commands, cmdStore<true>, false, true) && ok;
    return scriptAddMethod("zero", &prototype, commands, cmdZero, false, true) && ok;
}

}  // namespace zq
