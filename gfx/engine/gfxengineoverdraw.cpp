// Min-tile overdraw of CGfxEngine: after a frame is recorded, the upper-layer min-tiles under the
// recorded draw rectangles are queued by layer key and drawn again over the objects behind them as
// the replay steps through the layers.
#include "gfx/engine/gfxengine.h"

#include <algorithm>

#include "gfx/engine/gfxlevelsource.h"
#include "gfx/engine/mintile.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

namespace {

// Side length of a min-tile in pixels; it converts between map pixels and cells in both
// directions.
constexpr int32_t kCell = 32;
// Close to the lowest int16_t, so entries with this key sort to the front and leave the queue at
// the first flush for a higher layer.
constexpr int16_t kOpaqueTileKey = -0x7FFF;
// Equals the row key of height -128 in map row 0: (-128 + 0) * 4 = -512.
constexpr int16_t kEndOfFrameLayer = -512;
constexpr uint32_t kDebugOverlayColour = 0xFF808080;

// The layer key of a map row at a signed height.
int32_t rowKey(int32_t height, int32_t ty) { return (height + ty * 8) * 4; }

}  // namespace

void CGfxEngine::createMinTileGrid(int32_t width, int32_t height) {
  m_minTileQueue.clear();
  m_overdrawGrid = std::make_unique<CMemRectBuffer>();
  // With an empty size the grid keeps no cells, and examineOverdrawRect then returns at its
  // hasCells test.
  if (width <= 0 || height <= 0) return;
  m_overdrawGrid->create16(width, height);
  m_overdrawGrid->fillRect(0, 0, width - 1, height - 1, OVERDRAW_PENDING);
}

void CGfxEngine::initMinTileQueue() {
  m_minTileQueue.clear();
  // The layer member is borrowed as the running layer of the recorded commands and put back after
  // the loop. It is written directly because setLayer would record a command or flush the queue
  // being filled.
  const int16_t layer = m_layer;
  for (const CGfxPipeCmd* cmd : m_pipe) {
    if (cmd->sOpcode == GFXOP_SETLAYER) {
      m_layer = static_cast<int16_t>(CGfxPipeCmd::asInt(cmd->lParamA));
      continue;
    }
    if (!(cmd->usFlags & GFXCMD_RECT)) continue;
    // Recorded positions are relative to the screen; adding the scroll gives map pixels.
    examineOverdrawRect(static_cast<int16_t>(cmd->sX + m_scrollX), static_cast<int16_t>(cmd->sY + m_scrollY), cmd->sW,
                        cmd->sH);
  }
  m_layer = layer;
  // flushMinTileQueue looks just at the front entry, so the queue must ascend by key. The stable
  // sort keeps tiles of equal key in their push order, lower map layer first.
  std::stable_sort(m_minTileQueue.begin(), m_minTileQueue.end(),
                   [](const MinTileOverdrawEntry& a, const MinTileOverdrawEntry& b) { return a.key < b.key; });
}

void CGfxEngine::examineOverdrawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!m_overdrawGrid || !m_overdrawGrid->hasCells() || !m_pLevelSource || w <= 0 || h <= 0) return;
  const int32_t unit = m_scrollUnit > 0 ? m_scrollUnit : 1;
  // Map cell of the grid's first column, with the scroll rounded down to its unit. Scroll 100 with
  // unit 64 gives 64 / 32 = 2, so map column 5 is grid column 3.
  const int32_t ox = (m_scrollX - m_scrollX % unit) / kCell;
  const int32_t oy = (m_scrollY - m_scrollY % unit) / kCell;
  for (int32_t ty = y / kCell; ty <= (y + h - 1) / kCell; ++ty) {
    for (int32_t tx = x / kCell; tx <= (x + w - 1) / kCell; ++tx) examineOverdrawCell(tx, ty, ox, oy);
  }
}

void CGfxEngine::examineOverdrawCell(int32_t tx, int32_t ty, int32_t ox, int32_t oy) {
  CMemRectBuffer& grid = *m_overdrawGrid;
  const int32_t gx = tx - ox, gy = ty - oy;
  const uint32_t mark = grid.get(gx, gy);
  if (mark == OVERDRAW_NEVER || mark == OVERDRAW_NOTHING || mark == OVERDRAW_DONE) return;
  ++m_overdrawCellsExamined;
  IGfxLevelSource& level = *m_pLevelSource;
  const uint16_t height = level.heightWord(tx, ty);
  if (height & kHeightWordNoUpperTiles) {
    grid.set(gx, gy, OVERDRAW_NOTHING);
    return;
  }
  // The object is not behind the upper tiles here. The cell stays pending, since a later rectangle
  // on a lower layer may still need it.
  if (m_layer >= rowKey(static_cast<int8_t>(height & 0xFF), ty)) return;
  grid.set(gx, gy, OVERDRAW_DONE);

  const int32_t count = level.layerCountAt(tx, ty);
  // Layers under the topmost blocking one are left out; a negative answer starts at layer 0.
  const int32_t top = std::max(level.topBlockingLayer(tx, ty), 0);
  std::vector<MinTileOverdrawEntry> entries;
  for (int32_t k = top; k < count; ++k) {
    MinTileOverdrawEntry entry{static_cast<int16_t>(tx), static_cast<int16_t>(ty), 0, nullptr, 0, 0};
    entry.tile = level.minTile(level.tile(k, tx, ty, &entry.effect));
    if (!entry.tile) continue;  // a tile number that names nothing draws nothing
    entry.key = (entry.tile->usFlags & MINTILE_SPECIALCODE)
                    ? kOpaqueTileKey
                    : static_cast<int16_t>(rowKey(static_cast<int8_t>(entry.tile->usFlags & 0xFF), ty));
    entries.push_back(entry);
  }

  // One plain tile in front of the object can be drawn directly by itself. An effect, a 4444 tile
  // or a second tile in front needs the whole stack blended. At layer 100, keys 60 and 120 queue
  // just 120, while 60, 120 and 140 queue all three.
  int32_t inFront = 0;
  bool queueAll = false;
  for (const MinTileOverdrawEntry& entry : entries) {
    if (entry.key < m_layer) continue;
    ++inFront;
    if (entry.effect != 0 || (entry.tile->usFlags & MINTILE_4444) || inFront > 1) {
      queueAll = true;
      break;
    }
  }
  for (MinTileOverdrawEntry entry : entries) {
    if (!queueAll && entry.key < m_layer) continue;
    entry.direct = queueAll ? 0 : 1;
    m_minTileQueue.push_back(entry);
  }
}

void CGfxEngine::flushMinTileQueue(int16_t layer) {
  // The comparison is strict: a tile whose key equals the new layer waits for a higher one.
  while (!m_minTileQueue.empty() && m_minTileQueue.front().key < layer) {
    drawQueuedMinTile(m_minTileQueue.front());
    m_minTileQueue.pop_front();
  }
}

void CGfxEngine::drawQueuedMinTile(const MinTileOverdrawEntry& entry) {
  const int32_t x = entry.x * kCell - m_scrollX;
  const int32_t y = entry.y * kCell - m_scrollY;
  if (m_minTileOverdrawDebug) {
    setBlendFx(4);
    setColor(kDebugOverlayColour);
    drawMinTile(entry.tile, x, y, 1.0f);
    return;
  }
  if (!entry.direct) {
    drawMinTileBlended(entry.tile, x, y, static_cast<int16_t>(entry.effect), 1.0f, false);
    return;
  }
  setBlendFx(0);
  setColor(0xFFFFFFFF);
  drawMinTile(entry.tile, x, y, 1.0f);
}

void CGfxEngine::flushMinTiles() {
  // Going through setLayer also flushes entries keyed below -512; what remains is dropped by the
  // clear.
  setLayer(kEndOfFrameLayer);
  m_minTileQueue.clear();
}

}  // namespace zq
