#pragma once
// The in-game video panel: the small panel that slides in at the right edge of the screen to show
// a unit's view. Its slide positions are screen x positions as floats; the mouse input moves it.

#include <cstdint>

namespace zq {

struct IgvPanel {
    // Where the panel is now and where it slides to.
    float slidePosition = 0.0f;
    float slideTarget = 0.0f;
};

extern IgvPanel g_igvPanel;

}  // namespace zq
