// Tests of a type's weapon per operating mode, its ability icons, the normal-weapon test and the
// sight radius of the fog reveal.
#include "behaviour/party/party.h"
#include "behaviour/units/typeabilities.h"
#include "objects/tests/grouptestworld.h"

#include <gtest/gtest.h>

#include <vector>

namespace zq {
namespace {

constexpr int16_t kWeapon57 = 20;     // column 472
constexpr int16_t kWeapon55and58 = 21; // columns 479 and 136
constexpr int16_t kWeaponPermit = 22;  // column 421 = 2
constexpr int16_t kPlainWeapon = 23;
constexpr int16_t kUnit = 30;          // mode 0: kWeapon57, mode 1: none
constexpr int16_t kUnitB = 31;         // mode 0: plain, mode 1: kWeapon55and58
constexpr int16_t kUnitC = 32;         // mode 0: kWeaponPermit
constexpr int16_t kFlyer = 321;        // no weapon at all
constexpr int16_t kBehemoth = 344;
constexpr int16_t kGolgotha = 717;     // mode 1 weapon of a row beyond the table
constexpr int16_t kDeployed = 40;      // column 150 = (300, 0, 1): only inside the party's network
constexpr int16_t kDeployedFree = 41;  // column 150 = (280, 0, 0)
constexpr int16_t kNoSight = 42;

// Column 3 holds a type's weapon for mode 0 and column 153 the one for mode 1, so the icon tests
// reach a weapon's own columns through the unit that carries it. The flyer gets no entry in this
// fixture, so its icon has to follow from its type number.
class TypeAbilitiesTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        test::TypeTable()
            .set(kWeapon57, 472, {1})
            .set(kWeapon55and58, 479, {1})
            .set(kWeapon55and58, 136, {1})
            .set(kWeaponPermit, 421, {2})
            .set(kPlainWeapon, 128, {0, 100})
            .set(kUnit, 3, {kWeapon57})
            .set(kUnit, 153, {0})
            .set(kUnitB, 3, {kPlainWeapon})
            .set(kUnitB, 153, {kWeapon55and58})
            .set(kUnitC, 3, {kWeaponPermit})
            .set(kBehemoth, 98, {3})
            .set(kGolgotha, 153, {5000})
            .set(kDeployed, 98, {3})
            .set(kDeployed, 22, {160})
            .set(kDeployed, 150, {300, 0, 1})
            .set(kDeployedFree, 98, {3})
            .set(kDeployedFree, 22, {160})
            .set(kDeployedFree, 150, {280, 0, 0})
            .set(kNoSight, 98, {3})
            .load();
    }
};

// An empty mode-1 entry must not give way to the mode-0 weapon: kUnit has kWeapon57 in mode 0 and
// 0 in mode 1, and the answer for mode 1 stays 0. The modes 2 and -1, which have no weapon column,
// answer 0 as well.
TEST_F(TypeAbilitiesTest, TheWeaponOfAModeHasNoFallBack)
{
    EXPECT_EQ(do_type_getWeapon(kUnit, 0), kWeapon57);
    EXPECT_EQ(do_type_getWeapon(kUnit, 1), 0) << "a mode-1 weapon of 0 is no weapon";
    EXPECT_EQ(do_type_getWeapon(kUnitB, 1), kWeapon55and58);
    EXPECT_EQ(do_type_getWeapon(kUnit, 2), 0);
    EXPECT_EQ(do_type_getWeapon(kUnit, -1), 0);
}

// Some icons hang on the weapon's columns, others on the type. The mode-1 weapon of kUnitB has
// columns 479 and 136 set and yields 55 before 58. Golgotha's mode-1 weapon is row 5000, which
// cannot be read, yet 55 and 62 are expected, so the lookup has to cope with a row past the
// table's end.
TEST_F(TypeAbilitiesTest, TheIconsOfTheTestsThatHoldInThePanelsOrder)
{
    struct Case {
        int16_t type;
        int32_t mode;
        std::vector<int32_t> icons;
    } const cases[] = {
        {kUnit, 0, {57}},          {kUnit, 1, {}},
        {kUnitB, 0, {}},           {kUnitB, 1, {55, 58}},
        {kUnitC, 0, {63}},         {kFlyer, 0, {}},
        {kFlyer, 1, {57}},         {kBehemoth, 0, {}},
        {kBehemoth, 1, {62}},      {kGolgotha, 0, {}},
        {kGolgotha, 1, {55, 62}},  {kUnitB, 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(do_type_getAbilityIcons(c.type, c.mode), c.icons) << c.type << " mode " << c.mode;
}

// The set of normal modes differs by type: of modes 0 and 1, type 350 has the first, 719 the
// second and 2 both, while mode 2 is not normal for type 2.
TEST_F(TypeAbilitiesTest, NormalWeaponModesFollowTheirLists)
{
    struct Case {
        int32_t type;
        int32_t mode;
        bool normal;
    } const cases[] = {{350, 0, true}, {350, 1, false}, {719, 0, false}, {719, 1, true}, {2, 0, true},
                       {2, 1, true},   {2, 2, false},   {848, 0, true},  {848, 1, false}, {3, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(do_type_isNormalWeaponMode(c.type, c.mode), c.normal) << c.type << " mode " << c.mode;
}

// Mode 0 sees as far as column 22 says, mode 1 as far as the first value of column 150. A third
// value of 1 there ties the larger radius to the party's main network: kDeployed sees 300 in
// network 3 but falls back to 160 in network 4. kDeployedFree has 0 there and keeps its 280 even
// without a network.
TEST_F(TypeAbilitiesTest, TheDeployedSightDependsOnTheNetworkWhereTheTypeSaysSo)
{
    _PARTY* party = partyRecord(1);
    ASSERT_TRUE(party);
    party->sMainNetwork = 3;
    struct Case {
        int16_t type;
        int16_t mode;
        int16_t network;
        int16_t radius;
    } const cases[] = {
        {kDeployed, 0, 3, 160},     {kDeployed, 1, 3, 300},     {kDeployed, 1, 4, 160},
        {kDeployed, 1, -1, 160},    {kDeployedFree, 1, -1, 280}, {kDeployedFree, 0, -1, 160},
        {kNoSight, 1, 3, 0},
    };
    for (const Case& c : cases) {
        _OBJECT* unit = create(c.type, 1);
        ASSERT_TRUE(unit);
        unit->sOperatingMode = c.mode;
        unit->sResNetIndex = c.network;
        EXPECT_EQ(do_obj_getSightRadius(unit), c.radius) << c.type << " mode " << c.mode << " net " << c.network;
    }
    // A party without a main network: -1 on both sides is no match.
    party->sMainNetwork = -1;
    _OBJECT* unit = create(kDeployed, 1);
    unit->sOperatingMode = 1;
    unit->sResNetIndex = -1;
    // Comparing the two indices alone would find -1 equal to -1 and answer 300.
    EXPECT_EQ(do_obj_getSightRadius(unit), 160);
    EXPECT_EQ(do_obj_getSightRadius(nullptr), 0);
}

}  // namespace
}  // namespace zq
