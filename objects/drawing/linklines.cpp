// The plain link line between two connected objects.
#include "objects/drawing/linklines.h"

#include "behaviour/party/partycolors.h"
#include "commands/gameshell.h"
#include "gfx/gameengine/gfxenginebrimel.h"

#include <algorithm>
#include <utility>

namespace zq {

namespace {

constexpr uint32_t kGreyLevel = 160;

LinkLineRecorder& recorder()
{
    static LinkLineRecorder installed;
    return installed;
}

// The party's hue at full brightness (the party colours are dark blend colours; black gives grey),
// at half brightness while not active; full alpha. The plain line leaves the strength, whose
// flicker would make the colour change from frame to frame, to the textured form.
uint32_t lineColour(const LinkLine& line)
{
    const uint32_t base = line.colour >= 0 && line.colour < 9 ? g_partyColors[line.colour] & 0xFFFFFFu : 0u;
    uint32_t brightest = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8)
        brightest = std::max(brightest, (base >> shift) & 0xFFu);
    const uint32_t top = line.active ? 255u : 127u;
    uint32_t out = 0xFF000000u;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const uint32_t channel = brightest ? ((base >> shift) & 0xFFu) * top / brightest : kGreyLevel * top / 255u;
        out |= channel << shift;
    }
    return out;
}

}  // namespace

void drawLinkLine(int32_t colour, int32_t style, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float strength,
                  bool active)
{
    const LinkLine line{colour, style, x1, y1, x2, y2, strength, active};
    if (recorder()) {
        recorder()(line);
        return;
    }
    if (gameShell().isDedicatedServer())
        return;
    const GameView view = gameShell().view();
    // The colour is put back: the object drawing after the line expects the one it had.
    const uint32_t before = g_gfxEngine.color(0);
    g_gfxEngine.setColor(lineColour(line));
    g_gfxEngine.drawLine(x1 - view.left, y1 - view.top, x2 - view.left, y2 - view.top, 0);
    g_gfxEngine.setColor(before);
}

void setLinkLineRecorder(LinkLineRecorder installed)
{
    recorder() = std::move(installed);
}

}  // namespace zq
