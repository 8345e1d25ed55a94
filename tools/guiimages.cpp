// Drawing the sample menu images and writing them as TGA files.
#include "tools/guiimages.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/tgachunk.h"
#include "tools/pixelfont.h"

namespace zq {

namespace {

// An RGB picture; 0 is transparent once the game turns it into a 16-bit sprite.
struct Picture {
    Picture(int32_t w, int32_t h) : width(w), height(h), rgb(size_t(w) * size_t(h), 0) {}
    uint32_t& at(int32_t x, int32_t y) { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
    void fill(const std::function<uint32_t(int32_t, int32_t)>& colour)
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                at(x, y) = colour(x, y);
    }
    int32_t width;
    int32_t height;
    std::vector<uint32_t> rgb;
};

uint32_t rgb(int32_t r, int32_t g, int32_t b)
{
    const auto clamp = [](int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

bool writePicture(const std::filesystem::path& path, const Picture& picture)
{
    PureGfxPtr sprite(pureGfx_new(3, picture.width, picture.height));
    for (size_t i = 0; i < picture.rgb.size(); ++i) {
        sprite->pData[i * 3] = uint8_t(picture.rgb[i] >> 16);
        sprite->pData[i * 3 + 1] = uint8_t(picture.rgb[i] >> 8);
        sprite->pData[i * 3 + 2] = uint8_t(picture.rgb[i]);
    }
    std::vector<uint8_t> tga;
    if (!pureGfx_encodeTGA(sprite.get(), tga))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    return bool(out);
}

// A bevelled button face: a vertical gradient from the base colour with a light top-left and a
// dark bottom-right edge.
Picture button(int32_t r, int32_t g, int32_t b)
{
    Picture p(200, 40);
    p.fill([&](int32_t x, int32_t y) {
        if (x < 2 || y < 2)
            return rgb(r + 90, g + 90, b + 90);
        if (x >= p.width - 2 || y >= p.height - 2)
            return rgb(r / 3 + 1, g / 3 + 1, b / 3 + 1);
        const int32_t shade = 30 - y;
        return rgb(r + shade, g + shade, b + shade);
    });
    return p;
}

// A check box: a framed square, with a diagonal cross when checked.
Picture checkBox(int32_t level, bool mark)
{
    Picture p(24, 24);
    p.fill([&](int32_t x, int32_t y) {
        if (x < 2 || y < 2 || x >= 22 || y >= 22)
            return rgb(level + 60, level + 90, level + 120);
        if (mark && x >= 5 && x < 19 && (std::abs(x - y) <= 1 || std::abs(x + y - 23) <= 1))
            return rgb(120, 240, 120);
        return rgb(level / 2 + 8, level / 2 + 12, level / 2 + 20);
    });
    return p;
}

// The game's name in the pixel font at scale 5, shaded from gold to orange, on transparency; narrow
// enough for one texture cache (256 pixels with its border).
Picture logo()
{
    const char* name = "BRIMEL";
    constexpr int32_t kScale = 5;
    Picture p(240, 72);
    int32_t penX = 8;
    for (const char* c = name; *c; ++c) {
        PureGfxPtr glyph = makePixelGlyph(uint8_t(*c), kScale, true);
        if (!glyph)
            continue;
        const auto* pixels = reinterpret_cast<const uint16_t*>(glyph->pData);
        for (int32_t y = 0; y < glyph->sHeight; ++y) {
            for (int32_t x = 0; x < glyph->sWidth; ++x) {
                const int32_t px = penX + x;
                const int32_t py = 8 + glyph->sOffY + y;
                if (pixels[y * glyph->sWidth + x] && px < p.width && py < p.height)
                    p.at(px, py) = rgb(255, 220 - py * 2, 60);
            }
        }
        penX += glyph->sWidth + kScale * 2;
    }
    return p;
}

// A frame corner: an L of two bars with a bright edge.
Picture frameCorner()
{
    Picture p(32, 32);
    p.fill([](int32_t x, int32_t y) {
        if (x < 6 || y < 6)
            return (x < 2 || y < 2) ? rgb(200, 230, 255) : rgb(70, 110, 150);
        return uint32_t(0);
    });
    return p;
}

// The background: soft diagonal waves in deep blue, never pure black, seamless across its edges.
Picture background(int32_t width, int32_t height)
{
    Picture p(width, height);
    const double pi = 3.14159265358979;
    p.fill([&](int32_t x, int32_t y) {
        const double u = 2 * pi * x / width;
        const double v = 2 * pi * y / height;
        const double wave = std::sin(u * 2 + v) * 0.5 + std::sin(v * 3 - u) * 0.5;
        return rgb(int32_t(14 + 10 * wave), int32_t(26 + 14 * wave), int32_t(52 + 26 * wave));
    });
    return p;
}

}  // namespace

bool writeGuiImages(const std::string& folder, std::string& error)
{
    const std::filesystem::path gui = std::filesystem::path(folder) / "GUI";
    std::error_code made;
    std::filesystem::create_directories(gui, made);
    const std::pair<const char*, Picture> pictures[] = {
        {"button_normal.tga", button(40, 70, 110)},
        {"button_hover.tga", button(60, 100, 150)},
        {"button_pressed.tga", button(25, 45, 80)},
        {"check_normal.tga", checkBox(30, false)},
        {"check_hover.tga", checkBox(70, false)},
        {"check_mark.tga", checkBox(30, true)},
        {"logo.tga", logo()},
        {"frame.tga", frameCorner()},
        {"background_4_3.tga", background(512, 384)},
        {"background_16_10.tga", background(640, 400)},
    };
    for (const auto& [name, picture] : pictures) {
        if (!writePicture(gui / name, picture)) {
            error = "cannot write " + (gui / name).string();
            return false;
        }
    }
    // The interface pictures in gfx\ that the interface test routine draws.
    const std::filesystem::path gfx = std::filesystem::path(folder) / "gfx";
    std::filesystem::create_directories(gfx, made);
    const std::pair<const char*, Picture> gfxPictures[] = {
        {"brd0000.tga", frameCorner()},
        {"menulogo0000.tga", logo()},
        {"menubackground0000.tga", background(512, 384)},
    };
    for (const auto& [name, picture] : gfxPictures) {
        if (!writePicture(gfx / name, picture)) {
            error = "cannot write " + (gfx / name).string();
            return false;
        }
    }
    return true;
}

}  // namespace zq
