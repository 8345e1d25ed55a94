// The running level's attribute grid.
#include "map/currentlevel.h"

namespace zq {

namespace {

CMemRectBuffer* g_attributes = nullptr;

}  // namespace

CMemRectBuffer* currentAttributeGrid()
{
    return g_attributes;
}

void setCurrentAttributeGrid(CMemRectBuffer* grid)
{
    g_attributes = grid;
}

}  // namespace zq
