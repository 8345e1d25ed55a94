// The member tables of classes with members.

#include "zqscript_lib/values/scriptclassmembers.h"

#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptvar.h"

namespace zq {

// Keeps member names in one vector, with class indexes or kind bytes in vectors beside it, so that
// one position stands for a member in all of them. Both fill methods replace the whole table and
// then rebuild the lower-case name index, through which find turns a name into that position.
void CScriptClassMembers::fill(int16_t count, const uint8_t* newKinds, const char* const* newNames)
{
    names.clear();
    classes.clear();
    kinds.clear();
    for (int16_t i = 0; i < count; ++i)
        names.emplace_back(newNames[i] ? newNames[i] : "");
    if (newKinds)
        kinds.assign(newKinds, newKinds + count);
    indexNames();
}

void CScriptClassMembers::fillDeclared(std::vector<std::string> memberNames, std::vector<int32_t> memberClasses)
{
    names = std::move(memberNames);
    classes = std::move(memberClasses);
    // A short class list is padded with SCRIPT_NONE and a long one is cut, so names and classes
    // keep equal length.
    classes.resize(names.size(), SCRIPT_NONE);
    kinds.clear();
    indexNames();
}

void CScriptClassMembers::indexNames()
{
    byName.clear();
    // emplace leaves an existing key alone, so of "Size" and "size" the earlier position wins.
    for (size_t i = 0; i < names.size(); ++i)
        byName.emplace(scriptLowerName(names[i].c_str()), static_cast<int32_t>(i));
}

const char* CScriptClassMembers::name(int32_t member) const
{
    // SCRIPT_NONE is negative, so a failed find passed in here gives null.
    if (member < 0 || static_cast<size_t>(member) >= names.size())
        return nullptr;
    return names[member].c_str();
}

int32_t CScriptClassMembers::find(const char* memberName) const
{
    const auto it = byName.find(scriptLowerName(memberName));
    return it == byName.end() ? SCRIPT_NONE : it->second;
}

int32_t CScriptClassMembers::memberClass(int32_t member) const
{
    if (member < 0 || static_cast<size_t>(member) >= classes.size())
        return SCRIPT_NONE;
    return classes[member];
}

bool CScriptClassMembers::isFloatMember(int32_t member) const
{
    if (member < 0 || static_cast<size_t>(member) >= kinds.size())
        return false;
    return kinds[member] != 0;
}

}  // namespace zq
