#include "sound/soundstream.h"

#include "zqgen_lib/dbglog.h"

namespace zq {

void StartStreamingSoundThread()
{
    dbgLog("[sound] no streamed sounds in this build; the streaming thread is not started\n");
}

}  // namespace zq
