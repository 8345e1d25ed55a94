// CScript::compile: the compile driver. Cuts the code parts into statements, runs both passes on
// each, keeps the line and source bookkeeping, collects the messages with file and line, and
// resolves the calls of prototypes at the end.

#include <cstring>

#include "zqgen_lib/diagnostics/exception.h"
#include "zqscript_lib/compiler/scriptsource.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvarct.h"

namespace zq {

namespace {

// The lines that may follow at the top level once a function has been defined.
bool allowedAfterFunctions(int32_t code)
{
    // Asked only while no block is open, so the statements inside a function body are not
    // restricted. At the top level an expression or a command call gets false, which ends the
    // compile.
    switch (code) {
    case SSC_BLOCKOPEN:
    case SSC_BLOCKOPEN_FUNCTION:
    case SSC_BLOCKCLOSE:
    case SSC_INCLUDE:
    case SSC_DEFINE:
    case SSC_VDEFINE:
    case SSC_SKIPIF:
    case SSC_BREAKPOINT:
    case SSC_FUNCTION:
    case SSC_PROTOTYPE:
    case SSC_CLASS:
        return true;
    default:
        return false;
    }
}

// The compile-time placeholders of the parent thread's variables (all of them with
// SF_ALLPARENTVARS, else those below the first block marker).
void addParentVariables(CScript* script, CScriptVars& table)
{
    if (!script->parentThread)
        return;
    const CScriptVars& parentVars = script->parentThread->vars;
    for (int32_t p = 0; p < parentVars.count(); ++p) {
        CScriptVar* var = parentVars.varAt(p);
        const char* name = parentVars.nameAt(p);
        if (!var || !name)
            continue;
        CScript* parent = script->parentThread->script;
        // A class index is valid only in its own script's table, so the parent's index is turned
        // into a name here and looked up again in the child's table below.
        const char* className = parent ? parent->classes.getName(var->getClassIndex()) : nullptr;
        if (className && strcmp(className, "block") == 0) {
            // Variables above the first marker belong to inner blocks of the parent thread.
            // Without the flag the walk ends here; with it only the marker itself is skipped.
            if (!(script->flags & CScript::SF_ALLPARENTVARS))
                break;
            continue;
        }
        const int32_t classIndex = className ? script->classes.find(className) : SCRIPT_NONE;
        if (classIndex == SCRIPT_NONE || table.find(name, false) != SCRIPT_NONE)
            continue;
        auto* placeholder = new CScriptVarCT(script->classes.getClass(classIndex), classIndex, false);
        // When the table refuses the placeholder, nobody else holds it, so it is released here.
        if (!table.add(name, placeholder, true))
            placeholder->release();
    }
}

// Moves the part's cursor forward, keeping the start of the line it is on.
void moveCursor(CScriptCodePart* cp, const char* to)
{
    // The scan begins at the old cursor, so cursorLineStart must already be right for that
    // position. Moving from the start of "a;\nb" to the b sets the line start to the b.
    for (const char* p = cp->cursor; p < to; ++p) {
        if (*p == '\n')
            cp->cursorLineStart = p + 1;
    }
    cp->cursor = to;
}

}  // namespace

// Each turn of the loop takes one statement from the current part, compiles it and appends the
// line. Ordinary errors are collected and the loop goes on; severe ones set stopped and leave it.
// Once compileVars is set there is no early return, because it must be cleared at the end.
bool CScript::compile()
{
    CScriptVars table;
    addParentVariables(this, table);
    lines.clear();
    lineTexts.clear();
    flags &= static_cast<uint16_t>(~(SF_COMPILED | SF_SWITCHPENDING | SF_CLASSBLOCK | SF_BLOCKEXPECTED |
                                     SF_FUNCTIONDEFINED));
    // A compile that ended with open blocks leaves nothing behind for the next one.
    openBlocks = 0;
    if (!currentCodePart()) {
        setError("No code to compile...");
        return false;
    }
    // The table is a local of this call; compileVars lends it to the compile passes and to
    // commands' check calls.
    compileVars = &table;
    classes.removeScriptClasses();

    bool result = true;
    bool stopped = false;
    int16_t errors = 0;
    int32_t nextIndex = 0;
    std::string statement;
    const CScriptCodePart* lastEnded = nullptr;
    while (CScriptCodePart* cp = currentCodePart()) {
        const char* start = scriptStatementStart(cp->cursor);
        // Line ends from the cursor up to and including the statement's first character.
        cp->lineNo += scriptCountLines(cp->cursor, *start ? start + 1 : start);
        moveCursor(cp, start);
        // Kept now, because moving the cursor past a statement of several lines changes
        // cursorLineStart.
        const char* lineStart = cp->cursorLineStart;

        const char* next = start;
        const int32_t status = scriptReadStatement(start, statement, next);
        // The cursor passes the statement before it is compiled, so whenever this part is current
        // again, reading resumes behind it.
        moveCursor(cp, next);
        if (status == SCRIPT_STATEMENT_END) {
            if (openBlocks != 0) {
                addError("%s\\%s(%d): %d block(s) has(have) not been closed...\n", cp->folder.c_str(),
                         cp->fileName.c_str(), cp->lineNo, openBlocks);
                result = false;
            }
            // Marks the part as finished so that currentCodePart can move on; the loop ends when
            // it returns null.
            cp->partFlags |= CScriptCodePart::PF_DONE;
            lastEnded = cp;
            continue;
        }
        if (status == SCRIPT_STATEMENT_TOO_LONG) {
            addError("%s\\%s(%d): line too long. This is severe, aborting...\n", cp->folder.c_str(),
                     cp->fileName.c_str(), cp->lineNo);
            result = false;
            stopped = true;
            break;
        }
        // This error does not stop the loop: the statement is still compiled so that further
        // messages can be collected, but the compile as a whole fails.
        if (status == SCRIPT_STATEMENT_BREAK_IN_STRING) {
            addError("%s\\%s(%d): line break in string not allowed...\n", cp->folder.c_str(), cp->fileName.c_str(),
                     cp->lineNo);
            result = false;
        }
        for (char& c : statement) {
            if (c == '\n' || c == '\r')
                c = ' ';
        }

        auto line = std::make_unique<CScriptLine>();
        const int32_t sourceIndex = cp->lineNo - 1;
        bool ok = false;
        _exception::tryOpen();
        try {
            // The second pass runs only when the first succeeded. It gets nextIndex, the position
            // the line will take in lines.
            ok = line->compile_pass1(statement.c_str(), sourceIndex, this, &table) &&
                 line->compile_pass2(this, &table, nextIndex, cp, sourceIndex);
        } catch (...) {
            // An exception becomes an ordinary line error, so tryClose is reached in either case
            // and stays paired with tryOpen.
            line->setError("some exception occured");
            ok = false;
        }
        _exception::tryClose();

        if (!ok) {
            result = false;
            addError("%s\\%s(%d): %s\n", cp->folder.c_str(), cp->fileName.c_str(), cp->lineNo, line->getError());
            ++errors;
            if (line->flags & CScriptLine::LF_SEVERE) {
                addError("Aborting compile due to a severe error. Fix that, man. \n");
                stopped = true;
                break;
            }
            if (errors >= maxErrors) {
                addError("Aborting compile: Max errors (%d) exceeded.\n", maxErrors);
                stopped = true;
                break;
            }
        }

        // An empty statement takes no line index and its object is dropped; only its line ends are
        // counted.
        if (line->commandCode == SSC_NOP) {
            cp->lineNo += scriptCountLines(start, next);
            continue;
        }
        if ((flags & SF_FUNCTIONDEFINED) && openBlocks == 0 && !allowedAfterFunctions(line->commandCode)) {
            addError("%s\\%s(%d): no global code after first function-definition allowed, severe error: exiting "
                     "compilation...\n",
                     cp->folder.c_str(), cp->fileName.c_str(), cp->lineNo);
            result = false;
            stopped = true;
            break;
        }
        // Fills the gap up to this source line: with three entries and sourceIndex 5, entries 3, 4
        // and 5 point to this line, so blank source lines lead to the next statement. A second
        // statement on the same source line leaves the first one's entry alone.
        while (static_cast<int32_t>(cp->linesBySource.size()) <= sourceIndex)
            cp->linesBySource.push_back(line.get());
        lines.add(line.release());
        // Added in step with lines, so both share one index; the pointer leads into the part's
        // text and depends on that text staying in place.
        lineTexts.push_back(lineStart);
        cp->lineNo += scriptCountLines(start, next);
        ++nextIndex;
    }

    // The last statement (an if, a loop, a class ...) still waits for its block.
    if (!stopped && (flags & SF_BLOCKEXPECTED) && lastEnded) {
        addError("%s\\%s(%d): expected block open ('{')...\n", lastEnded->folder.c_str(), lastEnded->fileName.c_str(),
                 lastEnded->lineNo);
        result = false;
    }
    // Skipped after an abort, since functions in the unread code would seem to be undefined.
    if (!stopped && !lines.resolveAll(this))
        result = false;
    compileVars = nullptr;
    if (result) {
        flags |= SF_COMPILED;
        auto end = std::make_unique<CScriptLine>();
        end->commandCode = SSC_END;
        // This closing line goes through no compile pass, so the flag is set by hand;
        // scriptExecuteLine refuses lines without it. It has no entry in lineTexts.
        end->flags |= CScriptLine::LF_COMPILED;
        end->lineIndex = lines.count();
        end->script = this;
        lines.add(end.release());
    }
    return result;
}

}  // namespace zq
