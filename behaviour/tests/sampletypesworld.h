#pragma once
// Test support for the object behaviour tests: the group test world with the generated sample
// object types (bmdb.idb of the assembled sample folder) in place of its own small table.

#include "behaviour/developer/devvariables.h"
#include "movement/routeserver.h"
#include "objects/tests/grouptestworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <string>

namespace zq::test {

// Rows of the sample item database.
inline constexpr int16_t kBuildBot = 1;   // class 3, energy 300, damage factor 0.3, pushable and turning
inline constexpr int16_t kHar = 2;        // class 3, energy 500, death delay 1500 ms, not pushable
inline constexpr int16_t kExtractor = 3;  // class 3, energy 400, with a request handler cell
inline constexpr int16_t kBarrack = 16;   // class 4, energy 1500, push without deceleration
inline constexpr int16_t kResource = 9;   // class 1, energy 1000

class SampleTypesTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        ASSERT_TRUE(g_itemDb.readFile((std::string(ZQ_BINARY_DIR) + "/data/bmdb.idb").c_str()));
        fillDirectionTables();
        ResetDevVariables();
        routeServer().clear();
    }
    void TearDown() override
    {
        ResetDevVariables();
        routeServer().clear();
        GroupWorldTest::TearDown();
    }
    // Starts the scheduled stream afresh: what creating a test's objects sent (the party's supply)
    // is not what the test looks at.
    void forgetWritten() { layer.reset(NetStream::Scheduled); }
    // The bytes of the scheduled stream after the package header.
    std::vector<uint8_t> written(NetStream stream = NetStream::Scheduled)
    {
        const NetMsgWriteBuffer& b = layer.buffer(stream);
        return {b.bytes.begin() + kNetMsgHeaderSize, b.bytes.begin() + b.length};
    }
};

}  // namespace zq::test
