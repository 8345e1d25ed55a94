// The intro video: it never opens until video playback is part of the build.
#include "gfx/display/introvideo.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

bool introVideo_open()
{
    dbgLog("(call) introVideo_open\n");
    return false;
}

void introVideo_play()
{
}

void introVideo_drawFrame()
{
}

void introVideo_updateFrame(int32_t)
{
}

void introVideo_beginFrame()
{
}

void introVideo_close()
{
}

int32_t introVideo_lengthMs()
{
    return 0;
}

}  // namespace zq
