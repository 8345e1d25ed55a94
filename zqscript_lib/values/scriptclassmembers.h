#pragma once
// CScriptClassMembers: the member table of a class with members: the names, for classes declared
// in script text the class of every member, and for registered types optional kind bytes
// (non-zero marks a float member).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zq {

class CScriptClassMembers {
public:
    CScriptClassMembers() = default;
    virtual ~CScriptClassMembers() = default;

    // A registered type fills its table in one call; kinds may be null.
    void fill(int16_t count, const uint8_t* kinds, const char* const* names);
    // A class declared in script text: names with their class indexes.
    void fillDeclared(std::vector<std::string> memberNames, std::vector<int32_t> memberClasses);

    int16_t count() const { return static_cast<int16_t>(names.size()); }
    const char* name(int32_t member) const;
    // Position of the name (without case), or 0x80000000.
    int32_t find(const char* name) const;
    // Class index of a member declared in script text; 0x80000000 for a native member.
    int32_t memberClass(int32_t member) const;
    bool isFloatMember(int32_t member) const;
    bool hasMemberClasses() const { return !classes.empty(); }

private:
    void indexNames();

    std::vector<std::string> names;
    std::vector<int32_t> classes;
    std::vector<uint8_t> kinds;
    // Lower-case name to its first position.
    std::unordered_map<std::string, int32_t> byName;
};

}  // namespace zq
