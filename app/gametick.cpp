#include "app/gametick.h"

namespace zq {

uint8_t g_gamePaused = 0;
bool g_singleStepRequest = false;

}  // namespace zq
