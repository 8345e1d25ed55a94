// The game speed: its table, its steps and the factor mirrored to the clients.
#include "app/frame/gamespeed.h"

#include "app/frame/gametick.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/chatline.h"
#include "commands/session/sessions.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zq {

int16_t g_speedIndex = kDefaultSpeedIndex;

void SetGameSpeed(int16_t step)
{
    // Adding the table size before the modulo keeps the sum from going negative: from index 0, (0
    // + 13) % 14 gives 13, so one step slower than 0.1 wraps to 256.
    if (step == -1)
        g_speedIndex = int16_t((g_speedIndex + kSpeedStepCount - 1) % kSpeedStepCount);
    else if (step == 1)
        g_speedIndex = int16_t((g_speedIndex + 1) % kSpeedStepCount);
    SetSpeedFactor(kSpeedFactors[g_speedIndex]);
    char text[64];
    // Prints the factor after clamping, halved: the default index 4 holds 2.0 and shows as "speed
    // = 1.0...".
    std::snprintf(text, sizeof text, "speed = %.1f...", double(g_speedFactor * 0.5f));
    chatPrintInfo(text);
}

bool SetSpeedFactor(float factor)
{
    // This has to come before the clamp: every comparison with NaN is false, so std::clamp would
    // let it through into the clock.
    if (!std::isfinite(factor)) {
        dbgLog("[W] speed factor refused: not a finite number\n");
        return false;
    }
    g_speedFactor = std::clamp(factor, kMinSpeedFactor, kMaxSpeedFactor);
    if (css_isHost()) {
        NetMsg<NETMSG_SETGAMESPEED> msg;
        msg.speedFactor = g_speedFactor;
        msg.tick = lCurrentTick;
        netmsgWrite(netmsgLayer(), NetStream::Scheduled, msg);
    }
    return true;
}

}  // namespace zq
