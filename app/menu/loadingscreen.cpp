// The loading screen's text block at the bottom left.
#include "app/menu/loadingscreen.h"

#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"

#include <string>
#include <vector>

namespace zq {

namespace {

// Draws a text as a block of lines standing on the bottom margin. The text is split first, because
// the number of lines decides where the top one starts.
inline constexpr int32_t kMargin = 5;
inline constexpr uint32_t kTextColor = 0xFFFFFFFF;
inline constexpr int16_t kBlendText = 7;

std::vector<std::string> linesOf(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            lines.emplace_back();
        else
            lines.back() += *p;
    }
    return lines;
}

}  // namespace

void DrawLoadingText(CGfxEngine& gfx, const CFont* font, const char* text)
{
    if (!font || !font->glyphList() || !text)
        return;
    const std::vector<std::string> lines = linesOf(text);
    const int32_t lineHeight = font->getLineHeight();
    // With a screen height of 600 and two lines of height 16 the block starts at 600 - 32 - 5 =
    // 563, and the second line is drawn at 579.
    int32_t y = gfx.screenHeight() - int32_t(lines.size()) * lineHeight - kMargin;
    gfx.setFont(font);
    gfx.setBlendFx(kBlendText);
    gfx.setColor(kTextColor);
    for (const std::string& line : lines) {
        gfx.drawText(line.c_str(), kMargin, y);
        y += lineHeight;
    }
}

}  // namespace zq
