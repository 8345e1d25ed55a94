// The selection sets' drop.
#include "commands/input/selectionsets.h"

namespace zq {

void cui_dropSelectionSet(int32_t)
{
}

}  // namespace zq
