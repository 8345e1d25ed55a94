#pragma once
// The link line drawn between two connected objects: a line between two map points in a party's
// colour. Until the textured form lands it is a plain line in the party's hue, brighter while
// active (style and strength wait for the textured form); tests install a recorder in place of the
// graphics engine.

#include <cstdint>
#include <functional>

namespace zq {

struct LinkLine {
    int32_t colour = 0;  // the party whose colour the line takes
    int32_t style = 0;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // map points
    float strength = 1.0f;
    bool active = false;
};

// Draws the line at once (nothing on a dedicated server): map points minus the view origin.
void drawLinkLine(int32_t colour, int32_t style, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float strength,
                  bool active);

// Installs a recorder that takes every line instead of the graphics engine (empty: the engine).
using LinkLineRecorder = std::function<void(const LinkLine&)>;
void setLinkLineRecorder(LinkLineRecorder recorder);

}  // namespace zq
