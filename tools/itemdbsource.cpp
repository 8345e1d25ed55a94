// The item database's readable source: parsing the text table and handing its rows to the writer.
#include "tools/itemdbsource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "tools/sourcetext.h"

namespace zq {

namespace {

// Reads the text table in one pass into temporary rows, then builds the writer from them. Each
// property line is cut by splitValues and its pieces go to parseValue, which calls splitValues
// again for nested lists, so the two recurse together. The writer is reset and filled only after
// the last line has been accepted, so a failed parse leaves it as it was. The limit below applies
// to property, column, row and parameter numbers alike, which is what lets them be cast to int16_t
// without loss.
constexpr int32_t kMaxProperty = 32767;

std::string trim(const std::string& s)
{
    // The '\r' in the set drops the line ending that getline leaves on files with CRLF lines.
    const size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

bool parseInteger(const std::string& text, int32_t& value)
{
    // strtoll turns empty text into 0 with nothing left over, so without this test an empty value
    // would pass as the number 0.
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success; a stale value would make a
    // good number fail.
    errno = 0;
    char* end = nullptr;
    // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the 'x'
    // and is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const long long n = hex ? std::strtoll(text.c_str() + 2, &end, 16) : std::strtoll(text.c_str(), &end, 10);
    // The range covers both signed and unsigned 32-bit numbers: -1 and 0xFFFFFFFF are accepted and
    // both end up as -1, while 4294967296 is refused.
    if (*end || errno || n < INT32_MIN || n > static_cast<long long>(UINT32_MAX))
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(n));
    return true;
}

bool parseFloat(const std::string& text, float& value)
{
    // Asking for a point keeps words that strtof would accept, such as "inf" and "nan", as text;
    // "1e5" stays text for the same reason.
    if (text.find('.') == std::string::npos)
        return false;
    char* end = nullptr;
    const float f = std::strtof(text.c_str(), &end);
    if (*end || end == text.c_str())
        return false;
    value = f;
    return true;
}

std::vector<std::string> splitValues(const std::string& text);

// "name(a, b, c)": the arguments when the text has that form.
bool parseCall(const std::string& text, const char* name, std::vector<std::string>& arguments)
{
    // The bracket is part of the prefix, so "param" does not match "paramf(3)".
    const std::string open = std::string(name) + "(";
    if (text.rfind(open, 0) != 0 || text.back() != ')')
        return false;
    arguments.clear();
    // For "param(7, 1, 2)" the prefix has 6 of the 14 characters, so the 7 characters "7, 1, 2"
    // are split. Empty brackets give no arguments at all.
    std::istringstream in(text.substr(open.size(), text.size() - open.size() - 1));
    for (std::string argument; std::getline(in, argument, ',');)
        arguments.push_back(trim(argument));
    return true;
}

// param(id[, low, high]) and paramf(...): a parameter cell; random(a, b, ...): a random choice.
bool parseSpecialCell(const std::string& text, CIdbWriterCell& cell)
{
    std::vector<std::string> arguments;
    const bool isLong = parseCall(text, "param", arguments);
    if (isLong || parseCall(text, "paramf", arguments)) {
        int32_t id = 0;
        float range[2] = {1.0f, 1.0f};  // unscaled
        // The count is tested first because arguments[0] does not exist for "param()". With one
        // argument the range stays 1 to 1.
        if ((arguments.size() != 1 && arguments.size() != 3) || !parseInteger(arguments[0], id) || id < 0 ||
            id > kMaxProperty)
            return false;
        for (size_t i = 1; i < arguments.size(); ++i) {
            int32_t whole = 0;
            // parseFloat leaves its output alone when it fails, so a bound such as "2" is read as
            // an integer and copied into the range below.
            if (!parseFloat(arguments[i], range[i - 1]) && !parseInteger(arguments[i], whole))
                return false;
            if (arguments[i].find('.') == std::string::npos)
                range[i - 1] = float(whole);
        }
        cell = isLong ? CIdbWriterCell::makeParameterLong(int16_t(id), range[0], range[1])
                      : CIdbWriterCell::makeParameterFloat(int16_t(id), range[0], range[1]);
        return true;
    }
    if (parseCall(text, "random", arguments)) {
        std::vector<int32_t> choices;
        for (const std::string& argument : arguments) {
            int32_t choice = 0;
            if (!parseInteger(argument, choice))
                return false;
            choices.push_back(choice);
        }
        // "random()" lands here, since a choice needs at least one number.
        if (choices.empty())
            return false;
        cell = CIdbWriterCell::makeRandom(std::move(choices), true);
        return true;
    }
    return false;
}

// A value: "[a; b; ...]" a nested list, a parameter or random cell, a number or a text.
bool parseValue(const std::string& raw, CIdbWriterCell& cell)
{
    const std::string text = trim(raw);
    // Tested before everything else, so that "12" in quotes stays a text and a quoted bracket
    // opens no list. The length test keeps a lone quote from serving as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        cell = CIdbWriterCell::makeText(text.substr(1, text.size() - 2));
        return true;
    }
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        std::vector<CIdbWriterCell> list;
        const std::string inner = trim(text.substr(1, text.size() - 2));
        // splitValues returns one empty piece for empty text, so without this test "[]" would
        // become a list holding one empty text.
        if (!inner.empty()) {
            for (const std::string& value : splitValues(inner)) {
                CIdbWriterCell element;
                // The recursion handles lists of any depth: "[1; [2; 3]]" gives the pieces "1" and
                // " [2; 3]", and the second comes back through here as a list.
                if (!parseValue(value, element))
                    return false;
                list.push_back(std::move(element));
            }
        }
        cell = CIdbWriterCell::makeList(std::move(list));
        return true;
    }
    // Once one of these prefixes matches, a malformed cell is an error and does not fall back to
    // text: "param(x)" is refused, while "param" without a bracket is an ordinary text.
    for (const char* special : {"param(", "paramf(", "random("})
        if (text.rfind(special, 0) == 0)
            return parseSpecialCell(text, cell);
    int32_t integer = 0;
    float f = 0.0f;
    // The order decides the type: "10" becomes a long, "1.5" a float, and "10a" fails both and is
    // kept as a text.
    if (parseInteger(text, integer))
        cell = CIdbWriterCell::makeLong(integer);
    else if (parseFloat(text, f))
        cell = CIdbWriterCell::makeFloat(f);
    else
        cell = CIdbWriterCell::makeText(text);
    return true;
}

// Splits at ';' outside double quotes and brackets.
std::vector<std::string> splitValues(const std::string& text)
{
    std::vector<std::string> values;
    std::string current;
    bool quoted = false;
    int32_t depth = 0;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && c == '[')
            ++depth;
        if (!quoted && c == ']')
            --depth;
        if (c == ';' && !quoted && depth == 0) {
            values.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece is added even when empty, so the result has at least one entry and "1;"
    // yields a second, empty value.
    values.push_back(current);
    return values;
}

struct Row {
    std::string name;
    std::map<int16_t, CIdbWriterCell> cells;
};

}  // namespace

bool CItemDbSource::parse(const std::string& text, const std::string& fileName, CItemDbWriter& writer)
{
    std::map<int16_t, std::string> columnNames;
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    // Returns false so that a caller can report and leave in one statement; lineNumber is captured
    // by reference and names the line being read at that moment.
    const auto fail = [&](const std::string& message) {
        m_error = sourceErrorText(fileName, lineNumber, message);
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        line = trim(line);
        // Only a '#' at the start of the line makes a comment; further on it belongs to the value.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "column") {
            int32_t n = 0;
            std::string number;
            std::string name;
            words >> number >> name;
            if (!parseInteger(number, n) || n < 0 || n > kMaxProperty)
                return fail("bad column number '" + number + "'");
            // A later line for the same number replaces the earlier name.
            columnNames[static_cast<int16_t>(n)] = name;
            continue;
        }
        if (first == "type") {
            std::string name;
            std::string number;
            words >> name >> number;
            if (!number.empty()) {
                int32_t row = 0;
                // Row numbers can only move forward: with 3 rows so far, "type x 5" adds empty
                // rows 3 and 4 and becomes row 5, while 2 is already taken.
                if (!parseInteger(number, row) || row < int32_t(rows.size()) || row > kMaxProperty)
                    return fail("bad or taken row number '" + number + "'");
                rows.resize(size_t(row));  // rows skipped on the way stay empty
            }
            rows.push_back({name, {}});
            continue;
        }
        const size_t equals = line.find('=');
        int32_t property = 0;
        if (equals == std::string::npos || !parseInteger(trim(line.substr(0, equals)), property) || property < 0 ||
            property > kMaxProperty)
            return fail("expected 'column', 'type' or '<property> = <values>'");
        if (rows.empty())
            return fail("a property before the first 'type'");
        const std::vector<std::string> values = splitValues(line.substr(equals + 1));
        CIdbWriterCell cell;
        std::vector<CIdbWriterCell> list;
        for (const std::string& value : values) {
            if (!parseValue(value, cell))
                return fail("bad value '" + trim(value) + "'");
            list.push_back(cell);
        }
        // A single value is stored as it is, still in cell from the loop; several become a list,
        // so "1; 2" gives the same cell as "[1; 2]".
        if (list.size() > 1)
            cell = CIdbWriterCell::makeList(std::move(list));
        const auto key = static_cast<int16_t>(property);
        // emplace would silently keep the first cell, so a repeated property has to be caught
        // here.
        if (rows.back().cells.count(key))
            return fail("property " + std::to_string(property) + " given twice");
        rows.back().cells.emplace(key, std::move(cell));
    }
    if (rows.empty()) {
        // This failure belongs to no particular line.
        lineNumber = 0;
        return fail("no 'type' rows");
    }

    // The maps are sorted, so the last key is the highest number. Names and rows both count: a
    // column 4 and a property 9 give 10 properties, and those without a column line keep an empty
    // name.
    int32_t propertyCount = columnNames.empty() ? 0 : columnNames.rbegin()->first + 1;
    for (const Row& row : rows) {
        if (!row.cells.empty())
            propertyCount = std::max<int32_t>(propertyCount, row.cells.rbegin()->first + 1);
    }
    writer = CItemDbWriter{};
    writer.propertyNames.assign(static_cast<size_t>(propertyCount), std::string());
    for (const auto& [number, name] : columnNames)
        writer.propertyNames[static_cast<size_t>(number)] = name;

    // Keyed by the ascending property list, so the order of lines within a row does not matter.
    // Rows left empty share the class without properties.
    std::map<std::vector<int16_t>, int16_t> classes;
    for (const Row& row : rows) {
        std::vector<int16_t> properties;
        std::vector<CIdbWriterCell> cells;
        // Both lists are filled in the same order, so each cell stays at the position of its
        // property in the class.
        for (const auto& [property, cell] : row.cells) {
            properties.push_back(property);
            cells.push_back(cell);
        }
        auto found = classes.find(properties);
        if (found == classes.end())
            found = classes.emplace(properties, writer.addClass(properties)).first;
        // Items are added in row order, skipped rows included, which keeps the row numbers of the
        // table.
        writer.addItem(row.name, found->second, std::move(cells));
    }
    return true;
}

bool CItemDbSource::parseFile(const char* path, CItemDbWriter& writer)
{
    std::string text;
    if (!readSourceFile(path, text, m_error))
        return false;
    return parse(text, path, writer);
}

}  // namespace zq
