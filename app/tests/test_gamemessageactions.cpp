// The start-up registration of the object-message actions: every family is there, and no opcode
// is claimed by two of them or by the session and world messages.
#include "app/control/gamemessageactions.h"

#include "behaviour/events/eventactions.h"
#include "behaviour/state/mirroredsetters.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/objectstateactions.h"
#include "commands/session/sessionmessages.h"
#include "commands/replication/soundmessages.h"
#include "commands/replication/worldmessages.h"
#include "commands/tests/fakeshell.h"
#include "map/buildgrid/buildinggrid.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace zq;

namespace {

// Checks which client opcodes the message registrars claim. Each registrar is run on a new layer,
// and the opcodes that then have an action are read back from its dispatcher. One test gathers
// them in a map to find an opcode with two owners; the other joins those of the object families
// and compares them with what the start-up registration gives.
struct Registrar {
    const char* name;
    void (*install)(CNetMsgLayer& layer);
};

// The first five are the object families that start-up registers together.
constexpr size_t kObjectFamilies = 5;
// The lambdas give one signature to registrars that take a dispatcher and to those that take the
// whole layer. The order counts: a new object family belongs before "sound", with kObjectFamilies
// raised by one.
const Registrar kRegistrars[] = {
    {"replication", [](CNetMsgLayer& l) { RegisterObjectReplicationActions(l.dispatcher()); }},
    {"object state", [](CNetMsgLayer& l) { RegisterObjectStateActions(l.dispatcher()); }},
    {"attributes", [](CNetMsgLayer& l) { RegisterObjectAttributeActions(l.dispatcher()); }},
    {"events", [](CNetMsgLayer& l) { RegisterEventActions(l.dispatcher()); }},
    {"building grid", [](CNetMsgLayer& l) { RegisterBuildGridMessageActions(l.dispatcher()); }},
    {"sound", [](CNetMsgLayer& l) { RegisterSoundMessageActions(l.dispatcher()); }},
    {"session", [](CNetMsgLayer& l) { installSessionMessages(l); }},
    {"world", [](CNetMsgLayer& l) { installWorldMessages(l); }},
};

// Tries every opcode below kActionOpcodes in rising order, so two results can be compared directly
// as lists.
std::vector<uint16_t> clientOpcodes(const CNetMsgDispatcher& d)
{
    std::vector<uint16_t> out;
    for (int32_t op = 0; op < CNetMsgDispatcher::kActionOpcodes; ++op) {
        if (d.action(NetFamily::Client, uint16_t(op)))
            out.push_back(uint16_t(op));
    }
    return out;
}

TEST(GameMessageActions, EachClientOpcodeHasOneOwner)
{
    std::map<uint16_t, std::string> owner;
    for (const Registrar& r : kRegistrars) {
        // A new layer for each registrar, so the opcodes found on it are its own and not left by
        // the one before.
        zq::test::FakeShell shell;
        CNetMsgLayer layer(&shell);
        r.install(layer);
        for (uint16_t op : clientOpcodes(layer.dispatcher())) {
            // emplace keeps an entry that is already there, so on a clash "at" still names the
            // earlier owner for the message.
            const auto [at, fresh] = owner.emplace(op, r.name);
            EXPECT_TRUE(fresh) << "opcode " << op << " registered by " << at->second << " and " << r.name;
        }
    }
}

TEST(GameMessageActions, StartUpRegistersTheObjectFamiliesWithTheBuildingGrid)
{
    CNetMsgDispatcher expected;
    for (const Registrar& r : std::vector<Registrar>(kRegistrars, kRegistrars + kObjectFamilies)) {
        zq::test::FakeShell shell;
        CNetMsgLayer layer(&shell);
        r.install(layer);
        for (uint16_t op : clientOpcodes(layer.dispatcher()))
            expected.setAction(NetFamily::Client, op, layer.dispatcher().action(NetFamily::Client, op));
    }
    CNetMsgDispatcher registered;
    RegisterGameMessageActions(registered);
    // Compares which opcodes are taken, not which action each one has.
    EXPECT_EQ(clientOpcodes(registered), clientOpcodes(expected));
    // Named separately, because the two lists would also be equal if both lacked these opcodes.
    EXPECT_NE(registered.action(NetFamily::Client, NETMSG_SETBUILDGRID), nullptr);
    EXPECT_NE(registered.action(NetFamily::Client, NETMSG_ADDNAVPOINTS), nullptr);
}

}  // namespace
