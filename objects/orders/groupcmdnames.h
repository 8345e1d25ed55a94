#pragma once
// The group-command name table, built before main: the names of the debug texts of objects and
// command queues (groupCmdName).

#include "zqgen_lib/itemdb/idstring.h"

namespace zq {

// Group-command names -> group-command codes, in registration order (a look-up finds the first
// registration).
extern CIdString g_idsGroupCmd;

}  // namespace zq
