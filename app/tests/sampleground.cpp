// Test support: a generated level's ground through the level loader.
#include "app/tests/sampleground.h"

#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "movement/routemap.h"

namespace zq::test {

// Keeps a level's map, ground data and tile actions together behind SampleGround. load fills all
// three, and the size, attribute and wall queries then read data, so load has to come first.
struct SampleGround::Level {
    CLevelMap map;
    CLevelData data{map};
    CTileActionData actions;
};

SampleGround::SampleGround() : m_level(std::make_unique<Level>()) {}

SampleGround::~SampleGround() = default;

bool SampleGround::load(const char* levelPath)
{
    return LoadLevelData(levelPath, m_level->map, m_level->data, m_level->actions);
}

int32_t SampleGround::width() const
{
    return m_level->data.width();
}

int32_t SampleGround::height() const
{
    return m_level->data.height();
}

CMemRectBuffer& SampleGround::attributes()
{
    return m_level->data.attributeGrid();
}

bool SampleGround::walkable(float x, float y)
{
    constexpr int32_t kCell = 16;
    const int32_t column = int32_t(x) / kCell;
    const int32_t row = int32_t(y) / kCell;
    CLevelData& data = m_level->data;
    // The sign tests use the floats because the cast truncates towards zero: x = -5 would give
    // column 0. The point (40, 20) falls in column 2, row 1.
    return x >= 0.0f && y >= 0.0f && column < data.columns16() && row < data.rows16() &&
           !(data.attributeAt(column, row) & kAttribWall);
}

}  // namespace zq::test
