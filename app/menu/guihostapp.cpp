// The menu GUI's host in the application and its caption fonts, the program's standard fonts.
#include "app/menu/guihostapp.h"

#include <cmath>
#include <string>

#include "app/frame/gametick.h"
#include "app/input/mouse.h"
#include "app/menu/menuframe.h"
#include "app/scripts/scriptengineslot.h"
#include "app/view/viewposition.h"
#include "gfx/fonts/font.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gui/manager/guihost.h"
#include "hud/interactionoverlay.h"
#include "behaviour/drawing/colorscale.h"
#include "zqgen_lib/time/perfcounter.h"
#include "gui/text/contentbm.h"
#include "gui/widgets/guistate.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqscript_lib/script.h"

namespace zq {

namespace {

// The menu cursor's big cursor sprite, its offset up and left of the pointer and its effect.
constexpr int32_t kMenuCursorSprite = 20;
constexpr int32_t kMenuCursorOffset = 38;
constexpr int32_t kMenuCursorEffect = 2;

class AppGuiHost : public GuiHost {
public:
    CGfxEngine* engine() override { return &g_gfxEngine; }
    int32_t pointerX() override { return g_mouseX; }
    int32_t pointerY() override { return g_mouseY; }
    int32_t frameMs() override { return g_frameMs; }
    int32_t screenWidth() override { return g_screenWidth; }
    int32_t screenHeight() override { return g_screenHeight; }
    void drawLoadingScreen() override { DrawLoadingScreen(); }
    CScriptThread* scriptParent() override { return shellScripts().menu.engine().runningThread; }
    const CTextItemDb* languageTexts() override { return &g_tdb; }
    void drawCursor(int32_t x, int32_t y) override
    {
        if (!g_softCursor || g_cursorSuppressed)
            return;
        const uint32_t color = colorScaleRGB(g_cursorColor, MenuCursorPulse(uint32_t(GetTimeMs())));
        DrawCursor(g_gfxEngine, kMenuCursorSprite, x - kMenuCursorOffset, y - kMenuCursorOffset, color,
                   kMenuCursorEffect);
    }
};

AppGuiHost g_appGuiHost;

// The name of the standard font behind a caption font id.
std::string fontName(int32_t id)
{
    if (id < 16)
        return "fnt_ig" + std::to_string(id);
    static const char* const further[] = {"fnt_system", "fnt_ingame", "fnt_ingame_bold"};
    return further[id - 16];
}

}  // namespace

bool g_softCursor = true;
bool g_cursorSuppressed = false;
uint32_t g_cursorColor = 0xFF505050;

float MenuCursorPulse(uint32_t timeMs)
{
    const double f = double(timeMs % 2000) / 2000.0;
    return float(1.0 + 2.0 * (1.0 + std::sin(2.0 * 3.14159265358979 * f)));
}

void InstallGuiHost()
{
    SetGuiHost(&g_appGuiHost);
}

void BindGuiFonts()
{
    for (int32_t id = 0; id < GuiState::kFontCount; ++id) {
        const CFont* font = gameFont(fontName(id).c_str());
        g_guiState.setFont(id, font && font->glyphList() ? font : nullptr);
    }
    // The rich text of the text widgets and panels sets its sizes in the in-game fonts.
    for (int32_t id = 0; id < CContentStyle::kFontCount; ++id) {
        const CFont* font = gameFont(fontName(id).c_str());
        g_contentStyle.fonts[id] = font && font->glyphList() ? font : nullptr;
    }
}

void UnbindGuiFonts()
{
    for (int32_t id = 0; id < GuiState::kFontCount; ++id)
        g_guiState.setFont(id, nullptr);
    for (const CFont*& font : g_contentStyle.fonts)
        font = nullptr;
}

}  // namespace zq
