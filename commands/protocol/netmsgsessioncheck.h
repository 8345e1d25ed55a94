#pragma once
// The session's check messages: a client's desync report, the host's answer to a start request
// while its game runs, and the host's state hashes at a tick.

#include "commands/protocol/netmsgfields.h"
#include "commands/protocol/netmsgrecords.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace zq {

// A client tells the host that it could not apply a message and leaves the session.
inline constexpr uint16_t NETMSG_DESYNCREPORT = 23;
// The host answers a start request while its game runs: the asking slot waits for the next start.
inline constexpr uint16_t NETMSG_SESSIONINGAME = 24;
// The host's hashes at a tick, in its scheduled stream: a client compares its own where it runs it.
inline constexpr uint16_t NETMSG_STATEHASH = 25;
// The host's game tick, in its scheduled stream where the host's frame runs it: a client's clock
// moves only by these (to the host's clock, by the host's frame time) and its tick runs where the
// host's ran, between the messages the host wrote before and after it.
inline constexpr uint16_t NETMSG_FRAMESTEP = 26;

// A client waiting in the lobby while the host's game runs takes only the session's messages
// (player table, chat, start, level choice): the running game's world messages are not its own.
// The layer in the lobby (null: none); a layer's own lobby state ends with netmsgLeaveLobby.
void netmsgSetLobbyOnly(const void* layer);
void netmsgLeaveLobby(const void* layer);
// The host's start: the layer takes no world message until the host's new world begins with
// NETMSG_DELETEALLOBJECTS (the last level's messages still on their way are dropped).
void netmsgAwaitNewWorld(const void* layer);
bool netmsgLobbyOnly(const void* layer);
// Whether a client in the lobby runs the message.
bool netmsgRunsInLobby(uint16_t opcode);

// A client in a level whose clock the host's frame steps move: its packages are queued and due in
// the order they came (immediate ones too), whatever their stamp, and the queue stops after a frame
// step (the frame runs the host's tick there) and goes on with the same package's next message at
// the next call. Off for a new layer and after its level's end (CNetMsgLayer::resetForLevel).
void netmsgSetStepsFromHost(const void* layer, bool on);
bool netmsgStepsFromHost(const void* layer);
// Called by the action of a message: the layer's queue stops after it.
void netmsgStopAfterMessage(const void* layer);
// Where the layer's head package goes on (0: from its start).
int32_t netmsgHeadResumeOffset(const void* layer);
// The layer's and the dispatcher's bookkeeping of a stop: the dispatcher takes the request after
// each message and notes where it stopped (an offset into the bytes it ran, 0: ran to the end);
// the layer keeps where its head package goes on, and forgets all with netmsgForgetSteps.
bool netmsgTakeStopRequest(const void* layer);
void netmsgSetStoppedAt(const void* layer, int32_t offset);
int32_t netmsgTakeStoppedAt(const void* layer);
void netmsgSetHeadResumeOffset(const void* layer, int32_t offset);
void netmsgForgetSteps(const void* layer, bool keepStepsFromHost);

template <>
struct NetMsg<NETMSG_DESYNCREPORT> {
    static constexpr uint16_t kOpcode = NETMSG_DESYNCREPORT;
    int16_t slot{};
    int32_t tick{};
    NetText<96> text{};
    auto fields() { return std::tie(slot, tick, text); }
};

template <>
struct NetMsg<NETMSG_SESSIONINGAME> {
    static constexpr uint16_t kOpcode = NETMSG_SESSIONINGAME;
    int16_t slot{};
    NetText<64> mapName{};
    auto fields() { return std::tie(slot, mapName); }
};

template <>
struct NetMsg<NETMSG_STATEHASH> {
    static constexpr uint16_t kOpcode = NETMSG_STATEHASH;
    int32_t tick{};
    int32_t networks{};   // the resource networks' table hash
    int32_t stateLow{};   // the shared state hash (commands/session/sharedstate.h), low and high half
    int32_t stateHigh{};
    auto fields() { return std::tie(tick, networks, stateLow, stateHigh); }
};

template <>
struct NetMsg<NETMSG_FRAMESTEP> {
    static constexpr uint16_t kOpcode = NETMSG_FRAMESTEP;
    int32_t clock{};    // the host's game clock (ms) after the frame's step
    int32_t frameMs{};  // the frame's game time
    auto fields() { return std::tie(clock, frameMs); }
};

// The check messages' opcodes, beside the catalogue's others (NetMsgCatalogueOpcodes): together
// they are every catalogue row.
using NetMsgSessionCheckOpcodes =
    std::integer_sequence<uint16_t, NETMSG_DESYNCREPORT, NETMSG_SESSIONINGAME, NETMSG_STATEHASH, NETMSG_FRAMESTEP>;

}  // namespace zq
