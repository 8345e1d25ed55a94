// End to end on the dedicated server's path: armed units of both parties on the sample level find
// hostile targets in range, a low plateau stops the machine guns' lines of fire but not the mortar's
// shells, aims turn onto the targets, the fire step answers at the reload moments, and two runs agree.
#include "app/frame/mainloop.h"
#include "app/level/levelstart.h"
#include "app/scripts/gamescripts.h"
#include "app/startup/commandline.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "app/typedata/itemdbloader.h"
#include "commands/replication/soundmessages.h"
#include "map/level/levelcalls.h"
#include "objects/motion/aiming.h"
#include "map/level/currentlevel.h"
#include "objects/world/partyrelations.h"
#include "behaviour/weapons/weapons.h"
#include "objects/orders/targetlinks.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "sound/directsound.h"
#include "sound/soundnet.h"
#include "sound/soundoutput.h"
#include "sound/voices.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kHar = 2;         // the machine gun: a clear line of fire
constexpr int16_t kTrooper = 1002;  // the mortar: fires over raised ground
constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 200;

struct TargetRun {
    std::vector<std::string> failures;
    // Links at the end: A (party 1) and B (party 2) face each other across the plateau, C (party 2,
    // mortar) beside B; D (party 1) and E (party 2) on open ground south of it.
    int16_t linkA = -1, linkB = -1, linkC = -1, linkD = -1, linkE = -1;
    int16_t a = -1, d = -1, e = -1;
    int16_t aimE = -1, wantedAimE = -1;
    std::vector<int32_t> shotsE;  // game times at which E's fire step released a shot
    std::vector<uint64_t> hashes;
};

int16_t linkOf(const _OBJECT* o)
{
    const _OBJECT* linked = getLinkedObject(o);
    return linked ? linked->sObjNr : int16_t(-1);
}

class SampleTargetsTest : public test::SampleServerTest {
protected:
    // The sound of a player's game on the virtual-clock output: the item database's sounds, the
    // voices and the game's sound world.
    static void startSound()
    {
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Virtual);
        setSoundHeadless(false);
        g_soundEngine.clearFlags(CSoundEngine::kNoSound);
        InstallGameSoundWorld();
        LoadSounds();
        g_soundVoices.loadUnitVoices(int32_t(g_itemDb.items.size()), "en");
        g_soundVoices.loadPartyVoiceMessages("en");
    }
    static void stepSound()
    {
        g_soundEngine.update(kTick);
        getDirectSound()->virtualOutput()->render(22050 * kTick / 1000);
        getDirectSound()->virtualOutput()->clear();
    }
    static void stopSound()
    {
        g_soundVoices.releaseUnitVoices();
        g_soundVoices.releasePartyVoiceMessages();
        g_soundEngine.release();
        setSoundWorld(nullptr);
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Sdl);
    }

    TargetRun run(bool sound = false)
    {
        TargetRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (sound)
            startSound();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        // The sample level declares no war: the two parties are made hostile here.
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        _OBJECT* a = createMainObject(world, 1, kHar, 1010, 940);
        _OBJECT* b = createMainObject(world, 2, kHar, 1290, 940);
        _OBJECT* c = createMainObject(world, 2, kTrooper, 1290, 1000);
        _OBJECT* d = createMainObject(world, 1, kHar, 1000, 1400);
        _OBJECT* e = createMainObject(world, 2, kHar, 1290, 1400);
        if (!a || !b || !c || !d || !e) {
            r.failures.push_back("units not created");
            sample.end();
            return r;
        }
        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            e->hRememberedTarget = 0;
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            if (sound)
                stepSound();
            if (e->hRememberedTarget != 0)
                r.shotsE.push_back(tick * kTick);
            if (tick % 25 == 0) {
                uint64_t h = 0;
                for (const _OBJECT* o : {a, b, c, d, e})
                    h = h * 31 + test::recordHash(*o);
                r.hashes.push_back(h);
            }
        }
        r.linkA = linkOf(a);
        r.linkB = linkOf(b);
        r.linkC = linkOf(c);
        r.linkD = linkOf(d);
        r.linkE = linkOf(e);
        r.a = a->sObjNr;
        r.d = d->sObjNr;
        r.e = e->sObjNr;
        r.aimE = e->sAimDirection;
        r.wantedAimE = CDirection32::vectorToDir32u(d->fSubX - e->fSubX, 2.0f * (d->fSubY - e->fSubY));
        sample.end();
        if (sound)
            stopSound();
        return r;
    }
};

TEST_F(SampleTargetsTest, ArmedUnitsLinkTargetsInRangeAimAndFireOverTheTerrainAlikeTwice)
{
    const TargetRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    // The plateau between A and B stops both machine guns; the mortar beside B reaches A.
    EXPECT_EQ(first.linkA, -1);
    EXPECT_EQ(first.linkB, -1);
    EXPECT_EQ(first.linkC, first.a);
    // On open ground E links D, and E's aim has turned onto D.
    EXPECT_EQ(first.linkE, first.d);
    EXPECT_EQ(first.aimE, first.wantedAimE);
    // Two-shot salvos 200 ms apart, a salvo every 1000 ms.
    ASSERT_GE(first.shotsE.size(), 4u);
    for (size_t i = 1; i < first.shotsE.size(); ++i)
        EXPECT_EQ(first.shotsE[i] - first.shotsE[i - 1], i % 2 == 1 ? 200 : 800) << i;

    const TargetRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_EQ(first.shotsE, second.shotsE);
}

// What a player's game hears never changes what the game does.
TEST_F(SampleTargetsTest, TheRunWithSoundGivesTheSameRecordsAsTheRunWithout)
{
    const TargetRun silent = run(false);
    const TargetRun heard = run(true);
    EXPECT_EQ(heard.failures, std::vector<std::string>{});
    ASSERT_FALSE(silent.hashes.empty());
    EXPECT_EQ(silent.hashes, heard.hashes);
    EXPECT_EQ(silent.shotsE, heard.shotsE);
}

}  // namespace
}  // namespace zq
