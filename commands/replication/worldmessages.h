#pragma once
// The party, world and presentation messages a client replays from its host: party values,
// relations and colours, the view, camera and cinema bars, the content logs and the game dialog,
// the amounts of the resource networks and the objects joining or leaving them, the reset of the
// object world, ghost buildings, removed building tiles, layer-object heights, game events, the
// parties' research queues and opened fog.

namespace zq {

class CNetMsgLayer;

// Registers their receivers with the layer's dispatcher.
void installWorldMessages(CNetMsgLayer& layer);

}  // namespace zq
