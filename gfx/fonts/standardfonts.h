#pragma once
// The game's named fonts: one CFont per name of gameFontNames(), bound to the glyph lists
// registered under those names in a graphics resource list. The small and tiny fonts are drawn
// monospaced; the digital and the sixteen in-game fonts give a character without a glyph the
// advance of the digit "0".

#include <array>
#include <cstdint>

#include "gfx/fonts/font.h"

namespace zq {

class CResPtrList;

class CStandardFonts {
public:
    static constexpr int32_t kCount = 23;

    // Binds every font, in the order of gameFontNames(), to the glyph list registered under its
    // name. A font whose name has no glyph list is left as it was. Gives the number bound.
    int32_t bind(CResPtrList& gfxResources);
    // Every font back to an unbound one (before the glyph lists are freed).
    void reset();

    // The font of that name (without case); null when the name is not one of the game's fonts.
    CFont* find(const char* name);
    CFont& at(int32_t index) { return m_fonts[static_cast<size_t>(index)]; }

private:
    std::array<CFont, kCount> m_fonts;
};

// The program's fonts, which the standard graphics bind at start-up.
CStandardFonts& standardFonts();
// The program's font of that name (as CStandardFonts::find): the one accessor drawing code uses.
CFont* gameFont(const char* name);

}  // namespace zq
