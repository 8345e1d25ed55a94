// The selection sets' drop.
#include "commands/selectionsets.h"

namespace zq {

void cui_dropSelectionSet(int32_t)
{
}

}  // namespace zq
