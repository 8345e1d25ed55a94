#pragma once
// The link line drawn between two connected objects: the sprite "tmline" stretched (or, style 3,
// tiled) along the line in the party's colour, with scrolling overlays by style and, while active
// (styles other than 3), glows ("Gen_WhiteCircle_Smooth") at both ends. Without the sprite the line
// is a plain line in the party's hue (brighter while active); a missing glow mesh draws nothing. Tests install a recorder in place of the graphics engine, or read the layers.

#include <cstdint>
#include <functional>
#include <vector>

namespace zq {

struct LinkLine {
    int32_t colour = 0;  // the party whose colour the line takes
    int32_t style = 0;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // map points
    float strength = 1.0f;
    bool active = false;
};

// One textured layer of a link line: the sprite stretched along the line once, or tiled (repeat
// 10), in a colour, blend and width, its texture moved along the line by the scroll (0 .. 1).
struct LinkLineLayer {
    bool tiled = false;
    int16_t blend = 1;
    uint32_t colour = 0;
    int32_t width = 0;
    float scroll = 0.0f;
    float meshScale = 1.0f;
};

// The layers of a line at a game time and clock time (ms), offsets of random layers from the
// presentation generator.
std::vector<LinkLineLayer> linkLineLayers(const LinkLine& line, int32_t gameTimeMs, uint32_t clockMs);
// The colour of the end glows (styles other than 3 while active): the party colour by its ring
// factor and the strength.
uint32_t linkLineGlowColour(const LinkLine& line);

// Draws the line at once (nothing on a dedicated server): map points minus the view origin.
void drawLinkLine(int32_t colour, int32_t style, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float strength,
                  bool active);

// Installs a recorder that takes every line instead of the graphics engine (empty: the engine).
using LinkLineRecorder = std::function<void(const LinkLine&)>;
void setLinkLineRecorder(LinkLineRecorder recorder);

}  // namespace zq
