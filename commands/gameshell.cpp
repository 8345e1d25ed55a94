// The installed game shell and the quiet default that answers before the application installs one.
#include "commands/gameshell.h"

namespace zq {

namespace {

// Keeps one process-wide pointer to the active shell with a default object behind it, so
// gameShell() has a shell to return before the application installs one. The default remembers the
// tick, speed and pause it is given, ignores the other commands and answers the remaining queries
// with fixed values. Installing a shell only redirects the pointer: no state is carried over, and
// the default shows its last values again once null is installed.
class QuietShell final : public IGameShell {
public:
    int32_t gameTick() const override { return m_tick; }
    void setGameTick(int32_t tick) override { m_tick = tick; }
    void resetGameClock() override { m_tick = 0; }
    // No time passes here: the tick moves only through setGameTick and resetGameClock.
    void updateGameClock() override {}
    int32_t frameCounter() const override { return 0; }
    float gameSpeed() const override { return m_speed; }
    void setGameSpeed(float factor) override { m_speed = factor; }
    void stepGameSpeed(int32_t) override {}
    bool isPaused() const override { return m_paused; }
    void setPaused(bool paused) override { m_paused = paused; }
    int16_t netLogMode() const override { return 0; }
    void netLog(const char*) override {}
    void progressPrint(const char*) override {}
    bool isDedicatedServer() const override { return false; }
    CScript* gameScript() override { return nullptr; }
    bool runCustomScript(bool, const char*) override { return false; }
    int32_t levelCount() const override { return 0; }
    const char* levelName(int32_t) const override { return ""; }
    void setCurrentLevel(int32_t) override {}
    void loadLevelObjects(const char*) override {}
    bool isPartyEnabled(int32_t) const override { return true; }
    const char* gameFolder() const override { return "."; }
    void postStartGame(const char*, const char*) override {}
    void resumeIfNoPlayerPaused() override {}
    void setSessionKilled() override {}
    void setForcedInterface(bool) override {}
    void setForcedMouse(bool) override {}
    void setLevelInitialising(bool) override {}
    void setScrollPos(int32_t, int32_t) override {}
    bool clientDebugRequests() const override { return false; }

private:
    int32_t m_tick = 0;
    float m_speed = 1.0f;
    bool m_paused = false;
};

QuietShell g_quietShell;
IGameShell* g_shell = &g_quietShell;

}  // namespace

IGameShell& gameShell()
{
    return *g_shell;
}

void installGameShell(IGameShell* shell)
{
    // Only the pointer is kept, so the shell must stay alive until it is replaced; references
    // obtained earlier still lead to the former shell.
    g_shell = shell ? shell : &g_quietShell;
}

}  // namespace zq
