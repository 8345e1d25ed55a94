#pragma once
// Building complexes: the tile group "Complex_<type name>" of a building type describes how the
// building snaps onto the building grid ("c_snap"), where its objects stand ("c_objects"), where
// its picture sits ("c_display"), its control points ("c_controls") and its variants ("CTYPE_xx").
// Read from here: the diamond size and snap offset (cached for the run), snapped and display
// positions, the placement test, the variant to build, control points, the objects a complex
// brings along (the tile command "ADDOBJECTS") and the build effect of a building's complex.

#include "objects/records/object.h"

#include <cstdint>
#include <vector>

namespace zq {

class CTileGroup;

// The holder of the complex operations; they are free functions over the tile groups.
class CBuildingsComplexSystem {
public:
    virtual ~CBuildingsComplexSystem() = default;
};

// The coordinate of "no position".
inline constexpr int32_t kComplexNoPosition = 2147483647;
// Control-point kinds of complexGetControlPoint.
inline constexpr int32_t kControlPointMouseCenter = 1;
inline constexpr int32_t kControlPointObject = 2;
// The hub type: it is placed onto a unit standing where it goes.
inline constexpr int32_t kComplexHubType = 684;

// The type's complex in the first tile-set slot that has it (the slot in `slot` when given);
// null when the type has no name or no slot has the complex.
CTileGroup* complexFind(int32_t type, int16_t* slot = nullptr);

// 1..5 from the number of "c_snap" tiles (1, 4, 8, 12, 16); 0 without complex or "c_snap"
// (cached), and 0 with an error naming the type for any other count (not cached).
int32_t complexGetDiamondSize(int32_t type);
// (0, 0) for units (class 1); else the offset from the snapped point to the centre of the
// complex's objects. (kComplexNoPosition, kComplexNoPosition) without complex, or, with an error
// naming the type, when "c_snap" or "c_objects" is missing or empty (then not cached).
void complexGetSnapOffset(int32_t type, int32_t& x, int32_t& y);
// The point a building of the type placed at (x, y) stands at: a hub first moves onto the unit it
// finds; the point snaps to the nearest cell-edge middle of the doubled building-grid lattice and
// takes the type's snap offset (none for a type without a position).
void complexSnapPosition(int32_t type, int32_t x, int32_t y, int32_t& sx, int32_t& sy);
// The map point of the first selectable unit (class 1) within 200 of (x, y); false, and
// (kComplexNoPosition, kComplexNoPosition), when none stands there.
bool complexFindHubUnit(int32_t x, int32_t y, int32_t& hx, int32_t& hy);
// The offset of "c_display" from the centre of "c_objects"; (0, 0) without "c_display".
void complexGetDisplayOffset(int32_t type, int32_t& dx, int32_t& dy);
// The snapped position plus the display offset.
void complexGetDisplayPosition(int32_t type, int32_t x, int32_t y, int32_t& px, int32_t& py);
// Whether a building of the type can stand at (x, y): the "checkTile" probe fits at every point of
// its footprint diamond; a hub needs a unit to stand on.
bool complexCanPlace(int32_t type, int32_t x, int32_t y);
// Whether the "checkTile" probe does not fit at the snapped diamond of (x, y).
bool complexIsDiamondOccupied(int32_t x, int32_t y);
// The first variant of the complex with the cell it goes to for the wanted cell; fits tells
// whether the level takes it there (a hub: whether a unit stands in its building-grid cell).
// Null, fits untouched, for a complex without sub-groups.
CTileGroup* complexPickVariant(int32_t cellX, const CTileGroup& complex, int32_t type, int32_t cellY, int16_t slot,
                               bool& fits, int32_t* variantCellX = nullptr, int32_t* variantCellY = nullptr);
// The 32-unit cell of the variant for the wanted cell: measured from its "c_mousecenter" and
// moved so that its first snap tile lies on the building-grid lattice.
void complexGetVariantCell(const CTileGroup& variant, int32_t cellX, int32_t cellY, int32_t& outX, int32_t& outY);
// The centre of the variant's first snap tile relative to its top-left; false without one.
bool complexGetSnapTileOffset(const CTileGroup& variant, int32_t& dx, int32_t& dy);
// A control point of the complex (kind 1 the mouse centre, 2 the point of the type's objects,
// others "c_controls"), relative to the named sub-group (null: the complex); false, x and y
// untouched, when the named group or (kind 2) the type's entry is missing.
bool complexGetControlPoint(const char* name, const CTileGroup& complex, int32_t kind, int32_t type, int32_t& x,
                            int32_t& y);
// "ADDOBJECTS": creates the objects the variant's "c_objects" lists, the variant's top-left at
// (x, y), for the party; only on the host and in single play.
void complexCreateObjects(const CTileGroup& variant, int32_t x, int16_t party, int32_t y);
// The objects of the group (named after a type) and of its sub-groups, at the origin; the first
// of a level takes the control code (when given) and is the parent of those below.
void complexCreateObjectsOfGroup(const CTileGroup& group, int16_t party, int32_t originX, int32_t originY,
                                 const char* code, _OBJECT* parent);
// The objects the running tile command created; the caller empties it before the command.
std::vector<_OBJECT*>& complexCreatedObjects();

// The variant sub-group ("CTYPE_..") of the complex placed with its tile (tx, ty) inside; null
// when none stands there.
CTileGroup* complexVariantAt(const CTileGroup& complex, int32_t tx, int32_t ty);

// Raises the build effect ("c_bc" of the variant "CTYPE_  ") of the object's complex: at once
// with full, else in n steps; the host tells the clients (NETMSG_ADDBUILDEFFECT).
void do_obj_addBuildEffect(_OBJECT* object, int16_t n, bool full);

// Makes the running level's tile commands create the objects of "ADDOBJECTS" and hand
// "REMOVEGROUP" to the owning building.
void installComplexTileCommands();

// Forgets the cached diamond sizes and snap offsets (tests that load other tile sets).
void complexResetCaches();

}  // namespace zq
