#pragma once
// The intro video through the graphics layer's video surface. Video playback is not part of this
// build yet: opening fails, and the menu frame goes on without the video.

#include <cstdint>

namespace zq {

// Opens the intro video on a 1024 × 1024 surface of 4 bytes per pixel; false when it cannot.
bool introVideo_open();
void introVideo_play();
void introVideo_drawFrame();
void introVideo_updateFrame(int32_t timeMs);
void introVideo_beginFrame();
void introVideo_close();
// The video's length in milliseconds; 0 when none is open.
int32_t introVideo_lengthMs();

}  // namespace zq
