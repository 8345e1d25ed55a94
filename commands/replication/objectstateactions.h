#pragma once
// The client actions of the object state messages that the other families leave: hits, kills,
// destroyed buildings and reloads, complex codes, preferred targets, command groups, formation
// data, reference vectors, timer pauses, build lists, directions and drive destinations, and the
// effect and emitter switches. Each checks what it reads, logs and skips a bad message, and applies the
// host's value through the same operation without sending anything back.

namespace zq {

class CNetMsgDispatcher;

void RegisterObjectStateActions(CNetMsgDispatcher& dispatcher);

}  // namespace zq
