// mode::isNormalWeaponMode through the game's script engine: the normal-weapon lists, and a type
// that is no row answering 0.
#include "objects/tests/objecttestworld.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

// The type table is loaded before any script runs, since the function looks the type up there. The
// recorder is shared with other tests and is therefore emptied.
class ModeFunctionsTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // Type 900 gets a row of its own, while 901 is left without one: the first test asks for
        // the one, the second for the other.
        test::TypeTable().set(900, 1, {100}).load();
        scriptRecord().clear();
    }
    CScriptIG script;
};

TEST_F(ModeFunctionsTest, IsNormalWeaponModeAnswersTheListsOfTheModes)
{
    // The same type can answer differently by mode: 350 gives 1 in mode 0 and 0 in mode 1.
    ASSERT_TRUE(runScriptText(script, "record(mode::isNormalWeaponMode(350, 0)); record(mode::isNormalWeaponMode(350, 1));"
                                      "record(mode::isNormalWeaponMode(719, 1)); record(mode::isNormalWeaponMode(2, 5));"
                                      "record(mode::isNormalWeaponMode(900, 0));"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 0, 1, 0, 0}));
}

TEST_F(ModeFunctionsTest, ATypeThatIsNoRowAnswersZeroAndTheScriptGoesOn)
{
    ASSERT_TRUE(runScriptText(script, "record(mode::isNormalWeaponMode(901, 0)); record(mode::isNormalWeaponMode(-1, 1));"
                                      "record(7);"))
        << script.getError();
    // The 7 recorded last shows that neither the missing row 901 nor the negative type stopped the
    // script.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 0, 7}));
}

}  // namespace
}  // namespace zq
