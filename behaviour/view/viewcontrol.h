#pragma once
// The game view's services that live with the units: the part of the map the minimap shows, the
// map point under a minimap pixel, centring the view, pausing and resuming the game (locally and
// over the network), and the hotkeys that select the units of a type or centre on the selection.

#include "map/search/mappoint.h"

#include <cstdint>

namespace zq {

// The minimap's side in screen pixels.
inline constexpr int32_t kMinimapPixels = 192;

// The minimap's window on the map: origin (map units; negative when the map is narrower than the
// window and sits centred in it), side length in map units and map units per minimap pixel.
struct MinimapWindow {
    int32_t x = 0;
    int32_t y = 0;
    int32_t side = 0;
    float unitsPerPixel = 0.0f;
};

// The window for the current view, zoom and map; while the minimap is dragged, the last window.
MinimapWindow do_view_getMinimapWindow();
void do_view_getMinimapWindow(int32_t& ox, int32_t& oy, int32_t& side, float& unitsPerPixel);
// The map point under minimap pixel (px, py) of the last window.
MapPoint do_view_minimapToMap(int16_t px, int16_t py);
// Puts the map point at the centre of the view, kept inside the map (the far edges 2 and 1 units
// short).
void do_view_centerOn(int32_t x, int32_t y);

// Pauses (true) or resumes the game; a client asks the host, the host tells the clients.
void do_game_pause(bool pause);
// Hotkeys 611..616: the view centred on the first selected object.
void do_obj_centerViewOnSelection();
// Hotkeys 601..606: selects the local party's units of the type the race binds to the key; again
// pressed, the next squad of that type.
void do_obj_selectTypeByHotkey(int16_t hotkey);
// The type a race's hotkey selects; -1 for none (also for an unknown race or key).
int32_t hotkeyTypeFor(int32_t race, int32_t hotkey);

// The window cache back to its start (a new level).
void resetMinimapWindow();
// What pauses (true) or resumes the sound effects when the game pauses; the sound engine's unless
// set (null restores it).
using PauseSoundsFn = void (*)(bool pause);
void setPauseSoundsHandler(PauseSoundsFn handler);

}  // namespace zq
