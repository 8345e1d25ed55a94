// The script class "session" and the session functions that need no network: the members of a
// record, its saved form, a fresh variable, and the answers outside any session.
#include <gtest/gtest.h>

#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessions.h"
#include "scriptif/classes/scriptvarsession.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqscript_lib/scripthandles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {
namespace {

_APPSESSION sampleRecord()
{
    _APPSESSION record;
    record.name.set("Skirmish night");
    record.lAddress = int32_t(0x7F000001);
    record.usPort = 27961;
    record.usState = 0x0013;
    record.usVersion = kAppSessionVersion;
    record.lValue = 5;
    record.lUniqueId = 123456;
    return record;
}

TEST(ScriptVarSession, MembersReadTheRecord)
{
    CScriptVarSession session;
    session.setRecord(sampleRecord());
    const struct {
        int32_t member;
        int32_t value;
    } cases[] = {{CScriptVarSession::M_UID, 123456},
                 {CScriptVarSession::M_VERSION, 1098},
                 {CScriptVarSession::M_HOST_IP, 0x7F000001},
                 {CScriptVarSession::M_CONNECTED_CLIENTS, 0},
                 {CScriptVarSession::M_MAX_CLIENTS, 0},
                 {CScriptVarSession::M_PORT, 27961},
                 {CScriptVarSession::M_FLAGS, 3},  // the state word 0x0013 masked with 0xF
                 {CScriptVarSession::M_COUNT, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(session.getMemberValue(c.member), c.value) << "member " << c.member;
    const char* name = nullptr;
    ASSERT_TRUE(scriptTextOfValue(session.getMemberValue(CScriptVarSession::M_NAME), &name));
    EXPECT_STREQ(name, "Skirmish night");
    EXPECT_FALSE(session.setMemberValue(CScriptVarSession::M_PORT, 1)) << "members cannot be written";
}

TEST(ScriptVarSession, AFreshVariableIsEmptyWithAUniqueIdAndTheSavedFormKeepsEveryMember)
{
    CScriptVarSession fresh;
    EXPECT_STREQ(fresh.record().name.c_str(), "");
    EXPECT_EQ(fresh.record().lAddress, 0);
    EXPECT_EQ(fresh.record().usPort, 0);

    CScriptVarSession saved;
    saved.setRecord(sampleRecord());
    _datastream stream(256);
    ASSERT_TRUE(saved.save(stream));
    EXPECT_EQ(stream.getSize(), kAppSessionSize);
    stream.rewind();
    CScriptVarSession loaded;
    ASSERT_TRUE(loaded.load(stream));
    for (int32_t member = 0; member < CScriptVarSession::M_COUNT; ++member) {
        if (member != CScriptVarSession::M_NAME)
            EXPECT_EQ(loaded.getMemberValue(member), saved.getMemberValue(member)) << "member " << member;
    }
    EXPECT_STREQ(loaded.record().name.c_str(), "Skirmish night");
    // A cut-short saved form loads nothing.
    _datastream cut(16);
    cut << int32_t(1);
    cut.rewind();
    EXPECT_FALSE(loaded.load(cut));
}

// Outside a session: no listed session fills a variable, and a start has no role to start with.
TEST(SessionFunctions, OutsideASessionNothingIsListedOrStarted)
{
    // A new session's unique id is the clock's milliseconds: the clock has to have left 0, as it has
    // long before any game hosts.
    while (GetTimeMs() == 0) {
    }
    css_quit();
    scriptRecord().clear();
    CScriptIG script;
    ASSERT_TRUE(runScriptText(script,
                              "session s;\n"
                              "record(s.lPortNo);\n"
                              "record(s.lUIDSession != 0);\n"
                              "record(game::querySessions_getCount());\n"
                              "record(game::querySessions_get(0, s));\n"
                              "record(game::startSession(\"skirmish1\", \"Skirmish Valley\", 0, 2, 0));\n"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 1, 0, 0, 0}));
    css_quit();
}

// The player table outside a network session: slots 0 to 7 and parties 0 to 8; what is refused
// changes nothing.
TEST(SessionFunctions, ThePlayerTableTakesSlotsZeroToSevenAndPartiesZeroToEight)
{
    css_quit();
    scriptRecord().clear();
    NetPlayerTable& players = netmsgLayer().session().players;
    const NetPlayerTable before = players;
    CScriptIG script;
    ASSERT_TRUE(runScriptText(script,
                              "record(game::setPlayerParty(2, 5)); record(game::getPlayerParty(2));\n"
                              "record(game::setPlayerParty(8, 2)); record(game::getPlayerParty(8));\n"
                              "record(game::setPlayerParty(2, 9)); record(game::getPlayerParty(2));\n"
                              "record(client::setParty(9, 1)); record(client::setParty(1, -1));\n"
                              "record(game::setPlayerName(3, \"A name of more than thirty-three characters\"));\n"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 5, 1, 0, 0, 5, 0, 0, 1}));
    EXPECT_STREQ(players[3].name.c_str(), "A name of more than thirty-three ");
    EXPECT_EQ(std::string(players[3].name.c_str()).size(), 33u);
    players = before;
}

// Custom messages: a variable without a buffer sends nothing (0); the host's custom message carries
// its parameter as two data bytes, so receivers size it right.
TEST(SessionFunctions, TheHostsCustomMessageCarriesItsParameterAsTwoDataBytes)
{
    css_quit();
    netmsgReset();
    scriptRecord().clear();
    netmsgLayer().session().host = true;
    CScriptIG script;
    const bool ran = runScriptText(script,
                                   "serialbuffer none;\n"
                                   "record(game::netSendCustom(none));\n"
                                   "game::hostSendCustom(7, -1, 513);\n");
    const NetMsgWriteBuffer& buffer = netmsgLayer().buffer(NetStream::Scheduled);
    NetMsg<NETMSG_CUSTOM> sent;
    const bool read = netmsgRead(buffer.bytes.data() + kNetMsgHeaderSize, buffer.length - kNetMsgHeaderSize, sent);
    const int32_t length = buffer.length - kNetMsgHeaderSize;
    netmsgLayer().session().host = false;
    netmsgReset();
    ASSERT_TRUE(ran) << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0}));
    ASSERT_TRUE(read);
    EXPECT_EQ(length, 10) << "8 bytes and the two data bytes";
    EXPECT_EQ(sent.a, 7);
    EXPECT_EQ(sent.b, -1);
    EXPECT_EQ(sent.data.bytes, (std::vector<uint8_t>{0x01, 0x02})) << "513 as a little-endian word";
}

}  // namespace
}  // namespace zq
