#pragma once
// CScriptVarSerialbuffer: the "serialbuffer" class. A serial buffer of bytes. Its value is a
// serial-buffer handle (see scripthandles.h); setting it copies the other variable's buffer.

#include <memory>

#include "zqgen_lib/io/serialbuffer.h"
#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptCommandSet;
class CScriptClasses;

class CScriptVarSerialbuffer : public CScriptVar {
public:
    CScriptVarSerialbuffer() = default;
    ~CScriptVarSerialbuffer() override;

    const char* getTypeName() override { return "serialbuffer"; }
    int32_t getValue() override;
    // Copies capacity, bytes and high-water mark of the buffer the handle stands for; the cursor
    // goes to the start.
    bool setValue(int32_t value) override;
    // The "vb" record.
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    CSerialBuffer* getBuffer() const { return buffer.get(); }
    // A new buffer of n bytes (capacity and grow step n, cursor at the start).
    void alloc(int32_t n);

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet* commands);
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarSerialbuffer(); }

private:
    std::unique_ptr<CSerialBuffer> buffer;
    uint32_t handle = 0;
};

}  // namespace zq
