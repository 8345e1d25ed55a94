#pragma once
// The party colours: the base colour of each party with its four brightness factors and their
// start values, the vivid and neutral shades derived from it, the mirrored colour setter and the
// colour an object is drawn with.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The ARGB base colour of each of the nine parties.
extern uint32_t g_partyColors[9];
// The second brightness factor of each party (the one partyColorScaledA multiplies by).
extern float g_partyColorFactor2[9];

// The two derived shade tables (vivid: full saturation at half lightness; neutral: the saturation
// and lightness of party 1's colour brightened six times; a grey keeps its colour in both) and the
// other three per-party factors (factor 1 scales C, factor 4 scales B, factor 3 is only kept); the
// save game keeps all seven tables.
extern uint32_t g_partyColorShades[9];         // vivid
extern uint32_t g_partyColorShadesMinimap[9];  // neutral
extern float g_partyColorFactor1[9];
extern float g_partyColorFactor3[9];
extern float g_partyColorFactor4[9];

// The start colour of a party (0 outside 0..8).
uint32_t partyColorDefault(int32_t party);

// Hands the base colours and their factors to the graphics engine, which blends party-coloured
// min-tiles with them; at start-up and whenever they change.
void installGfxPartyColors();

// The base colour scaled by factor 1 (C) or factor 4 (B), channels capped at 255; 0 outside 0..8.
uint32_t partyColorScaledC(int32_t party);
uint32_t partyColorScaledB(int32_t party);
// The stored shades (0 outside 0..8).
uint32_t getVividShade(int32_t party);
uint32_t getNeutralShade(int32_t party);

// Derive a party's (or every party's) shade again and hand the table to the graphics engine.
void updateNeutralColorShades(int32_t party);
void updatePartyColorShades(int32_t party);
void updateAllNeutralColorShades();
void updateAllPartyColorShades();
// Forgets the neutral reference (taken again on the next neutral update).
void resetNeutralColorReference();

// Sets the party's colour (party 0..8, else nothing): the host first sends 76; then the colour is
// stored, its shades derived and the graphics engine gets the table.
void do_party_setColor(int32_t party, uint32_t colour);
// The object's own colour when it has one (lColor not 0); else its party's colour with red, green
// and blue multiplied by the class-3 factor (type class 3) or the other objects' factor, each
// clamped to 255, alpha kept. 0 outside the parties.
uint32_t do_obj_getPartyColor(const _OBJECT* object);

}  // namespace zq
