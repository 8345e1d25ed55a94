#pragma once
// A host and a client layer joined directly: what one side flushes the other receives, with the
// client's slot on the host side. Each side has its own shell and its own small object world.

#include "commands/protocol/netmsgcodec.h"
#include "commands/tests/fakeshell.h"
#include "zqgen_lib/io/littleendian.h"

#include <array>
#include <vector>

namespace zq::test {

// Collects flushed packages and hands them to a receiving layer.
class PipeTransport final : public INetMsgTransport {
public:
    CNetMsgLayer* to = nullptr;
    std::vector<CNetMsgLayer*> alsoTo;  // further clients of a host
    int16_t senderSlot = -1;
    std::vector<std::vector<uint8_t>> sent;

    bool send(const uint8_t* data, int32_t length) override
    {
        sent.emplace_back(data, data + length);
        if (to)
            to->receive(data, length, senderSlot);
        for (CNetMsgLayer* other : alsoTo)
            other->receive(data, length, senderSlot);
        return true;
    }
};

// A world of a few objects, numbered by their index.
struct SmallWorld {
    std::array<_OBJECT, 16> objects{};

    SmallWorld()
    {
        for (size_t i = 0; i < objects.size(); ++i) {
            objects[i].sObjNr = int16_t(i);
            objects[i].lUniqueId = int32_t(1000 + i);
        }
    }
    _OBJECT* find(int32_t objnr)
    {
        return objnr >= 0 && objnr < int32_t(objects.size()) ? &objects[size_t(objnr)] : nullptr;
    }
};

struct Peers {
    FakeShell hostShell;
    FakeShell clientShell;
    CNetMsgLayer host{&hostShell};
    CNetMsgLayer client{&clientShell};
    PipeTransport hostOut;    // host -> client
    PipeTransport clientOut;  // client -> host
    SmallWorld clientWorld;

    explicit Peers(int16_t clientSlot = 1)
    {
        host.session().host = true;
        client.session().client = true;
        client.session().localSlot = clientSlot;
        hostOut.to = &client;
        clientOut.to = &host;
        clientOut.senderSlot = clientSlot;
        host.setTransport(&hostOut);
        client.setTransport(&clientOut);
        client.dispatcher().setObjectLookup([this](int32_t objnr) { return clientWorld.find(objnr); });
    }
};

// A package built by hand: the frame around the given message bytes.
inline std::vector<uint8_t> package(int32_t stamp, const std::vector<uint8_t>& messages)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(6 + messages.size() + 2);
    bytes.assign(6, 0);
    bytes[0] = 0x1E;
    putLE32(bytes.data() + 2, uint32_t(stamp));
    bytes.insert(bytes.end(), messages.begin(), messages.end());
    bytes.push_back(0x1F);
    bytes.push_back(0x00);
    return bytes;
}

}  // namespace zq::test
