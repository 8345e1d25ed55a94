#pragma once
// The fixed id/name tables of the game, built before main and emptied at exit: the native handler
// names of the item database, the object types, the type picker with its category headings and
// the object-command codes. The group-command, tile-command and alignment tables belong to the
// folders that read them (objects/orders, map/tilegroups, zqgen_lib/markup); their headers,
// included here, declare them.

#include "map/tilegroups/tilecommandnames.h"
#include "objects/orders/groupcmdnames.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/markup/aligntable.h"

namespace zq {

// "fn:" texts of the item database -> handles of the native handlers (handlerTable()).
extern CIdString g_idsHandler;
// Object type names (GROUP_..., EMITTER_...) -> object type numbers.
extern CIdString g_idsGroup;
// The type picker: four categories, each a heading row (id -1) followed by its types.
extern CIdString g_idsGroupPick;
// Object-command names -> object-command codes.
extern CIdString g_idsCmd;

// The heading row of a picker category: "--", the word right-aligned in 21 characters, a blank
// and 25 dashes.
const char* groupPickHeading(const char* category);

}  // namespace zq
