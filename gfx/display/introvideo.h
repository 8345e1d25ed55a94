#pragma once
// The intro video, "video\zqintro.avi": its streamer, the 1024 × 1024 video texture with the
// frame for the current time, and the two quads drawn each pass (a black full-screen quad and the
// 1024 × 768 video quad, scaled by 1.33 about the screen's top edge). The shell's intro loop calls
// them in this order: introVideo_createTexture, introVideo_open, then per pass
// introVideo_buildQuads, introVideo_updateFrame and introVideo_present while the time is within
// introVideo_getDuration, and at the end AVIStreamer::close and introVideo_releaseTexture.

#include <cstdint>

#include "gfx/display/avistreamer.h"

namespace zq {

inline constexpr const char* kIntroVideoPath = "video\\zqintro.avi";
inline constexpr int32_t kIntroTextureSide = 1024;

// The streamer of the intro (one for the program).
AVIStreamer& introVideo_streamer();
// The video texture: pool 1, 1024 × 1024, format 4; false when it cannot be created.
bool introVideo_createTexture();
void introVideo_releaseTexture();
// Opens the intro, starts its sound and prepares the texture; false when it cannot be opened.
bool introVideo_open();
void introVideo_buildQuads();
void introVideo_updateFrame(int32_t timeMs);
// Draws the black screen and the video quad (the pipe ended, not yet shown); present also shows it.
void introVideo_draw();
void introVideo_present();
// Frame count × milliseconds per frame while the streamer is open, else 0.
int32_t introVideo_getDuration();

}  // namespace zq
