#pragma once
// Wire rules of the UDP layer: every integer is little-endian; a datagram begins with the service
// id (u8) and the type (u16); numbered types carry a u32 package number at offset 3. The reader
// never reads past the received length: a read that does not fit fails and leaves the value 0.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/peeraddress.h"
#include "net/udpprotocol.h"

namespace zq {

class DatagramReader {
public:
    DatagramReader(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}
    virtual ~DatagramReader() = default;

    bool readU8(uint8_t& value) { return read(&value, 1); }
    bool readU16(uint16_t& value)
    {
        uint8_t b[2];
        value = 0;
        if (!read(b, 2))
            return false;
        value = uint16_t(b[0] | b[1] << 8);
        return true;
    }
    bool readU32(uint32_t& value)
    {
        uint8_t b[4];
        value = 0;
        if (!read(b, 4))
            return false;
        value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool skip(size_t count)
    {
        if (count > remaining())
            return false;
        m_pos += count;
        return true;
    }

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_length - m_pos; }

private:
    bool read(uint8_t* out, size_t count)
    {
        if (count > remaining())
            return false;
        for (size_t i = 0; i < count; ++i)
            out[i] = m_data[m_pos + i];
        m_pos += count;
        return true;
    }

    const uint8_t* m_data;
    size_t m_length;
    size_t m_pos = 0;
};

// The head of a packet the UDP layer posts to a service's handlers: the layer's reference, the
// sender, the service and the packet type, in that order.
struct ServicePacketHead {
    int32_t reference = 0;
    PeerAddress sender;
    uint8_t service = 0;
    uint16_t type = 0;
};

inline bool readServicePacketHead(DatagramReader& r, ServicePacketHead& h)
{
    uint32_t reference = 0;
    const bool ok = r.readU32(reference) && r.readU32(h.sender.address) && r.readU16(h.sender.port) &&
                    r.readU8(h.service) && r.readU16(h.type);
    h.reference = int32_t(reference);
    return ok;
}

// A posted packet's head and its fields, which begin after the type, or after a numbered type's
// package number.
struct PostedPacket : ServicePacketHead {
    const uint8_t* payload = nullptr;
    size_t payloadLength = 0;
};

// False when the packet is shorter than its head (with a numbered type's package number).
inline bool readPostedPacket(const uint8_t* packet, size_t length, PostedPacket& out)
{
    DatagramReader r(packet, length);
    if (!readServicePacketHead(r, out) || (!isControlType(out.type) && !r.skip(4)))
        return false;
    out.payload = packet + r.position();
    out.payloadLength = r.remaining();
    return true;
}

class DatagramWriter {
public:
    DatagramWriter() { m_bytes.reserve(32); }
    // Room for `size` bytes from the start, so that a long datagram is written without growing.
    explicit DatagramWriter(size_t size) { m_bytes.reserve(size); }
    virtual ~DatagramWriter() = default;

    DatagramWriter& u8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    DatagramWriter& u16(uint16_t v)
    {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    DatagramWriter& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    DatagramWriter& block(const uint8_t* data, size_t length)
    {
        if (data && length)
            m_bytes.insert(m_bytes.end(), data, data + length);
        return *this;
    }

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& bytes() { return m_bytes; }
    const uint8_t* data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace zq
