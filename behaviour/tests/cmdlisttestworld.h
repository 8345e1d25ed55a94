#pragma once
// Test support for the command interpreter and the stepping: a group world with triggers, and
// helpers that build a command list entry by entry and name its entries by index.

#include "commands/orders/groupcmdutils.h"
#include "commands/tests/cmdlistview.h"
#include "map/missions/triggers.h"
#include "movement/routeserver.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/tests/grouptestworld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace zq::test {

class CmdListWorldTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        setGameTriggers(&triggers);
        routeServer().clear();
    }
    void TearDown() override
    {
        routeServer().clear();  // the move orders' route requests
        GroupWorldTest::TearDown();
        setGameTriggers(nullptr);
    }
    // Appends a command with the parameters p1..p4 and the flags.
    _GROUPCMD* add(_OBJECT* object, int16_t code, std::array<int16_t, 4> params = {0, 0, 0, 90}, uint32_t flags = 0)
    {
        _GROUPCMD* cmd = CGroupCmdUtils::addCmd(code, object);
        for (size_t i = 0; i < 4; ++i)
            cmd->sParams[i] = params[i];
        cmd->lFlags |= flags;
        CGroupCmdUtils::finishCmd(object);
        return cmd;
    }
    // The index of a command in the object's list; -1 for null or a command outside it.
    int32_t indexOf(const _OBJECT* object, const _GROUPCMD* cmd)
    {
        const std::vector<_GROUPCMD*> list = listedCommands(object);
        const auto found = std::find(list.begin(), list.end(), cmd);
        return found == list.end() ? -1 : int32_t(found - list.begin());
    }
    int32_t currentIndex(const _OBJECT* object) { return indexOf(object, currentCmdOf(object)); }
    // Makes the n-th command of the list current.
    void makeCurrent(_OBJECT* object, int32_t n)
    {
        const _CMDLISTHEADER* header = cmdListOf(object);
        uint32_t handle = header->hFirst;
        for (int32_t i = 0; i < n; ++i)
            handle = groupCmdOf(handle)->hNext;
        object->hCurrentCmd = handle;
    }
    // A squad of n soldiers led by the first, 40 units apart.
    std::vector<_OBJECT*> squad(int32_t n, int16_t x = 300, int16_t y = 400)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i)
            members.push_back(create(kSoldier, 1, int16_t(x + 40 * i), y));
        for (int32_t i = 1; i < n; ++i)
            appendToCmdGroup(members[size_t(i)], members[0], false, false, false);
        return members;
    }
    bool fired(const _OBJECT* object, int32_t event)
    {
        return std::find(firedEvents().begin(), firedEvents().end(), std::pair<int32_t, int32_t>{object->sObjNr, event}) !=
               firedEvents().end();
    }

    CTriggers triggers;
};

}  // namespace zq::test
