#pragma once
// The host's mirrors of state the clients cannot work out themselves: a resource network's stored
// amounts (NETMSG_NW_UPDATE), one network or every network of a party, its line in the network
// log, and the point a unit drives to (NETMSG_DRIVETODESTINATION).

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// On the host: NETMSG_NW_UPDATE with the network index and its four stored amounts (green, red,
// blue, yellow). Nothing for an index without network, or off the host.
void netmsgNwUpdate(int16_t networkIndex);
// On the host: NETMSG_NW_UPDATE for every network whose key (its owning party) is the key, in
// network order.
void netmsgNwUpdateByKey(int16_t key);
// On the host: the object's drive target (its route point) for the clients, which take it as the
// point they drive to (state 3).
void netmsgDriveToDestination(const _OBJECT& object);
// When the network log is on: the network's " -> i:..." line (its stock, party and members).
void netmsgLogNetwork(int16_t networkIndex);

}  // namespace zq
