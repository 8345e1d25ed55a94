// The host runs the clients' requests for the player who sent them: on a host world with two
// players' parties every request does what the host's own call does, an invalid reference logs its
// text and changes nothing, and a request that names another slot, orders another party's object
// or carries a value out of range is refused with one line (one per slot and second).
#include "commands/input/hostrequests.h"

#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/orders/squadactions.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/groundtargets.h"
#include "behaviour/weapons/preferredtargets.h"
#include "objects/messages/groupmessages.h"
#include "objects/orders/cmdgroups.h"
#include "commands/input/selectionsets.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrefusal.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/cmdlistview.h"
#include "commands/tests/netmsgpeers.h"
#include "objects/orders/buildlist.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "objects/records/objext.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kBuilding = 10;  // class 4, a building row

class HostRequestTest : public GroupWorldTest {
public:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        TypeTable()
            .set(kSoldier, 98, {3})
            .set(kSoldier, 1, {300})
            .set(kSoldier, 31, {1, 2})
            .set(kSoldier, 94, {kSoldier})
            .set(kTank, 98, {3})
            .set(kTank, 1, {900})
            .set(kTank, 27, {3})
            .set(kTank, 80, {10})
            .set(kWeaponRow, 128, {0, 300})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            .set(kBuilding, 98, {4})
            .set(kBuilding, 1, {2000})
            .set(kSettingsRow, 414, {1000})
            .load();
        for (_PARTY& party : g_parties) {
            party.itemStates.assign(g_itemDb.items.size(), 0);
            party.itemStates[kSoldier] = 2;
        }
        g_partyRelations.reset();
        g_partyRelations.setRelation(0, 1, 2);
        beHost();
        layer.session().localSlot = 0;
        layer.session().players[0].sParty = 3;
        layer.session().players[1].sParty = 1;
        layer.session().players[2].sParty = 2;
        shell.logMode = 1;
        netmsgSetRefusalClock(layer, [this] { return now; });
        installHostRequests(layer);
        selectionState().reset();
        build();
    }
    void TearDown() override
    {
        selectionState().reset();
        netmsgSetRefusalClock(layer, nullptr);
        GroupWorldTest::TearDown();
    }

    // Player 1's squad of two and lone soldier, player 2's soldier and building, a party-1 building.
    void build()
    {
        a = create(kSoldier, 1, 300, 400);
        b = create(kSoldier, 1, 340, 400);
        lone = create(kSoldier, 1, 900, 900);
        enemy = create(kSoldier, 2, 1600, 1000);
        enemyHouse = create(kBuilding, 2, 1700, 1200);
        house = create(kBuilding, 1, 600, 600);
        for (_OBJECT* o : {a, b, lone, enemy})
            o->sWeaponType = kWeaponRow;
        appendToCmdGroup(b, a, false, false, false);
        select(1, {a, b});
        select(2, {enemy});
        layer.reset(NetStream::Scheduled);
        shell.log.clear();
        zq::srand(7);
    }
    void rebuild()
    {
        world().deleteAllObjects();
        selectionState().reset();
        build();
    }
    static void select(int32_t slot, const std::vector<_OBJECT*>& objects)
    {
        CObjectVector& selection = *cui_joinSelection(slot);
        selection.clear();
        for (_OBJECT* o : objects)
            selection.add(o);
    }

    // A package of the one request from the slot, run at once.
    template <uint16_t Op>
    void send(int16_t slot, const NetMsg<Op>& msg)
    {
        FakeShell senderShell;
        CNetMsgLayer sender{&senderShell};
        PipeTransport pipe;
        pipe.to = &layer;
        pipe.senderSlot = slot;
        sender.setTransport(&pipe);
        sender.session().client = true;
        ASSERT_TRUE(netmsgWrite(sender, NetStream::Immediate, msg));
        sender.flush(NetStream::Immediate);
        layer.processQueue(false);
    }

    // The fixture's name of an object number ("a", "b", ...; "-" for none).
    std::string nameOf(int32_t number) const
    {
        const char* names[] = {"a", "b", "lone", "enemy", "enemyHouse", "house"};
        const _OBJECT* objects[] = {a, b, lone, enemy, enemyHouse, house};
        for (size_t i = 0; i < 6; ++i)
            if (objects[i] && objects[i]->sObjNr == number)
                return names[i];
        return number == -1 ? "-" : "#" + std::to_string(number);
    }

    // Every object's command list and the messages the host recorded for the clients.
    std::string state()
    {
        std::ostringstream out;
        for (_OBJECT* o : {a, b, lone, enemy, enemyHouse, house}) {
            out << nameOf(o->sObjNr) << ": party " << o->sParty << " lock " << o->sLockParty << " energy "
                << o->sEnergy << " ground " << groundTargetOf(o)[0] << "," << groundTargetOf(o)[1] << " vis";
            for (uint8_t v : o->partyVisibility)
                out << int(v);
            out << " squad";
            for (_OBJECT* m : squadMembersOrSelf(o))
                out << " " << nameOf(m->sObjNr);
            out << "\n";
            for (const _GROUPCMD* cmd : listedCommands(o))
                out << "  cmd " << cmd->sCode << " 0x" << std::hex << cmd->lFlags << std::dec << " (" << cmd->lDestX
                    << "," << cmd->lDestY << ") [" << cmd->sParams[0] << " " << cmd->sParams[1] << "]\n";
        }
        for (uint16_t op : opcodes())
            out << "msg " << op << "\n";
        return out.str();
    }

    size_t count(const std::string& line) const
    {
        size_t n = 0;
        for (size_t at = shell.log.find(line); at != std::string::npos; at = shell.log.find(line, at + 1))
            ++n;
        return n;
    }

    int64_t now = 0;
    _OBJECT* a = nullptr;
    _OBJECT* b = nullptr;
    _OBJECT* lone = nullptr;
    _OBJECT* enemy = nullptr;
    _OBJECT* enemyHouse = nullptr;
    _OBJECT* house = nullptr;
};

// One request per opcode: what it runs on the host for player 1 (the direct call), the same
// request with a reference gone stale and the text that logs.
struct Row {
    const char* name;
    std::function<void(HostRequestTest&)> request;
    std::function<void(HostRequestTest&)> direct;
    std::function<void(HostRequestTest&)> stale;  // null: the request has no reference text
    const char* staleText;
};


}  // namespace

TEST_F(HostRequestTest, EveryRequestDoesWhatTheHostsOwnCallDoes)
{
    using T = HostRequestTest;
    [[maybe_unused]] const auto uid = [](const _OBJECT* o) { return o->lUniqueId; };
    const std::vector<Row> rows = {
        {"new destination",
         [](T& t) { t.send(1, NetMsg<NETMSG_ITIF_NEWDESTINATION>{1, 0x20, 800, 700}); },
         [](T& t) { CGroupCmdUtils::newDestination(t.a, 0x20, 800, 700, -1); }, nullptr, nullptr},
        {"destination line",
         [](T& t) { t.send(1, NetMsg<NETMSG_ITIF_NEWDESTINATION_LINE>{1, 500, 500, 700, 500}); },
         [](T& t) { CGroupCmdUtils::addNewDestinationLine(t.a, 500, 500, 700, 500); }, nullptr, nullptr},
        {"new target",
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_NEWTARGET>{1, t.enemy->sObjNr, uid(t.enemy), 0}); },
         [](T& t) { CGroupCmdUtils::setNewTarget(t.a, t.enemy, 1); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_NEWTARGET>{1, t.enemy->sObjNr, uid(t.enemy) + 1, 0}); },
         "NETMSG_ITIF_NEWTARGET: uniqueid invalid...\n"},
        {"target circle",
         [](T& t) { t.send(1, NetMsg<NETMSG_ITIF_NEWTARGET_CIRCLE>{1, 1600, 1000, 200, kSoldier, 2, 1, 4}); },
         [](T& t) { CGroupCmdUtils::addNewTargets(t.a, 1600, 1000, 200, kSoldier, 2, true, 4); }, nullptr, nullptr},
        {"factory destination",
         [&](T& t) {
             t.send(1, NetMsg<NETMSG_ITIF_NEWFACTORYDESTINATION>{t.house->sObjNr, uid(t.house), 640, 800, -1, 0});
         },
         [](T& t) { CGroupCmdUtils::setObjectLong(800, 640, t.house, nullptr); }, nullptr, nullptr},
        {"build building",
         [](T& t) { t.send(1, NetMsg<NETMSG_ITIF_BUILDBUILDING>{1, 0x120, kBuilding, 1000, 1100}); },
         [](T& t) { CGroupCmdUtils::addBuildBuilding(t.a, 0x20, kBuilding, 1000, 1100, false); }, nullptr, nullptr},
        {"harvest",
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_NEWFOUNTAINTOOCCUPY>{1, t.house->sObjNr, 4}); },
         [](T& t) { CGroupCmdUtils::addHarvest(t.a, t.house, 4); }, nullptr, nullptr},
        {"transporter to units",
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_TRANSPORTERTOUNITS>{1, t.lone->sObjNr, t.a->sObjNr, 320, 420, 0}); },
         [](T& t) { CGroupCmdUtils::addTransporterToUnits(320, 420, 0, t.a, t.lone); }, nullptr, nullptr},
        {"unload", [](T& t) { t.send(1, NetMsg<NETMSG_ITIF_TRANSPORTERUNLOADING>{1, 0, 0}); },
         [](T& t) { CGroupCmdUtils::addUnitsUnload(t.a); }, nullptr, nullptr},
        {"to station",
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_EXTRACTORTOSTATION>{1, t.house->sObjNr, uid(t.house), 7}); },
         [](T& t) { CGroupCmdUtils::addExtractorToStation(t.a, t.house, 7); }, nullptr, nullptr},
        {"wait for others", [](T& t) { t.send(1, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{1}); },
         [](T& t) { CGroupCmdUtils::addWaitForOthers(t.a); }, nullptr, nullptr},
        {"continue building",
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_CONTINUEBUILDING>{1, 0, t.house->sObjNr, uid(t.house)}); },
         [](T& t) { CGroupCmdUtils::addContinueBuilding(t.house, 0, t.a); }, nullptr, nullptr},
        {"deconstruct",
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_DECONSTRUCT>{1, 0, t.house->sObjNr, uid(t.house)}); },
         [](T& t) { CGroupCmdUtils::addDeconstruct(0, t.a, t.house); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_DECONSTRUCT>{1, 0, t.house->sObjNr, 0}); },
         "NETMSG_ITIF_DECONSTRUCT: uniqueid invalid...\n"},
        {"enter transporter",
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_ENTERTRANSPORTER>{1, 0, t.lone->sObjNr, uid(t.lone)}); },
         [](T& t) { CGroupCmdUtils::addEnterTransporter(t.a, t.lone, 0); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_ENTERTRANSPORTER>{1, 0, t.lone->sObjNr, 0}); },
         "NETMSG_ITIF_ENTERTRANSPORTER: uniqueid invalid...\n"},
        {"enter hub", [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_ENTERHUB>{1, 0, t.house->sObjNr, uid(t.house)}); },
         [](T& t) { CGroupCmdUtils::addEnterHub(t.a, t.house, 0); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_ENTERHUB>{1, 0, t.house->sObjNr, 0}); },
         "NETMSG_ITIF_ENTERHUB: uniqueid invalid...\n"},
        {"repair", [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_REPAIRUNIT>{1, 0, t.lone->sObjNr, uid(t.lone)}); },
         [](T& t) { CGroupCmdUtils::addRepairUnit(t.lone, 0, t.a); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_ITIF_REPAIRUNIT>{1, 0, t.lone->sObjNr, 0}); },
         "NETMSG_ITIF_REPAIRUNIT: uniqueid invalid...\n"},
        {"squad stop", [](T& t) { t.send(1, NetMsg<NETMSG_SQUADSTOP>{1}); }, [](T& t) { do_squad_stop(t.a); },
         nullptr, nullptr},
        {"squad action", [](T& t) { t.send(1, NetMsg<NETMSG_SQUADACTION>{1, 2, 1}); },
         [](T& t) { do_squad_action(t.a, 2, 1, true); }, nullptr, nullptr},
        {"preferred target group",
         [&](T& t) { t.send(1, NetMsg<NETMSG_SETPREFERREDTARGETGROUP>{t.a->sObjNr, uid(t.a), 3}); },
         [](T& t) { do_obj_setPreferredTargetGroup(3, t.a, false); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_SETPREFERREDTARGETGROUP>{t.a->sObjNr, 0, 3}); },
         "NETMSG_SETPREFERREDTARGETGROUP: uniqueid invalid...\n"},
        {"buy upgrade", [&](T& t) { t.send(1, NetMsg<NETMSG_BUYUPGRADE>{t.house->sObjNr, uid(t.house), kTank}); },
         [](T& t) { CGroupCmdUtils::buyUpgrade(kTank, t.house, true); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_BUYUPGRADE>{t.house->sObjNr, 0, kTank}); },
         "NETMSG_BYUPGRADE: uniqueid invalid...\n"},
        {"ground target",
         [&](T& t) { t.send(1, NetMsg<NETMSG_SETGROUNDTARGET>{t.a->sObjNr, uid(t.a), 700, 800, 40}); },
         [](T& t) { do_obj_setGroundTarget(40, t.a, 700, 800, false); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_SETGROUNDTARGET>{t.a->sObjNr, 0, 700, 800, 40}); },
         "NETMSG_SETGROUNDTARGET: uniqueid invalid...\n"},
        {"ground line", [&](T& t) { t.send(1, NetMsg<NETMSG_SETGROUNDLINE>{t.a->sObjNr, uid(t.a), 700, 800, 2}); },
         [](T& t) { do_obj_setGroundLine(2, t.a, 700, 800, false); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_SETGROUNDLINE>{t.a->sObjNr, 0, 700, 800, 2}); },
         "NETMSG_SETGROUNDLINE: uniqueid invalid...\n"},
        {"preferred target",
         [&](T& t) {
             t.send(1, NetMsg<NETMSG_SETPREFERREDTARGET>{t.a->sObjNr, uid(t.a), t.enemy->sObjNr, uid(t.enemy)});
         },
         [](T& t) { do_obj_setPreferredTarget(t.enemy, t.a, false); },
         [&](T& t) {
             t.send(1, NetMsg<NETMSG_SETPREFERREDTARGET>{t.a->sObjNr, uid(t.a), t.enemy->sObjNr, uid(t.enemy) + 5});
         },
         "NETMSG_SETPREFERREDTARGET: uniqueid invalid...\n"},
        {"cancel upgrade",
         [&](T& t) { t.send(1, NetMsg<NETMSG_CANCELUPGRADE>{t.house->sObjNr, uid(t.house), kTank}); },
         [](T& t) { CGroupCmdUtils::cancelUpgrade(kTank, t.house); }, nullptr, nullptr},
        {"operating mode",
         [&](T& t) { t.send(1, NetMsg<NETMSG_SWITCHALTERNATEMODE>{t.a->sObjNr, uid(t.a), 7}); },
         [](T& t) { setOperatingMode(1, t.a); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_SWITCHALTERNATEMODE>{t.a->sObjNr, 0, 1}); },
         "NETMSG_SWITCHALTERNATEMODE: uniqueid invalid...\n"},
        {"release squad", [&](T& t) { t.send(1, NetMsg<NETMSG_RELEASESQUAD>{t.house->sObjNr, uid(t.house), 2}); },
         [](T& t) { do_col_releaseGroup(t.house, 0); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_RELEASESQUAD>{t.house->sObjNr, 0, 2}); },
         "NETMSG_RELEASESQUAD: uniqueid invalid...\n"},
        {"special action",
         [&](T& t) { t.send(1, NetMsg<NETMSG_CLICKSPECIALACTION>{t.a->sObjNr, uid(t.a), 1001}); },
         [](T& t) { do_obj_request(t.a, nullptr, 21, 1001); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_CLICKSPECIALACTION>{t.a->sObjNr, 0, 1001}); },
         "NETMSG_CLICKSPECIALACTION: uniqueid invalid...\n"},
        {"silo rocket", [](T& t) { t.send(1, NetMsg<NETMSG_BUYSILOROCKET>{1}); }, [](T&) { do_silo_buyRocket(1); },
         nullptr, nullptr},
        {"release all units",
         [&](T& t) { t.send(1, NetMsg<NETMSG_RELEASEALLUNITS>{t.house->sObjNr, uid(t.house)}); },
         [](T& t) { do_col_moveByRequest(t.house); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_RELEASEALLUNITS>{t.house->sObjNr, 0}); },
         "NETMSG_RELEASEALLUNITS: uniqueid invalid...\n"},
        {"deconstruct building",
         [&](T& t) { t.send(1, NetMsg<NETMSG_DECONSTRUCTBUILDING>{t.house->sObjNr, uid(t.house)}); },
         [](T& t) { do_obj_deconstruct(t.house); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_DECONSTRUCTBUILDING>{t.house->sObjNr, 0}); },
         "NETMSG_DECONSTRUCTBUILDING: uniqueid invalid...\n"},
        {"convert resources",
         [&](T& t) { t.send(1, NetMsg<NETMSG_CONVERTRESOURCES>{t.house->sObjNr, uid(t.house), 2, 500}); },
         [](T& t) { do_obj_refine(t.house, 2, 500); },
         [&](T& t) { t.send(1, NetMsg<NETMSG_CONVERTRESOURCES>{t.house->sObjNr, 0, 2, 500}); },
         "NETMSG_CONVERTRESOURCES: uniqueid invalid...\n"},
        {"unlock", [&](T& t) { t.house->sLockParty = 1; t.send(1, NetMsg<NETMSG_UNLOCKOBJECT>{t.house->sObjNr, uid(t.house)}); },
         [](T& t) {
             t.house->sLockParty = -1;
             writeHostMessage(NetMsg<NETMSG_UNLOCKOBJECT>{t.house->sObjNr, t.house->lUniqueId});
         },
         [&](T& t) {
             t.house->sLockParty = -1;
             t.send(1, NetMsg<NETMSG_UNLOCKOBJECT>{t.house->sObjNr, 0});
         },
         "NETMSG_UNLOCKOBJECT: uniqueid invalid...\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rebuild();
        const std::string untouched = state();
        row.direct(*this);
        const std::string direct = state();
        rebuild();
        row.request(*this);
        EXPECT_EQ(state(), direct);
        EXPECT_EQ(shell.log.find(" ignored: "), std::string::npos) << shell.log;
        if (!row.stale)
            continue;
        rebuild();
        row.stale(*this);
        EXPECT_EQ(count(row.staleText), 1u) << shell.log;
        EXPECT_EQ(state(), untouched);
    }
}

// A forged slot, another party's object, a value out of range or a reference out of range: one
// refusal line each, nothing changes, and the next honest request still runs.
TEST_F(HostRequestTest, RefusedRequestsChangeNothingAndSayWhyOnce)
{
    struct Case {
        const char* what;
        std::function<void(HostRequestTest&)> request;
        std::string line;  // "%d" stands for the number of the case's object
        _OBJECT* HostRequestTest::*object = nullptr;
    };
    const std::vector<Case> cases = {
        {"another player's slot", [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{2}); },
         "NETMSG_ITIF_WAITFOROTHERS from slot 1 ignored: not the sender's slot\n"},
        {"another party's leader",
         [](HostRequestTest& t) {
             select(1, {t.enemy});
             t.send(1, NetMsg<NETMSG_ITIF_NEWDESTINATION>{1, 0, 800, 800});
         },
         "NETMSG_ITIF_NEWDESTINATION from slot 1 ignored: object %d not commandable\n", &HostRequestTest::enemy},
        {"another party's building",
         [](HostRequestTest& t) {
             t.send(1, NetMsg<NETMSG_DECONSTRUCTBUILDING>{t.enemyHouse->sObjNr, t.enemyHouse->lUniqueId});
         },
         "NETMSG_DECONSTRUCTBUILDING from slot 1 ignored: object %d not commandable\n", &HostRequestTest::enemyHouse},
        {"object number out of range",
         [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_SETGROUNDTARGET>{-7, 0, 1, 1, 1}); },
         "NETMSG_SETGROUNDTARGET from slot 1 ignored: object -7 out of range\n"},
        {"resource out of range",
         [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_ITIF_NEWFOUNTAINTOOCCUPY>{1, 9000, 0}); },
         "NETMSG_ITIF_NEWFOUNTAINTOOCCUPY from slot 1 ignored: object 9000 out of range\n"},
        {"another party's rocket", [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_BUYSILOROCKET>{2}); },
         "NETMSG_BUYSILOROCKET from slot 1 ignored: value 2 out of range\n"},
        {"a unit as building", [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_ITIF_BUILDBUILDING>{1, 0, kSoldier, 9, 9}); },
         "NETMSG_ITIF_BUILDBUILDING from slot 1 ignored: value 5 out of range\n"},
        {"party 9 of a target circle",
         [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_ITIF_NEWTARGET_CIRCLE>{1, 1, 1, 9, kSoldier, 9, 0, 0}); },
         "NETMSG_ITIF_NEWTARGET_CIRCLE from slot 1 ignored: value 9 out of range\n"},
        {"squad action 7", [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_SQUADACTION>{1, 7, 0}); },
         "NETMSG_SQUADACTION from slot 1 ignored: value 7 out of range\n"},
        {"conversion kind 3",
         [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_CONVERTRESOURCES>{t.house->sObjNr, t.house->lUniqueId, 3, 9}); },
         "NETMSG_CONVERTRESOURCES from slot 1 ignored: value 3 out of range\n"},
        {"release vector 3",
         [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_RELEASESQUAD>{t.house->sObjNr, t.house->lUniqueId, 3}); },
         "NETMSG_RELEASESQUAD from slot 1 ignored: value 3 out of range\n"},
        {"an unknown unit row",
         [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_ADDUNIT2BUILDLIST>{t.house->sObjNr, 999}); },
         "NETMSG_ADDUNIT2BUILDLIST from slot 1 ignored: value 999 out of range\n"},
        {"unlocking another player's lock",
         [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_UNLOCKOBJECT>{t.house->sObjNr, t.house->lUniqueId}); },
         "NETMSG_UNLOCKOBJECT from slot 1 ignored: object %d not commandable\n", &HostRequestTest::house},
        {"a viewport for slot 2", [](HostRequestTest& t) { t.send(1, NetMsg<NETMSG_CLIENTTELLVIEWPORT>{2, 1, 2, 3, 4}); },
         "NETMSG_CLIENTTELLVIEWPORT from slot 1 ignored: not the sender's slot\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild();
        house->sLockParty = 2;
        now += 5000;
        const std::string before = state();
        c.request(*this);
        std::string line = c.line;
        if (c.object)
            line.replace(line.find("%d"), 2, std::to_string((this->*c.object)->sObjNr));
        EXPECT_EQ(count(line), 1u) << shell.log;
        EXPECT_EQ(count(" ignored: "), 1u) << shell.log;
        EXPECT_EQ(state(), before);
        EXPECT_EQ(layer.session().players[2].viewRect, (std::array<int32_t, 4>{}));
    }
    // The last honest request runs.
    rebuild();
    send(1, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{1});
    EXPECT_FALSE(listedCommands(a).empty());
}

// A client's purchase is the host's own click on the object's menu: a free unit first, then the
// price from the object's network; a type the menu does not sell is refused, and a full build list
// takes nothing and charges nothing.
TEST_F(HostRequestTest, AClientsPurchaseBuysOnlyWhatTheMenuSellsAndPaysOnlyWhatItGets)
{
    TypeTable()
        .set(kSoldier, 98, {3})
        .set(kSoldier, 1, {300})
        .set(kSoldier, 94, {kSoldier})
        .set(kTank, 98, {3})
        .set(kTank, 1, {900})
        .set(kTank, 80, {10})
        .set(kTank, 94, {kSoldier})
        .set(kMainStore, 96, {1})
        .set(kMainStore, 107, {1})
        .set(kMainStore, 117, {1000})
        .set(kBuilding, 98, {4})
        .set(kBuilding, 1, {2000})
        .set(kBuilding, 84, {kTank, 0, 2, 0, kSoldier, 0, 3, 0})
        .set(kSettingsRow, 414, {1000})
        .load();
    for (_PARTY& party : g_parties) {
        party.itemStates.assign(g_itemDb.items.size(), 0);
        party.itemStates[kSoldier] = 2;
    }
    _OBJECT* store = mainStore(1);
    CResNetwork* network = resNetworks().network(store->sResNetIndex);
    ASSERT_NE(network, nullptr);
    network->stock = _PRICE(100.0f, 100.0f, 100.0f, 100.0f);
    house->sResNetIndex = network->sNr;
    const auto blue = [&] { return network->stock.fBlue; };

    send(1, NetMsg<NETMSG_ADDUNIT2BUILDLIST>{house->sObjNr, kTank});
    EXPECT_EQ(buildListCountOfType(buildListOf(house), kTank), 1);
    EXPECT_EQ(blue(), 90.0f);

    // A slot upgrade of the menu is no purchase.
    now += 5000;
    send(1, NetMsg<NETMSG_ADDUNIT2BUILDLIST>{house->sObjNr, kSoldier});
    EXPECT_EQ(buildListCountOfType(buildListOf(house), kSoldier), 0);
    EXPECT_EQ(count("NETMSG_ADDUNIT2BUILDLIST from slot 1 ignored: type " + std::to_string(kSoldier) +
                    " not in the object's menu\n"),
              1u)
        << shell.log;

    addPartyFreeUnit(1, kTank);
    send(1, NetMsg<NETMSG_ADDUNIT2BUILDLIST>{house->sObjNr, kTank});
    EXPECT_EQ(buildListCountOfType(buildListOf(house), kTank), 2);
    EXPECT_EQ(blue(), 90.0f) << "the free unit costs nothing";
    EXPECT_EQ(countPartyFreeUnits(1, kTank), 0);

    // Another house whose build list is full of other entries.
    _OBJECT* full = create(kBuilding, 1, 800, 600);
    full->sResNetIndex = network->sNr;
    for (int32_t tag = 0; tag < kBuildListEntries; ++tag)
        ASSERT_TRUE(addUnit2BuildList(kSoldier, full, tag, 0));
    send(1, NetMsg<NETMSG_ADDUNIT2BUILDLIST>{full->sObjNr, kTank});
    EXPECT_EQ(buildListCountOfType(buildListOf(full), kTank), 0);
    EXPECT_EQ(blue(), 90.0f) << "a full build list charges nothing";
}

// A player may order a party allied to his; a neutral one not.
TEST_F(HostRequestTest, AnAlliedPartysSquadTakesOrdersAndANeutralOneNot)
{
    layer.session().players[1].sParty = 4;
    send(1, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{1});
    EXPECT_TRUE(listedCommands(a).empty());
    EXPECT_EQ(count("NETMSG_ITIF_WAITFOROTHERS from slot 1 ignored: object " + std::to_string(a->sObjNr) +
                    " not commandable\n"),
              1u)
        << shell.log;
    g_partyRelations.setRelation(17, 4, 1);
    send(1, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{1});
    EXPECT_FALSE(listedCommands(a).empty());
}

// A hostile client's flood gives one line per second; a dedicated server prints it on its console.
TEST_F(HostRequestTest, RefusalsAreLoggedOncePerSlotAndSecond)
{
    shell.dedicated = true;
    for (int32_t i = 0; i < 5; ++i)
        send(1, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{2});
    send(2, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{1});
    now += 999;
    send(1, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{2});
    EXPECT_EQ(count(" ignored: "), 2u) << shell.log;
    now += 1;
    send(1, NetMsg<NETMSG_ITIF_WAITFOROTHERS>{2});
    EXPECT_EQ(count("NETMSG_ITIF_WAITFOROTHERS from slot 1 ignored: not the sender's slot\n"), 2u) << shell.log;
    EXPECT_EQ(shell.printed, (std::vector<std::string>{
                                 "NETMSG_ITIF_WAITFOROTHERS from slot 1 ignored: not the sender's slot\n",
                                 "NETMSG_ITIF_WAITFOROTHERS from slot 2 ignored: not the sender's slot\n",
                                 "NETMSG_ITIF_WAITFOROTHERS from slot 1 ignored: not the sender's slot\n"}));
}

// What a party sees is a developer request; its party must index one of the nine bytes.
TEST_F(HostRequestTest, VisibilityForAPartyOutsideTheNineIsIgnored)
{
    send(1, NetMsg<NETMSG_SETVISIBLEFORPARTY>{3, a->sObjNr, a->lUniqueId, 1});
    EXPECT_EQ(a->partyVisibility[3], 0);
    EXPECT_EQ(count("NETMSG_SETVISIBLEFORPARTY from slot 1 ignored: clientDebugRequests is 0\n"), 1u) << shell.log;
    shell.debugRequests = true;
    const std::array<uint8_t, 9> before = std::to_array(a->partyVisibility);
    for (int16_t party : {int16_t(9), int16_t(-1), int16_t(32767)}) {
        now += 1000;
        send(1, NetMsg<NETMSG_SETVISIBLEFORPARTY>{party, a->sObjNr, a->lUniqueId, 1});
        EXPECT_EQ(count("NETMSG_SETVISIBLEFORPARTY from slot 1 ignored: value " + std::to_string(party) +
                        " out of range\n"),
                  1u)
            << shell.log;
    }
    EXPECT_EQ(std::to_array(a->partyVisibility), before);
    send(1, NetMsg<NETMSG_SETVISIBLEFORPARTY>{8, a->sObjNr, a->lUniqueId, 1});
    EXPECT_EQ(a->partyVisibility[8], 1);
}

// Selection requests: the preselection takes valid, not hostile objects (n = 0 empties it), the
// rectangle selection makes them one squad locked for the player and answers the key.
TEST_F(HostRequestTest, ARectangleSelectionMakesThePreselectionTheLockedSquadAndAnswers)
{
    NetMsg<NETMSG_CLIENTPRESELECT> pre;
    pre.player = 1;
    pre.refs.items = {{lone->sObjNr, lone->lUniqueId}, {a->sObjNr, a->lUniqueId}, {enemy->sObjNr, enemy->lUniqueId},
                      {b->sObjNr, 4242}};
    send(1, pre);
    EXPECT_EQ(selectionState().playerSelections[1].size(), 2);
    EXPECT_EQ(count("NETMSG_CLIENTPRESELECT from slot 1 ignored: object " + std::to_string(enemy->sObjNr) +
                    " not commandable\n"),
              1u)
        << shell.log;
    send(1, NetMsg<NETMSG_ITIF_RECTSELECT>{1, 77});
    EXPECT_EQ(hostPlayerLeader(1), lone);
    const std::vector<_OBJECT*> squad = squadMembersOrSelf(lone);
    // The preselected objects leave their squads (a leaves b) and form one led by the first.
    EXPECT_EQ(squad, (std::vector<_OBJECT*>{lone, a}));
    EXPECT_EQ(lone->sLockParty, 1);
    EXPECT_EQ(a->sLockParty, 1);
    EXPECT_EQ(b->sLockParty, -1);
    EXPECT_EQ(enemy->sLockParty, -1);
    const std::vector<uint16_t> written = opcodes();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), NETMSG_REQUESTPROCESSED);
    EXPECT_EQ(tail(6), (std::vector<uint8_t>{0x01, 0x00, 77, 0, 0, 0}));

    NetMsg<NETMSG_CLIENTPRESELECT> none;
    none.player = 1;
    send(1, none);
    EXPECT_EQ(selectionState().playerSelections[1].size(), 0);
    send(1, NetMsg<NETMSG_ITIF_DESELECT>{1});
    for (_OBJECT* o : {a, lone})
        EXPECT_EQ(o->sLockParty, -1);
    EXPECT_EQ(hostPlayerLeader(1), nullptr);
}

// One group goes to the point itself; two groups land within 64 units of it.
TEST_F(HostRequestTest, TwoGroupsGetSpreadDestinationsAndOneGroupThePoint)
{
    const auto destinationOf = [](const _OBJECT* o) {
        for (const _GROUPCMD* cmd : listedCommands(o))
            if (cmd->lDestX != -1)
                return std::array<int32_t, 2>{cmd->lDestX, cmd->lDestY};
        return std::array<int32_t, 2>{-1, -1};
    };
    send(1, NetMsg<NETMSG_ITIF_NEWDESTINATION>{1, 0, 700, 800});
    EXPECT_EQ(destinationOf(a), (std::array<int32_t, 2>{700, 800}));
    rebuild();
    select(1, {a, b, lone});
    send(1, NetMsg<NETMSG_ITIF_NEWDESTINATION>{1, 0, 700, 800});
    for (const _OBJECT* o : {a, lone}) {
        const std::array<int32_t, 2> d = destinationOf(o);
        EXPECT_LE(std::abs(d[0] - 700), 64);
        EXPECT_LE(std::abs(d[1] - 800), 64);
    }
}
