#pragma once
// Nine block fonts for rich-text tests, installed as the in-game font table while they live:
// in font n every printable character is a white block 5 + n wide and 9 + 2n high, so a
// character advances 6 + n pixels, a space half of that, and a line is 10 + 2n high.

#include <array>
#include <memory>

#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/text/contentbm.h"

namespace zq::test {

class TestFonts {
public:
    static constexpr int32_t kCount = 9;

    TestFonts() : m_saved(g_contentStyle)
    {
        for (int32_t n = 0; n < kCount; ++n) {
            m_lists[n] = std::make_unique<CPureGfxList>();
            for (uint32_t code = 33; code < 127; ++code)
                m_lists[n]->setAt(code, block(5 + n, 9 + 2 * n));
            m_fonts[n] = std::make_unique<CFont>(m_lists[n].get());
            g_contentStyle.fonts[n] = m_fonts[n].get();
        }
        g_contentStyle.fontDelta = 0;
        g_contentStyle.defaultColor = 0xFFFFFFFF;
    }
    ~TestFonts() { g_contentStyle = m_saved; }
    TestFonts(const TestFonts&) = delete;
    TestFonts& operator=(const TestFonts&) = delete;

    const CFont* font(int32_t n) const { return m_fonts[size_t(n)].get(); }

    // A white block sprite, opaque (the top bit keeps it from being keyed out) and compressed as
    // the caches take it.
    static PUREGFX* block(int32_t width, int32_t height)
    {
        PUREGFX* s = pureGfx_new(2, width, height);
        for (int32_t i = 0; i < width * height; ++i)
            reinterpret_cast<uint16_t*>(s->pData)[i] = 0xFFFF;
        pureGfx_compress(s);
        return s;
    }

private:
    CContentStyle m_saved;
    std::array<std::unique_ptr<CPureGfxList>, kCount> m_lists;
    std::array<std::unique_ptr<CFont>, kCount> m_fonts;
};

}  // namespace zq::test
