// The serial buffer type and its methods.

#include "zqscript_lib/values/scriptvarserialbuffer.h"

#include <cstring>
#include <string>
#include <vector>

#include "zqgen_lib/datastream.h"
#include "zqgen_lib/dbglog.h"
#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {

namespace {
// The most bytes "rString" takes at once.
constexpr int32_t kMaxStringBytes = 16384;
}  // namespace

CScriptVarSerialbuffer::~CScriptVarSerialbuffer()
{
    if (handle)
        scriptHandles().remove(handle);
}

int32_t CScriptVarSerialbuffer::getValue()
{
    if (!handle)
        handle = scriptHandles().add(SHK_SERIALBUFFER, this);
    return static_cast<int32_t>(handle);
}

bool CScriptVarSerialbuffer::setValue(int32_t value)
{
    auto* other = static_cast<CScriptVarSerialbuffer*>(scriptHandles().find(static_cast<uint32_t>(value), SHK_SERIALBUFFER));
    if (!other) {
        scriptRaise("tried to copy invalid serialbuffer from handle: 0x%08X", static_cast<uint32_t>(value));
        return false;
    }
    if (other == this)
        return true;
    const CSerialBuffer* source = other->buffer.get();
    if (!source) {
        buffer.reset();
        return true;
    }
    auto copy = std::make_unique<CSerialBuffer>();
    copy->resize(0, source->getCapacity(), source->getGrowStep());
    if (source->getCapacity() > 0)
        memcpy(copy->getData(), source->getData(), static_cast<size_t>(source->getCapacity()));
    copy->skip(source->getSize());  // the high-water mark
    copy->rewind();
    buffer = std::move(copy);
    return true;
}

void CScriptVarSerialbuffer::alloc(int32_t n)
{
    buffer = std::make_unique<CSerialBuffer>();
    buffer->resize(0, n, n);
}

bool CScriptVarSerialbuffer::save(_datastream& stream)
{
    stream.writeText("vb");
    if (!buffer) {
        stream << int32_t(0);
    } else {
        const int32_t length = buffer->getPosition();
        stream << buffer->getSize() << length << buffer->getGrowStep();
        stream << static_cast<uint8_t>(buffer->isExternal() ? 1 : 0);
        stream.writeBlock(buffer->getData(), length);
    }
    stream.writeText("/vb");
    return !stream.hasFailed();
}

namespace {

// True when the stream's next item is the given mark (a 16-bit length and the bytes); reads nothing.
bool nextIsMark(const _datastream& stream, const char* mark)
{
    const size_t length = strlen(mark);
    if (stream.getRemaining() < static_cast<int32_t>(length + 2))
        return false;
    const uint8_t* next = stream.getCursor();
    return next[0] == length && next[1] == 0 && memcmp(next + 2, mark, length) == 0;
}

}  // namespace

bool CScriptVarSerialbuffer::load(_datastream& stream)
{
    buffer.reset();
    if (!stream.checkMark("vb"))
        return false;
    int32_t highWater = 0;
    stream >> highWater;
    // A 0 is "no buffer" when the end mark follows; an allocated buffer with nothing written yet
    // also starts with a high-water mark of 0 and brings its other fields.
    if (highWater != 0 || !nextIsMark(stream, "/vb")) {
        int32_t length = 0;
        int32_t growStep = 0;
        uint8_t readOnly = 0;
        stream >> length >> growStep >> readOnly;
        if (length < 0 || length > stream.getRemaining())
            return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (!stream.readBlock(bytes.data(), length))
            return false;
        buffer = std::make_unique<CSerialBuffer>();
        const int32_t capacity = highWater > length ? highWater : length;
        buffer->resize(0, capacity, growStep);
        buffer->writeBlock(bytes.data(), length);
        if (highWater > length && buffer->skip(highWater - length))
            buffer->seek(length);
    }
    return stream.checkMark("/vb");
}

namespace {

CSerialBuffer* bufferOf(CScriptVar* receiver)
{
    auto* var = receiver ? dynamic_cast<CScriptVarSerialbuffer*>(receiver->getReferencedVar()) : nullptr;
    return var ? var->getBuffer() : nullptr;
}

int32_t param(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// Runs fn(buffer, call) when the receiver has a buffer; the result is fn's (0 without buffer).
template <typename Fn>
bool runOnBuffer(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver, CScript* script,
                 CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    if (CSerialBuffer* buffer = bufferOf(receiver))
        call->setResult(fn(*buffer, call));
    return true;
}

bool cmdAlloc(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sByte)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* var = receiver ? dynamic_cast<CScriptVarSerialbuffer*>(receiver->getReferencedVar()) : nullptr;
    if (!var)
        return false;
    const int32_t n = param(call, 0);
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

bool cmdSize(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("()", {""}, r, s, c, op, [](CSerialBuffer& b, CScriptLine*) { return b.getCapacity(); });
}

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
        b.writeShort(static_cast<int16_t>(param(call, 0)));
        return 0;
    });
}

bool cmdWByte(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("(lValue)", {"*"}, r, s, c, op, [](CSerialBuffer& b, CScriptLine* call) {
        b.writeUChar(static_cast<uint8_t>(param(call, 0)));
        return 0;
    });
}

bool cmdWString(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("(str,lLen)", {"*,*"}, r, s, c, op, [](CSerialBuffer& b, CScriptLine* call) {
        const int32_t length = param(call, 1);
        if (length <= 0)
            return 0;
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

bool cmdRString(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("(str&,lLen)", {"string&,*"}, r, s, c, op, [](CSerialBuffer& b, CScriptLine* call) {
        auto* target = dynamic_cast<CScriptVarString*>(scriptParamVar(call->getParam(0)));
        int32_t length = param(call, 1);
        if (length <= 0)
            return 0;
        if (length > kMaxStringBytes)
            length = kMaxStringBytes;
        std::string bytes(static_cast<size_t>(length), '\0');
        b.readBlock(bytes.data(), length);
        bytes[static_cast<size_t>(length) - 1] = '\0';
        if (target)
            target->setText(bytes.c_str());
        return 0;
    });
}

bool cmdDump(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnBuffer("()\t\t// dumps a hex-dump", {""}, r, s, c, op, [](CSerialBuffer& b, CScriptLine*) {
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
    static const Method methods[] = {{"alloc", cmdAlloc},   {"seek", cmdSeek},       {"size", cmdSize},
                                     {"length", cmdPos},    {"pos", cmdPos},         {"wLong", cmdWLong},
                                     {"wShort", cmdWShort}, {"wByte", cmdWByte},     {"wString", cmdWString},
                                     {"rLong", cmdRLong},   {"rShort", cmdRShort},   {"rByte", cmdRByte},
                                     {"rString", cmdRString}, {"dump", cmdDump}};
    CScriptVarSerialbuffer prototype;
    bool ok = true;
    for (const Method& method : methods)
        ok = scriptAddMethod(method.name, &prototype, commands, method.callback, false) && ok;
    return ok;
}

}  // namespace zq
