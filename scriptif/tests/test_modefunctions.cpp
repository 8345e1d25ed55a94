// mode::isNormalWeaponMode through the game's script engine: the normal-weapon lists, and a type
// that is no row failing its line with a text naming it.
#include "objects/tests/objecttestworld.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

class ModeFunctionsTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable().set(900, 1, {100}).load();
        scriptRecord().clear();
    }
    CScriptIG script;
};

TEST_F(ModeFunctionsTest, IsNormalWeaponModeAnswersTheListsOfTheModes)
{
    ASSERT_TRUE(runScriptText(script, "record(mode::isNormalWeaponMode(350, 0)); record(mode::isNormalWeaponMode(350, 1));"
                                      "record(mode::isNormalWeaponMode(719, 1)); record(mode::isNormalWeaponMode(2, 5));"
                                      "record(mode::isNormalWeaponMode(900, 0));"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 0, 1, 0, 0}));
}

TEST_F(ModeFunctionsTest, ATypeThatIsNoRowFailsTheLineNamingIt)
{
    for (const char* type : {"901", "-1"}) {
        scriptRecord().clear();
        const std::string text = std::string("record(mode::isNormalWeaponMode(") + type + ", 0));";
        EXPECT_FALSE(runScriptText(script, text.c_str())) << type;
        EXPECT_NE(std::string(script.getError()).find(std::string("type ") + type + " is no row"), std::string::npos)
            << script.getError();
        // The failed call answers 0 for whatever still reads it.
        const std::vector<int32_t>& seen = scriptRecord().ints;
        EXPECT_TRUE(seen.empty() || seen == std::vector<int32_t>{0}) << seen.size();
    }
}

}  // namespace
}  // namespace zq
