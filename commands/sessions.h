#pragma once
// The network role of this machine and the session control the shell calls.

#include <cstdint>

namespace zq {

bool css_isNetGame();
bool css_isHost();
bool css_isClient();

// Creates a session as its host with the given name (flags 0).
bool css_createSession(const char* name, int32_t flags);

// Leaves the session: both write buffers and the receive queue emptied, the execution sync flag
// cleared, the received object map reset.
void css_quit();

}  // namespace zq
