// The cursor texture test routine: the large cursor picture of the game folder loaded, turned into
// the sprite format (16-bit 0555, compressed, then 1555) and into a texture, each step timed, and
// the texture drawn in a few places.

#include "tools/devtests/devtests.h"
#include "tools/devtests/screen.h"

#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/tgautility.h"
#include "zqgapi_lib/zqgapi.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace zq::devtests {

namespace {

// The steps run inside timed(), whose lambdas work on runCursor's own variables and return just
// the text to print, so success travels through loaded and result. The sprite is converted in
// place from step to step. A copy split off between the 16-bit conversion and the compression
// keeps plain pixels, and it is this copy that fills the texture. Drawing begins once both formats
// are checked and the texture is filled.
constexpr const char* kCursorFile = "Gfx\\BigCursor0000.tga";
constexpr int16_t kBlendAlpha = 3;
constexpr int16_t kBlendAuto = 110;

// Runs the step and prints its name, its time and what it left.
void timed(Context& context, const char* step, const std::function<std::string()>& run)
{
    const auto before = std::chrono::steady_clock::now();
    // The measured time includes building the result text, because run() does the work and
    // describes it in one call.
    const std::string result = run();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    char line[64];
    std::snprintf(line, sizeof line, "%.3f ms", ms);
    context.out << "cursor: " << step << " in " << line << ": " << result << "\n";
}

std::string describe(const PUREGFX& sprite)
{
    char text[96];
    std::snprintf(text, sizeof text, "%d x %d, %d bytes a pixel, flags 0x%04X, %d bytes", int(sprite.sWidth),
                  int(sprite.sHeight), int(sprite.sBpp), unsigned(sprite.usFlags), int(sprite.lSize));
    return text;
}

}  // namespace

int32_t runCursor(Context& context)
{
    Screen screen(context, "cursor");
    if (!screen.ok())
        return 1;
    PureGfxPtr sprite(pureGfx_alloc());
    bool loaded = false;
    timed(context, "load", [&] {
        CTGAUtility tga;
        loaded = tga.load(kCursorFile, sprite.get(), 0);
        return loaded ? describe(*sprite) : std::string("failed");
    });
    // A picture without width or height is refused too, since both sizes go into the texture and
    // its byte count below.
    if (!loaded || sprite->sWidth <= 0 || sprite->sHeight <= 0) {
        context.out << "cursor: cannot load " << kCursorFile << " (run in the game folder or give -gamedir:)\n";
        return 1;
    }
    timed(context, "16-bit 0555", [&] {
        pureGfx_convertTo16(sprite.get(), false);
        return describe(*sprite);
    });
    // The texture takes the pixels as they are; the sprite itself goes on compressed.
    PureGfxPtr raw(pureGfx_copy(sprite.get(), nullptr, false));
    timed(context, "compression", [&] {
        pureGfx_compress(sprite.get());
        return describe(*sprite);
    });
    timed(context, "0555 to 1555", [&] {
        pureGfx_convert555to1555(sprite.get());
        // The copy needs this step as well: its 16-bit words go unchanged into an A1R5G5B5
        // texture, where the top bit is alpha.
        pureGfx_convert555to1555(raw.get());
        return describe(*sprite);
    });
    if (!(sprite->usFlags & PGA_COMPRESSED) || !(sprite->usFlags & PGA_FORMAT1555) ||
        !(raw->usFlags & PGA_FORMAT1555)) {
        context.out << "cursor: the sprite did not reach the compressed 1555 format\n";
        return 1;
    }

    zqgapi& api = screen.gfx().api();
    TextureRef texture;
    // Stays 1 until the lambda reaches its last step, so each early return in it counts as a
    // failure afterwards.
    int32_t result = 1;
    timed(context, "texture", [&] {
        if (api.texture_create(&texture, 0, raw->sWidth, raw->sHeight, GAPI_FMT_A1R5G5B5) != 0)
            return std::string("cannot be made");
        void* pixels = nullptr;
        // From here on a failure has to release the texture before leaving, because it has already
        // been made.
        if (api.texture_open(&texture, &pixels) != 0) {
            api.texture_release(&texture);
            return std::string("cannot be opened");
        }
        // One block of 2 bytes a pixel, 8192 bytes for a 64 x 64 picture. This relies on the
        // opened texture's rows following each other without a gap.
        std::memcpy(pixels, raw->pData, size_t(raw->sWidth) * size_t(raw->sHeight) * 2);
        if (api.texture_close() != 0) {
            api.texture_release(&texture);
            return std::string("cannot be filled");
        }
        result = 0;
        return std::to_string(raw->sWidth) + " x " + std::to_string(raw->sHeight) + ", A1R5G5B5";
    });
    if (result != 0)
        return 1;
    const int32_t w = raw->sWidth;
    const int32_t h = raw->sHeight;
    for (int32_t step = 0; step < 3; ++step) {
        screen.frame([&](CGfxEngine& e) {
            for (int32_t i = 0; i < 4; ++i) {
                // With a picture 64 wide, the four copies of the first frame start at 60, 204, 348
                // and 492; each later frame shifts them by 8.
                const int32_t x = 60 + i * (w + 80) + step * 8;
                const int32_t y = 80 + i * 40 + step * 8;
                e.setBlendFx(kBlendAuto);
                e.setColor(0xFF405060);
                e.drawFrame(x - 2, y - 2, x + w + 1, y + h + 1, 0);
                // Mode and colour are set again for each copy, as the frame drawn just before uses
                // its own pair.
                e.setBlendFx(kBlendAlpha);
                e.setColor(0xFFFFFFFF);
                e.drawRectTexture(&texture, x, y, w, h);
            }
        });
    }
    // The texture goes back while screen, whose engine supplies api, still exists.
    api.texture_release(&texture);
    return screen.finish();
}

}  // namespace zq::devtests
