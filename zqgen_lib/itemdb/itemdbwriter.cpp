// CItemDbWriter: encoding classes, rows and typed cells into the binary item-database layout.

#include "zqgen_lib/itemdb/itemdbwriter.h"

#include <algorithm>
#include <cstring>

#include "zqgen_lib/io/file.h"

namespace zq {

namespace {

// Turns classes, items and cells held in memory into the byte stream of the binary item database.
// The put helpers append to one growing buffer, low byte first. A caller sets the property names
// first, since addClass sizes its maps from them, then adds classes and items, or lets addRows do
// all three. build() walks the result in the fixed order of the layout, with each cell writing
// itself and its sub-cells, and writeFile() puts those bytes, whole or cut short, on disk.
void putU8(std::vector<uint8_t>& out, uint8_t value)
{
    out.push_back(value);
}

void putI16(std::vector<uint8_t>& out, int16_t value)
{
    // Going through the unsigned type makes the shift bring in zeros for negative values: -1 goes
    // out as ff ff, 258 as 02 01.
    const auto raw = static_cast<uint16_t>(value);
    out.push_back(static_cast<uint8_t>(raw & 0xff));
    out.push_back(static_cast<uint8_t>(raw >> 8));
}

void putI32(std::vector<uint8_t>& out, int32_t value)
{
    const auto raw = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>((raw >> shift) & 0xff));
}

// Copies the bit pattern, not the number, so that putI32 can order the bytes: 1.0f is 3f800000 and
// goes out as 00 00 80 3f.
void putFloat(std::vector<uint8_t>& out, float value)
{
    int32_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    putI32(out, raw);
}

// A counted text: the count includes the terminating zero.
void putText(std::vector<uint8_t>& out, const std::string& text)
{
    // "ab" goes out as 03 00 61 62 00.
    putI16(out, static_cast<int16_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void putName(std::vector<uint8_t>& out, const std::string& name)
{
    // Fills the unused byte that opens a name record; without it the length would sit one byte too
    // early.
    putU8(out, 0);
    putText(out, name);
}

}  // namespace

CIdbWriterCell CIdbWriterCell::makeLong(int32_t value)
{
    CIdbWriterCell cell;
    cell.kind = Kind::Long;
    cell.longValue = value;
    return cell;
}

CIdbWriterCell CIdbWriterCell::makeFloat(float value)
{
    CIdbWriterCell cell;
    cell.kind = Kind::Float;
    cell.floatValue = value;
    return cell;
}

CIdbWriterCell CIdbWriterCell::makeText(std::string value)
{
    CIdbWriterCell cell;
    cell.kind = Kind::Text;
    cell.text = std::move(value);
    return cell;
}

CIdbWriterCell CIdbWriterCell::makeList(std::vector<CIdbWriterCell> subCells)
{
    CIdbWriterCell cell;
    cell.kind = Kind::List;
    cell.cells = std::move(subCells);
    return cell;
}

CIdbWriterCell CIdbWriterCell::makeParameterLong(int16_t id, float lowValue, float highValue)
{
    CIdbWriterCell cell;
    cell.kind = Kind::ParameterLong;
    cell.parameterId = id;
    cell.low = lowValue;
    cell.high = highValue;
    return cell;
}

CIdbWriterCell CIdbWriterCell::makeParameterFloat(int16_t id, float lowValue, float highValue)
{
    // Both parameter kinds carry the same payload, so only the kind, and with it the type byte,
    // differs.
    CIdbWriterCell cell = makeParameterLong(id, lowValue, highValue);
    cell.kind = Kind::ParameterFloat;
    return cell;
}

CIdbWriterCell CIdbWriterCell::makeRandom(std::vector<int32_t> values, bool fromSource)
{
    CIdbWriterCell cell;
    cell.kind = fromSource ? Kind::RandomFromSource : Kind::Random;
    cell.choices = std::move(values);
    return cell;
}

// The bytes must bring their own type byte, since write() adds nothing to a raw cell.
CIdbWriterCell CIdbWriterCell::makeRaw(std::vector<uint8_t> bytes)
{
    CIdbWriterCell cell;
    cell.kind = Kind::Raw;
    cell.raw = std::move(bytes);
    return cell;
}

void CIdbWriterCell::write(std::vector<uint8_t>& out) const
{
    // The type bytes are spelled out in each case, so reordering Kind does not change the file.
    switch (kind) {
    case Kind::Long:
        putU8(out, 0);
        putI32(out, longValue);
        break;
    case Kind::Float:
        putU8(out, 1);
        putFloat(out, floatValue);
        break;
    case Kind::Text:
        putU8(out, 2);
        putText(out, text);
        break;
    case Kind::List:
        putU8(out, 3);
        putI16(out, static_cast<int16_t>(cells.size()));
        // Sub-cells write themselves in the same way, type byte first, so lists can hold lists.
        for (const CIdbWriterCell& cell : cells)
            cell.write(out);
        break;
    case Kind::ParameterLong:
    case Kind::ParameterFloat:
        putU8(out, kind == Kind::ParameterLong ? 4 : 5);
        putI16(out, parameterId);
        putFloat(out, low);
        putFloat(out, high);
        break;
    case Kind::Random:
    case Kind::RandomFromSource:
        putU8(out, kind == Kind::Random ? 6 : 7);
        putI16(out, static_cast<int16_t>(choices.size()));
        for (int32_t choice : choices)
            putI32(out, choice);
        break;
    case Kind::Raw:
        out.insert(out.end(), raw.begin(), raw.end());
        break;
    }
}

int16_t CItemDbWriter::addClass(const std::vector<int16_t>& properties)
{
    std::vector<int16_t> map(propertyNames.size(), -1);
    // The position in the list becomes the cell index: with four property names, {2, 0} gives the
    // map {1, -1, 0, -1}. A number outside the names gets no entry but still uses up its position,
    // so the cells after it keep their index. Of a repeated number the last position counts.
    for (size_t i = 0; i < properties.size(); ++i) {
        const int16_t property = properties[i];
        if (property >= 0 && static_cast<size_t>(property) < map.size())
            map[static_cast<size_t>(property)] = static_cast<int16_t>(i);
    }
    classes.push_back(std::move(map));
    return static_cast<int16_t>(classes.size() - 1);
}

void CItemDbWriter::addItem(std::string name, int16_t classIndex, std::vector<CIdbWriterCell> cells)
{
    items.push_back({std::move(name), classIndex, std::move(cells)});
}

void CItemDbWriter::addRows(const Rows& rows, int16_t lastRow)
{
    // The widest row is found before a class is made, because addClass leaves out properties
    // beyond propertyNames.
    size_t columns = propertyNames.size();
    for (const auto& [row, cells] : rows)
        for (const auto& [column, cell] : cells)
            columns = std::max(columns, static_cast<size_t>(column) + 1);
    propertyNames.resize(columns);
    // Classes added earlier must grow too; -1 marks the new columns as absent for their items.
    for (std::vector<int16_t>& map : classes)
        map.resize(columns, -1);
    // The map is sorted by row, so its last key is the highest.
    const int16_t last = rows.empty() ? lastRow : std::max(lastRow, rows.rbegin()->first);
    // One class without cells serves all the gap rows.
    const int16_t empty = addClass({});
    // Rows 0 and 2 give T0, an empty item and T2, so the row number is the item number if no items
    // were added before.
    for (int16_t row = 0; row <= last; ++row) {
        const auto found = rows.find(row);
        if (found == rows.end()) {
            addItem("", empty, {});
            continue;
        }
        std::vector<int16_t> properties;
        std::vector<CIdbWriterCell> cells;
        // Both lists grow in step, so that cell i belongs to property i, as addClass numbers them.
        for (const auto& [column, cell] : found->second) {
            properties.push_back(column);
            cells.push_back(cell);
        }
        addItem("T" + std::to_string(row), addClass(properties), std::move(cells));
    }
}

std::vector<uint8_t> CItemDbWriter::build() const
{
    std::vector<uint8_t> out;
    putI16(out, static_cast<int16_t>(propertyNames.size()));
    putI16(out, static_cast<int16_t>(items.size()));
    for (const Item& item : items)
        putName(out, item.name);
    for (const std::string& name : propertyNames)
        putName(out, name);
    putI16(out, static_cast<int16_t>(classes.size()));
    for (const auto& map : classes) {
        // A map made before propertyNames grew can be too short; the missing entries go out as -1
        // to keep every map the same length.
        for (size_t p = 0; p < propertyNames.size(); ++p)
            putI16(out, p < map.size() ? map[p] : int16_t{-1});
    }
    for (const Item& item : items) {
        putI16(out, item.classIndex);
        putI16(out, static_cast<int16_t>(item.cells.size()));
        for (const CIdbWriterCell& cell : item.cells)
            cell.write(out);
    }
    return out;
}

bool CItemDbWriter::writeFile(const char* path, size_t truncateTo) const
{
    const std::vector<uint8_t> bytes = build();
    const size_t length = std::min(bytes.size(), truncateTo);
    _file file;
    if (!path || !file.open("wb", path))
        return false;
    // A cut to zero bytes writes no block but still leaves an empty file, which the open has made.
    const bool written = length == 0 || file.writeBlock(bytes.data(), static_cast<int32_t>(length));
    // flush() stands first so that it also runs after a failed write.
    return file.flush() && written;
}

}  // namespace zq
