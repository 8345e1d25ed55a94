#include "commands/interfacecommands.h"

namespace zq {

int16_t ITIF_ExtractorToStation(_OBJECT*, int32_t, int32_t, int32_t)
{
    return 0;
}

int16_t ITIF_NewFactoryObjectsDestination(_OBJECT*, int32_t, int32_t, int32_t)
{
    return 0;
}

int16_t ITIF_NewFountainToOccupy(_OBJECT*, int32_t, int32_t, int32_t)
{
    return 0;
}

}  // namespace zq
