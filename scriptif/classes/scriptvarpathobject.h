#pragma once
// CScriptVarPathObject: the script class "pathobject". A variable asks the route server for the
// path a unit of some type would take between two points through a hidden probe of that type,
// created off the map, that receives the move order; the script polls the state and then reads
// the path's length and points. The probe's life is bound to the variable like a probeobject's.
// Also the quick reachability test that needs no probe.

#include "objects/records/object.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvarint.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarPathObject : public CScriptVarInt {
public:
    CScriptVarPathObject() = default;
    // Marks a live probe finished.
    ~CScriptVarPathObject() override;

    const char* getTypeName() override { return "pathobject"; }
    // The probe's handle while it is live, else 0.
    int32_t getValue() override;
    // Designates the object a handle stands for (0 or no object: none).
    bool setValue(int32_t value) override;
    // The reference: object number (i16), two padding bytes, unique id (i32).
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    _OBJECT* live() const;

    _REFOBJ probe;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
    {
        return new CScriptVarPathObject();
    }
    // The callback of "pathobject.<method>"; null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);
};

}  // namespace zq
