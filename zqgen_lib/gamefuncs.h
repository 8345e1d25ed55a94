#pragma once
// Small functions the whole game shares: the counted text copy, vector and rectangle tests, the
// hostility test of two parties and the look-up of small name tables.

#include <atomic>
#include <cstdint>

namespace zq {

// Bytes held by counted text copies (the "StrDupMem" statistics): every copy adds its length
// plus one, every release subtracts the same.
extern std::atomic<int32_t> g_strDupMemBytes;

// A heap copy of the text (null for null), counted in g_strDupMemBytes. Release it with strFreeMem.
char* strDupMem(const char* text);
// Frees a counted copy and takes its bytes off the count.
void strFreeMem(char* text);

// Length of a float vector, single precision.
float vectorLength(float x, float y);
// Whether the point lies in the rectangle spanned by the two corners (any order), bounds included.
bool isPointInRectF(float x, float y, float x1, float y1, float x2, float y2);
// Moves value towards target by step; stops at the target.
void approachValue(float& value, float target, float step);

// The party relation matrix: the byte of party A towards party B. 0 is hostile, 1 neutral, 16 self,
// 32 hostile when A has the lower number, 33 hostile when A has the higher.
inline constexpr int32_t kPartyCount = 9;
using PartyRelationMatrix = uint8_t[kPartyCount][kPartyCount];

// Whether A treats B as hostile; parties 0 and below (and outside the matrix) never are.
bool isPartyHostile(const PartyRelationMatrix& relations, int32_t a, int32_t b);
// Whether the relation of A towards B is any of the hostile ones (0, 32, 33).
bool isPartyHostileEitherWay(const PartyRelationMatrix& relations, int32_t a, int32_t b);

// One entry of a small name table; a table ends with { -1, nullptr }.
struct _VALUENAME {
    int32_t value;
    const char* name;
};

// The value of the first entry whose name equals name exactly (case-sensitive); -1 when absent.
int32_t findValueByName(const char* name, const _VALUENAME* table);

// The field names of the graphics list files.
extern const _VALUENAME g_gfxListFieldNames[];

}  // namespace zq
