#pragma once
// Session control as the shell's commands and frames use it, and the local player. Sessions are
// not part of this build yet: the machine plays alone and every call is logged.

#include <cstdint>

namespace zq {

// The local player: slot number, party and the "in session" byte.
struct LocalPlayer {
    int16_t number = 0;
    int16_t party = 1;
    uint8_t inSession = 0;
};
extern LocalPlayer g_localPlayer;

bool css_isSessionActive();
void css_setSessionStarted();
void css_set_quitOnEmptyPackageBuffer();
bool css_isQuitOnEmptyArmed();
void css_quitIfIdle();

}  // namespace zq
