// The game text container: chat and information lines that leave after their period.
#include "hud/gametc.h"

namespace zq {

CGameTC g_gameTC;

CGameTC::CGameTC()
{
    setMaxLines(kLines);
}

void CGameTC::restartTicker()
{
    m_lineTicker.period = lLinePeriodMs;
    m_lineTicker.elapsed = 0;
    m_lineTicker.repeat = false;
}

void CGameTC::print(const char* text)
{
    if (lastLine() <= 0)
        restartTicker();
    addText(text);
}

void CGameTC::expire(int32_t ms)
{
    m_lineTicker.advance(ms);
    if (!m_lineTicker.isRunning() || !m_lineTicker.hasExpired())
        return;
    removeFirstLines(1);
    restartTicker();
}

void GameTCAddText(const char* text)
{
    g_gameTC.print(text);
}

void GameTCExpire(int32_t ms)
{
    g_gameTC.expire(ms);
}

}  // namespace zq
