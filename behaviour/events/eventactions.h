#pragma once
// The client's actions of the event, timer, animation and dme messages.

namespace zq {

class CNetMsgDispatcher;

// Registers the client actions of the animation channel, timer, spawn height, dme, animation state
// and tile-group animation messages.
void RegisterEventActions(CNetMsgDispatcher& dispatcher);

}  // namespace zq
