#pragma once
// GuiHost: what the menu GUI asks of the application around it (the engine to draw through, the
// pointer, the frame time, the screen size, the loading screen, the menu script's thread and the
// language texts). The application installs one at start-up; without one the GUI frame draws
// nothing but keeps its counters.

#include <cstdint>

namespace zq {

class CGfxEngine;
class CScriptThread;
class CTextItemDb;

class GuiHost {
public:
    virtual ~GuiHost() = default;
    virtual CGfxEngine* engine() = 0;
    virtual int32_t pointerX() = 0;
    virtual int32_t pointerY() = 0;
    virtual int32_t frameMs() = 0;
    virtual int32_t screenWidth() = 0;
    virtual int32_t screenHeight() = 0;
    virtual void drawLoadingScreen() = 0;
    // The thread scripted actions are linked to; null when the menu script is not running.
    virtual CScriptThread* scriptParent() = 0;
    virtual const CTextItemDb* languageTexts() = 0;
    // The menu cursor at the pointer position the frame last stored; the host draws it or not.
    virtual void drawCursor(int32_t x, int32_t y)
    {
        (void)x;
        (void)y;
    }
};

void SetGuiHost(GuiHost* host);
GuiHost* GetGuiHost();

}  // namespace zq
