#pragma once
// The game-message dispatcher: runs the messages of a due package, each first through the host
// family (when this side hosts) and then through the client family (when it is a client). It keeps
// the client's host-to-client object map, the current host object of each stream and the
// receiving mark; it binds the slot fields of client messages to the slot that sent the package.
// The actions are registered per opcode and family.

#include "objects/records/object.h"

#include <array>
#include <cstdint>
#include <functional>

namespace zq {

class CNetMsgLayer;

// What an action sees of the message being run.
struct NetMsgContext {
    CNetMsgLayer& layer;
    uint8_t* msg;            // the message, opcode at 0 (slot fields already bound to the sender)
    int32_t length;          // its whole length
    int16_t senderSlot;      // the slot that sent the package, -1 for the host
    bool scheduled;          // the package's stamp is not 0
    _OBJECT* object;         // the current object of the stream (client family), or null
};

using NetMsgAction = void (*)(NetMsgContext& ctx);

enum class NetFamily : int32_t { Host = 0, Client = 1 };

class CNetMsgDispatcher {
public:
    static constexpr int32_t kActionOpcodes = 2048;
    static constexpr int32_t kObjectMapSize = 8192;

    CNetMsgDispatcher();

    // Registers the action of an opcode for a family (null removes it).
    void setAction(NetFamily family, uint16_t opcode, NetMsgAction action);
    NetMsgAction action(NetFamily family, uint16_t opcode) const;

    // The client's objects by their own number (default: the main pool).
    void setObjectLookup(std::function<_OBJECT*(int32_t)> lookup) { m_lookup = std::move(lookup); }
    _OBJECT* objectByNumber(int32_t objnr) const;

    // Host-to-client object map.
    void mapObject(int32_t hostObjNr, int16_t clientObjNr);
    int16_t mappedObject(int32_t hostObjNr) const;
    // The client object a host number maps to; logs "hostobjnr %d invalid...\n" and answers null
    // when it is not mapped.
    _OBJECT* resolveHostObject(CNetMsgLayer& layer, int32_t hostObjNr) const;

    int16_t currentHostObject(bool scheduled) const { return m_current[scheduled ? 1 : 0]; }
    void setCurrentHostObject(bool scheduled, int16_t hostObjNr) { m_current[scheduled ? 1 : 0] = hostObjNr; }
    void forgetCurrentObjects() { m_current = {-1, -1}; }
    // Map and current objects back to none (level set-up).
    void reset();

    bool receiving() const { return m_receiving; }
    bool levelStarted() const { return m_levelStarted; }
    void setLevelStarted(bool on) { m_levelStarted = on; }

    // Runs the messages of a package (bytes from PACKAGEBEGIN to PACKAGEEND) through the families.
    void execute(CNetMsgLayer& layer, uint8_t* package, int32_t length, int16_t senderSlot, bool scheduled);

private:
    void runMessage(CNetMsgLayer& layer, NetMsgContext& ctx, uint16_t opcode);
    void selectFromPrefix(CNetMsgLayer& layer, uint16_t opcode, bool scheduled);
    _OBJECT* currentObject(bool scheduled) const;

    std::array<std::array<NetMsgAction, kActionOpcodes>, 2> m_actions{};
    std::array<int16_t, kObjectMapSize> m_map{};
    std::array<int16_t, 2> m_current{-1, -1};
    std::function<_OBJECT*(int32_t)> m_lookup;
    bool m_receiving = false;
    bool m_levelStarted = false;
};

// True for the opcodes the host family takes: 3 to 162, 200 and 201 to 278.
bool netmsgIsHostRequest(uint16_t opcode);

}  // namespace zq
