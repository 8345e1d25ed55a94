#pragma once
// Session control and the outgoing game-message packages as the shell's commands and frames use
// them, and the local player. Sessions are not part of this build yet: the machine plays alone
// and every call is logged.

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

// The scheduled package (stamped with the tick, host only) and the immediate package.
void netmsgBegin(int16_t code);
void netmsgFlush();
void netmsgBeginImm(int16_t code);
void netmsgPutShortImm(int16_t value);
void netmsgFlushImm();
// Executes the received packages that are due.
void netmsgProcessQueue(int32_t mode);

}  // namespace zq
