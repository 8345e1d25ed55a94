#pragma once
// Centring a party's view on a map point: the host tells the clients, and the local party's view
// moves (kept inside the map).

#include <cstdint>

namespace zq {

// On the host writes NETMSG_SETSCROLLCENTERPOS {party, x, y}; when the party is the local
// player's, the view is centred on (x, y) as far as the map allows.
void setScrollCenterPos(int32_t x, int32_t y, int16_t party);

}  // namespace zq
