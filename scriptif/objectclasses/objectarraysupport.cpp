// The shared steps of the "array.object" methods: squads, thread locks, "[CL]" lines, arguments.
#include "scriptif/objectclasses/objectarraysupport.h"

#include "behaviour/developer/devvariables.h"
#include "commands/gameshell.h"
#include "objects/placed/opstable.h"
#include "objects/records/objext.h"
#include "scriptif/objectclasses/scriptthreadlocklist.h"
#include "scriptif/objectclasses/scriptvarobject.h"
#include "scriptif/support/objecthandles.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptvars.h"

#include <cstring>
#include <iterator>
#include <string>

namespace zq {

// Gives the script methods on object arrays their shared helpers: squad lookup and locking, a
// scoped change of the shell's modifier keys, log lines with a source position, and readers for
// call arguments. The argument readers go through the call's parameter and answer 0 or null when
// the call or the parameter is absent, so callers test the result and not the call. A null object
// gives an empty squad, which makes locking it a no-op.
std::vector<_OBJECT*> arraySquadOf(_OBJECT* object)
{
    return object ? squadMembersOrSelf(object) : std::vector<_OBJECT*>{};
}

void lockSquadForThread(_OBJECT* object, const CScript* script)
{
    // The id is read once before the loop, so the whole squad carries the same thread id.
    const int32_t thread = static_cast<int32_t>(CScriptThreadLockList::runningThreadId(script));
    for (_OBJECT* member : arraySquadOf(object)) {
        if (member)
            member->lLockedForThreadId = thread;
    }
}

ScopedModifierKeys::ScopedModifierKeys(uint32_t keys) : previous(gameShell().modifierKeys())
{
    gameShell().setModifierKeys(keys);
}

ScopedModifierKeys::~ScopedModifierKeys()
{
    // Nested scopes end in reverse order, so the outermost one puts back the word that was set
    // before all of them.
    gameShell().setModifierKeys(previous);
}

bool commandListLogOn()
{
    return GetDevVariable(kDbgCommandListLog) != 0;
}

void commandListLog(const _OBJECT* lead, const CScriptLine* call, const char* format,
                    std::initializer_list<int32_t> numbers)
{
    if (!lead || !commandListLogOn())
        return;
    // The format names the opsid, the given numbers, the file and the line, in this order.
    int32_t values[4] = {};
    size_t n = 0;
    for (int32_t number : numbers) {
        if (n < std::size(values))
            values[n++] = number;
    }
    // A method called inside an expression runs on a line of its own: the statement that the
    // thread runs names the source.
    const CScriptLine* source = call && call->codePart ? call : nullptr;
    // The running stack is consulted only when the call has no code part of its own. Without a
    // running thread the source stays null and the line number is logged as -1.
    const CScriptVars* stack = source ? nullptr : CScriptVars::running();
    if (const CScriptThread* thread = stack ? stack->getThread() : nullptr)
        source = thread->currentLine();
    const char* file = source && source->codePart ? source->codePart->fileName.c_str() : "";
    const int32_t line = source ? source->sourceLine : -1;
    // The argument list must fit the format exactly: with the numbers {5, 7} the format has to
    // take the opsid, 5, 7, the file and the line.
    switch (n) {
    case 0: dbgLog(format, int(lead->sOpsId), file, int(line)); break;
    case 1: dbgLog(format, int(lead->sOpsId), int(values[0]), file, int(line)); break;
    case 2: dbgLog(format, int(lead->sOpsId), int(values[0]), int(values[1]), file, int(line)); break;
    default: dbgLog(format, int(lead->sOpsId), int(values[0]), int(values[1]), int(values[2]), file, int(line)); break;
    }
}

int32_t argumentValue(CScriptLine* call, int32_t index)
{
    CScriptParam* param = call ? call->getParam(index) : nullptr;
    return param ? param->getValue() : 0;
}

_OBJECT* argumentObject(CScriptLine* call, int32_t index)
{
    // The follow bit is masked off before the lookup, so a handle with the bit and one without it
    // lead to the same object.
    return objectFromHandle(uint32_t(argumentValue(call, index)) & ~kObjectHandleFollowBit);
}

_OBJECT* argumentLead(CScriptLine* call, int32_t index)
{
    CScriptParam* param = call ? call->getParam(index) : nullptr;
    CScriptVarObjectArray* other = param ? CScriptVarObjectArray::of(scriptParamVar(param)) : nullptr;
    return other ? other->leadObject() : nullptr;
}

const char* typeGroupName(int32_t type)
{
    const CIdString* names = objectTypeNames();
    const char* name = names ? names->getName(type) : nullptr;
    return name ? name : "?";
}

bool isTypeNamed(const _OBJECT* object, std::initializer_list<const char*> names)
{
    if (!object)
        return false;
    // A type without a name compares as "?", so strcmp gets a valid string and the type matches
    // none of the ordinary names.
    const char* own = typeGroupName(object->sGroup);
    for (const char* name : names) {
        if (std::strcmp(own, name) == 0)
            return true;
    }
    return false;
}

}  // namespace zq
