// Drawing the path nodes and their links for the debug overlay.
#include "movement/pathsectorsdebug.h"

namespace zq {

namespace {

// Walks the node list of a sector grid and hands the canvas one box per visible node, then a line
// to each of its linked nodes. Nothing is kept between calls.
constexpr int32_t kNodeBox = 6;

}  // namespace

void drawPathSectorsDebug(const CPathSectors& sectors, int32_t screenX, int32_t screenY, int32_t w, int32_t h,
                          IPathDebugCanvas& canvas)
{
    const _pathnodesystem& nodes = sectors.nodes();
    for (size_t i = 0; i < nodes.getNodes().size(); ++i) {
        const _pathnode* node = nodes.pathNode(i);
        const int32_t x = node->cellX * CPathSectors::kCellSize - screenX;
        const int32_t y = node->cellY * CPathSectors::kCellSize - screenY;
        // Only the node's own corner decides: at cell 10 with screenX 100 it lies at 160 - 100 =
        // 60. The far end of a link is not tested, so lines may run off the screen.
        if (x < 0 || y < 0 || x >= w || y >= h)
            continue;
        canvas.rect(x, y, x + kNodeBox - 1, y + kNodeBox - 1);
        for (const _node* link : node->links) {
            const auto* other = static_cast<const _pathnode*>(link);
            canvas.line(x, y, other->cellX * CPathSectors::kCellSize - screenX,
                        other->cellY * CPathSectors::kCellSize - screenY);
        }
    }
}

}  // namespace zq
