/*
 * Runs a single compiled line and reports by its return code whether it is done, ends the slice,
 * ends the script or failed. scriptExecuteLine deals with declarations and expressions itself and
 * hands command calls to executeCommand, which finds the callback in the script's command table.
 * Block, loop and call statements are refused here.
 */
#include "zqscript_lib/scriptexecute.h"

#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptparamvar.h"

namespace zq {

namespace {

// A command row: the callback runs with the receiver (a reference followed to its target).
int32_t executeCommand(CScriptLine* line)
{
    CScript* script = line->script;
    const CScriptCommandRow* row = script ? script->commands.getCommand(line->commandCode) : nullptr;
    if (!row || !row->callback)
        return SCRIPT_LINE_ERROR;
    CScriptVar* receiver = nullptr;
    if (line->receiver) {
        receiver = line->receiver->getVar();
        if (receiver && receiver->isReference())
            receiver = receiver->getReferencedVar();
    }
    // The receiver may be null here, for instance when the line has none, so a callback has to
    // allow for that.
    if (!row->callback(receiver, script, line, SCRIPT_OP_RUN))
        return SCRIPT_LINE_ERROR;
    return (line->flags & CScriptLine::LF_YIELD) ? SCRIPT_LINE_END_SLICE : SCRIPT_LINE_DONE;
}

}  // namespace

int32_t scriptExecuteLine(CScriptLine* line)
{
    if (!line)
        return SCRIPT_LINE_ERROR;
    if (!(line->flags & CScriptLine::LF_COMPILED)) {
        line->setError("Line not compiled...");
        return SCRIPT_LINE_ERROR;
    }
    // Cleared first, so a callback that sets no result does not leave the value of an earlier run.
    line->setResult(0);
    switch (line->commandCode) {
    case SSC_NOP:
    case SSC_INCLUDE:
    case SSC_DEFINE:
    case SSC_VDEFINE:
    case SSC_SKIPIF:
    case SSC_BREAKPOINT:
    case SSC_ATONCE:
    case SSC_PROTOTYPE:
        return SCRIPT_LINE_DONE;
    case SSC_EXPRESSION: {
        CScriptParam* expression = line->getParam(0);
        if (expression) {
            // The value is read only to make the expression evaluate; it is then dropped.
            if (expression->isFloat())
                expression->getFloatValue();
            else
                expression->getValue();
        }
        return SCRIPT_LINE_DONE;
    }
    case SSC_END:
        return SCRIPT_LINE_END;
    default:
        break;
    }
    if (!line->isCommandCall()) {
        // The statements of blocks, loops and calls are run by the thread's line executor.
        line->setError("statement %d cannot run here...", line->commandCode);
        return SCRIPT_LINE_ERROR;
    }
    return executeCommand(line);
}

}  // namespace zq
