#pragma once
// What the object store tells peers, and the session role it asks. The game writes through the
// program's message layer (roles from its session); tests install their own.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CNetMsgLayer;

class IObjectMessages {
public:
    virtual ~IObjectMessages() = default;
    // Session roles: a host flag, a client flag; neither is single play.
    virtual bool isHost() const = 0;
    virtual bool isClient() const = 0;
    // NETMSG_ADDOBJECT into the scheduled buffer (host number, unique id, type, party, x, y, initial
    // state word); the object is then the message layer's current one.
    virtual void announceObject(const _OBJECT& object, int16_t type, int16_t party, int16_t x, int16_t y,
                                int16_t initialState) = 0;
    // The object prefix (when not current) and NETMSG_DELETEOBJECT into the scheduled buffer.
    virtual void deleteObjectMessage(const _OBJECT& object) = 0;
    // A client forgets the local copy of a host object number.
    virtual void forgetHostObject(int16_t hostObjNr) = 0;
    // The message layer the host's object changes are written to; null where nothing is sent.
    virtual CNetMsgLayer* messageLayer() { return nullptr; }
};

// The object messages of a message layer: its session's roles, its scheduled stream, its
// dispatcher's host-to-client map.
class CNetMsgObjectMessages : public IObjectMessages {
public:
    explicit CNetMsgObjectMessages(CNetMsgLayer& layer) : m_layer(layer) {}
    bool isHost() const override;
    bool isClient() const override;
    void announceObject(const _OBJECT& object, int16_t type, int16_t party, int16_t x, int16_t y,
                        int16_t initialState) override;
    void deleteObjectMessage(const _OBJECT& object) override;
    void forgetHostObject(int16_t hostObjNr) override;
    CNetMsgLayer* messageLayer() override { return &m_layer; }

private:
    CNetMsgLayer& m_layer;
};

// The installed interface, else the program's message layer.
IObjectMessages* objectMessages();
// Installs an interface (null: back to the program's message layer).
void setObjectMessages(IObjectMessages* messages);

// The host path runs on a host and in single play.
bool objectsOnHostPath();
bool objectsOnClient();

}  // namespace zq
