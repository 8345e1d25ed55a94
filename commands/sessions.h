#pragma once
// The network role of this machine and the life cycle of a session: create, join and quit.

#include <cstdint>

namespace zq {

bool css_isNetGame();
bool css_isHost();
bool css_isClient();

// Ends any session, then hosts one with the given name: slot 0 becomes the local player's (used,
// address 0, port 0), every other slot is free. The master address list names where the session
// is announced (none: null or empty).
bool css_createSession(const char* name, const char* masterAddresses);

// Ends any session, then joins the one at the address and port as a client; the local player's
// slot is -1 until the host assigns one.
bool css_joinSession(int32_t address, uint16_t port);

// Leaves the session: the player slots reset, both write buffers and the receive queue emptied,
// every role flag and quit-on-empty cleared, the execution sync flag cleared, the received object
// map reset.
void css_quit();

}  // namespace zq
