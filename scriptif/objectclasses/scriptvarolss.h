#pragma once
// CScriptVarOLSS: the script class "olss", a list of up to 8192 object references that a script
// fills from an area, a party or a squad, keeps across frames and saves, with a lock queue on which
// cooperative script threads take turns.

#include "objects/records/object.h"
#include "objects/world/mainpool.h"
#include "scriptif/objectclasses/scriptthreadlocklist.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvarint.h"

#include <array>
#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarOLSS : public CScriptVarInt, public CScriptThreadLockList {
public:
    static constexpr int32_t kCapacity = kMainPoolSize;
    static constexpr int32_t kSavedSize = kCapacity * 8 + 4;
    // The first arguments of create that select every party (1..8 added: one party).
    static constexpr uint32_t kAllParties = 0x80000001u;

    CScriptVarOLSS() = default;
    ~CScriptVarOLSS() override;

    const char* getTypeName() override { return "olss"; }
    // A handle that stands for this list.
    int32_t getValue() override;
    // Copies the count and the entries in use of the list the handle stands for (not its queue).
    bool setValue(int32_t value) override;
    // All 8192 entries (object number i16, two zero bytes, unique id i32), then the count (i32).
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    int32_t size() const { return count; }
    void clear() { count = 0; }
    // Appends a reference; false when the list is full.
    bool add(const _OBJECT* object);
    // Appends a reference as it stands (object number -1: no object); false when the list is full.
    bool addRef(const _REFOBJ& ref);
    // Appends the other list's entries in use, as many as fit.
    void append(const CScriptVarOLSS& other);
    // The live object of entry index (not flagged for deletion); null otherwise.
    _OBJECT* objectAt(int32_t index) const;
    // Sorts by opsid and keeps one entry per opsid (entries that do not resolve go).
    void disambiguateOpsIds();

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarOLSS(); }
    // The callback of a method by its full name ("olss.<method>"); null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);

private:
    std::array<_REFOBJ, kCapacity> entries{};
    int32_t count = 0;
    uint32_t handle = 0;
};

}  // namespace zq
