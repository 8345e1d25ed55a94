#pragma once
// What the method files of "array.object" share: the common run of a method, the lead object's
// squad, the lock for the running script thread, the "[CL]" command-list log lines and the type
// checks by GROUP_* name.

#include "objects/records/object.h"
#include "scriptif/objectclasses/scriptvarobjectarray.h"
#include "zqscript_lib/program/scriptcommandset.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zq {

class CScript;
class CScriptLine;
class CScriptParam;

// The squad of the object in squad order, or the object alone.
std::vector<_OBJECT*> arraySquadOf(_OBJECT* object);
// Every member of the object's squad (or the object) is locked for the running script thread.
void lockSquadForThread(_OBJECT* object, const CScript* script);
// Whether the "[CL]" log lines are on (developer variable 543).
bool commandListLogOn();
// Writes a "[CL]" line when the log is on and there is a lead object: the format's first number is
// the lead's opsid, then the given numbers, then the line's source file and line.
void commandListLog(const _OBJECT* lead, const CScriptLine* call, const char* format,
                    std::initializer_list<int32_t> numbers = {});
// The object an "object"/"object&" argument designates (bit 31 removed); null when none.
_OBJECT* argumentObject(CScriptLine* call, int32_t index);
// The lead object of an "array.object&" argument; null when none.
_OBJECT* argumentLead(CScriptLine* call, int32_t index);
int32_t argumentValue(CScriptLine* call, int32_t index);
// Whether the object's type carries one of the GROUP_* names.
bool isTypeNamed(const _OBJECT* object, std::initializer_list<const char*> names);
// The GROUP_* name of a type ("?" when it has none).
const char* typeGroupName(int32_t type);

// The common run of a method: prologue, receiver; fn(array, script, call) acts and answers
// whether the line goes on. A receiver of another class answers 0.
template <typename Fn>
bool runArrayMethod(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver,
                    CScript* script, CScriptLine* call, int16_t op, Fn fn);

// The modifier word of the window procedure (IGameShell::modifierKeys) set for the length of a
// builder's call and put back however the call ends (a builder may raise).
class ScopedModifierKeys {
public:
    explicit ScopedModifierKeys(uint32_t keys);
    ~ScopedModifierKeys();
    ScopedModifierKeys(const ScopedModifierKeys&) = delete;
    ScopedModifierKeys& operator=(const ScopedModifierKeys&) = delete;

private:
    uint32_t previous;
};

// The callbacks of the command-list and the squad methods by full name; null for other names.
ScriptCommandCallback objectArrayCommandListMethod(const char* name);
ScriptCommandCallback objectArraySquadMethod(const char* name);

}  // namespace zq

#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"

namespace zq {

template <typename Fn>
bool runArrayMethod(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver,
                    CScript* script, CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarObjectArray* array = CScriptVarObjectArray::of(receiver);
    if (!array) {
        call->setResult(0);
        return true;
    }
    return fn(*array, script, call);
}

}  // namespace zq
