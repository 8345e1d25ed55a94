// The installed records of the main pool.
#include "objects/world/mainpool.h"

namespace zq {

namespace {

_OBJECT* g_records = nullptr;
int32_t g_count = 0;

}  // namespace

_OBJECT* getMainPoolObject(int32_t objnr)
{
    if (!g_records || objnr < 0 || objnr >= g_count)
        return nullptr;
    return &g_records[objnr];
}

void setMainPool(_OBJECT* records, int32_t count)
{
    g_records = records;
    g_count = records ? count : 0;
}

}  // namespace zq
