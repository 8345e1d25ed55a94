// The clipboard services: SDL's clipboard, the in-memory fake and the installed one.
#include "platform/window/clipboard.h"

#include <SDL.h>

#include <atomic>

namespace zq::platform {

bool SdlClipboard::setText(const std::string& text)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    // Passed as a C string, so text after an embedded null character is not copied.
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::optional<std::string> SdlClipboard::getText()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    // Copied first, because the buffer SDL returned has to be given back with SDL_free.
    std::string result(text);
    SDL_free(text);
    // SDL reports a failed read as an empty string, so empty counts as no text. FakeClipboard does
    // return an empty text that was set.
    if (result.empty())
        return std::nullopt;
    return result;
}

bool FakeClipboard::setText(const std::string& text)
{
    if (!m_openable)
        return false;
    m_text = text;
    return true;
}

std::optional<std::string> FakeClipboard::getText()
{
    if (!m_openable)
        return std::nullopt;
    return m_text;
}

namespace {

std::atomic<IClipboard*> g_installed{nullptr};

}  // namespace

IClipboard& clipboard()
{
    static SdlClipboard sdl;
    IClipboard* installed = g_installed.load();
    return installed ? *installed : sdl;
}

void setClipboard(IClipboard* clipboard)
{
    // The object must outlive its installation, since clipboard() hands out a reference to it.
    g_installed.store(clipboard);
}

}  // namespace zq::platform
