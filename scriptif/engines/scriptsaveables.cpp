// The registry of saveable script variables and its saved form.
#include "scriptif/engines/scriptsaveables.h"

#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptvar.h"
#include "zqscript_lib/values/scriptvars.h"

#include <cstring>
#include <strings.h>

namespace zq {

namespace {

// Keeps saveable script variables findable by name and by pointer, and carries their values
// through a save game. Registering builds a name from the function frames on the running stack,
// then either claims a restored record or appends a new one. save writes the records out, parse
// checks such bytes without touching the registry, and restore replaces the registry with the
// parsed records, which wait there for variables to claim them. The two maps hold positions in the
// record list, so each change of the list has to keep them in step.
constexpr const char* kFunctionFrameName = "__funcblockbegin";

int32_t readInt(const uint8_t* data)
{
    uint32_t value = 0;
    // Copying the bytes avoids a misaligned read, since names of any length put later records at
    // odd offsets. The bytes are taken in the machine's own order.
    std::memcpy(&value, data, sizeof value);
    return static_cast<int32_t>(value);
}

// The call of a script function on the line: the line itself, or a call among the operands of its
// expressions (a call statement is an expression line around it); null when there is none.
CScriptLine* functionCallOn(CScriptLine* line)
{
    if (!line)
        return nullptr;
    if (line->commandCode == SSC_CALLFUNCTION || line->commandCode == SSC_CALLFUNCTIONPROTOTYPE)
        return line;
    // The operands of the line's expressions, one level deep.
    for (int32_t i = 0; i < line->getParamCount(); ++i) {
        CScriptParam* param = line->getParam(i);
        auto* expression = dynamic_cast<CScriptParamExpression*>(param);
        // A parameter that is no expression counts as a single operand and is tested itself below.
        const int32_t operands = expression ? expression->getOperandCount() : 1;
        for (int32_t k = 0; k < operands; ++k) {
            auto* operand = dynamic_cast<CScriptParamScriptLine*>(expression ? expression->getOperand(k) : param);
            if (operand && operand->isFunctionCall())
                return operand;
        }
    }
    return nullptr;
}

// The name of the function a frame runs: its marker holds the line after the call, and the call
// names the function's definition by its label line ("" when no call is found there).
std::string calledFunctionName(CScript& script, int32_t returnLine)
{
    CScriptLine* call = functionCallOn(script.lines.getLine(returnLine - 1));
    // The definition's line is a literal operand (a label or a number): reading it runs nothing.
    CScriptParam* label = call ? call->getParam(0) : nullptr;
    // Other operand kinds are refused because getValue could run script code. A null label fails
    // both casts and ends here too.
    if (!dynamic_cast<CScriptParamLabel*>(label) && !dynamic_cast<CScriptParamValue*>(label))
        return {};
    const char* function = script.labels.getName(label->getValue());
    return function ? function : "";
}

}  // namespace

std::string saveableQualifiedName(const CScriptVars* stack, const char* varName)
{
    std::string name;
    const CScriptThread* thread = stack ? stack->getThread() : nullptr;
    CScript* script = thread ? thread->script : nullptr;
    for (int32_t i = 0; stack && script && i < stack->count(); ++i) {
        const char* entryName = stack->nameAt(i);
        CScriptVar* var = stack->varAt(i);
        // Both the marker name, in any case of letters, and the type "block" are required, so
        // other stack entries add nothing to the name.
        if (!entryName || !var || strcasecmp(entryName, kFunctionFrameName) != 0 ||
            std::strcmp(var->getTypeName(), "block") != 0)
            continue;
        name += calledFunctionName(*script, var->getValue());
        // The slash is added even when no function name was found, so the frame still counts in
        // the path. Frames of g and f with the variable counter give "g/f/counter".
        name += '/';
    }
    name += varName ? varName : "";
    // Leaves at most 1023 characters, so with the closing zero a name fits the 1024 that parse
    // accepts.
    if (name.size() > CScriptSaveables::kNameBufferSize - 1)
        name.resize(CScriptSaveables::kNameBufferSize - 1);
    return name;
}

void CScriptSaveables::registerVar(CScriptVar* variable, const char* varName)
{
    registerAs(variable, saveableQualifiedName(CScriptVars::running(), varName));
}

void CScriptSaveables::registerAs(CScriptVar* variable, const std::string& qualifiedName)
{
    if (!variable)
        return;
    // The same cut as in saveableQualifiedName, so a long name given directly is looked up in the
    // form it is stored in.
    std::string name = qualifiedName.substr(0, kNameBufferSize - 1);
    const auto found = byName.find(name);
    if (found != byName.end()) {
        Record& record = list[found->second];
        // A record that did not come from a save game belongs to a live variable, so the first
        // holder keeps the name.
        if (!record.restored) {
            dbgLog("[E] saveables: multiple definition of savevar: '%s'\n", name.c_str());
            return;
        }
        // A restored record can be claimed again; the former holder then loses its entry, or it
        // would still lead to this record.
        if (record.variable)
            byVariable.erase(record.variable);
        // Only the link is set here. The stored value and the restored flag stay in the record for
        // value and restoredFlag to report.
        record.variable = variable;
        byVariable[variable] = found->second;
        return;
    }
    // A variable has one record at a time. The old one must go before the append, because removing
    // it shifts the positions.
    if (byVariable.count(variable))
        unregisterVar(variable);
    list.push_back(Record{variable, std::move(name), 0, false});
    // The local name has been moved from, so the key is read back from the stored record.
    byName[list.back().name] = list.size() - 1;
    byVariable[variable] = list.size() - 1;
}

void CScriptSaveables::unregisterVar(const CScriptVar* variable)
{
    const auto found = byVariable.find(variable);
    if (found == byVariable.end())
        return;
    // Erasing moves the later records down by one: without reindex, the record at 2 would sit at 1
    // while the maps still said 2.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(found->second));
    reindex();
}

void CScriptSaveables::clear()
{
    list.clear();
    byName.clear();
    byVariable.clear();
}

void CScriptSaveables::reindex()
{
    byName.clear();
    byVariable.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        byName[list[i].name] = i;
        // Restored records nobody has claimed have no variable and are reachable by name only.
        if (list[i].variable)
            byVariable[list[i].variable] = i;
    }
}

int32_t CScriptSaveables::find(const CScriptVar* variable) const
{
    const auto found = byVariable.find(variable);
    return found == byVariable.end() ? -1 : static_cast<int32_t>(found->second);
}

bool CScriptSaveables::restoredFlag(const CScriptVar* variable) const
{
    const int32_t index = find(variable);
    return index >= 0 && list[size_t(index)].restored;
}

int32_t CScriptSaveables::value(const CScriptVar* variable) const
{
    const int32_t index = find(variable);
    return index >= 0 ? list[size_t(index)].value : 0;
}

bool CScriptSaveables::restoredFlag(const std::string& name) const
{
    const auto found = byName.find(name);
    return found != byName.end() && list[found->second].restored;
}

void CScriptSaveables::save(_datastream& stream) const
{
    stream.writeLong(static_cast<int32_t>(list.size()));
    for (const Record& record : list) {
        // An unclaimed record writes its stored value again, so it survives a further save.
        stream.writeLong(record.variable ? record.variable->getValue() : record.value);
        stream.writeLong(static_cast<int32_t>(record.name.size() + 1));
        stream.writeBlock(record.name.c_str(), static_cast<int32_t>(record.name.size() + 1));
    }
}

bool CScriptSaveables::parse(const uint8_t* data, size_t size, std::vector<Saved>& out)
{
    constexpr size_t kRecordHead = 8;  // value and name length
    if (!data || size < 4)
        return false;
    const int32_t count = readInt(data);
    size_t at = 4;
    // The smallest record is 9 bytes, an 8-byte head and a lone zero. With 40 bytes in all, 36
    // remain and at most 4 records are accepted, which also bounds the reserve below.
    if (count < 0 || static_cast<size_t>(count) > (size - at) / (kRecordHead + 1))
        return false;
    std::vector<Saved> saved;
    saved.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (size - at < kRecordHead)
            return false;
        const int32_t value = readInt(data + at);
        const int32_t length = readInt(data + at + 4);
        at += kRecordHead;
        // The length includes the closing zero, so "counter" has 8. Checking that last byte keeps
        // the string construction below inside the record.
        if (length <= 0 || static_cast<size_t>(length) > size - at ||
            static_cast<size_t>(length) > kNameBufferSize || data[at + size_t(length) - 1] != 0)
            return false;
        saved.push_back(Saved{std::string(reinterpret_cast<const char*>(data + at)), value});
        at += static_cast<size_t>(length);
    }
    // The caller's vector changes only after every record has passed.
    out = std::move(saved);
    return true;
}

void CScriptSaveables::restore(const std::vector<Saved>& saved)
{
    clear();
    for (const Saved& record : saved) {
        // Of several saved records with one name, the first is kept.
        if (byName.count(record.name))
            continue;
        list.push_back(Record{nullptr, record.name, record.value, true});
        byName[record.name] = list.size() - 1;
    }
}

CScriptSaveables& scriptSaveables()
{
    static CScriptSaveables registry;
    return registry;
}

}  // namespace zq
