// The GUI manager until the user-interface toolkit is part of the build.
#include "gui/guimanager.h"

#include "zqgen_lib/dbglog.h"

namespace zq {

// Keeps one manager, which the first GuiFrame creates and loads and DestroyGuiManager drops; the
// next frame then makes a new one with an empty list of shown panels. Mouse buttons and the wheel
// just write their numbers to the log, keys and characters are dropped, and no input reaches the
// manager.
std::unique_ptr<GuiManager> g_guiManager;
int32_t g_guiFrames = 0;

namespace {

void logInput(const char* name, int32_t a, int32_t b)
{
    dbgLog("(call) %s %d %d\n", name, int(a), int(b));
}

}  // namespace

GuiManager::GuiManager(CGfxEngineBrimel* gfx) : m_gfx(gfx)
{
}

GuiManager::~GuiManager() = default;

bool GuiManager::load()
{
    return true;
}

void GuiManager::showPanel(const char* name)
{
    // Null is stored as an empty name, because a std::string must not be built from null; repeated
    // names are kept.
    m_shown.emplace_back(name ? name : "");
}

void GuiFrame()
{
    if (!g_guiManager) {
        g_guiManager = std::make_unique<GuiManager>(nullptr);
        g_guiManager->load();
    }
    ++g_guiFrames;
}

void DestroyGuiManager()
{
    g_guiManager.reset();
}

void GuiOnLeftDown(int32_t x, int32_t y)
{
    logInput("GuiOnLeftDown", x, y);
}

void GuiOnLeftUp(int32_t x, int32_t y)
{
    logInput("GuiOnLeftUp", x, y);
}

void GuiOnRightDown(int32_t x, int32_t y)
{
    logInput("GuiOnRightDown", x, y);
}

void GuiOnRightUp(int32_t x, int32_t y)
{
    logInput("GuiOnRightUp", x, y);
}

void GuiOnLeftDblClick(int32_t x, int32_t y)
{
    logInput("GuiOnLeftDblClick", x, y);
}

void GuiOnMouseWheel(int32_t x, int32_t notches)
{
    logInput("GuiOnMouseWheel", x, notches);
}

void GuiOnKeyDown(int32_t)
{
}

void GuiOnChar(int32_t)
{
}

}  // namespace zq
