// The installed key and cursor source, and the idle one used until the window layer installs its
// own.
#include "platform/input/keystate.h"

#include <atomic>

namespace zq::platform {

namespace {

class IdleKeyState final : public IKeyState {
public:
    bool isKeyDown(int32_t) const override { return false; }
    bool isNumLockOn() const override { return false; }
    CursorPos cursorPos() const override { return {}; }
};

IdleKeyState g_idle;
std::atomic<IKeyState*> g_source{nullptr};

}  // namespace

IKeyState& keyState()
{
    IKeyState* source = g_source.load();
    return source ? *source : g_idle;
}

void setKeyState(IKeyState* source)
{
    g_source.store(source);
}

}  // namespace zq::platform
