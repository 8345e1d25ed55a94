#pragma once
// The reference vectors of an object and its holder set. Each of the three vectors is an object set
// made on its first add; the host records its changes for the clients (175 to 179) when asked to,
// and the clients' receivers apply them with mirroring off. Holders move what they hold from
// vector 0 (inside) to vector 2 (leaving).

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CObjectVector;

// The reference vectors of an object: 0 to 2.
inline constexpr int32_t kReferenceVectors = 3;

// Frees the object's three reference vectors and its holder set (its deletion).
void clearReferenceVectors(_OBJECT* object);

// The holder set: the holders that hold the object, kept by the load paths and left when a holder
// lets the object out of its vector 0. Sends nothing.
void do_obj_addHolder(_OBJECT* object, const _OBJECT* holder);
void do_obj_removeHolder(_OBJECT* object, const _OBJECT* holder);
// Number of live holders of the object (offset 1792).
int32_t holderCount(const _OBJECT* object);

// Vector n of the holder; null for a vector not yet made or a number outside 0..2.
CObjectVector* do_obj_getCol(const _OBJECT* holder, int32_t vector);
// Number of entries of vector n (0 without vector).
int32_t do_obj_getColCount(const _OBJECT* holder, int32_t vector);
// Whether the object's membership bit is set in vector n.
bool do_col_contains(const _OBJECT* holder, int32_t vector, const _OBJECT* object);

// Adds the object to vector n (made when missing) unless it is a member; the host sends
// NETMSG_COL_ADD when it appended and mirror is set.
void do_col_add(_OBJECT* holder, int32_t vector, _OBJECT* object, bool mirror);
// Removes the object's entry when it is a member; NETMSG_COL_REMOVE when removed and mirror is set.
void do_col_remove(_OBJECT* holder, int32_t vector, const _OBJECT* object, bool mirror);
// Removes the entry at a position; the host sends NETMSG_COL_REMOVEAT whenever one was removed.
void do_col_removeAt(_OBJECT* holder, int32_t vector, int32_t position);
// Empties vector n; NETMSG_COL_CLEAR when mirror is set.
void do_col_clear(_OBJECT* holder, int32_t vector, bool mirror);
// Drops the entries that no longer resolve; NETMSG_COL_COLLAPSE when mirror is set.
void do_col_collapse(_OBJECT* holder, int32_t vector, bool mirror);

// The reference at a position of a vector; an empty reference outside the vector.
_REFOBJ do_col_get(const _OBJECT* holder, int32_t vector, int32_t position);
// The first entry of a vector that resolves; null when none.
_OBJECT* do_col_first(const _OBJECT* holder, int32_t vector);

// Moves as many held objects as the holder answers to request 12 from vector 0 to vector 2: each
// time the first entry that resolves (both moves mirrored). Entries that do not resolve stay.
void do_col_moveByRequest(_OBJECT* holder);
// Releases group g of the held objects: with G the group size (column 346 value 2) and k the
// answer to request 12, groups below k / G move G objects, group k / G the rest, later ones none.
// A holder without group size (G 0) holds one group: group 0 moves all k.
void do_col_releaseGroup(_OBJECT* holder, int32_t group);

}  // namespace zq
