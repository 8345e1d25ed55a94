#pragma once
// CLevelDrawSource: the running level's ground as the map drawing of the graphics engine reads it
// (its layers, height words and min-tile records), over a CLevelData.

#include "gfx/engine/gfxlevelsource.h"

namespace zq {

class CLevelData;

class CLevelDrawSource : public IGfxLevelSource {
public:
    explicit CLevelDrawSource(CLevelData& level) : m_level(level) {}

    int32_t layerCount() override;
    uint16_t tile(int32_t layer, int32_t column, int32_t row, uint16_t* effect) override;
    int32_t layerCountAt(int32_t column, int32_t row) override;
    int32_t topBlockingLayer(int32_t column, int32_t row) override;
    GfxCellLayers cellLayers(int32_t column, int32_t row) override;
    uint16_t heightWord(int32_t column, int32_t row) override;
    _MINTILE* minTile(uint16_t number) override;

private:
    CLevelData& m_level;
};

}  // namespace zq
