#pragma once
// The writer and the reader of the typed message records. The writer puts a record field by field
// through a layer's writers (presetting the length of counted messages); the reader checks that
// every field lies inside the message before it takes it, and refuses negative counts.

#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "zqgen_lib/io/littleendian.h"

#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>

namespace zq {

namespace netmsgcodec {

template <typename T>
inline constexpr bool kScalar = std::is_arithmetic_v<T>;

// Bytes a field takes on the wire.
template <typename T>
int32_t fieldSize(const T&)
{
    static_assert(kScalar<T>);
    return int32_t(sizeof(T));
}
template <int N>
int32_t fieldSize(const NetText<N>&)
{
    return N;
}
template <size_t N>
int32_t fieldSize(const std::array<uint8_t, N>&)
{
    return int32_t(N);
}
inline int32_t fieldSize(const NetVarText& v)
{
    return 2 + int32_t(v.text.size()) + 1;
}
inline int32_t fieldSize(const NetVarBytes& v)
{
    return 2 + int32_t(v.bytes.size());
}
inline int32_t fieldSize(const NetList<NetPoint16>& v)
{
    return 2 + 4 * int32_t(v.items.size());
}
inline int32_t fieldSize(const NetList<NetObjRef>& v)
{
    return 2 + 6 * int32_t(v.items.size());
}
inline int32_t fieldSize(const NetList<int16_t>& v)
{
    return 2 + 2 * int32_t(v.items.size());
}

template <typename T>
constexpr bool isCounted()
{
    return std::is_same_v<T, NetVarText> || std::is_same_v<T, NetVarBytes> || std::is_same_v<T, NetList<NetPoint16>> ||
           std::is_same_v<T, NetList<NetObjRef>> || std::is_same_v<T, NetList<int16_t>>;
}

struct Putter {
    CNetMsgLayer& layer;
    NetStream stream;

    void put(int8_t v) { layer.putChar(stream, v); }
    void put(uint8_t v) { layer.putUChar(stream, v); }
    void put(int16_t v) { layer.putShort(stream, v); }
    void put(uint16_t v) { layer.putUShort(stream, v); }
    void put(int32_t v) { layer.putLong(stream, v); }
    void put(float v) { layer.putFloat(stream, v); }
    template <int N>
    void put(const NetText<N>& v)
    {
        NetText<N> copy;
        copy.set(v.text);  // terminated within the field whatever the caller left in it
        layer.putBytes(stream, copy.text, N);
    }
    template <size_t N>
    void put(const std::array<uint8_t, N>& v)
    {
        layer.putBytes(stream, v.data(), int32_t(N));
    }
    void put(const NetVarText& v)
    {
        layer.putShort(stream, int16_t(v.text.size() + 1));
        layer.putBytes(stream, v.text.c_str(), int32_t(v.text.size() + 1));
    }
    void put(const NetVarBytes& v)
    {
        layer.putShort(stream, int16_t(v.bytes.size()));
        layer.putBytes(stream, v.bytes.data(), int32_t(v.bytes.size()));
    }
    void put(const NetList<NetPoint16>& v)
    {
        layer.putShort(stream, int16_t(v.items.size()));
        for (const NetPoint16& p : v.items) {
            layer.putShort(stream, p.x);
            layer.putShort(stream, p.y);
        }
    }
    void put(const NetList<NetObjRef>& v)
    {
        layer.putShort(stream, int16_t(v.items.size()));
        for (const NetObjRef& r : v.items) {
            layer.putShort(stream, r.objNr);
            layer.putLong(stream, r.uniqueId);
        }
    }
    void put(const NetList<int16_t>& v)
    {
        layer.putShort(stream, int16_t(v.items.size()));
        for (int16_t n : v.items)
            layer.putShort(stream, n);
    }
};

struct Reader {
    const uint8_t* msg;
    int32_t length;
    int32_t pos = 2;
    bool ok = true;

    bool take(int32_t n)
    {
        if (!ok || n < 0 || pos + n > length) {
            ok = false;
            return false;
        }
        return true;
    }
    template <typename T>
    void get(T& v)
    {
        static_assert(kScalar<T>);
        if (!take(int32_t(sizeof(T))))
            return;
        v = fromLE<T>(msg + pos);
        pos += int32_t(sizeof(T));
    }
    template <int N>
    void get(NetText<N>& v)
    {
        if (!take(N))
            return;
        std::memcpy(v.text, msg + pos, N);
        v.text[N - 1] = 0;
        pos += N;
    }
    template <size_t N>
    void get(std::array<uint8_t, N>& v)
    {
        if (!take(int32_t(N)))
            return;
        std::memcpy(v.data(), msg + pos, N);
        pos += int32_t(N);
    }
    int32_t count(int32_t elementSize)
    {
        int16_t n = 0;
        get(n);
        if (!ok || n < 0 || !take(n * elementSize)) {
            ok = false;
            return 0;
        }
        return n;
    }
    void get(NetVarText& v)
    {
        const int32_t n = count(1);
        if (!ok)
            return;
        const char* text = reinterpret_cast<const char*>(msg + pos);
        v.text.assign(text, strnlen(text, size_t(n)));
        pos += n;
    }
    void get(NetVarBytes& v)
    {
        const int32_t n = count(1);
        if (!ok)
            return;
        v.bytes.assign(msg + pos, msg + pos + n);
        pos += n;
    }
    void get(NetList<NetPoint16>& v)
    {
        const int32_t n = count(4);
        v.items.resize(size_t(n));
        for (NetPoint16& p : v.items) {
            get(p.x);
            get(p.y);
        }
    }
    void get(NetList<NetObjRef>& v)
    {
        const int32_t n = count(6);
        v.items.resize(size_t(n));
        for (NetObjRef& r : v.items) {
            get(r.objNr);
            get(r.uniqueId);
        }
    }
    void get(NetList<int16_t>& v)
    {
        const int32_t n = count(2);
        v.items.resize(size_t(n));
        for (int16_t& item : v.items)
            get(item);
    }
};

}  // namespace netmsgcodec

// Whole length (opcode included) of a record on the wire.
template <uint16_t Op>
int32_t netmsgRecordLength(NetMsg<Op> msg)
{
    int32_t size = 2;
    std::apply([&](auto&... f) { ((size += netmsgcodec::fieldSize(f)), ...); }, msg.fields());
    return size;
}

// Writes the record as a message of the stream. False when the message is refused (8,192 bytes or
// more, or a count beyond 32,767); nothing is written then.
template <uint16_t Op>
bool netmsgWrite(CNetMsgLayer& layer, NetStream stream, NetMsg<Op> msg)
{
    const int32_t length = netmsgRecordLength(msg);
    bool counted = false;
    std::apply([&](auto&... f) { ((counted = counted || netmsgcodec::isCounted<std::decay_t<decltype(f)>>()), ...); },
               msg.fields());
    if (length > std::numeric_limits<int16_t>::max())
        return false;
    if (counted)
        layer.setLength(stream, int16_t(length));
    if (!layer.begin(stream, Op))
        return false;
    netmsgcodec::Putter putter{layer, stream};
    std::apply([&](auto&... f) { (putter.put(f), ...); }, msg.fields());
    return true;
}

// Reads the message (length bytes from its opcode) into the record. False when the opcode differs,
// a field lies outside the message or a count is negative.
template <uint16_t Op>
bool netmsgRead(const uint8_t* msg, int32_t length, NetMsg<Op>& out)
{
    if (length < 2 || getLE16(msg) != Op)
        return false;
    netmsgcodec::Reader reader{msg, length};
    std::apply([&](auto&... f) { (reader.get(f), ...); }, out.fields());
    return reader.ok;
}

// Reads the message a receiver was given; a malformed one is skipped with a net-log line.
template <uint16_t Op>
bool netmsgReadReceived(NetMsgContext& ctx, NetMsg<Op>& out)
{
    if (netmsgRead(ctx.msg, ctx.length, out))
        return true;
    ctx.layer.netLog("netmsg 0x%04X malformed: skipped\n", unsigned(Op));
    return false;
}

}  // namespace zq
