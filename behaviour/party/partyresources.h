#pragma once
// Party resources: the silos of a party's main resource network and the purchase of a silo
// rocket, a network near its capacity, refining one resource into yellow, the conversion
// progress one object gathers on another, and the party's objects under attack.

#include "objects/records/object.h"

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int16_t kTypeSilo = 489;
inline constexpr int16_t kTypeSiloRocket = 875;
// The silo's state word (sHandlerWord): ready, building a rocket, rocket ready.
inline constexpr int16_t kSiloIdle = 1;
inline constexpr int16_t kSiloBuilding = 1020;
inline constexpr int16_t kSiloLoaded = 1021;
inline constexpr int32_t kMaxSiloStates = 32;
// The silo request that buys a rocket.
inline constexpr int32_t kRequestBuyRocket = 14;

// Silos among the resolving members of the party's main network: in state 1 (idle) or 1021
// (loaded), or all of them; 0 or null without a network.
int16_t do_party_countIdleSilos(int32_t party);
int16_t do_party_countLoadedSilos(int32_t party);
int16_t do_party_countSilos(int32_t party);
_OBJECT* do_party_getIdleSilo(int32_t party);
_OBJECT* do_party_getLoadedSilo(int32_t party);
// The state words of the party's silos in network order, at most 32.
void do_party_getSiloStates(int32_t party, std::vector<int16_t>& out);

// A client sends its request (275). Elsewhere: with an idle silo and a main network whose stock
// covers the price of type 875, the price is taken (the host sends 182) and the silo is asked to
// build the rocket (request 14); otherwise nothing changes. Parties outside 0..8 do nothing.
void do_silo_buyRocket(int32_t party);

// The object's network has a capacity at most 200 above its stock of yellow, blue, red or green.
bool do_obj_isNetworkNearlyFull(const _OBJECT* object);

// Refines up to `amount` of resource c (0 blue, 1 red, 2 green) of the object's party's main
// network into as much yellow (capped at the capacity); true when the network held some of c
// (then the object's refining word is c, mirrored, and event 356 fires). A client sends 278 and
// answers true. An amount of 0 or less, a resource outside 0..2 or no network answer false and
// change nothing.
bool do_obj_refine(_OBJECT* object, int32_t resource, int32_t amount);

// One conversion step of object a on object b (the converting unit's type handler); answers
// 2 (a's progress had reached its threshold), 1, 117 (half-way) or 127 / 255 (the threshold
// reached, 255 with a's column 468).
int32_t do_obj_addConversion(_OBJECT* a, _OBJECT* b);

// The objects of the party that are under attack, in object-list order.
std::vector<_OBJECT*> do_party_collectObjectsUnderAttack(int32_t party);

}  // namespace zq
