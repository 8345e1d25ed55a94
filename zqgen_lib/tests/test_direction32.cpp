/*
 * Verifies conversions and arithmetic on compass-like directions: angle 0 points along +y and 90
 * along +x, so x comes from the sine and y from the cosine. A full turn has 360 degrees, 32 steps
 * of 11.25 degrees or 64 steps of 5.625. The lookup tables must be filled before any test reads
 * them. An angle of -1 stands for no direction, as with a zero vector.
 */
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/vector2d.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zq;

namespace {

class Direction32 : public ::testing::Test {
protected:
    // Runs once before the tests of this fixture, because the table checks and lookups depend on
    // filled arrays.
    static void SetUpTestSuite() { fillDirectionTables(); }

    static float sinDeg(double deg) { return float(std::sin(deg * kDegToRad)); }
    static float cosDeg(double deg) { return float(std::cos(deg * kDegToRad)); }
};

TEST_F(Direction32, TablesHoldExactZerosAndTheGivenConstants)
{
    EXPECT_EQ(dirX360[0], 0.0f);
    // The sine of a rounded 180 degrees is a tiny non-zero number, so an exact 0 here can't come
    // from the plain calculation alone.
    EXPECT_EQ(dirX360[180], 0.0f);
    EXPECT_EQ(dirY360[90], 0.0f);
    EXPECT_EQ(dirY360[270], 0.0f);
    EXPECT_EQ(dirX32[0], 0.0f);
    EXPECT_EQ(dirX32[16], 0.0f);
    EXPECT_EQ(dirY32[8], 0.0f);
    EXPECT_EQ(dirY32[24], 0.0f);

    // The factors differ slightly from pi/180 and pi/16, and the comparison is exact, so the
    // tables must be built with these very constants.
    EXPECT_EQ(dirX360[30], float(std::sin(30 * 0.017453293005625408)));
    EXPECT_EQ(dirY360[359], float(std::cos(359 * 0.017453293005625408)));
    EXPECT_EQ(dirX32[5], float(std::sin(5 * 0.19634954631328583)));
    EXPECT_FLOAT_EQ(dirX360[90], 1.0f);
    EXPECT_FLOAT_EQ(dirY360[180], -1.0f);
    EXPECT_FLOAT_EQ(dirX32[8], 1.0f);
    EXPECT_FLOAT_EQ(dirY32[16], -1.0f);
}

TEST_F(Direction32, VectorToAngleQuadrantsAndAxes)
{
    struct Case {
        float x, y, angle;
    };
    const Case cases[] = {
        {1, 1, 45},   {1, -1, 135}, {-1, -1, 225}, {-1, 1, 315}, {0, 0, -1},
        {0, 5, 0},    {0, -5, 180}, {3, 0, 90},    {-3, 0, 270},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CDirection32::vectorToAngle(c.x, c.y), c.angle, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(_vector2D(c.x, c.y).getAngle(), c.angle, 1e-4) << c.x << "," << c.y;
    }
}

TEST_F(Direction32, VectorToDirRoundsToTheNearest32Direction)
{
    // 355 / 11.25 is about 31.6 and rounds to 32, which wraps to 0. Likewise 5 degrees gives 0.44
    // and stays at 0, while 6 gives 0.53 and becomes 1.
    EXPECT_EQ(CDirection32::vectorToDir32(sinDeg(355), cosDeg(355)), 0);
    EXPECT_EQ(CDirection32::vectorToDir32(sinDeg(5), cosDeg(5)), 0);
    EXPECT_EQ(CDirection32::vectorToDir32(sinDeg(6), cosDeg(6)), 1);
    EXPECT_EQ(CDirection32::vectorToDir32(1, 0), 8);
    EXPECT_EQ(CDirection32::vectorToDir32(0, 0), 0);
    EXPECT_EQ(CDirection32::vectorToDir64(-1, 0), 48);
    // A 64-step direction of 63 wraps to 0.
    EXPECT_EQ(CDirection32::vectorToDir64(sinDeg(357), cosDeg(357)), 63);
    EXPECT_EQ(CDirection32::vectorToDir32u(sinDeg(357), cosDeg(357)), 0);
    EXPECT_EQ(CDirection32::vectorToDir32u(0, 0), 0);

    EXPECT_EQ(CDirection32::angleToDir32(-1), 0);
    EXPECT_EQ(CDirection32::angleToDir32(355), 0);
    EXPECT_EQ(CDirection32::angleToDir32(90), 8);
    EXPECT_EQ(CDirection32::angleToDir64(-1), 0);
    EXPECT_EQ(CDirection32::angleToDir64(11.25f), 2);
    EXPECT_NEAR(CDirection32::dirToAngle(8), 90.0f, 1e-4);
    EXPECT_NEAR(CDirection32::dirToAngle(4), 45.0f, 1e-3);
}

TEST_F(Direction32, TableLookupsWrap)
{
    // The angle is cut to whole degrees before wrapping: 450.7 becomes 450 and then 90, and 359.9
    // uses entry 359 rather than rounding up.
    EXPECT_EQ(CDirection32::dirX(450.7f), dirX360[90]);
    EXPECT_EQ(CDirection32::dirY(359.9f), dirY360[359]);
    EXPECT_EQ(CDirection32::dirX32(40), dirX32[8]);
    EXPECT_EQ(CDirection32::dirY32(31), dirY32[31]);
}

TEST_F(Direction32, NormalizeAngle360NeverGives360)
{
    // The remainder of a negative number is negative in C++: -361 % 360 is -1, which has to become
    // 359, while -360 leaves 0 and must not turn into 360.
    const int16_t in[] = {0, 359, 360, 725, -1, -90, -360, -720, -361};
    const int16_t out[] = {0, 359, 0, 5, 359, 270, 0, 0, 359};
    for (size_t i = 0; i < std::size(in); ++i)
        EXPECT_EQ(normalizeAngle360(in[i]), out[i]) << in[i];
}

TEST_F(Direction32, DifferencesTakeTheShorterWay)
{
    // The plain difference is 30, more than half a turn, so the result is 32 - 30 = 2.
    EXPECT_EQ(CDirection32::dirDiff32(1, 31), 2);
    EXPECT_EQ(CDirection32::dirDiff32(4, 20), 16);
    EXPECT_EQ(CDirection32::dirDiff32(3, 3), 0);
    EXPECT_EQ(angleDiff360(10, 350), 20);
    EXPECT_EQ(angleDiff360(0, 180), 180);
    EXPECT_EQ(angleDiff360(100, 40), 60);
}

TEST_F(Direction32, TurnSign32)
{
    // A result of -1 means the target lies upwards and 1 downwards, by the shorter way. From 30 to
    // 2 that is upwards through the wrap. Exactly 16 steps apart, the plain order of the two
    // numbers decides.
    EXPECT_EQ(CDirection32::turnSign32(0, 1), -1);
    EXPECT_EQ(CDirection32::turnSign32(0, 31), 1);
    EXPECT_EQ(CDirection32::turnSign32(0, 16), -1);
    EXPECT_EQ(CDirection32::turnSign32(20, 4), 1);
    EXPECT_EQ(CDirection32::turnSign32(7, 7), 0);
    EXPECT_EQ(CDirection32::turnSign32(30, 2), -1);
}

TEST_F(Direction32, TurnTowards)
{
    // steps limits how far one call may turn, and results stay within 0 to 31. For example, 3
    // steps from 30 towards 4 reach 33, which wraps to 1.
    struct Case {
        int32_t steps, current, target;
        bool force;
        int16_t result;
    };
    const Case cases[] = {
        {2, 1, 31, false, 31},   // two steps down through 0
        {1, 0, 16, false, 31},   // opposite: the first step turns down
        {5, 5, 6, false, 5},     // a neighbour of the target stays
        {1, 5, 6, true, 6},      // unless forced
        {3, 7, 7, false, 7},     // already there
        {10, 2, 9, false, 9},    // the budget covers the difference
        {3, 2, 12, false, 5},    // partial turn upwards
        {3, 30, 4, false, 1},    // partial turn through 31 -> 0
        {5, 0, 16, false, 27},   // opposite, then on downwards
        {1, 31, 0, false, 31},   // neighbours through the wrap stay without force
        {1, 31, 0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDirection32::turnTowards(c.steps, c.current, c.target, c.force), c.result)
            << c.steps << " " << c.current << "->" << c.target;
}

TEST_F(Direction32, MeanAngle)
{
    // A numeric average of 350 and 10 would be 180, the opposite direction; the mean has to be
    // taken across the wrap.
    EXPECT_NEAR(CDirection32::meanAngle(350, 10), 0.0f, 1e-3);
    EXPECT_NEAR(CDirection32::meanAngle(80, 100), 90.0f, 1e-3);
    // Opposite angles have two equally good means, so the result is the no-direction value -1.
    EXPECT_EQ(CDirection32::meanAngle(0, 180), -1.0f);
    EXPECT_EQ(CDirection32::meanAngle(90, 270), -1.0f);
}

TEST_F(Direction32, IsAngleBetween)
{
    // When the first bound is larger than the second, the range runs upwards through 0: 300 to 359
    // and then 0 to 60, with 60 included.
    EXPECT_TRUE(isAngleBetween(300, 60, 0));
    EXPECT_TRUE(isAngleBetween(300, 60, 359));
    EXPECT_TRUE(isAngleBetween(300, 60, 60));
    EXPECT_FALSE(isAngleBetween(300, 60, 200));
    EXPECT_TRUE(isAngleBetween(10, 20, 15));
    EXPECT_FALSE(isAngleBetween(10, 20, 21));
}

}  // namespace
