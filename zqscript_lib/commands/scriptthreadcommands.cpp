// The "thread" methods and thread commands: creating, ending, pausing and waking threads.

#include <algorithm>
#include <initializer_list>
#include <string>

#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/runtime/scriptexecute.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvarthread.h"

namespace zq {

namespace {

// The script whose threads a command looks at: the one running the line.
CScript* runningScript(CScript* script)
{
    // Falls back on the script passed in when no thread is running or the running one has no
    // script. The result can still be null if that parameter is null.
    CScriptThread* current = CScriptThread::current();
    return current && current->script ? current->script : script;
}

// The thread a command acts on: the receiver's thread, or the current thread for a function call.
CScriptThread* targetOf(CScriptVar* receiver, CScript* script, CScriptLine* call)
{
    // No receiver means the function form, such as thread::kill(), which acts on the thread that
    // runs the line.
    if (!receiver) {
        CScriptThread* current = CScriptThread::current();
        if (!current)
            call->setError("no thread is running...");
        return current;
    }
    // A thread variable holds an ID, not a pointer. The lookup is repeated for each command, so a
    // variable that still names a thread no longer in the list ends in an error and not in a stale
    // pointer.
    const int32_t id = receiver->getValue();
    CScript* owner = runningScript(script);
    CScriptThread* thread = owner ? owner->threads.findById(static_cast<uint32_t>(id)) : nullptr;
    if (!thread)
        call->setError("thread %d doesn't exist...", id);
    return thread;
}

// The function call a thread is to start with: the operand itself, or the line a "pfc" value
// names (the call inside its pfunc).
void findCallOperand(CScriptParam* param, void* context)
{
    // Fills the caller's pointer as it visits the operands; a later match replaces an earlier one.
    auto* line = dynamic_cast<CScriptParamScriptLine*>(param);
    if (line && line->isFunctionCall())
        *static_cast<CScriptLine**>(context) = line;
}

}  // namespace

// Shared with the "pfc" type: the function call held by a function-call operand or value.
CScriptLine* scriptFunctionCallOf(CScriptParam* param, CScript* script)
{
    if (!param)
        return nullptr;
    // A call written directly as the operand is returned as it is, and needs neither a script nor
    // a lookup.
    auto* direct = dynamic_cast<CScriptParamScriptLine*>(param);
    if (direct && direct->isFunctionCall())
        return direct;
    CScriptVar* var = scriptParamVar(param);
    // The type is recognised by its class index in this script, so the caller has to pass the
    // script in which the value is used.
    if (!var || !script || var->getClassIndex() != script->classes.find("pfc"))
        return nullptr;
    // A "pfc" value is the thread's own index of the line holding the pfunc call.
    CScriptLine* line = script->lines.getLine(var->getValue());
    if (!line)
        return nullptr;
    // Remains null when the line holds no function call, which the caller must treat as "no
    // function".
    CScriptLine* found = nullptr;
    for (CScriptParam* operand : line->params)
        operand->visit(findCallOperand, &found);
    return found;
}

namespace {

// A command on one thread: after the prologue, fn acts on the thread the command names; no
// such thread ends the command with an error.
template <typename Fn>
bool onThread(const char* help, std::initializer_list<const char*> typeLists, CScriptVar* receiver, CScript* script,
              CScriptLine* call, int16_t op, Fn fn)
{
    // The prologue comes before the thread lookup, so a call that only gets checked needs no
    // running thread.
    const int state = scriptCommandPrologue(help, typeLists, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptThread* target = targetOf(receiver, script, call);
    // targetOf has already put the error text on the line, so returning false is enough here.
    if (!target)
        return false;
    return fn(*target);
}

// As a method it returns the receiver's ID only if that thread is still in the list, otherwise it
// fails; thread::isAlive is the way to ask without an error.
bool cmdGetId(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return onThread("()", {""}, receiver, script, call, op, [call](CScriptThread& target) {
        call->setResult(static_cast<int32_t>(target.threadId));
        return true;
    });
}

// Without a receiver the target is the current thread, so a script can end itself this way.
// Nothing here uses the target after end().
bool cmdKill(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return onThread("()", {""}, receiver, script, call, op, [](CScriptThread& target) {
        target.end();
        return true;
    });
}

// Starts a new thread with the given function call and returns its ID. The target is not changed
// itself: it only supplies the script that gets the new thread and the line base.
bool cmdCreate(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const auto create = [script, call](CScriptThread& target) {
        // The operand is resolved before the thread is created, so an invalid function call leaves
        // no empty thread behind.
        CScriptLine* functionCall = scriptFunctionCallOf(call->getParam(0), runningScript(script));
        if (!functionCall) {
            call->setError("thread::create expects a valid function-call as first parameter...");
            return false;
        }
        CScriptThread* thread = target.script->threads.create(scriptParamText(call->getParam(1)));
        thread->flags |= CScriptThread::TF_CALLED;
        // Only the value 1 turns the flag on; other non-zero values count as false.
        if (call->getParamCount() >= 3 && call->getParam(2)->getValue() == 1)
            thread->flags |= CScriptThread::TF_UNFREEZABLE;
        // Flags and line base are in place before scriptCallFunction is given the new thread.
        thread->lineBase = target.lineBase;
        scriptCallFunction(functionCall, thread, true);
        call->setResult(static_cast<int32_t>(thread->threadId));
        return true;
    };
    return onThread("(@pfc(),threadName[,bool bUnfreezable = false ])", {"pfc,string", "pfc,string,value"}, receiver,
                    script, call, op, create);
}

bool cmdResume(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return onThread("()", {""}, receiver, script, call, op, [](CScriptThread& target) {
        // Sets just this bit, so the other flags survive and resuming a running thread changes
        // nothing.
        target.flags |= CScriptThread::TF_RUNNING;
        return true;
    });
}

bool cmdSuspend(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return onThread("()", {""}, receiver, script, call, op, [](CScriptThread& target) {
        // Clears just this bit; resume sets it again. Called as thread::suspend(), it hits the
        // calling thread, which then needs another thread to resume it.
        target.flags &= ~CScriptThread::TF_RUNNING;
        return true;
    });
}

bool cmdSetPriorityFactor(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return onThread("(fPriorityFactor)", {"*"}, receiver, script, call, op, [call](CScriptThread& target) {
        target.priorityFactor = call->getParam(0)->getFloatValue();
        return true;
    });
}

// Does not wait here: it stores the time in the target and returns at once. A new call replaces
// the previous sleep time instead of adding to it.
bool cmdSleep(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const auto setSleep = [script, call](CScriptThread& target) {
        // Held in 64 bits so that the balancing delay can be added without overflow. A request of
        // 2147483647 plus a delay of 50 is then cut back to 2147483647 below, where a 32-bit sum
        // would not fit.
        int64_t ms = call->getParam(0)->getValue();
        if (call->getParamCount() >= 2 && call->getParam(1)->getValue() == 1)
            ms += scriptBalancedSleepDelay(runningScript(script), target.threadId);
        target.sleepMs = static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));  // the longest sleep there is
        return true;
    };
    return onThread("(ms[,bSleepBalanced = false])", {"value", "value,value"}, receiver, script, call, op, setSleep);
}

// Stays apart from onThread because a missing thread is a regular answer here, 0, and must not end
// the command with an error.
bool cmdIsAlive(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(lThreadId)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScript* owner = runningScript(script);
    const uint32_t id = static_cast<uint32_t>(call->getParam(0)->getValue());
    call->setResult(owner && owner->threads.findById(id) ? 1 : 0);
    return true;
}

}  // namespace

bool CScriptVarThread::registerCommands(CScriptCommandSet* commands)
{
    struct Command {
        const char* name;
        ScriptCommandCallback callback;
    };
    // Each row is registered twice, as a method of a thread variable and as a "thread::" function.
    // The callbacks serve both forms, since targetOf picks the thread by whether there is a
    // receiver.
    static const Command both[] = {{"setPriorityFactor", cmdSetPriorityFactor},
                                   {"sleep", cmdSleep},
                                   {"suspend", cmdSuspend},
                                   {"resume", cmdResume},
                                   {"create", cmdCreate},
                                   {"kill", cmdKill},
                                   {"getid", cmdGetId}};
    CScriptVarThread prototype;
    bool ok = true;
    for (const Command& command : both)
        ok = scriptAddMethod(command.name, &prototype, commands, command.callback, false) && ok;
    for (const Command& command : both)
        ok = commands->add((std::string("thread::") + command.name).c_str(), command.callback, false) && ok;
    // Exists only as a function, because it takes the ID as an operand and ignores any receiver.
    return commands->add("thread::isAlive", cmdIsAlive, false) && ok;
}

}  // namespace zq
