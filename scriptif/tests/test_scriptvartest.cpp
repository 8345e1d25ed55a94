// The composite test variable: member access reaches its object and text members, other members
// read 0 and refuse writes, and releasing it releases both members.
#include <gtest/gtest.h>

#include "scriptif/testsupport/scriptvartest.h"
#include "zqscript_lib/values/scriptvarstring.h"

#include <cstring>

namespace zq {
namespace {

TEST(ScriptVarTest, MemberAccessReachesTheObjectAndTextMembers)
{
    CScriptVar* composite = CScriptVarTest::factory("test", nullptr, nullptr, 0);
    ASSERT_NE(composite, nullptr);
    EXPECT_STREQ(composite->getTypeName(), "test");
    ASSERT_NE(composite->getMemberVar(0), nullptr);
    ASSERT_NE(composite->getMemberVar(1), nullptr);
    EXPECT_STREQ(composite->getMemberVar(0)->getTypeName(), "object");
    EXPECT_STREQ(composite->getMemberVar(1)->getTypeName(), "string");

    // A text handed over by its value lands in member 1.
    CScriptVarString source;
    source.setText("crate");
    EXPECT_TRUE(composite->setMemberValue(1, source.getValue()));
    const auto* text = static_cast<CScriptVarString*>(composite->getMemberVar(1));
    ASSERT_NE(text->getText(), nullptr);
    EXPECT_STREQ(text->getText(), "crate");
    // No object: member 0 reads 0.
    EXPECT_TRUE(composite->setMemberValue(0, 0));
    EXPECT_EQ(composite->getMemberValue(0), 0);

    for (int32_t member : {-1, CScriptVarTest::kMembers, 40}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(composite->getMemberVar(member), nullptr);
        EXPECT_FALSE(composite->setMemberValue(member, 5));
        EXPECT_FALSE(composite->setMemberFloatValue(member, 1.5f));
        EXPECT_EQ(composite->getMemberValue(member), 0);
        EXPECT_EQ(composite->getMemberFloatValue(member), 0.0f);
    }
    // The leak checker of the sanitizer build sees the members go with it.
    composite->release();
    CScriptVarTest::selfTest();
}

}  // namespace
}  // namespace zq
