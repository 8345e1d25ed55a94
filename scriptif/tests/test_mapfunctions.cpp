// The record filter, the battle estimate's script functions, the combatzone and clustersolver
// classes and the weapon-parameter functions: bad input, saved forms and what a script sees.
#include <gtest/gtest.h>

#include "objects/tests/grouptestworld.h"
#include "scriptif/classes/scriptvarcombatzone.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/io/datastream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zq {
namespace {

// Scripts run against a world with real units, and their results come back through the shared
// recorder as a list of integers. One script engine serves all the runs of a test.
class MapFunctionsTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        scriptRecord().clear();
    }
    // Runs the text and answers what it recorded as integers.
    std::vector<int32_t> run(const std::string& text)
    {
        // Clearing here makes the answer hold the values of this text alone, even when a test
        // calls run several times.
        scriptRecord().clear();
        // A fatal assertion cannot be used in a function that returns a value. After a failed run
        // the caller therefore gets whatever was recorded up to the failure.
        EXPECT_TRUE(runScriptText(script, text.c_str())) << script.getError() << "\n" << text;
        return scriptRecord().ints;
    }
    // Declares "array.int a" holding the values.
    static std::string arrayOf(const std::vector<int32_t>& values)
    {
        // The text also declares i, the counter kRecordArray loops with, so a script built from
        // both must not declare it again.
        std::string text = "array.int a; int i;";
        for (int32_t v : values)
            text += " a.add(" + std::to_string(v) + ");";
        return text;
    }
    // The size is read on each pass, after the call under test, so the loop records exactly what
    // the filter left in the array.
    static constexpr const char* kRecordArray = " for (i = 0, i < a.size, i++) { record(a[i]); }";

    CScriptIG script;
};

TEST_F(MapFunctionsTest, FilterRecordsKeepsDropsAndLeavesAloneAsItsMethodSays)
{
    // The two units stand far apart, so a record's point can match one of them without coming near
    // the other.
    const _OBJECT* near = create(test::kSoldier, 1, 500, 500);
    const _OBJECT* far = create(test::kSoldier, 2, 2000, 2000);
    const int32_t n = near->sOpsId, f = far->sOpsId;
    // opsid, x, y, extra: the near unit at its place, the far unit away from it, an unknown opsid at
    // the near unit's place; then a partial record.
    const std::vector<int32_t> records = {n, 510, 490, 7, f, 500, 500, 8, 9999, 500, 500, 9, f, 2000};
    // The arguments are the method, the values per record and the indexes of opsid, x and y;
    // method 3 adds a centre and a radius. The points lie about 707 from (0, 0): within 800, where
    // only the near unit's record goes, but beyond 600, where all three full records go. The
    // trailing pair {f, 2000} is no full record and stays in each case.
    const struct {
        const char* name;
        const char* call;
        std::vector<int32_t> kept;
    } cases[] = {
        {"method 1 keeps the records whose object stands there", "a.filterRecords(1, 4, 0, 1, 2);",
         {n, 510, 490, 7, f, 2000}},
        {"method 2 drops them", "a.filterRecords(2, 4, 0, 1, 2);", {f, 500, 500, 8, 9999, 500, 500, 9, f, 2000}},
        {"method 3 drops the far point and the objects near the centre", "a.filterRecords(3, 4, 0, 1, 2, 0, 0, 800);",
         {f, 500, 500, 8, 9999, 500, 500, 9, f, 2000}},
        {"method 3 drops every point farther than the radius", "a.filterRecords(3, 4, 0, 1, 2, 0, 0, 600);",
         {f, 2000}},
        {"an unknown method", "a.filterRecords(4, 4, 0, 1, 2);", records},
        {"no values per record", "a.filterRecords(1, 0, 0, 1, 2);", records},
        {"negative values per record", "a.filterRecords(1, -4, 0, 1, 2);", records},
        {"an index past the record", "a.filterRecords(1, 4, 0, 1, 4);", records},
        {"a negative index", "a.filterRecords(1, 4, -1, 1, 2);", records},
    };
    // Each case builds its array afresh from records, because the filter changes the array in
    // place. For refused arguments the expected result is the whole input.
    for (const auto& c : cases)
        EXPECT_EQ(run(arrayOf(records) + c.call + kRecordArray), c.kept) << c.name;
}

TEST_F(MapFunctionsTest, TheBattleFunctionsRefusePartiesOutsideTheTableAndCountOnlyLiveOpsids)
{
    _OBJECT* ours = create(test::kSoldier, 1, 500, 500);
    _OBJECT* theirs = create(test::kSoldier, 2, 700, 500);
    const std::string squads = arrayOf({ours->sOpsId, theirs->sOpsId});
    // The values lie below the table, just past it and beyond the 16-bit range. Besides answering
    // 0, the call has to set ms from 5 to 0, so a script does not go on with an old duration.
    for (int32_t party : {-1, 9, 70000}) {
        const std::string p = std::to_string(party);
        EXPECT_EQ(run(squads + " int ms; ms = 5; record(simBattle::do(" + p + ", a, 1.0, ms)); record(ms);"
                               " record(simBattle::getMaxDps(" + p + ", a));"),
                  (std::vector<int32_t>{0, 0, 0}))
            << party;
    }
    // Soldiers without weapons: nobody can hit anybody, stuck after the first step.
    EXPECT_EQ(run(squads + " int ms; record(simBattle::do(1, a, 1.0, ms)); record(ms);"), (std::vector<int32_t>{0, 5000}));
    // With no squad members the estimate answers 0 and takes no time: ms goes from 7 to 0.
    EXPECT_EQ(run("array.int a; int ms; ms = 7; record(simBattle::do(1, a, 1.0, ms)); record(ms);"),
              (std::vector<int32_t>{0, 0}));
    // A stale entry: the record now carries another opsid; the lookup drops it from the index.
    const int32_t old = theirs->sOpsId;
    // Only the object's own field changes; the index still leads from the old number to this
    // object, which makes the entry stale.
    theirs->sOpsId = old + 1000;
    EXPECT_EQ(run(arrayOf({old}) + " int ms; record(simBattle::do(1, a, 1.0, ms)); record(ms);"),
              (std::vector<int32_t>{0, 0}));
    // The entry was there before the run, so its absence shows that the lookup made by the script
    // removed it.
    EXPECT_EQ(world().opsIds.peek(old), nullptr);
}

TEST_F(MapFunctionsTest, ACombatZoneKeepsItsMembersThroughCopiesAndItsSavedForm)
{
    // The members x and y are whole numbers, so 12.9 is stored as 12, while vfrontDy keeps its
    // fraction until it is assigned to the int i, where -2.75 becomes -2. The values are read from
    // c, so the assignment has to copy each member.
    EXPECT_EQ(run("combatzone z, c; z.vfrontDx = 0.1; z.vfrontDy = -2.75; z.x = 12.9; z.y = -3; z.radius = 300;"
                  " z.enemyCount = 4; z.myCount = 5; c = z; int i; i = c.vfrontDy;"
                  " record(i); record(c.x); record(c.y); record(c.radius); record(c.enemyCount); record(c.myCount);"),
              (std::vector<int32_t>{-2, 12, -3, 300, 4, 5}));

    CScriptVarCombatZone zone;
    // Neither 0.1 nor -1.0e-7 has an exact binary form, so a saved form that rounded them would
    // show in the bitwise comparisons below.
    zone.frontDx = 0.1f;
    zone.frontDy = -1.0e-7f;
    zone.x = -7;
    // 70000 does not fit in 16 bits, so a saved form with a narrower count would lose it.
    zone.myCount = 70000;
    // The zone has seven members, numbered from 0, so 7 is the first index outside: writing it is
    // refused, and reading such an index answers 0.
    EXPECT_FALSE(zone.setMemberValue(7, 1));
    EXPECT_EQ(zone.getMemberValue(9), 0);
    _datastream stream(64);
    ASSERT_TRUE(zone.save(stream));
    // Seven members of four bytes each make 28.
    EXPECT_EQ(stream.getSize(), 28);
    CScriptVarCombatZone loaded;
    // Saving leaves the position behind the last byte written, so the stream is rewound before the
    // load.
    stream.seek(0);
    ASSERT_TRUE(loaded.load(stream));
    EXPECT_EQ(std::memcmp(&loaded.frontDx, &zone.frontDx, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&loaded.frontDy, &zone.frontDy, sizeof(float)), 0);
    EXPECT_EQ(loaded.x, -7);
    EXPECT_EQ(loaded.myCount, 70000);
    // A short form is refused and changes nothing.
    _datastream shortForm(stream.getData(), 20);
    CScriptVarCombatZone untouched;
    untouched.radius = 3;
    EXPECT_FALSE(untouched.load(shortForm));
    EXPECT_EQ(untouched.radius, 3);
    EXPECT_EQ(untouched.frontDx, 0.0f);
}

TEST_F(MapFunctionsTest, AClusterSolverGroupsPointsAndAnswersOutsideIndexesWithMinusOneAndZero)
{
    // Two points lie 10 apart and the third is far from both, so a radius of 50 gives two
    // clusters.
    const std::string points = "array.pt2d p; pt2d q; clustersolver s; int i;"
                               " q.x = 100; q.y = 100; p.add(q); q.x = 110; q.y = 100; p.add(q);"
                               " q.x = -900; q.y = 2000; p.add(q);";
    // process answers 0 until the work is done; the limit of ten steps keeps a solver that never
    // finishes from hanging the test.
    const std::vector<int32_t> got =
        run(points + " record(s.init(p, 50)); i = 0; while (s.process() == 0 && i < 10) { i++; }"
                     " record(s.getClusterCount()); record(s.getClusterPos(0)); record(s.getClusterPos(1));"
                     " record(s.getClusterPos(-1)); record(s.getClusterPos(2)); record(s.getClusterRadius(2));");
    // The values are the answer of init, the cluster count, four positions and one radius. The
    // check is fatal because the lines below index into the list.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 2);
    // The lone far point keeps its place; the two near ones merge around their middle.
    const std::vector<int32_t> positions = {got[2], got[3]};
    // A position is packed with y in the upper and x in the lower 16 bits. The x of -900 goes
    // through uint16_t first, because its sign bits would otherwise overwrite y.
    EXPECT_NE(std::find(positions.begin(), positions.end(), int32_t((uint32_t(uint16_t(2000)) << 16) | uint16_t(-900))),
              positions.end());
    // The middle of x 100 and 110 is 105, with y 100 in the upper half.
    EXPECT_NE(std::find(positions.begin(), positions.end(), int32_t((100u << 16) | 105u)), positions.end());
    EXPECT_EQ(got[4], -1);
    EXPECT_EQ(got[5], -1);
    EXPECT_EQ(got[6], 0);
    // An empty array leaves no clusters.
    EXPECT_EQ(run("array.pt2d p; clustersolver s; s.init(p, 50); s.process(); record(s.getClusterCount());"),
              (std::vector<int32_t>{0}));

    CScriptVarClusterSolver solver;
    const float xy[] = {1.0f, 2.0f, 3.0f, 4.0f, 500.0f, 500.0f};
    // The coordinates are x, y pairs, so six floats are three points: two less than 3 apart and
    // one far away.
    solver.solver.initialise(xy, 3, 10.0f);
    solver.solver.process(5);
    _datastream stream(256);
    ASSERT_TRUE(solver.save(stream));
    CScriptVarClusterSolver loaded;
    stream.seek(0);
    ASSERT_TRUE(loaded.load(stream));
    // The count is checked fatally because the loop below takes the clusters of both solvers by
    // the same index.
    ASSERT_EQ(loaded.solver.clusterCount(), solver.solver.clusterCount());
    EXPECT_EQ(loaded.solver.isSolved(), solver.solver.isSolved());
    for (int32_t i = 0; i < solver.solver.clusterCount(); ++i) {
        EXPECT_EQ(loaded.solver.cluster(i)->x(), solver.solver.cluster(i)->x());
        EXPECT_EQ(loaded.solver.cluster(i)->radius(), solver.solver.cluster(i)->radius());
    }
    EXPECT_EQ(solver.getValue(), 0);
}

TEST_F(MapFunctionsTest, TheWeaponParameterFunctionsCheckTheirArgumentsAndChangeNothing)
{
    // The value is read before and after the calls: they answer 1, as a successful call does, yet
    // the weapon's row has to stay as it was.
    const int32_t damage = typeLong(test::kWeaponRow, 128, 1);
    EXPECT_EQ(run("record(weapons::setParams(8, 99, 1, 1, 1)); record(weapons::setRanges(8, 0, 900, 2.5));"
                  " record(weapon2targets::setParams(8, 0, 1.0, 1.0, 1.0, 1.0, 5, 6, 7));"
                  " record(altMode::setChanges(5, 8, 1, 1, 1));"),
              (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(typeLong(test::kWeaponRow, 128, 1), damage);
    for (const char* refused : {"weapons::setRanges(8, 0, 900, 2.5, 1);", "weapon2targets::setParams(8, 0, 1.0, 1.0, 1.0, 1.0);",
                                "altMode::setFlags(1);"}) {
        // The engine still holds the text of the case before, so it is reset first. The wrong
        // argument counts have to be found by compile; the script is never started.
        script.reset();
        script.addCodePart("<direct>", refused);
        EXPECT_FALSE(script.compile()) << refused;
    }
}

}  // namespace
}  // namespace zq
