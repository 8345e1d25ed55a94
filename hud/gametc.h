#pragma once
// CGameTC: the game text container, a store of 15 plain text lines (chat messages, information
// lines) that leave one by one: every line period of game time the oldest line is removed. A
// first line added to an empty store always stays one whole period.

#include <cstdint>

#include "gui/text/textcontainer.h"
#include "zqgen_lib/time/ticker.h"

namespace zq {

class CGameTC : public CTextContainer {
public:
    static constexpr int32_t kLines = 15;
    static constexpr int32_t kDefaultLinePeriodMs = 15000;

    CGameTC();
    ~CGameTC() override = default;

    // Adds text; into an empty store the line period starts anew.
    void print(const char* text);
    // The per-frame step with the game frame time (0 while the game is paused): each completed
    // period removes the first line and starts the next period with the current length.
    void expire(int32_t ms);

    int32_t lLinePeriodMs = kDefaultLinePeriodMs;

private:
    void restartTicker();

    _ticker m_lineTicker;
};

// The program's game text container.
extern CGameTC g_gameTC;
void GameTCAddText(const char* text);
void GameTCExpire(int32_t ms);

}  // namespace zq
