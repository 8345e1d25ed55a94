// Instances of classes declared in script text, one variable per member.

#include "zqscript_lib/values/scriptvardyn.h"

#include <algorithm>
#include <string>

#include "zqgen_lib/io/datastream.h"

#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scriptclasses.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptsaveids.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

// Builds an instance by making one variable per entry of its class's member table, then serves
// member access by position in that list. The instance owns these variables and releases them when
// it is destroyed. Its own value is a handle, made on first request, through which setValue finds
// another instance to copy from. save and load pass through the members in the same order, so the
// record depends on the order of the member table.
CScriptVarDyn::CScriptVarDyn(CScriptClasses* classes, CScriptClassRow* classRow) : row(classRow)
{
    if (!classes || !row || !row->members)
        return;
    const CScriptClassMembers& table = *row->members;
    for (int32_t i = 0; i < table.count(); ++i) {
        CScriptVar* member = classes->createVar(table.memberClass(i), table.name(i));
        // Falling back to an int keeps this position filled, so the members after it stay at their
        // table index.
        if (!member)
            member = classes->createVar(classes->find("int"), table.name(i));
        if (member)
            members.push_back(member);
    }
}

CScriptVarDyn::~CScriptVarDyn()
{
    // Zero means that getValue was never called and nothing was registered; otherwise the entry
    // must go, as it points to this object.
    if (handle)
        scriptHandles().remove(handle);
    for (CScriptVar* member : members)
        member->release();
}

int32_t CScriptVarDyn::getValue()
{
    // The handle is made once and kept, so repeated calls give the same value.
    if (!handle)
        handle = scriptHandles().add(SHK_OBJECT, this);
    return static_cast<int32_t>(handle);
}

bool CScriptVarDyn::setValue(int32_t value)
{
    auto* other = static_cast<CScriptVar*>(scriptHandles().find(static_cast<uint32_t>(value), SHK_OBJECT));
    // The handle may belong to another kind of object, so isDynamic must pass before the cast to
    // CScriptVarDyn below.
    if (!other || !other->isDynamic()) {
        scriptRaise("tried to copy invalid string from address: 0x%08X", static_cast<uint32_t>(value));
        return false;
    }
    auto* source = static_cast<CScriptVarDyn*>(other);
    if (source == this)
        return true;
    // Members are paired by position, not by name or class; with 3 members here and 5 in the
    // source, the first 3 are copied.
    const int32_t n = std::min(memberCount(), source->memberCount());
    for (int32_t i = 0; i < n; ++i) {
        CScriptVar* from = source->members[i];
        // A float goes through the float accessors because getValue would cut its fraction: 2.5
        // would arrive as 2.
        if (from->isFloat())
            members[i]->setFloatValue(from->getFloatValue());
        else
            members[i]->setValue(from->getValue());
    }
    return true;
}

const char* CScriptVarDyn::getTypeName()
{
    return row ? row->name.c_str() : "";
}

bool CScriptVarDyn::setMemberValue(int32_t member, int32_t value)
{
    CScriptVar* var = getMemberVar(member);
    return var && var->setValue(value);
}

int32_t CScriptVarDyn::getMemberValue(int32_t member)
{
    // An index outside the members reads as 0, which can't be told apart from a stored 0.
    CScriptVar* var = getMemberVar(member);
    return var ? var->getValue() : 0;
}

bool CScriptVarDyn::setMemberFloatValue(int32_t member, float value)
{
    CScriptVar* var = getMemberVar(member);
    return var && var->setFloatValue(value);
}

float CScriptVarDyn::getMemberFloatValue(int32_t member)
{
    CScriptVar* var = getMemberVar(member);
    return var ? var->getFloatValue() : 0.0f;
}

CScriptVar* CScriptVarDyn::getMemberVar(int32_t member)
{
    if (member < 0 || member >= memberCount())
        return nullptr;
    return members[member];
}

CScriptVar* CScriptVarDyn::factory(const char*, CScriptClasses* classes, CScriptClassRow* row, int32_t)
{
    return new CScriptVarDyn(classes, row);
}

bool CScriptVarDyn::save(_datastream& stream)
{
    CScriptSaveSession session;
    stream << memberCount();
    for (CScriptVar* member : members) {
        stream.writeText(member->getTypeName());
        stream << scriptSaveId(member) << member->varFlags << scriptSavedRefCount(member);
        // The marks enclose the payload so that load can notice a member that read too much or too
        // little.
        stream.writeText("8");
        member->save(stream);
        stream.writeText("8");
    }
    return !stream.hasFailed();
}

bool CScriptVarDyn::load(_datastream& stream)
{
    int32_t n = 0;
    stream >> n;
    if (stream.hasFailed() || n < 0)
        return false;
    std::string type;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t identity = 0;
        uint16_t flags = 0;
        int16_t references = 0;
        // The name must be read even though the existing member decides the type, because the
        // fields after it follow directly in the stream.
        if (!scriptReadText(stream, type))
            return false;
        stream >> identity >> flags >> references;
        // A record with more members than this instance fails at the first extra one, after the
        // earlier members have been filled; one with fewer leaves the remaining members as they
        // were.
        CScriptVar* member = i < memberCount() ? members[static_cast<size_t>(i)] : nullptr;
        if (!member || !stream.checkMark("8") || !member->load(stream) || !stream.checkMark("8"))
            return false;
        // Set only once the payload and both marks have been accepted, so a member that fails
        // keeps its previous flags, count and identity.
        member->varFlags = flags;
        member->refCount = references;
        member->savedId = identity;
    }
    return !stream.hasFailed();
}

}  // namespace zq
