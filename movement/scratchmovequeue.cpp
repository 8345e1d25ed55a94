#include "movement/scratchmovequeue.h"

namespace zq {

ScratchMoveQueue g_scratchMoveQueue;

}  // namespace zq
