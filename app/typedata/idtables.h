#pragma once
// The fixed id/name tables of the game, built before main and emptied at exit: the native handler
// names of the item database, the object types, the type picker with its category headings, the
// group-command and object-command codes, the tile-group commands and the layout alignments.

#include "zqgen_lib/itemdb/idstring.h"

namespace zq {

// "fn:" texts of the item database -> handles of the native handlers (handlerTable()).
extern CIdString g_idsHandler;
// Object type names (GROUP_..., EMITTER_...) -> object type numbers.
extern CIdString g_idsGroup;
// The type picker: four categories, each a heading row (id -1) followed by its types.
extern CIdString g_idsGroupPick;
// Group-command names -> group-command codes.
extern CIdString g_idsGroupCmd;
// Object-command names -> object-command codes.
extern CIdString g_idsCmd;
// The first word of a tile-group command -> its code (0 .. 14).
extern CIdString g_idsTileCommand;
// The "align" attribute of the frame layout -> alignment code (tl 1 .. br 9).
extern CIdString g_idsAlign;

// The heading row of a picker category: "--", the word right-aligned in 21 characters, a blank
// and 25 dashes.
const char* groupPickHeading(const char* category);

}  // namespace zq
