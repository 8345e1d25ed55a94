#pragma once
// The game-control requests of the built-in commands "dump" (command 51, sent at once) and
// "setMaxExecutionMs" (command 50, posted) travel on channel 0 of the message bus. Until the bus
// is part of the core library, they go to a sink the application installs; without one they do
// nothing.

#include <cstdint>
#include <vector>

namespace zq {

// payload: the bytes of the message (little-endian fields); sendNow: send at once, else post.
using ScriptGameControlSink = void (*)(const std::vector<uint8_t>& payload, bool sendNow);

void setScriptGameControlSink(ScriptGameControlSink sink);
void scriptGameControl(const std::vector<uint8_t>& payload, bool sendNow);

}  // namespace zq
