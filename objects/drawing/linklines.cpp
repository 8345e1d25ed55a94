// The textured link line between two connected objects.
#include "objects/drawing/linklines.h"

#include "behaviour/drawing/colorscale.h"
#include "behaviour/party/partycolors.h"
#include "commands/gameshell.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zq {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kLightGrey = 0xFFA0A0A0;
constexpr uint32_t kDarkGrey = 0xFF404040;
constexpr uint32_t kDarkestGrey = 0xFF202020;
constexpr uint32_t kGlowWhite = 0xC8C8C8C8;
// Used twice while drawing a tiled layer: as the repeat argument and as the last value of the
// texture band.
constexpr int16_t kTiledRepeat = 10;
constexpr int16_t kTiledKind = 1;
constexpr float kTiledMeshScale = 0.75f;
constexpr uint32_t kPlainGrey = 160;

LinkLineRecorder& recorder()
{
    // Built on the first call and handed out by reference, so setLinkLineRecorder assigns straight
    // into it. An empty function tests false, which leaves drawing to the engine.
    static LinkLineRecorder installed;
    return installed;
}

float fract(float v)
{
    // Rounding down rather than towards zero keeps the result from going negative: 1.5 gives 0.5,
    // and -0.25 gives 0.75.
    return v - std::floor(v);
}

int32_t partyOf(const LinkLine& line)
{
    // Both party tables are indexed with this value, so out-of-range colours are pulled to the
    // nearest end: -1 becomes 0 and 12 becomes 8.
    return std::clamp(line.colour, 0, 8);
}

// The party colour by its status-ring brightness factor.
uint32_t ringColour(const LinkLine& line)
{
    const int32_t party = partyOf(line);
    return colorScaleRGB(g_partyColors[party], g_partyColorFactor4[party]);
}

float strengthOf(const LinkLine& line)
{
    // linkLineLayers divides the width by this value, so zero and negative strengths count as 1.
    return line.strength > 0.0f ? line.strength : 1.0f;
}

// Without the texture: the party's hue at full brightness (black gives grey), at half brightness
// while not active; full alpha.
uint32_t plainColour(const LinkLine& line)
{
    const uint32_t base = g_partyColors[partyOf(line)] & 0xFFFFFFu;
    uint32_t brightest = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8)
        brightest = std::max(brightest, (base >> shift) & 0xFFu);
    const uint32_t top = line.active ? 255u : 127u;
    uint32_t out = 0xFF000000u;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        // Scaling by the brightest channel keeps the ratio between the channels, and no channel
        // can pass top and spill into its neighbour. 0x804000 becomes 0xFFFF7F00 while active and
        // 0xFF7F3F00 otherwise; black becomes 0xFFA0A0A0 or 0xFF4F4F4F.
        const uint32_t channel = brightest ? ((base >> shift) & 0xFFu) * top / brightest : kPlainGrey * top / 255u;
        out |= channel << shift;
    }
    return out;
}

float randomOffset()
{
    // Gives steps of a hundredth below 1. Each call advances the shared generator, so the number
    // of calls affects what later users of it draw.
    return float(visualRandom().next() % 100) / 100.0f;
}

}  // namespace

uint32_t linkLineGlowColour(const LinkLine& line)
{
    // Unlike the base layer, the glow is not halved for an inactive line; drawLinkLine asks for it
    // only while the line is active.
    return colorScaleRGB(ringColour(line), strengthOf(line));
}

std::vector<LinkLineLayer> linkLineLayers(const LinkLine& line, int32_t gameTimeMs, uint32_t clockMs)
{
    const float f = strengthOf(line);
    const uint32_t ring = ringColour(line);
    const uint32_t base = colorScaleRGB(ring, line.active ? f : f * 0.5f);
    // Strength scales the colour up and the width down: an active line is 48 wide at strength 1
    // and 24 at strength 2, an inactive one 16 and 8.
    const int32_t width = int32_t((line.active ? 48.0f : 16.0f) / f);
    const float game = float(gameTimeMs), clock = float(clockMs);
    std::vector<LinkLineLayer> layers;
    const auto add = [&](bool tiled, int16_t blend, uint32_t colour, int32_t w, float scroll, float scale = 1.0f) {
        // The order of the calls is the drawing order, so later layers land on top of earlier
        // ones.
        layers.push_back({tiled, blend, colour, w, scroll, scale});
    };
    // Tiled lines leave strength out: they take the unscaled ring colour and fixed widths. They
    // scroll by game time, one full pass in 30 seconds, so 45000 ms gives 0.5; the extra active
    // layer runs about nine times faster.
    if (line.style == 3) {
        add(true, 1, ring, line.active ? 32 : 16, fract(game / 30000.0f), kTiledMeshScale);
        add(true, 2, kLightGrey, 3, fract(game / 30000.0f), kTiledMeshScale);
        if (line.active)
            add(true, 2, kWhite, 5, fract(game / 3333.0f), kTiledMeshScale);
        return layers;
    }
    add(false, 1, base, width, 0.0f);
    if (line.style == 2 && line.active) {
        // These overlays follow the clock instead of game time, at different periods so that they
        // slide against each other: at 1500 ms the first two stand at 0.5, the next at 0.5 of its
        // second pass.
        add(false, 2, kWhite, 10, fract(clock / 3000.0f));
        add(false, 2, kWhite, 5, fract(clock / 3000.0f));
        add(false, 2, kGrey, 16, fract(clock / 1000.0f));
        add(false, 2, kGrey, 24, fract(clock / 4500.0f));
        add(false, 2, kGrey, 24, fract(clock / 4500.0f));
        add(false, 2, kGrey, 8, randomOffset());
    } else if (line.style == 2) {
        add(false, 2, kGrey, 8, randomOffset());
    } else if (line.style == 1) {
        // Four separate random offsets make the overlays jump at each draw instead of scrolling
        // steadily.
        add(false, 2, kGrey, 8, randomOffset());
        add(false, 2, kGrey, 20, randomOffset());
        add(false, 2, kDarkGrey, 32, randomOffset());
        add(false, 2, kDarkestGrey, 1, randomOffset());
    }
    return layers;
}

void drawLinkLine(int32_t colour, int32_t style, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float strength,
                  bool active)
{
    const LinkLine line{colour, style, x1, y1, x2, y2, strength, active};
    // Tested before the server check, so a recorder also gets lines on a dedicated server. It
    // receives the raw arguments, with colour and strength not yet clamped.
    if (recorder()) {
        recorder()(line);
        return;
    }
    if (gameShell().isDedicatedServer())
        return;
    static CResString lineSprites("tmline");
    static CResString glowMeshes("Gen_WhiteCircle_Smooth");
    CGfxEngineBrimel& gfx = g_gfxEngine;
    const GameView view = gameShell().view();
    const int32_t sx1 = x1 - view.left, sy1 = y1 - view.top, sx2 = x2 - view.left, sy2 = y2 - view.top;
    // The colour is put back: the object drawing after the line expects the one it had.
    const uint32_t before = gfx.color(0);
    // The cast gives null both for a missing resource and for one of another type; either way the
    // plain line is drawn.
    auto* sprites = dynamic_cast<CPureGfxList*>(lineSprites.getGfx(true));
    PUREGFX* sprite = sprites ? sprites->getAt(0) : nullptr;
    if (!sprite) {
        // A game folder without the texture keeps its links visible as plain lines.
        gfx.setColor(plainColour(line));
        gfx.drawLine(sx1, sy1, sx2, sy2, 0);
    } else {
        // Game time and clock are read once per line, so the layers of one line agree on the
        // moment they show.
        for (const LinkLineLayer& layer : linkLineLayers(line, getGameTime(), platform::monotonicMs())) {
            gfx.setBlendFx(layer.blend);
            gfx.setColor(layer.colour);
            gfx.setLineWidth(layer.width);
            const GfxBandUV uv{layer.scroll, 0.0f, 1.0f, layer.tiled ? float(kTiledRepeat) : 1.0f};
            if (layer.tiled) {
                gfx.setMeshScale(layer.meshScale);
                gfx.drawPureGfxTiledLine(sprite, sx1, sy1, sx2, sy2, kTiledRepeat, kTiledKind, uv);
                // Put back at once, so the scale does not carry over into other mesh drawing.
                gfx.setMeshScale(1.0f);
            } else {
                gfx.drawPureGfxAlongLine(sprite, sx1, sy1, sx2, sy2, uv);
            }
        }
        gfx.setLineWidth(1);
    }
    auto* glow = dynamic_cast<CMeshes*>(glowMeshes.getMesh(true));
    // Independent of the sprite: an active line drawn plainly still gets its glows.
    if (glow && style != 3 && active) {
        gfx.setBlendFx(1);
        for (const auto& [x, y] : {std::pair{sx1, sy1}, std::pair{sx2, sy2}}) {
            // Each end gets a coloured glow with a whitish one over it. The scale is picked anew
            // for each of the four meshes, from 0.5 to 1.0 in steps of 0.1, which makes the ends
            // flicker.
            for (const uint32_t c : {linkLineGlowColour(line), kGlowWhite}) {
                gfx.setColor(c);
                gfx.setMeshScale(0.5f + float(visualRandom().next() % 6) * 0.1f);
                gfx.drawMesh(*glow, 0, x, y);
            }
        }
        gfx.setMeshScale(1.0f);
    }
    gfx.setColor(before);
}

void setLinkLineRecorder(LinkLineRecorder installed)
{
    recorder() = std::move(installed);
}

}  // namespace zq
