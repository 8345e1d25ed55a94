// The tick's determinism: two runs of the same seeded world give equal records and fog maps.
#include "behaviour/party/party.h"
#include "commands/tests/fakeshell.h"
#include "map/fog/fogservice.h"
#include "objects/processing/objectprocessing.h"
#include "objects/records/gpetable.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace zq;
using zq::test::TypeTable;

namespace {

// Runs a seeded world of 500 wandering objects twice in one process and compares a hash of the
// resulting state. Each run installs its own shell, random generator, fog service and object world
// as globals, steps them through the ticks, hashes the object records and fog cells, and takes
// everything down again. Movement draws from the shared random stream, so a change in processing
// order shifts the later draws and shows in the hash.
constexpr int32_t kMapSize = 4096;
constexpr int32_t kTicks = 2000;
constexpr int32_t kObjects = 500;
constexpr int32_t kTickMs = 40;

// Moves the object by -4 to 4 units on each axis, held within 0 to 4095. About one call in 97 also
// adds a table entry, its first value 2 or 5.
void wander(_OBJECT* object)
{
    object->fSubX = std::clamp(object->fSubX + float(zq::rand() % 9 - 4), 0.0f, float(kMapSize - 1));
    object->fSubY = std::clamp(object->fSubY + float(zq::rand() % 9 - 4), 0.0f, float(kMapSize - 1));
    if (zq::rand() % 97 == 0)
        gpeAdd(object, uint8_t(2 + zq::rand() % 2 * 3), 200 + zq::rand() % 2000, 50 + zq::rand() % 50, 0);
    gpeAgeTables(object);
}

// Takes the hash so far and returns it extended, so calls can be chained; both the order and the
// value of the bytes matter.
uint64_t fnv(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The installed globals point at locals of this function, so they must be reset before it returns.
uint64_t runWorld()
{
    test::FakeShell shell;
    installGameShell(&shell);
    CRandom random(12345);
    setRandom(&random);
    CFogService fog;
    setFogService(&fog);
    auto world = std::make_unique<CObjectWorld>();
    setObjectWorld(world.get());
    setGameTime(0);
    createFowMaps(kMapSize, kMapSize);
    for (int32_t party = 1; party <= 4; ++party)
        enableParty(party, true);
    const auto process = uint32_t(handlerTable().add(HandlerKind::Process, &wander, "wander"));
    for (int32_t i = 0; i < kObjects; ++i) {
        _OBJECT* object = world->allocObject(int16_t(1 + i % 4), 1, 0, 0, process, 0, &world->mainUsed,
                                             &world->mainFree);
        object->fSubX = float(zq::rand() % kMapSize);
        object->fSubY = float(zq::rand() % kMapSize);
        object->fGpeSpeedFactor = 1.0f;
        // Odd i moves to the second list. As the party is 1 + i % 4, parties 1 and 3 stay in the
        // first list and 2 and 4 go to the other.
        if (i % 2) {
            removeFromObjectPtrs(&world->cvpList, object);
            addToObjectPtrs(object, &world->ncvpList);
        }
    }
    for (int32_t tick = 1; tick <= kTicks; ++tick) {
        advanceGameTime(kTickMs);
        updateFogRing(*world, &world->partyList);
        processObjectList(*world, &world->cvpList, 0, 1);
        // This list is spread over 32 ticks, so an object in it gets 62 or 63 turns in 2000 ticks,
        // against one per tick in the list above.
        processObjectList(*world, &world->ncvpList, uint32_t(tick % 32), 32);
        if (tick % 3 == 0) {
            for (int32_t party = 1; party <= 4; ++party)
                fowStepDisplayCells(partyFowMap(party), tick % 15 == 0);
        }
    }
    // Records as state: the handle of the program-wide list bookkeeping is left out.
    uint64_t hash = 1469598103934665603ull;
    for (int32_t n = 0; n < kMainPoolSize; ++n) {
        // Works on a copy, so clearing the handle leaves the world alone. Raw bytes are hashed, so
        // a field whose value depends on the run would make the hashes differ.
        _OBJECT record = *world->mainObject(n);
        record.hBackLinks = 0;
        hash = fnv(hash, &record, sizeof record);
    }
    for (int32_t party = 1; party <= 4; ++party) {
        CFOWMap* map = partyFowMap(party);
        // The cells must be read before the party is disabled and the maps are recreated at size
        // 0.
        hash = fnv(hash, map->getCells(), size_t(map->getByteCount()));
        enableParty(party, false);
    }
    createFowMaps(0, 0);
    // The global is cleared before the world it points to is freed.
    setObjectWorld(nullptr);
    world.reset();
    setFogService(nullptr);
    setRandom(nullptr);
    installGameShell(nullptr);
    setGameTime(0);
    return hash;
}

TEST(TickDeterminismTest, TwoRunsOfTheSameSeededWorldGiveEqualHashes)
{
    TypeTable().set(1, 98, {3}).set(1, 22, {384}).load();
    const uint64_t first = runWorld();
    // State left behind by the first run would show here as a different hash.
    const uint64_t second = runWorld();
    EXPECT_EQ(first, second);
    g_itemDb.clear();
}

}  // namespace
