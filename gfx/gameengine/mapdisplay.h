#pragma once
// What the map drawing keeps of the level's ground: the 32-pixel cells whose min-tiles changed since
// the drawing last took them, and the fog display buffer shown for the local party. The level code
// fills them; a dedicated server never reads them.

#include <cstdint>
#include <memory>
#include <vector>

#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

struct MapDisplayCell {
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const MapDisplayCell&) const = default;
};

class CMapDisplay {
public:
    CMapDisplay() = default;
    CMapDisplay(const CMapDisplay&) = delete;
    CMapDisplay& operator=(const CMapDisplay&) = delete;

    // A cell is listed once until the changed cells are taken.
    void addChangedCell(int16_t x, int16_t y);
    std::vector<MapDisplayCell> takeChangedCells();
    const std::vector<MapDisplayCell>& changedCells() const { return m_changed; }

    void setFogDisplay(std::unique_ptr<CMemRectBuffer> buffer) { m_fogDisplay = std::move(buffer); }
    CMemRectBuffer* fogDisplay() { return m_fogDisplay.get(); }

private:
    std::vector<MapDisplayCell> m_changed;
    std::unique_ptr<CMemRectBuffer> m_fogDisplay;
};

// The program's map display (created on first use unless one is installed).
CMapDisplay& mapDisplay();
// Installs a map display; null goes back to the program's own. The caller keeps ownership.
void setMapDisplay(CMapDisplay* display);

}  // namespace zq
