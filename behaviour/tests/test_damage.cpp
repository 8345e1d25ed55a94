// Tests of energy changes, hits, the death delay, the damage texts, the push and the request
// gateway, on the generated sample object types.
#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/combat/push.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/party/party.h"
#include "behaviour/tests/sampletypesworld.h"
#include "commands/protocol/netmsgids.h"
#include "map/level/currentlevel.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbcell.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Fixture tests that run energy, hit, push and request calls on sample objects and check the
// object's fields, the events fired and the bytes written for the clients. Tests that compare the
// whole message stream call beHost, create their objects and then call forgetWritten, so that the
// messages of creation do not count. Request tests bind scriptedHandler to the extractor first. It
// logs the code in g_asked and returns g_answer, which the test changes between calls. The written
// stream opens with the prefix opcode below, so expected opcode lists start with it.
constexpr uint16_t kPrefix = 0x8000;

// The handler is a plain function that cannot reach the fixture, so its answer and its log live at
// namespace scope. SetUp resets both, or one test would see the codes asked in the one before.
RequestAnswer g_answer;
std::vector<int32_t> g_asked;

RequestAnswer scriptedHandler(_OBJECT*, _OBJECT*, int32_t code, int32_t)
{
    g_asked.push_back(code);
    return g_answer;
}

class DamageTest : public SampleTypesTest {
protected:
    void SetUp() override
    {
        SampleTypesTest::SetUp();
        g_answer = RequestAnswer::none();
        g_asked.clear();
        do_party_enableDamageNotify(true);
    }
    // ABlockingCellShortensThePushInProportion installs a buffer that is local to the test and
    // already gone here, so the grid pointer must be cleared before another test can read it.
    void TearDown() override
    {
        setCurrentAttributeGrid(nullptr);
        SampleTypesTest::TearDown();
    }
    // Sets the attribute bit that lets a hit take energy. A plain create leaves the build bot
    // without it, and hits then only fire their event and show their look.
    _OBJECT* damageable(int16_t type)
    {
        _OBJECT* object = create(type);
        object->lObjAttribs2 |= kAttr2CanBeDamaged;
        return object;
    }
    // Binds the extractor's request cell to the scripted handler.
    void bindRequestHandler()
    {
        const int32_t handle = handlerTable().add(HandlerKind::Request, &scriptedHandler, "scripted");
        auto** slot = const_cast<CIDbCell**>(g_itemDb.cellSlot(kExtractor, kColRequestHandler));
        // A failed ASSERT returns from this helper only, so the calling test would go on with the
        // handler unbound.
        ASSERT_NE(slot, nullptr);
        // The slot owns its cell, so the old one is freed before the new cell with the handler's
        // handle takes its place.
        delete *slot;
        *slot = new CIDbCellLong(handle);
    }
};

// A change whose size fits a byte is sent as a difference, a larger one as the resulting energy.
// From 300, -255 leaves 45 and goes out as SUBENERGY; 256 no longer fits and goes out as
// SETENERGY.
TEST_F(DamageTest, EnergyChangesTravelAsByteOrWholeValue)
{
    beHost();
    _OBJECT* bot = create(kBuildBot);
    forgetWritten();
    ASSERT_EQ(do_obj_getMaxEnergy(bot), 300);
    do_obj_addEnergy(bot, -255);
    EXPECT_EQ(bot->sEnergy, 45);
    do_obj_addEnergy(bot, 255);
    // Set directly, which writes no message. From 300 the next addition would be clamped to
    // nothing and the third message would be missing.
    bot->sEnergy = 0;
    do_obj_addEnergy(bot, 256);
    EXPECT_EQ(bot->sEnergy, 256);
    // Byte layout: prefix at 0, SUBENERGY's opcode at 2 with its byte at 4, ADDENERGY's opcode at
    // 5 with its byte at 7, SETENERGY's opcode at 8 with a two-byte little-endian value at 10.
    const std::vector<uint8_t> bytes = written();
    const std::vector<uint16_t> expected = {kPrefix, NETMSG_SUBENERGY, NETMSG_ADDENERGY, NETMSG_SETENERGY};
    EXPECT_EQ(opcodes(), expected);
    EXPECT_EQ(bytes[4], 255);  // SUBENERGY's byte
    EXPECT_EQ(bytes[7], 255);  // ADDENERGY's byte
    EXPECT_EQ(getLE16(bytes.data() + 10), 256);

    // Clamped to nothing: no message.
    bot->sEnergy = 300;
    do_obj_addEnergy(bot, 40);
    do_obj_addEnergy(bot, 0);
    EXPECT_EQ(opcodes().size(), expected.size());
    EXPECT_EQ(bot->sEnergy, 300);
}

TEST_F(DamageTest, ThresholdEventsFireInOrderBothWays)
{
    _OBJECT* bot = create(kBuildBot);
    bot->sEnergy = 240;  // 80 %
    // 240 - 180 = 60, which is 20 % of 300. One change passes several thresholds at once, so the
    // order of the events matters as well as their presence.
    do_obj_addEnergy(bot, -180);
    EXPECT_EQ(eventsOf(bot), (std::vector<int32_t>{400, 404, 403}));
    // Cleared so that the way back up is compared alone.
    firedEvents().clear();
    do_obj_addEnergy(bot, 180);
    EXPECT_EQ(eventsOf(bot), (std::vector<int32_t>{405, 401, 402}));
}

TEST_F(DamageTest, AZeroMaximumFiresNoThresholdAndClampsToZero)
{
    _OBJECT* resource = create(kResource);
    resource->sMaxEnergy = 0;
    resource->sEnergy = 10;
    // 10 - 5 would leave 5, but the clamp to a maximum of 0 brings it to 0. No percentage can be
    // formed from a zero maximum, hence no threshold event.
    do_obj_addEnergy(resource, -5);
    EXPECT_TRUE(eventsOf(resource).empty());
    EXPECT_EQ(resource->sEnergy, 0);
}

TEST_F(DamageTest, DamageFactorHalvingAndTheMinimumOfOne)
{
    _OBJECT* bot = damageable(kBuildBot);
    EXPECT_FALSE(do_obj_hit(bot, nullptr, 0, 1, 1.0f, 0));
    EXPECT_EQ(bot->sEnergy, 299);  // 0.3 x 1 is 0: at least 1
    do_obj_hit(bot, nullptr, 3, 10, 1.0f, 0);
    EXPECT_EQ(bot->sEnergy, 296);  // 0.3 x 10

    // The halving comes after the minimum: 0.3 x 1 is first raised to 1, then 1 / 2 gives 0. With
    // the minimum applied last, the bot would lose 1 here.
    bot->lObjAttribs3 |= kAttr3HalvesDamage;
    do_obj_hit(bot, nullptr, 0, 1, 1.0f, 0);
    EXPECT_EQ(bot->sEnergy, 296);  // 1 / 2 is 0, and no minimum for nothing
    // The party's total counts what was really taken, 4, not the 12 that the three hits asked for.
    EXPECT_EQ(g_parties[1].lDamageTaken, 1 + 3 + 0);
    EXPECT_TRUE(g_parties[1].lPartyFlags & kPartyDamagePending);
}

TEST_F(DamageTest, HitsThatDoNoDamage)
{
    beHost();
    _OBJECT* bot = create(kBuildBot);  // without bit 19
    forgetWritten();
    EXPECT_FALSE(do_obj_hit(bot, nullptr, 0, 50, 1.0f, 0));
    EXPECT_EQ(eventsOf(bot), std::vector<int32_t>{kEventHit});
    EXPECT_EQ(bot->sEnergy, 300);
    // Only the look of the hit (the type's hit effect) goes to the clients.
    EXPECT_EQ(opcodes(), (std::vector<uint16_t>{kPrefix, NETMSG_FXE_CAST}));

    bot->lObjAttribs2 |= kAttr2CanBeDamaged;
    SetDevVariable(kDbgNoDamage, 1);
    EXPECT_FALSE(do_obj_hit(bot, nullptr, 0, 50, 1.0f, 0));
    EXPECT_EQ(bot->sEnergy, 300);
    // The list has grown since forgetWritten, so the second hit added NETMSG_OBJECTHIT alone and
    // no second effect cast.
    EXPECT_EQ(opcodes(), (std::vector<uint16_t>{kPrefix, NETMSG_FXE_CAST, NETMSG_OBJECTHIT}));
}

// Hit kinds 1 and 2 each ask their own request before any damage is done. The answer 1 absorbs the
// hit: no energy is lost, no message is written and only the absorbed event fires.
TEST_F(DamageTest, RequestsSixtyOneAndSixtyTwoAbsorbHits)
{
    bindRequestHandler();
    beHost();
    _OBJECT* extractor = damageable(kExtractor);
    forgetWritten();
    g_answer = RequestAnswer::integer(1);
    for (int16_t kind : {1, 2}) {
        firedEvents().clear();
        EXPECT_FALSE(do_obj_hit(extractor, nullptr, kind, 50, 1.0f, 7));
        EXPECT_EQ(eventsOf(extractor), std::vector<int32_t>{kEventHitAbsorbed});
    }
    EXPECT_EQ(g_asked, (std::vector<int32_t>{kReqAbsorbHit1, kReqAbsorbHit2}));
    EXPECT_EQ(extractor->sEnergy, 400);
    EXPECT_TRUE(opcodes().empty());

    // Other kinds ask nothing.
    do_obj_hit(extractor, nullptr, 0, 50, 1.0f, 0);
    // g_answer still says 1, so this hit would be absorbed if kind 0 asked. It does not, and 400 -
    // 50 leaves 350.
    EXPECT_EQ(g_asked.size(), 2u);
    EXPECT_EQ(extractor->sEnergy, 350);
}

TEST_F(DamageTest, TheDeathDelayKeepsTheObjectUntilItRunsOut)
{
    beHost();
    _OBJECT* har = damageable(kHar);
    // The hit reports true as soon as the energy is used up, although the object is not destroyed
    // until its delay has run out.
    EXPECT_TRUE(do_obj_hit(har, nullptr, 0, 600, 1.0f, 0));
    EXPECT_EQ(har->sEnergy, 0);
    EXPECT_FALSE(har->bDestroyed);
    do_obj_stepDeathDelay(har, 1000);
    // A hit during the delay returns false, and neither restarts the timer nor fires the start
    // event again. Otherwise steady fire could keep a dying object standing.
    EXPECT_FALSE(do_obj_hit(har, nullptr, 0, 10, 1.0f, 0));
    EXPECT_EQ(har->timers[kDeathDelayTimer].elapsed, 1000);  // not restarted
    int32_t starts = 0;
    for (int32_t event : eventsOf(har))
        starts += event == kEventDestructionStarts;
    EXPECT_EQ(starts, 1);

    // 1000 + 499 = 1499 ms, one short of the delay. The next single millisecond completes 1500 and
    // destroys the object.
    do_obj_stepDeathDelay(har, 499);
    EXPECT_FALSE(har->bDestroyed);
    do_obj_stepDeathDelay(har, 1);
    EXPECT_TRUE(har->bDestroyed);
    EXPECT_FALSE(har->bDeleted) << "the Har's death keeps its body as a wreck for a while";
    const std::vector<uint16_t> sent = opcodes();
    // Searched for rather than compared as a list, because the stream was not cleared and holds
    // the messages of creation and of the hits too.
    EXPECT_NE(std::find(sent.begin(), sent.end(), NETMSG_KILLOBJECT), sent.end());
}

TEST_F(DamageTest, WithoutDeathDelayTheObjectIsKilledAtOnce)
{
    _OBJECT* bot = damageable(kBuildBot);
    EXPECT_TRUE(do_obj_hit(bot, nullptr, 0, 20000, 1.0f, 0));
    EXPECT_TRUE(bot->bDestroyed);
    // False although bDestroyed is set: the hit itself has already carried out the kill.
    EXPECT_FALSE(do_obj_checkDestroyed(bot));
}

TEST_F(DamageTest, AttackersParentKeyAndLastHitTicks)
{
    _OBJECT* target = damageable(kHar);
    _OBJECT* shooter = create(kBuildBot);
    _OBJECT* shot = create(kBuildBot);
    // The shot's parent is the one who fired it. The hit is credited through this reference, so
    // the target's record ends up with the shooter's sOpsId and not the shot's.
    setRefFromObject(shot->parentRef, shooter);
    setGameTime(7000);
    do_obj_hit(target, shot, 0, 5, 1.0f, 0);
    EXPECT_EQ(target->lLastDamageTick, 7000);
    ASSERT_NE(objExtOf(target), nullptr);
    EXPECT_EQ(objExtOf(target)->lTime, 7000);
    EXPECT_EQ(objExtOf(target)->lWord112, shooter->sOpsId);
}

TEST_F(DamageTest, DamageTexts)
{
    struct Case {
        int32_t setting;
        int32_t maxEnergy;
        const char* text;
    };
    // 30 damage at 2 shots a second is 60 a second; of 300 energy that is 10 % a hit and 20 % a
    // second. A maximum of 0 shows 0 % instead of dividing by it.
    const Case cases[] = {
        {1, 300, "-30 10%"},
        {2, 300, "sec: -60.00 20.00%"},
        {3, 300, "-  30(60.00/s) hp (=20.00%/s)"},
        {1, 0, "-30  0%"},
        {3, 0, "-  30(60.00/s) hp (=0.00%/s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(damageText(c.setting, 30, 2.0f, c.maxEnergy), c.text) << c.setting << " " << c.maxEnergy;
    // A weapon without reload interval has rate 0, not infinity.
    EXPECT_EQ(do_type_getWeaponRate(kBuildBot), 0.0f);
}

TEST_F(DamageTest, PushesThatDoNothing)
{
    beHost();
    for (int16_t type : {kHar, kBarrack}) {
        _OBJECT* object = create(type);
        do_obj_push(object, 10.0f, 0.0f, 1.0f);
        EXPECT_EQ(object->fPushX, 0.0f) << type;
    }
    _OBJECT* bot = create(kBuildBot);
    forgetWritten();
    do_obj_push(bot, 0.0f, 0.0f, 1.0f);  // no impulse
    EXPECT_TRUE(opcodes().empty());
}

TEST_F(DamageTest, APushIsMirroredAndTurnsTheObjectToItsOrigin)
{
    beHost();
    _OBJECT* bot = create(kBuildBot);
    forgetWritten();
    do_obj_push(bot, 10.0f, 0.0f, 1.0f);
    // A random part of the impulse is lost, so the test accepts a range instead of one value.
    EXPECT_GE(bot->fPushX, 7.6f);
    EXPECT_LE(bot->fPushX, 10.0f);
    EXPECT_EQ(bot->fPushY, 0.0f);
    EXPECT_EQ(bot->sDriveDirection, 24);  // facing -x
    EXPECT_EQ(bot->sAimDirectionWanted, 24);
    EXPECT_EQ(opcodes(), (std::vector<uint16_t>{kPrefix, NETMSG_SETOBJECTLONG, NETMSG_SETALLDIRECTIONS}));
    const std::vector<uint8_t> bytes = written();
    EXPECT_EQ(bytes[4], 6);
    // The push travels in hundredths as a signed 16-bit number, x at byte 5 and y at 7: a push of
    // 10.0 is sent as 1000. The direction message's opcode follows at 9, so its first direction is
    // byte 11.
    EXPECT_EQ(int16_t(getLE16(bytes.data() + 5)), int16_t(bot->fPushX * 100.0f));
    EXPECT_EQ(int16_t(getLE16(bytes.data() + 7)), 0);
    EXPECT_EQ(bytes[11], 24);
}

// The same push is made twice, first over open ground and then towards a wall, and the second must
// be shorter by the share of the path that is still free.
TEST_F(DamageTest, ABlockingCellShortensThePushInProportion)
{
    CMemRectBuffer level;
    // 64 cells of 16 make 1024 map units. The longest free path, 1.5 x 40 x 40 / 4 = 600 from x =
    // 300, ends at 900, so the first push is not cut by the level's edge.
    level.create32(64, 64);
    setCurrentAttributeGrid(&level);
    _OBJECT* bot = create(kBuildBot, 1, 300, 400);
    const float mapX = objectMapX(*bot);

    // Both pushes start from the same seed and draw the same random part, which leaves the wall as
    // the only difference between them.
    m_random.seed(11);
    do_obj_push(bot, 40.0f, 0.0f, 1.0f);
    const float free = bot->fPushX;

    // For an x of 300 the object's column is 18 and the wall's is 23. The wall fills every row, so
    // the object's row plays no part.
    const int32_t wallColumn = int32_t(mapX / 16.0f) + 5;
    for (int32_t row = 0; row < 64; ++row)
        level.set(wallColumn, row, 0x80000000u);
    m_random.seed(11);
    do_obj_push(bot, 40.0f, 0.0f, 1.0f);

    // Path length of the unhindered push. If free were 32, the line would be 1.5 x 1024 / 4 = 384
    // long, and a wall 80 away would leave 32 x 80 / 384, about 6.67.
    const float lineLength = 1.5f * free * free / (2.0f * 2.0f);
    const float distance = 16.0f * 5.0f;  // from the object's cell to the wall's
    EXPECT_NEAR(bot->fPushX, free * distance / lineLength, 0.01f);
    EXPECT_LT(bot->fPushX, free);

    // A push far beyond the level walks no further than its edge.
    m_random.seed(11);
    // The path of this push would be up to about 3.75e29 long: finite as a float, but far beyond
    // what an integer cell number can hold.
    do_obj_push(bot, -1.0e15f, 0.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(bot->fPushX));
}

// An answer passes only if its kind suits the request's code. An unknown code, a wrong kind, an
// object without handler and a null object all give none, so callers never read a value of one
// kind as another.
TEST_F(DamageTest, TheGatewayReadsAnswersByTheirCodesKind)
{
    bindRequestHandler();
    _OBJECT* extractor = create(kExtractor);
    _OBJECT* bot = create(kBuildBot);

    g_answer = RequestAnswer::integer(3);
    EXPECT_EQ(do_obj_request(extractor, nullptr, kReqHeldCount, 0).asInteger(), 3);
    EXPECT_TRUE(do_obj_request(extractor, nullptr, 99, 0).isNone());                // unknown code
    EXPECT_TRUE(do_obj_request(extractor, nullptr, kReqApproachOffset, 0).isNone());  // wrong kind
    g_answer = RequestAnswer::pointPair(4, -2);
    int16_t x = 0, y = 0;
    EXPECT_TRUE(do_obj_request(extractor, nullptr, kReqApproachOffset, 0).asPointPair(x, y));
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, -2);
    g_answer = RequestAnswer::real(2.5f);
    EXPECT_EQ(do_obj_request(extractor, nullptr, kReqParameter, 1).asFloat(), 2.5f);
    EXPECT_TRUE(do_obj_request(bot, nullptr, kReqHeldCount, 0).isNone());  // no handler
    EXPECT_TRUE(do_obj_request(nullptr, nullptr, kReqHeldCount, 0).isNone());

    struct Case {
        int32_t answer;
        bool yes;
    };
    // Yes is the answer 0 or 1, not any nonzero value: 0 allows, while 2 and -1 refuse.
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{1, true}, Case{2, false}}) {
        g_answer = RequestAnswer::integer(c.answer);
        EXPECT_EQ(do_obj_mustQueueAction(1, extractor), c.yes) << c.answer;
        EXPECT_EQ(do_obj_isTypeAllowed(1, extractor), c.yes) << c.answer;
        EXPECT_EQ(do_obj_isActionFinished(1, extractor), c.yes) << c.answer;
    }
    EXPECT_TRUE(do_obj_isTypeAllowed(1, bot));  // without handler the answer 0 reads as yes
}

TEST_F(DamageTest, TheWaitingPointIsAPairAndAParameterMayBeAColour)
{
    bindRequestHandler();
    _OBJECT* extractor = create(kExtractor);
    int16_t x = 0, y = 0;
    g_answer = RequestAnswer::pointPair(-30, 12);
    EXPECT_TRUE(do_obj_request(extractor, nullptr, kReqSecondApproach, 0).asPointPair(x, y));
    EXPECT_EQ(x, -30);
    EXPECT_EQ(y, 12);
    g_answer = RequestAnswer::colour(0xff102030u);
    // The colour comes back bit for bit. Its top byte is 0xff, so as a signed integer it is
    // negative, -15720400.
    EXPECT_EQ(do_obj_request(extractor, nullptr, kReqParameter, 2).asInteger(), int32_t(0xff102030u));
    g_answer = RequestAnswer::integer(2);
    // The integer 2 is refused for the point request, yet the three count and object codes below
    // accept the very same answer.
    EXPECT_TRUE(do_obj_request(extractor, nullptr, kReqSecondApproach, 0).isNone());
    for (int32_t code : {kReqHarvester, kReqHeldAndQueuedCount, kReqLeavingCount})
        EXPECT_EQ(do_obj_request(extractor, nullptr, code, 0).asInteger(), 2) << code;
}

}  // namespace
