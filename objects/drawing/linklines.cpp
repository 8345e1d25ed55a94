// The plain link line between two connected objects.
#include "objects/drawing/linklines.h"

#include "behaviour/party/partycolors.h"
#include "commands/gameshell.h"
#include "gfx/gameengine/gfxenginebrimel.h"

#include <algorithm>
#include <utility>

namespace zq {

namespace {

LinkLineRecorder& recorder()
{
    static LinkLineRecorder installed;
    return installed;
}

// The party colour scaled by the strength, by half of it while not active; full alpha.
uint32_t lineColour(const LinkLine& line)
{
    const uint32_t base = line.colour >= 0 && line.colour < 9 ? g_partyColors[line.colour] : 0xFFFFFFFFu;
    const float scale = line.active ? line.strength : line.strength * 0.5f;
    uint32_t out = 0xFF000000u;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const float channel = float((base >> shift) & 0xFFu) * scale;
        out |= uint32_t(std::clamp(int32_t(channel), 0, 255)) << shift;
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
    g_gfxEngine.setColor(lineColour(line));
    g_gfxEngine.drawLine(x1 - view.left, y1 - view.top, x2 - view.left, y2 - view.top, 0);
}

void setLinkLineRecorder(LinkLineRecorder installed)
{
    recorder() = std::move(installed);
}

}  // namespace zq
