#pragma once
// The two slide-in panels at the bottom of the in-game screen: the selected squad's and the
// pointed squad's type, symbols and figures. A new wanted object slides the shown one out first.

#include "zqgen_lib/time/ticker.h"

#include <cstdint>

namespace zq {

class CHudScreen;

class CSquadBottomPanel {
public:
    static constexpr int32_t kSlideMs = 600;
    static constexpr int16_t kHidden = 0;
    static constexpr int16_t kShown = 1;
    static constexpr int16_t kSlidingOut = 2;
    static constexpr int16_t kSlidingIn = 3;

    virtual ~CSquadBottomPanel() = default;

    // The object wanted on the panel (zeros for none).
    void setWanted(int16_t type, int16_t party, int16_t state);
    // Advances the slide by the frame time.
    void update(int32_t frameMs);
    void draw();
    // The slide fraction: 1 shown, the progress sliding in, 1 - progress sliding out, 0 hidden.
    float slideFraction() const;
    // Hidden, nothing shown or wanted.
    void reset();

    _ticker m_slideTicker;
    int16_t sState = kHidden;
    int16_t sX = 0;
    int16_t sShownType = 0;
    int16_t sShownState = 0;
    int16_t sShownParty = 0;
    int16_t sWantedType = 0;
    int16_t sWantedState = 0;
    int16_t sWantedParty = 0;
    // Where the panel draws; the game's screen unless a test gives its own.
    CHudScreen* screen = nullptr;
};

// The selection panel and the pointed panel.
extern CSquadBottomPanel g_selectionPanel;
extern CSquadBottomPanel g_pointedPanel;

// The x positions of the two panels on a screen of the width.
inline int32_t SelectionPanelX(int32_t screenWidth)
{
    return screenWidth / 2 - 192;
}
inline int32_t PointedPanelX(int32_t screenWidth)
{
    return screenWidth / 2 + 48;
}

}  // namespace zq
