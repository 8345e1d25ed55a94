#pragma once
// What the object store tells peers, and the session role it asks: one small interface that the
// game-message layer installs at start-up. Without one the game is single play and nothing is sent.

#include "objects/object.h"

#include <cstdint>

namespace zq {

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
};

// The installed interface; null for single play.
IObjectMessages* objectMessages();
void setObjectMessages(IObjectMessages* messages);

// The host path runs on a host and in single play.
bool objectsOnHostPath();
bool objectsOnClient();

}  // namespace zq
