#pragma once
// The group-command builders that the object store uses: a command is started with its code and
// point, given its parameters and finished into the object's (group's) command list. This first
// form appends and links the command; recording it for peers comes with the full builders.

#include "objects/groupcmd.h"
#include "objects/object.h"

#include <cstdint>
#include <string_view>

namespace zq {

// While on, the host records group and build-list changes for the clients.
extern bool g_cmdRecording;

class CGroupCmdUtils {
public:
    // Starts a command of the code at (x, y), taken as 16-bit values, for the object; null (and
    // nothing started) for a code outside the table or without an object.
    static _GROUPCMD* addCmdWithParams(int32_t x, int32_t y, int32_t code, _OBJECT* object);
    // Sets the four parameters of the started command, each taken as a 16-bit value
    // (kCmdParamUnset: not given); the valid bits follow parameters 2 to 4.
    static void setCmdParams(int32_t p1, int32_t p2, int32_t p3, int32_t p4);
    // Sets one of the two texts of the started command, cut to 255 characters.
    static void setCmdText(int32_t slot, std::string_view text);
    // Appends the started command to the object's (group's) list as its last command and makes it
    // the object's current command; null when none was started for this object.
    static _GROUPCMD* finishCmd(_OBJECT* object);
    // Whether an operating-mode switch may be queued for the object.
    static bool canQueueModeSwitch(const _OBJECT* object);
    // Upgrades the object's upgrade slot with the item row; false until upgrade slots are built.
    static bool upgradeUpgradeSlot(_OBJECT* object, int32_t row);
};

}  // namespace zq
