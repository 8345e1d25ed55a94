// The second compile pass (block structure, compile-time scope, labels, defines, includes, class
// definitions) and the late binding of prototype calls.

#include <cstdio>
#include <cstring>

#include "zqgen_lib/diagnostics/exception.h"
#include "zqscript_lib/compiler/scriptcompiler.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptvarct.h"

namespace zq {

namespace {

// Checks a line that passed the first pass against what the script has declared so far, and enters
// what the line itself declares. Open blocks are kept in two forms that have to move together: the
// count owner->openBlocks and one marker per block in the scope, with the declared variables above
// it. Flags on the script carry a demand from one line to the next, such as the "{" that an if
// needs, so lines have to come in source order. Prototype calls are switched to the real function
// by resolveAll, which needs the function labels to be entered.
constexpr const char* kBlockMarker = "___blockbegin";
constexpr const char* kFunctionMarker = "___funcblockbegin";
// Blocks nested deeper than this are refused: every name look-up walks the open blocks, so deeper
// nesting would make compiling untrusted scripts quadratic (and overrun the 16-bit block counts).
constexpr int32_t kMaxBlockDepth = 1000;

const char* stringParam(const CScriptLine* line, int32_t index)
{
    const auto* param = dynamic_cast<const CScriptParamString*>(line->getParam(index));
    return param && param->getText() ? param->getText() : "";
}

// The kind stays in varFlags, where the case statement later reads it from the innermost block. A
// marker that the scope does not take is released here.
void pushMarker(CScript* script, CScriptVars* scope, const char* name, uint16_t kind)
{
    const int32_t blockClass = script->classes.find("block");
    auto* marker = new CScriptVarCT(script->classes.getClass(blockClass), blockClass, true);
    marker->varFlags = kind;
    if (!scope->add(name, marker, true))
        marker->release();
}

// True when the code part just loaded (the last one) is a file that is still being compiled: the
// open code parts are the chain of includes that led to it.
bool includesItself(const CScript* script)
{
    const CScriptCodePart* loaded = script->codeParts.back().get();
    // The last part is left out, as it would match itself. With a including b including a, the
    // open part a at index 0 matches; a file that was finished earlier is marked PF_DONE and may
    // be included again.
    for (size_t i = 0; i + 1 < script->codeParts.size(); ++i) {
        const CScriptCodePart* part = script->codeParts[i].get();
        if (!(part->partFlags & CScriptCodePart::PF_DONE) && scriptNameEquals(part->folder.c_str(), loaded->folder.c_str()) &&
            scriptNameEquals(part->fileName.c_str(), loaded->fileName.c_str()))
            return true;
    }
    return false;
}

// Removes the entries down to and including the topmost block marker. (The stack's own popBlock
// reads the marker's value, which a compile-time marker does not have.)
void popScopeBlock(CScriptVars* scope)
{
    for (int32_t p = scope->count() - 1; p >= 0; --p) {
        CScriptVar* var = scope->varAt(p);
        // Read before removeAt, after which the variable may be gone. The marker itself is removed
        // too, and a scope without a marker ends up empty.
        const bool marker = var && strcmp(var->getTypeName(), "block") == 0;
        scope->removeAt(p);
        if (marker)
            return;
    }
}

// "file(line)" of a compiled line, for messages about earlier definitions.
std::string locationOf(CScript* script, int32_t lineIndex)
{
    const CScriptLine* line = script->lines.getLine(lineIndex);
    char text[1100];
    const char* file = (line && line->codePart) ? line->codePart->fileName.c_str() : "";
    snprintf(text, sizeof(text), "%.1000s(%d)", file, line ? line->sourceLine : 0);
    return text;
}

// Equal parameter lists: the number of operands, and per parameter the class index and the
// declared name (without case, with "&" and "[]").
bool sameParameterCount(const CScriptLine* a, const CScriptLine* b)
{
    return a->getParamCount() == b->getParamCount();
}

// Answers the zero-based number of the first parameter that differs, or -1. Operand 0 is the
// function's name and parameter k takes the operands 3k+1 to 3k+3 (type, class index, name), so 7
// operands make (7 - 1) / 3 = 2 parameters. Only the operands of a are counted, so
// sameParameterCount has to be asked first.
int32_t firstDifferentParameter(const CScriptLine* a, const CScriptLine* b)
{
    const int32_t count = (a->getParamCount() - 1) / 3;
    for (int32_t k = 0; k < count; ++k) {
        const CScriptParam* classA = a->getParam(3 * k + 2);
        const CScriptParam* classB = b->getParam(3 * k + 2);
        const int32_t indexA = classA ? const_cast<CScriptParam*>(classA)->getValue() : SCRIPT_NONE;
        const int32_t indexB = classB ? const_cast<CScriptParam*>(classB)->getValue() : SCRIPT_NONE;
        if (indexA != indexB || !scriptNameEquals(stringParam(a, 3 * k + 3), stringParam(b, 3 * k + 3)))
            return k;
    }
    return -1;
}

}  // namespace

// Needs index to be the place the line will get in owner->lines, since labels store it and later
// definitions fetch the line by it. The line is not in that list yet, so the last entry is the
// line before. What a failing line has already entered (a marker, names, an open block) is not
// taken back.
bool CScriptLine::compile_pass2(CScript* owner, CScriptVars* scope, int32_t index, CScriptCodePart* part,
                                int32_t sourceLineIndex)
{
    if (!(flags & LF_PASS1)) {
        setError("line hasn't passed compile pass1...");
        flags |= LF_SEVERE;
        return false;
    }
    // The flag stays set after this error, so the lines that follow fail as well until a "{"
    // clears it.
    if ((owner->flags & CScript::SF_BLOCKEXPECTED) && commandCode != SSC_BLOCKOPEN &&
        commandCode != SSC_BLOCKOPEN_FUNCTION) {
        setError("expected block open ('{')...");
        return false;
    }

    CScriptClasses& classes = owner->classes;
    // Relinks the class operand pair at typeOperand and enters the declared names (bare) into the
    // scope with compile-time variables of the class.
    auto declare = [&](int32_t typeOperand, int32_t firstName, int32_t step) -> bool {
        CScriptParam* classParam = getParam(typeOperand + 1);
        const char* typeName = stringParam(this, typeOperand);
        // The class may have another index now than in the first pass, so it is looked up again by
        // index and name, and the operand is corrected when the two differ.
        const int32_t classIndex = classes.relink(classParam ? classParam->getValue() : SCRIPT_NONE, typeName);
        if (classIndex == SCRIPT_NONE) {
            setError("class relinking error: pass1 - compiled class '%s' not found...", typeName);
            flags |= LF_SEVERE;
            return false;
        }
        if (!classParam || classParam->getValue() != classIndex)
            replaceParam(typeOperand + 1, new CScriptParamValue(classIndex));
        for (int32_t k = firstName; k < getParamCount(); k += step) {
            const std::string name = scriptBareVarName(stringParam(this, k));
            if (owner->commands.find(name.c_str()) != SCRIPT_NONE) {
                setError("variable-name not allowed: '%s' is a function...", name.c_str());
                flags |= LF_SEVERE;
                return false;
            }
            if (scope->find(name.c_str(), true) != SCRIPT_NONE) {
                setError("duplicate variable-definition '%s'...", name.c_str());
                flags |= LF_SEVERE;
                return false;
            }
            auto* var = new CScriptVarCT(classes.getClass(classIndex), classIndex, false);
            if (!scope->add(name.c_str(), var, true))
                var->release();
        }
        return true;
    };

    switch (commandCode) {
    case SSC_NOP:
    case SSC_EXPRESSION:
    case SSC_CALLFUNCTION:
    case SSC_CALLFUNCTIONPROTOTYPE:
    case SSC_SKIP:
    // break, continue and return need no enclosing loop or function: the run leaves what it finds
    // (nothing at the top level; a thread with no frame to return to ends).
    case SSC_BREAK:
    case SSC_CONTINUE:
    case SSC_RETURN:
        break;
    case SSC_VARDEF:
        if (!declare(0, 2, 1))
            return false;
        break;
    case SSC_BLOCKOPEN: {
        if (owner->openBlocks >= kMaxBlockDepth) {
            setError("blocks nested more than %d levels deep...", kMaxBlockDepth);
            flags |= LF_SEVERE;
            return false;
        }
        ++owner->openBlocks;
        owner->flags &= static_cast<uint16_t>(~CScript::SF_BLOCKEXPECTED);
        uint16_t kind = 0;
        // The line before tells whether this is the body of a loop; the body of an if or else
        // keeps kind 0.
        const int32_t last = owner->lines.count() - 1;
        const CScriptLine* previous = last >= 0 ? owner->lines.getLine(last) : nullptr;
        if (previous && (previous->commandCode == SSC_WHILE || previous->commandCode == SSC_FOR))
            kind = CScriptVar::VF_BLOCK_LOOP;
        // Set by a switch line and used up by the next "{", so blocks nested inside the switch are
        // not marked as switch blocks.
        if (owner->flags & CScript::SF_SWITCHPENDING) {
            owner->flags &= static_cast<uint16_t>(~CScript::SF_SWITCHPENDING);
            kind = CScriptVar::VF_BLOCK_SWITCH;
        }
        pushMarker(owner, scope, kBlockMarker, kind);
        break;
    }
    case SSC_BLOCKOPEN_FUNCTION:
        // The function line has already pushed the marker and counted this block, so doing it here
        // again would need two "}" to close one "{". From here on the line carries the same code
        // as other block openings.
        owner->flags &= static_cast<uint16_t>(~CScript::SF_BLOCKEXPECTED);
        commandCode = SSC_BLOCKOPEN;
        break;
    case SSC_BLOCKCLOSE:
        --owner->openBlocks;
        if (owner->flags & CScript::SF_CLASSBLOCK) {
            // Cleared before the class is completed, so that a failure does not hold later lines
            // to member definitions. The block is taken off the scope in that case too.
            owner->flags &= static_cast<uint16_t>(~CScript::SF_CLASSBLOCK);
            if (!scriptCompleteClassDefinition(owner)) {
                setError("error in class definition (name already defined?)");
                if (owner->openBlocks >= 0)
                    popScopeBlock(scope);
                return false;
            }
        }
        if (owner->openBlocks < 0) {
            // Nothing was open: the count stays at the top level.
            ++owner->openBlocks;
            setError("}: no more block to close...");
            return false;
        }
        popScopeBlock(scope);
        break;
    case SSC_INCLUDE: {
        if (owner->flags & CScript::SF_VERBOSE) {
            const CScriptCodePart* including = owner->currentCodePart();
            if (including)
                printf("CP: %s includes: ", including->fileName.c_str());
            else
                printf("CP: <unknown> includes: ");
        }
        // The messages collected so far stay in the script's last error.
        const std::string collected = owner->getError();
        const bool hadError = owner->hasError();
        // loadFile reports through the script's own error, so the text collected before has been
        // copied, the new error goes to this line, and then the old state is put back. Clearing
        // before the error is read would lose the message.
        const bool loaded = owner->loadFile(stringParam(this, 0));
        if (!loaded)
            setError("%s", owner->getError());
        owner->CLastError::clear();
        if (hadError)
            owner->setError("%s", collected.c_str());
        if (!loaded)
            return false;
        // An include cycle would load the same files without end.
        if (includesItself(owner)) {
            setError("recursive #include of '%s' not allowed...", stringParam(this, 0));
            owner->dropCurrentCodePart();
            return false;
        }
        break;
    }
    case SSC_DEFINE: {
        const char* name = stringParam(this, 0);
        const char* value = stringParam(this, 1);
        if (const CScriptDefineRow* existing = owner->defines.find(name)) {
            if (existing->kind == CScriptDefineRow::KIND_VDEFINE) {
                setError("#define after #vdefine '%s' is not allowed...", name);
                return false;
            }
            // Repeating a #define with the same value is allowed. The first pass removed the
            // blanks, so "a + b" and "a+b" count as the same here.
            if (strcmp(existing->value.text(), value) != 0) {
                setError("#define '%s' has previously been defined with '%s'...", name, existing->value.text());
                return false;
            }
        }
        owner->defines.add(name, value, CScriptDefineRow::KIND_DEFINE);
        break;
    }
    case SSC_VDEFINE: {
        const char* name = stringParam(this, 0);
        const CScriptDefineRow* existing = owner->defines.find(name);
        if (existing && existing->kind != CScriptDefineRow::KIND_VDEFINE) {
            setError("#vdefine after #define '%s' is not allowed...", name);
            return false;
        }
        // A new value changes nothing in lines already compiled, as their text was substituted in
        // the first pass; only later lines see it.
        owner->defines.add(name, stringParam(this, 1), CScriptDefineRow::KIND_VDEFINE);
        break;
    }
    case SSC_SKIPIF:
        if (owner->defines.find(stringParam(this, 0))) {
            // The rest of the file is not compiled. The part stays (its text holds the source of
            // the lines already compiled from it); it is only marked done.
            if (CScriptCodePart* current = owner->currentCodePart()) {
                current->cursor = current->text.c_str() + current->text.size();
                current->partFlags |= CScriptCodePart::PF_DONE;
            }
        }
        commandCode = SSC_NOP;
        break;
    case SSC_BREAKPOINT:
        scriptAssertReport("zqscript_lib\\ScriptLine", sourceLineIndex + 1, "CScriptLine::compile_pass2");
        break;
    case SSC_IF:
    case SSC_ELSE:
    case SSC_WHILE:
    case SSC_FOR:
    case SSC_ATONCE:
    case SSC_LOCK:
        // No body may stand without braces: the next line has to be a "{".
        owner->flags |= CScript::SF_BLOCKEXPECTED;
        break;
    case SSC_SWITCH:
        owner->flags |= CScript::SF_BLOCKEXPECTED | CScript::SF_SWITCHPENDING;
        break;
    case SSC_CASE: {
        // Only the innermost block counts, so a case inside an if block within the switch is
        // refused.
        CScriptVar* block = scope->innermostBlock();
        if (!block || !(block->varFlags & CScriptVar::VF_BLOCK_SWITCH)) {
            setError("case: only allowed in a switch block...");
            return false;
        }
        owner->flags |= CScript::SF_BLOCKEXPECTED;
        break;
    }
    case SSC_FUNCTION: {
        if (owner->openBlocks != 0) {
            setError("function-definition in block not allowed...");
            flags |= LF_SEVERE;
            return false;
        }
        // Pushed before the parameters are declared, so they lie above the marker and disappear
        // with the block at its "}". The frame stays open when a check below fails.
        pushMarker(owner, scope, kFunctionMarker, CScriptVar::VF_BLOCK_FUNCTION);
        ++owner->openBlocks;
        for (int32_t k = 1; k + 2 < getParamCount(); k += 3) {
            // A step as large as the operand count ends the loop in declare after one name, so
            // each call enters one parameter.
            if (!declare(k, k + 2, getParamCount()))
                return false;
        }
        const char* name = stringParam(this, 0);
        CScriptLabels& labels = owner->labels;
        const int32_t function = labels.find(name, CScriptLabelRow::KIND_FUNCTION);
        const int32_t prototype = labels.find(name, CScriptLabelRow::KIND_PROTOTYPE);
        const int32_t any = labels.find(name, CScriptLabelRow::KIND_LABEL);
        // KIND_LABEL finds a name of kind 0, 1 or 2, so a hit that is neither function nor
        // prototype is a plain label. The search includes the parent scripts, so a function
        // defined there cannot be defined again here.
        if (function != SCRIPT_NONE || (any != SCRIPT_NONE && prototype == SCRIPT_NONE)) {
            const int32_t earlier = function != SCRIPT_NONE ? function : any;
            setError("function or label '%s' is already defined in '%s'...", name, locationOf(owner, earlier).c_str());
            return false;
        }
        if (prototype != SCRIPT_NONE) {
            const CScriptLine* declared = owner->lines.getLine(prototype);
            const std::string where = locationOf(owner, prototype);
            if (!declared || !sameParameterCount(declared, this)) {
                setError("function '%s' - number of parameters does not match prior prototype definition in '%s'", name,
                         where.c_str());
                return false;
            }
            const int32_t k = firstDifferentParameter(declared, this);
            if (k >= 0) {
                setError("function '%s' - parameter %d does not match prior prototype definition in '%s'", name, k,
                         where.c_str());
                return false;
            }
        }
        // Entered before the body compiles, so calls inside the body can find the function. The
        // prototype's row stays, under its own kind.
        labels.add(name, index, CScriptLabelRow::KIND_FUNCTION);
        owner->flags |= CScript::SF_BLOCKEXPECTED | CScript::SF_FUNCTIONDEFINED;
        break;
    }
    case SSC_PROTOTYPE: {
        if (owner->openBlocks != 0) {
            setError("function-definition in block not allowed...");
            flags |= LF_SEVERE;
            return false;
        }
        const char* name = stringParam(this, 0);
        CScriptLabels& labels = owner->labels;
        const int32_t any = labels.find(name, CScriptLabelRow::KIND_LABEL);
        if (any == SCRIPT_NONE) {
            labels.add(name, index, CScriptLabelRow::KIND_PROTOTYPE);
            break;
        }
        const int32_t function = labels.find(name, CScriptLabelRow::KIND_FUNCTION);
        const int32_t prototype = labels.find(name, CScriptLabelRow::KIND_PROTOTYPE);
        if (function == SCRIPT_NONE && prototype == SCRIPT_NONE) {
            setError("prototype: '%s' has already been defined as something in '%s'", name, locationOf(owner, any).c_str());
            return false;
        }
        // A repeated prototype is accepted when its parameters agree with the function or, without
        // one, the earlier prototype; it adds no second row.
        const int32_t earlier = function != SCRIPT_NONE ? function : prototype;
        const CScriptLine* declared = owner->lines.getLine(earlier);
        const std::string where = locationOf(owner, earlier);
        if (!declared || !sameParameterCount(declared, this)) {
            setError("prototype: '%s' - number of parameters donot match prior definition in '%s'", name, where.c_str());
            return false;
        }
        const int32_t k = firstDifferentParameter(declared, this);
        if (k >= 0) {
            setError("prototype: '%s' - parameter %d does not match prior definition in '%s'", name, k, where.c_str());
            return false;
        }
        break;
    }
    case SSC_CLASS:
        owner->flags |= CScript::SF_CLASSBLOCK | CScript::SF_BLOCKEXPECTED;
        if (owner->openBlocks >= 1) {
            setError("class definition not allowed in block...");
            flags |= LF_SEVERE;
            return false;
        }
        break;
    default:
        if (isCommandCall())
            break;
        setError("unknown command: %d found in pass1-code...", commandCode);
        flags |= LF_SEVERE;
        return false;
    }

    // Tested after the switch, so openBlocks already includes this line: the class's own "{" makes
    // it 1 and passes as SSC_BLOCKOPEN, and the closing "}" has cleared the flag.
    if ((owner->flags & CScript::SF_CLASSBLOCK) && owner->openBlocks == 1 && commandCode != SSC_VARDEF &&
        commandCode != SSC_BLOCKOPEN) {
        setError("only member definitions allowed in class block");
        return false;
    }
    // Reached only when the checks above passed; a refused line keeps the null script from the
    // first pass and does not get LF_COMPILED.
    lineIndex = index;
    flags |= LF_COMPILED;
    script = owner;
    codePart = part;
    sourceLine = sourceLineIndex + 1;
    return true;
}

bool CScriptLine::resolve(CScriptLabels* labels)
{
    bool ok = true;
    // The call stands before "&& ok", so every operand is resolved even after one has failed.
    for (CScriptParam* param : params)
        ok = param->resolve(labels) && ok;
    if (receiver)
        ok = receiver->resolve(labels) && ok;
    if (commandCode != SSC_CALLFUNCTIONPROTOTYPE || !labels)
        return ok;
    CScriptParam* target = getParam(0);
    const std::string name = labels->getName(target ? target->getValue() : SCRIPT_NONE);
    const int32_t function = labels->find(name.c_str(), CScriptLabelRow::KIND_FUNCTION);
    if (function == SCRIPT_NONE) {
        scriptRaise("prototyped function '%s' could not be found", name.c_str());
        return false;
    }
    commandCode = SSC_CALLFUNCTION;
    replaceParam(0, new CScriptParamValue(function));
    return ok;
}

// Each line is tried by itself, so one call that cannot be bound is reported and the rest are
// still resolved.
bool CScriptLines::resolveAll(CScript* target)
{
    bool ok = true;
    for (const std::unique_ptr<CScriptLine>& line : lines) {
        _exception::tryOpen();
        try {
            if (!line->resolve(&target->labels))
                ok = false;
        } catch (const _exception& error) {
            target->addError("resolve-error: %s...\n", error.text());
            ok = false;
        }
        _exception::tryClose();
    }
    return ok;
}

}  // namespace zq
