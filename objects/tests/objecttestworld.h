/*
 * Builds item database rows in memory and gives each test its own object world and random
 * generator. Chained TypeTable setters collect cells by row and column; load() serialises them and
 * has g_itemDb read the bytes back. ObjectWorldTest installs its world and generator as the global
 * ones in SetUp and removes them in TearDown, so a derived fixture should call the base SetUp
 * before using the world and the base TearDown after.
 */
#pragma once
// Test support: a small item database of object types built in memory, and a fixture that
// installs its own object world and random generator.

#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/random/random.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zq::test {

// Rows of types: row -> column -> cell; load() writes them into g_itemDb.
class TypeTable {
public:
    TypeTable& set(int16_t row, int16_t column, std::vector<int32_t> values)
    {
        std::vector<CIdbWriterCell> cells;
        for (int32_t v : values)
            cells.push_back(CIdbWriterCell::makeLong(v));
        // A single value is stored as a plain cell; several, or none, become a list.
        m_rows[row][column] = cells.size() == 1 ? cells[0] : CIdbWriterCell::makeList(cells);
        return *this;
    }
    TypeTable& setText(int16_t row, int16_t column, std::string text)
    {
        m_rows[row][column] = CIdbWriterCell::makeText(std::move(text));
        return *this;
    }
    TypeTable& setFloat(int16_t row, int16_t column, float value)
    {
        // Setting a row and column again replaces the earlier cell.
        m_rows[row][column] = CIdbWriterCell::makeFloat(value);
        return *this;
    }
    // A cell of any shape (lists in lists).
    TypeTable& setCell(int16_t row, int16_t column, CIdbWriterCell cell)
    {
        m_rows[row][column] = std::move(cell);
        return *this;
    }
    TypeTable& setFloats(int16_t row, int16_t column, std::vector<float> values)
    {
        std::vector<CIdbWriterCell> cells;
        for (float v : values)
            cells.push_back(CIdbWriterCell::makeFloat(v));
        m_rows[row][column] = CIdbWriterCell::makeList(cells);
        return *this;
    }
    void load() const
    {
        CItemDbWriter writer;
        writer.propertyNames.assign(1, "");
        writer.addRows(m_rows);
        const std::vector<uint8_t> bytes = writer.build();
        // A failed assertion leaves only load(), so the calling test runs on.
        ASSERT_TRUE(g_itemDb.readBytes(bytes.data(), bytes.size()));
    }

private:
    CItemDbWriter::Rows m_rows;
};

class ObjectWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setRandom(&m_random);
        m_world = std::make_unique<CObjectWorld>();
        setObjectWorld(m_world.get());
    }
    void TearDown() override
    {
        // The global pointer is cleared before the world it refers to is destroyed.
        setObjectWorld(nullptr);
        m_world.reset();
        setRandom(nullptr);
        // The database outlives the fixture, so its rows would otherwise reach the next test.
        g_itemDb.clear();
    }
    CObjectWorld& world() { return *m_world; }

    // The fixed seed starts each test from the same generator state.
    CRandom m_random{7};
    std::unique_ptr<CObjectWorld> m_world;
};

}  // namespace zq::test
