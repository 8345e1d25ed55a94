#pragma once
// CScriptClasses: the class table of one script. Every type a script can name is a row; a child
// script's table continues its parent's index range, so class indexes compiled in a child stay
// valid for variables that live in the parent.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zqscript_lib/values/scriptclassmembers.h"
#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptClasses;
class CScriptTableLink;

// Makes a new variable of the class; the caller stores the class index into it.
using ScriptVarFactory = CScriptVar* (*)(const char* varName, CScriptClasses* classes, CScriptClassRow* row,
                                          int32_t classIndex);
// Fills the member table of a new row (may leave it empty).
using ScriptMembersInit = void (*)(CScriptClassRow* row);

struct CScriptClassRow {
    static constexpr uint32_t CF_ARRAY = 0x1;
    static constexpr uint32_t CF_FLOAT = 0x2;
    static constexpr uint32_t CF_SCRIPT = 0x4;  // declared in script text

    std::string name;
    ScriptVarFactory factory = nullptr;
    uint32_t classFlags = 0;
    std::unique_ptr<CScriptClassMembers> members;
    int32_t elementClass = SCRIPT_NONE;

    // The member table, made on first use.
    CScriptClassMembers& ensureMembers();
};

class CScriptClasses {
public:
    // owner: the tables of the script the class table belongs to (null for a table on its own).
    explicit CScriptClasses(const CScriptTableLink* owner) : owner(owner) {}
    CScriptClasses(const CScriptClasses&) = delete;
    CScriptClasses& operator=(const CScriptClasses&) = delete;
    virtual ~CScriptClasses() = default;

    int32_t getBase() const { return base; }
    int32_t rowCount() const { return static_cast<int32_t>(rows.size()); }
    // base + own rows: the whole index range this table answers.
    int32_t indexEnd() const { return base + rowCount(); }

    // Own rows first (base + position), then the parent chain; 0x80000000 when unknown.
    int32_t find(const char* name) const;
    CScriptClassRow* getClass(int32_t index) const;
    const char* getName(int32_t index) const;
    int32_t getElementClass(int32_t index) const;
    // The class named by the array class's name without "array."; 0x80000000 otherwise.
    int32_t getElementClassByName(int32_t index) const;
    bool isArrayClass(int32_t index) const;
    bool isFloatClass(int32_t index) const;
    int32_t getMemberCount(int32_t index) const;
    int32_t findMember(int32_t index, const char* memberName) const;
    CScriptVar* createVar(int32_t index, const char* varName);
    ScriptVarFactory getFactory(const char* name) const;
    // A class index compiled together with its class name: the index when it still names that
    // class, else the index found by name (0x80000000 when the name is gone).
    int32_t relink(int32_t index, const char* name) const;

    // False when the chain already knows the name.
    bool addClass(const char* name, ScriptMembersInit membersInit, ScriptVarFactory factory, uint32_t flags);
    bool addArrayClassRow(const char* name, ScriptVarFactory factory, int32_t elementClass);

    // Links the table to its parent's: the parent's rows become the low indexes, own rows the
    // parent chain already knows are set aside (a later link to a parent without them, or to
    // none, brings them back at their places). Only before the script is compiled (the caller
    // checks).
    void attachParent(const CScriptTableLink* parent);
    // Drops the rows declared in script text from the end of the table.
    void removeScriptClasses();
    void clear();
    // The names of the indexes 0 .. indexEnd() - 1, each followed by a line feed.
    void appendNames(std::string& text) const;

private:
    const CScriptClasses* parentTable() const;
    // Position of the own row of that name, or -1.
    int32_t findOwn(const char* name) const;
    void indexRows();
    // A row came, went or moved: what the owner planned from the table is made again.
    void changed();

    const CScriptTableLink* owner;
    std::vector<std::unique_ptr<CScriptClassRow>> rows;
    // Own rows the parent's chain shadows, by their places among the own rows, places ascending.
    std::vector<std::pair<size_t, std::unique_ptr<CScriptClassRow>>> shadowed;
    // Lower-case name to the first own row's position.
    std::unordered_map<std::string, int32_t> byName;
    int32_t base = 0;
};

}  // namespace zq
