// Debug dumps of a script: its code parts, threads and variable stacks as plain text, with
// progress texts on the message bus while they are made.

#include "zqscript_lib/runtime/scriptdump.h"

#include <string>

#include "zqgen_lib/messaging/messagebus.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvarchildren.h"
#include "zqscript_lib/values/scriptvardyn.h"
#include "zqscript_lib/values/scriptvarref.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {

namespace {

// Turns a script's code parts, threads and variable stacks into plain text reports. Selector 0
// joins the three reports, and each report first asks the parent script for its own, so the
// topmost parent comes first and the text is grouped by report, not by script. The stack report
// hands every stack entry to formatScriptVar at depth 0, which calls itself one level deeper for
// array elements and instance members. The depth-0 calls are counted in one variable shared by all
// scripts, which runs on from dump to dump and paces the progress dots.
constexpr const char* kRule = "----------------------------------------\n";
constexpr const char* kMemberRule = "---------------------\n";
constexpr int32_t kProgressEvery = 25;

int32_t g_topLevelCalls = 0;

void progress(const char* text)
{
    _message::getInstance().sendText(SCRIPT_DUMP_CHANNEL, text);
}

void appendIndent(_string& text, int32_t depth)
{
    for (int32_t i = 0; i < depth; ++i)
        text += "   ";
}

// The member table of a native class: what getClassInfo fills, else the class row's own table
// when it names no member classes (classes declared in script text are instances with members).
const CScriptClassMembers* nativeMembers(CScriptVar* var, CScriptClasses* classes, CScriptClassRow& filled)
{
    var->getClassInfo(&filled);
    // The result may point into filled, so the caller's row must live as long as the table is
    // used.
    if (filled.members && filled.members->count() > 0)
        return filled.members.get();
    const CScriptClassRow* row = classes ? classes->getClass(var->getClassIndex()) : nullptr;
    if (row && row->members && row->members->count() > 0 && !row->members->hasMemberClasses())
        return row->members.get();
    return nullptr;
}

void appendValue(_string& text, CScriptVar* var)
{
    if (var->isFloat())
        text.appendf("%.03f", double(var->getFloatValue()));
    else if (auto* string = dynamic_cast<CScriptVarString*>(var))
        text.appendf("%s", string->getText() ? string->getText() : "");
    else
        text.appendf("%d", var->getValue());
    text += "\n";
}

void appendMembers(_string& text, CScriptVar* var, int32_t depth, const CScriptClassMembers& members)
{
    text += kMemberRule;
    for (int32_t i = 0; i < members.count(); ++i) {
        text += "              ";
        appendIndent(text, depth);
        // The dot and 29 columns make the same 30-column name field that formatScriptVar writes.
        // Index i must mean the same member in the table and in the variable.
        text.appendf(".%-29s   ", members.name(i));
        if (members.isFloatMember(i))
            text.appendf("%.03f", double(var->getMemberFloatValue(i)));
        else
            text.appendf("%d", var->getMemberValue(i));
        text += "\n";
    }
}

}  // namespace

void formatScriptVarResetCount()
{
    g_topLevelCalls = 0;
}

_string formatScriptVar(const char* name, CScriptVar* var, int32_t depth, CScriptClasses* classes)
{
    _string text;
    if (!var)
        return text;
    if (!name)
        name = "";
    text.appendf("%-20s   ", var->getTypeName());
    if (depth == 0) {
        // Tested before counting, so the 1st, 26th and 51st call send a dot.
        if (g_topLevelCalls % kProgressEvery == 0)
            progress(".");
        ++g_topLevelCalls;
    }
    appendIndent(text, depth);
    if (var->isReference()) {
        CScriptVar* target = static_cast<CScriptVarRef*>(var)->getTarget();
        // A reference to a variable that is not loose ends here with its name alone, so the
        // target's contents are not repeated. A loose target is written in place of the reference,
        // though the type name already printed is the reference's own.
        if (!target || !(target->varFlags & CScriptVar::VF_LOOSE)) {
            text.appendf("&%-29s", name);
            text += "\n";
            return text;
        }
        // The mark's 4 characters and 26 columns keep the 30-column name field.
        text.appendf("(L)&%-26s ", name);
        var = target;
    } else {
        text.appendf("%-30s ", name);
    }

    if (var->isArray()) {
        text += kMemberRule;
        // An array of 3 gives lines named [0] to [2]; being deeper than 0, they do not count for
        // the progress dots.
        const int32_t n = scriptChildCount(var);
        for (int32_t i = 0; i < n; ++i)
            text += formatScriptVar(("[" + std::to_string(i) + "]").c_str(), scriptChildAt(var, i), depth + 1, classes);
        return text;
    }
    if (var->isDynamic()) {
        text += kMemberRule;
        auto* instance = dynamic_cast<CScriptVarDyn*>(var);
        const CScriptClassRow* row = classes ? classes->getClass(var->getClassIndex()) : nullptr;
        // Names come from the class row and values from the instance. Without a class row each
        // member is named by its dot alone, and a variable that is no CScriptVarDyn gives only the
        // rule.
        const int32_t n = instance ? instance->memberCount() : 0;
        for (int32_t i = 0; i < n; ++i) {
            const char* member = (row && row->members) ? row->members->name(i) : nullptr;
            const std::string memberName = std::string(".") + (member ? member : "");
            text += formatScriptVar(memberName.c_str(), instance->getMemberVar(i), depth + 1, classes);
        }
        return text;
    }
    CScriptClassRow filled;
    if (const CScriptClassMembers* members = nativeMembers(var, classes, filled)) {
        appendMembers(text, var, depth, *members);
        return text;
    }
    appendValue(text, var);
    return text;
}

_string CScript::dumpDebugInfo(int16_t selector)
{
    if (selector == 0) {
        _string text = dumpDebugInfo(1);
        text += dumpDebugInfo(2);
        text += dumpDebugInfo(3);
        text += "\n";
        return text;
    }
    // Checked before the parent is asked and before selector indexes kNames, whose entry 0 only
    // keeps the numbering.
    if (selector < 1 || selector > 3)
        return _string();
    CScript* parent = getParentScript();
    _string text = parent ? parent->dumpDebugInfo(selector) : _string();
    static const char* const kNames[] = {"", "SDI_CODEPARTS", "SDI_THREADS", "SDI_STACKS"};
    // Sent after the parent's part is made, so the scripts on the chain announce their parts in
    // the order of the text.
    progress(kNames[selector]);
    switch (selector) {
    case 1:
        text += "codeparts:\n";
        text += kRule;
        for (const auto& part : codeParts) {
            text.appendf("%s\\%s           a:%d l:%d lrb: %d\n", part->folder.c_str(), part->fileName.c_str(),
                         part->partFlags, static_cast<int32_t>(part->linesBySource.size()), part->firstLine);
            progress(".");
        }
        progress("\n");
        break;
    case 2:
        text += "threads:\n";
        text += kRule;
        for (int32_t t = 0; t < threads.count(); ++t) {
            const CScriptThread* thread = threads.at(t);
            text.appendf("%s(%d) a:%d ip:%d\n", thread->name.c_str(), static_cast<int32_t>(thread->threadId),
                         static_cast<int32_t>(thread->flags), thread->lineIndex);
            progress(".");
        }
        progress("\n");
        break;
    // Only selector 3 arrives here, the range having been checked above.
    default:
        for (int32_t t = 0; t < threads.count(); ++t) {
            const CScriptThread* thread = threads.at(t);
            text.appendf("stack (t%d):\n", static_cast<int32_t>(thread->threadId));
            text += kRule;
            for (int32_t p = 0; p < thread->vars.count(); ++p)
                text += formatScriptVar(thread->vars.nameAt(p), thread->vars.varAt(p), 0, &classes);
            progress("\no");
        }
        progress("\n");
        break;
    }
    text += "\n";
    return text;
}

}  // namespace zq
