// CTextItemDb: parsing text database files into items, and the text look-ups.

#include "zqgen_lib/itemdb/textitemdb.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/file.h"
#include "zqgen_lib/text/texthelpers.h"

namespace zq {

// Reads semicolon-separated text files into item databases and answers text look-ups on them.
// LineSource hands over trimmed, split lines, and a parser picks the action from the first token:
// "cols" sets the number of properties, "item" opens an item, a number sets that property of the
// open item. TextDbParser needs them in that order, gathers cells aside and stores an item only
// when the next one starts or the file ends. TextDbOverwriter instead replaces existing cells at
// once. The databases are shared globals: parseTextFileOverwriting works on g_tdb, the textDb
// functions on g_tdbFeed.
CTextItemDb g_tdb;
CTextItemDb g_tdbMisc;
CTextItemDb g_tdbFeed;

namespace {

constexpr const char* kSourcePath = ".\\zqgen_lib\\textItemDb";
constexpr const char* kParseMethod = "CTextItemDb::parseTextFile";
constexpr const char* kOverwriteMethod = "CTextItemDb::parseTextFile_overwriteExisting";

// An optional sign followed by digits only; a lone sign counts and reads as 0.
bool isInteger(const std::string& token)
{
    size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        ++i;
    // Only the empty token is refused here; the loop below would accept it, having no character to
    // reject.
    if (i == 0 && token.empty())
        return false;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return false;
    }
    return true;
}

// The value of a decimal token, saturated to 32 bits, as atol reads it.
int32_t toLong(const char* text)
{
    // Reading stops at the first character that is no digit, and a text without digits gives 0.
    // strtoll itself saturates at 64 bits, so longer numbers still reach the limits below.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Keeps the low 16 bits and does not saturate: 40000 becomes -25536, which the checks for negative
// item and column numbers refuse.
int16_t toShort(const std::string& token)
{
    return static_cast<int16_t>(toLong(token.c_str()));
}

// Every backslash followed by the letter n becomes a line feed.
std::string replaceNewlines(const std::string& value)
{
    std::string text;
    text.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash before another character is kept as it is. The check of i + 1 keeps a
        // backslash at the very end from reading past the text.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += value[i];
        }
    }
    return text;
}

// One line prepared for parsing: comment cut, blanks and tabs trimmed, split at ";".
struct PreparedLine {
    std::string text;
    std::vector<std::string> tokens;

    // A blank or comment line splits into one empty token. A lone ";" gives two and so does not
    // count as empty.
    bool isEmpty() const { return tokens.size() == 1 && tokens[0].empty(); }
};

// The steps depend on their order: cutting the comment before trimming also removes the blanks in
// front of it. "5;a;b // note" becomes "5;a;b" and then the tokens 5, a and b. Blanks next to a
// semicolon inside the line stay in their tokens.
PreparedLine prepareLine(const char* raw, size_t length)
{
    PreparedLine line;
    std::string text(raw, length);
    // The trimming below covers only blanks and tabs, so the line feed has to go first.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t comment = text.find("//");
    if (comment != std::string::npos)
        text.erase(comment);
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        text.clear();
    } else {
        const size_t last = text.find_last_not_of(" \t");
        text = text.substr(first, last - first + 1);
    }
    size_t start = 0;
    while (true) {
        // A line with n semicolons gives n + 1 tokens, so "5;" yields "5" and an empty value.
        // After a final semicolon start equals the length, for which substr still answers an empty
        // text.
        const size_t semicolon = text.find(';', start);
        line.tokens.push_back(text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    // The trimmed text is kept whole beside its tokens for the report of an invalid line.
    line.text = std::move(text);
    return line;
}

// Reads the lines of a text file as the game always did: at most 16,383 characters per read
// (a longer line comes in pieces, each counted as a line), "\r\n" read as "\n".
class LineSource {
public:
    bool open(const char* name) { return m_file.open("rt", name); }

    bool next(PreparedLine& line)
    {
        const int32_t length = m_file.readLine(CTextItemDb::kLineBufferSize, m_buffer);
        if (length <= 0)
            return false;
        // Counts only successful reads, so a report names the line being parsed, starting at 1.
        ++m_lineNumber;
        line = prepareLine(m_buffer, static_cast<size_t>(length));
        return true;
    }

    int32_t lineNumber() const { return m_lineNumber; }

private:
    _file m_file;
    // The buffer lies inside the parser object, which is why the parse functions create their
    // parser on the heap instead of the stack.
    char m_buffer[CTextItemDb::kLineBufferSize];
    int32_t m_lineNumber = 0;
};

// Shared by both parsers: the error reports and the list values.
class TextDbParserBase {
public:
    TextDbParserBase(CTextItemDb& db, const char* method) : m_db(db), m_method(method) {}

protected:
    // Raises "%s(%d) %s:\n%s(%d): " followed by the message.
    void report(int sourceLine, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        // The prefix is cut at 1023 characters, while the message after it is measured and gets
        // the room it needs.
        char prefix[1024];
        std::snprintf(prefix, sizeof prefix, "%s(%d) %s:\n%s(%d): ", kSourcePath, sourceLine, m_method,
                      m_dataFile.c_str(), m_source.lineNumber());
        va_list args;
        va_start(args, format);
        va_list copy;
        // The first vsnprintf only measures and uses up its argument list, so it works on a copy
        // and leaves args for the real output.
        va_copy(copy, args);
        const int needed = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        // One character more than measured, for the terminating zero that vsnprintf writes; the
        // resize below takes it off again. A failed measurement leaves the message empty.
        std::string message(static_cast<size_t>(needed > 0 ? needed : 0) + 1, '\0');
        std::vsnprintf(message.data(), message.size(), format, args);
        va_end(args);
        message.resize(static_cast<size_t>(needed > 0 ? needed : 0));
        _exception::raise((std::string(prefix) + message).c_str());
    }

    // A list of the values (tokens 1 … k) for property values of `item`; "@a:b" entries become
    // references, an invalid one leaves its entry empty.
    std::unique_ptr<CIDbCellMV> buildList(const std::vector<std::string>& tokens, int16_t item)
    {
        // Token 0 is the property number. Both callers come here only with at least two values.
        const size_t count = tokens.size() - 1;
        auto list = std::make_unique<CIDbCellMV>(static_cast<int16_t>(count));
        for (size_t v = 0; v < count; ++v) {
            const std::string value = replaceNewlines(tokens[v + 1]);
            const auto index = static_cast<int16_t>(v);
            if (!value.empty() && value[0] == '@') {
                // Drops the "@" and limits the length. "@12:3" refers to value 3 of property 12 of
                // the same item.
                const std::string expression = value.substr(1, CTextItemDb::kMaxReferenceLength);
                const size_t colon = expression.find(':');
                if (colon == std::string::npos) {
                    report(__LINE__, "invalid reference expression...");
                    continue;
                }
                const auto property = static_cast<int16_t>(toLong(expression.substr(0, colon).c_str()));
                const auto valueIndex = static_cast<int16_t>(toLong(expression.substr(colon + 1).c_str()));
                list->setCell(index, new CIDbCellReference(&m_db, item, property, valueIndex));
                continue;
            }
            list->setCell(index, new CIDbCellString(value.c_str()));
        }
        return list;
    }

    CTextItemDb& m_db;
    const char* m_method;
    std::string m_dataFile;
    LineSource m_source;
};

class TextDbParser : public TextDbParserBase {
public:
    explicit TextDbParser(CTextItemDb& db) : TextDbParserBase(db, kParseMethod) {}

    bool run(const char* name)
    {
        // With the overwrite flag set, the items already loaded stay and those in the file replace
        // them one by one. Otherwise the database is emptied before the file is opened, so a
        // failed open leaves it without items.
        if (!m_db.overwrite)
            m_db.clear();
        // Without a name the file parsed last is read again.
        if (name)
            m_db.fileName = name;
        m_dataFile = m_db.fileName.text();
        if (m_dataFile.empty() || !m_source.open(m_dataFile.c_str()))
            return false;

        PreparedLine line;
        while (m_source.next(line)) {
            if (line.isEmpty())
                continue;
            if (!parseLine(line)) {
                // Items closed before the fatal line stay in the database, so their count has to
                // be set here too.
                finish();
                return false;
            }
        }
        // No further item line follows the last item, so it would be lost without this call.
        closeItem();
        finish();
        return true;
    }

private:
    // False when a fatal error ends the parse.
    bool parseLine(const PreparedLine& line)
    {
        const std::string& first = line.tokens[0];
        if (isInteger(first))
            return fieldLine(line);
        if (equalsNoCase(first.c_str(), "item"))
            return itemLine(line);
        if (equalsNoCase(first.c_str(), "cols"))
            return colsLine(line);
        // An unknown line is reported and skipped; the parse goes on.
        report(__LINE__, "invalid line found:\n '%s'", line.text.c_str());
        return true;
    }

    bool fieldLine(const PreparedLine& line)
    {
        // A number without a semicolon carries no value and is ignored.
        if (line.tokens.size() < 2)
            return true;
        const int16_t property = toShort(line.tokens[0]);
        if (!m_itemOpen) {
            report(__LINE__, "field line before the first item command...");
            return true;
        }
        if (property < 0 || static_cast<size_t>(property) >= m_map.size()) {
            report(__LINE__, "property no (%d) out of range 0 to %d...", property, static_cast<int>(m_map.size()) - 1);
            return true;
        }
        // The map holds -1 until the open item gets a cell for the property, so a repeated
        // property shows here and ends the parse, while one out of range is only skipped.
        const bool alreadySet = m_map[static_cast<size_t>(property)] >= 0;
        if (line.tokens.size() == 2) {
            if (alreadySet) {
                fatal(__LINE__, "property no already set");
                return false;
            }
            // A single value is stored as plain text even when it starts with "@"; references are
            // recognised only in lists.
            addCell(property, std::make_unique<CIDbCellString>(replaceNewlines(line.tokens[1]).c_str()));
            return true;
        }
        if (alreadySet) {
            fatal(__LINE__, "property no (%d) for item (%d) already set", property, m_item);
            return false;
        }
        addCell(property, buildList(line.tokens, m_item));
        return true;
    }

    bool itemLine(const PreparedLine& line)
    {
        // The column map of an item is sized from propertyCount, so the cols line has to come
        // first.
        if (!m_colsSeen) {
            fatal(__LINE__, "no initial cols - command found");
            return false;
        }
        if (line.tokens.size() != 2 || !isInteger(line.tokens[1]) || toShort(line.tokens[1]) < 0) {
            fatal(__LINE__, "error in item command");
            return false;
        }
        // Must run before m_item changes, since closeItem stores the previous item under that
        // number.
        closeItem();
        m_item = toShort(line.tokens[1]);
        m_itemOpen = true;
        m_map.assign(static_cast<size_t>(std::max<int16_t>(m_db.propertyCount, 0)), -1);
        m_cells.clear();
        // Item 5 needs six slots. Growing both tables here lets closeItem index them directly;
        // numbers skipped in between stay without an item.
        const size_t slots = static_cast<size_t>(m_item) + 1;
        if (m_db.items.size() < slots)
            m_db.items.resize(slots);
        if (m_db.columnMaps.size() < slots)
            m_db.columnMaps.resize(slots);
        return true;
    }

    bool colsLine(const PreparedLine& line)
    {
        // The loaded items are built on the existing property count, so the number in the file is
        // not used and the line only opens the way for item lines.
        if (m_db.overwrite) {
            m_colsSeen = true;
            return true;
        }
        if (m_colsSeen) {
            fatal(__LINE__, "cols already defined");
            return false;
        }
        if (line.tokens.size() != 2 || !isInteger(line.tokens[1]) || toShort(line.tokens[1]) < 0) {
            fatal(__LINE__, "error in cols command");
            return false;
        }
        m_db.propertyCount = toShort(line.tokens[1]);
        m_colsSeen = true;
        return true;
    }

    void addCell(int16_t property, std::unique_ptr<CIDbCell> cell)
    {
        // The index is taken before the cell is added: "7;a" followed by "2;b" sets entry 7 to 0
        // and entry 2 to 1.
        m_map[static_cast<size_t>(property)] = static_cast<int16_t>(m_cells.size());
        m_cells.push_back(std::move(cell));
    }

    // Moves the gathered cells into the database. Each item gets a class of its own with the item
    // number as class index, so record and column map share one slot. An item already in the slot
    // is replaced as a whole, and properties the new one lacks are gone.
    void closeItem()
    {
        // True for the first item line and for a file without items.
        if (!m_itemOpen)
            return;
        m_itemOpen = false;
        const auto slot = static_cast<size_t>(m_item);
        // An item line without fields empties the slot, which in overwrite mode removes the item
        // loaded before.
        if (m_cells.empty()) {
            m_db.items[slot].reset();
            m_db.columnMaps[slot].clear();
            return;
        }
        auto record = std::make_unique<_IDBITEM>();
        record->classIndex = m_item;
        record->cellCount = static_cast<int16_t>(m_cells.size());
        // Ownership passes to the record, whose cells are plain pointers that it owns.
        for (auto& cell : m_cells)
            record->cells.push_back(cell.release());
        m_cells.clear();
        m_db.items[slot] = std::move(record);
        m_db.columnMaps[slot] = m_map;
    }

    // Counts slots, not filled items: a file whose highest item is 9 gives 10.
    void finish() { m_db.itemCount = static_cast<int16_t>(m_db.items.size()); }

    // Reports a fatal error; the open item is dropped.
    template <typename... Args>
    void fatal(int sourceLine, const char* format, Args... args)
    {
        m_cells.clear();
        m_itemOpen = false;
        // The database is brought into a consistent state before the error is raised, so this does
        // not depend on how raise() returns.
        finish();
        // A message without arguments goes through "%s", so a percent sign in it is not taken as a
        // format.
        if constexpr (sizeof...(Args) == 0)
            report(sourceLine, "%s", format);
        else
            report(sourceLine, format, args...);
    }

    bool m_colsSeen = false;
    bool m_itemOpen = false;
    int16_t m_item = 0;
    std::vector<int16_t> m_map;
    std::vector<std::unique_ptr<CIDbCell>> m_cells;
};

// Changes single cells of items that exist already; properties the file does not name keep their
// cells. Each line takes effect at once, so changes made before a failing line remain.
class TextDbOverwriter : public TextDbParserBase {
public:
    explicit TextDbOverwriter(CTextItemDb& db) : TextDbParserBase(db, kOverwriteMethod) {}

    bool run(const char* name)
    {
        // The name is used for this run only; fileName of the database stays as it was.
        m_dataFile = name ? name : m_db.fileName.text();
        if (m_dataFile.empty() || !m_source.open(m_dataFile.c_str()))
            return false;
        PreparedLine line;
        while (m_source.next(line)) {
            if (line.isEmpty())
                continue;
            if (!parseLine(line))
                return false;
        }
        return true;
    }

private:
    bool parseLine(const PreparedLine& line)
    {
        const std::string& first = line.tokens[0];
        if (isInteger(first))
            return fieldLine(line);
        // Other words, among them "cols", are passed over without a report.
        if (!equalsNoCase(first.c_str(), "item"))
            return true;
        if (line.tokens.size() != 2 || !isInteger(line.tokens[1])) {
            report(__LINE__, "error in item command");
            return false;
        }
        m_item = toShort(line.tokens[1]);
        return true;
    }

    bool fieldLine(const PreparedLine& line)
    {
        if (line.tokens.size() < 2)
            return true;
        const int16_t property = toShort(line.tokens[0]);
        CIDbCell* const* slot = m_db.cellSlot(m_item, property);
        // Either the property is not mapped for the item or its cell is null. Both end the run,
        // since this parser never adds a property.
        if (!slot || !*slot) {
            report(__LINE__, "property no doesnot exist, yet => can't be overwritten...");
            return false;
        }
        std::unique_ptr<CIDbCell> replacement;
        if (line.tokens.size() == 2)
            replacement = std::make_unique<CIDbCellString>(replaceNewlines(line.tokens[1]).c_str());
        else
            replacement = buildList(line.tokens, m_item);
        // The slot was found above, so the property is mapped and the database takes the new cell
        // over while deleting the old one.
        m_db.replaceCell(m_item, property, replacement.release());
        return true;
    }

    // No item has this number, so a field line before the first item line finds no slot and is
    // reported.
    int16_t m_item = -1;
};

}  // namespace

CTextItemDb::CTextItemDb() = default;

CTextItemDb::~CTextItemDb() = default;

bool CTextItemDb::parseTextFile(const char* name, CTextItemDb& db)
{
    auto parser = std::make_unique<TextDbParser>(db);
    return parser->run(name);
}

bool CTextItemDb::parseTextFile_overwriteExisting(const char* name, CTextItemDb& db)
{
    auto parser = std::make_unique<TextDbOverwriter>(db);
    return parser->run(name);
}

bool CTextItemDb::parseTextFileOverwriting(const char* name)
{
    // The destructor clears the flag on every way out, an exception included, so later parses of
    // g_tdb start from empty again.
    struct OverwriteFlag {
        OverwriteFlag() { g_tdb.overwrite = true; }
        ~OverwriteFlag() { g_tdb.overwrite = false; }
    } flag;
    return parseTextFile(name, g_tdb);
}

int16_t CTextItemDb::findItemByText(const char* name) const
{
    // Every slot a text file filled is searched (item 0 holds the version number).
    for (size_t i = 1; i < items.size() && i <= INT16_MAX; ++i) {
        const char* text = getString(static_cast<int16_t>(i), 0, 0);
        const bool match = name ? equalsNoCase(text ? text : "", name) : text == nullptr;
        if (match)
            return static_cast<int16_t>(i);
    }
    return -1;
}

bool CTextItemDb::selectDefaultItem(const char* name)
{
    const int16_t item = findItemByText(name);
    // A failed search keeps the former default item.
    if (item < 0)
        return false;
    defaultItem = item;
    return true;
}

const char* textDbGetText(int16_t property, int16_t n)
{
    // The current item comes first and the default item fills in for what it lacks, so callers
    // never get null. A text that is present but empty still counts as found.
    if (const char* text = g_tdbFeed.getString(g_tdbFeed.currentItem, property, n))
        return text;
    if (const char* text = g_tdbFeed.getString(g_tdbFeed.defaultItem, property, n))
        return text;
    return "";
}

bool textDbFindText(const char* name)
{
    const int16_t item = g_tdbFeed.findItemByText(name);
    // The current item changes only on success, so after a failed search textDbGetText goes on
    // reading the former one.
    if (item < 0)
        return false;
    g_tdbFeed.currentItem = item;
    return true;
}

}  // namespace zq
