#pragma once
// Writes the binary item-database layout (see itemdb.h) from a table of rows and typed cells:
// for tests and for the sample data, so item files are made by code. It can also make damaged
// files (a raw cell with any type byte, a file cut short) for the error paths of the reader.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zq {

class CIdbWriterCell {
public:
    enum class Kind : uint8_t { Long, Float, Text, List, ParameterLong, ParameterFloat, Random, RandomFromSource, Raw };

    static CIdbWriterCell makeLong(int32_t value);
    static CIdbWriterCell makeFloat(float value);
    static CIdbWriterCell makeText(std::string text);
    static CIdbWriterCell makeList(std::vector<CIdbWriterCell> cells);
    static CIdbWriterCell makeParameterLong(int16_t parameterId, float low, float high);
    static CIdbWriterCell makeParameterFloat(int16_t parameterId, float low, float high);
    // Type 6 (drawn with the game's generator) or, with fromSource, type 7 (the database's choice source).
    static CIdbWriterCell makeRandom(std::vector<int32_t> choices, bool fromSource = false);
    // Bytes written as they are in place of a cell (a bad type byte, a damaged payload).
    static CIdbWriterCell makeRaw(std::vector<uint8_t> bytes);

    void write(std::vector<uint8_t>& out) const;

    Kind kind = Kind::Long;
    int32_t longValue = 0;
    float floatValue = 0.0f;
    std::string text;
    std::vector<CIdbWriterCell> cells;
    int16_t parameterId = 0;
    float low = 1.0f;
    float high = 1.0f;
    std::vector<int32_t> choices;
    std::vector<uint8_t> raw;
};

class CItemDbWriter {
public:
    struct Item {
        std::string name;
        int16_t classIndex = 0;
        std::vector<CIdbWriterCell> cells;
    };

    // Column maps: entry p is the index of property p's cell in the cells of the class's items, or -1.
    std::vector<std::string> propertyNames;
    std::vector<std::vector<int16_t>> classes;
    std::vector<Item> items;

    // Adds a class whose items carry exactly the given properties, in that order; answers its index.
    int16_t addClass(const std::vector<int16_t>& properties);
    void addItem(std::string name, int16_t classIndex, std::vector<CIdbWriterCell> cells);

    // A sparse table of types: row -> property -> cell.
    using Rows = std::map<int16_t, std::map<int16_t, CIdbWriterCell>>;
    // Adds rows 0 to the last row of `rows` (or `lastRow` when that is larger) as items after the
    // ones already added: a row the table has is named "T<row>" with a class of its own, every
    // other row is an empty nameless item. propertyNames grows to cover the highest property.
    void addRows(const Rows& rows, int16_t lastRow = -1);

    std::vector<uint8_t> build() const;
    // Writes build() to `path`, cut to `truncateTo` bytes when that is smaller. False on failure.
    bool writeFile(const char* path, size_t truncateTo = SIZE_MAX) const;
};

}  // namespace zq
