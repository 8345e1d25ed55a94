// The "keyvalue" methods: has, get, set, add, clear, size and getKeyAt.

#include <initializer_list>
#include <typeinfo>

#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/values/scriptvarkeyvalue.h"

namespace zq {

namespace {

// Lets scripts keep integer values under integer keys. Each command hands its type list and a
// small lambda to runOnMap, which deals with help and checks, finds the store behind the receiver
// and gives the lambda its pairs. What the lambda returns becomes the script's result, so commands
// with nothing to report return 0. Parameters are evaluated inside the lambda, while the store is
// already in hand, so the order of reading parameters and touching pairs matters.
CScriptVarKeyValue* mapOf(CScriptVar* receiver)
{
    if (!receiver)
        return nullptr;
    // A store is its own referenced variable: the common receiver needs no virtual call.
    if (&typeid(*receiver) == &typeid(CScriptVarKeyValue))
        return static_cast<CScriptVarKeyValue*>(receiver);
    return scriptVarAs<CScriptVarKeyValue>(receiver->getReferencedVar());
}

// Runs the command on the receiver's map: prologue, then fn(map, call) gives the result.
template <typename Fn>
bool runOnMap(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver, CScript* script,
              CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarKeyValue* map = mapOf(receiver);
    // A receiver that is no store ends the command with false and no result, and fn is not called.
    if (!map)
        return false;
    call->setResult(fn(map->pairs, call));
    return true;
}

int32_t param(CScriptLine* call, int32_t index)
{
    // Each call evaluates the parameter again, so a value needed twice should be kept in a local,
    // as add does with its key.
    return call->getParam(index)->getValue();
}

bool cmdHas(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnMap("(iKey)", {"*"}, receiver, script, call, op,
                    [](auto& pairs, CScriptLine* c) { return pairs.contains(param(c, 0)) ? 1 : 0; });
}

bool cmdGet(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnMap("(iKey)", {"*"}, receiver, script, call, op, [](auto& pairs, CScriptLine* c) {
        // find is used rather than the index operator so that reading a missing key does not add
        // it. Such a key reads as 0; has tells it apart from a stored 0.
        const int32_t* value = pairs.find(param(c, 0));
        return value ? *value : 0;
    });
}

bool cmdSet(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnMap("(iKey,iVal)", {"*,*"}, receiver, script, call, op, [](auto& pairs, CScriptLine* c) {
        // The right side of an assignment is evaluated first, so the value is read before the key
        // and before the reference into the store is taken. A value expression that changes the
        // store therefore cannot make that reference stale.
        pairs[param(c, 0)] = param(c, 1);
        return 0;
    });
}

bool cmdAdd(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnMap("(iKey,iVal)", {"*,*"}, receiver, script, call, op, [](auto& pairs, CScriptLine* c) {
        // The key's pair is there (added as 0) while the amount is read; the amount's operand may
        // change the store, so the pair is found again after it.
        const int32_t key = param(c, 0);
        pairs[key];
        const int32_t amount = param(c, 1);
        int32_t& value = pairs[key];
        // The sum is formed as unsigned so that an overflow wraps: 2147483647 plus 1 becomes
        // -2147483648. A new key begins at 0, so adding 5 stores 5.
        value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(amount));
        return 0;
    });
}

bool cmdClear(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnMap("()", {""}, receiver, script, call, op, [](auto& pairs, CScriptLine*) {
        pairs.clear();
        return 0;
    });
}

bool cmdSize(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnMap("()", {""}, receiver, script, call, op,
                    [](auto& pairs, CScriptLine*) { return static_cast<int32_t>(pairs.size()); });
}

bool cmdGetKeyAt(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnMap("(iIndex)", {"*"}, receiver, script, call, op, [](auto& pairs, CScriptLine* c) {
        const int32_t index = param(c, 0);
        // With three pairs the indexes 0 to 2 are valid. Others give 0, which may also be a real
        // key, so a script should stay below size.
        if (index < 0 || index >= static_cast<int32_t>(pairs.size()))
            return 0;
        return pairs.keyAt(static_cast<size_t>(index));
    });
}

}  // namespace

bool CScriptVarKeyValue::registerCommands(CScriptCommandSet* commands)
{
    // The prototype is needed only while the methods are being added and ends with this function.
    CScriptVarKeyValue prototype;
    bool ok = scriptAddMethod("has", &prototype, commands, cmdHas, false, true);
    // The call comes before "&& ok", so all seven methods are tried even if one fails, and a
    // single failure makes the answer false.
    ok = scriptAddMethod("get", &prototype, commands, cmdGet, false, true) && ok;
    ok = scriptAddMethod("set", &prototype, commands, cmdSet, false, true) && ok;
    ok = scriptAddMethod("add", &prototype, commands, cmdAdd, false, true) && ok;
    ok = scriptAddMethod("clear", &prototype, commands, cmdClear, false, true) && ok;
    ok = scriptAddMethod("size", &prototype, commands, cmdSize, false, true) && ok;
    return scriptAddMethod("getKeyAt", &prototype, commands, cmdGetKeyAt, false, true) && ok;
}

}  // namespace zq
