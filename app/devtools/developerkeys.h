#pragma once
// The in-game key handling of the game window: developer key mode's letters and digits for the
// script key bindings, the developer keys that change the running game, and F11's screenshot
// series. Every key message of the playing state is taken here.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// F11 in developer key mode asks the in-game frame for a series of frame screenshots.
extern bool g_frameScreenshotSeriesRequested;

// The object under the cursor (view position plus mouse position); tests install their own.
using CursorObjectPicker = _OBJECT* (*)(int32_t mapX, int32_t mapY);
void SetCursorObjectPicker(CursorObjectPicker picker);

// Key presses (WM_KEYDOWN, WM_SYSKEYDOWN): letters and digits to the script key bindings in
// developer key mode, then the developer keys, then F11. Key releases are taken too; other
// messages are not.
bool GameKeyHandler(uint32_t message, int32_t key);
// Outside developer key mode nothing happens and the key counts as taken. In it, a WM_KEYDOWN of
// a developer key acts and is taken; any other message or key is not.
bool DeveloperKeys(uint32_t message, int32_t key);

}  // namespace zq
