// End to end on the sample skirmish level, headless: a client player orders its units through the
// interface commands, which write its requests for the host; the host runs them for that player in
// its game tick, the client follows on what the host sends, its copies stand where the host's
// stand at the same ticks, and two runs of the same orders end with the same host world. The
// client's extractor harvests a field and its build bot raises a barrack; its Har squad rides its
// transporter and is unloaded, the copies carrying and leaving as the host's do.
#include "app/control/gamemessageactions.h"
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/frame/objecttick.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/hostclientframes.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/typedata/idtables.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/referencevectors.h"
#include "commands/input/hostrequests.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "commands/netmsg.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/replication/objectreplication.h"
#include "commands/session/chatline.h"
#include "commands/session/sessionmessages.h"
#include "commands/tests/hostclientworlds.h"
#include "map/level/levelcalls.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/opstable.h"
#include "objects/records/objext.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kBuildbot = 1;
constexpr int16_t kHar = 2;
constexpr int16_t kExtractor = 3;
constexpr int16_t kTransporter = 4;
constexpr int16_t kGreenField = 9;
constexpr int16_t kTypeBarrack = 16;
constexpr int32_t kGreen = 3;  // the extractor's load kind of a green field
constexpr int16_t kClientSlot = 1;
constexpr int16_t kClientParty = 1;
constexpr int16_t kEnemyParty = 2;
constexpr NetStream kS = NetStream::Scheduled;
constexpr NetStream kI = NetStream::Immediate;

class HonestClientTest : public HostClientLevel {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(prepareLevels());
        startLevel();
    }
    void TearDown() override
    {
        endLevel();
        releaseLevels();
    }

    void startLevel()
    {
        m_clientCounters = GameTickCounters{};
        ASSERT_NO_FATAL_FAILURE(HostClientLevel::startLevel("Levels\\skirmish1.ini", "Skirmish Valley"));
        // The client acts on every object message as the game does.
        RegisterGameMessageActions(p.client.dispatcher());
        p.host.session().players[size_t(kClientSlot)].bSlotUsed = 1;
        p.host.session().players[size_t(kClientSlot)].sParty = kClientParty;
        installHostRequests(p.host);
        p.hostShell.logMode = 1;
        // The program's layer plays the client's interface: its requests reach the host from the
        // client's slot.
        m_requests.to = &p.host;
        m_requests.senderSlot = kClientSlot;
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().session().localSlot = kClientSlot;
        netmsgLayer().setTransport(&m_requests);
        netmsgLayer().reset(kI);
        selectionState().reset();
        resetInterfaceState();
        useHost();
    }
    void endLevel()
    {
        netmsgLayer().setTransport(nullptr);
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().reset(kI);
        selectionState().reset();
        resetInterfaceState();
        HostClientLevel::endLevel();
    }

    _OBJECT* hostUnit(int16_t party, int16_t type, int16_t x, int16_t y)
    {
        _OBJECT* o = createMainObject(hostWorld, party, type, x, y);
        if (o)
            netmsgWrite(p.host, kS, NetMsg<NETMSG_ADDOBJECT>{o->sObjNr, o->lUniqueId, uint16_t(type), party, x, y, 0});
        return o;
    }
    _OBJECT* clientOf(const _OBJECT* host) { return HostClientWorlds::clientOf(host->sObjNr); }

    // The host's units grouped behind the first, on both sides (grouping is not the subject).
    void group(const std::vector<_OBJECT*>& members)
    {
        const bool recording = std::exchange(g_cmdRecording, false);
        for (size_t i = 1; i < members.size(); ++i)
            appendToCmdGroup(members[i], members[0], false, false, false);
        useClient();
        for (size_t i = 1; i < members.size(); ++i)
            appendToCmdGroup(clientOf(members[i]), clientOf(members[0]), false, false, false);
        useHost();
        g_cmdRecording = recording;
    }

    // The client's player selects the copies of the host objects and runs an interface command;
    // what its interface and its object messages wrote goes to the host, which runs it.
    void clientOrders(const std::vector<_OBJECT*>& selected, const std::function<void()>& command)
    {
        useClient();
        netmsgLayer().session().client = true;
        cui_deselectAll();
        for (_OBJECT* o : selected)
            cui_selectObject(clientOf(o));
        command();
        netmsgLayer().session().client = false;
        useHost();
        // The selection went with the client's object messages, before the order.
        p.client.flush(kI);
        p.client.flush(kS);
        netmsgLayer().flush(kI);
        p.host.processQueue(false);
    }

    // One frame on both sides; counts the watched host objects whose client copies stand
    // elsewhere after it.
    int32_t frame(const std::vector<_OBJECT*>& watched)
    {
        hostFrame();
        p.host.flush(kI);
        deliver();
        clientFrame();
        int32_t apart = 0;
        for (const _OBJECT* o : watched) {
            const _OBJECT* copy = clientOf(o);
            apart += !copy || std::hypot(copy->fSubX - o->fSubX, copy->fSubY - o->fSubY) > 1.0f;
        }
        return apart;
    }

    // The host world's record hashes summed over its live objects.
    uint64_t hostWorldHash()
    {
        uint64_t sum = 0;
        for (int32_t i = 0; i < kMainPoolSize; ++i) {
            const _OBJECT* o = hostWorld.mainObject(i);
            if (o && o->lUniqueId != -1 && !o->bDeleted && hashedRecord(*o))
                sum += recordHash(*o);
        }
        return sum;
    }

    struct Outcome {
        uint64_t hash = 0;
        int32_t framesApart = 0;
        bool moved = false;
        bool targeted = false;
        int32_t harvested = 0;  // what the extractor took from the field
        int32_t sitesMade = 0;  // barracks of the client's party the build order added
        int32_t siteWork = 0;   // the build points its site received
        bool botApart = false;  // the bot's copy stopped elsewhere
    };
    // Live host objects of a party and type.
    int32_t countOfType(int16_t party, int16_t type)
    {
        int32_t n = 0;
        forEachObjectPtr(&hostWorld.mainUsed, [&](_OBJECT* o) {
            n += !o->bDeleted && o->sGroup == type && o->sParty == party;
            return 0;
        });
        return n;
    }
    // The client moves a squad of Hars, sets it on an enemy Har, sends its extractor to harvest
    // a green field and its build bot to build a barrack; both sides run on after each order, the client's copies checked after every frame.
    Outcome play();

    PipeTransport m_requests;
};

HonestClientTest::Outcome HonestClientTest::play()
{
    Outcome out;
    std::vector<_OBJECT*> hars;
    for (int16_t i = 0; i < 3; ++i)
        hars.push_back(hostUnit(kClientParty, kHar, int16_t(150 + 40 * i), 450));
    // A build bot of the client's own, on open ground east of its base (the level's bots stand at
    // the base, and a unit set onto another finds no way out), west of where its barrack goes.
    _OBJECT* bot = hostUnit(kClientParty, kBuildbot, 560, 1088);
    _OBJECT* enemy = hostUnit(kEnemyParty, kHar, 700, 450);
    deliver();
    for (_OBJECT* o : hars)
        if (!o || !clientOf(o))
            return out;
    if (!bot || !enemy || !clientOf(bot) || !clientOf(enemy))
        return out;
    group(hars);
    std::vector<_OBJECT*> watched = hars;
    watched.push_back(bot);
    watched.push_back(enemy);

    // Move: the squad walks 300 units east.
    clientOrders({hars[0]}, [] { ITIF_NewDestination(nullptr, 450, 450, kItifExecute | kItifNoMarker); });
    for (int32_t t = 0; t < 200; ++t)
        out.framesApart += frame(watched);
    out.moved = hars[0]->fSubX > 300.0f;

    // Attack: the squad takes the enemy Har as its target.
    clientOrders({hars[0]}, [&] { ITIF_NewDestinationSelection(clientOf(enemy), 700, 450, kItifExecute); });
    const _OBJEXT* ext = objExtOf(hars[0]);
    out.targeted = ext && getRefObject(ext->preferredTarget) == enemy;
    for (int32_t t = 0; t < 100; ++t)
        out.framesApart += frame(watched);

    // Harvest: the client's extractor beside a green field is sent to it.
    _OBJECT* field = hostUnit(0, kGreenField, 256, 1500);
    _OBJECT* extractor = hostUnit(kClientParty, kExtractor, 160, 1500);
    deliver();
    if (!field || !extractor || !clientOf(field) || !clientOf(extractor))
        return out;
    const int32_t fieldBefore = field->sEnergy;
    clientOrders({extractor}, [&] { ITIF_NewFountainToOccupy(clientOf(field), 0, 0, kItifExecute); });
    watched.push_back(extractor);
    for (int32_t t = 0; t < 250; ++t)
        out.framesApart += frame(watched);
    out.harvested = extractorLoad(*extractor, kGreen);
    // The field regrows meanwhile: it lost at most what the extractor carries.
    EXPECT_LE(fieldBefore - int32_t(field->sEnergy), out.harvested);

    // Build: the client's build bot is sent to put a barrack where one fits; the host makes the site
    // for the client's party and the bot's work raises it.
    const std::string barrack = complexNameOfType(kTypeBarrack);
    int32_t siteX = 0;
    int32_t siteY = 0;
    for (int32_t y = 1024; y <= 1408 && !siteX; y += 128)
        for (int32_t x = 640; x <= 1024 && !siteX; x += 128)
            if (CGroupCmdUtils::complexFits(kTypeBarrack, barrack.c_str(), "01", x, y)) {
                siteX = x;
                siteY = y;
            }
    if (!siteX)
        return out;
    const int32_t sitesBefore = countOfType(kClientParty, kTypeBarrack);
    clientOrders({bot}, [&] {
        interfaceState().pendingBuildingType = kTypeBarrack;
        ITIF_BuildBuilding(nullptr, siteX, siteY, kItifExecute);
    });
    // The copy of the walking bot keeps step with the host's, from its first step to where it stops.
    for (int32_t t = 0; t < 400; ++t)
        out.framesApart += frame(watched);
    const _OBJECT* botCopy = clientOf(bot);
    out.botApart = !botCopy || std::hypot(botCopy->fSubX - bot->fSubX, botCopy->fSubY - bot->fSubY) > 1.0f;
    out.sitesMade = countOfType(kClientParty, kTypeBarrack) - sitesBefore;
    forEachObjectPtr(&hostWorld.mainUsed, [&](_OBJECT* o) {
        if (!o->bDeleted && o->sGroup == kTypeBarrack && o->sParty == kClientParty)
            out.siteWork = std::max<int32_t>(out.siteWork, o->lBuildPointsReceived);
        return 0;
    });

    out.hash = hostWorldHash();
    return out;
}

// The lines the chat shows, on either side.
std::vector<std::string> g_chatLines;

// A client's chat line shows on the host at once and on the client when the host sends it back,
// with the sender's name and party; the slot a client writes into the line does not count.
TEST_F(HonestClientTest, AClientsChatLineShowsOnTheHostAndOnTheClientAfterTheResend)
{
    g_chatLines.clear();
    setChatSink([](const char* line) { g_chatLines.emplace_back(line); });
    for (CNetMsgLayer* layer : {&p.host, &p.client}) {
        installSessionMessages(*layer);
        _NETPLAYER& player = layer->session().players[size_t(kClientSlot)];
        player.bSlotUsed = 1;
        player.sParty = kClientParty;
        player.name.set("Ann");
    }
    netmsgLayer().session().client = true;
    EXPECT_TRUE(chatSend(netmsgLayer(), kChatToAll, "hello"));
    netmsgLayer().session().client = false;
    netmsgLayer().flush(kI);
    p.host.processQueue(false);
    ASSERT_EQ(g_chatLines, (std::vector<std::string>{"\\1<Ann> hello\n"}));
    for (int32_t t = 0; t < 5 && g_chatLines.size() < 2; ++t)
        frame({});
    EXPECT_EQ(g_chatLines, (std::vector<std::string>{"\\1<Ann> hello\n", "\\1<Ann> hello\n"}));

    // A line that names the host's slot still shows as the client's.
    g_chatLines.clear();
    for (CNetMsgLayer* layer : {&p.host, &p.client})
        layer->session().players[0].name.set("Host");
    NetMsg<NETMSG_TALKTO> forged;
    forged.senderSlot = 0;
    forged.party = -1;
    forged.text.text = "obey";
    ASSERT_TRUE(netmsgWrite(netmsgLayer(), kI, forged));
    netmsgLayer().flush(kI);
    p.host.processQueue(false);
    EXPECT_EQ(g_chatLines, (std::vector<std::string>{"\\1<Ann> obey\n"}));
    setChatSink(nullptr);
}

TEST_F(HonestClientTest, ClientOrdersRunOnTheHostTheCopiesFollowAndTwoRunsEndAlike)
{
    const Outcome first = play();
    EXPECT_TRUE(first.moved);
    EXPECT_TRUE(first.targeted);
    EXPECT_GT(first.harvested, 0) << "the client's extractor harvests the field";
    EXPECT_EQ(first.sitesMade, 1) << "the client's build order makes one site";
    EXPECT_GT(first.siteWork, 0) << "the client's build bot works on it";
    EXPECT_FALSE(first.botApart);
    EXPECT_EQ(first.framesApart, 0);

    endLevel();
    startLevel();
    const Outcome second = play();
    EXPECT_EQ(second.hash, first.hash);
}

// The client's extractor, loaded (at three quarters of its speed), walks back to its station and the
// host turns it aside on the way, as the host's avoidance does after a frame's move. The copy takes
// the new path when its own move reaches the host's date: at every frame it stands where the host's
// extractor stands and drives at its speed with its speed factor.
TEST_F(HonestClientTest, ALoadedExtractorTurnedAsideOnItsWayKeepsStepWithItsCopyAtEveryFrame)
{
    _OBJECT* field = hostUnit(0, kGreenField, 256, 1500);
    _OBJECT* extractor = hostUnit(kClientParty, kExtractor, 160, 1500);
    deliver();
    ASSERT_TRUE(field && extractor && clientOf(field) && clientOf(extractor));
    clientOrders({extractor}, [&] { ITIF_NewFountainToOccupy(clientOf(field), 0, 0, kItifExecute); });
    const auto walksLoaded = [&] {
        return extractor->fGpeSpeedFactor < 1.0f && extractor->fSpeed > 0.0f && extractor->sPathIndex >= 1;
    };
    for (int32_t t = 0; t < 1000 && !walksLoaded(); ++t)
        frame({extractor});
    ASSERT_TRUE(walksLoaded()) << "the loaded extractor walks to its station";
    for (int32_t t = 0; t < 5; ++t)
        frame({extractor});

    struct Apart {
        float most = 0.0f;  // the farthest the copy stood from the host's extractor after a frame
        int32_t speedFrames = 0;  // frames after which its speed or speed factor differed
        int32_t detours = 0;
    } apart;
    const auto compare = [&] {
        const _OBJECT* copy = clientOf(extractor);
        apart.most = std::max(apart.most, std::hypot(copy->fSubX - extractor->fSubX, copy->fSubY - extractor->fSubY));
        apart.speedFrames += copy->fSpeed != extractor->fSpeed || copy->fGpeSpeedFactor != extractor->fGpeSpeedFactor;
    };
    // Every half second the host turns it aside over a point 40 units right of its way, 60 ahead.
    for (int32_t t = 0; t < 100 && extractor->fSpeed > 0.0f; ++t) {
        hostFrame();
        if (t % 12 == 0 && extractor->sPathIndex >= 1) {
            const float dx = waypointDirX(*extractor);
            const float dy = waypointDirY(*extractor);
            apart.detours += do_obj_detourVia(*extractor, extractor->fSubX + dx * 60.0f - dy * 40.0f,
                                              extractor->fSubY + dy * 60.0f + dx * 40.0f);
        }
        p.host.flush(kI);
        deliver();
        clientFrame();
        compare();
    }
    EXPECT_GE(apart.detours, 3);
    EXPECT_LT(apart.most, 0.5f) << "the copy stands where the host's extractor stands";
    EXPECT_EQ(apart.speedFrames, 0) << "and drives at its speed";
}

// The client's Har squad boards its transporter, which drives east and unloads it there: the host
// runs each order for the client's party; the client's copy of the transporter carries what the
// host's carries at every frame, the copies stand where the host's stand, and the Hars come out on
// both sides.
TEST_F(HonestClientTest, AClientsSquadRidesItsTransporterAndTheCopiesCarryAndUnloadAlike)
{
    std::vector<_OBJECT*> hars;
    for (int16_t i = 0; i < 3; ++i)
        hars.push_back(hostUnit(kClientParty, kHar, int16_t(150 + 40 * i), 450));
    _OBJECT* transporter = hostUnit(kClientParty, kTransporter, 260, 530);
    deliver();
    ASSERT_TRUE(transporter && clientOf(transporter));
    for (const _OBJECT* o : hars)
        ASSERT_TRUE(o && clientOf(o));
    group(hars);
    std::vector<_OBJECT*> watched = hars;
    watched.push_back(transporter);
    const auto carried = [&](bool client) {
        _OBJECT* holder = client ? clientOf(transporter) : transporter;
        if (client)
            useClient();
        const int32_t n = do_obj_getColCount(holder, 0);
        useHost();
        return n;
    };
    // The copies follow the host's within a few units (they drive on their own steps from the host's
    // orders); what the transporter carries and who is off the map agree exactly.
    float mostApart = 0.0f;
    int32_t carriedApart = 0;
    int32_t onMapApart = 0;
    const auto step = [&] {
        frame(watched);
        carriedApart += carried(false) != carried(true);
        for (const _OBJECT* o : watched) {
            const _OBJECT* copy = clientOf(o);
            mostApart = std::max(mostApart, std::hypot(copy->fSubX - o->fSubX, copy->fSubY - o->fSubY));
            onMapApart += (copy->lObjAttribs3 & kAttr3Inactive) != (o->lObjAttribs3 & kAttr3Inactive);
        }
    };
    // A new transporter takes nobody while it starts up.
    for (int32_t t = 0; t < 50; ++t)
        step();

    clientOrders({hars[0]}, [&] { ITIF_EnterTransporter(clientOf(transporter), 0, 0, kItifExecute); });
    for (int32_t t = 0; t < 500 && carried(false) < 3; ++t)
        step();
    EXPECT_EQ(carried(false), 3) << "the whole squad boards";

    clientOrders({transporter}, [] { ITIF_NewDestination(nullptr, 760, 530, kItifExecute | kItifNoMarker); });
    clientOrders({transporter}, [] { ITIF_TransporterUnloading(nullptr, 760, 530, kItifExecute); });
    bool left = false;
    for (int32_t t = 0; t < 1500 && !(left && carried(false) == 0); ++t) {
        step();
        left = left || carried(false) < 3;
    }
    for (int32_t t = 0; t < 50; ++t)
        step();
    EXPECT_EQ(carried(false), 0) << "the squad is unloaded";
    EXPECT_GT(transporter->fSubX, 600.0f) << "it drove east first";
    for (const _OBJECT* har : hars) {
        EXPECT_EQ(har->lObjAttribs3 & kAttr3Inactive, 0u) << "out on the map";
        EXPECT_EQ(clientOf(har)->lObjAttribs3 & kAttr3Inactive, 0u) << "the copy too";
        EXPECT_GT(har->fSubX, 500.0f) << "unloaded in the east";
    }
    EXPECT_EQ(carriedApart, 0);
    EXPECT_EQ(onMapApart, 0);
    EXPECT_LT(mostApart, 4.0f);
}

}  // namespace
