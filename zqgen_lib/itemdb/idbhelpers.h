#pragma once
// The game's item database of object types and the helpers that read its fixed properties.
// Every helper answers 0, 0.0 or null when the item, the property or the sub-cell is absent.

#include <cstdint>

#include "zqgen_lib/itemdb/itemdb.h"

namespace zq {

// The item database of object types, read from "bmdb.idb" at start-up.
extern CItemDb g_itemDb;

// Fixed property numbers of the object-type table that the helpers read.
constexpr int16_t kIdbColRandomLong = 505;
constexpr int16_t kIdbColStrings = 162;
constexpr int16_t kIdbColStringsStride = 5;
constexpr int16_t kIdbColPairs = 126;

float idbGetRandomFloat(int16_t item, int16_t property);
int32_t idbGetRandomLongCol505(int16_t item);
// Text value n × 5 of property 162.
const char* idbGetStringCol162(int16_t item, int16_t n);
// In property 126 read as pairs (values 2i, 2i + 1): the first i whose value 2i equals x; -1 when none.
int32_t idbFindPairIndex(int16_t item, int32_t x);
int32_t idbGetSubLong2(int16_t item, int16_t property, int16_t n);
float idbGetSubFloat3(int16_t item, int16_t property, int16_t n);
int32_t idbGetSubRandomLong4(int16_t item, int16_t property);
float idbGetSubRandomFloat(int16_t item, int16_t property, int16_t i);

// Installs the game's three value sources (long parameter, float parameter, choice) into `db`.
void idbSetSources(CItemDb& db, CItemDb::LongParameterSource longSource, CItemDb::FloatParameterSource floatSource,
                   CItemDb::ChoiceSource choiceSource);

// The value journal of g_itemDb: save a cell's value before a script changes it ...
void idbBackupCellValue(CIDbCell* cell);
// ... and restore the saved values before the next level is set up.
void idbRestoreCellValues();

}  // namespace zq
