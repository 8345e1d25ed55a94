// The "serialbuffer" methods: allocating, seeking, reading and writing values.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/values/scriptvarserialbuffer.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {

namespace {

// The most bytes "rString" takes at once.
constexpr int32_t kMaxStringBytes = 16384;

// Goes through getReferencedVar, so a reference leads to the variable behind it. Null covers three
// cases alike: no receiver, a variable of another type, and a serialbuffer that has no buffer.
CSerialBuffer* bufferOf(CScriptVar* receiver)
{
    auto* var = receiver ? dynamic_cast<CScriptVarSerialbuffer*>(receiver->getReferencedVar()) : nullptr;
    return var ? var->getBuffer() : nullptr;
}

// Reads an operand without a null test, so index must lie within the type list that the command
// gave to the prologue.
int32_t param(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// Runs fn(buffer, call) when the receiver has a buffer; the result is fn's (0 without buffer).
template <typename Fn>
bool runOnBuffer(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver, CScript* script,
                 CScriptLine* call, int16_t op, Fn fn)
{
    // Only a positive state goes on to the buffer; zero returns true and a negative state returns
    // false, in both cases without calling fn.
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    // Set before the buffer is looked up, so a read or write on a receiver without a buffer
    // succeeds with 0 instead of stopping the script with an error.
    call->setResult(0);
    if (CSerialBuffer* buffer = bufferOf(receiver))
        call->setResult(fn(*buffer, call));
    return true;
}

// Works on the variable rather than through runOnBuffer, because it has to be usable while
// bufferOf still gives null. For the same reason a receiver that is no serialbuffer fails here,
// where the other methods return 0.
bool cmdAlloc(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sByte)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* var = receiver ? dynamic_cast<CScriptVarSerialbuffer*>(receiver->getReferencedVar()) : nullptr;
    if (!var)
        return false;
    const int32_t n = param(call, 0);
    // Negative sizes are stopped before they reach alloc; 0 is passed on like any other size.
    if (n < 0) {
        call->setError("serialbuffer.alloc: negative size %d...", n);
        return false;
    }
    var->alloc(n);
    call->setResult(0);
    return true;
}

bool cmdSeek(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("(sBytePos)", {"*"}, r, s, c, op, [](CSerialBuffer& b, CScriptLine* call) {
        b.seek(param(call, 0));
        return 0;
    });
}

// Reports the capacity, which is a different figure from the getSize() that limits the dump.
bool cmdSize(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("()", {""}, r, s, c, op, [](CSerialBuffer& b, CScriptLine*) { return b.getCapacity(); });
}

// Serves two script names, "pos" and "length", so a change here alters both.
bool cmdPos(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("()", {""}, r, s, c, op, [](CSerialBuffer& b, CScriptLine*) { return b.getPosition(); });
}

bool cmdWLong(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("(lValue)", {"*"}, r, s, c, op, [](CSerialBuffer& b, CScriptLine* call) {
        b.writeLong(param(call, 0));
        return 0;
    });
}

bool cmdWShort(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("(sValue)", {"*"}, r, s, c, op, [](CSerialBuffer& b, CScriptLine* call) {
        // The cast keeps the low 16 bits: a script value of 70000 is written as 4464.
        b.writeShort(static_cast<int16_t>(param(call, 0)));
        return 0;
    });
}

bool cmdWByte(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("(lValue)", {"*"}, r, s, c, op, [](CSerialBuffer& b, CScriptLine* call) {
        // The cast keeps the low 8 bits, so 300 is written as 44 and -1 as 255.
        b.writeUChar(static_cast<uint8_t>(param(call, 0)));
        return 0;
    });
}

// Writes a field of exactly lLen bytes, with neither a length prefix nor a guaranteed terminator.
// "abc" with length 5 becomes the three letters and two zero bytes; "abcdef" with length 4 becomes
// "abcd". The reader has to know the same length.
bool cmdWString(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("(str,lLen)", {"*,*"}, r, s, c, op, [](CSerialBuffer& b, CScriptLine* call) {
        const int32_t length = param(call, 1);
        if (length <= 0)
            return 0;
        // The zero fill provides the padding. The copy below is limited by the shorter of text and
        // field, so it neither reads past the text nor writes past the field.
        std::string bytes(static_cast<size_t>(length), '\0');
        const char* text = scriptParamText(call->getParam(0));
        memcpy(bytes.data(), text, std::min(strlen(text), bytes.size()));
        b.writeBlock(bytes.data(), length);
        return 0;
    });
}

bool cmdRLong(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("()", {""}, r, s, c, op, [](CSerialBuffer& b, CScriptLine*) { return b.readLong(); });
}

bool cmdRShort(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("()", {""}, r, s, c, op,
                       [](CSerialBuffer& b, CScriptLine*) { return static_cast<int32_t>(b.readShort()); });
}

bool cmdRByte(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("()", {""}, r, s, c, op,
                       [](CSerialBuffer& b, CScriptLine*) { return static_cast<int32_t>(b.readUChar()); });
}

// Reads back a field of fixed length, as wString writes it. The last byte is given up for the
// terminator, so length 4 over "abcd" yields "abc", while "abc" stored with length 5 comes back
// whole. The text also ends at the first zero byte, which drops the padding.
bool cmdRString(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("(str&,lLen)", {"string&,*"}, r, s, c, op, [](CSerialBuffer& b, CScriptLine* call) {
        auto* target = dynamic_cast<CScriptVarString*>(scriptParamVar(call->getParam(0)));
        int32_t length = param(call, 1);
        if (length <= 0)
            return 0;
        // A larger request is cut down, not refused: the block read is then 16384 bytes long, and
        // the text has at most 16383 characters.
        if (length > kMaxStringBytes)
            length = kMaxStringBytes;
        std::string bytes(static_cast<size_t>(length), '\0');
        b.readBlock(bytes.data(), length);
        bytes[static_cast<size_t>(length) - 1] = '\0';
        // Tested only after the read, so the block is taken from the buffer even if the first
        // operand turns out not to be a string variable.
        if (target)
            target->setText(bytes.c_str());
        return 0;
    });
}

bool cmdDump(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("()\t\t// dumps a hex-dump", {""}, r, s, c, op, [](CSerialBuffer& b, CScriptLine*) {
        // Runs over getSize() bytes from the start of the data, independent of the current
        // position, and does not seek.
        for (int32_t i = 0; i < b.getSize(); ++i)
            dbgLog("%02X ", b.getData()[i]);
        return 0;
    });
}

}  // namespace

bool CScriptVarSerialbuffer::registerCommands(CScriptCommandSet* commands)
{
    struct Method {
        const char* name;
        ScriptCommandCallback callback;
    };
    // Maps script names to callbacks; a new method needs only a row here, as the loop below
    // registers them all.
    static const Method methods[] = {{"alloc", cmdAlloc},   {"seek", cmdSeek},       {"size", cmdSize},
                                     {"length", cmdPos},    {"pos", cmdPos},         {"wLong", cmdWLong},
                                     {"wShort", cmdWShort}, {"wByte", cmdWByte},     {"wString", cmdWString},
                                     {"rLong", cmdRLong},   {"rShort", cmdRShort},   {"rByte", cmdRByte},
                                     {"rString", cmdRString}, {"dump", cmdDump}};
    CScriptVarSerialbuffer prototype;
    bool ok = true;
    // The registration stands left of &&, so it runs for each row even after an earlier one
    // failed; ok merely remembers the failure.
    for (const Method& method : methods)
        ok = scriptAddMethod(method.name, &prototype, commands, method.callback, false) && ok;
    return ok;
}

}  // namespace zq
