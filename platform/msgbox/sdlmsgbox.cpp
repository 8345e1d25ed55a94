// The SDL message box of a player's game and its fallback without a display.
#include "platform/msgbox/sdlmsgbox.h"

#include "platform/msgbox/headlessmsgbox.h"
#include "platform/window/windowsystem.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace zq::platform {

namespace {

struct Buttons {
    std::vector<SDL_MessageBoxButtonData> data;
};

// The buttons of a box type, left to right; Return presses the first, Escape Cancel (or No).
Buttons buttonsOf(uint32_t type)
{
    Buttons b;
    const auto add = [&b](int32_t id, const char* text) { b.data.push_back({0, id, text}); };
    switch (type & kMbButtonsMask) {
    case kMbOkCancel:
        add(kIdOk, "OK");
        add(kIdCancel, "Cancel");
        break;
    case kMbYesNoCancel:
        add(kIdYes, "Yes");
        add(kIdNo, "No");
        add(kIdCancel, "Cancel");
        break;
    case kMbYesNo:
        add(kIdYes, "Yes");
        add(kIdNo, "No");
        break;
    default:
        add(kIdOk, "OK");
        break;
    }
    b.data.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    b.data.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    return b;
}

uint32_t iconFlags(uint32_t type)
{
    switch (type & kMbIconMask) {
    case kMbIconError: return SDL_MESSAGEBOX_ERROR;
    case kMbIconWarning: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

}  // namespace

SdlMessageBox::SdlMessageBox(IMessageBoxService* fallback) : m_fallback(fallback) {}

IMessageBoxService& SdlMessageBox::fallback()
{
    return m_fallback ? *m_fallback : headlessMessageBox();
}

bool SdlMessageBox::hasDisplay()
{
    const WindowSystem* system = WindowSystem::current();
    if (!system || !system->isReady())
        return false;
    const std::string driver = system->videoDriver();
    return !driver.empty() && driver != "dummy" && driver != "offscreen";
}

int32_t SdlMessageBox::show(const MessageBoxRequest& request)
{
    if (!hasDisplay())
        return fallback().show(request);

    Buttons buttons = buttonsOf(request.type);
    // The request's own labels replace the first two buttons' texts.
    if (!request.firstLabel.empty() && !buttons.data.empty())
        buttons.data[0].text = request.firstLabel.c_str();
    if (!request.secondLabel.empty() && buttons.data.size() > 1)
        buttons.data[1].text = request.secondLabel.c_str();
    SDL_MessageBoxData data{};
    data.flags = iconFlags(request.type);
    const WindowSystem* system = WindowSystem::current();
    data.window = static_cast<SDL_Window*>(system->sdlWindow(request.ownerWindow));
    data.title = request.caption.c_str();
    data.message = request.text.c_str();
    data.numbuttons = int(buttons.data.size());
    data.buttons = buttons.data.data();

    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        return fallback().show(request);
    // Closing the box without a button: Escape's button.
    if (pressed < 0)
        pressed = buttons.data.back().buttonid;
    return pressed;
}

}  // namespace zq::platform
