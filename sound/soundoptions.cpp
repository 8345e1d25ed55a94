#include "sound/soundoptions.h"

namespace zq {

uint32_t g_soundOptions = 0;

}  // namespace zq
