#pragma once
// The script functions over the map and the diamond grid buildings stand on (map::, mapdiamond::),
// the record filter of integer arrays ("array.int.filterRecords") and the battle-outcome estimate
// over squads given by their opsids (simBattle::).

#include "zqscript_lib/script.h"

#include <cstdint>

namespace zq {

class CScriptVarArray;

// The callback of one of these functions by its script name; null for other names.
ScriptCommandCallback MapFunction(const char* name);

// Thins out an integer array of records (valuesPerRecord values each; the values at indices
// opsidAt, xAt and yAt of a record are an opsid and a pixel point) by the live objects near each
// record: method 1 keeps the records whose opsid stands within 64 of their point, method 2 drops
// them, method 3 drops the records whose point lies farther than radius from (cx, cy) and the
// records whose opsid stands within radius of (cx, cy). Other methods, fewer than one value per
// record and indices outside the record change nothing; a partial record at the end stays.
void filterRecords(CScriptVarArray& array, int32_t method, int32_t valuesPerRecord, int32_t opsidAt, int32_t xAt,
                   int32_t yAt, int32_t cx, int32_t cy, int32_t radius);

// The estimated outcome for party p of a fight between the squads of the listed opsids: a squad
// hostile to p (p > 0) is on side B, every other one on side A with its strength times
// energyFactor. 1 when side B loses the larger share, -1 when side A does, 0 on a tie; elapsedMs
// receives the simulated milliseconds. Parties outside 0..8 answer 0 and simulate nothing.
int32_t simBattleDo(int32_t party, const CScriptVarArray& opsids, float energyFactor, int32_t* elapsedMs);
// The highest damage rate side A deals in the first two 1 ms steps of that fight (no factor).
float simBattleMaxDps(int32_t party, const CScriptVarArray& opsids);

}  // namespace zq
