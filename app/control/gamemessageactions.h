#pragma once
// The client actions of the object, object-state, attribute, event and building-grid messages,
// registered once at start-up on the program's message layer.

namespace zq {

class CNetMsgDispatcher;

// Registers every object-message family on the dispatcher (each opcode has one action).
void RegisterGameMessageActions(CNetMsgDispatcher& dispatcher);

}  // namespace zq
