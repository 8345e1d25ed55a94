#pragma once
// The info bars above objects: an energy bar and, for the local player's own objects, build,
// construction, reload, parent-resource and load bars, each in a frame; brackets at the ends; and
// around the members of a quick-select group a rounded frame with the group's number. The object
// store's info-bar pass decides which objects get bars and calls drawObjectInfoBars.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngine;
class CFont;

// The style the next bar is drawn with; the per-object routine fills it before each bar.
struct InfoBarStyle {
    uint32_t frameColour = 0xFF404040;
    uint32_t borderColour = 0xFF404040;
    uint32_t fillColour = 0;
    uint32_t secondColour = 0;   // 0: no second section
    float fill = 0.0f;           // share of the width filled, 0..1
    float second = 0.0f;         // share of the second section
    const char* label = nullptr; // drawn beside the bar, right-aligned at its end
    int16_t labelSide = 1;       // 1 below the bar, -1 above it
    bool highlight = false;      // a marker at the label
    float brightness = 1.0f;     // scales the four colours
};

// The energy bar's colours: the border by the share (0.66 and 0.33 the steps), the fill blended
// from dark red at 0 to dark green at 1.
uint32_t infoBarBorderColour(float ratio);
uint32_t infoBarFillColour(float ratio);
// The bar height for a bar width: width / 8, at most 7.
int32_t infoBarHeight(int32_t width);

// Draws one bar of height h at (x, y), width w, with the style; answers the y the next bar below
// starts at (2 below the frame's bottom).
int32_t drawInfoBar(CGfxEngine& gfx, const CFont* font, const InfoBarStyle& style, int32_t h, int32_t x, int32_t y,
                    int32_t w);

// The brackets, the bar stack and, with an opacity above 0, the quick-select group frame of one
// object; brightness is 1.5 while all bars are shown, else 1.
void drawObjectInfoBars(_OBJECT* object, float opacity, float brightness);
// Game time of the last selection command.
int32_t getLastSelectionTime();
// Forgets the marker sprite list (looked up again on the next draw).
void forgetInfoBarSprites();

}  // namespace zq
