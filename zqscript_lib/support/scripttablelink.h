#pragma once
// CScriptTableLink: how a script's name and line tables reach the same tables of the script above it,
// without knowing the engine that holds them.

#include <cstdint>

namespace zq {

class CScriptCommandSet;
class CScriptDefines;
class CScriptLabels;
class CScriptLines;

class CScriptTableLink {
public:
    // The tables of the script above, or null at the top of the chain.
    virtual const CScriptTableLink* parentTables() const = 0;
    virtual const CScriptCommandSet& commandTable() const = 0;
    virtual const CScriptDefines& defineTable() const = 0;
    virtual const CScriptLabels& labelTable() const = 0;
    virtual const CScriptLines& lineTable() const = 0;
    // The number of compiled lines: a parent's line k is addressed from a child as k minus it.
    virtual int32_t lineTableCount() const = 0;

protected:
    ~CScriptTableLink() = default;
};

}  // namespace zq
