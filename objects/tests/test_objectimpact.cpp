// Tests of a shot's impact: its events, direct and splash damage, the warheads and the effects it
// leaves on the host and tells the clients.
#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/events/events.h"
#include "behaviour/party/party.h"
#include "behaviour/state/mirroredsetters.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/objectstateactions.h"
#include "commands/replication/effectmessages.h"
#include "commands/tests/hostclientworlds.h"
#include "map/level/currentlevel.h"
#include "objects/impact/objectimpact.h"
#include "objects/impact/shotviews.h"
#include "objects/impact/splashdamage.h"
#include "objects/impact/warheads.h"
#include "objects/motion/aiming.h"
#include "objects/queries/lineoffire.h"
#include "objects/records/gpetable.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/random/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zq;

namespace {

// Whether the object is still a member of an idle short-lived list (a pooled list released with
// its members in it, which would keep its back-link until the list is locked again).
bool heldByAnIdlePooledList(const _OBJECT* object)
{
    // A list keeps a back-link on each member, so the object itself tells which lists still hold
    // it. A null result means that no list does.
    const std::vector<_OBJECTPTRS*>* links = objectBackLinks(object);
    if (!links)
        return false;
    return std::any_of(links->begin(), links->end(), [](const _OBJECTPTRS* list) {
        // Idle means the in-use flag is clear. Pooled lists are told from others by a reservation
        // name that starts with "opis["; rfind with position 0 tests just that prefix.
        return !(list->flags & kObjectPtrsInUse) && std::string(list->reservation).rfind("opis[", 0) == 0;
    });
}

constexpr int16_t kArmour = 3;          // defence 1.0 against every kind
constexpr int16_t kTarget = 5;          // class 3, impact event default (322)
constexpr int16_t kTargetAlt = 6;       // class 3, column 163 = 323
constexpr int16_t kTargetBare = 7;      // class 3 without armour: takes no damage
constexpr int16_t kTargetResistant = 8; // column 468 = 1, 467 = 1: the special warheads' kind
constexpr int16_t kTargetAltBare = 9;   // column 163 = 323 without armour
constexpr int16_t kShotPlain = 10;      // kind 0, damage 10
constexpr int16_t kShotSplash = 11;     // kind 1, radius 100, factor 0.5
constexpr int16_t kShotNoRadius = 12;   // kind 1 without a splash radius
constexpr int16_t kShotKind2 = 13;
constexpr int16_t kShotKind3 = 14;
constexpr int16_t kShotEffects = 15;    // the four effect groups
constexpr int16_t kShotWarheads = 16;   // extra damage, marker, disabling, stunning, attaching
// The row that SetUp fills with the splash bands and the energy factor units. It belongs to no
// object; the damage figures of the tests count on its values.
constexpr int16_t kSettings = 524;
constexpr int32_t kMapSize = 4096;
// One grid cell stands for kLineOfFireCell map units, so the attribute grid covers the same 4096
// by 4096 map as the sector grids.
constexpr int32_t kCells = kMapSize / kLineOfFireCell;

// Collects the log text for the tests to count in. It is global because the hook is a plain
// function that carries no state, so SetUp empties it before each test.
std::string g_log;

void collectLog(const char* text)
{
    g_log += text;
}

// Counts the places where the piece starts, overlapping ones included, as the search goes on one
// character after each find. The effect tests end their piece with a space so that a longer code
// cannot match.
int32_t countOf(const std::string& text, const std::string& piece)
{
    int32_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// Fixture with a host and a client world, in which parties 1 and 2 are enemies and party 0 is
// neutral. Tests place targets with unit() and shots with shot(), run the impact on the host, and
// read the result from energies, fired events, the host's message buffer and the log. The client
// sees nothing until deliver() is called.
class ImpactWorlds : public test::HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        // The seed is fixed, so each run draws the same numbers. Two tests compare this
        // generator's state before and after an impact.
        setRandom(&m_random);
        test::TypeTable table;
        table.setFloats(kArmour, 145, {1.0f}).setFloats(kArmour, 146, {1.0f}).setFloats(kArmour, 147, {1.0f});
        table.setFloats(kArmour, 525, {1.0f});
        // Column 144 names the armour type first. Its third value, 7.5, is the base of the plasma
        // strength that the warhead test expects. The two bare types go without the column, and a
        // hit then takes no energy from them.
        for (int16_t type : {kTarget, kTargetAlt, kTargetBare, kTargetResistant, kTargetAltBare}) {
            table.set(type, 98, {3}).set(type, 1, {1000});
            if (type != kTargetBare && type != kTargetAltBare)
                table.setFloats(type, 144, {float(kArmour), 0.0f, 7.5f});
        }
        table.set(kTargetAlt, 163, {323}).set(kTargetAltBare, 163, {323}).set(kTargetResistant, 468, {1}).set(kTargetResistant, 467, {1});
        // The first value is the damage of 10. The third is the salvo length: 1 here, while the
        // warhead shot gets 3 further down.
        for (int16_t shot : {kShotPlain, kShotSplash, kShotNoRadius, kShotKind2, kShotKind3, kShotEffects, kShotWarheads})
            table.set(shot, 98, {2}).set(shot, 128, {10, 1000, 1});
        // Column 138 is the damage kind and column 131 holds the splash radius and factor. A shot
        // with no row in column 138 counts as kind 0.
        table.set(kShotSplash, 138, {1}).setFloats(kShotSplash, 131, {100.0f, 0.5f});
        table.set(kShotNoRadius, 138, {1});
        table.set(kShotKind2, 138, {2}).set(kShotKind3, 138, {3});
        // Column 85 asks for two pieces with a spread of 5, which are the count and spread
        // expected in the first effect message.
        table.set(kShotEffects, 85, {2, 5}).set(kShotEffects, 89, {1, 0}).set(kShotEffects, 87, {1, 0});
        table.set(kShotEffects, 86, {1, 3}).setFloats(kShotEffects, 131, {100.0f, 0.5f});
        // The 7 in column 472 is the extra damage that the warhead test reads back from the direct
        // target.
        table.set(kShotWarheads, 128, {10, 1000, 3}).set(kShotWarheads, 472, {7}).set(kShotWarheads, 478, {1});
        table.set(kShotWarheads, 471, {50, 3000, 4000}).set(kShotWarheads, 479, {50, 2500});
        // Radius 50 and factor 2.0 of the attached effect: an armour value of 7.5 gives a strength
        // of 15.
        table.setFloats(kShotWarheads, 473, {50.0f, 2.0f});
        table.set(kTypeImpactMarker, 98, {6}).set(kTypePlasmaEffect, 98, {6}).set(kTypePlasmaEffectLarge, 98, {6});
        table.setFloats(kSettings, kColSplashBands, {1.0f, 0.5f, 0.25f}).setFloats(kSettings, kColEnergyFactorUnits, {1.0f});
        // Has to follow all the set calls, as it puts the collected rows into the item table that
        // the code under test reads.
        table.load();
        // Without these registrations the client could not act on what deliver() brings: the added
        // objects, the marker's counters and the effects.
        RegisterObjectReplicationActions(p.client.dispatcher());
        RegisterObjectStateActions(p.client.dispatcher());
        RegisterObjectAttributeActions(p.client.dispatcher());
        installEffectMessages(p.client);
        for (int32_t party = 0; party < 3; ++party)
            g_parties[size_t(party)].bActive = 1;
        hostWorld.createSectorGrids(kMapSize, kMapSize);
        clientWorld.createSectorGrids(kMapSize, kMapSize);
        m_cells = m_grid.create32(kCells, kCells);
        setCurrentAttributeGrid(&m_grid);
        g_partyRelations = CPartyRelations{};
        // Hostility is stored per direction, so both are set. Party 0 gets no entry and serves as
        // the neutral case of the splash test.
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        g_partyRelations.set(2, 1, CPartyRelations::kHostile);
        firedEvents().clear();
        g_log.clear();
        setLogOutputHook(&collectLog);
    }
    void TearDown() override
    {
        // The hook, the attribute grid and the generator are reached through global pointers, and
        // the last two point into this fixture. They are all taken back here, before its members
        // go away.
        setLogOutputHook(nullptr);
        setCurrentAttributeGrid(nullptr);
        g_partyRelations = CPartyRelations{};
        HostClientWorlds::TearDown();
        g_itemDb.clear();
        setRandom(nullptr);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
    }

    // A damageable object of the host, announced to the client.
    _OBJECT* unit(int16_t type, int16_t party, int16_t x, int16_t y)
    {
        // The unit stands at full energy of 1000, the figure taken() subtracts from, and carries
        // the attribute that lets it be damaged.
        _OBJECT* object = createMainObject(hostWorld, party, type, x, y);
        object->lObjAttribs2 |= kAttr2CanBeDamaged;
        object->sEnergy = 1000;
        object->sHostObjNr = object->sObjNr;
        // This only queues the announcement on the scheduled stream. The client has the object
        // after the next deliver().
        netmsgWrite(p.host, NetStream::Scheduled,
                    NetMsg<NETMSG_ADDOBJECT>{object->sObjNr, object->lUniqueId, uint16_t(type), party, x, y, 2});
        return object;
    }
    // A shot of party 1 at the map point carrying damage 10, aimed at the target.
    _OBJECT* shot(int16_t type, int16_t x, int16_t y, _OBJECT* target = nullptr)
    {
        // The shot always belongs to party 1 and is not announced to the client. Without a target
        // its order reference is empty, which suits ground hits and pure splash.
        _OBJECT* object = createMainObject(hostWorld, 1, type, x, y);
        object->sShotDamage = 10;
        object->fFlight[3] = 1.0f;
        setRefFromObject(object->orderTarget, target);
        return object;
    }
    // Holds for objects made by unit() whose energy the test has not set otherwise.
    static int32_t taken(const _OBJECT* object) { return 1000 - int32_t(object->sEnergy); }
    // The events fired on the object, in order.
    static std::vector<int32_t> eventsOn(const _OBJECT* object)
    {
        // The event list is shared by all objects and keeps growing, so it is filtered by object
        // number. Tests that run several impacts clear it first.
        std::vector<int32_t> out;
        for (const auto& [number, event] : firedEvents())
            if (number == object->sObjNr)
                out.push_back(event);
        return out;
    }
    static bool fired(const _OBJECT* object, int32_t event)
    {
        const std::vector<int32_t> all = eventsOn(object);
        return std::find(all.begin(), all.end(), event) != all.end();
    }
    // The host's effect messages (953) written since the last flush.
    std::vector<NetMsg<NETMSG_ADDOTAO_PARAM_MULTI>> hostEffectMessages()
    {
        std::vector<NetMsg<NETMSG_ADDOTAO_PARAM_MULTI>> out;
        const NetMsgWriteBuffer& b = p.host.buffer(NetStream::Scheduled);
        // Walks the messages behind the packet header. Each begins with its code as two bytes, low
        // byte first, and the decoded length leads to the next. A length of zero or less ends the
        // walk, which would otherwise not move on. Reading takes nothing out, so deliver() still
        // sends everything.
        for (int32_t at = kNetMsgHeaderSize; at + 2 <= b.length;) {
            const uint8_t* msg = b.bytes.data() + at;
            const int32_t length = netmsgMessageLength(msg, b.length - at);
            if (length <= 0)
                break;
            NetMsg<NETMSG_ADDOTAO_PARAM_MULTI> m;
            if (uint16_t(msg[0] | (msg[1] << 8)) == NETMSG_ADDOTAO_PARAM_MULTI && netmsgRead(msg, length, m))
                out.push_back(m);
            at += length;
        }
        return out;
    }
    // A wall of high ground across the map at the cell column.
    void wallAt(int32_t column)
    {
        // Cells are stored row by row. Filling the column in each row leaves no way around the
        // wall; its height is plateau level 1.
        for (int32_t row = 0; row < kCells; ++row)
            m_cells[row * kCells + column] = kAttribPlateau | (1u << kAttribPlateauLevelShift);
    }

    CRandom m_random{7};
    CMemRectBuffer m_grid;
    // Points at the cells of m_grid, so it is valid only after SetUp has created them.
    uint32_t* m_cells = nullptr;
};

TEST_F(ImpactWorlds, TheTargetsImpactEventTellsWhetherTheHitDealtDamage)
{
    // Column 163 picks the base event, 322 by default or 323, and a hit that deals damage adds 2:
    // 322 becomes 324 and 323 becomes 325.
    struct Case {
        int16_t targetType;
        bool armoured;
        int32_t event;
    };
    // A target without armour takes no damage from the hit.
    const Case cases[] = {
        {kTarget, true, 324}, {kTargetAlt, true, 325}, {kTargetBare, false, 322}, {kTargetAltBare, false, 323}};
    for (const Case& c : cases) {
        _OBJECT* target = unit(c.targetType, 2, 500, 500);
        _OBJECT* s = shot(kShotPlain, 500, 500, target);
        firedEvents().clear();
        // The impact's y is twice the map y, so 1000 stands for map y 500. The two flags say that
        // the target was hit and that the ground was hit.
        objectImpact(s, 500, 1000, 0, true, false);
        EXPECT_EQ(eventsOn(s), std::vector<int32_t>{c.event}) << c.targetType;
        EXPECT_EQ(taken(target), c.armoured ? 10 : 0);
        EXPECT_EQ(s->bDeleted, 1);
    }
}

TEST_F(ImpactWorlds, GroundAndTargetInOneStepTakeEffectOnceAtTheTarget)
{
    _OBJECT* target = unit(kTarget, 2, 1000, 1000);
    _OBJECT* near = unit(kTarget, 2, 1040, 1000);
    _OBJECT* s = shot(kShotSplash, 1000, 1000, target);
    // Both flags are set. Were the two hits handled one after the other, the shot would fire two
    // events and the neighbour would lose 10 instead of 5.
    objectImpact(s, 1000, 2000, 0, true, true);
    EXPECT_EQ(eventsOn(s), std::vector<int32_t>{324});
    // Kind 1: 10 x 2.0 directly; the neighbour at 0.4 of the radius gets 10 x 2.0 x 0.5 x 0.5, once.
    EXPECT_EQ(taken(target), 20);
    EXPECT_EQ(taken(near), 5);

    // A ground hit alone fires 322 and splashes everyone around.
    _OBJECT* other = unit(kTarget, 2, 2000, 2000);
    // The shot is aimed at this unit but hits only the ground, so the unit is not spared as a
    // direct target. It takes the splash of 10, not the direct 20.
    _OBJECT* ground = shot(kShotSplash, 2000, 2000, other);
    firedEvents().clear();
    objectImpact(ground, 2000, 4000, 0, false, true);
    EXPECT_EQ(eventsOn(ground), std::vector<int32_t>{322});
    EXPECT_EQ(taken(other), 10);  // band 1: 10 x 2.0 x 1.0 x 0.5
}

TEST_F(ImpactWorlds, DamageKindsScaleTheDirectHit)
{
    struct Case {
        int16_t shotType;
        int32_t damage;
    };
    // With a base damage of 10 the results give the factors of kinds 0 to 3: 1.0, 2.0, 1.5 and
    // 3.0.
    const Case cases[] = {{kShotPlain, 10}, {kShotSplash, 20}, {kShotKind2, 15}, {kShotKind3, 30}};
    for (const Case& c : cases) {
        _OBJECT* target = unit(kTarget, 2, 700, 700);
        _OBJECT* s = shot(c.shotType, 700, 700, target);
        int16_t dealt = 0;
        // The -1, -1 and null leave the point and the target to the shot itself. The result is
        // false because 1000 energy outlasts even the largest hit of 30.
        EXPECT_FALSE(hitTargetObject(s, &dealt, -1, -1, nullptr, false));
        EXPECT_EQ(dealt, c.damage) << c.shotType;
        EXPECT_EQ(taken(target), c.damage) << c.shotType;
        EXPECT_EQ(lastHitPointX(*target), 700);
        s->bDeleted = 1;
        target->bDeleted = 1;
        // The sweep takes the flagged objects out of the used list, so the next case starts with
        // an empty spot at 700, 700.
        sweepDeletedObjects(hostWorld, &hostWorld.mainUsed, &hostWorld.mainFree);
    }
}

TEST_F(ImpactWorlds, HitsShowTheirDamageTextWhileTheDeveloperAsks)
{
    _OBJECT* target = unit(kTarget, 2, 700, 700);
    _OBJECT* s = shot(kShotSplash, 700, 700, target);
    SetDevVariable(kDbgDamageText, 1);
    int16_t dealt = 0;
    hitTargetObject(s, &dealt, -1, -1, nullptr, false);
    // Here the splash victim and its point are passed in. It stands 40 from the shot, 0.4 of the
    // radius, so the middle band applies.
    hitTargetObject(s, &dealt, 740, 700, unit(kTarget, 2, 740, 700), true);
    SetDevVariable(kDbgDamageText, 0);
    // Repeats the direct hit with the variable off. It must add no text, which is why two "[dmg]"
    // entries are expected after three hits.
    hitTargetObject(s, &dealt, -1, -1, nullptr, false);
    // The direct hit (10 x 2.0 of 1000) and the splash at 0.4 of the radius (10 x 2.0 x 0.5 x 0.5).
    EXPECT_EQ(countOf(g_log, " -20  2%\n"), 1) << g_log;
    // 5 of 1000 is half a percent and is shown as 0.
    EXPECT_EQ(countOf(g_log, " -5  0%\n"), 1) << g_log;
    EXPECT_EQ(countOf(g_log, "[dmg]"), 2);
}

TEST_F(ImpactWorlds, SplashFallsOffByBandsAndSparesWhomItCannotReach)
{
    // The bands change at one and two thirds of the radius. Full splash is 10 x 2.0 x 0.5 = 10,
    // which the bands turn into 10, 5 and 2.5; the last one costs 2 energy.
    struct Case {
        const char* name;
        int16_t dx;
        int16_t party;
        bool airborne;
        int32_t damage;
    };
    // Radius 100, kind factor 2.0, splash factor 0.5, bands 1.0 / 0.5 / 0.25.
    const Case cases[] = {
        {"at 0.33 of the radius", 33, 2, false, 10}, {"at 0.34", 34, 2, false, 5},
        {"at 0.66", 66, 2, false, 5},                {"at 0.67", 67, 2, false, 2},
        {"beyond the radius", 101, 2, false, 0},     {"own party", 20, 1, false, 0},
        {"neutral", 20, 0, false, 0},                {"airborne", 20, 2, true, 0},
    };
    for (const Case& c : cases) {
        _OBJECT* member = unit(kTarget, c.party, int16_t(1000 + c.dx), 1000);
        if (c.airborne)
            member->sHeight = member->sHeightWanted = 128;
        _OBJECT* s = shot(kShotSplash, 1000, 1000);
        do_shot_splashDamage(s, nullptr);
        EXPECT_EQ(taken(member), c.damage) << c.name;
        // The search for victims borrows a pooled list. Giving it back with members still in it
        // would leave a back-link on the unit after it is deleted.
        EXPECT_FALSE(heldByAnIdlePooledList(member)) << c.name;
        member->bDeleted = s->bDeleted = 1;
        sweepDeletedObjects(hostWorld, &hostWorld.mainUsed, &hostWorld.mainFree);
    }
    EXPECT_EQ(do_shot_splashBandFactor(33.0f, 100), 1.0f);
    EXPECT_EQ(do_shot_splashBandFactor(34.0f, 100), 0.5f);
    // A radius of 0 has no bands, so the factor is 0 even for a victim close by.
    EXPECT_EQ(do_shot_splashBandFactor(5.0f, 0), 0.0f);
}

TEST_F(ImpactWorlds, SplashSparesTheDirectTargetAndWhatStandsBehindRaisedGround)
{
    _OBJECT* target = unit(kTarget, 2, 1000, 1000);
    _OBJECT* open = unit(kTarget, 2, 1000, 1060);
    _OBJECT* behind = unit(kTarget, 2, 1060, 1000);
    // The wall stands at x 1030, between the shot and the unit at 1060. Both neighbours are 60
    // away and would take 5; the open one lies along y, so its line does not cross the wall.
    wallAt((1000 + 30) / kLineOfFireCell);
    _OBJECT* s = shot(kShotSplash, 1000, 1000, target);
    // The second argument names the unit to leave out, since the direct hit has already dealt with
    // it.
    do_shot_splashDamage(s, target);
    EXPECT_EQ(taken(target), 0);
    EXPECT_EQ(taken(open), 5);
    EXPECT_EQ(taken(behind), 0);
}

TEST_F(ImpactWorlds, ASplashShotWithoutRadiusDealsNoSplash)
{
    // At a distance of 10 this unit would lose 10 to kShotSplash. The missing radius turns off the
    // splash alone; the ground event still fires.
    _OBJECT* member = unit(kTarget, 2, 1010, 1000);
    _OBJECT* s = shot(kShotNoRadius, 1000, 1000);
    objectImpact(s, 1000, 2000, 0, false, true);
    EXPECT_EQ(taken(member), 0);
    EXPECT_EQ(eventsOn(s), std::vector<int32_t>{322});
}

TEST_F(ImpactWorlds, EffectGroupsAreMadeHereAndSentOnceWithoutTheRing)
{
    _OBJECT* s = shot(kShotEffects, 800, 900);
    // Effects may differ between host and client, so they must leave the generator that decides
    // the game untouched. The state is compared after the impact.
    const uint32_t gameRandom = currentRandom().state();
    objectImpact(s, 800, 1900, 50, false, true);
    // The effects never draw from the game's generator.
    EXPECT_EQ(currentRandom().state(), gameRandom);
    // Map y is half of y, lifted by the height: 950 - 42.5 gives 907 after the cut to a whole
    // number.
    const int32_t y = int32_t(1900 * 0.5f - 50 / 1.176f);
    const std::vector<NetMsg<NETMSG_ADDOTAO_PARAM_MULTI>> sent = hostEffectMessages();
    // Four groups are set up but three messages go out, as the ring is made on the host alone.
    ASSERT_EQ(sent.size(), 3u);
    const uint16_t codes[] = {kOtaoImpactSpark, kOtaoImpactSmoke, kOtaoImpactBlast};
    const int32_t params[] = {3, 0x001E0000, 2000 * 65536 + 48};
    const uint8_t counts[] = {2, 1, 1};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].effectCode, codes[i]);
        EXPECT_EQ(sent[i].parameter, params[i]);
        EXPECT_EQ(sent[i].count, counts[i]);
        EXPECT_EQ(sent[i].x, 800);
        EXPECT_EQ(sent[i].y, y);
    }
    EXPECT_EQ(sent[0].spread, 5);
    // Here: two sparks, one smoke, the ring's inner and outer piece, one blast.
    EXPECT_EQ(countOf(g_log, "addOtao 0x8001 "), 2) << g_log;
    EXPECT_EQ(countOf(g_log, "addOtao 0x800C "), 1);
    EXPECT_EQ(countOf(g_log, "addOtao 0x800B "), 2);
    EXPECT_EQ(countOf(g_log, "addOtao 0x800A "), 1);
    // The client makes what it was sent: the smoke once more, no ring.
    g_log.clear();
    // The log was emptied just before, so the counts below are the client's own effects.
    deliver();
    EXPECT_EQ(countOf(g_log, "addOtao 0x8001 "), 2) << g_log;
    EXPECT_EQ(countOf(g_log, "addOtao 0x800C "), 1);
    EXPECT_EQ(countOf(g_log, "addOtao 0x800B "), 0);
    EXPECT_EQ(countOf(g_log, "addOtao 0x800A "), 1);
}

TEST_F(ImpactWorlds, WarheadsActOnTheTargetAndTheHostilesAround)
{
    _OBJECT* target = unit(kTarget, 2, 1200, 1200);
    _OBJECT* resistant = unit(kTargetResistant, 2, 1220, 1200);
    _OBJECT* flying = unit(kTarget, 2, 1200, 1220);
    flying->sHeight = flying->sHeightWanted = 128;
    // At 100 from the impact it lies outside the radius of 50 that the warheads use, while the
    // other units are at most 20 away.
    _OBJECT* far = unit(kTargetResistant, 2, 1300, 1200);
    deliver();
    _OBJECT* s = shot(kShotWarheads, 1200, 1200, target);
    s->sHandlerWord = 1;  // the special-impact flag
    s->sBurstShotIndex = 2;  // the last of a salvo of three
    // Called directly, without objectImpact, so the ordinary hit of 10 is missing and the target
    // loses just the extra 7.
    do_shot_warheadEffects(s, target);
    // Extra damage only to a target whose column 468 is 0 or 2.
    EXPECT_EQ(taken(target), 7);
    // Disabling: column 468 of 1 or 2, within 50.
    EXPECT_TRUE(resistant->lObjAttribs4 & kAttr4WeaponBlocked);
    EXPECT_TRUE(gpeHasKey(resistant, 5));
    EXPECT_TRUE(gpeHasKey(resistant, 6));
    // The target is in range, but its column 468 is 0. The far unit has the right column and fails
    // on distance.
    EXPECT_FALSE(target->lObjAttribs4 & kAttr4WeaponBlocked);
    EXPECT_FALSE(far->lObjAttribs4 & kAttr4WeaponBlocked);
    // Stunning: class 3 on the ground with column 467 of 0 or 1.
    EXPECT_TRUE(target->lObjAttribs4 & (1u << 26));
    EXPECT_TRUE(resistant->lObjAttribs4 & (1u << 26));
    EXPECT_FALSE(flying->lObjAttribs4 & (1u << 26));
    EXPECT_FALSE(far->lObjAttribs4 & (1u << 26));
    // The pooled lists of the search went back empty.
    for (const _OBJECT* o : {target, resistant, flying, far})
        EXPECT_FALSE(heldByAnIdlePooledList(o)) << o->sObjNr;
    // Attaching: a plasma effect on the resistant one, strength 7.5 x 2.0; the marker carries the
    // shot's type, also at the client.
    std::vector<_OBJECT*> plasma, markers;
    // Looks through the first 64 slots of the host's pool. A unique id of -1 marks a free slot,
    // whose other fields mean nothing.
    for (int32_t i = 0; i < 64; ++i) {
        _OBJECT* o = hostWorld.mainObject(i);
        if (o->lUniqueId == -1 || o->bDeleted)
            continue;
        if (o->sGroup == kTypePlasmaEffect)
            plasma.push_back(o);
        if (o->sGroup == kTypeImpactMarker)
            markers.push_back(o);
    }
    ASSERT_EQ(plasma.size(), 1u);
    EXPECT_EQ(plasma[0]->lLongValue, 15);
    // The plasma effect refers to its carrier through the order target and is placed at the
    // carrier's position, x 1220.
    EXPECT_EQ(getRefObject(plasma[0]->orderTarget), resistant);
    EXPECT_EQ(objectMapX(*plasma[0]), 1220.0f);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->sSpecialCounters[0], kShotWarheads);
    deliver();
    _OBJECT* clientMarker = clientOf(markers[0]->sObjNr);
    ASSERT_NE(clientMarker, nullptr);
    EXPECT_EQ(clientMarker->sSpecialCounters[0], kShotWarheads);

    // Without the special-impact flag nothing is disabled; an earlier shot of the salvo attaches nothing.
    _OBJECT* other = unit(kTargetResistant, 2, 2200, 2200);
    _OBJECT* s2 = shot(kShotWarheads, 2200, 2200);
    // The index counts from 0, so 1 is the second shot of three; attaching waits for index 2.
    s2->sBurstShotIndex = 1;
    do_shot_warheadEffects(s2, nullptr);
    EXPECT_FALSE(other->lObjAttribs4 & kAttr4WeaponBlocked);
    int32_t plasmaCount = 0;
    for (int32_t i = 0; i < 64; ++i)
        plasmaCount += hostWorld.mainObject(i)->lUniqueId != -1 && hostWorld.mainObject(i)->sGroup == kTypePlasmaEffect;
    // The one effect left is that of the first shot.
    EXPECT_EQ(plasmaCount, 1);
}

TEST_F(ImpactWorlds, ADestroyedTargetIsReportedAndPushed)
{
    _OBJECT* target = unit(kTarget, 2, 900, 900);
    // Less than the damage of 10, so the hit destroys the target. The dealt amount is still the
    // full 10, not the 5 that were left.
    target->sEnergy = 5;
    _OBJECT* s = shot(kShotPlain, 900, 900, target);
    const uint32_t before = currentRandom().state();
    int16_t dealt = 0;
    EXPECT_TRUE(hitTargetObject(s, &dealt, -1, -1, nullptr, false));
    EXPECT_EQ(dealt, 10);
    // The push angle is a game decision: it draws from the game's generator.
    EXPECT_NE(currentRandom().state(), before);
    // No target: nothing is dealt.
    _OBJECT* lone = shot(kShotPlain, 950, 950);
    // dealt still holds 10 from the hit above, so the 0 shows that it is written even when there
    // is no target.
    EXPECT_FALSE(hitTargetObject(lone, &dealt, -1, -1, nullptr, false));
    EXPECT_EQ(dealt, 0);
}

}  // namespace
