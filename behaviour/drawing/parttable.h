#pragma once
// The part tables of the object types: the table the current animation state selects (columns
// 242, 243, 244 and 241), its triples {sprite index, channel, direction kind}, the sprite
// descriptors of column 162 (pass, frame ranges, direction divisor) and the type sprite lists,
// which the application loads and reaches through an installed lookup.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CIDbCell;
class CPureGfxList;

inline constexpr int16_t kColSpriteDescriptors = 162;
inline constexpr int32_t kPartValues = 3;
inline constexpr int32_t kDescriptorValues = 5;

// The passes a sprite is drawn in.
inline constexpr int32_t kPassNormal = 0;
inline constexpr int32_t kPassShadow = 1;
inline constexpr int32_t kPassColour = 2;

// The direction kinds of a part.
inline constexpr int32_t kDirectionDrive = 0;
inline constexpr int32_t kDirectionAim = 1;
inline constexpr int32_t kDirectionNone = 2;

struct PartEntry {
    int32_t sprite = 0;
    int32_t channel = 0;
    int32_t directionKind = 0;
};

struct SpriteDescriptor {
    int32_t pass = 0;
    int32_t framesPerBlock = 0;  // the sum of the frame ranges' lengths
    int32_t divisor = 1;         // directions per frame block, at least 1
};

// Value 8 of the object's current animation state (0 without one).
int32_t do_obj_getPartTable(const _OBJECT* object);
// The column a selector names: 0 column 242, 1 243, 2 244, 3 241; 0 for any other selector.
int16_t partTableColumn(int32_t selector);
// The part table the object's animation state selects; null when it selects none or the type has
// no such table.
const CIDbCell* objectPartTable(const _OBJECT& object);
// The number of whole triples of a table, and triple i.
int32_t partCount(const CIDbCell* table);
PartEntry partAt(const CIDbCell* table, int32_t index);

// The descriptor of the type's sprite index; false when the index has no whole entry of five values.
bool spriteDescriptor(int16_t type, int32_t index, SpriteDescriptor& out);

// The type sprite lists: sprite list `index` of the type, null when it has none.
using TypeSpriteListLookup = CPureGfxList* (*)(int16_t type, int32_t index);
// Installs the lookup (null: no type has sprite lists).
void setTypeSpriteListLookup(TypeSpriteListLookup lookup);
CPureGfxList* typeSpriteList(int16_t type, int32_t index);

}  // namespace zq
