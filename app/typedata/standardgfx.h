#pragma once
// The standard graphics: the program-wide 2D and 3D graphics lists loaded from the sections
// "STANDARD_GFX", "DEBUG_GFX" and "STANDARD_GFX_3D" of "DynGFX.ini", each compacted into its own
// block, and the binding of the game's named fonts. Loaded once at initialisation; the exit
// unloads them.

#include "gfx/packs/gfxlist.h"

namespace zq {

extern CGfxList g_stdGfxList;
extern CGfxList g_std3DGfxList;
// The dynamically loaded graphics; filled and freed by the level code, emptied here before the
// standard graphics load.
extern CGfxList g_dynGfxList;

// Empties both the standard and the dynamic list, loads the 2D standard graphics and binds the
// 23 fonts to the glyph lists registered in the graphics resource list.
void LoadStandardGfx();
// Empties the 3D list and loads the 3D standard graphics.
void LoadStandard3DGfx();

// Frees the list's block and forgets its packs; the animation-table entries that pointed into the
// block are cleared first, so that no table entry is left pointing at freed memory.
void EmptyGfxList(CGfxList& list, AnimTables& tables);
// The three lists above emptied and the fonts unbound (the exit's unloading, before the graphics
// resource list is freed).
void UnloadStandardGfx();

}  // namespace zq
