// Ctrl+Tab through the console views and Ctrl+V pasting.
#include "app/console/consolekeys.h"

#include "app/devtools/developermode.h"
#include "app/frame/gamewindow.h"
#include "gui/manager/guimanager.h"
#include "platform/window/clipboard.h"
#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"

#include <optional>
#include <string>

namespace zq {

// Turns two key presses into console actions: Tab steps a pair of view flags through a three-state
// cycle, and pasting hands the clipboard's text on, one byte at a time, to the receiver that the
// same flags select.
void CycleConsoleViews()
{
    if (g_debuggerView) {
        g_debuggerView = false;
        g_consoleView = true;
        return;
    }
    if (g_consoleView) {
        g_consoleView = false;
        return;
    }
    g_debuggerView = true;
}

void OnTabKey(uint32_t modifiers)
{
    if (g_devLevel < kDevLevelKeys || !(modifiers & kModifierCtrl))
        return;
    CycleConsoleViews();
}

void PasteClipboardText(platform::WindowHandle window)
{
    const std::optional<std::string> text = platform::clipboard().getText();
    if (!text)
        return;
    // Read once before the loop, so the whole text goes to one receiver.
    const bool toConsole = IsConsoleViewShown();
    platform::WindowSystem* system = platform::WindowSystem::current();
    for (const char c : *text) {
        // The step through unsigned char keeps high bytes positive: 0xE4 arrives as 228, not -28.
        const int32_t character = static_cast<unsigned char>(c);
        if (!toConsole)
            GuiOnChar(character);
        else if (system)
            system->postMessage(window, platform::WM_CHAR, uint64_t(character), 1);
    }
}

}  // namespace zq
