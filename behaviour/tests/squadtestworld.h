#pragma once
// Test support for squad leaders, squad actions and group orders: the group test world with a
// formation type (column 31, spacing 10), a line type, a special member type and an action type
// whose requests a test answers and records.

#include "behaviour/handlers/handlers.h"
#include "movement/routeserver.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/tests/grouptestworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <utility>
#include <vector>

namespace zq::test {

inline constexpr int16_t kFormationType = 5;  // column 31 (kind 2), spacing 10
inline constexpr int16_t kLineType = 7;       // no column 31
inline constexpr int16_t kSpecialType = 6;    // column 102, with actions 1 and 2 of its own
inline constexpr int16_t kActionType = 9;     // with a request handler and the four action columns
inline constexpr int16_t kSpecialAction = 77;

// The requests the handler was asked, as (code, parameter), and the answer it gives.
inline std::vector<std::pair<int32_t, int32_t>> g_requestsAsked;
inline RequestAnswer g_requestAnswer;

inline RequestAnswer recordingRequestHandler(_OBJECT*, _OBJECT*, int32_t code, int32_t parameter)
{
    g_requestsAsked.emplace_back(code, parameter);
    return g_requestAnswer;
}

class SquadWorldTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        fillDirectionTables();
        routeServer().clear();
        g_requestsAsked.clear();
        g_requestAnswer = RequestAnswer::none();
        const int32_t handler = handlerTable().add(HandlerKind::Request, &recordingRequestHandler, "recording");
        TypeTable()
            .set(kFormationType, 98, {3})
            .set(kFormationType, 1, {300})
            .set(kFormationType, 26, {10})
            .set(kFormationType, 31, {1, 2})
            .set(kLineType, 98, {3})
            .set(kLineType, 1, {300})
            .set(kSpecialType, 98, {3})
            .set(kSpecialType, 1, {100})
            .set(kSpecialType, 102, {1})
            .set(kSpecialType, 539, {1, 0, 1})
            .set(kSpecialType, 542, {2, kSpecialAction, 0})
            .set(kActionType, 98, {3})
            .set(kActionType, 1, {300})
            .set(kActionType, 362, {handler})
            .set(kActionType, 539, {1})
            .set(kActionType, 542, {2, kSpecialAction})
            .set(kActionType, 541, {3})
            .set(kActionType, 540, {5})
            .set(kActionType, 94, {kActionType})
            .set(kSpecialAction, 94, {kSpecialAction})
            .set(kSpecialType, 94, {kSpecialType})
            .setFloat(kSettingsRow, 483, 0.25f)
            .set(kSettingsRow, 414, {1000})
            .load();
        // The action types are enabled for every party through their own items' states.
        for (_PARTY& party : g_parties) {
            party.itemStates.assign(g_itemDb.items.size(), 0);
            party.itemStates[kActionType] = 2;
            party.itemStates[kSpecialAction] = 2;
            party.itemStates[kSpecialType] = 2;
        }
    }
    void TearDown() override
    {
        routeServer().clear();
        GroupWorldTest::TearDown();
    }
    // A squad of the type: the first member owns it, the others join in order.
    std::vector<_OBJECT*> squad(int16_t type, int32_t n)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i) {
            members.push_back(create(type, 1, int16_t(300 + 40 * i), 400));
            if (i > 0)
                appendToCmdGroup(members.back(), members.front(), false, false, false);
        }
        return members;
    }
    // The commands of the object's list from the first on.
    std::vector<const _GROUPCMD*> commands(const _OBJECT* object)
    {
        std::vector<const _GROUPCMD*> out;
        const _CMDLISTHEADER* header = cmdListOf(object);
        for (const _GROUPCMD* cmd = header ? groupCmdOf(header->hFirst) : nullptr; cmd; cmd = groupCmdOf(cmd->hNext))
            out.push_back(cmd);
        return out;
    }
};

}  // namespace zq::test
