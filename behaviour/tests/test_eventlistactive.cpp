// Tests of the in-effect test of event lists, the emitter error texts of the "[el]" log and the
// visibility refresh for the parties.
#include "animtestworld.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/events/eventlistactive.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partynotify.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <string>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kList = 312;
constexpr int16_t kState = 300;

Cells line(int32_t action, int32_t name)
{
    return {CIdbWriterCell::makeLong(0), CIdbWriterCell::makeLong(action), CIdbWriterCell::makeLong(name),
            CIdbWriterCell::makeLong(0), CIdbWriterCell::makeLong(0),      CIdbWriterCell::makeLong(0),
            CIdbWriterCell::makeLong(0)};
}

std::string g_log;
void captureLog(const char* text)
{
    g_log += text;
}

class EventListActiveTest : public AnimWorldTest {};

TEST_F(EventListActiveTest, AListIsInEffectThroughItsStateOrARunningEmitter)
{
    set(kType, kList, CIdbWriterCell::makeList(line(1, kState) + line(6, 461) + line(27, 544) + line(6, 300)));
    load();
    EXPECT_FALSE(do_event_isListActive(&object(), kList));
    object().sAnimState = kState;
    EXPECT_TRUE(do_event_isListActive(&object(), kList));
    object().sAnimState = 0;
    object().lEmitterRun[10] = -1;  // column 461 is emitter slot 11
    EXPECT_TRUE(do_event_isListActive(&object(), kList));
    object().lEmitterRun[10] = 0;
    object().lParticleEmitterRun[4] = 2;  // column 544 is particle slot 5
    EXPECT_TRUE(do_event_isListActive(&object(), kList));
    EXPECT_FALSE(do_event_isListActive(&object(), kList + 1));
    EXPECT_FALSE(do_event_isListActive(nullptr, kList));
}

// An effect that runs or a looped sound that plays belongs to the player's picture and sound: a
// list of such lines alone is not in effect, so a game without sound and a loaded game (which
// keeps no effects) decide alike.
TEST_F(EventListActiveTest, EffectAndSoundLinesDoNotPutAListInEffect)
{
    set(kType, kList, CIdbWriterCell::makeList(line(2, 461) + line(4, 77)));
    load();
    object().lSoundWord = 1;
    EXPECT_FALSE(do_event_isListActive(&object(), kList));
}

TEST_F(EventListActiveTest, EmitterSlotsFollowTheirColumns)
{
    const struct {
        int32_t column, emitter, particle;
    } cases[] = {{283, 0, -1}, {291, 1, -1}, {284, 8, -1}, {282, 9, -1}, {462, 11, -1}, {292, -1, -1},
                 {511, -1, 0}, {519, -1, 2}, {543, -1, 3}, {512, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(emitterSlotOf(c.column), c.emitter) << c.column;
        EXPECT_EQ(particleEmitterSlotOf(c.column), c.particle) << c.column;
    }
}

TEST_F(EventListActiveTest, ANameThatIsNoEmitterLogsTheErrorText)
{
    set(kType, kList, CIdbWriterCell::makeList(line(6, 284) + line(6, 300) + line(28, 300) + line(27, 515)));
    load();
    g_log.clear();
    setLogOutputHook(&captureLog);
    eventService().setLogSwitch(1);
    object().bSelected = 1;
    do_event_fire(&object(), kList, false);
    eventService().setLogSwitch(0);
    setLogOutputHook(nullptr);
    EXPECT_EQ(g_log, "[el] evt:  (oid: 0) \n[el] ... emit_start  \n[el] ... emit_start  \n  [el] ... ERROR  is no eme...\n"
                     "[el] ... pem_stop  \n  [el] ... ERROR  is no pem...\n[el] ... pem_start  \n");
}

TEST_F(EventListActiveTest, VisibilityIsRefreshedForActivePartiesOrTheLocalOne)
{
    for (_PARTY& party : g_parties)
        party.bActive = 0;
    g_parties[2].bActive = 1;
    g_parties[3].bActive = 1;
    do_party_forEachNotify(&object());
    EXPECT_EQ(object().partyVisibility[1], 0);
    EXPECT_NE(object().partyVisibility[2], 0);
    EXPECT_NE(object().partyVisibility[3], 0);

    object().partyVisibility[2] = object().partyVisibility[3] = 0;
    beClient();
    do_party_forEachNotify(&object());
    EXPECT_NE(object().partyVisibility[1], 0);  // the local party only
    EXPECT_EQ(object().partyVisibility[2], 0);
    g_parties[2].bActive = g_parties[3].bActive = 0;
}

}  // namespace
