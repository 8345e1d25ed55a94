#pragma once
// The network role of this machine and the session control the shell calls.

#include <cstdint>

namespace zq {

bool css_isNetGame();
bool css_isHost();
bool css_isClient();

// Creates a session as its host with the given name (flags 0).
bool css_createSession(const char* name, int32_t flags);

}  // namespace zq
