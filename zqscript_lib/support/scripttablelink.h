#pragma once
// CScriptTableLink: a script's tables as the code below the engine reaches them, and through them the
// same tables of the script above, without knowing the engine that holds them.

#include <atomic>
#include <cstdint>

namespace zq {

class CScript;
class CScriptClasses;
class CScriptCommandSet;
class CScriptDefines;
class CScriptLabels;
class CScriptLines;
class CScriptVars;

class CScriptTableLink {
public:
    // The tables of the script above, or null at the top of the chain.
    virtual const CScriptTableLink* parentTables() const = 0;
    virtual const CScriptCommandSet& commandTable() const = 0;
    virtual const CScriptClasses& classTable() const = 0;
    virtual const CScriptDefines& defineTable() const = 0;
    virtual const CScriptLabels& labelTable() const = 0;
    virtual const CScriptLines& lineTable() const = 0;
    // The number of compiled lines: a parent's line k is addressed from a child as k minus it.
    virtual int32_t lineTableCount() const = 0;
    // The variable scope a compile declares into; null outside a compile.
    virtual CScriptVars* compileScope() const = 0;

    // What is planned from the lines and the class table together (a call's plan) is current while
    // this stamp stays: 0 after either changes, a new value of one sequence for all scripts once
    // a plan asks for it (stamp), so that a value names one script's tables in one state.
    uint64_t currentStamp() const { return tableStamp; }
    uint64_t stamp() const { return tableStamp != 0 ? tableStamp : (tableStamp = s_stamps.fetch_add(1) + 1); }
    // The lines or the class table changed.
    void tablesChanged() const { tableStamp = 0; }

protected:
    ~CScriptTableLink() = default;

private:
    mutable uint64_t tableStamp = 0;
    static inline std::atomic<uint64_t> s_stamps{0};
};

// The tables of an engine (the engine is the link), for code that is handed the engine but does not
// know it. Null for null.
const CScriptTableLink* scriptTableLink(const CScript* script);

}  // namespace zq
