#pragma once
// The presentation messages a client replays without changing the game state: effects at map
// points, the laser-impact visual, the in-game video table and the route-map debug copies.

namespace zq {

class CNetMsgLayer;

// Registers their receivers with the layer's dispatcher.
void installEffectMessages(CNetMsgLayer& layer);

}  // namespace zq
