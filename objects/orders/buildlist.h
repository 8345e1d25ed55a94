#pragma once
// The build list of an object: up to 16 queued unit types, each with a count, a value and a tag,
// kept packed from the front (160 bytes, saved with the object). Adding reserves bound supply.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zq {

inline constexpr int32_t kBuildListEntries = 16;

struct _BUILDLIST {
    int16_t sTypes[kBuildListEntries];   // 0: 0 marks a free entry
    int16_t sCounts[kBuildListEntries];  // 32
    int16_t sValues[kBuildListEntries];  // 64
    int32_t lTags[kBuildListEntries];    // 96
};
static_assert(sizeof(_BUILDLIST) == 160 && std::is_standard_layout_v<_BUILDLIST>);
static_assert(offsetof(_BUILDLIST, sCounts) == 32 && offsetof(_BUILDLIST, sValues) == 64 &&
              offsetof(_BUILDLIST, lTags) == 96);

// The object's build list; null without one.
_BUILDLIST* buildListOf(const _OBJECT* object);

// Queues one more of (type, tag) with the value; false when the list is full or the type is no
// item-database row.
bool addUnit2BuildList(int16_t type, _OBJECT* object, int32_t tag, int16_t value);
// Takes one of (type, tag) off the list; the list is freed when no entry has a count left.
void subUnitFromBuildList(int16_t type, int32_t tag, _OBJECT* object);

// Queries.
int32_t buildListFind(const _BUILDLIST* list, int16_t type, int32_t tag);
int32_t buildListFirstFree(const _BUILDLIST* list);
int32_t buildListCountOfType(const _BUILDLIST* list, int16_t type);
// The first entry with a count: its index (-1 none), type, tag and value.
int32_t buildListFirstQueued(const _BUILDLIST* list, int16_t& type, int32_t& tag, int16_t& value);
// Moves the first entry to the end of the used entries.
void buildListRotate(_BUILDLIST* list);

// lObjAttribs2 bit 29: the object produces from its build list.
inline constexpr uint32_t kAttr2ProducesFromList = 1u << 29;
// What the object produces, left by the build-list step in the record: the type and the entry's
// value and tag (the tag kept at 16 bits), read and written as record views.
inline constexpr size_t kProducedType = 1376;
inline constexpr size_t kProducedValue = 1378;
inline constexpr size_t kProducedTag = 1394;

// Starts producing the first entry with a count: state 42, the produced type, value and tag, one
// fewer of it on the list; a selected object asks the interface to refresh. False without bit 29
// or without such an entry.
bool do_obj_buildListStep(_OBJECT* object);

// Cancels one queued unit of the type in a building of a resource network. A client asks the host
// (NETMSG_SUBUNITFROMBUILDLIST) and stops there; the host or a single-player game takes the unit
// off, refunds its price to the party's network and, unless the building charges no supply, frees
// the bound supply it held. 1 when handled; 0 without side effects for a building outside any
// network or a type not queued.
int32_t cancelBuildListUnit(_OBJECT* building, int16_t type);

// Refunds the price of every queued entry (price times count) to the party; frees the list.
void refundAndFreeBuildList(_OBJECT* object);

}  // namespace zq
