// Item-database look-ups: the most called reads of the game.

#include <benchmark/benchmark.h>

#include <string>

#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"

namespace {

// 300 items of 4 classes over 600 properties, every class carrying 150 of them.
const zq::CItemDb& database()
{
    static zq::CItemDb db;
    static bool loaded = false;
    // The benchmark library may call a benchmark function several times; the database is built at
    // the first call only.
    if (loaded)
        return db;
    zq::CItemDbWriter w;
    for (int p = 0; p < 600; ++p)
        w.propertyNames.push_back(std::string("p").append(std::to_string(p)));
    for (int c = 0; c < 4; ++c) {
        std::vector<int16_t> properties;
        // Class c takes every fourth property from c on, 150 in all, so property p belongs to
        // class p % 4.
        for (int p = c; p < 600; p += 4)
            properties.push_back(static_cast<int16_t>(p));
        w.addClass(properties);
    }
    for (int i = 0; i < 300; ++i) {
        std::vector<zq::CIdbWriterCell> cells;
        // The value tells item and cell apart: item 2, cell 3 holds 2003.
        for (int k = 0; k < 150; ++k)
            cells.push_back(zq::CIdbWriterCell::makeLong(i * 1000 + k));
        w.addItem(std::string("item").append(std::to_string(i)), static_cast<int16_t>(i % 4), std::move(cells));
    }
    const auto bytes = w.build();
    db.readBytes(bytes.data(), bytes.size());
    loaded = true;
    return db;
}

void BM_GetLong(benchmark::State& state)
{
    const zq::CItemDb& db = database();
    int16_t item = 0;
    int16_t property = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.getLong(item, property, 0));
        // Steps 7 and 13 share no factor with 300 and 600, so all items and properties come up.
        // Every second look-up asks for a property the item's class lacks: item 7 is of class 3
        // and property 13 of class 1, while item 14 and property 26 are both of class 2.
        item = static_cast<int16_t>((item + 7) % 300);
        property = static_cast<int16_t>((property + 13) % 600);
    }
}
BENCHMARK(BM_GetLong);

void BM_ReadFile(benchmark::State& state)
{
    zq::CItemDbWriter w;
    w.propertyNames = {"a", "b"};
    w.addClass({0, 1});
    for (int i = 0; i < 1000; ++i)
        w.addItem("x", 0, {zq::CIdbWriterCell::makeText("text"), zq::CIdbWriterCell::makeFloat(1.0f)});
    const auto bytes = w.build();
    for (auto _ : state) {
        // A fresh database each time, so its construction and destruction are measured with the
        // read.
        zq::CItemDb db;
        benchmark::DoNotOptimize(db.readBytes(bytes.data(), bytes.size()));
    }
}
BENCHMARK(BM_ReadFile);

}  // namespace
