#pragma once
// The in-game video panel: the small panel that slides in at the right edge of the screen to show
// a unit's view. Its slide positions are screen x positions as floats; SetIgvPanelMode switches
// its layout, and the full-screen view (type 6) takes the mouse over with the view handlers.

#include <cstdint>

namespace zq {

inline constexpr float kIgvSlidOutValue = 256.0f;

struct IgvPanel {
    // Where the panel is now and where it slides to.
    float slidePosition = 0.0f;
    float slideTarget = 0.0f;
    // The layout's slide positions (0 … 256, 256 fully out), the one it is at now and the
    // position it is shown at (256: hidden).
    float slide[2] = {kIgvSlidOutValue, kIgvSlidOutValue};
    float slideCurrent = kIgvSlidOutValue;
    float shownPosition = kIgvSlidOutValue;
    // The layout's target position.
    float targetX = 0.0f;
    float targetY = 0.0f;
    // The y position and its target.
    float y = 0.0f;
    float yTarget = 0.0f;
    int32_t enable = 0;
    // extra[0] is the debug panel's x offset from the screen's right edge (its y is y above) and
    // extra[1] the progress bars' column; the drawing utilities get them each frame.
    float extra[4] = {};
    // The frame shown and the frame the layout chose.
    int16_t frame = 0;
    int16_t targetFrame = 0;
    int16_t extraShort = 0;
    // Low byte: the layout type.
    uint16_t state = 0;
    int32_t type = 0;
};

extern IgvPanel g_igvPanel;

// Where a layout puts the panel and the frame it shows.
inline constexpr int32_t kIgvFrameSmall = 6944;
inline constexpr int32_t kIgvFrameWide = 6945;
// The full-screen view's type.
inline constexpr int32_t kIgvFullScreenView = 6;

// Switches the panel to a layout (1 … 6); type 6 also installs the view mouse handlers.
void SetIgvPanelMode(int32_t type);

// The panel's state at level start: layout 1.
void ResetIgvPanel();

// Hands the drawing utilities the program's engine tables and the debug panel's position and
// bar column (called once per in-game frame).
void HandIgvPanelToDrawUtils();

}  // namespace zq
