// The game's named fonts and their binding to the registered glyph lists.
#include "gfx/fonts/standardfonts.h"

#include "gfx/fonts/fontfile.h"
#include "gfx/sprites/puregfxlist.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {

namespace {

// Keeps one font object per game font name, matched by position in gameFontNames(). bind connects
// each font to the registered glyph list of its name and adjusts its widths; find and gameFont
// then look fonts up by name, and return a font that has no glyphs if bind found none for it.
inline constexpr uint8_t kDigitZero = '0';

bool isMonospaced(const std::string& name)
{
    return name == "fnt_small" || name == "fnt_tiny";
}

bool takesDigitWidth(const std::string& name)
{
    // A prefix test: it matches "fnt_ig0" to "fnt_ig15" but not "fnt_ingame".
    return name == "fnt_digital" || name.rfind("fnt_ig", 0) == 0;
}

// A character without a glyph advances like the digit "0"; without that glyph the default width
// only grows by the spacing.
void applyDigitWidth(CFont& font)
{
    const PUREGFX* zero = font.glyph(kDigitZero);
    if (!zero) {
        font.setDefaultWidth(static_cast<int16_t>(font.defaultWidth() + font.spacing()));
        return;
    }
    font.setDefaultWidth(static_cast<int16_t>(zero->sOffX + zero->sWidth + font.spacing()));
}

}  // namespace

int32_t CStandardFonts::bind(CResPtrList& gfxResources)
{
    int32_t bound = 0;
    const auto& names = gameFontNames();
    for (size_t i = 0; i < names.size() && i < m_fonts.size(); ++i) {
        auto* glyphs = dynamic_cast<CPureGfxList*>(gfxResources.findResource(names[i].c_str()));
        if (!glyphs)
            continue;
        CFont& font = m_fonts[i];
        // Must come before the width adjustments, because it recomputes the maximum width they
        // read and the default width they replace.
        font.setGlyphs(glyphs);
        if (isMonospaced(names[i]))
            font.setFixedWidth(font.maxWidth());
        if (takesDigitWidth(names[i]))
            applyDigitWidth(font);
        ++bound;
    }
    return bound;
}

void CStandardFonts::reset()
{
    // The fonts are overwritten in place, so pointers from find stay valid but have no glyphs
    // until the next bind.
    m_fonts.fill(CFont{});
}

CFont* CStandardFonts::find(const char* name)
{
    const auto& names = gameFontNames();
    for (size_t i = 0; i < names.size() && i < m_fonts.size(); ++i)
        if (resNameEquals(names[i].c_str(), name))
            return &m_fonts[i];
    return nullptr;
}

CStandardFonts& standardFonts()
{
    static CStandardFonts fonts;
    return fonts;
}

CFont* gameFont(const char* name)
{
    return standardFonts().find(name);
}

}  // namespace zq
