// The running level's attribute grid and ground.
#include "map/level/currentlevel.h"

namespace zq {

namespace {

CMemRectBuffer* g_attributes = nullptr;
CLevelData* g_levelData = nullptr;

}  // namespace

CMemRectBuffer* currentAttributeGrid()
{
    return g_attributes;
}

void setCurrentAttributeGrid(CMemRectBuffer* grid)
{
    g_attributes = grid;
}

CLevelData* currentLevelData()
{
    return g_levelData;
}

void setCurrentLevelData(CLevelData* level)
{
    g_levelData = level;
}

}  // namespace zq
